#include "richtext/RtfNormalizer.h"

#include <QFile>
#include <QSaveFile>
#include <QTextDocument>

#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

namespace quelvo::richtext {

QByteArray NormalizeRtf(const QByteArray& rtf) {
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
  QSaveFile file(outPath);
  if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
    throw ERtfError(("No se puede guardar el archivo " + outPath + ": " + file.errorString()).toStdString());
}

}  // namespace quelvo::richtext
