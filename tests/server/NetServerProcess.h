#pragma once
// A quelvo-servidor started by a test on loopback, with a self-signed
// certificate made by openssl and its own users, and the transport choice of
// the server-facing tests: QUELVO_TEST_TRANSPORT=grpc makes CreateTestServer
// start a quelvo-servidor on the settings and connect through it.
#include <QProcess>
#include <QString>
#include <memory>

#include "TestDatabase.h"
#include "net/RemoteServer.h"
#include "server/EmbeddedServer.h"

namespace quelvo::test {

class TNetServerProcess {
 public:
  // Writes the settings file, adds the user (granted the companies) and
  // starts the server. Fails the test (exception) when it does not start.
  TNetServerProcess(const TServerSettings& database, const QString& user, const QString& password,
                    const QString& companies);
  ~TNetServerProcess();

  // Adds a further user.
  void AddUser(const QString& user, const QString& password, const QString& companies);
  void Stop();
  void Start();  // again, on the same port when it is free

  QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(mPort); }
  QString Certificate() const { return mDir + QStringLiteral("/servidor.crt"); }
  QString SettingsFile() const { return mDir + QStringLiteral("/Servidor.ini"); }
  TRemoteServerSettings Client(const QString& user, const QString& password) const;

  static QString Binary();

 private:
  void WriteSettings(int port);
  QString mDir;
  int mPort = 0;
  TServerSettings mDatabase;
  std::unique_ptr<QProcess> mProcess;
};

}  // namespace quelvo::test
