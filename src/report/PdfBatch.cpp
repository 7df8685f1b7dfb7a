// The batch PDF writer, and the split of its output: each document's pages
// are copied with what they reach into a new file, straight from the
// engine's file (PdfParts) or, for a file of another form, with qpdf
// (QpdfSplit); the stream data (content, fonts, pictures, colour profile)
// is copied as it is, never decoded or compressed again.
#include "report/PdfBatch.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <optional>
#include <utility>

#include "report/FontEmbedding.h"
#include "report/PageCompression.h"
#include "report/PdfDocumentInfo.h"
#include "report/PdfParts.h"
#include "report/PdfPictures.h"
#include "report/QpdfSplit.h"
#include "report/RichContent.h"
#include "report/ReportCommon.h"
#include "util/OnDemandLibrary.h"

namespace quelvo::report {

namespace {

// The split by qpdf, in its module, loaded the first time it is needed.
void SplitWithQpdf(const QByteArray& pdf, const QList<TPdfPart>& parts, const TPdfPictures& pictures,
                   const TPartFileSink& each) {
  static const TQpdfSplit split =
      TOnDemandLibraryOf<ReportError>(kQpdfModule, "separar un lote PDF").Function<TQpdfSplit>(kQpdfSplitFunction);
  QList<TQpdfPart> documents;
  documents.reserve(parts.size());
  for (const TPdfPart& part : parts)
    documents.append({part.firstPage, part.pageCount, XmpPacket(part.info), InformationEntries(part.info)});
  TPictureOfData pictureOf;
  if (!pictures.Empty()) pictureOf = [&pictures](QByteArrayView data) { return pictures.ForImageData(data); };
  QList<QByteArray> files;
  QString error;
  if (!split(pdf, documents, pictureOf, files, error)) throw ReportError(error);
  if (files.size() != parts.size()) throw ReportError(QStringLiteral("El lote PDF no dio un archivo por documento."));
  for (qsizetype i = 0; i < files.size(); ++i) each(i, std::exchange(files[i], {}));
}

}  // namespace

void SplitPdfBatch(const QByteArray& pdf, const QList<TPdfPart>& parts, const TPdfPictures& pictures,
                   const TPartFileSink& each) {
  // A stand-in the engine wrote in a way of its own would stay in a file in
  // place of its picture: the batch fails instead, before any file is given.
  bool checked = false;
  auto check = [&] {
    checked = true;
    if (!pictures.AllFound())
      throw ReportError(QStringLiteral("Las imágenes del lote PDF no se pudieron poner en sus documentos."));
  };
  auto give = [&](qsizetype index, QByteArray file) {
    if (!checked) check();
    each(index, std::move(file));
  };
  // Qt's engine writes its files in one plain form, which is copied part by
  // part as it is; qpdf splits any other.
  if (!CopyParts(pdf, parts, &pictures, give)) SplitWithQpdf(pdf, parts, pictures, give);
  if (!checked) check();
}

QList<QByteArray> SplitPdfBatch(const QByteArray& pdf, const QList<TPdfPart>& parts, const TPdfPictures& pictures) {
  QList<QByteArray> files;
  files.reserve(parts.size());
  SplitPdfBatch(pdf, parts, pictures, FilesInto(files));
  return files;
}

struct TPdfBatch::TState {
  QByteArray bytes;
  QBuffer buffer{&bytes};
  std::optional<QPdfWriter> writer;
  QPainter painter;
  int pagesStarted = 0;  // pages begun in the writer, those of a document that failed included
  TMemoLayouts layouts;  // the memo texts the batch's documents share
  TPdfPictures pictures;  // the JPEG pictures they draw, put in the files as they are
  QList<TPdfPart> parts;
};

TPdfBatch::TPdfBatch() = default;

TPdfBatch::~TPdfBatch() = default;

int TPdfBatch::Count() const { return mState ? int(mState->parts.size()) : 0; }

void TPdfBatch::Add(const TPreparedReport& report, const TPdfExportOptions& options) {
  CheckHasPages(report);
  EnsureFontSubstitutions();
  TPdfPart part{0, 0, DocumentInfo(report, options)};
  bool onOpenPage = false;
  if (!mState) {
    auto state = std::make_unique<TState>();
    // Room for a file as large as the largest before and a quarter more: a
    // file grown a piece at a time was copied whole at each growth, into
    // memory the system filled anew. Room never written takes no memory.
    if (mLargestFile > 0) state->bytes.reserve(mLargestFile + mLargestFile / 4);
    state->buffer.open(QIODevice::WriteOnly);
    QPdfWriter& writer = state->writer.emplace(&state->buffer);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setResolution(options.resolution);
    writer.setPageLayout(PageLayoutOf(report.pages.first()));
    if (!state->painter.begin(&writer)) throw ReportError(QStringLiteral("No se pudo iniciar el documento PDF."));
    mState = std::move(state);
    onOpenPage = true;
  }
  TState& s = *mState;
  part.firstPage = s.pagesStarted;
  // The page count moves as each page begins, so that a document that fails
  // half-way leaves the next one's first page where it is.
  PaintPdfPages(*s.writer, s.painter, report, onOpenPage, [&s] { ++s.pagesStarted; }, &s.layouts, &s.pictures);
  part.pageCount = s.pagesStarted - part.firstPage;
  s.parts << part;
}

void TPdfBatch::Finish(const TPartFileSink& each) {
  if (!mState) return;
  const std::unique_ptr<TState> state = std::move(mState);
  {
    // The last page is compressed and the fonts embedded as the document
    // ends; the split after it (qpdf, for a form of our splitter's own
    // does not know) compresses as it asks.
    const TFastPageCompression fast;
    const TFastFontEmbedding fonts;
    if (!state->painter.end()) throw ReportError(QStringLiteral("No se pudo terminar el documento PDF."));
  }
  mLargestFile = std::max(mLargestFile, state->bytes.size());
  if (state->parts.isEmpty()) return;
  SplitPdfBatch(state->bytes, state->parts, state->pictures, each);
}

QList<QByteArray> TPdfBatch::Finish() {
  QList<QByteArray> files;
  Finish(FilesInto(files));
  return files;
}

}  // namespace quelvo::report
