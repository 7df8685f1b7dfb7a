// Word-processor files the layout must show whole: tables whose cell edges
// lie beyond the page (as LibreOffice writes tables of relative width) or
// whose first row is one merged cell, and logos stored as metafiles.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>

#include "DocumentDump.h"
#include "common/TestSupport.h"
#include "richtext/RtfDocument.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

using namespace quelvo::richtext;
using quelvo::test::ReadDocument;
using quelvo::test::ReadFileBytes;
using quelvo::test::SourcePath;

namespace {

// The fixture's page: A4 (11906 twips) with margins of 1134 and 567 twips.
constexpr double kTextWidthPx = (11906 - 1134 - 567) / 15.0;

QList<QTextImageFormat> Images(const QTextDocument& doc) {
  QList<QTextImageFormat> images;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) images << it.fragment().charFormat().toImageFormat();
  return images;
}

// Where the text of every non-empty block lies once laid out: its left and
// right end, in document coordinates.
struct Placed {
  QString text;
  double left, right;
};

std::vector<Placed> PlacedTexts(QTextDocument& doc) {
  std::vector<Placed> out;
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (b.text().trimmed().isEmpty() || !b.layout() || b.layout()->lineCount() == 0) continue;
    const QRectF block = layout->blockBoundingRect(b);
    double left = 1e9, right = -1e9;
    for (int i = 0; i < b.layout()->lineCount(); ++i) {
      const QRectF line = b.layout()->lineAt(i).naturalTextRect();
      left = std::min(left, block.left() + line.left());
      right = std::max(right, block.left() + line.right());
    }
    out.push_back({b.text().trimmed(), left, right});
  }
  return out;
}

QColor PixelAt(const QImage& image, double fx, double fy) {
  return image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
}

TEST(PageFit, WideTablesAndMetafilePicturesReadBackWhole) {
  const auto doc = ReadDocument(ReadFileBytes(SourcePath("tests/data/rtf/tabla-ancha-metarchivos.rtf")));
  doc->setDocumentMargin(0);
  doc->setTextWidth(kTextWidthPx);

  // Every cell's text is there and lies on the page.
  const QStringList expected = {QString::fromUtf8("TÍTULO DE LA TABLA"),
                                "Nombre",
                                "Cargo",
                                QString::fromUtf8("ANA RAMÍREZ"),
                                QString::fromUtf8("Analista de nómina"),
                                "ENCABEZADO COMBINADO",
                                "Columna uno",
                                "Columna dos"};
  const std::vector<Placed> placed = PlacedTexts(*doc);
  for (const QString& text : expected) {
    const auto it = std::find_if(placed.begin(), placed.end(), [&](const Placed& p) { return p.text == text; });
    ASSERT_NE(it, placed.end()) << text.toStdString();
    EXPECT_GE(it->left, -0.5) << text.toStdString();
    EXPECT_LE(it->right, kTextWidthPx + 0.5) << text.toStdString();
  }

  // Both tables fill the text width, their columns in the file's proportions.
  int tables = 0;
  for (QTextFrame* f : doc->rootFrame()->childFrames()) {
    auto* t = qobject_cast<QTextTable*>(f);
    if (!t) continue;
    ++tables;
    EXPECT_EQ(t->columns(), 2);
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);  // the first row is one cell across
    const QRectF box = doc->documentLayout()->frameBoundingRect(t);
    EXPECT_LE(box.right(), kTextWidthPx + 2);  // with the borders' outer halves
    EXPECT_GE(box.width(), kTextWidthPx - 1);
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_NEAR(widths[0].rawValue(), 50, 0.01);
    EXPECT_NEAR(widths[1].rawValue(), 50, 0.01);
  }
  EXPECT_EQ(tables, 2);

  // The EMF logo (red left half, blue right half) and the WMF logo (green)
  // are drawn at their goal size (3000 x 1500 twips).
  const QList<QTextImageFormat> images = Images(*doc);
  ASSERT_EQ(images.size(), 2);
  EXPECT_TRUE(ReadWarnings(*doc).isEmpty()) << ReadWarnings(*doc).join('\n').toStdString();
  for (const QTextImageFormat& f : images) {
    EXPECT_DOUBLE_EQ(f.width(), 200);
    EXPECT_DOUBLE_EQ(f.height(), 100);
  }
  const QImage emf = PictureImage(*doc, images[0]);
  ASSERT_FALSE(emf.isNull());
  EXPECT_EQ(PixelAt(emf, 0.25, 0.5), QColor(Qt::red));
  EXPECT_EQ(PixelAt(emf, 0.75, 0.5), QColor(Qt::blue));
  const QImage wmf = PictureImage(*doc, images[1]);
  ASSERT_FALSE(wmf.isNull());
  const QColor green = PixelAt(wmf, 0.5, 0.5);
  EXPECT_TRUE(green.green() > 100 && green.red() < 40 && green.blue() < 40) << green.name().toStdString();

  // Written again (the word-processor pass), the metafiles stay metafiles.
  const QByteArray again = WriteRtf(*doc);
  EXPECT_TRUE(again.contains("\\emfblip"));
  EXPECT_TRUE(again.contains("\\wmetafile8"));
  const auto back = ReadDocument(again);
  ASSERT_EQ(Images(*back).size(), 2);
  EXPECT_EQ(PixelAt(PictureImage(*back, Images(*back)[0]), 0.75, 0.5), QColor(Qt::blue));
}

