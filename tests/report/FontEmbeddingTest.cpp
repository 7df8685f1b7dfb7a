// Inside a fast font embedding scope, FreeType's answers for the glyph of a
// character come from tables kept for each character map (every answer is the
// one FreeType gives, whatever the face, its selected map, or the thread) and
// glyphs load without hinting; the fonts Qt's PDF engine embeds are the same.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <QBuffer>
#include <QDirIterator>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <thread>

#include "report/FontEmbedding.h"

using quelvo::report::TFastFontEmbedding;

namespace {

using TGetCharIndex = FT_UInt (*)(FT_Face, FT_ULong);

// FreeType's own answer, past the program's.
FT_UInt FreeTypes(FT_Face face, FT_ULong c) {
  static const auto real = reinterpret_cast<TGetCharIndex>(dlsym(RTLD_NEXT, "FT_Get_Char_Index"));
  return real(face, c);
}

// A font file the project's set-up installs.
QByteArray FontFile(const QString& name) {
  QDirIterator it(QStringLiteral("/usr/share/fonts"), {name}, QDir::Files, QDirIterator::Subdirectories);
  return it.hasNext() ? QFile::encodeName(it.next()) : QByteArray();
}

// The characters of the plane whose answer differs from FreeType's, for each
// face asked in turn, character by character.
int Differences(const std::vector<FT_Face>& faces) {
  int differences = 0;
  for (FT_ULong c = 0; c < 0x10000; ++c)
    for (FT_Face face : faces) differences += FT_Get_Char_Index(face, c) != FreeTypes(face, c);
  return differences;
}

class FontEmbedding : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(FreeTypes(nullptr, 0) + 1, 0u);  // found, and a null face is answered
    liberation_ = FontFile(QStringLiteral("LiberationSans-Regular.ttf"));
    dejavu_ = FontFile(QStringLiteral("DejaVuSans.ttf"));
    ASSERT_FALSE(liberation_.isEmpty()) << "fonts-liberation2 missing";
    ASSERT_FALSE(dejavu_.isEmpty()) << "fonts-dejavu-core missing";
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
  }
  void TearDown() override {
    if (library_) FT_Done_FreeType(library_);
  }
  FT_Face Open(const QByteArray& file) {
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Face(library_, file.constData(), 0, &face), 0) << file.constData();
    return face;
  }

  QByteArray liberation_, dejavu_;
  FT_Library library_ = nullptr;
};

TEST_F(FontEmbedding, EveryAnswerIsFreeTypesWhateverTheFaceAndItsMap) {
  FT_Face sans = Open(liberation_);
  FT_Face dejavu = Open(dejavu_);
  FT_Face sansAgain = Open(liberation_);  // its answers come from the first one's table
  ASSERT_TRUE(sans && dejavu && sansAgain);
  ASSERT_GT(FreeTypes(sans, 0xF1), 0u);  // "ñ": the fonts map the characters asked about
  ASSERT_NE(FreeTypes(sans, 0xF1), FreeTypes(dejavu, 0xF1));

  {
    const TFastFontEmbedding fonts;
    EXPECT_EQ(Differences({sans, dejavu, sansAgain}), 0);
    EXPECT_EQ(Differences({sans}), 0);  // asked again: every answer from the tables
    // Another map selected on the face last asked about (the Macintosh one,
    // of 256 characters): that map's answers, not the first's.
    EXPECT_EQ(Differences({dejavu}), 0);
    ASSERT_EQ(FT_Select_Charmap(dejavu, FT_ENCODING_APPLE_ROMAN), 0);
    ASSERT_EQ(FreeTypes(dejavu, 0x20AC), 0u);  // "€" is past the map
    EXPECT_EQ(Differences({dejavu}), 0);
    EXPECT_EQ(Differences({sans, dejavu}), 0);
    // A face done with, and another font opened (perhaps where it was).
    FT_Done_Face(sansAgain);
    sansAgain = Open(dejavu_);
    EXPECT_EQ(Differences({sansAgain, sans}), 0);
    {
      const TFastFontEmbedding nested;
      EXPECT_EQ(Differences({sans}), 0);
    }
    // Two threads in scopes of their own asking about one font at once.
    int elsewhere = -1;
    std::thread other_thread([&] {
      const TFastFontEmbedding own;
      elsewhere = Differences({sansAgain});
    });
    EXPECT_EQ(Differences({sans}), 0);
    other_thread.join();
    EXPECT_EQ(elsewhere, 0);
  }
  // Outside every scope the questions go to FreeType as they come.
  EXPECT_EQ(Differences({sans, dejavu}), 0);
  for (FT_Face face : {sans, dejavu, sansAgain}) FT_Done_Face(face);
}

TEST_F(FontEmbedding, GlyphsLoadWithoutHintingAndTheEmbeddedFontsAreTheSame) {
  FT_Face sans = Open(liberation_);
  ASSERT_TRUE(sans);
  ASSERT_EQ(FT_Set_Pixel_Sizes(sans, 0, 11), 0);
  const FT_UInt glyph = FT_Get_Char_Index(sans, 'g');
  auto outline = [&](FT_Int32 flags) {
    EXPECT_EQ(FT_Load_Glyph(sans, glyph, flags), 0);
    const FT_Outline& o = sans->glyph->outline;
    return QByteArray(reinterpret_cast<const char*>(o.points), o.n_points * int(sizeof(FT_Vector)));
  };
  const QByteArray hinted = outline(FT_LOAD_NO_BITMAP);
  const QByteArray unhinted = outline(FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
  ASSERT_NE(hinted, unhinted);  // at 11 pixels hinting moves the points
  {
    const TFastFontEmbedding fonts;
    EXPECT_EQ(outline(FT_LOAD_NO_BITMAP), unhinted);
  }
  EXPECT_EQ(outline(FT_LOAD_NO_BITMAP), hinted);
  FT_Done_Face(sans);

  // A page of text in three fonts, its fonts embedded inside a scope and
  // outside: the same widths, character maps and font programs.
  auto fontObjects = [](bool fast) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
      QPdfWriter writer(&buffer);
      QPainter painter(&writer);
      int y = 200;
      for (const char* family : {"Liberation Sans", "Liberation Serif", "DejaVu Sans"}) {
        QFont font(QString::fromLatin1(family), 11);
        font.setBold(y % 400 == 0);
        painter.setFont(font);
        painter.drawText(200, y += 300, QStringLiteral("Cláusula décima: el señor Ñúñez, 1.234.567 €"));
      }
      std::optional<TFastFontEmbedding> fonts;
      if (fast) fonts.emplace();
      painter.end();
    }
    // The descendant fonts' widths, and the file from the first font on.
    QStringList objects;
    static const QRegularExpression widths(QStringLiteral("/W \\[[^\\]]*\\]"));
    for (auto it = widths.globalMatch(QString::fromLatin1(bytes)); it.hasNext();) objects << it.next().captured(0);
    const qsizetype fontsFrom = bytes.indexOf("/FontDescriptor");
    const qsizetype table = bytes.lastIndexOf("\nxref");  // the trailer's identifier is the run's own
    objects << QString::fromLatin1(bytes.mid(fontsFrom, table - fontsFrom).toBase64());
    return objects;
  };
  const QStringList fast = fontObjects(true);
  ASSERT_EQ(fast.size(), 4);  // three fonts' widths, then the rest of the file
  EXPECT_EQ(fast, fontObjects(false));
}

}  // namespace
