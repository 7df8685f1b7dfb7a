// Template pictures at the edges of the bitmap conversion: a bitmap whose
// JPEG cannot be written beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/TestSupport.h"
#include "richtext/Pictures.h"

using namespace quelvo::richtext;
using quelvo::test::CorpusPath;
using quelvo::test::NewTempDir;
using quelvo::test::ReadFileBytes;

TEST(PicturesReview, BitmapWhoseJpegCannotBeWrittenIsAFileErrorNotACorruptBitmap) {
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