TEST(PageFit, APictureThatCannotBeDrawnKeepsItsPlaceAndIsNamed) {
  const auto doc = ReadDocument(
      "{\\rtf1\\ansi Antes {\\pict\\emfblip\\picwgoal1500\\pichgoal750 0102030405060708}"
      " y {\\pict\\macpict\\picw40\\pich20 00112233} despu\\'e9s\\par}");
  const QList<QTextImageFormat> images = Images(*doc);
  ASSERT_EQ(images.size(), 2);
  EXPECT_DOUBLE_EQ(images[0].width(), 100);
  EXPECT_DOUBLE_EQ(images[0].height(), 50);
  EXPECT_DOUBLE_EQ(images[1].width(), 40);
  EXPECT_DOUBLE_EQ(images[1].height(), 20);
  EXPECT_FALSE(PictureImage(*doc, images[0]).isNull());  // the frame
  const QStringList warnings = ReadWarnings(*doc);
  ASSERT_EQ(warnings.size(), 2);
  EXPECT_TRUE(warnings[0].startsWith("La imagen 1 (EMF) del documento no se puede dibujar")) << warnings[0].toStdString();
  EXPECT_TRUE(warnings[1].startsWith("La imagen 2 (MACPICT) del documento no se puede dibujar")) << warnings[1].toStdString();
  EXPECT_TRUE(quelvo::test::DocumentText(*doc).startsWith(QString::fromUtf8("Antes \uFFFC y \uFFFC después")));
}

TEST(PageFit, TablesWithinThePaperKeepTheirWrittenWidths) {
  // Reaching into the margin is not beyond the paper: the edges stay.
  const auto doc = ReadDocument(
      "{\\rtf1\\ansi\\paperw12240\\margl1701\\margr1701 \\trowd\\trleft-108\\cellx4680\\cellx10000"
      "\\pard\\intbl a\\cell b\\cell\\row\\pard\\par}");
  QTextTable* t = nullptr;
  for (QTextFrame* f : doc->rootFrame()->childFrames())
    if ((t = qobject_cast<QTextTable*>(f))) break;
  ASSERT_NE(t, nullptr);
  const QList<QTextLength> widths = t->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 2);
  EXPECT_EQ(widths[1].type(), QTextLength::FixedLength);
  EXPECT_NEAR(widths[1].rawValue(), (10000 - 4680) / 15.0, 0.01);
}

}  // namespace
