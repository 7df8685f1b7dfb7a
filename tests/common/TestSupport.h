#pragma once
// Helpers shared by every test binary.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>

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

// Work to do once the binary's tests have run (while the application object
// still exists), in the order it was asked for.
void AtTestsEnd(std::function<void()> work);
void RunAtTestsEnd();

// Whether a test that lacks a tool (poppler, PostgreSQL, mounting a file
// system) must fail instead of being skipped: in continuous integration
// (CI=true in the environment) every tool is expected to be there.
bool MissingToolIsFailure();

// A small file system of its own for the test (tmpfs), to meet a full disk
// or a read-only folder for real. Mounting needs privileges; Mounted() says
// whether it worked and Why() why not. Unmounted when destroyed.
class TSmallFileSystem {
 public:
  explicit TSmallFileSystem(qint64 bytes = 64 * 1024, bool readOnly = false);
  ~TSmallFileSystem();
  TSmallFileSystem(const TSmallFileSystem&) = delete;
  TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

  bool Mounted() const { return mMounted; }
  const QString& Why() const { return mWhy; }
  const QString& Path() const { return mPath; }
  // Fills the free space with a file of its own (but leaveBytes), so the
  // next write (larger than that) fails with "No hay espacio en el disco".
  void Fill(qint64 leaveBytes = 0);
  // Makes a mounted file system read-only (or writable again).
  bool SetReadOnly(bool readOnly);

 private:
  QString mPath, mWhy;
  bool mMounted = false;
};

}  // namespace quelvo::test

// Skips the test for lack of a tool, or fails it when MissingToolIsFailure().
#define QUELVO_SKIP_WITHOUT_TOOL(why)                                                        \
  if (::quelvo::test::MissingToolIsFailure()) {                                              \
    FAIL() << "CI=true: a test cannot be skipped for lack of a tool: " << why;               \
  } else                                                                                     \
    GTEST_SKIP() << why

// The same for a small file system of the test that could not be mounted.
#define QUELVO_REQUIRE_MOUNT(fs)                                                            \
  if (!(fs).Mounted()) {                                                                     \
    QUELVO_SKIP_WITHOUT_TOOL("cannot mount a small file system: " << (fs).Why().toStdString()); \
  }
