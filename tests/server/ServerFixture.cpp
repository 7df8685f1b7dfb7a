#include "ServerFixture.h"

#include "NetServerProcess.h"

namespace quelvo::test {

std::unique_ptr<IAppServer> DemoServerTest::sServer;
TServerSettings DemoServerTest::sSettings;

void DemoServerTest::SetUpTestSuite() {
  const QString dir = NewTempDir("demo-server");
  sSettings.driver = "SQLITE";
  sSettings.databasePath = dir + "/demo.sqlite";
  sSettings.fileStoreRoot = dir + "/store";
  sSettings.outboxDir = dir + "/outbox";
  sSettings.createDemoData = true;
  sServer = CreateTestServer(sSettings);
}

// The server closes its database while the application object still exists.
void DemoServerTest::TearDownTestSuite() { sServer.reset(); }

}  // namespace quelvo::test
