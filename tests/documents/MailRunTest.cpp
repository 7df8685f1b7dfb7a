// The mail run's job on the demo database, a process runner and a real SMTP
// server on loopback: what is mailed, what is logged, what is recorded as an
// error of the run, what is left behind, and where the contract list ends.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

#include "RunFixture.h"
#include "SmtpTestServer.h"
#include "documents/ContractSelection.h"
#include "documents/MailDelivery.h"
#include "documents/ReportRun.h"
#include "library/GnLogErrores.h"
#include "process/TpvProcesoLocal.h"
#include "util/Paths.h"

namespace quelvo::test {
namespace {

using namespace quelvo::documents;

const QString kOk = QStringLiteral(" : correo enviado con éxito.");

// One mail run through the runner, as the screen runs it.
struct TResultado {
  bool error = false, cancelado = false;
  QString stError;
  QStringList log;      // the mail log's lines
  QStringList errores;  // the run's error list
};

class MailRunTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    // The session a runner takes at its creation.
    gStCodiUsua = "ADMIN";
    gStNombProg = "QNmRpcon";
  }
  void TearDown() override {
    QFile::remove(TSmtpTestServer::DefaultSettingsFile());
    RunFixture::TearDown();
  }

  // Prepares the run of a template over the contracts, then mails them.
  // hook(runner, n) runs before the n-th message (1-based) is handed on.
  TResultado Enviar(int plantilla, const QStringList& contratos,
                    std::function<void(TpvProcesoLocal&, int)> hook = {},
                    std::function<void(TpvProcesoLocal&)> antes = {}) {
    TReportRunInputs inputs;
    inputs.company = 1;
    inputs.templateCode = plantilla;
    inputs.contractStatement = statement = SentenciaContratos(1, contratos);
    inputs.workFolder = work;
    TReportRun run(*dm);
    report::TReport& report = run.Preparar(inputs);

    TpvProcesoLocal proceso;
    proceso.SetConexion(connection.get());
    TEnvioCorreo envio;
    envio.reportId = run.ReportId();
    envio.codigoPlantilla = plantilla;
    int n = 0;
    envio.enviar = [&](const QString& ruta, const VariantArray& solicitud, QString& error) {
      if (hook) hook(proceso, ++n);
      return EnviarPorServidor(*connection, ruta, solicitud, error);
    };
    TResultado r;
    proceso.OnBeforeProceso = antes;
    proceso.OnProcesar = [&](TpvProcesoLocal& p) { ProcesarEnvioCorreo(*dm, p, report, envio); };
    proceso.OnTerminate = [&r](TpvProcesoLocal& p, bool e, bool c) {
      r.error = e;
      r.cancelado = c;
      r.stError = p.StError();
    };
    proceso.Init();
    proceso.pvParams()
        .SetParam("pStAsunto", "Su contrato")
        .SetParam("pStSaludo", "Estimado(a):")
        .SetParam("pStMensaje", "Adjuntamos su documento.");
    proceso.Procesar();
    r.log = dm->gStLogEmail.split("\r\n", Qt::SkipEmptyParts);
    EXPECT_TRUE(dm->gStLogEmail.isEmpty() || dm->gStLogEmail.endsWith("\r\n"));
    SClientDataSet& errores = proceso.pvLog().LogErrores().Tabla();
    for (errores.First(); !errores.Eof(); errores.Next()) r.errores << errores.FieldByName("Mensaje")->AsString();
    // The error report of the run, as "&Errores" shows it.
    TGnLogErrores::SetVisorRptError([](const TDatosRptError& datos) { informe = datos.textos; });
    informe.clear();
    proceso.GenerarReporteErrores(dm->QryGnEmpre, "Reporte de Errores", QString());
    TGnLogErrores::SetVisorRptError(nullptr);
    // Whatever happened, the list holds the whole selection again and no
    // employee's PDF is left.
    EXPECT_EQ(dm->QryNmRpcon->CommandText(), statement);
    EXPECT_TRUE(dm->QryNmRpcon->Active());
    EXPECT_EQ(dm->QryNmRpcon->RecordCount(), contratos.size());
    EXPECT_EQ(FilesIn(CarpetaCorreoPdf()), QStringList());
    return r;
  }

  QString statement;
  static inline QStringList informe;
};

