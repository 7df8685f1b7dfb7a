#pragma once
// Reading a file from outside whole, within a size bound. Only regular files
// are read: a device (/dev/zero), a named pipe or a folder is refused at
// once instead of being read until memory runs out or waiting for a writer
// that never comes.
#include <QByteArray>
#include <QString>

namespace quelvo {

// The whole content of the regular file at path, at most maxBytes long.
// Raises EFileError with a Spanish message naming the file: it does not
// exist or cannot be opened, it is not a regular file, it is larger than
// maxBytes, or reading it failed.
QByteArray ReadRegularFile(const QString& path, qint64 maxBytes);

}  // namespace quelvo
