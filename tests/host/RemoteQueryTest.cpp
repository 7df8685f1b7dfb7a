// Remote queries through the embedded server on a real SQLite database
// (schema from db/, a few known rows written through the server): statement
// text, named parameters (one used twice), the field list, and server errors
// reaching the client.
#include <gtest/gtest.h>

#include <QDir>

#include "DataSetAssertions.h"
#include "FakeServer.h"
#include "common/TestSupport.h"
#include "host/ClientDataSet.h"
#include "host/DCOMConnection.h"
#include "server/EmbeddedServer.h"

using namespace quelvo;
using quelvo::test::FailsNaming;

namespace {

class RemoteQuery : public ::testing::Test {
 protected:
  static SDCOMConnection* cnx;
  static void SetUpTestSuite() {
    TServerSettings s;
    const QString dir = test::NewTempDir("demo");
    s.driver = "SQLITE";
    s.databasePath = QDir(dir).filePath("demo.sqlite");
    s.fileStoreRoot = QDir(dir).filePath("archivos");
    s.outboxDir = QDir(dir).filePath("salida");
    s.createDemoData = false;
    s.createSchema = true;
    cnx = new SDCOMConnection;
    cnx->SetServer(CreateEmbeddedServer(s));
    // Two companies; the same employee code in both, so that a join that
    // binds only one of the two P_COD_EMPR occurrences would show it twice.
    Exec("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (:A, :B)", {1, "ANDINA"});
    Exec("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (:A, :B)", {2, "LLANOS"});
    for (int empr : {1, 2}) {
      Exec("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (:A, :B, :C, :D)",
           {empr, 7.0, empr == 1 ? "ANA" : "OTRA", "PEÑA"});
      Exec("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (:A, :B, :C, :D)",
           {empr, 8.0, "LUIS", "GÓMEZ"});
    }
    Exec("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, FEC_INGR) VALUES (:A, :B, :C, :D)",
         {1, 7.0, "1", VarFromDate(44000)});
    Exec("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, FEC_INGR) VALUES (:A, :B, :C, :D)",
         {1, 7.0, "2", VarFromDate(44500.5)});
    Exec("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, FEC_INGR) VALUES (:A, :B, :C, :D)",
         {1, 8.0, "1", VarFromDate(45000)});
    Exec("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, FEC_INGR) VALUES (:A, :B, :C, :D)",
         {2, 7.0, "1", VarFromDate(44000)});
  }
  static void Exec(const char* sql, VariantArray values) {
    values.prepend(QString::fromUtf8(sql));
    Variant out;
    QString error;
    ASSERT_EQ(VarToInt(cnx->Server()->EjecutarSQL(VarFromArray(values), out, error)), 1) << error.toStdString();
  }
  static void TearDownTestSuite() {
    delete cnx;
    cnx = nullptr;
  }
  static void Contracts(SClientDataSet& ds) {
    ds.SetRemoteServer(cnx);
    ds.SetProviderName("DtsPTemporal");
    ds.SetCommandText(
        "SELECT C.COD_EMPR, C.COD_EMPL, C.NRO_CONT, E.NOM_EMPL, E.APE_EMPL, C.FEC_INGR\n"
        "FROM NM_CONTR C, BI_EMPLE E\n"
        "WHERE (C.COD_EMPR = :P_COD_EMPR)\n"
        "  AND (E.COD_EMPR = :P_COD_EMPR)\n"
        "  AND (C.COD_EMPL = E.COD_EMPL)\n"
        "  AND (C.FEC_INGR >= :P_FEC_INGR)\n"
        "ORDER BY C.COD_EMPL, C.NRO_CONT\n");
    ds.AddField("COD_EMPR", TFieldType::ftSmallint, 0, "Empresa", ffRequired);
    ds.AddField("COD_EMPL", TFieldType::ftFloat, 0, "Empleado", ffRequired);
    ds.AddField("NRO_CONT", TFieldType::ftFixedChar, 12, "Contrato", ffRequired);
    ds.AddField("NOM_EMPL", TFieldType::ftString, 40, "Nombre");
    ds.AddField("FEC_INGR", TFieldType::ftDateTime, 0, "Ingreso");
  }
};
SDCOMConnection* RemoteQuery::cnx = nullptr;

int FirstCompany(SDCOMConnection* cnx) {
  SClientDataSet companies("CdsGnEmpre", nullptr);
  companies.SetRemoteServer(cnx);
  companies.SetProviderName("DtsPTemporal");
  companies.SetCommandText("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE ORDER BY COD_EMPR");
  companies.Open();
  EXPECT_EQ(companies.RecordCount(), 2);
  return companies.IsEmpty() ? 0 : companies.FieldByName("COD_EMPR")->AsInteger();
}

}  // namespace

