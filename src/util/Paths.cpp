#include "util/Paths.h"

#include "util/RunContext.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>

#include "util/Errors.h"
#include "util/Masks.h"

namespace quelvo {

namespace {

QString Slashes(const QString& ruta) {
  QString r = ruta;
  r.replace('\\', '/');
  return r;
}

QString FolderPart(const QString& ruta) {  // up to and including the last "/"
  int last = ruta.lastIndexOf('/');
  return last < 0 ? QString() : ruta.left(last + 1);
}

QMutex gOpenedMutex;
QVector<TArchivoAbierto> gOpened;

void Open(const QString& ruta, bool comoTexto) {
  if (!QFileInfo(ruta).isFile()) return;
  const QString mode = qEnvironmentVariable("QUELVO_OPEN_FILES").trimmed().toLower();
  if (mode == QLatin1String("off")) return;
  if (mode == QLatin1String("record")) {
    QMutexLocker lock(&gOpenedMutex);
    gOpened.push_back({ruta, comoTexto});
    const QString log = qEnvironmentVariable("QUELVO_OPEN_FILES_LOG");
    if (!log.isEmpty()) {
      QFile f(log);
      if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(((comoTexto ? QStringLiteral("text ") : QStringLiteral("open ")) + ruta + '\n').toUtf8());
    }
    return;
  }
  const QUrl url = QUrl::fromLocalFile(QFileInfo(ruta).absoluteFilePath());
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QDesktopServices::openUrl(url);  // the answer is not examined, as the shell's is not
  else
    QProcess::startDetached(QStringLiteral("xdg-open"), {url.toLocalFile()});
}

}  // namespace

QString NormalizarRuta(const QString& ruta) {
  const QString r = Slashes(ruta);
  QString carpeta = TrimText(FolderPart(r));
  const QString nombre = r.mid(FolderPart(r).size());
  const bool red = carpeta.startsWith(QLatin1String("//"));
  carpeta.replace(QLatin1String("//"), QLatin1String("/"));
  if (red) carpeta.prepend('/');
  if (!carpeta.endsWith('/')) carpeta += '/';
  return carpeta + nombre;
}

QString CarpetaEspecial(int id) {
  QStandardPaths::StandardLocation location;
  switch (id) {
    case kCsidlLocalAppData: location = QStandardPaths::GenericDataLocation; break;
    case kCsidlAppData: location = QStandardPaths::GenericConfigLocation; break;
    case kCsidlPersonal: location = QStandardPaths::DocumentsLocation; break;
    case kCsidlDesktop:
    case kCsidlDesktopDirectory: location = QStandardPaths::DesktopLocation; break;
    case kCsidlInternetCache: location = QStandardPaths::GenericCacheLocation; break;
    case kCsidlMyPictures: location = QStandardPaths::PicturesLocation; break;
    case kCsidlProfile: location = QStandardPaths::HomeLocation; break;
    default: return QString();
  }
  QString folder = QStandardPaths::writableLocation(location);
  while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
  return folder;
}

QString RutaCarpetaEspecial(int id, const QString& texto, bool crear) {
  const QString carpeta = CarpetaEspecial(id);
  QString ruta = carpeta;
  if (!texto.isEmpty()) ruta = (ruta.endsWith('/') ? ruta : ruta + '/') + texto;
  ruta = NormalizarRuta(ruta);
  if (crear && !carpeta.isEmpty()) {
    const QString folder = FolderPart(ruta);
    if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);  // a failure shows when the folder is used
  }
  return ruta;
}

QString RutaDatosLocales(const QString& texto, bool crear) {
  return RutaCarpetaEspecial(kCsidlLocalAppData, texto, crear);
}

QString RutaLocalSuite(const QString& texto, bool crear) {
  return RutaDatosLocales(QStringLiteral("/Pentavox/Quelvo/") + texto, crear);
}

