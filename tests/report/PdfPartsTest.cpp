// The documents of a batch copied straight from the file Qt's PDF engine
// wrote: each file reads cleanly in qpdf and holds its own pages, and a file
// of any other form, or a part that reaches another document's page, is not
// copied.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <set>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "report/PdfDocumentInfo.h"
#include "report/PdfBatch.h"
#include "report/PdfParts.h"
#include "report/PdfPictures.h"
#include "report/ReportCommon.h"
#include "richtext/Pictures.h"

using namespace quelvo::report;

namespace {

TPreparedReport Document(const QString& text, int pages) {
  TPreparedReport report;
  report.name = text;
  for (int i = 0; i < pages; ++i) {
    TPreparedPage page;
    page.paperMm = QSizeF(215.9, 279.4);
    TTextRun run;
    run.rect = QRectF(40, 40, 500, 200);
    run.text = QStringLiteral("%1, página %2 (ñ)").arg(text).arg(i + 1);
    run.font = QFont(QStringLiteral("Liberation Sans"), 12);
    page.items << run;
    report.pages << page;
  }
  return report;
}

// The documents painted into one PDF writer, as a batch paints them, and
// their parts.
QByteArray Batch(const QList<TPreparedReport>& documents, QList<TPdfPart>& parts, TPdfPictures* pictures = nullptr) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setPageLayout(PageLayoutOf(documents.first().pages.first()));
    QPainter painter(&writer);
    int pages = 0;
    for (const TPreparedReport& d : documents) {
      TPdfPart part{pages, 0, DocumentInfo(d, {})};
      PaintPdfPages(writer, painter, d, pages == 0, [&pages] { ++pages; }, nullptr, pictures);
      part.pageCount = pages - part.firstPage;
      parts << part;
    }
  }
  return bytes;
}

// The file read by qpdf: its page count, its identifier's first word, and
// whether qpdf had anything to warn of.
struct TRead {
  size_t pages = 0;
  std::string id;
  bool warnings = true;
};

TRead Read(const QByteArray& file) {
  TRead read;
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processMemoryFile("parte", file.constData(), size_t(file.size()));
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    page.getObjectHandle().getKey("/Contents").getStreamData();  // whole and decodable
    ++read.pages;
  }
  pdf.getRoot().getKey("/Metadata").getStreamData();
  read.id = pdf.getTrailer().getKey("/ID").getArrayItem(0).getStringValue();
  read.warnings = pdf.anyWarnings();
  return read;
}

TEST(PdfParts, EachPartIsAWholeFileOfItsOwnPages) {
  QList<TPdfPart> parts;
  const QByteArray batch = Batch({Document("Uno", 2), Document("Dos", 1), Document("Tres", 3)}, parts);
  const std::optional<QList<QByteArray>> files = CopiedParts(batch, parts);
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(files->size(), 3);
  std::set<std::string> ids;
  const int expectedPages[] = {2, 1, 3};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QByteArray& file = (*files)[i];
    EXPECT_TRUE(file.startsWith("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    const TRead read = Read(file);
    EXPECT_FALSE(read.warnings);
    EXPECT_EQ(read.pages, size_t(expectedPages[i]));
    EXPECT_EQ(read.id.size(), 16u);
    ids.insert(read.id);
    EXPECT_TRUE(file.contains("/OutputIntents")) << "the colour profile PDF/A asks for";
  }
  EXPECT_EQ(ids.size(), 3u) << "each file has an identifier of its own";
  // Given one at a time, in the parts' order, the same files.
  QList<qsizetype> order;
  ASSERT_TRUE(CopyParts(batch, parts, nullptr, [&](qsizetype i, QByteArray file) {
    order << i;
    EXPECT_EQ(file, (*files)[i]);
  }));
  EXPECT_EQ(order, QList<qsizetype>({0, 1, 2}));
}

// The batch written again by qpdf, in a form of its own: with object streams.
QByteArray WithObjectStreams(const QByteArray& batch) {
  QPDF pdf;
  pdf.processMemoryFile("lote", batch.constData(), size_t(batch.size()));
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.setObjectStreamMode(qpdf_o_generate);
  writer.write();
  const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
}

TEST(PdfParts, AFileOfAnotherFormIsSplitByQpdfWithItsPictures) {
  QByteArray jpeg;
  {
    QImage photo(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
      for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) & 0xFF));
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "jpeg"));
  }
  QList<TPreparedReport> documents = {Document("Uno", 2), Document("Dos", 1)};
  for (TPreparedReport& d : documents)
    d.pages.first().items << TPictureItem{QRectF(40, 300, 120, 80), quelvo::richtext::DecodedPicture(jpeg, "jpeg")};
  QList<TPdfPart> parts;
  TPdfPictures pictures;
  const QByteArray batch = WithObjectStreams(Batch(documents, parts, &pictures));
  ASSERT_FALSE(pictures.Empty());
  ASSERT_FALSE(CopiedParts(batch, parts, &pictures).has_value());
  const QList<QByteArray> files = SplitPdfBatch(batch, parts, pictures);
  ASSERT_EQ(files.size(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TRead read = Read(files[i]);
    EXPECT_FALSE(read.warnings);
    EXPECT_EQ(read.pages, size_t(parts[i].pageCount));
    EXPECT_EQ(files[i].count(jpeg), 1) << "the picture's own file, once";
  }
}