TEST_F(RemoteQuery, StatementWithNamedParamsAndFieldListOpens) {
  const int company = FirstCompany(cnx);
  SClientDataSet ds("QryNmRpcon", nullptr);
  Contracts(ds);
  ASSERT_EQ(ds.Params()->Count(), 2);  // P_COD_EMPR is used twice: one parameter
  ds.ParamByName("P_COD_EMPR")->SetAsSmallInt(qint16(company));
  ds.ParamByName("P_FEC_INGR")->SetAsDateTime(0);  // 30/12/1899: every contract
  ds.Open();
  QStringList rows;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    EXPECT_EQ(ds.FieldByName("COD_EMPR")->AsInteger(), company);
    EXPECT_EQ(ds.FieldByName("NRO_CONT")->AsString().size(), 12);  // char 12, padded
    rows << QStringLiteral("%1/%2/%3/%4")
                .arg(ds.FieldByName("COD_EMPL")->AsInteger())
                .arg(ds.FieldByName("NRO_CONT")->AsString().trimmed())
                .arg(ds.FieldByName("NOM_EMPL")->AsString())
                .arg(FormatDayCount(ds.FieldByName("FEC_INGR")->AsDateTime()));
  }
  EXPECT_EQ(rows, (QStringList{"7/1/ANA/18/06/2020", "7/2/ANA/31/10/2021 12:00:00", "8/1/LUIS/15/03/2023"}));

  // A date parameter narrows the list; the time of day counts.
  ds.Close();
  ds.ParamByName("P_FEC_INGR")->SetAsDateTime(44500.25);
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 2);
  ds.Close();
  ds.ParamByName("P_COD_EMPR")->SetAsSmallInt(2);
  ds.ParamByName("P_FEC_INGR")->SetAsDateTime(0);
  ds.Open();
  ASSERT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("NOM_EMPL")->AsString(), "OTRA");
}

TEST_F(RemoteQuery, AFieldTheServerDoesNotReturnFailsTheOpen) {
  SClientDataSet ds("QryNmRpcon", nullptr);
  Contracts(ds);
  ds.AddField("FEC_VENC", TFieldType::ftDateTime, 0, "Vencimiento");  // not in the statement
  ds.ParamByName("P_COD_EMPR")->SetAsSmallInt(qint16(FirstCompany(cnx)));
  ds.ParamByName("P_FEC_INGR")->SetAsDateTime(0);
  ASSERT_TRUE(FailsNaming([&] { ds.Open(); }, "FEC_VENC"));
  EXPECT_FALSE(ds.Active());
}

TEST_F(RemoteQuery, AServerErrorReachesTheClientWithItsMessage) {
  SClientDataSet ds("QryTemporal", nullptr);
  ds.SetRemoteServer(cnx);
  ds.SetProviderName("DtsPTemporal");
  ds.SetCommandText("SELECT NO_EXISTE FROM NM_CONTR");
  try {
    ds.Open();
    FAIL() << "a bad statement opened";
  } catch (const EServerError& e) {
    EXPECT_FALSE(e.Message().isEmpty());
    EXPECT_TRUE(e.Message().contains("NO_EXISTE", Qt::CaseInsensitive)) << e.Message().toStdString();
  }
  ds.SetProviderName("DtsPNoExiste");
  ds.SetCommandText("SELECT 1");
  EXPECT_THROW(ds.Open(), EServerError);
}
