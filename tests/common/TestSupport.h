#pragma once
// Helpers shared by every test binary.
#include <QString>
#include <QStringList>

class QImage;
class QSqlDatabase;

namespace quelvo::test {

// The per-binary temporary root (XDG_DATA_HOME, XDG_CONFIG_HOME and
// QUELVO_HOME live below it). Removed when the binary ends.
QString TempRoot();

// A fresh, empty folder below TempRoot().
QString NewTempDir(const QString& hint = QStringLiteral("t"));

// Paths of checked-in test inputs.
QString SourcePath(const QString& relative);  // below the source tree
// Files written by other programs, below tests/data/corpus (its README.md
// says which program wrote each).
QString CorpusPath(const QString& relative);

QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& data);

// The bytes of an image file of the given format ("PNG", "JPEG") holding
// image.
QByteArray ImageFileBytes(const QImage& image, const char* format);

// What a run of the nmrpcon command line gave: its exit code (-1 when it
// did not run, crashed or did not finish) and what it wrote to standard
// output and standard error, read as UTF-8.
struct TNmrpconRun {
  int exitCode = -1;
  QString output, errors;
};

// Runs the nmrpcon binary of this build with args and waits for it (30 s at
// most). A binary that is not built or a run that does not finish is a
// test failure.
TNmrpconRun RunNmrpcon(const QStringList& args);

// Runs a SQL script file (below the source tree) on db: statements end with
// ";" at the end of a line, and lines starting with "--" are comments. A
// statement that fails is a test failure naming it; returns whether all ran.
bool RunSqlScript(QSqlDatabase& db, const QString& relativePath);

}  // namespace quelvo::test
