#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "contracts/ContractCatalogue.h"
#include "server/DemoData.h"
#include "server/ProviderRegistry.h"
#include "server/SqlDialect.h"

using namespace quelvo;
using quelvo::test::DemoServerTest;

namespace {

TEST_F(DemoServerTest, ContractListOpensWithTypedFields) {
  // The contract list exactly as the data module sends it.
  const TCatQuery* list = FindCatalogueQuery(QStringLiteral("QryNmRpcon"));
  ASSERT_NE(list, nullptr);
  const TServerResult r = Server().OpenProvider(list->Provider(), list->Statement(), {});
  ASSERT_EQ(r.fields.size(), 41);
  EXPECT_GE(r.rows.size(), 40);
  const int empr = r.FieldIndex("cod_empr"), nro = r.FieldIndex("NRO_CONT"), ingr = r.FieldIndex("FEC_INGR"),
            venc = r.FieldIndex("FEC_VENC"), sueldo = r.FieldIndex("SUE_BASI");
  EXPECT_EQ(r.fields[empr].type, TFieldType::ftSmallint);
  EXPECT_EQ(r.fields[nro].type, TFieldType::ftFixedChar);
  EXPECT_EQ(r.fields[nro].size, 12);
  EXPECT_EQ(r.fields[ingr].type, TFieldType::ftDateTime);
  EXPECT_EQ(r.fields[sueldo].type, TFieldType::ftFloat);
  bool sawNullExpiry = false;
  for (const auto& row : r.rows) {
    EXPECT_TRUE(VarIsDate(row[ingr]));
    EXPECT_EQ(VarToStr(row[nro]).size(), 12) << "char columns come padded, as the database pads them";
    if (VarIsNull(row[venc])) sawNullExpiry = true;
  }
  EXPECT_TRUE(sawNullExpiry) << "open-ended contracts have a null expiry date";
}

TEST_F(DemoServerTest, NamedParameterUsedTwiceTakesOneValue) {
  // The previous-driver query names each parameter twice.
  const TCatQuery* query = FindCatalogueQuery(QStringLiteral("QryAntTipCtor"));
  ASSERT_NE(query, nullptr);
  const QString sql = query->Statement();
  const TServerParams params{{"P_COD_EMPR", 2, TFieldType::ftSmallint}, {"P_COD_CTOR", 14567890.0, TFieldType::ftFloat}};
  const TServerResult r = Server().OpenProvider("DtsPAntTipCtor", sql, params);
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_EQ(VarToStr(r.rows[0][0]), "2");  // the driver was "TITULAR" before becoming "RELEVADOR"
  // A driver whose history never changed type has no previous type.
  const TServerParams same{{"P_COD_EMPR", 2, TFieldType::ftSmallint}, {"P_COD_CTOR", 17890123.0, TFieldType::ftFloat}};
  EXPECT_TRUE(Server().OpenProvider("DtsPAntTipCtor", sql, same).rows.isEmpty());
}

TEST_F(DemoServerTest, PaddedTextParameterFindsItsRow) {
  // A contract number read from a char(12) column comes back padded; sent as a
  // parameter it still names the contract, as on SQL Server.
  const TServerParams params{{"P_COD_EMPR", 1, TFieldType::ftSmallint},
                             {"P_COD_EMPL", 79456123.0, TFieldType::ftFloat},
                             {"P_NRO_CONT", QString("1002").leftJustified(12), TFieldType::ftString}};
  const TServerResult r = Server().OpenProvider(
      "DtsPTemporal", "SELECT SUE_BASI FROM NM_CONTR WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT",
      params);
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_DOUBLE_EQ(VarToDouble(r.rows[0][0]), 14200000.0);
}

TEST_F(DemoServerTest, NullParameterBindsNull) {
  const TServerResult r = Server().OpenProvider(
      "DtsPTemporal", "SELECT COUNT(*) AS N FROM NM_CONTR WHERE FEC_DEJA = :P_FECHA OR :P_FECHA IS NULL",
      {{"P_FECHA", VarNull(), TFieldType::ftDateTime}});
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_GE(VarToInt(r.rows[0][0]), 40);
}

TEST_F(DemoServerTest, ExpressionColumnsAreTypedFromTheirValuesAndNames) {
  const TServerParams key{{"P_COD_EMPR", 1, TFieldType::ftSmallint},
                          {"P_COD_EMPL", 79456123.0, TFieldType::ftFloat},
                          {"P_NRO_CONT", "1002", TFieldType::ftString}};
  const TServerResult r = Server().OpenProvider(
      "DtsPMaxFecAcum",
      "SELECT MAX (FEC_ACUM) AS FEC_ACUM FROM NM_ACUMU WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_EMPL = :P_COD_EMPL) AND "
      "(NRO_CONT = :P_NRO_CONT)",
      key);
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_EQ(r.fields[0].type, TFieldType::ftDateTime);
  EXPECT_TRUE(VarIsDate(r.rows[0][0]));
}

TEST_F(DemoServerTest, DateParametersCompareWithStoredDates) {
  // Calendar days are stored as 'YYYY-MM-DD 00:00:00'; a day count binds to the same form.
  const double jan4 = 46391.0;  // 2027-01-04
  const TServerResult r = Server().OpenProvider(
      "DtsPTemporal",
      "SELECT MIN (FEC_CALE) AS FEC_CALE FROM GN_CALEN WHERE COD_EMPR = 1 AND FEC_CALE >= :P_FEC_INIC AND TIP_DIAS = 'H'",
      {{"P_FEC_INIC", VarFromDate(jan4), TFieldType::ftDateTime}});
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_DOUBLE_EQ(VarToDate(r.rows[0][0]), jan4);
}

TEST_F(DemoServerTest, ServerErrorsReachTheClientWithTheDatabaseMessage) {
  try {
    Server().OpenProvider("DtsPTemporal", "SELECT NO_EXISTE FROM NM_CONTR", {});
    FAIL() << "expected an error";
  } catch (const EServerError& e) {
    EXPECT_TRUE(e.Message().contains("NO_EXISTE")) << e.Message().toStdString();
  }
  try {
    Server().OpenProvider("DtsPNoExiste", "SELECT 1", {});
    FAIL() << "expected an error";
  } catch (const EServerError& e) {
    EXPECT_EQ(e.Message(), "Proveedor desconocido: DtsPNoExiste");
  }
  EXPECT_THROW(Server().OpenProvider("DtsPNmPacnt", "SELECT * FROM NM_PACNT WHERE COD_EMPR = :P_COD_EMPR", {}),
               EServerError);  // a parameter without value
}

TEST_F(DemoServerTest, AProviderOpenNeverChangesData) {
  for (const char* sql : {"DELETE FROM GN_PAISE", "UPDATE GN_PAISE SET NOM_PAIS = 'X'", "/* comentario */ DROP TABLE GN_PAISE",
                          "SELECT 1 FROM GN_PAISE; DELETE FROM GN_PAISE"})
    EXPECT_THROW(Server().OpenProvider("DtsPTemporal", sql, {}), EServerError) << sql;
  const TServerResult r = Server().OpenProvider("DtsPTemporal", "-- países\nWITH P AS (SELECT * FROM GN_PAISE) SELECT COUNT(*) FROM P", {});
  EXPECT_GE(VarToInt(r.rows[0][0]), 6);
}

TEST_F(DemoServerTest, EveryProviderIsKnownAndOpensAreCounted) {
  for (const char* name : {"DtsPNmDpacn", "DtsPGnEmpreUsu", "DtsPHistoricoCont", "DtsNmHejec", "DtsPGnRgpro", "DtsPTemporal"})
    EXPECT_TRUE(Server().HasProvider(name)) << name;
  EXPECT_FALSE(Server().HasProvider("DtsPInventado"));
  const qint64 before = Server().RoundTrips();
  Server().OpenProvider("DtsPGnPaise", "SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = :P_COD_PAIS",
                        {{"P_COD_PAIS", 58, TFieldType::ftSmallint}});
  EXPECT_EQ(Server().RoundTrips(), before + 1);
}

TEST_F(DemoServerTest, EveryServerStatementRuns) {
  for (const QString& provider : KnownProviderNames()) {
    const QString sql = ServerStatement(provider);
    if (sql.isEmpty()) continue;
    TServerParams nulls;
    for (const QString& name : ParseNamedParameters(sql).names) nulls.push_back({name, VarNull(), TFieldType::ftString});
    EXPECT_NO_THROW(Server().OpenProvider(provider, "", nulls)) << provider.toStdString();
  }
}

TEST_F(DemoServerTest, ServerStatementRunsWhenTheClientSendsNoText) {
  RegisterServerStatement("DtsPPruebaServidor", "SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :P_COD_EMPR");
  const TServerResult r = Server().OpenProvider("DtsPPruebaServidor", "", {{"P_COD_EMPR", 2, TFieldType::ftSmallint}});
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_TRUE(VarToStr(r.rows[0][0]).startsWith("TRANSPORTES DEL LLANO"));
}

TEST_F(DemoServerTest, CompanyByLevelRunsInTheSqlServerForm) {
  // The loader's replacement statement for non-Oracle drivers, with its "+" concatenation.
  const char* sql = R"( SELECT
   EMP.NOM_EMPR, EMP.NIT_EMPR, EMP.BMP_REPO,
   EMP.DIR_EMPR, EMP.TEL_EMPR, PS.DIG_VERI
 FROM NM_CONTR CT, GN_NIVEL GN, GN_EMPRE EMP, NM_PARSS PS
 WHERE CT.COD_EMPR = GN.COD_EMPR
   AND CT.COD_ARBO = GN.COD_ARBO
   AND CT.IDE_ARBO = GN.IDE_ARBO
   AND CT.COD_NIV1 = GN.COD_NIVE
   AND GN.NUM_NIVE = 1
   AND (UPPER (LTRIM (RTRIM (EMP.NOM_EMPR))) LIKE UPPER (LTRIM(RTRIM(GN.NOM_NIVE))) + '%')
   AND EMP.COD_EMPR = PS.COD_EMPR
   AND (CT.COD_EMPR = :P_COD_EMPR)
   AND (CT.COD_EMPL = :P_COD_EMPL)
   AND (CT.NRO_CONT = :P_NRO_CONT))";
  const TServerParams p{{"P_COD_EMPR", 1, TFieldType::ftSmallint},
                        {"P_COD_EMPL", 1024567891.0, TFieldType::ftFloat},
                        {"P_NRO_CONT", "1017", TFieldType::ftString}};
  const TServerResult r = Server().OpenProvider("DtsPGnEmpreUsu", sql, p);
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_TRUE(VarToStr(r.rows[0][0]).startsWith("TOSTADORA LA MONTA"));
  EXPECT_EQ(r.fields[2].type, TFieldType::ftBlob);
}

