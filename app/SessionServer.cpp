// The default server of a program's connections.
#include "SessionServer.h"

#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "net/RemoteServer.h"
#include "server/EmbeddedServer.h"

namespace quelvo {

namespace {
// The network server's settings with the session's user and password.
TRemoteServerSettings RemoteSettings() {
  TRemoteServerSettings settings = SessionRemoteServer();
  if (settings.user.isEmpty()) settings.user = !gStParUsu.isEmpty() ? gStParUsu : gStCodiUsua;
  if (settings.password.isEmpty()) settings.password = !gStParPas.isEmpty() ? gStParPas : gStPassUsua;
  return settings;
}
}  // namespace

std::unique_ptr<IAppServer> CreateSessionServer() {
  if (!SessionRemoteServer().address.isEmpty()) return CreateRemoteServer(RemoteSettings());
  return CreateEmbeddedServer(SessionServerSettings());
}

void InstallSessionServer() { SDCOMConnection::SetDefaultServerFactory(&CreateSessionServer); }

}  // namespace quelvo
