#include "ContractFixture.h"

#include "common/TestDatabase.h"
#include "common/TestSupport.h"
#include "contracts/ContractCatalogue.h"

namespace quelvo::test {

namespace {

struct TDemo {
  TServerSettings settings;
  std::unique_ptr<IAppServer> server;
};

TDemo& Demo() {
  static TDemo* demo = [] {
    auto* d = new TDemo;
    d->settings = FreshServerSettings(NewTempDir(QStringLiteral("demo-contracts")), true);
    d->server = CreateTestServer(d->settings);
    AtTestsEnd([d] { d->server.reset(); });  // a network server stops before the binary ends
    return d;
  }();
  return *demo;
}

}  // namespace

IAppServer& DemoServer() { return *Demo().server; }
const TServerSettings& DemoSettings() { return Demo().settings; }

void ExecDemoSql(const QString& sql, const VariantArray& values) {
  VariantArray input{sql};
  input += values;
  Variant output;
  QString error;
  const Variant rc = DemoServer().EjecutarSQL(VarFromArray(input), output, error);
  ASSERT_EQ(VarToInt(rc), 1) << error.toStdString() << " in " << sql.toStdString();
}

void ContractDataTest::SetUp() {
  server = std::make_unique<TRecordingServer>(&DemoServer());
  connection = std::make_unique<SDCOMConnection>();
  connection->SetSharedServer(server.get());
  gStDriver = DemoSettings().driver;
  Application()->SetTag(company);
  dm = std::make_unique<TDtmNmRpcon>(connection.get());
}

void ContractDataTest::TearDown() {
  dm.reset();
  connection.reset();
  server.reset();
}

void ContractDataTest::OpenContracts(const QString& extraCondition) {
  SClientDataSet* list = dm->QryNmRpcon;
  list->Close();
  QString text = FindCatalogueQuery(QStringLiteral("QryNmRpcon"))->Statement();
  text += QStringLiteral("  AND (C.COD_EMPR = %1)\n").arg(Application()->Tag());
  if (!extraCondition.isEmpty()) text += QStringLiteral("  AND ") + extraCondition + QLatin1Char('\n');
  text += QStringLiteral("ORDER BY C.COD_EMPL, C.NRO_CONT\n");
  list->SetCommandText(text);
  list->Open();
}

bool ContractDataTest::GoTo(double codEmpl, const QString& nroCont) {
  return dm->QryNmRpcon->Locate(QStringLiteral("COD_EMPL;NRO_CONT"),
                                VarFromArray({codEmpl, nroCont.leftJustified(12, QLatin1Char(' '))}));
}

}  // namespace quelvo::test
