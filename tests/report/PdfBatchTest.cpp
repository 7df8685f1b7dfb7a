// Documents exported together through one PDF writer and split: each file
// tells poppler's tools what the document exported on its own tells them,
// and holds nothing of the other documents.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include "ReportTestSupport.h"
#include "common/TestSupport.h"
#include "report/PdfBatch.h"
#include "report/PdfExport.h"
#include "report/ReportCommon.h"

using namespace quelvo::report;
using quelvo::report::test::HaveTool;
using quelvo::report::test::PdfFacts;

namespace {

// A picture that compresses badly, so that a file that holds it shows it in its size.
QImage Noise(int width, int height, quint32 seed) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, random.generate() | 0xFF000000u);
  return image;
}

struct TPageShape {
  QSizeF paperMm;
  QPageLayout::Orientation orientation;
  QString family;
  QString text;
  QImage picture;  // null: none
};

TPreparedReport Document(const QString& name, const QList<TPageShape>& shapes) {
  TPreparedReport report;
  report.name = name;
  for (const TPageShape& shape : shapes) {
    TPreparedPage page;
    page.paperMm = shape.paperMm;
    page.orientation = shape.orientation;
    TTextRun run;
    run.rect = QRectF(40, 40, 500, 200);
    run.text = shape.text;
    run.font = QFont(shape.family, 12);
    page.items << run;
    if (!shape.picture.isNull()) page.items << TPictureItem{QRectF(40, 260, 300, 200), shape.picture};
    report.pages << page;
  }
  return report;
}

QString Written(const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString path = QDir(folder).filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

const QSizeF kLetter(215.9, 279.4);
const QSizeF kA4(210, 297);
const QSizeF kLegal(215.9, 355.6);

TEST(PdfBatch, EachDocumentOfABatchIsTheDocumentExportedAlone) {
  if (!HaveTool("pdftotext") || !HaveTool("pdfimages")) QUELVO_SKIP_WITHOUT_TOOL("poppler-utils missing");
  const QImage logo = Noise(240, 160, 1);
  const QImage firma = Noise(200, 120, 2);
  // Several pages, fonts and page sizes; a picture that two documents share
  // and one that only the last has; a document without pictures.
  const QList<TPreparedReport> documents = {
      Document("Contrato de Peña", {{kLetter, QPageLayout::Portrait, "Liberation Serif", "CLÁUSULA PRIMERA: José Ñúñez", logo},
                                    {kLetter, QPageLayout::Portrait, "Liberation Serif", "Página dos del contrato", {}}}),
      Document("Certificado", {{kA4, QPageLayout::Landscape, "DejaVu Sans", "Certificamos que María trabaja aquí", {}},
                               {kLegal, QPageLayout::Portrait, "Liberation Sans", "Anexo en oficio", {}}}),
      Document("Carta", {{kLetter, QPageLayout::Portrait, "Liberation Sans", "Carta con logo y firma", logo},
                         {kLetter, QPageLayout::Portrait, "Liberation Sans", "Firma", firma}}),
  };
  TPdfExportOptions options;
  options.keywords = "contrato, 2026";
  const QString folder = quelvo::test::NewTempDir("pdf-batch");

  TPdfBatch batch;
  for (const TPreparedReport& d : documents) batch.Add(d, options);
  EXPECT_EQ(batch.Count(), 3);
  const QList<QByteArray> files = batch.Finish();
  EXPECT_EQ(batch.Count(), 0);
  ASSERT_EQ(files.size(), documents.size());

  for (qsizetype i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(documents[i].name.toStdString());
    const QString alone = Written(folder, QStringLiteral("solo-%1.pdf").arg(i), ExportPdfBytes(documents[i], options));
    const QString split = Written(folder, QStringLiteral("lote-%1.pdf").arg(i), files[i]);
    const QString facts = PdfFacts(alone);
    EXPECT_EQ(PdfFacts(split).toStdString(), facts.toStdString());
    EXPECT_FALSE(facts.contains("!!! ")) << facts.toStdString();  // the tools had nothing to complain of
    EXPECT_TRUE(facts.contains("Title:           " + documents[i].name)) << facts.toStdString();
    EXPECT_TRUE(facts.contains("pdfaid:part=\"1\"")) << facts.toStdString();
    // A PDF/A-1 file: version 1.4, the output intent kept, no object streams.
    EXPECT_TRUE(files[i].startsWith("%PDF-1.4\n"));
    EXPECT_TRUE(files[i].contains("/GTS_PDFA1"));
    EXPECT_FALSE(files[i].contains("/ObjStm"));
  }
  // Each file holds only its own pictures: the certificate none, and the
  // contract is smaller than the letter by about the signature.
  const QString certificate = PdfFacts(QDir(folder).filePath("lote-1.pdf"));
  EXPECT_FALSE(certificate.contains(" image ")) << certificate.toStdString();
  EXPECT_LT(files[1].size(), 60 * 1024) << "the certificate holds no picture";
  EXPECT_GT(files[2].size() - files[0].size(), 20 * 1024) << "the signature is the letter's only";

  // The batch begins anew, in room made for a file as large as the last:
  // the same documents give the same files.
  for (const TPreparedReport& d : documents) batch.Add(d, options);
  const QList<QByteArray> again = batch.Finish();
  ASSERT_EQ(again.size(), files.size());
  for (qsizetype i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].size(), files[i].size());
    EXPECT_EQ(PdfFacts(Written(folder, QStringLiteral("otra-%1.pdf").arg(i), again[i])).toStdString(),
              PdfFacts(QDir(folder).filePath(QStringLiteral("lote-%1.pdf").arg(i))).toStdString());
  }
}

TEST(PdfBatch, ADocumentThatCannotBeLaidOutLeavesTheOthersWhole) {
  if (!HaveTool("pdftotext")) QUELVO_SKIP_WITHOUT_TOOL("poppler-utils missing");
  const QString folder = quelvo::test::NewTempDir("pdf-batch-fail");
  TPdfBatch batch;
  batch.Add(Document("Uno", {{kLetter, QPageLayout::Portrait, "Liberation Serif", "Documento uno", {}}}));
  TPreparedReport empty;
  empty.name = "Vacío";
  EXPECT_THROW(batch.Add(empty), ReportError);
  batch.Add(Document("Dos", {{kA4, QPageLayout::Landscape, "Liberation Serif", "Documento dos", {}}}));
  const QList<QByteArray> files = batch.Finish();
  ASSERT_EQ(files.size(), 2);
  const QString one = PdfFacts(Written(folder, "uno.pdf", files[0]));
  const QString two = PdfFacts(Written(folder, "dos.pdf", files[1]));
  EXPECT_TRUE(one.contains("Documento uno") && !one.contains("Documento dos")) << one.toStdString();
  EXPECT_TRUE(two.contains("Documento dos") && !two.contains("Documento uno")) << two.toStdString();
  EXPECT_TRUE(two.contains("Pages:           1")) << two.toStdString();
  EXPECT_TRUE(two.contains("842 x 595 pts")) << two.toStdString();
  // An empty batch gives no files and takes new documents.
  EXPECT_TRUE(batch.Finish().isEmpty());
  batch.Add(Document("Tres", {{kLetter, QPageLayout::Portrait, "Liberation Serif", "Documento tres", {}}}));
  EXPECT_EQ(batch.Finish().size(), 1);
}

}  // namespace