TEST_F(MailRunTest, MailsEachContractAndARefusalEndsTheRunWithErrors) {
  TSmtpTestServer smtp({"--reject", "jcardona@cafeandino.com.co", "--reject", "jcardona78@gmail.com"});
  ASSERT_GT(smtp.Port(), 0);
  smtp.WriteSettings(TSmtpTestServer::DefaultSettingsFile());

  const TResultado r = Enviar(1, {"1001", "1002", "1003"});
  ASSERT_EQ(r.log.size(), 3) << r.log.join('\n').toStdString();
  QStringList log = r.log;
  log.sort();  // the list's own order
  EXPECT_EQ(log[0], "Empleado: 43567890 Contrato: 1001" + kOk);
  EXPECT_EQ(log[1], "Empleado: 52890345 Contrato: 1003" + kOk);
  const QString refused = log[2];
  EXPECT_TRUE(refused.startsWith("Empleado: 79456123 Contrato: 1002 : ")) << refused.toStdString();
  EXPECT_TRUE(refused.contains("550")) << refused.toStdString();
  EXPECT_TRUE(r.error);
  EXPECT_FALSE(r.cancelado);
  EXPECT_EQ(r.stError, TpvProcesoLocal::kErrorTerminado);
  EXPECT_TRUE(r.errores.contains(refused)) << r.errores.join('\n').toStdString();
  EXPECT_TRUE(informe.join('\n').contains("Contrato: 1002")) << informe.join('\n').toStdString();

  const QList<QJsonObject> received = smtp.Received();
  ASSERT_EQ(received.size(), 2);
  const QHash<QString, QString> surnames{{"QNmRpcon_43567890_1001.pdf", "RESTREPO GÓMEZ"},
                                         {"QNmRpcon_52890345_1003.pdf", "PEÑA CASTAÑO"}};
  QStringList names;
  for (const QJsonObject& m : received) {
    QString name;
    const QString text = PdfText(TSmtpTestServer::Attachment(m, &name));
    names << name;
    for (auto s = surnames.begin(); s != surnames.end(); ++s)
      EXPECT_EQ(text.contains(s.value(), Qt::CaseInsensitive), s.key() == name) << name.toStdString() << " " << s.value().toStdString();
    EXPECT_EQ(m["message"].toObject()["subject"].toString(), "Su contrato");
  }
  names.sort();
  EXPECT_EQ(names, (QStringList{"QNmRpcon_43567890_1001.pdf", "QNmRpcon_52890345_1003.pdf"}));
}

TEST_F(MailRunTest, CancellationStopsBeforeTheNextContract) {
  TSmtpTestServer smtp;
  ASSERT_GT(smtp.Port(), 0);
  smtp.WriteSettings(TSmtpTestServer::DefaultSettingsFile());
  // At the first contract: asked for before the job starts.
  TResultado r = Enviar(1, {"1001", "1002", "1003"}, {}, [](TpvProcesoLocal& p) { p.Cancelar(); });
  EXPECT_TRUE(r.cancelado);
  EXPECT_FALSE(r.error);
  EXPECT_TRUE(r.log.isEmpty());
  EXPECT_EQ(smtp.Count(), 0);
  // At the second: asked for while the first is mailed.
  r = Enviar(1, {"1001", "1002", "1003"}, [](TpvProcesoLocal& p, int n) {
    if (n == 1) p.Cancelar();
  });
  EXPECT_TRUE(r.cancelado);
  EXPECT_EQ(r.log, QStringList{"Empleado: 43567890 Contrato: 1001" + kOk});
  EXPECT_EQ(smtp.Count(), 1);
}

TEST_F(MailRunTest, AFailedUploadEndsTheRunAndLeavesNoPdf) {
  TSmtpTestServer smtp;
  ASSERT_GT(smtp.Port(), 0);
  smtp.WriteSettings(TSmtpTestServer::DefaultSettingsFile());
  // The server's received folder turns into a file before the second
  // upload: the store refuses it.
  const QString recibidos = sSettings->fileStoreRoot + "/Recibidos";
  const TResultado r = Enviar(1, {"1001", "1002", "1003"}, [&](TpvProcesoLocal&, int n) {
    if (n != 2) return;
    QDir(recibidos).removeRecursively();
    WriteFileBytes(recibidos, "no es una carpeta");
  });
  QFile::remove(recibidos);
  EXPECT_TRUE(r.error);
  EXPECT_EQ(r.log, QStringList{"Empleado: 43567890 Contrato: 1001" + kOk});
  EXPECT_EQ(smtp.Count(), 1);
  ASSERT_FALSE(r.errores.isEmpty());
  EXPECT_TRUE(r.errores.last().startsWith("Error General del proceso: Error al enviar el PDF al servidor: "))
      << r.errores.join('\n').toStdString();
}

