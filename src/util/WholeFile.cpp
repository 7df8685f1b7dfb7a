#include "util/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "util/Errors.h"

namespace quelvo {

QString SystemErrorText(int errorNumber) {
  switch (errorNumber) {
    case ENOSPC: return QStringLiteral("No hay espacio en el disco");
    case EDQUOT: return QStringLiteral("Se agotó la cuota de disco");
    case EACCES:
    case EPERM: return QStringLiteral("Permiso denegado");
    case EROFS: return QStringLiteral("El sistema de archivos es de solo lectura");
    case ENOENT: return QStringLiteral("La carpeta no existe");
    case ENOTDIR: return QStringLiteral("Una parte de la ruta no es una carpeta");
    case EISDIR: return QStringLiteral("La ruta es una carpeta");
    case EIO: return QStringLiteral("Error de entrada/salida del dispositivo");
    case EFBIG: return QStringLiteral("El archivo es demasiado grande");
    case ENAMETOOLONG: return QStringLiteral("El nombre del archivo es demasiado largo");
    default: return QString::fromLocal8Bit(std::strerror(errorNumber));
  }
}

namespace {

[[noreturn]] void Fail(const QString& path, int errorNumber) {
  throw EFileError(QStringLiteral("No se puede escribir el archivo \"%1\": %2").arg(path, SystemErrorText(errorNumber)));
}

}  // namespace

void WriteFileWhole(const QString& path, const QByteArray& bytes, unsigned mode) {
  const QFileInfo target(path);
  const QByteArray folder = QFile::encodeName(target.absolutePath());
  const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
  QByteArray tempName;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tempName = finalName + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
    fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) Fail(path, errno);
  }
  if (fd < 0) Fail(path, EEXIST);

  auto abandon = [&](int errorNumber) {
    ::close(fd);
    ::unlink(tempName.constData());
    Fail(path, errorNumber);
  };
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon(errno);
    }
    data += n;
    left -= n;
  }
  if (::fsync(fd) != 0) abandon(errno);
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(tempName.constData());
    Fail(path, e);
  }
  if (::rename(tempName.constData(), finalName.constData()) != 0) {
    const int e = errno;
    ::unlink(tempName.constData());
    Fail(path, e);
  }
  // The rename itself is made durable by syncing the folder.
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace quelvo
