#include "server/FileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "host/AppServer.h"

namespace quelvo {

namespace {

[[noreturn]] void Refuse(const QString& message) { throw EServerError(message); }

QString OutsideMessage(const QString& path) {
  return QStringLiteral("La ruta \"%1\" sale de la carpeta de archivos del servidor y no se permite").arg(path);
}

bool Within(const QString& canonicalRoot, const QString& canonical) {
  return canonical == canonicalRoot || canonical.startsWith(canonicalRoot + '/');
}

// The parts of a server path below the root, or a refusal.
QStringList PathParts(const QString& serverPath) {
  QString p = serverPath.trimmed();
  if (p.isEmpty()) Refuse(QStringLiteral("No se ha indicado la ruta del archivo"));
  if (p.startsWith(QStringLiteral("\\\\")) || p.startsWith(QStringLiteral("//")))
    Refuse(QStringLiteral("La ruta de red \"%1\" no se permite en el servidor").arg(serverPath));
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  p.remove(drive);
  QStringList parts;
  for (const QString& part : p.split(QRegularExpression(QStringLiteral("[\\\\/]")))) {
    if (part.isEmpty() || part == ".") continue;
    if (part == "..") {
      if (parts.isEmpty()) Refuse(OutsideMessage(serverPath));
      parts.removeLast();
      continue;
    }
    for (QChar c : part)
      if (c == ':' || c.unicode() < 32 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
        Refuse(QStringLiteral("La ruta \"%1\" contiene un nombre no válido: \"%2\"").arg(serverPath, part));
    if (part.trimmed() == "..") Refuse(OutsideMessage(serverPath));
    parts << part;
  }
  if (parts.isEmpty()) Refuse(QStringLiteral("La ruta \"%1\" no nombra un archivo").arg(serverPath));
  return parts;
}

// The entry of a folder named like part: exact, otherwise without regard to case.
QString Child(const QString& folder, const QString& part) {
  const QString exact = folder + '/' + part;
  if (QFileInfo::exists(exact) || QFileInfo(exact).isSymLink()) return exact;
  const QStringList entries =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& e : entries)
    if (e.compare(part, Qt::CaseInsensitive) == 0) return folder + '/' + e;
  return exact;
}

}  // namespace

TFileStore::TFileStore(QString root) : mRoot(std::move(root)) {}

QString TFileStore::Resolve(const QString& serverPath, bool forWrite) const {
  if (mRoot.isEmpty()) Refuse(QStringLiteral("El servidor no tiene carpeta de archivos configurada"));
  if (!QDir().mkpath(mRoot)) Refuse(QStringLiteral("No se pudo crear la carpeta de archivos del servidor"));
  const QString root = QFileInfo(mRoot).canonicalFilePath();
  const QStringList parts = PathParts(serverPath);

  QString current = root;
  for (int i = 0; i < parts.size(); ++i) {
    const bool last = i == parts.size() - 1;
    QString next = Child(current, parts[i]);
    QFileInfo info(next);
    if (info.isSymLink() || info.exists()) {
      // Whatever a link points to must still lie inside the root; a dangling
      // link is refused too, as writing through it could create a file outside.
      const QString canonical = info.canonicalFilePath();
      if (canonical.isEmpty() || !Within(root, canonical)) Refuse(OutsideMessage(serverPath));
      if (!last && !QFileInfo(canonical).isDir())
        Refuse(QStringLiteral("La ruta \"%1\" no es válida: \"%2\" no es una carpeta").arg(serverPath, parts[i]));
      current = canonical;
      continue;
    }
    if (!forWrite) Refuse(QStringLiteral("El archivo \"%1\" no existe en el servidor").arg(serverPath));
    if (last) {
      current = next;
    } else {
      if (!QDir().mkdir(next)) Refuse(QStringLiteral("No se pudo crear la carpeta \"%1\" en el servidor").arg(parts[i]));
      current = QFileInfo(next).canonicalFilePath();
      if (!Within(root, current)) Refuse(OutsideMessage(serverPath));
    }
  }
  if (current == root) Refuse(QStringLiteral("La ruta \"%1\" no nombra un archivo").arg(serverPath));
  if (QFileInfo(current).isDir())
    Refuse(QStringLiteral("La ruta \"%1\" es una carpeta, no un archivo").arg(serverPath));
  return current;
}

QByteArray TFileStore::Get(const QString& serverPath) const {
  const QString local = Resolve(serverPath, false);
  QFile f(local);
  if (!f.open(QIODevice::ReadOnly))
    Refuse(QStringLiteral("No se pudo leer el archivo \"%1\" del servidor: %2").arg(serverPath, f.errorString()));
  return f.readAll();
}

void TFileStore::Store(const QString& serverPath, const QByteArray& bytes) const {
  const QString local = Resolve(serverPath, true);
  QSaveFile f(local);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    Refuse(QStringLiteral("No se pudo guardar el archivo \"%1\" en el servidor: %2").arg(serverPath, f.errorString()));
}

QString TFileStore::Put(const QString& fileName, const QString& destination, const QByteArray& bytes) const {
  const QString name = fileName.trimmed();
  if (name.isEmpty()) Refuse(QStringLiteral("No se ha indicado el nombre del archivo"));
  if (name.contains('/') || name.contains('\\') || name == "." || name == ".." || name.contains(':'))
    Refuse(QStringLiteral("El nombre de archivo \"%1\" no es válido: no debe contener carpetas").arg(fileName));
  const QString folder = destination.trimmed().isEmpty() ? ReceivedFolder() : destination.trimmed();
  const QString serverPath = folder + '\\' + name;
  Store(serverPath, bytes);
  return serverPath;
}

}  // namespace quelvo
