// The server link of the remote datasets.
#include "host/DCOMConnection.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>

#include "host/Session.h"
#include "net/RemoteServer.h"
#include "server/EmbeddedServer.h"
#include "util/RunContext.h"

namespace quelvo {

namespace {
SDCOMConnection::ServerFactory& Factory() {
  static SDCOMConnection::ServerFactory factory;
  return factory;
}
std::unique_ptr<IAppServer>& DefaultServer() {
  static std::unique_ptr<IAppServer> server;
  return server;
}
// Connections that use the shared default server, so that releasing it
// leaves none of them pointing at a destroyed server.
QSet<SDCOMConnection*>& DefaultUsers() {
  static QSet<SDCOMConnection*> users;
  return users;
}
// The process's shared server, its factory and its users are reached from
// every run's thread (a connection of a run is destroyed in that thread).
QMutex& DefaultMutex() {
  static QMutex mutex;
  return mutex;
}
bool DefaultServerMade() {
  QMutexLocker lock(&DefaultMutex());
  return DefaultServer() != nullptr;
}
// A run's own server (util/RunContext.h), made in the run's thread the first
// time one of its connections connects by itself, released with the run. A
// copy of a run starts without one: a server belongs to one run.
struct TRunServer {
  TRunServer() = default;
  TRunServer(const TRunServer&) {}
  std::unique_ptr<IAppServer> server;
};
// The network server's settings with the session's user and password.
TRemoteServerSettings RemoteSettings() {
  TRemoteServerSettings settings = SessionRemoteServer();
  if (settings.user.isEmpty()) settings.user = !gStParUsu.isEmpty() ? gStParUsu : gStCodiUsua;
  if (settings.password.isEmpty()) settings.password = !gStParPas.isEmpty() ? gStParPas : gStPassUsua;
  return settings;
}
}  // namespace

SDCOMConnection::SDCOMConnection(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("DCOMCnction"));
}

SDCOMConnection::~SDCOMConnection() {
  QMutexLocker lock(&DefaultMutex());
  DefaultUsers().remove(this);
}

// A new server as the process's default is made: by the installed factory,
// else the network server of the session, else the embedded one.
static std::unique_ptr<IAppServer> NewDefaultServer(const SDCOMConnection::ServerFactory& factory) {
  std::unique_ptr<IAppServer> server;
  if (factory) server = factory();
  else if (!SessionRemoteServer().address.isEmpty()) server = CreateRemoteServer(RemoteSettings());
  else server = CreateEmbeddedServer(SessionServerSettings());
  if (!server) throw EServerError(QStringLiteral("No se pudo conectar con el servidor de aplicaciones"));
  return server;
}

IAppServer* SDCOMConnection::Server() {
  if (mServer) return mServer;
  TRunContext& run = TRunContext::Active();
  if (!run.IsProcess()) {
    // A run in its own thread works on a server of its own: the server's
    // database connection and statement cache are used by one thread only.
    TRunServer& own = run.State<TRunServer>();
    if (!own.server) {
      ServerFactory factory;
      {
        QMutexLocker lock(&DefaultMutex());
        factory = Factory();
      }
      own.server = NewDefaultServer(factory);
    }
    mServer = own.server.get();
    return mServer;
  }
  ServerFactory factory;
  {
    QMutexLocker lock(&DefaultMutex());
    factory = Factory();
  }
  std::unique_ptr<IAppServer> made;
  if (!DefaultServerMade()) made = NewDefaultServer(factory);  // made without the lock: a factory may connect
  QMutexLocker lock(&DefaultMutex());
  std::unique_ptr<IAppServer>& shared = DefaultServer();
  if (!shared) {
    shared = made ? std::move(made) : NewDefaultServer(Factory());
    // The server's database connections must close while Qt still runs.
    static bool cleanupRegistered = false;
    if (!cleanupRegistered && QCoreApplication::instance()) {
      qAddPostRoutine(&SDCOMConnection::ReleaseDefaultServer);
      cleanupRegistered = true;
    }
  }
  mServer = shared.get();
  DefaultUsers().insert(this);
  return mServer;
}

void SDCOMConnection::Close() {
  {
    QMutexLocker lock(&DefaultMutex());
    DefaultUsers().remove(this);
  }
  mServer = nullptr;
  mOwned.reset();
}

void SDCOMConnection::SetServer(std::unique_ptr<IAppServer> server) {
  {
    QMutexLocker lock(&DefaultMutex());
    DefaultUsers().remove(this);
  }
  mOwned = std::move(server);
  mServer = mOwned.get();
}

void SDCOMConnection::SetSharedServer(IAppServer* server) {
  {
    QMutexLocker lock(&DefaultMutex());
    DefaultUsers().remove(this);
  }
  mOwned.reset();
  mServer = server;
}

void SDCOMConnection::SetDefaultServerFactory(ServerFactory factory) {
  {
    QMutexLocker lock(&DefaultMutex());
    Factory() = std::move(factory);
  }
  ReleaseDefaultServer();
}

void SDCOMConnection::ReleaseDefaultServer() {
  std::unique_ptr<IAppServer> released;
  {
    QMutexLocker lock(&DefaultMutex());
    for (SDCOMConnection* c : DefaultUsers()) c->mServer = nullptr;
    DefaultUsers().clear();
    released = std::move(DefaultServer());
  }
}

int SDCOMConnection::ExecRemoteFunction(const QString& name, const VariantArray& input, VariantArray& output,
                                        QString& error) {
  return Server()->ExecRemoteFunction(name, input, output, error);
}

}  // namespace quelvo
