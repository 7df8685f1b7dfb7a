#pragma once
// Writing a file whole or not at all. The bytes go to a temporary file beside
// the target, which is written, flushed, checked for the device's error,
// synced to the disk and only then renamed over the target, so a full disk,
// a killed process or a failed write never leaves a truncated file in place
// of the old one. QSaveFile is not used: with Qt 6.4 its commit() reports
// success after a buffered flush that failed.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace quelvo {

// Writes bytes to path whole (creating or replacing it) with the given
// permission bits for a new file. Raises EFileError with a Spanish message
// naming the file and the cause ("No hay espacio en el disco" for a full
// disk); the old file, when there was one, is then left as it was. A file in
// the work folder of a run that removes it when it ends (a batch worker's,
// TRunContext::workFolderDiscarded) is checked and renamed the same way but
// not synced: only that run reads it, and not after a crash.
void WriteFileWhole(const QString& path, const QByteArray& bytes, unsigned mode = 0644);

// Writes files (name and bytes) whole into one folder, each as WriteFileWhole
// would, but synced to the disk together: all are written (each set on its
// way to the disk as it is written), then their bytes synced at once, then
// each renamed to its name, then the folder synced.
// placed(index, path) is called for each file once it is in place. On an
// error the files before the one that failed are put in place (and placed
// called for them), none after it is written, and the error is raised.
// Without sync the files are put in place unsynced, for a caller that syncs
// them itself before they count as written (SyncFileSystem).
void WriteFilesWhole(const QString& folder, const QList<std::pair<QString, QByteArray>>& files, unsigned mode,
                     const std::function<void(qsizetype index, const QString& path)>& placed, bool sync = true);

// The same for files made one at a time: each is written as it comes (and
// its bytes may go once Write returns), and Place puts every file written
// since the last Place in place together. After an error of Write, the
// files before it are put in place by PlaceAfterError. Files written and not
// put in place are removed when the writer goes.
class TFilesWhole {
 public:
  TFilesWhole(const QString& folder, unsigned mode, std::function<void(qsizetype index, const QString& path)> placed,
              bool sync = true);
  ~TFilesWhole();
  TFilesWhole(const TFilesWhole&) = delete;
  TFilesWhole& operator=(const TFilesWhole&) = delete;

  void Write(const QString& name, const QByteArray& bytes);
  void Place();
  // Place, its own errors left out: for an error already being raised.
  void PlaceAfterError() noexcept;

 private:
  QString mPrefix;  // the folder, ending in "/"
  unsigned mMode;
  bool mSync;
  std::function<void(qsizetype index, const QString& path)> mPlaced;
  int mDir = -1;
  // A file written and not yet in place: its temporary name, and its own.
  struct TWritten {
    QByteArray temporary;
    QString name;
  };
  QList<TWritten> mWritten;
  qsizetype mPlacedCount = 0;  // files put in place before them
};

// Syncs to the disk every file of the file system that holds folder (its
// bytes and names), as the files written unsynced into it need before they
// count as written. Raises EFileError naming shownPath and the cause.
void SyncFileSystem(const QString& folder, const QString& shownPath);

// Whether folder (absolute, ending in "/") lies in the active run's work
// folder and that folder goes when the run ends (TRunContext::workFolderDiscarded).
bool InDiscardedWorkFolder(const QString& folder);

// The same inside a folder already opened (folderFd): the temporary file and
// the rename stay in that folder whatever happens to its path meanwhile, and
// a symbolic link named like the file is replaced, never followed. shownPath
// names the file in the messages.
void WriteFileWholeAt(int folderFd, const QByteArray& name, const QByteArray& bytes, const QString& shownPath,
                      unsigned mode = 0644);

// The Spanish text of a system error number ("No hay espacio en el disco",
// "Permiso denegado", ...), for messages that name a file and a cause.
QString SystemErrorText(int errorNumber);

}  // namespace quelvo