TEST_F(MailRunTest, EachEmployeeGetsOnlyTheirOwnExpiryNotices) {
  TSmtpTestServer smtp;
  ASSERT_GT(smtp.Port(), 0);
  smtp.WriteSettings(TSmtpTestServer::DefaultSettingsFile());
  const TResultado r = Enviar(7, {"1006", "1021"});
  EXPECT_FALSE(r.error) << r.errores.join('\n').toStdString();
  const QList<QJsonObject> received = smtp.Received();
  ASSERT_EQ(received.size(), 2) << r.log.join('\n').toStdString();
  const QString first = PdfText(TSmtpTestServer::Attachment(received[0]));
  const QString second = PdfText(TSmtpTestServer::Attachment(received[1]));
  EXPECT_TRUE(first.contains("RAMÍREZ HOYOS"));
  EXPECT_FALSE(first.contains("SUÁREZ MONTOYA"));
  EXPECT_TRUE(second.contains("SUÁREZ MONTOYA"));
  EXPECT_FALSE(second.contains("RAMÍREZ HOYOS"));
}

TEST_F(MailRunTest, APdfThatCannotBeMadeKeepsItsMessageAndRecordsItsCause) {
  TSmtpTestServer smtp;
  ASSERT_GT(smtp.Port(), 0);
  smtp.WriteSettings(TSmtpTestServer::DefaultSettingsFile());
  // The PDF folder is a file: the export cannot write there.
  const QString folder = CarpetaCorreoPdf();
  QDir(folder).removeRecursively();
  WriteFileBytes(folder.chopped(1), "no es una carpeta");
  const TResultado r = Enviar(1, {"1001", "1002"});
  QFile::remove(folder.chopped(1));
  QDir().mkpath(folder);
  EXPECT_TRUE(r.error);
  EXPECT_TRUE(r.log.isEmpty());
  ASSERT_EQ(r.errores.size(), 2) << r.errores.join('\n').toStdString();
  EXPECT_TRUE(r.errores[0].startsWith("Error generando PDF. Contrato 1001: ")) << r.errores[0].toStdString();
  EXPECT_GT(r.errores[0].size(), QString("Error generando PDF. Contrato 1001: ").size());
  EXPECT_EQ(r.errores[1], "Error General del proceso: Error generando PDF.");
}

TEST_F(MailRunTest, TheListNarrowedToAContractHoldsItAloneWhateverItsNumberHolds) {
  SClientDataSet& lista = *dm->QryNmRpcon;
  lista.Close();
  lista.SetCommandText(SentenciaContratos(1, {"1002"}));
  lista.Open();
  ASSERT_EQ(lista.RecordCount(), 1);
  const double empleado = lista.FieldByName("COD_EMPL")->AsFloat();
  // The whole company's list, narrowed by bound values: a quote in the
  // number is only a character of the value, never of the statement.
  const QString seleccion = SentenciaContratos(1);
  for (const auto& [numero, filas] : {std::pair{QString("1002"), 1}, {QString("08'15"), 0}, {QString("1002' OR '1'='1"), 0}}) {
    lista.Close();
    AcotarAContrato(lista, seleccion, empleado, numero);
    lista.Open();
    EXPECT_EQ(lista.RecordCount(), filas) << numero.toStdString();
    if (filas) EXPECT_EQ(lista.FieldByName("NRO_CONT")->AsString().trimmed(), numero);
  }
  EXPECT_TRUE(SentenciaContrato(seleccion).endsWith("\nAND C.COD_EMPL = :P_COD_EMPL\nAND C.NRO_CONT = :P_NRO_CONT\n"));
}

TEST(MailRunTexts, LogLineAndSettings) {
  EXPECT_EQ(LineaBitacoraCorreo(1020456789.0, "1005  ", true, QString()),
            "Empleado: 1020456789 Contrato: 1005 : correo enviado con éxito.");
  EXPECT_EQ(LineaBitacoraCorreo(7712345.0, "C-9", false, "Buzón lleno"), "Empleado: 7712345 Contrato: C-9 : Buzón lleno");

  const TAjustesCorreo a = LeerTextoAjustes(TextoAjustesCorreo(3, "Renovación\r\n[OTRA]"), "Cuerpo");
  EXPECT_EQ(a.saludo, 3);
  EXPECT_EQ(a.asunto, "Renovación  [OTRA]");
  EXPECT_EQ(a.mensaje, "Cuerpo");
  EXPECT_EQ(LeerTextoAjustes("[correo]\nsaludo = -1\n", "").saludo, -1);
  EXPECT_EQ(LeerTextoAjustes("", "").saludo, -1);
}

}  // namespace
}  // namespace quelvo::test