// A stand-in that is not in the batch's file as the engine would write it
// (here: one drawn in none of its pages) fails the batch: a file never keeps
// a stand-in in place of its picture.
TEST(PdfParts, AStandInNotFoundFailsTheBatch) {
  QByteArray jpeg;
  {
    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(qRgb(10, 120, 200));
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "jpeg"));
  }
  QList<TPdfPart> parts;
  TPdfPictures pictures;
  const QByteArray batch = Batch({Document("Uno", 1)}, parts, &pictures);
  EXPECT_EQ(SplitPdfBatch(batch, parts, pictures).size(), 1);
  const QImage decoded = quelvo::richtext::DecodedPicture(jpeg, "jpeg");
  ASSERT_NE(pictures.Drawn(decoded).cacheKey(), decoded.cacheKey());  // it has a stand-in now
  int given = 0;
  EXPECT_THROW(SplitPdfBatch(batch, parts, pictures, [&](qsizetype, QByteArray) { ++given; }), ReportError);
  EXPECT_EQ(given, 0) << "the batch fails before any file is given";
}

TEST(PdfParts, OtherFormsAndForeignPagesAreLeftToTheCaller) {
  QList<TPdfPart> parts;
  const QByteArray batch = Batch({Document("Uno", 1), Document("Dos", 1)}, parts);
  ASSERT_TRUE(CopiedParts(batch, parts).has_value());

  // The batch written again by qpdf: with object streams, and with a link
  // on the first document's page to the second document's page.
  auto rewritten = [&](bool objectStreams, bool link) {
    QPDF pdf;
    pdf.processMemoryFile("lote", batch.constData(), size_t(batch.size()));
    if (link) {
      std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
      QPDFObjectHandle annotation = pdf.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Border [0 0 0] >>"));
      QPDFObjectHandle destination = QPDFObjectHandle::newArray();
      destination.appendItem(pages[1].getObjectHandle());
      destination.appendItem(QPDFObjectHandle::newName("/Fit"));
      annotation.replaceKey("/Dest", destination);
      QPDFObjectHandle annots = QPDFObjectHandle::newArray();
      annots.appendItem(annotation);
      pages[0].getObjectHandle().replaceKey("/Annots", annots);
    }
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setObjectStreamMode(objectStreams ? qpdf_o_generate : qpdf_o_disable);
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
  };
  EXPECT_TRUE(CopiedParts(rewritten(false, false), parts).has_value()) << "qpdf's plain form is Qt's";
  EXPECT_FALSE(CopiedParts(rewritten(true, false), parts).has_value());
  EXPECT_FALSE(CopiedParts(rewritten(false, true), parts).has_value());
  // Parts past the batch's pages, and files cut short anywhere. A batch is
  // copied whole or not at all: a sound part before one refused is not given.
  EXPECT_FALSE(CopiedParts(batch, {TPdfPart{1, 2, parts[1].info}}).has_value());
  int given = 0;
  EXPECT_FALSE(CopyParts(batch, {parts[0], TPdfPart{1, 2, parts[1].info}}, nullptr,
                         [&](qsizetype, QByteArray) { ++given; }));
  EXPECT_EQ(given, 0);
  for (qsizetype cut = 0; cut < batch.size() - 32; cut += 997)
    EXPECT_FALSE(CopiedParts(batch.left(cut), parts).has_value()) << "cut at " << cut;
}

}  // namespace
