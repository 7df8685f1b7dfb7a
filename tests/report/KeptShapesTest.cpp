// Runs shaped again under a kept-shapes scope give exactly HarfBuzz's own
// glyphs, whatever of the run changed, and only a run whose every input is
// the same is answered from kept glyphs.
#include <gtest/gtest.h>
#include <harfbuzz/hb.h>

#include <QGlyphRun>
#include <QTextLayout>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "report/KeptShapes.h"
#include "report/ReportCommon.h"

using quelvo::report::TKeptShapes;

namespace {

struct TShaped {
  std::vector<unsigned> glyphs, clusters, flags;
  std::vector<int> advances, offsets;
  bool operator==(const TShaped&) const = default;
};

struct TFont {
  hb_font_t* font;
  explicit TFont(const char* file = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf") {
    hb_blob_t* blob = hb_blob_create_from_file(file);
    hb_face_t* face = hb_face_create(blob, 0);
    font = hb_font_create(face);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  ~TFont() { hb_font_destroy(font); }
};

// One run as Qt's layout shapes it: the whole text in an empty buffer, or
// (context) an item inside a longer text.
struct TRun {
  std::u16string text;
  hb_direction_t direction = HB_DIRECTION_LTR;
  const char* language = "es";
  std::vector<hb_feature_t> features;
  int scale = 1000;
  bool context = false;
};

TShaped Shape(hb_font_t* font, const TRun& run) {
  hb_font_set_scale(font, run.scale, run.scale);
  hb_buffer_t* buffer = hb_buffer_create();
  if (run.context) {
    const std::u16string around = u"«" + run.text + u"»";
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(around.data()), int(around.size()), 1,
                        int(run.text.size()));
  } else {
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(run.text.data()), int(run.text.size()), 0,
                        int(run.text.size()));
  }
  hb_buffer_set_direction(buffer, run.direction);
  hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
  hb_buffer_set_language(buffer, hb_language_from_string(run.language, -1));
  EXPECT_TRUE(hb_shape_full(font, buffer, run.features.data(), unsigned(run.features.size()), nullptr));
  EXPECT_EQ(hb_buffer_get_content_type(buffer), HB_BUFFER_CONTENT_TYPE_GLYPHS);
  unsigned n = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  TShaped s;
  for (unsigned i = 0; i < n; ++i) {
    s.glyphs.push_back(infos[i].codepoint);
    s.clusters.push_back(infos[i].cluster);
    s.flags.push_back(hb_glyph_info_get_glyph_flags(&infos[i]));
    s.advances.push_back(positions[i].x_advance);
    s.offsets.push_back(positions[i].x_offset);
  }
  hb_buffer_destroy(buffer);
  return s;
}

TEST(KeptShapes, RunsShapedAgainGiveHarfBuzzsOwnGlyphsAndOnlyTheSameRunIsAnswered) {
  const hb_feature_t noKerning{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u};
  const hb_feature_t noLigatures{HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u};
  const std::u16string clause = u"EL EMPLEADOR pagará a EL TRABAJADOR «AVANCE» ffi, Tú y Wo.";
  // Each later case differs from the first in one input only.
  const std::vector<TRun> runs = {
      {clause},
      {clause + u" "},
      {clause, HB_DIRECTION_RTL},
      {clause, HB_DIRECTION_LTR, "en"},
      {clause, HB_DIRECTION_LTR, "es", {noKerning}},
      {clause, HB_DIRECTION_LTR, "es", {noLigatures}},
      {clause, HB_DIRECTION_LTR, "es", {}, 2048},
      {u"AV"},
  };
  TFont font;
  std::vector<TShaped> own;
  for (const TRun& run : runs) own.push_back(Shape(font.font, run));
  // Those that shape otherwise in this font (the language and the ligatures
  // may not), so that a kept answer for the wrong one would show.
  for (size_t i : {1, 2, 4, 6, 7}) EXPECT_NE(own[i], own[0]) << "case " << i << " must shape otherwise";
  {
    const TKeptShapes kept;
    const long before = TKeptShapes::Answered();
    for (int round = 0; round < 3; ++round)
      for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(Shape(font.font, runs[i]), own[i]) << "case " << i;
    EXPECT_EQ(TKeptShapes::Answered() - before, long(2 * runs.size()));
    // A run with text around it is HarfBuzz's to shape every time.
    TRun withContext{clause};
    withContext.context = true;
    const TShaped alone = Shape(font.font, withContext);
    const long again = TKeptShapes::Answered();
    EXPECT_EQ(Shape(font.font, withContext), alone);
    EXPECT_EQ(TKeptShapes::Answered(), again);
    // Another thread keeps nothing of this one's.
    std::thread([&] {
      TFont other;
      const long at = TKeptShapes::Answered();
      EXPECT_EQ(Shape(other.font, runs[0]), own[0]);
      EXPECT_EQ(TKeptShapes::Answered(), at);
    }).join();
  }
  // After the scope every run is shaped by HarfBuzz again.
  const long after = TKeptShapes::Answered();
  EXPECT_EQ(Shape(font.font, runs[0]), own[0]);
  EXPECT_EQ(TKeptShapes::Answered(), after);
}

