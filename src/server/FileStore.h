#pragma once
// The server's file store: the files that the client fetches and sends with
// the Generic method. Its root is a folder of the server's settings.
//
// A server path names a file below the root. Paths are written as the
// templates store them: "\" or "/" separators, an optional drive letter
// ("D:\plantillas\firmas\f1.png" is <root>/plantillas/firmas/f1.png).
// "." parts are skipped and ".." parts go up one folder; a path that would
// leave the root, a network path ("\\servidor\..."), a part holding ":" or a
// control character, and any path that reaches outside the root through a
// symbolic link are refused. Every read and write walks the path folder by
// folder from the root's own folder without letting the system follow a
// link, so swapping a folder for a link while a file is stored or read
// cannot lead outside the root. Names are matched without regard to letter case
// when no exact match exists, as the Windows servers the templates come from
// do.
#include <QByteArray>
#include <QString>

namespace quelvo {

class TFileStore {
 public:
  explicit TFileStore(QString root);

  const QString& Root() const { return mRoot; }

  // The local path of a server path (for messages: a path can change
  // between this answer and its use; Get, Store and Remove are safe against
  // that); raises EServerError with a Spanish message when the path is
  // refused. forWrite creates the missing folders.
  QString Resolve(const QString& serverPath, bool forWrite) const;

  QByteArray Get(const QString& serverPath) const;
  // Writes a file given by name (no folder) into the folder named by
  // destination (a server path; empty: the folder for received files).
  // Returns the server path of the stored file.
  QString Put(const QString& fileName, const QString& destination, const QByteArray& bytes) const;

  // Stores bytes at a server path, whole or not at all (used to fill the
  // store).
  void Store(const QString& serverPath, const QByteArray& bytes) const;

  // Deletes the file at a server path (nothing when it is already gone).
  void Remove(const QString& serverPath) const;

  // The folder (server path) where files sent without destination are kept.
  static QString ReceivedFolder() { return QStringLiteral("Recibidos"); }

 private:
  struct TWalk;
  TWalk Walk(const QString& serverPath, bool forWrite) const;

  QString mRoot;
};

}  // namespace quelvo
