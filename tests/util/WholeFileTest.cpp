// Writing a file whole, against real faults: a small file system filled up
// and a read-only one, both mounted by the test.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <QFile>

#include "common/TestSupport.h"
#include "util/Errors.h"
#include "util/IniFile.h"
#include "util/RunContext.h"
#include "util/WholeFile.h"

using namespace quelvo;
using namespace quelvo::test;

namespace {

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QString ErrorOf(const std::function<void()>& write) {
  try {
    write();
  } catch (const EFileError& e) {
    return e.Message();
  }
  return QString();
}

// Used to happen (QSaveFile, Qt 6.4): commit() returned true after the
// buffered flush failed, leaving a 0-byte or truncated file as "saved".
// Also in a batch worker's work folder, whose files are written unsynced:
// the write itself is still checked.
TEST(WholeFile, AFullDiskRaisesAndKeepsTheOldFile) {
  for (const bool discardedWorkFolder : {false, true}) {
    TSmallFileSystem fs(64 * 1024);
    QUELVO_REQUIRE_MOUNT(fs);
    TRunContext run(TRunContext::Active());
    run.workFolder = fs.Path() + "/";
    run.workFolderDiscarded = discardedWorkFolder;
    TRunScope scope(run);
    const QString path = fs.Path() + "/documento.pdf";
    WriteFileWhole(path, "contenido anterior");
    fs.Fill();
    for (const qsizetype size : {qsizetype(10), qsizetype(200 * 1024)}) {
      const QString error = ErrorOf([&] { WriteFileWhole(path, QByteArray(size, 'n')); });
      EXPECT_TRUE(error.contains("No hay espacio en el disco")) << discardedWorkFolder << error.toStdString();
      EXPECT_TRUE(error.contains(path)) << error.toStdString();
      EXPECT_EQ(ReadFileBytes(path), QByteArray("contenido anterior"));
      EXPECT_EQ(Entries(fs.Path()), QStringList({".relleno", "documento.pdf"}));  // no temporary file left
    }
  }
}

TEST(WholeFile, AReadOnlyFolderRaisesAndKeepsTheOldFile) {
  TSmallFileSystem fs(64 * 1024);
  QUELVO_REQUIRE_MOUNT(fs);
  const QString path = fs.Path() + "/Textos.ini";
  WriteFileWhole(path, "[A]\r\nk=1\r\n");
  ASSERT_TRUE(fs.SetReadOnly(true));
  const QString error = ErrorOf([&] { WriteFileWhole(path, "[A]\r\nk=2\r\n"); });
  EXPECT_TRUE(error.contains("solo lectura")) << error.toStdString();
  EXPECT_EQ(ReadFileBytes(path), QByteArray("[A]\r\nk=1\r\n"));
  // A missing folder names its cause too.
  EXPECT_TRUE(ErrorOf([&] { WriteFileWhole(fs.Path() + "/no/hay.txt", "x"); }).contains("La carpeta no existe"));
  fs.SetReadOnly(false);
}

// Used to happen: a settings file on a full disk was emptied by the next write.
TEST(WholeFile, SettingsOnAFullDiskKeepTheirValues) {
  TSmallFileSystem fs(64 * 1024);
  QUELVO_REQUIRE_MOUNT(fs);
  const QString path = fs.Path() + "/Textos.ini";
  TIniFile ini(path);
  ini.WriteString("VERSION", "MSSQL", "2019");
  const QByteArray before = ReadFileBytes(path);
  fs.Fill();
  try {
    ini.WriteString("VERSION", "Largo", QString(100000, 'x'));
    ADD_FAILURE() << "a full disk was reported as written";
  } catch (const EFileError& e) {
    EXPECT_TRUE(e.Message().contains("No hay espacio en el disco")) << e.Message().toStdString();
  }
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_FALSE(ini.ValueExists("VERSION", "Largo"));
  EXPECT_EQ(TIniFile(path).ReadString("version", "mssql"), "2019");
}

}  // namespace
