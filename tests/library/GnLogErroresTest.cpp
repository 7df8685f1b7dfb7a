// The database error log of the general library on the real demo database
// through the embedded server: direct and buffered writes, the local list,
// the cleanup of a run, the flags log and the error report's values.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "TestSupport.h"
#include "host/ClientDataSet.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "library/TDtmGnLibre.h"
#include "server/ServerFixture.h"
#include "TestDatabase.h"
#include "util/DateTime.h"
#include "util/Paths.h"

using namespace quelvo;
using quelvo::test::DemoServerTest;

namespace {

class GnLogErroresTest : public DemoServerTest {
 protected:
  void SetUp() override {
    gStDriver = "SQLITE";
    mConexion.SetSharedServer(&Server());
  }

  // The run's GN_DLOGE texts, in the order written.
  QStringList Textos(qint32 run) {
    const TServerResult r = Server().OpenProvider(
        "DtsPTemporal", "SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = :P ORDER BY ACT_HORA, TXT_ERRO",
        {{"P", run, TFieldType::ftInteger}});
    QStringList out;
    for (const auto& row : r.rows) out << VarToStr(row[0]);
    return out;
  }
  int Encabezados(qint32 run) {
    return int(Server().OpenProvider("DtsPTemporal", "SELECT COUNT(*) FROM GN_LOGPR WHERE RMT_LOGP = :P",
                                     {{"P", run, TFieldType::ftInteger}}).rows[0][0].toInt());
  }
  void Ejecutar(const QString& sql) {
    Variant out;
    QString error;
    ASSERT_EQ(VarToInt(Server().EjecutarSQL(VarFromArray({sql}), out, error)), 1) << error.toStdString();
  }

