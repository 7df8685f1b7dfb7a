// The same server code on PostgreSQL, in a database of its own in the
// cluster of the run: the schema, the demo data, typed results and a few
// provider opens.
#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "TestSupport.h"

#include "host/AppServer.h"
#include "server/EmbeddedServer.h"
#include "server/MailJournal.h"
#include "server/ProviderRegistry.h"
#include "server/SqlDialect.h"
#include "util/DateTime.h"

using namespace quelvo;

namespace {

TEST(PostgresServer, SchemaDemoDataAndProvidersRunOnPostgres) {
  if (!test::OnPostgres()) GTEST_SKIP() << "runs in the PostgreSQL pass (QUELVO_TEST_BACKEND=postgres)";
  // An empty database: the server creates the schema and the demo data itself.
  TServerSettings s = test::FreshServerSettings(test::NewTempDir("pg"), false);
  s.createDemoData = true;
  std::unique_ptr<IAppServer> server = CreateEmbeddedServer(s);

  // Typed result: the contract list of the Venezuelan company.
  TServerResult r = server->OpenProvider(
      "DtsPNmRpcon",
      "SELECT E.COD_EMPR, C.COD_EMPL, E.NOM_EMPL, C.NRO_CONT, C.FEC_INGR, C.FEC_VENC, C.SUE_BASI FROM NM_CONTR C, BI_EMPLE E "
      "WHERE (C.COD_EMPR = E.COD_EMPR) AND (C.COD_EMPL = E.COD_EMPL) AND C.COD_EMPR = :P_COD_EMPR",
      {{"P_COD_EMPR", 2, TFieldType::ftSmallint}});
  ASSERT_GE(r.rows.size(), 12);
  EXPECT_EQ(r.fields[0].type, TFieldType::ftSmallint);
  EXPECT_EQ(r.fields[3].type, TFieldType::ftFixedChar);
  EXPECT_EQ(r.fields[3].size, 12);
  EXPECT_EQ(r.fields[4].type, TFieldType::ftDateTime);
  EXPECT_TRUE(VarIsDate(r.rows[0][4]));

  // One parameter used twice, and the SQL Server "+" concatenation.
  r = server->OpenProvider(
      "DtsPAntTipCtor",
      "SELECT TIP_CTOR FROM NM_HCTOR WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_CTOR = :P_COD_CTOR) AND "
      "(RMT_HCTO = (SELECT MAX (RMT_HCTO) FROM NM_HCTOR H, NM_CDTOR C WHERE (H.COD_EMPR = C.COD_EMPR) AND "
      "(H.COD_CTOR = C.COD_CTOR) AND (H.TIP_CTOR <> C.TIP_CTOR) AND (H.COD_EMPR = :P_COD_EMPR) AND (H.COD_CTOR = :P_COD_CTOR)))",
      {{"P_COD_EMPR", 2, TFieldType::ftSmallint}, {"P_COD_CTOR", 14567890.0, TFieldType::ftFloat}});
  ASSERT_EQ(r.rows.size(), 1);
  r = server->OpenProvider(
      "DtsPGnEmpreUsu",
      "SELECT EMP.NOM_EMPR FROM NM_CONTR CT, GN_NIVEL GN, GN_EMPRE EMP WHERE CT.COD_EMPR = GN.COD_EMPR AND CT.COD_ARBO = GN.COD_ARBO "
      "AND CT.IDE_ARBO = GN.IDE_ARBO AND CT.COD_NIV1 = GN.COD_NIVE AND GN.NUM_NIVE = 1 "
      "AND (UPPER (LTRIM (RTRIM (EMP.NOM_EMPR))) LIKE UPPER (LTRIM(RTRIM(GN.NOM_NIVE))) + '%') "
      "AND (CT.COD_EMPR = :P_COD_EMPR) AND (CT.COD_EMPL = :P_COD_EMPL) AND (CT.NRO_CONT = :P_NRO_CONT)",
      {{"P_COD_EMPR", 1, TFieldType::ftSmallint}, {"P_COD_EMPL", 1024567891.0, TFieldType::ftFloat},
       {"P_NRO_CONT", QString("1017").leftJustified(12), TFieldType::ftString}});
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_TRUE(VarToStr(r.rows[0][0]).startsWith("TOSTADORA"));

  // Dates bound as day counts compare with the stored timestamps.
  r = server->OpenProvider("DtsPDiaHabil",
                           "SELECT MIN (FEC_CALE) AS FEC_CALE FROM GN_CALEN WHERE COD_EMPR = 1 AND FEC_CALE >= :P_FEC_INIC AND TIP_DIAS = 'H'",
                           {{"P_FEC_INIC", VarFromDate(46391.0), TFieldType::ftDateTime}});
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_DOUBLE_EQ(VarToDate(r.rows[0][0]), 46391.0);

  // A statement with bound values, the T-SQL append form, and a server error.
  Variant out;
  QString error;
  ASSERT_EQ(VarToInt(server->EjecutarSQL(
                VarFromArray({"INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
                              "RMT_THRD, TXT_ERRO) VALUES (:U, :H, 'A', :E, :L, :U, 'QNMRPCON', :H, 0, :T)",
                              "ADMIN", VarFromDate(46380.25), 1, 9, "uno"}),
                out, error)),
            1)
      << error.toStdString();
  ASSERT_EQ(VarToInt(server->EjecutarSQL(VarFromArray({"UPDATE GN_DLOGE SET TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + "
                                                       "CHAR(10) + :T WHERE RMT_LOGP = :L",
                                                       "dos", 9}),
                                         out, error)),
            1)
      << error.toStdString();
  r = server->OpenProvider("DtsPGnDloge", "", {{"PSM_COD_EMPR", 1, TFieldType::ftSmallint}, {"PIN_RMT_LOGP", 9, TFieldType::ftInteger},
                                               {"PST_COD_PROG", "QNmRpcon", TFieldType::ftString}});
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_EQ(VarToStr(r.rows[0][r.FieldIndex("TXT_ERRO")]), "uno\r\ndos");
  EXPECT_THROW(server->OpenProvider("DtsPTemporal", "SELECT NO_EXISTE FROM NM_CONTR", {}), EServerError);

  // Mail settings through the remote functions.
  VariantArray settings;
  ASSERT_EQ(server->ExecRemoteFunction("LeerArchivoIni", {1}, settings, error), 0) << error.toStdString();
  EXPECT_TRUE(VarToStr(settings[0]).contains("[CORREO]"));

  // A message into the outbox, its journal row, and the journal's query.
  const double since = VarToDate(server->BuscarFechaServidor()) - 1.0 / 86400;
  Variant reply;
  ASSERT_EQ(VarToInt(server->Generic(VarFromArray({"PutFile", "QNmRpcon_1_1003.pdf", "", QByteArray("%PDF-1.4\n")}), reply)), 0);
  ASSERT_EQ(server->ExecRemoteFunction("EnvioCorreo", {1, "ADMIN", "", "Contrato", "Adjunto.", "a@b.co", "", "QNmRpcon_1_1003.pdf",
                                                       7, 52890345.0, "1003"},
                                       settings, error),
            0)
      << error.toStdString();
  const QVector<TMailedContract> mailed = MailedContracts(*server, 1, 7, since);
  ASSERT_EQ(mailed.size(), 1);
  EXPECT_EQ(mailed[0].contract, "1003");
  EXPECT_EQ(mailed[0].employee, 52890345.0);
  EXPECT_GE(mailed[0].lastSent, since);

  // The server date comes from the database server's clock.
  EXPECT_NEAR(VarToDate(server->BuscarFechaServidor()), Now(), 5.0 / 86400);

  // Every server-side statement runs on PostgreSQL (with null parameters).
  for (const QString& provider : KnownProviderNames()) {
    const QString sql = ServerStatement(provider);
    if (sql.isEmpty()) continue;
    TServerParams nulls;
    for (const QString& name : ParseNamedParameters(sql).names) nulls.push_back({name, VarNull(), TFieldType::ftString});
    EXPECT_NO_THROW(server->OpenProvider(provider, "", nulls)) << provider.toStdString();
  }

  // A second start on the same database finds the schema and keeps the data.
  server.reset();
  server = CreateEmbeddedServer(s);
  r = server->OpenProvider("DtsPTemporal", "SELECT COUNT(*) AS N FROM NM_CONTR", {});
  EXPECT_GE(VarToInt(r.rows[0][0]), 40);
}

}  // namespace

