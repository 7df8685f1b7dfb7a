// Writing a file whole, against real faults: a small file system filled up
// and a read-only one, both mounted by the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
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

// Files written together: on a disk that fills up among them, those before
// the one that failed are in place, whole and handed over; the one that
// failed and those after it keep their old contents; no temporary is left.
TEST(WholeFile, FilesWrittenTogetherOnAFullDiskPlaceThoseBeforeTheFailure) {
  for (const bool sync : {true, false}) {
    TSmallFileSystem fs(64 * 1024);
    QUELVO_REQUIRE_MOUNT(fs);
    WriteFileWhole(fs.Path() + "/c.pdf", "c anterior");
    fs.Fill(24 * 1024);
    QList<std::pair<QString, QByteArray>> files;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}) files.append({name, QByteArray(10 * 1024, name[0])});
    QStringList placed;
    const QString error = ErrorOf([&] {
      WriteFilesWhole(fs.Path(), files, 0600, [&](qsizetype i, const QString& path) {
        EXPECT_EQ(path, fs.Path() + "/" + files[i].first);
        placed << files[i].first;
      }, sync);
    });
    EXPECT_TRUE(error.contains("No hay espacio en el disco")) << error.toStdString();
    EXPECT_TRUE(error.contains(fs.Path() + "/c.pdf")) << error.toStdString();
    EXPECT_EQ(placed, QStringList({"a.pdf", "b.pdf"}));
    EXPECT_EQ(ReadFileBytes(fs.Path() + "/a.pdf"), files[0].second);
    EXPECT_EQ(ReadFileBytes(fs.Path() + "/b.pdf"), files[1].second);
    EXPECT_EQ(ReadFileBytes(fs.Path() + "/c.pdf"), QByteArray("c anterior"));
    EXPECT_EQ(Entries(fs.Path()), QStringList({".relleno", "a.pdf", "b.pdf", "c.pdf"}));
    EXPECT_EQ(QFile::permissions(fs.Path() + "/a.pdf") & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
  }
}

// Files made one at a time: each Place puts the files written since the
// last one in place, numbered on from those before; files written and never
// placed leave nothing behind and the old file as it was.
TEST(WholeFile, FilesWrittenOneAtATimeArePlacedTogetherOrNotAtAll) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WriteFileWhole(dir.path() + "/c.pdf", "c anterior");
  QStringList placed;
  {
    TFilesWhole files(dir.path(), 0600, [&](qsizetype i, const QString& path) {
      placed << QString::number(i) + ":" + QFileInfo(path).fileName();
    });
    files.Write("a.pdf", "a");
    files.Write("b.pdf", "b");
    EXPECT_EQ(Entries(dir.path()).size(), 3) << "written, not yet in place";
    files.Place();
    files.Write("c.pdf", "c nuevo");
    files.Place();
    files.Write("d.pdf", "d");  // never placed
    EXPECT_THROW(files.Write("e/f.pdf", "x"), EFileError);
  }
  EXPECT_EQ(placed, QStringList({"0:a.pdf", "1:b.pdf", "2:c.pdf"}));
  EXPECT_EQ(Entries(dir.path()), QStringList({"a.pdf", "b.pdf", "c.pdf"}));
  EXPECT_EQ(ReadFileBytes(dir.path() + "/c.pdf"), QByteArray("c nuevo"));
  {
    TFilesWhole files(dir.path(), 0600, nullptr);
    files.Write("c.pdf", "c sin poner");
  }
  EXPECT_EQ(ReadFileBytes(dir.path() + "/c.pdf"), QByteArray("c nuevo"));
  EXPECT_EQ(Entries(dir.path()).size(), 3);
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
