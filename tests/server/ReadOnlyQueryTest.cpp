// Provider opens only read, on SQLite: the database's own verdict of the
// prepared statement decides, not the first word of the text; support
// queries are bounded in rows and time.
#include <gtest/gtest.h>

#include <QFile>

#include "TestSupport.h"
#include "server/EmbeddedServer.h"

using namespace quelvo;
using namespace quelvo::test;

namespace {

TServerSettings DemoIn(const QString& dir) {
  TServerSettings s;
  s.databasePath = dir + "/demo.sqlite";
  s.fileStoreRoot = dir + "/store";
  s.outboxDir = dir + "/outbox";
  s.createDemoData = true;
  return s;
}

int Count(IAppServer& server, const QString& sql) {
  const TServerResult r = server.OpenProvider("DtsPTemporal", sql, {});
  return VarToInt(r.rows[0][0]);
}

QString Refusal(IAppServer& server, const QString& sql) {
  try {
    server.OpenProvider("DtsPTemporal", sql, {});
  } catch (const EServerError& e) {
    return e.Message();
  }
  return QString();
}

// Each used to run: the server only looked at the first word (SELECT/WITH).
const char* const kWritingStatements[] = {
    "WITH x AS (SELECT 1) DELETE FROM GN_EMPRE",                          // deleted every company
    "WITH x AS (SELECT 1) UPDATE GN_EMPRE SET NOM_EMPR = 'X'",            // rewrote every name
    "WITH x AS (SELECT 1) INSERT INTO GN_EMPRE (COD_EMPR) SELECT 99",     // added a company
    "SELECT 1; DELETE FROM GN_EMPRE",                                     // two statements
    "SELECT 1 AS A; SELECT 2 AS B",                                       // two statements
    "WITH x AS (SELECT 1) DELETE FROM GN_EMPRE RETURNING COD_EMPR",       // a write that returns rows
};

TEST(ReadOnlyQuery, StatementsThatWriteAreRefusedAndChangeNothing) {
  auto server = CreateEmbeddedServer(DemoIn(NewTempDir("ro")));
  const int companies = Count(*server, "SELECT COUNT(*) FROM GN_EMPRE");
  ASSERT_GT(companies, 0);
  for (const char* sql : kWritingStatements) {
    const QString error = Refusal(*server, QString::fromUtf8(sql));
    EXPECT_TRUE(error.startsWith("La consulta") || error.contains("solo ejecuta consultas")) << sql << ": " << error.toStdString();
    EXPECT_EQ(Count(*server, "SELECT COUNT(*) FROM GN_EMPRE"), companies) << sql;
    EXPECT_EQ(Count(*server, "SELECT COUNT(*) FROM GN_EMPRE WHERE NOM_EMPR = 'X'"), 0) << sql;
  }
  // Reading statements, a leading comment and a recursive query still run.
  EXPECT_EQ(Count(*server, "-- cuenta\nSELECT COUNT(*) FROM GN_EMPRE"), companies);
  EXPECT_EQ(Count(*server, "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 10) SELECT MAX(n) FROM r"), 10);
}

// Used to happen: a recursive statement without end through nmrpcon sql ran
// until the memory was gone.
TEST(ReadOnlyQuery, SupportQueriesStopAtTheirRowAndTimeBounds) {
  TServerSettings s = DemoIn(NewTempDir("bounds"));
  s.queryRowLimit = 1000;
  s.queryTimeLimitMs = 300;
  auto server = CreateEmbeddedServer(s);
  const QString endless = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) ";
  EXPECT_TRUE(Refusal(*server, endless + "SELECT n FROM r").contains("más de 1000 filas"));
  const QString slow = Refusal(*server, endless + "SELECT COUNT(*) FROM r");
  EXPECT_TRUE(slow.contains("tiempo máximo")) << slow.toStdString();
  // The bounds leave ordinary queries alone, and the session works after a stop.
  EXPECT_GT(Count(*server, "SELECT COUNT(*) FROM NM_CONTR"), 0);
}

TEST(ReadOnlyQuery, NmrpconSqlRefusesAWriteAndLeavesTheDatabaseAlone) {
  const QString dir = NewTempDir("rosql");
  TServerSettings s = DemoIn(dir);
  CreateEmbeddedServer(s);  // the demo database, built once
  const QByteArray before = ReadFileBytes(s.databasePath);
  // Used to delete every company of the database named with --base.
  const TNmrpconRun r = RunNmrpcon({"sql", "WITH x AS (SELECT 1) DELETE FROM GN_EMPRE", "--base", s.databasePath});
  EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
  EXPECT_TRUE(r.errors.contains("solo puede leer")) << r.errors.toStdString();
  const TNmrpconRun count = RunNmrpcon({"sql", "SELECT COUNT(*) AS N FROM GN_EMPRE", "--base", s.databasePath});
  EXPECT_EQ(count.exitCode, 0) << count.errors.toStdString();
  EXPECT_FALSE(count.output.contains("\n0\n")) << count.output.toStdString();
  EXPECT_EQ(ReadFileBytes(s.databasePath), before);
}

}  // namespace
