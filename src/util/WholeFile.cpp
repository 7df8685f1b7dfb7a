#include "util/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <utility>

#include "util/Errors.h"
#include "util/RunContext.h"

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

// When a file's bytes go to the disk: synced before it is closed, started
// on their way (for a file synced later with others: the disk writes while
// the program goes on), or when the system sees fit.
enum class TSync { Now, Started, Never };

// Writes bytes whole to a new temporary file beside name in folderFd, closed
// and synced as sync says; returns its name. On an error nothing is left and
// EFileError names shownPath.
QByteArray WriteTemporary(int folderFd, const QByteArray& name, const QByteArray& bytes, const QString& shownPath,
                          unsigned mode, TSync sync) {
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
  if (sync == TSync::Now && ::fsync(fd) != 0) abandon(errno);
  // Only a start: its errors are those of the sync that follows.
  if (sync == TSync::Started) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) abandon(errno);
  return tempName;
}

// sync: the file's bytes and then its name are synced to the disk.
void WriteWhole(int folderFd, const QByteArray& name, const QByteArray& bytes, const QString& shownPath, unsigned mode,
                bool sync) {
  const QByteArray tempName = WriteTemporary(folderFd, name, bytes, shownPath, mode, sync ? TSync::Now : TSync::Never);
  if (::renameat(folderFd, tempName.constData(), folderFd, name.constData()) != 0) {
    const int error = errno;
    ::unlinkat(folderFd, tempName.constData(), 0);
    Fail(shownPath, error);
  }
  // The rename itself is made durable by syncing the folder.
  if (sync) ::fsync(folderFd);
}

int OpenFolder(const QString& folderPath, const QString& shownPath) {
  const int dir = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) Fail(shownPath, errno);
  return dir;
}

}  // namespace

bool InDiscardedWorkFolder(const QString& folder) {
  const TRunContext& run = TRunContext::Active();
  if (!run.workFolderDiscarded || run.workFolder.isEmpty()) return false;
  QString work = QFileInfo(run.workFolder).absoluteFilePath();
  if (!work.endsWith(QLatin1Char('/'))) work += QLatin1Char('/');
  return folder.startsWith(work);
}

void WriteFileWholeAt(int folderFd, const QByteArray& name, const QByteArray& bytes, const QString& shownPath,
                      unsigned mode) {
  WriteWhole(folderFd, name, bytes, shownPath, mode, true);
}

void WriteFileWhole(const QString& path, const QByteArray& bytes, unsigned mode) {
  const QFileInfo target(path);
  if (target.fileName().isEmpty()) Fail(path, EISDIR);
  const QString folderPath = target.absolutePath();
  // A work file of a run whose work folder goes with it is never read after a
  // crash: syncing it (twice per file, each a journal commit that the other
  // workers' syncs queue behind) would buy nothing.
  const bool sync = !InDiscardedWorkFolder(folderPath + QLatin1Char('/'));
  const int dir = OpenFolder(folderPath, path);
  try {
    WriteWhole(dir, QFile::encodeName(target.fileName()), bytes, path, mode, sync);
  } catch (...) {
    ::close(dir);
    throw;
  }
  ::close(dir);
}

void SyncFileSystem(const QString& folder, const QString& shownPath) {
  const int dir = OpenFolder(folder, shownPath);
  const int synced = ::syncfs(dir);
  const int error = errno;
  ::close(dir);
  if (synced != 0) Fail(shownPath, error);
}

TFilesWhole::TFilesWhole(const QString& folder, unsigned mode,
                         std::function<void(qsizetype index, const QString& path)> placed, bool sync)
    : mPrefix(QFileInfo(folder).absoluteFilePath()), mMode(mode), mSync(sync), mPlaced(std::move(placed)) {
  if (!mPrefix.endsWith(QLatin1Char('/'))) mPrefix += QLatin1Char('/');
}

TFilesWhole::~TFilesWhole() {
  // Files written and never put in place are not left behind.
  for (const TWritten& file : mWritten) ::unlinkat(mDir, file.temporary.constData(), 0);
  if (mDir >= 0) ::close(mDir);
}

void TFilesWhole::Write(const QString& name, const QByteArray& bytes) {
  const QString path = mPrefix + name;
  if (name.isEmpty() || name.contains(QLatin1Char('/'))) Fail(path, EISDIR);
  // The folder is opened for the first file, so that its error names it.
  if (mDir < 0) mDir = OpenFolder(mPrefix, path);
  mWritten.append({WriteTemporary(mDir, QFile::encodeName(name), bytes, path, mMode, TSync::Started), name});
}

void TFilesWhole::Place() {
  const QList<TWritten> written = std::exchange(mWritten, {});
  if (written.isEmpty()) return;
  auto drop = [&](qsizetype from) {
    for (qsizetype j = from; j < written.size(); ++j) ::unlinkat(mDir, written[j].temporary.constData(), 0);
  };
  if (mSync && ::syncfs(mDir) != 0) {
    const int error = errno;
    drop(0);
    Fail(mPrefix + written[0].name, error);
  }
  qsizetype renamed = 0;
  int error = 0;
  for (; renamed < written.size(); ++renamed)
    if (::renameat(mDir, written[renamed].temporary.constData(), mDir,
                   QFile::encodeName(written[renamed].name).constData()) != 0) {
      error = errno;
      drop(renamed);
      break;
    }
  if (mSync) ::fsync(mDir);
  if (mPlaced)
    for (qsizetype i = 0; i < renamed; ++i) mPlaced(mPlacedCount + i, mPrefix + written[i].name);
  mPlacedCount += renamed;
  if (error) Fail(mPrefix + written[renamed].name, error);
}

void TFilesWhole::PlaceAfterError() noexcept {
  try {
    Place();
  } catch (...) {
  }
}

void WriteFilesWhole(const QString& folder, const QList<std::pair<QString, QByteArray>>& files, unsigned mode,
                     const std::function<void(qsizetype index, const QString& path)>& placed, bool sync) {
  TFilesWhole whole(folder, mode, placed, sync);
  try {
    for (const auto& [name, bytes] : files) whole.Write(name, bytes);
  } catch (...) {
    whole.PlaceAfterError();
    throw;
  }
  whole.Place();
}

}  // namespace quelvo
