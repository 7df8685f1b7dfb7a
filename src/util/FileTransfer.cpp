#include "util/FileTransfer.h"

#include <QFileInfo>
#include <optional>
#include <climits>
#include <sys/file.h>

#include "util/Errors.h"
#include "util/WholeFile.h"

namespace quelvo {

namespace {

// Holds the file exclusively (against every program that asks for a lock)
// for the life of the object.
class TExclusiveLock {
 public:
  TExclusiveLock(QFile& file) : mFd(file.handle()) {
    if (mFd < 0 || ::flock(mFd, LOCK_EX | LOCK_NB) != 0)
      throw EFileError(QStringLiteral("El archivo \"%1\" está siendo usado por otro proceso").arg(file.fileName()));
  }
  ~TExclusiveLock() { ::flock(mFd, LOCK_UN); }
  TExclusiveLock(const TExclusiveLock&) = delete;
  TExclusiveLock& operator=(const TExclusiveLock&) = delete;

 private:
  int mFd;
};

bool Succeeded(const Variant& result) {
  // Only a number 0 is success: an empty answer is not.
  if (!VarIsNumeric(result)) return false;
  return result.toDouble() == 0.0;
}

QString ReplyText(const Variant& reply, const QString& fallback) {
  const VariantArray items = VarToArray(reply);
  if (items.isEmpty() || VarIsEmptyOrNull(items[0])) return fallback;
  try {
    return VarToStr(items[0]);
  } catch (const EVariantError&) {
    return fallback;
  }
}

TGenericCall CallOf(IAppServer& servidor) {
  return [&servidor](const Variant& request, Variant& reply) { return servidor.Generic(request, reply); };
}

}  // namespace

QByteArray BytesDeArreglo(const Variant& arreglo) {
  if (arreglo.metaType().id() == QMetaType::QByteArray) return arreglo.toByteArray();
  if (VarIsArray(arreglo)) {
    QByteArray bytes;
    const VariantArray items = arreglo.toList();
    bytes.reserve(items.size());
    for (const Variant& item : items) {
      const qint64 b = VarToInt64(item);
      if (b < 0 || b > 255) throw EVariantError("El arreglo contiene un valor que no es un byte");
      bytes += static_cast<char>(b);
    }
    return bytes;
  }
  throw EVariantError("El valor no es un arreglo de bytes");
}

Variant LeerArreglo(QFile& stream, qint32 tamano) {
  if (tamano < 0) tamano = 0;
  QByteArray bytes = stream.read(tamano);
  if (bytes.size() != tamano)
    throw EFileError(QStringLiteral("No se pudo leer el archivo \"%1\": %2").arg(stream.fileName(), stream.errorString()));
  return QVariant(bytes);
}

void EscribirArreglo(const Variant& arreglo, QFile& stream) {
  const QByteArray bytes = BytesDeArreglo(arreglo);
  if (stream.write(bytes) != bytes.size())
    throw EFileError(
        QStringLiteral("No se pudo escribir el archivo \"%1\": %2").arg(stream.fileName(), stream.errorString()));
}

void ArregloAArchivo(const QString& archivo, const Variant& arreglo) {
  const QByteArray bytes = BytesDeArreglo(arreglo);
  QFile file(archivo);
  // An existing file is opened without truncating and locked, so a file that
  // another program holds is refused untouched; the new content then
  // replaces it whole (a full disk leaves the old file as it was).
  if (QFileInfo::exists(archivo)) {
    if (!file.open(QIODevice::ReadOnly))
      throw EFileError(QStringLiteral("No se puede abrir el archivo \"%1\": %2").arg(archivo, file.errorString()));
  }
  std::optional<TExclusiveLock> lock;
  if (file.isOpen()) lock.emplace(file);
  WriteFileWhole(archivo, bytes);
}

bool SubirArchivo(const QString& archivoLocal, const QString& destino, const TGenericCall& generic, QString& error) {
  QFile file(archivoLocal);
  if (!QFileInfo(archivoLocal).isFile() || !file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("No se puede abrir el archivo \"%1\"").arg(archivoLocal));
  TExclusiveLock lock(file);
  if (file.size() > INT_MAX)
    throw EFileError(QStringLiteral("El archivo \"%1\" es demasiado grande para enviarlo").arg(archivoLocal));
  const Variant bytes = LeerArreglo(file, static_cast<qint32>(file.size()));
  const Variant request = VarFromArray({QStringLiteral("PutFile"), QFileInfo(archivoLocal).fileName(), destino, bytes});
  Variant reply;
  const Variant result = generic(request, reply);
  if (Succeeded(result)) return true;
  error = ReplyText(reply, QStringLiteral("El servidor no recibió el archivo \"%1\"").arg(archivoLocal));
  return false;
}

bool SubirArchivo(const QString& archivoLocal, const QString& destino, IAppServer& servidor, QString& error) {
  return SubirArchivo(archivoLocal, destino, CallOf(servidor), error);
}

bool BajarArchivo(const QString& archivoServidor, const QString& archivoLocal, const TGenericCall& generic,
                  QString& error) {
  error.clear();
  const Variant request = VarFromArray({QStringLiteral("GetFile"), archivoServidor});
  Variant reply;
  const Variant result = generic(request, reply);
  if (!Succeeded(result)) {
    error = ReplyText(reply, QStringLiteral("Error: Archivo no recuperado"));
    return false;
  }
  const VariantArray items = VarIsArray(reply) ? reply.toList() : VariantArray();
  if (items.size() > 1) {
    QByteArray bytes;
    try {
      bytes = BytesDeArreglo(items[1]);
    } catch (const EVariantError&) {
      error = QStringLiteral("Error: Archivo no recuperado");
      return false;
    }
    ArregloAArchivo(archivoLocal, QVariant(bytes));
    return true;
  }
  error = QStringLiteral("Error: Archivo no recuperado");
  return false;
}

bool BajarArchivo(const QString& archivoServidor, const QString& archivoLocal, IAppServer& servidor, QString& error) {
  return BajarArchivo(archivoServidor, archivoLocal, CallOf(servidor), error);
}

}  // namespace quelvo
