#include "richtext/RtfNormalizer.h"

#include <QFile>
#include <QImageReader>
#include <QTextDocument>

#include "richtext/Pictures.h"
#include "richtext/RtfCodec.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"
#include "util/Errors.h"
#include "util/Paths.h"
#include "util/WholeFile.h"

#include <algorithm>
#include <cctype>

namespace quelvo::richtext {

namespace {

// The memory, in bytes, that the largest picture group of the form the merge
// writes ("{\pict{\*\picprop}" + kind + size + CR + hexadecimal lines)
// needs decoded whole. Only the head of each picture is decoded: the image
// reader tells the size from it without decoding the picture.
qint64 LargestMergedPictureBytes(const QByteArray& rtf) {
  static const QByteArray kStart = QByteArrayLiteral("{\\pict{\\*\\picprop}");
  constexpr qsizetype kHeadDigits = 512 * 1024;  // the head: 256 KB of the file
  qint64 largest = 0;
  for (qsizetype at = rtf.indexOf(kStart); at >= 0; at = rtf.indexOf(kStart, at + kStart.size())) {
    qsizetype i = at + kStart.size();
    while (i < rtf.size() && rtf[i] == '\\') {  // the kind and size control words
      ++i;
      while (i < rtf.size() && (std::isalnum(static_cast<unsigned char>(rtf[i])) || rtf[i] == '-')) ++i;
    }
    qsizetype end = rtf.indexOf('}', i);
    if (end < 0) end = rtf.size();
    QByteArray head;
    int nibble = -1;
    detail::AppendHexBytes(rtf.constData() + i, end - i, head, nibble, kHeadDigits / 2);
    const QSize size = PictureSize(head);
    if (size.isValid()) largest = std::max(largest, qint64(size.width()) * size.height() * 4);
  }
  return largest;
}

// Raises the image reader's allocation limit while it lives, when the
// merge's own pictures need more than the limit allows, and restores it.
class TPictureAllocationLimit {
 public:
  explicit TPictureAllocationLimit(qint64 neededBytes) : mSaved(QImageReader::allocationLimit()) {
    constexpr qint64 kCeilingMb = 1024;  // a picture of a document, never more
    const qint64 neededMb = (neededBytes >> 20) + 1;
    if (mSaved > 0 && neededMb > mSaved) QImageReader::setAllocationLimit(int(std::min(neededMb, kCeilingMb)));
  }
  ~TPictureAllocationLimit() { QImageReader::setAllocationLimit(mSaved); }
  TPictureAllocationLimit(const TPictureAllocationLimit&) = delete;
  TPictureAllocationLimit& operator=(const TPictureAllocationLimit&) = delete;

 private:
  int mSaved;
};

}  // namespace

QByteArray NormalizeRtf(const QByteArray& rtf) {
  // The pictures the merge embedded were checked when they were embedded; a
  // sound one larger than the image reader holds by default (a page scanned
  // at 600 dpi) would otherwise be dropped from the document by the reader.
  const TPictureAllocationLimit limit(LargestMergedPictureBytes(rtf));
  QTextDocument doc;
  ReadRtf(rtf, &doc);
  return WriteRtf(doc);
}

void NormalizeRtfFile(const QString& inPath, const QString& outPath) {
  QFile in(inPath);
  if (!in.open(QIODevice::ReadOnly))
    throw ERtfError(("No se puede abrir el archivo " + inPath + ": " + in.errorString()).toStdString());
  const QByteArray rtf = in.readAll();
  in.close();
  const QByteArray out = NormalizeRtf(rtf);
  try {
    WriteFileWhole(outPath, out);
  } catch (const EFileError& e) {
    throw ERtfError(e.Message());
  }
}

QString NormalizeRtfBody(const QString& body, const QString& workFolder) {
  QString folder = workFolder.isEmpty() ? CarpetaTrabajoModulo() : workFolder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const QString r = folder + QStringLiteral("Reporte.Rtf");
  const QString a = folder + QStringLiteral("ReporteAux.Rtf");
  try {
    WriteFileWhole(r, body.toUtf8());
  } catch (const EFileError& e) {
    throw ERtfError(e.Message());
  }
  NormalizeRtfFile(r, a);
  QFile in(a);
  if (!in.open(QIODevice::ReadOnly))
    throw ERtfError(("No se puede abrir el archivo " + a + ": " + in.errorString()).toStdString());
  // The writer's output is plain ASCII: every other character is escaped.
  const QString result = QString::fromLatin1(in.readAll());
  in.close();
  QFile::remove(a);
  QFile::remove(r);
  return result;
}

}  // namespace quelvo::richtext
