// The server link of the remote datasets.
#include "host/DCOMConnection.h"

#include <QCoreApplication>
#include <QSet>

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
}  // namespace

SDCOMConnection::SDCOMConnection(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("DCOMCnction"));
}

SDCOMConnection::~SDCOMConnection() { DefaultUsers().remove(this); }

IAppServer* SDCOMConnection::Server() {
  if (mServer) return mServer;
  std::unique_ptr<IAppServer>& shared = DefaultServer();
  if (!shared) {
    if (Factory()) shared = Factory()();
    if (!shared) throw EServerError(QStringLiteral("No se pudo conectar con el servidor de aplicaciones"));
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
  DefaultUsers().remove(this);
  mServer = nullptr;
  mOwned.reset();
}

void SDCOMConnection::SetServer(std::unique_ptr<IAppServer> server) {
  DefaultUsers().remove(this);
  mOwned = std::move(server);
  mServer = mOwned.get();
}

void SDCOMConnection::SetSharedServer(IAppServer* server) {
  DefaultUsers().remove(this);
  mOwned.reset();
  mServer = server;
}

void SDCOMConnection::SetDefaultServerFactory(ServerFactory factory) {
  Factory() = std::move(factory);
  ReleaseDefaultServer();
}

void SDCOMConnection::ReleaseDefaultServer() {
  for (SDCOMConnection* c : DefaultUsers()) c->mServer = nullptr;
  DefaultUsers().clear();
  DefaultServer().reset();
}

int SDCOMConnection::ExecRemoteFunction(const QString& name, const VariantArray& input, VariantArray& output,
                                        QString& error) {
  return Server()->ExecRemoteFunction(name, input, output, error);
}

}  // namespace quelvo
