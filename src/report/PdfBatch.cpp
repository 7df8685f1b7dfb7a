// The batch PDF writer, and the split of its output: each document's pages
// are copied with what they reach into a new file, straight from the
// engine's file (PdfParts) or, for a file of another form, with qpdf; the
// stream data (content, fonts, pictures, colour profile) is copied as it is,
// never decoded or compressed again.
#include "report/PdfBatch.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QPainter>
#include <QPdfWriter>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <optional>

#include "report/FontEmbedding.h"
#include "report/PageCompression.h"
#include "report/PdfDocumentInfo.h"
#include "report/PdfParts.h"
#include "report/PdfPictures.h"
#include "report/RichContent.h"
#include "report/ReportCommon.h"

namespace quelvo::report {

namespace {

// qpdf gives every QPDF object one logger of the process, made on first
// use. Made here, while the library loads, before any worker thread starts:
// the workers' first QPDF objects then only share it instead of racing to
// make it.
[[maybe_unused]] const bool kQpdfLoggerMade = (QPDFLogger::defaultLogger(), true);

// obj of another file, in out: indirect objects are copied with everything
// they reach (once per file); direct arrays and dictionaries are rebuilt
// around their copied members.
QPDFObjectHandle CopiedInto(QPDF& out, QPDFObjectHandle obj) {
  if (obj.isIndirect()) return out.copyForeignObject(obj);
  if (obj.isArray()) {
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (QPDFObjectHandle item : obj.aitems()) array.appendItem(CopiedInto(out, item));
    return array;
  }
  if (obj.isDictionary()) {
    QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
    for (auto [key, value] : obj.ditems()) dictionary.replaceKey(key, CopiedInto(out, value));
    return dictionary;
  }
  return obj.shallowCopy();
}

std::string StdString(const QByteArray& bytes) { return std::string(bytes.constData(), size_t(bytes.size())); }

// The file identifier of file: a digest of its pages' content as the writer
// compressed it and of its metadata, so that two documents of one batch never
// share it. A digest of the whole written file (qpdf's deterministic
// identifier) would also read every font and picture the file carries again,
// a twentieth of the work of a document.
QPDFObjectHandle FileIdentifier(QPDF& file, const QByteArray& xmp) {
  QCryptographicHash digest(QCryptographicHash::Md5);
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(file).getAllPages()) {
    for (QPDFObjectHandle& content : page.getPageContents()) {
      const std::shared_ptr<Buffer> raw = content.getRawStreamData();
      digest.addData(QByteArrayView(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())));
    }
  }
  digest.addData(xmp);
  const QByteArray word = digest.result();
  QPDFObjectHandle id = QPDFObjectHandle::newArray();
  id.appendItem(QPDFObjectHandle::newString(StdString(word)));
  id.appendItem(QPDFObjectHandle::newString(StdString(word)));
  return id;
}

