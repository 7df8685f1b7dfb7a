#pragma once
// The server of the module tests: the company list the host's selector shows
// comes from the fake's fixed answer, every other statement of the process
// screen (its company, parameters, flags and templates) from a real demo
// database, built once per test binary.
#include <memory>

#include "TestSupport.h"
#include "host/FakeServer.h"
#include "server/EmbeddedServer.h"

namespace quelvo::test {

class ModuleServer : public FakeServer {
 public:
  ModuleServer() : mDemo(DemoServer()) {}

  TServerResult OpenProvider(const QString& provider, const QString& commandText,
                             const TServerParams& params) override {
    const bool companyList = provider.compare(QLatin1String("DtsPTemporal"), Qt::CaseInsensitive) == 0 &&
                             commandText.contains(QLatin1String("FROM GN_EMPRE ORDER BY"));
    if (companyList || !failWith.isEmpty()) return FakeServer::OpenProvider(provider, commandText, params);
    return mDemo->OpenProvider(provider, commandText, params);
  }
  bool HasProvider(const QString& provider) const override { return mDemo->HasProvider(provider); }

 private:
  static IAppServer* DemoServer() {
    static std::unique_ptr<IAppServer> server = [] {
      const QString dir = NewTempDir(QStringLiteral("module-demo"));
      TServerSettings settings;
      settings.databasePath = dir + QStringLiteral("/demo.sqlite");
      settings.fileStoreRoot = dir + QStringLiteral("/Archivos");
      settings.outboxDir = dir + QStringLiteral("/Salida");
      settings.createDemoData = true;
      return CreateEmbeddedServer(settings);
    }();
    return server.get();
  }
  IAppServer* mDemo;
};

}  // namespace quelvo::test
