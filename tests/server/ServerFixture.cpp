#include "ServerFixture.h"

#include "TestDatabase.h"

namespace quelvo::test {

std::unique_ptr<IAppServer> DemoServerTest::sServer;
TServerSettings DemoServerTest::sSettings;

void DemoServerTest::SetUpTestSuite() {
  sSettings = FreshServerSettings(NewTempDir("demo-server"), true);
  sServer = CreateEmbeddedServer(sSettings);
}

// The server closes its database while the application object still exists.
void DemoServerTest::TearDownTestSuite() { sServer.reset(); }

}  // namespace quelvo::test
