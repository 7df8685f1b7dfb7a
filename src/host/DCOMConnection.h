#pragma once
// SDCOMConnection: the server link of the remote datasets. It holds the
// application server (IAppServer) the datasets and the remote calls use.
//
// By default the connection creates the embedded server from the session's
// server settings (host/Session.h) the first time it is used; a host or a
// test may hand it a server of its own instead.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "host/AppServer.h"

#define QUELVO_HOST_EXPORT __attribute__((visibility("default")))

namespace quelvo {

class QUELVO_HOST_EXPORT SDCOMConnection : public QObject {
  Q_OBJECT
 public:
  explicit SDCOMConnection(QObject* parent = nullptr);
  ~SDCOMConnection() override;

  QString ServerGUID() const { return mServerGUID; }
  void SetServerGUID(const QString& guid) { mServerGUID = guid; }
  QString ServerName() const { return mServerName; }
  void SetServerName(const QString& name) { mServerName = name; }

  // The server, connecting first when needed. Raises EServerError when no
  // server can be reached.
  IAppServer* Server();
  bool Connected() const { return mServer != nullptr; }
  void Open() { Server(); }
  void Close();  // releases an owned server; a borrowed one is only forgotten

  // Uses a server owned by the connection / owned by someone else.
  void SetServer(std::unique_ptr<IAppServer> server);
  void SetSharedServer(IAppServer* server);

  // Process-wide factory used when a connection connects by itself. Without
  // one, the embedded server is created from SessionServerSettings(). The
  // embedded server is created once per process and shared by every
  // connection that uses the default; inside a run of its own
  // (util/RunContext.h) a connection gets the run's own server instead, made
  // the same way in the run's thread and released with the run.
  using ServerFactory = std::function<std::unique_ptr<IAppServer>()>;
  static void SetDefaultServerFactory(ServerFactory factory);
  static void ReleaseDefaultServer();  // drops the shared default server

  // Remote functions (result 0 = success; error holds the message).
  int ExecRemoteFunction(const QString& name, const VariantArray& input, VariantArray& output, QString& error);

 private:
  QString mServerGUID;
  QString mServerName;
  IAppServer* mServer = nullptr;
  std::unique_ptr<IAppServer> mOwned;
};

}  // namespace quelvo
