#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ServerFixture.h"
#include "util/DateTime.h"

using namespace quelvo;
using quelvo::test::DemoServerTest;

namespace {

TEST_F(DemoServerTest, MailSettingsAreKeptPerCompany) {
  VariantArray out;
  QString error;
  ASSERT_EQ(Server().ExecRemoteFunction("LeerArchivoIni", {1}, out, error), 0) << error.toStdString();
  ASSERT_EQ(out.size(), 2);
  EXPECT_TRUE(VarToStr(out[0]).contains("[CORREO]"));

  const QString ini = "[CORREO]\r\nSaludo=2\r\nAsunto=Su certificado laboral\r\n";
  ASSERT_EQ(Server().ExecRemoteFunction("GuardarArchivoIni", {2, ini, "Cordial saludo, adjuntamos su constancia."}, out, error), 0)
      << error.toStdString();
  ASSERT_EQ(Server().ExecRemoteFunction("LeerArchivoIni", {2}, out, error), 0);
  EXPECT_EQ(VarToStr(out[0]), ini);
  EXPECT_EQ(VarToStr(out[1]), "Cordial saludo, adjuntamos su constancia.");
  // The other company's settings are untouched.
  ASSERT_EQ(Server().ExecRemoteFunction("LeerArchivoIni", {1}, out, error), 0);
  EXPECT_TRUE(VarToStr(out[0]).contains("Documentos de su contrato"));

  // A company without settings reads empty texts; an unknown company cannot store any.
  ASSERT_EQ(Server().ExecRemoteFunction("LeerArchivoIni", {3}, out, error), 0);
  EXPECT_EQ(VarToStr(out[0]), "");
  EXPECT_NE(Server().ExecRemoteFunction("GuardarArchivoIni", {99, ini, ""}, out, error), 0);
  EXPECT_EQ(error, "La empresa 99 no existe");
  EXPECT_NE(Server().ExecRemoteFunction("FuncionInventada", {}, out, error), 0);
  EXPECT_EQ(error, "Función remota desconocida: FuncionInventada");
}

TEST_F(DemoServerTest, EjecutarSqlBindsValuesInOrderOfFirstUse) {
  Variant out;
  QString error;
  const QString insert =
      " INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, RES_RGPR, DES_RGPR, FEC_RGPR, NUM_RGPR) "
      " VALUES (:PIN_RMT_IPRO, :PSM_COD_EMPR, 79456123, 'JORGE IVÁN CARDONA', 3, :PST_COD_USUA, :PST_COD_PROG, 'N', 'Generando', :PDT_FEC, 10) ";
  for (const char* user : {"ADMIN", "OTRO"})
    ASSERT_EQ(VarToInt(Server().EjecutarSQL(VarFromArray({insert, 777, 1, user, "QNMRPCON", VarFromDate(46380.5)}), out, error)), 1)
        << error.toStdString();
  // The progress provider's own statement: null program and user match every row.
  TServerResult r = Server().OpenProvider("DtsPGnRgpro", "",
                                          {{"PSM_COD_EMPR", 1, TFieldType::ftSmallint},
                                           {"PIN_RMT_IPRO", 777, TFieldType::ftInteger},
                                           {"PST_COD_PROG", VarNull(), TFieldType::ftString},
                                           {"PST_COD_USUA", VarNull(), TFieldType::ftString}});
  ASSERT_EQ(r.rows.size(), 2);
  EXPECT_DOUBLE_EQ(VarToDate(r.rows[0][r.FieldIndex("FEC_RGPR")]), 46380.5);

  // The cleanup statement of a run: each name used twice, values given once.
  const QString del = " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND "
                      "       (UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) "
                      " AND (COD_EMPR = :PSM_COD_EMPR) ";
  ASSERT_EQ(VarToInt(Server().EjecutarSQL(VarFromArray({del, 1, 777, "admin", "qnmrpcon"}), out, error)), 1) << error.toStdString();
  EXPECT_EQ(VarToInt(out), 1);
  r = Server().OpenProvider("DtsPGnRgpro", "", {{"PSM_COD_EMPR", 1, TFieldType::ftSmallint}, {"PIN_RMT_IPRO", 777, TFieldType::ftInteger},
                                                {"PST_COD_PROG", VarNull(), TFieldType::ftString}, {"PST_COD_USUA", VarNull(), TFieldType::ftString}});
  EXPECT_EQ(r.rows.size(), 1);

  // Failures: result 0 and the database's message.
  EXPECT_EQ(VarToInt(Server().EjecutarSQL(VarFromArray({"DELETE FROM TABLA_QUE_NO_EXISTE"}), out, error)), 0);
  EXPECT_TRUE(error.contains("TABLA_QUE_NO_EXISTE")) << error.toStdString();
  EXPECT_EQ(VarToInt(Server().EjecutarSQL(VarFromArray({del, 1}), out, error)), 0);
  EXPECT_TRUE(error.contains("espera 4 valores")) << error.toStdString();
}

TEST_F(DemoServerTest, ErrorLogAppendRunsInBothDialectForms) {
  Variant out;
  QString error;
  const QString insert = " INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) "
                         " VALUES (:U, :H, 'A', :E, :L, :U, 'QNMRPCON', :H, 0, :T) ";
  ASSERT_EQ(VarToInt(Server().EjecutarSQL(VarFromArray({insert, "ADMIN", VarFromDate(46380.0), 1, 4242, "primero"}), out, error)), 1)
      << error.toStdString();
  for (const QString& expr : {QString("CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO"),
                              QString("TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO")}) {
    const QString update = " UPDATE GN_DLOGE SET  TXT_ERRO = " + expr + "  WHERE COD_EMPR = :PSM_COD_EMPR    AND RMT_LOGP = :PIN_RMT_LOGP ";
    ASSERT_EQ(VarToInt(Server().EjecutarSQL(VarFromArray({update, "siguiente", 1, 4242}), out, error)), 1) << error.toStdString();
  }
  const TServerResult r = Server().OpenProvider("DtsPGnDloge", "", {{"PSM_COD_EMPR", 1, TFieldType::ftSmallint},
                                                                    {"PIN_RMT_LOGP", 4242, TFieldType::ftInteger},
                                                                    {"PST_COD_PROG", "QNmRpcon", TFieldType::ftString}});
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_EQ(VarToStr(r.rows[0][r.FieldIndex("TXT_ERRO")]), "primero\r\nsiguiente\r\nsiguiente");
}

TEST_F(DemoServerTest, PoliticalDivisionNames) {
  Variant out;
  QString error;
  ASSERT_EQ(VarToInt(Server().DiviPol(VarFromArray({57, 11, 1, 2}), out, error)), 0) << error.toStdString();
  EXPECT_EQ(VarToArray(out), VariantArray({"COLOMBIA", "BOGOTÁ D.C.", "BOGOTÁ D.C.", "CHAPINERO"}));
  ASSERT_EQ(VarToInt(Server().DiviPol(VarFromArray({58, 15, 9, VarNull()}), out, error)), 0);
  EXPECT_EQ(VarToArray(out), VariantArray({"VENEZUELA", "MIRANDA", "NO EXISTE", ""}));
}

TEST_F(DemoServerTest, DaysWorkedAndAverageSalaryComeFromTheContract) {
  Variant out;
  QString error;
  // A contract running all year: 360 commercial days up to 30 November 2026.
  const double nov30 = FromQDate(QDate(2026, 11, 30));
  ASSERT_EQ(VarToInt(Server().EjecutarPNmDiasTrabajados(VarFromArray({79456123.0, "1002", VarFromDate(nov30), 0, 0}), out, error)), 0)
      << error.toStdString();
  EXPECT_DOUBLE_EQ(VarToDouble(VarToArray(out)[0]), 360.0);
  // A contract that started on 19 January 2026: 19 Jan .. 30 Nov = 312 commercial days.
  ASSERT_EQ(VarToInt(Server().EjecutarPNmDiasTrabajados(VarFromArray({1098765432.0, "1008", VarFromDate(nov30), 0, 0}), out, error)), 0);
  EXPECT_DOUBLE_EQ(VarToDouble(VarToArray(out)[0]), 312.0);
  // Unknown contract: result 1 and a message.
  EXPECT_EQ(VarToInt(Server().EjecutarPNmDiasTrabajados(VarFromArray({1.0, "X", VarFromDate(nov30), 0, 0}), out, error)), 1);
  EXPECT_TRUE(error.contains("No existe el contrato"));

  VariantArray avg;
  // Fixed pay only (salary 14.200.000 plus fixed concept 400.000), every month accrued.
  ASSERT_EQ(Server().ExecRemoteFunction("CalcularSueldoPromedio2", {1, 79456123.0, "1002"}, avg, error), 0) << error.toStdString();
  EXPECT_NEAR(VarToDouble(avg[0]), 14600000.0, 1.0);
  // Variable pay raises the average above the basic salary.
  ASSERT_EQ(Server().ExecRemoteFunction("CalcularSueldoPromedio2", {1, 1098765432.0, "1008"}, avg, error), 0);
  EXPECT_GT(VarToDouble(avg[0]), 4200000.0 + 400000.0);
  // Salary and overtime count; the transport allowance does not.
  const TServerResult pay = Server().OpenProvider(
      "DtsPTemporal",
      "SELECT SUM(VAL_ACUM) FROM NM_ACUMU WHERE COD_EMPR = 1 AND COD_EMPL = 1022345678 AND NRO_CONT = '1026' AND COD_CONC IN (1, 5, 6)",
      {});
  ASSERT_EQ(Server().ExecRemoteFunction("CalcularSueldoPromedio2", {1, 1022345678.0, "1026"}, avg, error), 0);
  EXPECT_NEAR(VarToDouble(avg[0]), VarToDouble(pay.rows[0][0]) / 360.0 * 30.0, 0.01);
  EXPECT_NE(Server().ExecRemoteFunction("CalcularSueldoPromedio2", {1, 1.0, "NADA"}, avg, error), 0);
}

TEST_F(DemoServerTest, MailGoesToTheOutboxWithThePdfAttached) {
  Variant reply;
  const QByteArray pdf = "%PDF-1.4\n% contrato de prueba\n%%EOF\n";
  ASSERT_EQ(VarToInt(Server().Generic(VarFromArray({"PutFile", "QNmRpcon_52890345_1003.pdf", "", pdf}), reply)), 0);
  VariantArray out;
  QString error;
  ASSERT_EQ(Server().ExecRemoteFunction("EnvioCorreo",
                                        {1, "ADMIN", "Apreciada Diana:", "Documentos de su contrato", "Adjuntamos su contrato.",
                                         "dpena@cafeandino.com.co", "diana.pena@gmail.com ", "QNmRpcon_52890345_1003.pdf"},
                                        out, error),
            0)
      << error.toStdString();
  const QStringList files = QDir(Settings().outboxDir).entryList({"*.eml"}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  const QByteArray eml = quelvo::test::ReadFileBytes(Settings().outboxDir + "/" + files[0]);
  EXPECT_TRUE(eml.contains("To: dpena@cafeandino.com.co, diana.pena@gmail.com"));
  EXPECT_TRUE(eml.contains("From: gestionhumana@cafeandino.com.co") || eml.contains("<gestionhumana@cafeandino.com.co>"));
  EXPECT_TRUE(eml.contains(pdf.toBase64().left(40)));
  EXPECT_TRUE(eml.contains("filename=\"QNmRpcon_52890345_1003.pdf\""));
  // The received copy is not kept once the message holds it.
  EXPECT_NE(VarToInt(Server().Generic(VarFromArray({"GetFile", "Recibidos\\QNmRpcon_52890345_1003.pdf"}), reply)), 0);

  // Refusals: no address, a header-breaking address, a PDF that never arrived.
  EXPECT_NE(Server().ExecRemoteFunction("EnvioCorreo", {1, "ADMIN", "", "A", "B", "", "", "x.pdf"}, out, error), 0);
  EXPECT_EQ(error, "El empleado no tiene dirección de correo electrónico");
  EXPECT_NE(Server().ExecRemoteFunction("EnvioCorreo", {1, "ADMIN", "", "A", "B", "a@b.co\r\nBcc: x@y.co", "", "x.pdf"}, out, error), 0);
  EXPECT_TRUE(error.contains("no es válida"));
  EXPECT_NE(Server().ExecRemoteFunction("EnvioCorreo", {1, "ADMIN", "", "A", "B", "a@b.co", "", "nunca.pdf"}, out, error), 0);
  EXPECT_TRUE(error.contains("no ha sido recibido"));
  EXPECT_EQ(QDir(Settings().outboxDir).entryList({"*.eml"}, QDir::Files).size(), 1);
}

TEST_F(DemoServerTest, ProgramPathsAndServerDate) {
  Variant out;
  EXPECT_EQ(VarToInt(Server().BuscarPathProgramaArreglo(VarFromArray({"\"QNmPacnt\"", "\"QNoExiste\""}), "admin secreto 1A", "A",
                                                        "admin", out)),
            0);
  EXPECT_EQ(VarToStr(VarToArray(out)[0]), "\"QNmPacnt.opql\",\"\"");
  const double before = Now();
  const double server = VarToDate(Server().BuscarFechaServidor());
  EXPECT_NEAR(server, before, 1.0 / 86400 * 5);
}

}  // namespace
