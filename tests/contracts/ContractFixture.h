#pragma once
// A demo database of the run's backend (common/TestDatabase.h) built from db/
// by the embedded server, shared by the contract data tests of one binary,
// and a server wrapper that counts and can fail chosen providers.
#include <gtest/gtest.h>

#include <QSet>
#include <QVector>
#include <memory>

#include "common/ForwardingServer.h"
#include "contracts/DNmRpcon.h"
#include "host/AppServer.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "server/EmbeddedServer.h"
#include "TestDatabase.h"

namespace quelvo::test {

// Forwards every call to the embedded server; a provider named in failOn
// fails with failMessage instead, and every provider open is recorded.
class TRecordingServer : public test::TForwardingServer {
 public:
  using TForwardingServer::TForwardingServer;
  QSet<QString> failOn;  // upper-case provider names
  QString failMessage = QStringLiteral("Error del servidor de prueba");
  QStringList opened;    // providers in the order they were opened
  QVector<TServerParams> sent;  // the parameters of each open, in the same order

  TServerResult OpenProvider(const QString& provider, const QString& commandText,
                             const TServerParams& params) override {
    opened << provider;
    sent << params;
    if (failOn.contains(provider.toUpper())) {
      ++mFailed;
      throw EServerError(failMessage);
    }
    return TForwardingServer::OpenProvider(provider, commandText, params);
  }
  qint64 RoundTrips() const override { return TForwardingServer::RoundTrips() + mFailed; }

 private:
  qint64 mFailed = 0;
};

// The demo server of the test binary (created once) and its settings.
IAppServer& DemoServer();
const TServerSettings& DemoSettings();

// Runs a statement with positional values on the demo server; fails the test
// on a server error.
void ExecDemoSql(const QString& sql, const VariantArray& values = {});

// Each test gets a data module on a fresh recording wrapper of the demo server.
class ContractDataTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the contract list of the current company (optionally with an extra
  // condition appended to the statement).
  void OpenContracts(const QString& extraCondition = QString());
  // Moves the contract list to the contract (employee, contract number).
  bool GoTo(double codEmpl, const QString& nroCont);

  std::unique_ptr<TRecordingServer> server;
  std::unique_ptr<SDCOMConnection> connection;
  std::unique_ptr<TDtmNmRpcon> dm;
  qint16 company = 1;
};

}  // namespace quelvo::test
