#pragma once
// The application server reached over the network: IAppServer calls sent to a
// quelvo-servidor over gRPC with TLS. The session opens with the user's name
// and password the first time it is needed; every later call carries the
// session's ticket, and a ticket the server no longer knows (it restarted) is
// replaced by opening the session again. The password is kept only in memory.
//
// Every call has a deadline. A server that cannot be reached raises
// EServerError "No se pudo conectar con el servidor de aplicaciones en
// HOST:PUERTO"; the next call connects again.
#include <QString>
#include <memory>

#include "host/AppServer.h"
#include "host/ServerSettings.h"

#define QUELVO_NET_EXPORT __attribute__((visibility("default")))

namespace quelvo {

QUELVO_NET_EXPORT std::unique_ptr<IAppServer> CreateRemoteServer(const TRemoteServerSettings& settings);

}  // namespace quelvo

// The same for a program that loads this library only when it needs it
// (app/SessionServer.h, LoadedRemoteServer); the caller owns the server.
extern "C" QUELVO_NET_EXPORT quelvo::IAppServer* quelvo_CreateRemoteServer(const quelvo::TRemoteServerSettings* settings);