TEST(DemoData, EveryKindOfTemplateAndItsFilesAreThere) {
  const QVector<TDemoStoredFile> files = DemoStoredFiles();
  EXPECT_GE(files.size(), 13);
  bool spreadsheet = false;
  for (const TDemoStoredFile& f : files) {
    EXPECT_FALSE(BuiltInFile(f.source).isEmpty()) << f.source.toStdString();
    if (f.serverPath.endsWith(".xlsx")) spreadsheet = true;
  }
  EXPECT_TRUE(spreadsheet);
}

TEST_F(DemoServerTest, DemoTemplatesCoverEveryKindLetter) {
  const TServerResult r = Server().OpenProvider("DtsPTemporal", "SELECT DISTINCT TIP_REPO FROM NM_PACNT WHERE COD_EMPR = 1 AND TEX_REPO LIKE '{\\rtf1%'", {});
  QString kinds;
  for (const auto& row : r.rows) kinds += VarToStr(row[0]).trimmed();
  for (QChar k : QString("CTAXRGVQDLN")) EXPECT_TRUE(kinds.contains(k)) << QString(k).toStdString();
  // Every template picture and file is in the store.
  const TServerResult paths = Server().OpenProvider(
      "DtsPTemporal", "SELECT RUT_LOGO, RUT_FIR1, RUT_FIR2, RUT_MARC, RUT_CABE, RUT_PIEP, RUT_TABL, RUT_ADIC FROM NM_PACNT", {});
  for (const auto& row : paths.rows)
    for (const Variant& v : row) {
      if (VarIsNull(v)) continue;
      Variant out;
      EXPECT_EQ(VarToInt(Server().Generic(VarFromArray({"GetFile", v}), out)), 0) << VarToStr(v).toStdString();
    }
}

}  // namespace

