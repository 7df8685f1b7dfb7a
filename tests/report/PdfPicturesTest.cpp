// JPEG pictures go into a batch's files as the files they were decoded from,
// whether a picture view or a rich text draws them, in the application's
// thread or another; every other picture, and a changed copy of one, is
// written by Qt's engine as before.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextDocument>
#include <memory>
#include <thread>

#include "common/TestSupport.h"
#include "report/PdfBatch.h"
#include "report/PdfPictures.h"
#include "report/ReportCommon.h"
#include "report/ReportTestSupport.h"
#include "richtext/Pictures.h"
#include "richtext/RtfReader.h"

using namespace quelvo::report;
using quelvo::report::test::HaveTool;

namespace {

// A photograph-like picture (noise compresses badly, so it shows in a file's size).
QImage Noise(int width, int height, quint32 seed, bool grey = false) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const quint32 v = random.generate();
      image.setPixel(x, y, grey ? qRgb(v & 0xFF, v & 0xFF, v & 0xFF) : (v | 0xFF000000u));
    }
  return grey ? image.convertToFormat(QImage::Format_Grayscale8) : image;
}

QByteArray Encoded(const QImage& image, const char* format, bool progressive = false) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(80);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

TEST(PdfPictures, TheJpegFilesPdfHoldsAsTheyAre) {
  const QByteArray colour = Encoded(Noise(40, 30, 1), "jpeg");
  const QByteArray progressive = Encoded(Noise(40, 30, 1), "jpeg", true);
  const QByteArray grey = Encoded(Noise(20, 10, 2, true), "jpeg");
  // Another marker patched in: arithmetic coding, 12 bits, Adobe's transform.
  auto patched = [&](const QByteArray& jpeg, char from, char to, int precision) {
    QByteArray b = jpeg;
    const qsizetype sof = b.indexOf(QByteArray("\xFF") + from);
    if (sof < 0) return QByteArray();
    b[sof + 1] = to;
    if (precision) b[sof + 4] = char(precision);
    return b;
  };
  QByteArray adobe = colour;
  adobe.insert(2, QByteArray("\xFF\xEE\x00\x0E" "Adobe\x00\x64\x00\x00\x00\x00\x01", 16));
  struct TCase {
    const char* what;
    QByteArray bytes;
    bool held;
    int width, height, components;
  };
  const TCase cases[] = {
      {"colour", colour, true, 40, 30, 3},
      {"progressive", progressive, true, 40, 30, 3},
      {"grey", grey, true, 20, 10, 1},
      {"png", Encoded(Noise(8, 8, 3), "png"), false, 0, 0, 0},
      {"arithmetic", patched(colour, '\xC0', '\xC9', 0), false, 0, 0, 0},
      {"12 bits", patched(colour, '\xC0', '\xC1', 12), false, 0, 0, 0},
      {"adobe", adobe, false, 0, 0, 0},
      {"cut short", colour.left(120), false, 0, 0, 0},
      {"empty", QByteArray(), false, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TJpegPicture facts;
    EXPECT_EQ(PdfJpegFacts(c.bytes, facts), c.held);
    if (!c.held) continue;
    EXPECT_EQ(facts.width, c.width);
    EXPECT_EQ(facts.height, c.height);
    EXPECT_EQ(facts.components, c.components);
    EXPECT_EQ(facts.bytes, c.bytes);
  }
}

// A document whose pages draw a picture view (the logo), a rich text with a
// picture (the signature) and a PNG, plus a changed copy of the logo.
struct TFixture {
  QByteArray logo = Encoded(Noise(240, 160, 11), "jpeg");
  QByteArray signature = Encoded(Noise(200, 90, 12), "jpeg", true);
  QByteArray png = Encoded(Noise(60, 60, 13), "png");
  std::shared_ptr<QTextDocument> rich;

  TPreparedReport Report(bool mirroredLogo) {
    rich = std::make_shared<QTextDocument>();
    const QByteArray rtf = "{\\rtf1\\ansi Firma: {\\pict\\jpegblip\\picw200\\pich90 " + signature.toHex() + "}\\par}";
    quelvo::richtext::ReadRtf(rtf, rich.get());
    rich->setTextWidth(400);
    TPreparedReport report;
    report.name = QStringLiteral("Contrato");
    TPreparedPage page;
    page.paperMm = QSizeF(215.9, 279.4);
    const QImage decodedLogo = quelvo::richtext::DecodedPicture(logo, "jpeg");
    page.items << TPictureItem{QRectF(40, 40, 240, 160), mirroredLogo ? decodedLogo.mirrored() : decodedLogo};
    page.items << TPictureItem{QRectF(300, 40, 60, 60), quelvo::richtext::DecodedPicture(png, "png")};
    page.items << TRichFragment{QRectF(40, 260, 400, 200), rich, 0, 0};
    report.pages << page << page;  // each picture twice
    return report;
  }
};

TEST(PdfPictures, ABatchHoldsEachJpegFileOnceForEveryThreadThatDrawsIt) {
  for (const bool otherThread : {false, true}) {
    SCOPED_TRACE(otherThread ? "another thread" : "the application's thread");
    TFixture f;
    QList<QByteArray> files;
    auto run = [&] {
      TPdfBatch batch;
      batch.Add(f.Report(false), {});
      batch.Add(f.Report(false), {});
      files = batch.Finish();
    };
    if (otherThread) std::thread(run).join();
    else run();
    ASSERT_EQ(files.size(), 2);
    for (const QByteArray& file : files) {
      EXPECT_EQ(file.count(f.logo), 1);
      EXPECT_EQ(file.count(f.signature), 1);
      // No stand-in is left: every image is of its picture's size.
      EXPECT_EQ(file.count("/Height 1 "), 0);
      EXPECT_TRUE(file.contains("/Width 240 /Height 160 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode"));
      EXPECT_TRUE(file.contains("/Width 200 /Height 90"));
    }
  }
}

TEST(PdfPictures, AChangedCopyIsWrittenByTheEngineAndDrawnAsItIs) {
  if (!HaveTool("pdftoppm")) QUELVO_SKIP_WITHOUT_TOOL("poppler-utils missing");
  TFixture f;
  const QByteArray mirrored = ExportPdfBytes(f.Report(true), {});
  EXPECT_FALSE(mirrored.contains(f.logo));
  EXPECT_EQ(mirrored.count(f.signature), 1);
  // The page with the file itself looks as the page Qt's engine wrote:
  // the same pictures where they were, within JPEG's losses.
  const QByteArray passed = ExportPdfBytes(f.Report(false), {});
  ASSERT_TRUE(passed.contains(f.logo));
  const QString folder = quelvo::test::NewTempDir("pdf-pictures");
  auto page = [&](const QByteArray& pdf, const QString& name) {
    QFile out(folder + "/" + name + ".pdf");
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    out.close();
    QProcess::execute(QStringLiteral("pdftoppm"), QStringList{"-r", "36", "-png", "-f", "1", "-l", "1", "-singlefile",
                                                              out.fileName(), folder + "/" + name});
    return QImage(folder + "/" + name + ".png");
  };
  const QImage withFile = page(passed, "archivo");
  const QImage withMirror = page(mirrored, "espejo");
  ASSERT_FALSE(withFile.isNull());
  ASSERT_EQ(withFile.size(), withMirror.size());
  // Outside the logo the pages are alike; inside it they differ (one is mirrored).
  const double k = 36 / kUnitsPerInch;  // pixels of the rendering per report unit
  const QRect logo(int(40 * k), int(40 * k), int(240 * k), int(160 * k));
  int outside = 0, inside = 0;
  for (int y = 0; y < withFile.height(); ++y)
    for (int x = 0; x < withFile.width(); ++x) {
      const int d = qAbs(qGray(withFile.pixel(x, y)) - qGray(withMirror.pixel(x, y)));
      (logo.adjusted(-2, -2, 2, 2).contains(x, y) ? inside : outside) += d > 40;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 100);
}

}  // namespace
