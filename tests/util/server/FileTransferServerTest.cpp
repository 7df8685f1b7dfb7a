// File transfer against the embedded application server's file store.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRandomGenerator>

#include "../Print.h"
#include "common/TestSupport.h"
#include "server/EmbeddedServer.h"
#include "server/NetServerProcess.h"
#include "util/Errors.h"
#include "util/FileTransfer.h"

using namespace quelvo;
using quelvo::test::NewTempDir;
using quelvo::test::ReadFileBytes;
using quelvo::test::WriteFileBytes;

namespace {

class FileTransferServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const QString root = NewTempDir("server");
    TServerSettings settings;
    settings.databasePath = root + "/db/Quelvo.sqlite";
    settings.fileStoreRoot = root + "/Archivos";
    settings.outboxDir = root + "/Salida";
    settings.createSchema = true;
    sRoot = new QString(root);
    try {
      sServer = quelvo::test::CreateTestServer(settings).release();
    } catch (const EServerError& e) {
      sUnavailable = new QString(e.Message());
    }
  }
  void SetUp() override {
    ASSERT_NE(sServer, nullptr) << "embedded server could not start: " << sUnavailable->toStdString();
  }
  static void TearDownTestSuite() {
    delete sServer;
    delete sRoot;
    delete sUnavailable;
  }
  static IAppServer& Server() { return *sServer; }
  static QString* sRoot;
  static IAppServer* sServer;
  static QString* sUnavailable;
};
QString* FileTransferServer::sUnavailable = nullptr;
QString* FileTransferServer::sRoot = nullptr;
IAppServer* FileTransferServer::sServer = nullptr;

// Sends the bytes and fetches them back by the path the server keeps them under.
QByteArray RoundTrip(IAppServer& server, const QString& name, const QByteArray& bytes) {
  const QString dir = NewTempDir("rt");
  WriteFileBytes(dir + "/" + name, bytes);
  QString error;
  EXPECT_TRUE(SubirArchivo(dir + "/" + name, QString(), server, error)) << error.toStdString();
  const QString back = dir + "/back-" + name;
  EXPECT_TRUE(BajarArchivo("Recibidos\\" + name, back, server, error)) << error.toStdString();
  EXPECT_EQ(error, "");
  return ReadFileBytes(back);
}

TEST_F(FileTransferServer, EmptyAndOneByteFilesRoundTrip) {
  EXPECT_EQ(RoundTrip(Server(), "vacio.txt", QByteArray()), QByteArray());
  EXPECT_EQ(RoundTrip(Server(), "uno.bin", QByteArray("\0", 1)), QByteArray("\0", 1));
}

TEST_F(FileTransferServer, AFiveMegabytePictureRoundTripsByteForByte) {
  QByteArray picture("\xFF\xD8\xFF\xE0", 4);
  picture.resize(5 * 1024 * 1024);
  auto* gen = QRandomGenerator::global();
  for (qsizetype i = 4; i + 4 <= picture.size(); i += 4) {
    const quint32 r = gen->generate();
    memcpy(picture.data() + i, &r, 4);
  }
  const QByteArray back = RoundTrip(Server(), "foto.jpg", picture);
  EXPECT_EQ(back.size(), picture.size());
  EXPECT_TRUE(back == picture);
}

TEST_F(FileTransferServer, APathOutsideTheStoreIsRefused) {
  const QString dir = NewTempDir("refused");
  QString error;
  for (const QString& path : {QStringLiteral("..\\..\\etc\\passwd"), QStringLiteral("/../../etc/passwd"),
                              QStringLiteral("\\\\servidor\\c$\\x.txt")}) {
    error.clear();
    EXPECT_FALSE(BajarArchivo(path, dir + "/x.txt", Server(), error)) << path.toStdString();
    EXPECT_FALSE(error.isEmpty()) << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/x.txt"));
  }
  error.clear();
  EXPECT_FALSE(BajarArchivo("Recibidos\\no-existe.pdf", dir + "/x.txt", Server(), error));
  EXPECT_FALSE(error.isEmpty());
}

// Used to happen: the local file was emptied first and then written, so a
// full disk left a truncated file where the old one was.
TEST_F(FileTransferServer, AFetchOntoAFullOrReadOnlyDiskKeepsTheOldFile) {
  quelvo::test::TSmallFileSystem fs(64 * 1024);
  QUELVO_REQUIRE_MOUNT(fs);
  const QString dir = NewTempDir("big");
  WriteFileBytes(dir + "/grande.bin", QByteArray(100 * 1024, 'g'));
  QString error;
  ASSERT_TRUE(SubirArchivo(dir + "/grande.bin", QString(), Server(), error)) << error.toStdString();
  const QString local = fs.Path() + "/grande.bin";
  WriteFileBytes(local, "anterior");
  try {
    BajarArchivo("Recibidos\\grande.bin", local, Server(), error);
    ADD_FAILURE() << "a full disk was reported as written";
  } catch (const EFileError& e) {
    EXPECT_TRUE(e.Message().contains("No hay espacio en el disco")) << e.Message().toStdString();
  }
  EXPECT_EQ(ReadFileBytes(local), QByteArray("anterior"));
  ASSERT_TRUE(fs.SetReadOnly(true));
  WriteFileBytes(dir + "/chico.txt", "chico");
  ASSERT_TRUE(SubirArchivo(dir + "/chico.txt", QString(), Server(), error)) << error.toStdString();
  try {
    BajarArchivo("Recibidos\\chico.txt", local, Server(), error);
    ADD_FAILURE() << "a read-only folder was reported as written";
  } catch (const EFileError& e) {
    EXPECT_TRUE(e.Message().contains("solo lectura")) << e.Message().toStdString();
  }
  EXPECT_EQ(ReadFileBytes(local), QByteArray("anterior"));
  fs.SetReadOnly(false);
}

}  // namespace