// A paragraph not kept whole is made of the kept glyphs of its words where
// the font allows it: the same glyphs, clusters, flags and positions as
// HarfBuzz's for the whole paragraph, whatever the characters on either side
// of its spaces (the fonts kern a space with some letters, and ligate some).
TEST(KeptShapes, ParagraphsMadeOfTheirWordsGiveHarfBuzzsOwnGlyphs) {
  std::u16string latin1;
  for (char16_t c = 0x21; c <= 0xFF; ++c)
    if (c < 0x7F || c > 0xA0) latin1 += c;
  // Every character of Latin-1 after a space and before one, beside
  // letters the fonts kern and ligate; then clauses that share most words.
  std::vector<TRun> runs;
  for (char16_t c : latin1) {
    const std::u16string w(1, c);
    runs.push_back({u"AT " + w + u"A Y" + w + u" fi" + w + u" " + w + w + u" T" + w + u"V, " + w + u"ffi."});
  }
  const std::u16string names[] = {u"JOSÉ ÑÚÑEZ", u"ANA TÉLLEZ", u"YOLANDA AVENDAÑO", u"Tomás Vélez"};
  for (const std::u16string& name : names)
    runs.push_back({u"Entre los suscritos, " + name + u", mayor de edad, y LA EMPRESA «AVANCE» S.A.S., "
                    u"se celebra el presente contrato a término fijo de 12 meses, desde el 1 de marzo."});
  runs.push_back({u"  dos espacios  al  principio y al final  "});
  for (const char* file : {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    TFont font(file);
    std::vector<TShaped> own;
    for (const TRun& run : runs) own.push_back(Shape(font.font, run));
    const TKeptShapes kept;
    const long before = TKeptShapes::MadeOfWords();
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(Shape(font.font, runs[i]), own[i]) << file << " case " << i;
    if (std::string(file).find("Liberation") != std::string::npos)
      EXPECT_GT(TKeptShapes::MadeOfWords() - before, long(runs.size()) / 2) << file;
  }
}

// A buffer whose recorded text was replaced another way before it is shaped
// (here through HarfBuzz's UTF-8 call, the same length) is shaped for what
// it holds.
TEST(KeptShapes, ABufferRefilledAnotherWayIsShapedForWhatItHolds) {
  TFont font;
  const std::u16string recorded = u"AVATAR";
  const char* other = "WoWoWo";
  TRun otherRun{u"WoWoWo"};
  const TShaped own = Shape(font.font, otherRun);
  const TKeptShapes kept;
  Shape(font.font, TRun{recorded});  // kept
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(recorded.data()), int(recorded.size()), 0,
                      int(recorded.size()));
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, other, -1, 0, -1);
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
  hb_buffer_set_language(buffer, hb_language_from_string("es", -1));
  const long before = TKeptShapes::Answered();
  ASSERT_TRUE(hb_shape_full(font.font, buffer, nullptr, 0, nullptr));
  EXPECT_EQ(TKeptShapes::Answered(), before);
  unsigned n = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
  ASSERT_EQ(n, own.glyphs.size());
  for (unsigned i = 0; i < n; ++i) EXPECT_EQ(infos[i].codepoint, own.glyphs[i]) << i;
  hb_buffer_destroy(buffer);
}

// Qt's own layout through kept shapes: the same glyphs at the same places.
std::vector<std::pair<QVector<quint32>, QVector<QPointF>>> LaidOut(const QString& text, const QFont& font) {
  QTextLayout layout(text, font, quelvo::report::ReferenceDevice());
  QTextOption option(Qt::AlignJustify);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (double y = 0;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(180);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  std::vector<std::pair<QVector<quint32>, QVector<QPointF>>> runs;
  for (const QGlyphRun& run : layout.glyphRuns()) runs.emplace_back(run.glyphIndexes(), run.positions());
  return runs;
}

TEST(KeptShapes, QtsLayoutGivesTheSameGlyphsAtTheSamePlaces) {
  const QString text = QStringLiteral(
      "CLÁUSULA PRIMERA. EL EMPLEADOR contrata los servicios personales de EL TRABAJADOR, quien se obliga a "
      "prestarlos en la ciudad de Bogotá D.C., con la dedicación que el cargo exige. Ñandú, «AVANCE».");
  QFont sans(QStringLiteral("Liberation Sans"), 10);
  QFont bold = sans;
  bold.setBold(true);
  for (const QFont& font : {sans, bold}) {
    const auto own = LaidOut(text, font);
    ASSERT_FALSE(own.empty());
    const TKeptShapes kept;
    const long before = TKeptShapes::Answered();
    EXPECT_EQ(LaidOut(text, font), own);
    EXPECT_EQ(LaidOut(text, font), own);
    EXPECT_GT(TKeptShapes::Answered(), before);
  }
}

}  // namespace
