// The module that splits a batch PDF with qpdf (QpdfSplit.h): each
// document's pages are copied with what they reach into a new file, the
// stream data (content, fonts, pictures, colour profile) as it is, never
// decoded or compressed again. Built apart from the report engine and
// loaded only when a file needs it.
#include "report/QpdfSplit.h"

#include <QCryptographicHash>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <stdexcept>

namespace quelvo::report {
namespace {

// qpdf gives every QPDF object one logger of the process, made on first
// use. Made here, while the module loads (once, under the loader's lock):
// workers splitting side by side then only share it instead of racing to
// make it.
[[maybe_unused]] const bool kQpdfLoggerMade = (QPDFLogger::defaultLogger(), true);

// A failure whose text is the one given back to the caller.
class ESplitError : public std::runtime_error {
 public:
  explicit ESplitError(const QString& message) : std::runtime_error(message.toStdString()), mMessage(message) {}
  const QString& Message() const { return mMessage; }

 private:
  QString mMessage;
};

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
QByteArray PartFile(QPDF& source, const std::vector<QPDFPageObjectHelper>& pages, const TQpdfPart& part) {
  QPDF file;
  file.emptyPDF();
  QPDFPageDocumentHelper filePages(file);
  for (int i = part.firstPage; i < part.firstPage + part.pageCount; ++i) filePages.addPage(pages[size_t(i)], false);

  QPDFObjectHandle root = file.getRoot();
  QPDFObjectHandle intents = source.getRoot().getKey("/OutputIntents");
  if (!intents.isNull()) root.replaceKey("/OutputIntents", CopiedInto(file, intents));
  // The metadata stream stays unfiltered, as PDF/A asks.
  QPDFObjectHandle xmp = QPDFObjectHandle::newStream(&file, StdString(part.xmp));
  xmp.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
  xmp.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
  root.replaceKey("/Metadata", xmp);
  QPDFObjectHandle information = QPDFObjectHandle::newDictionary();
  for (const auto& [key, value] : part.information)
    information.replaceKey("/" + key.toStdString(), QPDFObjectHandle::newString(StdString(value)));
  file.getTrailer().replaceKey("/Info", file.makeIndirectObject(information));

  file.getTrailer().replaceKey("/ID", FileIdentifier(file, part.xmp));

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
    throw ESplitError(QStringLiteral("Las páginas de un documento del lote no se pudieron copiar."));
  const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The image objects of source that are stand-ins of pictures, given the
// pictures' JPEG files instead.
void PutPictures(QPDF& source, const TPictureOfData& pictureOf) {
  for (QPDFObjectHandle object : source.getAllObjects()) {
    if (!object.isStream() || !object.getDict().getKey("/Subtype").isNameAndEquals("/Image")) continue;
    const std::shared_ptr<Buffer> raw = object.getRawStreamData();
    const TJpegPicture* jpeg =
        pictureOf(QByteArrayView(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())));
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
}  // namespace quelvo::report

extern "C" __attribute__((visibility("default"))) bool quelvo_qpdf_split(
    const QByteArray& pdf, const QList<quelvo::report::TQpdfPart>& parts,
    const quelvo::report::TPictureOfData& pictureOf, QList<QByteArray>& files, QString& error) {
  using namespace quelvo::report;
  static_assert(std::is_same_v<decltype(&quelvo_qpdf_split), TQpdfSplit>);
  try {
    QPDF source;
    source.setSuppressWarnings(true);
    source.processMemoryFile("lote PDF", pdf.constData(), size_t(pdf.size()));
    if (pictureOf) PutPictures(source, pictureOf);
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(source).getAllPages();
    QList<QByteArray> split;
    split.reserve(parts.size());
    for (const TQpdfPart& part : parts) {
      if (part.firstPage < 0 || part.pageCount <= 0 || size_t(part.firstPage + part.pageCount) > pages.size())
        throw ESplitError(QStringLiteral("El lote PDF no tiene las páginas de cada documento."));
      split << PartFile(source, pages, part);
    }
    files = std::move(split);
    return true;
  } catch (const ESplitError& e) {
    error = e.Message();
  } catch (const std::exception& e) {
    error = QStringLiteral("No se pudo separar el lote de documentos PDF: ") + QString::fromUtf8(e.what());
  }
  return false;
}
