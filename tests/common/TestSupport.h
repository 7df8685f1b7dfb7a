#pragma once
// Helpers shared by every test binary.
#include <QString>

namespace quelvo::test {

// The per-binary temporary root (XDG_DATA_HOME, XDG_CONFIG_HOME and
// QUELVO_HOME live below it). Removed when the binary ends.
QString TempRoot();

// A fresh, empty folder below TempRoot().
QString NewTempDir(const QString& hint = QStringLiteral("t"));

// Paths of checked-in test inputs.
QString SourcePath(const QString& relative);  // below the source tree
QString CorpusPath(const QString& relative);  // below ../shared/corpus

QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& data);

}  // namespace quelvo::test
