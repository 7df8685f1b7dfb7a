// The default server of the connections: made once by the factory the
// program installs and shared; without a factory there is none.
#include <gtest/gtest.h>

#include <QDir>

#include "SessionServer.h"
#include "common/TestSupport.h"
#include "host/DCOMConnection.h"
#include "server/EmbeddedServer.h"

using namespace quelvo;

namespace {

// Puts back the factory the test main installs.
struct TRestoreSessionServer {
  ~TRestoreSessionServer() { InstallSessionServer(); }
};

}  // namespace

TEST(DefaultServer, TheInstalledFactoryMakesOneServerSharedByEveryConnection) {
  TRestoreSessionServer restore;
  TServerSettings s;
  const QString dir = test::NewTempDir("defecto");
  s.databasePath = QDir(dir).filePath("base.sqlite");
  s.fileStoreRoot = QDir(dir).filePath("archivos");
  s.outboxDir = QDir(dir).filePath("salida");
  s.createSchema = true;
  int made = 0;
  SDCOMConnection::SetDefaultServerFactory([&] {
    ++made;
    return CreateEmbeddedServer(s);
  });
  SDCOMConnection a, b;
  IAppServer* server = a.Server();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(b.Server(), server);
  EXPECT_EQ(made, 1);
  // Releasing it leaves no connection pointing at it; the next use makes another.
  SDCOMConnection::ReleaseDefaultServer();
  EXPECT_FALSE(a.Connected());
  a.Server();
  EXPECT_EQ(made, 2);
}

TEST(DefaultServer, WithoutAFactoryThereIsNoServer) {
  TRestoreSessionServer restore;
  SDCOMConnection::SetDefaultServerFactory(nullptr);
  SDCOMConnection c;
  try {
    c.Server();
    ADD_FAILURE() << "sin fábrica no hay servidor";
  } catch (const EServerError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No se pudo conectar con el servidor de aplicaciones"));
  }
  EXPECT_FALSE(c.Connected());
}
