#include "richtext/RtfNormalizer.h"

#include <QFile>
#include <QSaveFile>
#include <QTextDocument>

#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"
#include "util/Paths.h"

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

QString NormalizeRtfBody(const QString& body, const QString& workFolder) {
  QString folder = workFolder.isEmpty() ? CarpetaTrabajoModulo() : workFolder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const QString r = folder + QStringLiteral("Reporte.Rtf");
  const QString a = folder + QStringLiteral("ReporteAux.Rtf");
  {
    QSaveFile file(r);
    const QByteArray bytes = body.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
      throw ERtfError(("No se puede guardar el archivo " + r + ": " + file.errorString()).toStdString());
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
