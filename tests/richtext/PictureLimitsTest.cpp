// Template pictures at their edges: a bitmap whose JPEG cannot be written
// beside it, and pictures larger than the image reader holds whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "common/TestSupport.h"
#include "richtext/Pictures.h"

using namespace quelvo::richtext;
using quelvo::test::CorpusPath;
using quelvo::test::NewTempDir;
using quelvo::test::ReadFileBytes;

TEST(PictureLimits, BitmapWhoseJpegCannotBeWrittenIsAFileErrorNotACorruptBitmap) {
  const QString dir = NewTempDir(QStringLiteral("bmpw"));
  const QString bmp = dir + QStringLiteral("/firma.bmp");
  ASSERT_TRUE(QFile::copy(CorpusPath(QStringLiteral("img/firma.bmp")), bmp));
  // Something that is not a file already takes the JPEG's name.
  ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("firma.jpg")));

  QString doc = QStringLiteral("a <<m>> b");
  try {
    ReplaceRTFStringWithJPGOrPNGImage(doc, bmp, QStringLiteral("<<m>>"));
    ADD_FAILURE() << "no error";
  } catch (const EPictureError& e) {
    ADD_FAILURE() << "reported as a picture error: " << e.what();
  } catch (const quelvo::EFileError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("No se puede escribir el archivo " + (dir + QStringLiteral("/firma.jpg")).toStdString(), 0),
              0u)
        << message;
    EXPECT_EQ(message.find("corrupto"), std::string::npos) << message;
  }
  EXPECT_EQ(doc, QStringLiteral("a <<m>> b"));
  EXPECT_EQ(ReadFileBytes(bmp), ReadFileBytes(CorpusPath(QStringLiteral("img/firma.bmp"))));
  EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/firma.jpg")).isDir());
  // Only the bitmap and the folder in the JPEG's way: no temporary left over.
  EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);

  // Bmp2Jpeg itself: an unreadable bitmap is a picture error.
  EXPECT_THROW(Bmp2Jpeg(dir + QStringLiteral("/no-existe.bmp"), dir + QStringLiteral("/x.jpg")), EPictureError);
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/x.jpg")));
}

TEST(PictureLimits, PicturesBeyondTheReaderAllocationLimitAreSoundButDamagedOnesAreNot) {
  // The reader's limit narrowed to 1 MB stands for a scanned page beyond the
  // usual 128 MB: a 1000 x 400 picture needs 1.6 MB decoded whole.
  struct Limit {
    int saved = QImageReader::allocationLimit();
    Limit() { QImageReader::setAllocationLimit(1); }
    ~Limit() { QImageReader::setAllocationLimit(saved); }
  } limit;
  const QString dir = NewTempDir(QStringLiteral("big"));
  QImage image(1000, 400, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int x = 0; x < 1000; x += 3) image.setPixel(x, x % 400, 0x204060);
  struct Case {
    const char* name;
    const char* format;
    void (*dimensions)(const QString&, quint16&, quint16&);
    const char* keyword;
  };
  for (const Case& c : {Case{"firma.png", "PNG", GetPNGDimensions, "\\pngblip"},
                        Case{"firma.jpg", "JPEG", GetJPGDimensions, "\\jpegblip"}}) {
    SCOPED_TRACE(c.name);
    const QString path = dir + QStringLiteral("/") + QLatin1String(c.name);
    ASSERT_TRUE(image.save(path, c.format));
    quint16 w = 0, h = 0;
    EXPECT_NO_THROW(c.dimensions(path, w, h));
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 400);
    EXPECT_NO_THROW(ValidaImg(path));
    QString doc = QStringLiteral("a <<m>> b");
    EXPECT_NO_THROW(ReplaceRTFStringWithJPGOrPNGImage(doc, path, QStringLiteral("<<m>>")));
    EXPECT_TRUE(doc.startsWith(QStringLiteral("a {\\pict{\\*\\picprop}") + QLatin1String(c.keyword) +
                               QStringLiteral("\\picw10\\pich10")));
  }
  // A large PNG cut short is still corrupt.
  const QByteArray png = ReadFileBytes(dir + QStringLiteral("/firma.png"));
  quelvo::test::WriteFileBytes(dir + QStringLiteral("/cortada.png"), png.left(png.size() / 2));
  try {
    ValidaImg(dir + QStringLiteral("/cortada.png"));
    ADD_FAILURE() << "no error";
  } catch (const EPictureError& e) {
    EXPECT_STREQ(e.what(), "No se puede cargar el archivo cortada.png. El archivo se encuentra corrupto.");
  }
}
