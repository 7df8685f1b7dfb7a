// The writers of the command line, the data packets and the PDF export meet
// a real full disk (a small file system mounted by the test): each says so
// and leaves the old file whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestSupport.h"
#include "host/ClientDataSet.h"

using namespace quelvo;
using namespace quelvo::test;

namespace {

const char kRtf[] = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Contrato de trabajo\\par}";

// Each used to print success and leave a 0-byte or truncated file.
TEST(FullDisk, RtfCommandsReportAFullDiskAndKeepTheOldFile) {
  TSmallFileSystem fs(64 * 1024);
  QUELVO_REQUIRE_MOUNT(fs);
  const QString in = NewTempDir("rtf") + "/plantilla.rtf";
  WriteFileBytes(in, kRtf);
  for (const char* action : {"normalize", "pdf"}) {
    const QString out = fs.Path() + "/salida." + QString::fromLatin1(action);
    WriteFileBytes(out, "anterior");
    fs.Fill();
    const TNmrpconRun r = RunNmrpcon({"rtf", action, in, out});
    EXPECT_NE(r.exitCode, 0) << action << ": " << r.output.toStdString();
    EXPECT_TRUE(r.errors.contains("No hay espacio en el disco")) << action << ": " << r.errors.toStdString();
    EXPECT_FALSE(r.output.contains(out)) << r.output.toStdString();
    EXPECT_EQ(ReadFileBytes(out), QByteArray("anterior")) << action;
    QFile::remove(fs.Path() + "/.relleno");
  }
}

TEST(FullDisk, ADataPacketSavedOnAFullDiskKeepsTheOldFile) {
  TSmallFileSystem fs(64 * 1024);
  QUELVO_REQUIRE_MOUNT(fs);
  SClientDataSet data(QStringLiteral("CdsPrueba"), nullptr);
  data.AddField("NOM_EMPL", TFieldType::ftString, 200, "Nombre");
  data.CreateDataSet();
  for (int i = 0; i < 400; ++i) {
    data.Append();
    data.FieldByName("NOM_EMPL")->SetAsString(QString(200, QChar('a' + i % 26)));
    data.Post();
  }
  const QString path = fs.Path() + "/datos.xml";
  WriteFileBytes(path, "anterior");
  fs.Fill();
  try {
    data.SaveToFile(path);
    ADD_FAILURE() << "a full disk was reported as saved";
  } catch (const std::exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("No hay espacio en el disco")) << e.what();
  }
  EXPECT_EQ(ReadFileBytes(path), QByteArray("anterior"));
}

}  // namespace