namespace {

TEST(DemoDatabase, ADemoBuiltFromOlderFilesIsBuiltAgainAndOtherDataIsKept) {
  const QString dir = quelvo::test::NewTempDir("stale");
  TServerSettings s;
  s.databasePath = dir + "/demo.sqlite";
  s.fileStoreRoot = dir + "/store";
  s.outboxDir = dir + "/outbox";
  s.createDemoData = true;
  Variant out;
  QString error;
  {
    auto server = CreateEmbeddedServer(s);
    ASSERT_EQ(VarToInt(server->EjecutarSQL(VarFromArray({"UPDATE SV_DEMO SET HUE_DEMO = 'vieja'"}), out, error)), 1);
    ASSERT_EQ(VarToInt(server->EjecutarSQL(VarFromArray({"DELETE FROM NM_CONTR"}), out, error)), 1);
  }
  {
    auto server = CreateEmbeddedServer(s);
    const TServerResult r = server->OpenProvider("DtsPTemporal", "SELECT COUNT(*) FROM NM_CONTR", {});
    EXPECT_GE(VarToInt(r.rows[0][0]), 40);
    // Without the demo mark the database is the user's: a change survives a restart.
    ASSERT_EQ(VarToInt(server->EjecutarSQL(VarFromArray({"DROP TABLE SV_DEMO"}), out, error)), 1);
    ASSERT_EQ(VarToInt(server->EjecutarSQL(VarFromArray({"DELETE FROM NM_CONTR WHERE COD_EMPR = 2"}), out, error)), 1);
  }
  auto server = CreateEmbeddedServer(s);
  const TServerResult r = server->OpenProvider("DtsPTemporal", "SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 2", {});
  EXPECT_EQ(VarToInt(r.rows[0][0]), 0);
}

}  // namespace
