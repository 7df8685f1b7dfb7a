// The word-processor pass on pictures as the merge embeds them: the size
// fields it writes, in their units, and the bytes it keeps.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

#include "common/TestSupport.h"
#include "richtext/Pictures.h"
#include "richtext/RtfNormalizer.h"

using namespace quelvo::richtext;
using quelvo::test::CorpusPath;
using quelvo::test::NewTempDir;
using quelvo::test::ReadFileBytes;

namespace {

struct PictureOut {
  QString header;   // from "\pict" up to the picture's data
  QByteArray data;  // its hexadecimal digits, joined
};

// The pictures of an RTF text, in order.
QList<PictureOut> Pictures(const QString& rtf) {
  QList<PictureOut> out;
  static const QRegularExpression re(QStringLiteral("\\{\\\\pict((?:\\\\[a-z]+-?\\d*|\\{\\\\\\*\\\\picprop\\})*)\\s*([0-9A-Fa-f\\s]*)\\}"));
  for (auto it = re.globalMatch(rtf); it.hasNext();) {
    const auto m = it.next();
    QString hex = m.captured(2);
    hex.remove(QRegularExpression(QStringLiteral("\\s")));
    out << PictureOut{m.captured(1), QByteArray::fromHex(hex.toLatin1())};
  }
  return out;
}

}  // namespace

TEST(NormalizerPictures, MergedPicturesGetPixelSizeAndTwipGoalsWhateverTheirResolution) {
  const QString dir = NewTempDir(QStringLiteral("normrev"));
  // A PNG that says 300 dots per inch: the goal still follows its pixels.
  QImage image(100, 40, QImage::Format_RGB32);
  image.fill(Qt::blue);
  image.setDotsPerMeterX(11811);
  image.setDotsPerMeterY(11811);
  const QString png = dir + QStringLiteral("/f1.png");
  ASSERT_TRUE(image.save(png, "PNG"));
  const QString jpg = dir + QStringLiteral("/logo.jpg");
  ASSERT_TRUE(QFile::copy(CorpusPath(QStringLiteral("img/logo.jpg")), jpg));  // 300 x 120

  QString body = QString::fromUtf8(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Firma: <<f1>>\\par Otra: <<f1>>\\par "
      "Sello: <<logo>>\\par PEÑA\\par}");
  ReplaceRTFStringWithJPGOrPNGImage(body, png, QStringLiteral("<<f1>>"));
  ReplaceRTFStringWithJPGOrPNGImage(body, jpg, QStringLiteral("<<logo>>"));
  ASSERT_EQ(body.count(QStringLiteral("\\picw10\\pich10")), 3);

  const QString out = NormalizeRtfBody(body, dir);
  const QList<PictureOut> pictures = Pictures(out);
  ASSERT_EQ(pictures.size(), 3) << out.left(400).toStdString();
  // \picw/\pich in pixels, \picwgoal/\pichgoal in twips (15 per pixel).
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(pictures[i].header.contains(QStringLiteral("\\picw100\\pich40\\picwgoal1500\\pichgoal600")))
        << pictures[i].header.toStdString();
    EXPECT_TRUE(pictures[i].header.contains(QStringLiteral("\\pngblip")));
    EXPECT_EQ(pictures[i].data, ReadFileBytes(png));
  }
  EXPECT_TRUE(pictures[2].header.contains(QStringLiteral("\\picw300\\pich120\\picwgoal4500\\pichgoal1800")))
      << pictures[2].header.toStdString();
  EXPECT_TRUE(pictures[2].header.contains(QStringLiteral("\\jpegblip")));
  EXPECT_EQ(pictures[2].data, ReadFileBytes(jpg));
  EXPECT_FALSE(out.contains(QStringLiteral("\\picw10\\pich10")));
  EXPECT_TRUE(out.contains(QStringLiteral("PE\\u209\\'d1A")));
}

TEST(NormalizerPictures, AMergedPictureBeyondTheReaderAllocationLimitIsKept) {
  // The reader's limit narrowed to 1 MB stands for a page scanned at 600 dpi
  // beyond the usual 128 MB: a 1000 x 400 picture needs 1.6 MB decoded.
  struct Limit {
    int saved = QImageReader::allocationLimit();
    Limit() { QImageReader::setAllocationLimit(1); }
    ~Limit() { QImageReader::setAllocationLimit(saved); }
  } limit;
  const QString dir = NewTempDir(QStringLiteral("normbig"));
  QImage image(1000, 400, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString png = dir + QStringLiteral("/pagina.png");
  ASSERT_TRUE(image.save(png, "PNG"));
  QString body = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard antes <<p>> despues\\par}");
  ReplaceRTFStringWithJPGOrPNGImage(body, png, QStringLiteral("<<p>>"));
  const QString out = NormalizeRtfBody(body, dir);
  const QList<PictureOut> pictures = Pictures(out);
  ASSERT_EQ(pictures.size(), 1) << out.left(400).toStdString();
  EXPECT_TRUE(pictures[0].header.contains(QStringLiteral("\\picw1000\\pich400\\picwgoal15000\\pichgoal6000")))
      << pictures[0].header.toStdString();
  EXPECT_EQ(pictures[0].data, ReadFileBytes(png));
  EXPECT_EQ(QImageReader::allocationLimit(), 1);  // restored after the pass
}