namespace {

// Each used to run on PostgreSQL: the server only looked at the first word.
TEST(PostgresServer, ProviderOpensOnlyReadAndStopAtTheirBounds) {
  if (!test::OnPostgres()) GTEST_SKIP() << "runs in the PostgreSQL pass (QUELVO_TEST_BACKEND=postgres)";
  TServerSettings s = test::FreshServerSettings(test::NewTempDir("pg-bounds"), true);
  s.queryRowLimit = 1000;
  s.queryTimeLimitMs = 500;
  std::unique_ptr<IAppServer> server = CreateEmbeddedServer(s);
  auto count = [&](const QString& sql) { return VarToInt(server->OpenProvider("DtsPTemporal", sql, {}).rows[0][0]); };
  auto refusal = [&](const QString& sql) {
    try {
      server->OpenProvider("DtsPTemporal", sql, {});
    } catch (const EServerError& e) {
      return e.Message();
    }
    return QString();
  };
  const int companies = count("SELECT COUNT(*) FROM GN_EMPRE");
  ASSERT_GT(companies, 0);
  const char* const writes[] = {
      "WITH d AS (DELETE FROM GN_EMPRE RETURNING COD_EMPR) SELECT COUNT(*) FROM d",  // a data-modifying CTE
      "WITH x AS (SELECT 1) DELETE FROM GN_EMPRE",
      "SELECT 1; DROP TABLE GN_DLOGE",                                              // ran both
      "SELECT 1; COMMIT; DROP TABLE GN_DLOGE",                                      // ended the transaction first
      "SELECT * INTO NUEVA_TABLA FROM GN_EMPRE",                                    // created a table
  };
  for (const char* sql : writes) {
    const QString error = refusal(QString::fromUtf8(sql));
    EXPECT_TRUE(error.startsWith("La consulta")) << sql << ": " << error.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GN_EMPRE"), companies) << sql;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM information_schema.tables WHERE UPPER(table_name) IN ('GN_DLOGE', 'NUEVA_TABLA')"), 1);
  EXPECT_TRUE(refusal("SELECT generate_series(1, 100000) AS N").contains("más de 1000 filas"));
  const QString slow = refusal("SELECT pg_sleep(5) IS NULL AS N");
  EXPECT_TRUE(slow.contains("tiempo máximo")) << slow.toStdString();
  // Writes through their own method still work after the refusals.
  Variant out;
  QString error;
  EXPECT_EQ(VarToInt(server->EjecutarSQL(VarFromArray({"UPDATE GN_EMPRE SET NOM_EMPR = NOM_EMPR WHERE COD_EMPR = 1"}), out, error)), 1)
      << error.toStdString();
  EXPECT_EQ(count("SELECT COUNT(*) FROM GN_EMPRE"), companies);
}

}  // namespace
