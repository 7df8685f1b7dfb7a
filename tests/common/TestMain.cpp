// Entry point of every test binary: isolates the suite's folders in a
// temporary root and runs under the offscreen platform, so tests never touch
// the user's files or need a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "SessionServer.h"
#include "TestSupport.h"

namespace quelvo::test {
extern QString gTempRoot;
}

namespace {

// A run on PostgreSQL (QUELVO_TEST_BACKEND=postgres) needs the cluster that
// scripts/test.sh starts (QUELVO_TEST_PG) and Qt's PostgreSQL driver.
// Without them the binary's tests are skipped, or fail under CI=true.
class TBackendCheck : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariable("QUELVO_TEST_BACKEND").compare(QLatin1String("postgres"), Qt::CaseInsensitive) != 0) return;
    std::string why;
    if (qEnvironmentVariableIsEmpty("QUELVO_TEST_PG")) why = "no PostgreSQL cluster for the tests (QUELVO_TEST_PG is not set)";
    else if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) why = "Qt's PostgreSQL driver (QPSQL) is not installed";
    if (why.empty()) return;
    if (qEnvironmentVariable("CI") == QLatin1String("true")) {
      // Ends the binary at once: no test runs, and no skip hides the failure.
      std::fprintf(stderr, "[  FAILED  ] %s (CI=true)\n", why.c_str());
      std::fflush(stdout);
      std::exit(1);
    }
    GTEST_SKIP() << "[  SKIPPED ] " << why;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir root(QDir::tempPath() + "/quelvo-test-XXXXXX");
  quelvo::test::gTempRoot = root.path();
  qputenv("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
  qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
  qputenv("XDG_CACHE_HOME", (root.path() + "/cache").toUtf8());
  qputenv("QUELVO_HOME", (root.path() + "/quelvo").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (root.path() + "/runtime").toUtf8());
  qputenv("QUELVO_OPEN_FILES", "record");  // never launch a desktop program from a test
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QDir().mkpath(root.path() + "/data");
  QDir().mkpath(root.path() + "/config");
  QDir().mkpath(root.path() + "/quelvo");
  QDir().mkpath(root.path() + "/runtime");
  QFile::setPermissions(root.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new TBackendCheck);
  QApplication app(argc, argv);
  QApplication::setApplicationName("quelvo-tests");
  quelvo::InstallSessionServer();
  const int result = RUN_ALL_TESTS();
  quelvo::test::RunAtTestsEnd();
  return result;
}