  SDCOMConnection mConexion;
};

TEST_F(GnLogErroresTest, DirectMessagesOfARunGrowOneRowUnderOneHeader) {
  TDtmGnLibre lib;
  lib.InicLog("qnmrpcon", 1, 9101, &mConexion, "ADMIN", Date());
  EXPECT_EQ(lib.gStCodProg, "QNMRPCON");  // the code as the programs master keeps it
  lib.GrabarLogQ2("primero");
  lib.GrabarLog(1234.0, "[Microsoft][SQL Server]No existe contrato");
  lib.GrabarLog("abc", QString(5000, 'x'));
  EXPECT_TRUE(lib.gBoIndErro);
  const QStringList textos = Textos(9101);
  ASSERT_EQ(textos.size(), 1);
  const QStringList partes = textos[0].split("\r\n");
  ASSERT_EQ(partes.size(), 3);
  EXPECT_EQ(partes[0], "primero");
  EXPECT_EQ(partes[1], "<b>1234:</b>  No existe contrato");
  EXPECT_EQ(partes[2].size(), 4000);
  EXPECT_TRUE(partes[2].startsWith("<b>abc:</b>  xxx"));
  EXPECT_TRUE(partes[2].endsWith("x..."));
  EXPECT_EQ(Encabezados(9101), 1);

  // The cleanup of the run removes rows and header; other runs keep theirs.
  TDtmGnLibre otro;
  otro.InicLog("QNMRPCON", 1, 9102, &mConexion, "ADMIN", Date());
  otro.GrabarLogQ2("de otra corrida");
  TGnLogErrores::LimpiarLogErrores(&mConexion, 1, 9101, " admin ", "qnmrpcon");
  EXPECT_TRUE(Textos(9101).isEmpty());
  EXPECT_EQ(Encabezados(9101), 0);
  EXPECT_EQ(Textos(9102), QStringList{"de otra corrida"});
}

TEST_F(GnLogErroresTest, BufferedRowsAreWrittenOnCloseAndAtFiftyAndOnDestruction) {
  {
    TDtmGnLibre lib;
    lib.InicLogCache("QNMRPCON", 1, 9201, &mConexion, "ADMIN", Date());
    for (int i = 1; i <= 49; ++i) lib.GrabarLogQ2(QString("m%1").arg(i, 2, 10, QChar('0')));
    EXPECT_TRUE(Textos(9201).isEmpty());
    lib.GrabarLogQ2("m50");  // the 50th sends all of them
    EXPECT_EQ(Textos(9201).size(), 50);
    EXPECT_EQ(lib.PendientesLogCache(), 0);

    lib.GrabarLogQ2("m51");
    double fin = 0;
    lib.CerrarLog(Now(), fin);  // closing writes what the buffer still holds
    EXPECT_GT(fin, 0);
    EXPECT_EQ(Textos(9201).size(), 51);
    lib.GrabarLogQ2("m52");
  }  // and so does destroying it
  const QStringList textos = Textos(9201);
  ASSERT_EQ(textos.size(), 52);
  EXPECT_EQ(QSet<QString>(textos.begin(), textos.end()).size(), 52);
  EXPECT_EQ(Encabezados(9201), 1);
}

TEST_F(GnLogErroresTest, AFailedBufferWriteLeavesNothingWrittenAndNothingTwice) {
  if (test::OnPostgres()) {
    Ejecutar("CREATE FUNCTION FN_FALLA_LOG() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN IF NEW.TXT_ERRO = ''falla'' "
             "THEN RAISE EXCEPTION ''fila rechazada''; END IF; RETURN NEW; END'");
    Ejecutar("CREATE TRIGGER TR_FALLA_LOG BEFORE INSERT ON GN_DLOGE FOR EACH ROW EXECUTE FUNCTION FN_FALLA_LOG()");
  } else {
    Ejecutar("CREATE TRIGGER TR_FALLA_LOG BEFORE INSERT ON GN_DLOGE WHEN NEW.TXT_ERRO = 'falla' "
             "BEGIN SELECT RAISE(ABORT, 'fila rechazada'); END");
  }
  TDtmGnLibre lib;
  lib.InicLogCache("QNMRPCON", 1, 9301, &mConexion, "ADMIN", Date());
  for (const char* m : {"uno", "falla", "tres"}) lib.GrabarLogQ2(m);
  try {
    lib.AplicarLogCache();
    FAIL() << "the rejected row must fail the write";
  } catch (const EGnLogError& e) {
    EXPECT_TRUE(e.Message().startsWith("Error GrabarLog: ")) << e.what();
    EXPECT_TRUE(e.Message().contains("fila rechazada")) << e.what();
  }
  EXPECT_TRUE(Textos(9301).isEmpty());  // "uno" did not go in alone
  EXPECT_EQ(lib.PendientesLogCache(), 3);

  Ejecutar(test::OnPostgres() ? "DROP TRIGGER TR_FALLA_LOG ON GN_DLOGE" : "DROP TRIGGER TR_FALLA_LOG");
  lib.AplicarLogCache();
  lib.AplicarLogCache();  // nothing pending: nothing more
  double fin = 0;
  lib.CerrarLog(Now(), fin);
  QStringList textos = Textos(9301);
  textos.sort();
  EXPECT_EQ(textos, (QStringList{"falla", "tres", "uno"}));
}

TEST_F(GnLogErroresTest, LocalListKeysTrimsAndCutsToItsColumn) {
  TDtmGnLibre lib;
  lib.InicLog();
  EXPECT_FALSE(lib.gBoIndErro);
  lib.GrabarLogCli("abc", " x ");
  lib.GrabarLogQ2Cli(QString(5000, 'y'));
  EXPECT_TRUE(lib.gBoIndErro);
  SClientDataSet& t = *lib.CdsRptErrores();
  ASSERT_EQ(t.RecordCount(), 2);
  t.First();
  EXPECT_EQ(t.FieldByName("TXT_ERRO")->AsString(), "<b>abc:</b>  x");
  t.Next();
  EXPECT_EQ(t.FieldByName("TXT_ERRO")->AsString(), QString(1024, 'y'));
  lib.InicLog();
  EXPECT_EQ(lib.CdsRptErrores()->RecordCount(), 0);
}

TEST_F(GnLogErroresTest, ErrorReportShowsTheLocalListThenTheDatabaseLog) {
  TDtmGnLibre lib;
  lib.InicLog("QNMRPCON", 1, 9401, &mConexion, "ADMIN", Date());
  lib.GrabarLogCli(7, "en el cliente");
  lib.GrabarLogQ2("en la base de datos");
  lib.gStTituloRpt = " ";
  Variant v;
  ASSERT_TRUE(lib.RptErroresGetValue("gStTituloReporte", v));
  EXPECT_EQ(VarToStr(v), "Reporte Errores");
  lib.gStTituloRpt = "";
  ASSERT_TRUE(lib.RptErroresGetValue("gStTituloReporte", v));
  EXPECT_EQ(VarToStr(v), "");
  EXPECT_FALSE(lib.RptErroresGetValue("gStDateFormat", v));

  SClientDataSet empresas("CdsGnEmpre", nullptr);
  empresas.SetRemoteServer(&mConexion);
  empresas.SetProviderName("DtsPTemporal");
  empresas.SetCommandText("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1");
  empresas.Open();
  OlvidarArchivosAbiertos();
  const TDatosRptError datos = lib.GenerarRptError(9401, &empresas);
  EXPECT_EQ(datos.textos, (QStringList{"<b>7:</b>  en el cliente", "en la base de datos"}));
  EXPECT_FALSE(datos.nomEmpr.isEmpty());
  // Without a report viewer the report is written as text and opened.
  const auto abiertos = ArchivosAbiertos();
  ASSERT_EQ(abiertos.size(), 1);
  const QString texto = QString::fromUtf8(test::ReadFileBytes(abiertos[0].ruta));
  EXPECT_TRUE(texto.contains("7:  en el cliente\r\nen la base de datos")) << texto.toStdString();
}

TEST(GnBanderas, FlagsAreNumberedPerCompanyAndWrittenToTheFile) {
  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "banderas");
  db.setDatabaseName(test::NewTempDir("banderas") + "/b.sqlite");
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(test::RunSqlScript(db, "db/schema.sql"));
  {
    TDtmGnLibre lib;
    lib.gSmCodigoEmpresa = 3;
    lib.gStCodProg = "QNMRPCON";
    const QString archivo = test::NewTempDir("banderas-txt") + "/sub/banderas.txt";
    lib.InicBanderas(archivo, db, "ADMIN", Date());
    lib.GenerarBandera("contrato 1002");
    lib.GenerarBandera("contrato 1003");
    lib.CerrarBanderas();
    EXPECT_EQ(QString::fromUtf8(test::ReadFileBytes(archivo)), "contrato 1002\r\ncontrato 1003\r\n");
    EXPECT_THROW(lib.GenerarBandera("cerrado"), EGnLogError);
  }
  QSqlQuery q(db);
  ASSERT_TRUE(q.exec("SELECT RMT_FLAG, TXT_FLAG, COD_EMPR FROM GN_DLOGF ORDER BY RMT_FLAG"));
  QStringList filas;
  while (q.next()) filas << q.value(0).toString() + ":" + q.value(1).toString() + ":" + q.value(2).toString();
  EXPECT_EQ(filas, (QStringList{"1:contrato 1002:3", "2:contrato 1003:3"}));
  db.close();
}

}  // namespace