// One file of the document part of source (whose pages are pages): the
// part's pages, the source's output intents (the colour profile PDF/A asks
// for), and the part's own XMP packet and information dictionary.
QByteArray PartFile(QPDF& source, const std::vector<QPDFPageObjectHelper>& pages, const TPdfPart& part) {
  QPDF file;
  file.emptyPDF();
  QPDFPageDocumentHelper filePages(file);
  for (int i = part.firstPage; i < part.firstPage + part.pageCount; ++i) filePages.addPage(pages[size_t(i)], false);

  QPDFObjectHandle root = file.getRoot();
  QPDFObjectHandle intents = source.getRoot().getKey("/OutputIntents");
  if (!intents.isNull()) root.replaceKey("/OutputIntents", CopiedInto(file, intents));
  // The metadata stream stays unfiltered, as PDF/A asks.
  const QByteArray xmpPacket = XmpPacket(part.info);
  QPDFObjectHandle xmp = QPDFObjectHandle::newStream(&file, StdString(xmpPacket));
  xmp.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
  xmp.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
  root.replaceKey("/Metadata", xmp);
  QPDFObjectHandle information = QPDFObjectHandle::newDictionary();
  for (const auto& [key, value] : InformationEntries(part.info))
    information.replaceKey("/" + key.toStdString(), QPDFObjectHandle::newString(StdString(value)));
  file.getTrailer().replaceKey("/Info", file.makeIndirectObject(information));

  file.getTrailer().replaceKey("/ID", FileIdentifier(file, xmpPacket));

  QPDFWriter writer(file);
  writer.setOutputMemory();
  // PDF/A-1: version 1.4, no object or cross-reference streams, an end of
  // line before each "endstream", and a file identifier. qpdf keeps the
  // first word of the identifier the file already has, and makes the second
  // one of the time and the information dictionary.
  writer.setMinimumPDFVersion("1.4");
  writer.setObjectStreamMode(qpdf_o_disable);
  writer.setCompressStreams(false);
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setNewlineBeforeEndstream(true);
  writer.write();
  if (QPDFPageDocumentHelper(file).getAllPages().size() != size_t(part.pageCount))
    throw ReportError(QStringLiteral("Las páginas de un documento del lote no se pudieron copiar."));
  const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The image objects of source that are stand-ins of pictures, given the
// pictures' JPEG files instead.
void PutPictures(QPDF& source, const TPdfPictures& pictures) {
  if (pictures.Empty()) return;
  for (QPDFObjectHandle object : source.getAllObjects()) {
    if (!object.isStream() || !object.getDict().getKey("/Subtype").isNameAndEquals("/Image")) continue;
    const std::shared_ptr<Buffer> raw = object.getRawStreamData();
    const TJpegPicture* jpeg =
        pictures.ForImageData(QByteArrayView(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())));
    if (!jpeg) continue;
    object.replaceStreamData(StdString(jpeg->bytes), QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle dict = object.getDict();
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(jpeg->width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(jpeg->height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(jpeg->ColorSpace()));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  }
}

}  // namespace

QList<QByteArray> SplitWithQpdf(const QByteArray& pdf, const QList<TPdfPart>& parts, const TPdfPictures& pictures) {
  try {
    QPDF source;
    source.setSuppressWarnings(true);
    source.processMemoryFile("lote PDF", pdf.constData(), size_t(pdf.size()));
    PutPictures(source, pictures);
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(source).getAllPages();
    QList<QByteArray> files;
    files.reserve(parts.size());
    for (const TPdfPart& part : parts) {
      if (part.firstPage < 0 || part.pageCount <= 0 || size_t(part.firstPage + part.pageCount) > pages.size())
        throw ReportError(QStringLiteral("El lote PDF no tiene las páginas de cada documento."));
      files << PartFile(source, pages, part);
    }
    return files;
  } catch (const ReportError&) {
    throw;
  } catch (const std::exception& e) {
    throw ReportError(QStringLiteral("No se pudo separar el lote de documentos PDF: ") + QString::fromUtf8(e.what()));
  }
}

QList<QByteArray> SplitPdfBatch(const QByteArray& pdf, const QList<TPdfPart>& parts, const TPdfPictures& pictures) {
  // Qt's engine writes its files in one plain form, which is copied part by
  // part as it is; qpdf splits any other.
  std::optional<QList<QByteArray>> files = CopiedParts(pdf, parts, &pictures);
  if (!files) files = SplitWithQpdf(pdf, parts, pictures);
  // A stand-in the engine wrote in a way of its own would stay in a file in
  // place of its picture: the batch fails instead.
  if (!pictures.AllFound())
    throw ReportError(QStringLiteral("Las imágenes del lote PDF no se pudieron poner en sus documentos."));
  return *files;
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

QList<QByteArray> TPdfBatch::Finish() {
  if (!mState) return {};
  const std::unique_ptr<TState> state = std::move(mState);
  {
    // The last page is compressed and the fonts embedded as the document
    // ends; the split after it (qpdf, for a form of our splitter's own
    // does not know) compresses as it asks.
    const TFastPageCompression fast;
    const TFastFontEmbedding fonts;
    if (!state->painter.end()) throw ReportError(QStringLiteral("No se pudo terminar el documento PDF."));
  }
  if (state->parts.isEmpty()) return {};
  return SplitPdfBatch(state->bytes, state->parts, state->pictures);
}

}  // namespace quelvo::report
