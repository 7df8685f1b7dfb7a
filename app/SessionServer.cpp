// The default server of a program's connections.
#include "SessionServer.h"

#include <dlfcn.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "host/DCOMConnection.h"
#include "host/Session.h"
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

std::unique_ptr<IAppServer> LoadedRemoteServer(const TRemoteServerSettings& settings) {
  // The network client and what it needs (gRPC, Protocol Buffers, TLS: some
  // sixty libraries) are loaded by the first session that reaches a network
  // server; a program on the embedded server starts without them, which
  // saves the dynamic linker most of its work at every start.
  using TCreate = IAppServer* (*)(const TRemoteServerSettings*);
  static QString why;
  static const TCreate create = []() -> TCreate {
    // The client lies beside the host's library (in the build and in an
    // installation alike); a bare name is looked for by the system's rules,
    // which a sanitizer's interception of dlopen would take from its own
    // library instead of the program.
    QString path = QStringLiteral("libquelvo_net.so");
    Dl_info host;
    if (::dladdr(reinterpret_cast<void*>(&DemoServerSettings), &host) && host.dli_fname) {
      const QString beside = QFileInfo(QFile::decodeName(host.dli_fname)).absolutePath() + QStringLiteral("/libquelvo_net.so");
      if (QFileInfo::exists(beside)) path = beside;
    }
    void* library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    void* found = library ? ::dlsym(library, "quelvo_CreateRemoteServer") : nullptr;
    if (!found) why = QString::fromLocal8Bit(::dlerror());
    return reinterpret_cast<TCreate>(found);
  }();
  if (!create) throw EServerError(QStringLiteral("No se puede cargar el cliente del servidor de aplicaciones: %1").arg(why));
  return std::unique_ptr<IAppServer>(create(&settings));
}

std::unique_ptr<IAppServer> CreateSessionServer() {
  if (!SessionRemoteServer().address.isEmpty()) return LoadedRemoteServer(RemoteSettings());
  return CreateEmbeddedServer(SessionServerSettings());
}

void InstallSessionServer() { SDCOMConnection::SetDefaultServerFactory(&CreateSessionServer); }

// SQLite's memory statistics take one mutex of the whole process on every
// allocation: with a worker's statements parsed on each contract the workers
// queue on it (more than half of the waits of a 15-worker run). Nothing here
// reads those statistics or sets a heap limit.
// Every local date and time Qt converts goes through tzset() under one lock of
// Qt's; with TZ unset the C library then looks at /etc/localtime again on each
// call (a stat inside that lock). Naming the same file in TZ keeps the zone
// and lets tzset() return at once; Qt takes ":/etc/localtime" as the
// system's own zone.
void TuneProcessLibraries() {
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  if (qEnvironmentVariableIsEmpty("TZ") && ::access("/etc/localtime", R_OK) == 0) qputenv("TZ", ":/etc/localtime");
}

}  // namespace quelvo
