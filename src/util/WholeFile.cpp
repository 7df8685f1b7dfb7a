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

void WriteFileWholeAt(int folderFd, const QByteArray& name, const QByteArray& bytes, const QString& shownPath,
                      unsigned mode) {
  QByteArray tempName;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tempName = "." + name.left(200) + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
    fd = ::openat(folderFd, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) Fail(shownPath, errno);
  }
  if (fd < 0) Fail(shownPath, EEXIST);

  auto abandon = [&](int errorNumber) {
    if (fd >= 0) ::close(fd);
    ::unlinkat(folderFd, tempName.constData(), 0);
    Fail(shownPath, errorNumber);
  };
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon(errno);
    }
    if (n == 0) abandon(EIO);
    data += n;
    left -= n;
  }
  if (::fsync(fd) != 0) abandon(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) abandon(errno);
  if (::renameat(folderFd, tempName.constData(), folderFd, name.constData()) != 0) abandon(errno);
  // The rename itself is made durable by syncing the folder.
  ::fsync(folderFd);
}

void WriteFileWhole(const QString& path, const QByteArray& bytes, unsigned mode) {
  const QFileInfo target(path);
  if (target.fileName().isEmpty()) Fail(path, EISDIR);
  const QByteArray folder = QFile::encodeName(target.absolutePath());
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) Fail(path, errno);
  try {
    WriteFileWholeAt(dir, QFile::encodeName(target.fileName()), bytes, path, mode);
  } catch (...) {
    ::close(dir);
    throw;
  }
  ::close(dir);
}

}  // namespace quelvo
