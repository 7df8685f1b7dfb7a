#pragma once
// The default server of a program's connections: the network application
// server when the session names its address (host/Session.h,
// SessionRemoteServer), otherwise the embedded server on the session's server
// settings (the demo database when none were set).
#include <memory>

#include "host/AppServer.h"
#include "host/ServerSettings.h"

namespace quelvo {

// The server the session's settings name, connected now. Raises EServerError
// when it cannot be reached or its database cannot be opened.
std::unique_ptr<IAppServer> CreateSessionServer();

// The network application server of settings, through the network client
// loaded on first use (net/RemoteServer.h). Raises EServerError when the
// client cannot be loaded, or as CreateRemoteServer does.
std::unique_ptr<IAppServer> LoadedRemoteServer(const TRemoteServerSettings& settings);

// Makes CreateSessionServer the factory of SDCOMConnection's default server.
void InstallSessionServer();

// Settings of the libraries that every thread of the program shares (the
// workers of a --jobs run, the network server's workers), made at the start
// of main, before any connection or date conversion.
void TuneProcessLibraries();

}  // namespace quelvo
