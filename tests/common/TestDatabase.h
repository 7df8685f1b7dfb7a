#pragma once
// The database behind the tests that reach the data: SQLite (a file) or
// PostgreSQL, chosen by the environment of the run.
//
//   QUELVO_TEST_BACKEND   "sqlite" (default) or "postgres"
//   QUELVO_TEST_PG        the cluster of the run, "host=... port=... user=..."
//                         (scripts/test.sh starts one and sets it)
//   QUELVO_TEST_TRANSPORT "grpc": CreateTestServer reaches the database
//                         through a quelvo-servidor on loopback instead of
//                         the embedded server
//
// On PostgreSQL every fresh database is a database of its own in that
// cluster (CREATE DATABASE with a name unique to the process), dropped when
// the test binary ends, so test processes run side by side. The demo
// database is built once per cluster from db/ as a template and copied.
// When PostgreSQL is asked for but absent, the binary's tests are skipped
// (and fail when CI=true): see TestMain.
#include <QSqlDatabase>
#include <QString>
#include <memory>

#include "server/EmbeddedServer.h"

namespace quelvo::test {

enum class TTestBackend { Sqlite, Postgres };

TTestBackend TestBackend();
inline bool OnPostgres() { return TestBackend() == TTestBackend::Postgres; }

// Settings for a fresh server database of the run's backend, its file store
// and outbox below dir. With demo, the database holds the demo data set
// (and the store its files); without, the empty schema the server creates.
TServerSettings FreshServerSettings(const QString& dir, bool demo);

// A direct connection (named connectionName) to the database of settings,
// for fixtures that load their own rows with RunSqlScript; fails the test
// when it does not open.
QSqlDatabase OpenFixtureDatabase(const TServerSettings& settings, const QString& connectionName);

// Whether the run goes through the network server (QUELVO_TEST_TRANSPORT=grpc).
bool TestTransportIsGrpc();

// The server of a test on settings: the embedded server, or (grpc) a client
// of a quelvo-servidor started on the same settings, which lives as long as
// the returned object (server/NetServerProcess.cpp).
std::unique_ptr<IAppServer> CreateTestServer(const TServerSettings& settings);

// The options that send nmrpcon to the same network server as server
// ("--servidor", address, "--certificado", file; the test user's name and
// password are put in the environment nmrpcon reads them from); none for an
// embedded server.
QStringList NmrpconServerOptions(const IAppServer& server);

}  // namespace quelvo::test
