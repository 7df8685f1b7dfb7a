#include "util/BoundedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "util/Errors.h"
#include "util/WholeFile.h"

namespace quelvo {

namespace {

[[noreturn]] void Fail(const QString& path, const QString& cause) {
  throw EFileError(QStringLiteral("No se puede leer el archivo \"%1\": %2").arg(path, cause));
}

QString SizeText(qint64 bytes) {
  if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
    return QStringLiteral("%1 MB").arg(bytes >> 20);
  return QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace

QByteArray ReadRegularFile(const QString& path, qint64 maxBytes) {
  const QByteArray native = QFile::encodeName(path);
  // Non-blocking, so that opening a named pipe does not wait for a writer;
  // the kind of file is checked on what was opened, not on the name.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) Fail(path, errno == ENOENT ? QStringLiteral("El archivo no existe") : SystemErrorText(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) Fail(path, SystemErrorText(errno));
  if (S_ISDIR(st.st_mode)) Fail(path, SystemErrorText(EISDIR));
  if (!S_ISREG(st.st_mode)) Fail(path, QStringLiteral("No es un archivo regular"));
  const QString tooLarge = QStringLiteral("El archivo es demasiado grande (el máximo es %1)").arg(SizeText(maxBytes));
  if (qint64(st.st_size) > maxBytes) Fail(path, tooLarge);

  QByteArray bytes;
  bytes.reserve(qsizetype(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(path, SystemErrorText(errno));
    }
    if (n == 0) break;
    // The file may grow while it is read: the bound holds for what is read.
    if (bytes.size() + n > maxBytes) Fail(path, tooLarge);
    bytes.append(buffer, qsizetype(n));
  }
  return bytes;
}

}  // namespace quelvo
