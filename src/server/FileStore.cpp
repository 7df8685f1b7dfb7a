#include "server/FileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <utility>

#include "host/AppServer.h"
#include "util/Errors.h"
#include "util/WholeFile.h"

namespace quelvo {

namespace {

[[noreturn]] void Refuse(const QString& message) { throw EServerError(message); }

QString OutsideMessage(const QString& path) {
  return QStringLiteral("La ruta \"%1\" sale de la carpeta de archivos del servidor y no se permite").arg(path);
}

// A file descriptor closed when it goes out of scope.
class TFd {
 public:
  TFd() = default;
  explicit TFd(int fd) : mFd(fd) {}
  TFd(TFd&& o) noexcept : mFd(std::exchange(o.mFd, -1)) {}
  TFd& operator=(TFd&& o) noexcept {
    if (this != &o) {
      Reset();
      mFd = std::exchange(o.mFd, -1);
    }
    return *this;
  }
  ~TFd() { Reset(); }
  int Get() const { return mFd; }
  bool Valid() const { return mFd >= 0; }

 private:
  void Reset() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
  }
  int mFd = -1;
};

// The parts of a server path below the root, or a refusal.
QStringList PathParts(const QString& serverPath) {
  QString p = serverPath.trimmed();
  if (p.isEmpty()) Refuse(QStringLiteral("No se ha indicado la ruta del archivo"));
  if (p.startsWith(QStringLiteral("\\\\")) || p.startsWith(QStringLiteral("//")))
    Refuse(QStringLiteral("La ruta de red \"%1\" no se permite en el servidor").arg(serverPath));
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  p.remove(drive);
  QStringList parts;
  static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
  for (const QString& part : p.split(separators)) {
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

// The entry of an opened folder named like part: exact, otherwise without
// regard to letter case; part itself when there is none.
QByteArray ChildName(int folderFd, const QString& part) {
  const QByteArray exact = QFile::encodeName(part);
  struct stat st;
  if (::fstatat(folderFd, exact.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return exact;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return exact;
  }
  QByteArray found = exact;
  while (dirent* e = ::readdir(dir)) {
    const QString name = QFile::decodeName(e->d_name);
    if (name != "." && name != ".." && name.compare(part, Qt::CaseInsensitive) == 0) {
      found = QByteArray(e->d_name);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

QString FolderPathOf(int fd) {
  char buffer[4096];
  const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
  const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
  return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}

}  // namespace

// Where a server path leads: the opened folder that holds its last part and
// that part's name there. Every folder is opened from the one above it
// without following links (O_NOFOLLOW), starting at the root's own folder,
// and ".." is taken by the walk itself, never by the system: a folder swapped
// for a link between a check and a use makes the open fail instead of
// leading outside. A link found on the way is read and its target walked the
// same way from the root (absolute targets) or from its folder, so links
// that stay inside the root keep working and every other link is refused.
struct TFileStore::TWalk {
  TFd folder;
  QByteArray name;
  bool exists = false;
};

TFileStore::TWalk TFileStore::Walk(const QString& serverPath, bool forWrite) const {
  if (mRoot.isEmpty()) Refuse(QStringLiteral("El servidor no tiene carpeta de archivos configurada"));
  if (!QDir().mkpath(mRoot)) Refuse(QStringLiteral("No se pudo crear la carpeta de archivos del servidor"));
  QStringList pending = PathParts(serverPath);
  const QString canonicalRoot = QFileInfo(mRoot).canonicalFilePath();
  const QString givenRoot = QDir::cleanPath(QFileInfo(mRoot).absoluteFilePath());

  std::vector<TFd> folders;
  folders.emplace_back(::open(QFile::encodeName(mRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folders.back().Valid())
    Refuse(QStringLiteral("No se pudo abrir la carpeta de archivos del servidor: %1").arg(SystemErrorText(errno)));

  int links = 0, retries = 0;
  while (!pending.isEmpty()) {
    const QString part = pending.takeFirst();
    if (part.isEmpty() || part == ".") continue;
    if (part == "..") {
      if (folders.size() == 1) Refuse(OutsideMessage(serverPath));
      folders.pop_back();
      continue;
    }
    const bool last = pending.isEmpty();
    const int here = folders.back().Get();
    const QByteArray name = ChildName(here, part);
    struct stat st;
    if (::fstatat(here, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      const int e = errno;
      if (e != ENOENT)
        Refuse(QStringLiteral("No se pudo leer la ruta \"%1\" en el servidor: %2").arg(serverPath, SystemErrorText(e)));
      if (!forWrite) Refuse(QStringLiteral("El archivo \"%1\" no existe en el servidor").arg(serverPath));
      if (last) return TWalk{std::move(folders.back()), name, false};
      if (::mkdirat(here, name.constData(), 0755) != 0 && errno != EEXIST)
        Refuse(QStringLiteral("No se pudo crear la carpeta \"%1\" en el servidor: %2").arg(part, SystemErrorText(errno)));
    } else if (S_ISLNK(st.st_mode)) {
      if (++links > 40) Refuse(OutsideMessage(serverPath));
      char buffer[4096];
      const ssize_t n = ::readlinkat(here, name.constData(), buffer, sizeof buffer - 1);
      if (n <= 0) Refuse(OutsideMessage(serverPath));
      QString target = QFile::decodeName(QByteArray(buffer, int(n)));
      if (target.startsWith('/')) {
        target = QDir::cleanPath(target);
        QString below;
        for (const QString& root : {canonicalRoot, givenRoot}) {
          if (!root.isEmpty() && target.startsWith(root + '/')) {
            below = target.mid(root.size() + 1);
            break;
          }
          if (!root.isEmpty() && target == root) below = QStringLiteral(".");
        }
        if (below.isEmpty()) Refuse(OutsideMessage(serverPath));
        folders.resize(1);
        target = below;
      }
      pending = target.split('/', Qt::SkipEmptyParts) + pending;
      if (pending.isEmpty()) Refuse(QStringLiteral("La ruta \"%1\" no nombra un archivo").arg(serverPath));
      continue;
    } else if (last) {
      if (S_ISDIR(st.st_mode)) Refuse(QStringLiteral("La ruta \"%1\" es una carpeta, no un archivo").arg(serverPath));
      return TWalk{std::move(folders.back()), name, true};
    } else if (!S_ISDIR(st.st_mode)) {
      Refuse(QStringLiteral("La ruta \"%1\" no es válida: \"%2\" no es una carpeta").arg(serverPath, part));
    }
    TFd next(::openat(here, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.Valid()) {
      const int e = errno;
      // Changed between the look and the open (a folder swapped for a link):
      // looked at again, a bounded number of times.
      if ((e == ELOOP || e == ENOTDIR || e == ENOENT) && ++retries <= 16) {
        pending.prepend(part);
        continue;
      }
      Refuse(QStringLiteral("No se pudo abrir la carpeta \"%1\" en el servidor: %2").arg(part, SystemErrorText(e)));
    }
    folders.push_back(std::move(next));
  }
  Refuse(QStringLiteral("La ruta \"%1\" no nombra un archivo").arg(serverPath));
}

TFileStore::TFileStore(QString root) : mRoot(std::move(root)) {}

QString TFileStore::Resolve(const QString& serverPath, bool forWrite) const {
  const TWalk w = Walk(serverPath, forWrite);
  return FolderPathOf(w.folder.Get()) + '/' + QFile::decodeName(w.name);
}

QByteArray TFileStore::Get(const QString& serverPath) const {
  const TWalk w = Walk(serverPath, false);
  // O_NONBLOCK: a pipe put in the store cannot hang the server; it is refused below.
  TFd fd(::openat(w.folder.Get(), w.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid())
    Refuse(QStringLiteral("No se pudo leer el archivo \"%1\" del servidor: %2").arg(serverPath, SystemErrorText(errno)));
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
    Refuse(QStringLiteral("La ruta \"%1\" no es un archivo del servidor").arg(serverPath));
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      Refuse(QStringLiteral("No se pudo leer el archivo \"%1\" del servidor: %2").arg(serverPath, SystemErrorText(errno)));
    }
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  return bytes;
}

void TFileStore::Store(const QString& serverPath, const QByteArray& bytes) const {
  const TWalk w = Walk(serverPath, true);
  try {
    WriteFileWholeAt(w.folder.Get(), w.name, bytes, serverPath);
  } catch (const EFileError& e) {
    Refuse(QStringLiteral("No se pudo guardar el archivo \"%1\" en el servidor: %2")
               .arg(serverPath, e.Message().section(QStringLiteral("\": "), -1)));
  }
}

void TFileStore::Remove(const QString& serverPath) const {
  const TWalk w = Walk(serverPath, false);
  if (::unlinkat(w.folder.Get(), w.name.constData(), 0) != 0 && errno != ENOENT)
    Refuse(QStringLiteral("No se pudo borrar el archivo \"%1\" del servidor: %2").arg(serverPath, SystemErrorText(errno)));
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
