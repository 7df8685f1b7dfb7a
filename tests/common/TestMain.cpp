// Entry point of every test binary: isolates the suite's folders in a
// temporary root and runs under the offscreen platform, so tests never touch
// the user's files or need a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quelvo::test {
extern QString gTempRoot;
}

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
  QApplication app(argc, argv);
  QApplication::setApplicationName("quelvo-tests");
  return RUN_ALL_TESTS();
}