QString CarpetaLocalSuite() { return RutaLocalSuite(QString(), true); }
QString CarpetaTemporal() { return RutaLocalSuite(QStringLiteral("Tmp/"), true); }
QString CarpetaTrabajoLog() { return RutaLocalSuite(QStringLiteral("Wrk/"), true); }
QString CarpetaTrabajoModulo() {
  // Runs side by side each write their "Reporte.Rtf" and fetched pictures in
  // a folder of their own.
  const QString& own = TRunContext::Active().workFolder;
  if (!own.isEmpty()) {
    if (!QFileInfo(own).isDir() && !QDir().mkpath(own))
      throw EFileError(QStringLiteral("No se puede crear la carpeta \"%1\"").arg(own));
    return own.endsWith(QLatin1Char('/')) ? own : own + QLatin1Char('/');
  }
  return RutaLocalSuite(QStringLiteral("QNmRpcon/"), true);
}
QString CarpetaTemporalModulo() { return RutaLocalSuite(QStringLiteral("Tmp/QNmRpcon/"), true); }
QString CarpetaCorreoPdf() { return RutaLocalSuite(QStringLiteral("Tmp/QNmRpcon/Cli/"), true); }
QString RutaBitacoraCorreo() { return RutaLocalSuite(QStringLiteral("Tmp/QNmRpcon/MailLog.txt"), true); }

QString GuardarTexto(const QString& contenido, const QString& archivo) {
  QString ruta = Slashes(archivo);
  if (!ruta.contains('/')) ruta = CarpetaTemporal() + ruta;
  const QString folder = FolderPart(ruta);
  if (!folder.isEmpty() && !QFileInfo(folder).isDir() && !QDir().mkpath(folder))
    throw EFileError(QStringLiteral("No se puede crear la carpeta \"%1\"").arg(folder));

  QString texto = contenido;
  texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  texto.replace('\r', '\n');
  QStringList lineas = texto.split('\n');
  if (!lineas.isEmpty() && lineas.back().isEmpty()) lineas.removeLast();  // a final line break ends the last line
  QByteArray bytes("\xEF\xBB\xBF");
  for (const QString& linea : lineas) bytes += linea.toUtf8() + "\r\n";

  QFile file(ruta);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EFileError(QStringLiteral("No se puede crear el archivo \"%1\": %2").arg(ruta, file.errorString()));
  if (file.write(bytes) != bytes.size())
    throw EFileError(QStringLiteral("No se puede escribir el archivo \"%1\": %2").arg(ruta, file.errorString()));
  file.close();
  return NormalizarRuta(ruta);
}

void AbrirArchivo(const QString& ruta) { Open(Slashes(ruta), false); }
void AbrirArchivoTexto(const QString& ruta) { Open(Slashes(ruta), true); }

QVector<TArchivoAbierto> ArchivosAbiertos() {
  QMutexLocker lock(&gOpenedMutex);
  return gOpened;
}

void OlvidarArchivosAbiertos() {
  QMutexLocker lock(&gOpenedMutex);
  gOpened.clear();
}

QString CrearArchivoUnico(const QString& carpeta, const QString& prefijo, const QString& extension) {
  QString folder = Slashes(carpeta);
  if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
  if (!folder.isEmpty()) QDir().mkpath(folder);
  constexpr int kIntentos = 100;
  for (int i = 0; i < kIntentos; ++i) {
    const QString nombre = QStringLiteral("%1%2%3")
                               .arg(prefijo)
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                               .arg(extension);
    QFile file(folder + nombre);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      file.close();
      return folder + nombre;
    }
    if (!QFileInfo(folder).isDir()) break;
  }
  throw EFileError(QStringLiteral("No se pudo crear un archivo temporal en \"%1\"").arg(folder));
}

QString NombreArchivoSeguro(const QString& nombre) {
  QString out;
  out.reserve(nombre.size());
  for (QChar c : nombre) {
    const bool ok = c.isLetter() || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    out += ok ? c : QLatin1Char('_');
  }
  bool onlyDots = true;
  for (QChar c : out) onlyDots = onlyDots && c == '.';
  return onlyDots ? QStringLiteral("_") : out;
}

}  // namespace quelvo
