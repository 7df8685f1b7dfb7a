#include "ServerFixture.h"

namespace quelvo::test {

std::unique_ptr<IAppServer> DemoServerTest::sServer;
TServerSettings DemoServerTest::sSettings;

void DemoServerTest::SetUpTestSuite() {
  if (sServer) return;
  const QString dir = NewTempDir("demo-server");
  sSettings.driver = "SQLITE";
  sSettings.databasePath = dir + "/demo.sqlite";
  sSettings.fileStoreRoot = dir + "/store";
  sSettings.outboxDir = dir + "/outbox";
  sSettings.createDemoData = true;
  sServer = CreateEmbeddedServer(sSettings);
}

void DemoServerTest::TearDownTestSuite() {}

}  // namespace quelvo::test
