// The mail run driven through the process screen (offscreen): "Envio por
// correo PDF" checked, the mail dialog answered, a real SMTP server on
// loopback; the end message, the mail log opened, "&Errores", the progress
// page's "Cancelar", and the settings saved back on the server.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "GuiSupport.h"
#include "SmtpTestServer.h"
#include "capture/Captura.h"
#include "common/ForwardingServer.h"
#include "contracts/DNmRpcon.h"
#include "merge/MergeValues.h"
#include "documents/ContractSelection.h"
#include "documents/MailDelivery.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "library/GnLogErrores.h"
#include "library/TDtmGnLibre.h"
#include "process/TpvProcesoLocal.h"
#include "screen/UMensaje.h"
#include "screen/UNmRpcon.h"
#include "TestDatabase.h"
#include "server/EmbeddedServer.h"
#include "util/DateTime.h"
#include "util/Paths.h"

using namespace quelvo;
using test::AlAbrirModal;
using test::TSmtpTestServer;

namespace {

// The demo server, with LeerArchivoIni refused as a server without access
// to its settings refuses it.
class TSinAjustes : public test::TForwardingServer {
 public:
  using TForwardingServer::TForwardingServer;
  // Replaces a single remote function: a nonzero result together with an error text reports the
  // failure. The other calls go on to the wrapped server, so the screen works normally up to the
  // point where it asks for the mail settings.
  int ExecRemoteFunction(const QString& name, const VariantArray& in, VariantArray& out, QString& error) override {
    if (name == "LeerArchivoIni") {
      error = "Sin acceso a la configuración de correo";
      return 1;
    }
    return TForwardingServer::ExecRemoteFunction(name, in, out, error);
  }
};

// One end message as the screen would have shown it. The fixture collects them in fin, so tests
// can check how many there were as well as their text and icon.
struct TMensajeFinal {
  QString titulo, texto;
  QMessageBox::Icon icono = QMessageBox::NoIcon;
};

class MailRunScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One server is shared by the tests of the suite, so settings saved by one test are still
    // there for the next. release() hands ownership to sServer, which TearDownTestSuite deletes.
    sServer = CreateEmbeddedServer(test::FreshServerSettings(test::NewTempDir("correo-pantalla"), true)).release();
    // The merge clock is global. It is fixed here so that merged dates do not depend on the day of
    // the run, and it is reset when the suite ends.
    merge::SetMergeClock([] { return EncodeDateTime(2026, 11, 20, 9, 15, 0); });
  }
  static void TearDownTestSuite() {
    merge::SetMergeClock(nullptr);
    delete sServer;
    sServer = nullptr;
  }
  void SetUp() override {
    // The session values are globals, so they are reset before this test's user and company are
    // set.
    ResetSession();
    gStParUsu = "demo";
    gStParEmp = "1";
    Application()->ClearErrors();
    // The handler captures this fixture, so TearDown has to remove it before the object goes away.
    Application()->SetErrorDisplay([this](const QString& m) { errors << m; });
    // Both the list of opened files and the mail log outlive a test. Leftovers would upset the
    // checks that count log lines and opened files.
    OlvidarArchivosAbiertos();
    QFile::remove(RutaBitacoraCorreo());
    dm = new TDtmNmRpcon();
    lib = new TDtmGnLibre();
    screen = new TFrmNmRpcon(dm, lib);
    // The screen gets the shared server before FormCreate runs, so anything it asks for while
    // being created is answered by the test server.
    screen->DCOMCnction->SetSharedServer(sServer);
    captura = new TCaptura;
    captura->InstalarComoCaptura();
    screen->FormCreate(screen);
    // End messages are recorded in place of being displayed, which leaves no message box waiting
    // for an answer.
    screen->MostrarMensaje = [this](const QString& t, const QString& x, QMessageBox::Icon i) { fin << TMensajeFinal{t, x, i}; };
    screen->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The screen goes first because it was built with pointers to dm and lib.
    delete screen;
    delete captura;
    delete lib;
    delete dm;
    Application()->SetErrorDisplay(nullptr);
    QFile::remove(TSmtpTestServer::DefaultSettingsFile());
  }

  // Company 1, template 1, the three contracts, mail checked.
  void Elegir() {
    // indexOf gives -1 for a code that is not in the list, and the ASSERT stops before that value
    // reaches the combo box. It leaves just this helper, though, and the calling test continues.
    const int i = int(screen->cmbEmpresa->Codigos().indexOf("1"));
    ASSERT_GE(i, 0);
    screen->cmbEmpresa->setCurrentIndex(i);
    screen->EdtCodTrep->setText("1");
    statement = documents::SentenciaContratos(1, {"1001", "1002", "1003"});
    // The data set is closed before its statement is changed and then opened again, so that it
    // holds the three contracts when the Accept button's state is worked out.
    SClientDataSet* list = dm->QryNmRpcon;
    list->Close();
    list->SetCommandText(statement);
    list->Open();
    screen->HabilitarAceptar();
    screen->chkEnvioCorreo->setChecked(true);
    ASSERT_TRUE(screen->BitBtnAcepta->isEnabled());
  }
  // Answers the mail dialog with a subject, a greeting typed (not chosen)
  // and a body, then presses Accept.
  void Aceptar() {
    // The answer is prepared before the click because the dialog opens while mouseClick is still
    // running. Set up afterwards, it would come too late to close the dialog.
    AlAbrirModal<TFrmMensaje>([](TFrmMensaje* d) {
      d->edtAsunto->setText("Su contrato");
      d->QsCmbSaludo->setEditText("Querido equipo");
      d->mmoMensaje->setPlainText("Adjuntamos su documento.");
      d->btnAceptar->click();
    });
    QTest::mouseClick(screen->BitBtnAcepta, Qt::LeftButton);
  }
  // Clicks "Cancelar" once the runner reports the n-th contract.
  void CancelarEn(int n) {
    // Call this before Aceptar, since the run takes place inside that click. An interval of 0
    // checks whenever events are processed. The screen owns the timer, so it is released even if
    // the run never reaches contract n.
    auto* timer = new QTimer(screen);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [this, timer, n]() {
      // The runner pointer is null until a run has started, so it is tested before its progress is
      // read.
      if (!screen->gpvProcesoLocal || screen->gpvProcesoLocal->RegistrosAvance() < n || !screen->btn1->isVisible()) return;
      // Stopped before clicking, so that events processed during the click cannot press the button
      // a second time.
      timer->stop();
      QTest::mouseClick(screen->btn1, Qt::LeftButton);
    });
    timer->start();
  }
  QStringList MailLog() const {
    QString text = QString::fromUtf8(test::ReadFileBytes(RutaBitacoraCorreo()));
    // The byte order mark would otherwise stick to the first line. Skipping empty parts keeps the
    // final line break from counting as a line.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text.split("\r\n", Qt::SkipEmptyParts);
  }

  static inline IAppServer* sServer = nullptr;
  TDtmNmRpcon* dm = nullptr;
  TDtmGnLibre* lib = nullptr;
  TFrmNmRpcon* screen = nullptr;
  TCaptura* captura = nullptr;
  QStringList errors;
  QList<TMensajeFinal> fin;
  QString statement;
};

TEST_F(MailRunScreenTest, MailsTheSelectionAndAServersRefusalEndsWithErrors) {
  // Both refused addresses have to belong to contract 1002: if one of them got through, that
  // contract would not be logged as refused.
  TSmtpTestServer smtp({"--reject", "jcardona@cafeandino.com.co", "--reject", "jcardona78@gmail.com"});
  ASSERT_GT(smtp.Port(), 0);
  smtp.WriteSettings(TSmtpTestServer::DefaultSettingsFile());
  Elegir();
  Aceptar();
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

  ASSERT_EQ(fin.size(), 1);
  EXPECT_EQ(fin[0].titulo, "Reportes de Contratación");
  // Just the beginning is compared, because the running time that follows differs from run to run.
  EXPECT_TRUE(fin[0].texto.startsWith("Proceso terminado con errores.\rTiempo de Ejecución: ")) << fin[0].texto.toStdString();
  EXPECT_EQ(fin[0].icono, QMessageBox::Critical);

  // Two messages, each with its employee's PDF and the typed greeting sent
  // as "Señor(a)".
  const QList<QJsonObject> received = smtp.Received();
  ASSERT_EQ(received.size(), 2);
  // Maps an attachment name, made of the employee and contract numbers, to text its PDF must
  // contain. This catches a PDF sent under another employee's name.
  const QHash<QString, QString> surnames{{"QNmRpcon_43567890_1001.pdf", "RESTREPO GÓMEZ"},
                                         {"QNmRpcon_52890345_1003.pdf", "PEÑA CASTAÑO"}};
  QStringList names;
  for (const QJsonObject& m : received) {
    QString name;
    QProcess p;
    // Needs the pdftotext program on the machine; the dash sends the text to standard output. If
    // it cannot be started the output is empty and the check below fails.
    p.start("pdftotext", {TSmtpTestServer::Attachment(m, &name), "-"});
    p.waitForFinished(30000);
    names << name;
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(surnames.value(name, "?"), Qt::CaseInsensitive))
        << name.toStdString();
    EXPECT_TRUE(m["message"].toObject()["body"].toString().startsWith("Señor(a)"));
  }
  // Sorted so that the comparison does not depend on the order in which the messages arrived.
  names.sort();
  EXPECT_EQ(names, (QStringList{"QNmRpcon_43567890_1001.pdf", "QNmRpcon_52890345_1003.pdf"}));

  // The mail log, written and opened in the text editor, lists the refusal.
  const QStringList log = MailLog();
  // Three lines for three contracts: two sent and one refused.
  ASSERT_EQ(log.size(), 3) << log.join('\n').toStdString();
  const QStringList refused = log.filter("Empleado: 79456123 Contrato: 1002 : ");
  ASSERT_EQ(refused.size(), 1) << log.join('\n').toStdString();
  EXPECT_EQ(log.filter(" : correo enviado con éxito.").size(), 2);
  ASSERT_EQ(ArchivosAbiertos().size(), 1);
  EXPECT_EQ(ArchivosAbiertos()[0].ruta, RutaBitacoraCorreo());
  EXPECT_TRUE(ArchivosAbiertos()[0].comoTexto);

  // "&Errores" stays enabled and its report lists the refusal.
  EXPECT_TRUE(screen->btnErrores->isEnabled());
  QStringList informe;
  // The report viewer is replaced by one that copies the texts into a local list. It must be reset
  // after the click, because the lambda refers to that list.
  TGnLogErrores::SetVisorRptError([&informe](const TDatosRptError& d) { informe = d.textos; });
  QTest::mouseClick(screen->btnErrores, Qt::LeftButton);
  TGnLogErrores::SetVisorRptError(nullptr);
  // The employee prefix is cut from the log line, so the report is searched from "Contrato: 1002"
  // onwards.
  EXPECT_TRUE(informe.join('\n').contains(refused[0].mid(QString("Empleado: 79456123 ").size())))
      << informe.join('\n').toStdString();

  // Back in selection mode on the whole selection, nothing left behind, the
  // settings saved with the greeting unselected.
  EXPECT_FALSE(screen->btn1->isVisible());
  EXPECT_EQ(screen->PgeProceso->currentWidget(), screen->TbsRegistros);
  EXPECT_EQ(dm->QryNmRpcon->CommandText(), statement);
  EXPECT_EQ(dm->QryNmRpcon->RecordCount(), 3);
  // The PDFs made for the messages have to be removed from their folder by the end of the run.
  EXPECT_EQ(QDir(CarpetaCorreoPdf()).entryList(QDir::Files), QStringList());
  EXPECT_FALSE(dm->gBoEjecutandoPlantilla);
  const documents::TAjustesCorreo saved = documents::LeerAjustesCorreo(*screen->DCOMCnction, 1);
  EXPECT_EQ(saved.saludo, -1);
  EXPECT_EQ(saved.asunto, "Su contrato");
  EXPECT_EQ(saved.mensaje, "Adjuntamos su documento.");
}

TEST_F(MailRunScreenTest, CancelarStopsTheRunAndTheMailLogIsStillWritten) {
  // Cancelling at the first contract leaves an empty log and a message without a running time.
  // Cancelling at the second, after the first was refused, leaves one log line and a message with
  // the time and the error ending.
  struct Case {
    int at;             // the contract at which "Cancelar" is pressed
    bool refuseFirst;   // the first contract's addresses are refused
    int log;            // lines of the mail log
    const char* text;   // the end message
  } cases[] = {{1, false, 0, "Proceso Cancelado."},
               {2, true, 1, "Proceso Cancelado.\rTiempo de Ejecución: "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    QStringList options;
    if (c.refuseFirst) options << "--reject" << "mrestrepo@cafeandino.com.co" << "--reject" << "mrestrepo72@hotmail.com";
    TSmtpTestServer smtp(options);
    ASSERT_GT(smtp.Port(), 0);
    smtp.WriteSettings(TSmtpTestServer::DefaultSettingsFile());
    // Both cases run on the same screen, so the messages and opened files of the first are cleared
    // before the second is counted.
    fin.clear();
    OlvidarArchivosAbiertos();
    Elegir();
    CancelarEn(c.at);
    Aceptar();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Nothing is delivered in either case: the first run stops before a message goes out, and in
    // the second the one contract already handled was refused.
    EXPECT_EQ(smtp.Count(), 0);
    ASSERT_EQ(fin.size(), 1);
    if (c.refuseFirst) {
      EXPECT_TRUE(fin[0].texto.startsWith(c.text)) << fin[0].texto.toStdString();
      EXPECT_TRUE(fin[0].texto.endsWith("\r" + QString::fromLatin1(TpvProcesoLocal::kErrorTerminado)));
    } else {
      EXPECT_EQ(fin[0].texto, c.text);
    }
    // The errors of a cancelled run can still be looked at.
    EXPECT_EQ(screen->btnErrores->isEnabled(), c.refuseFirst);
    EXPECT_EQ(MailLog().size(), c.log);
    // Unlike a run that finishes, a cancelled one does not open the mail log, even when it holds a
    // refusal.
    EXPECT_TRUE(ArchivosAbiertos().isEmpty());
    EXPECT_EQ(dm->QryNmRpcon->RecordCount(), 3);
    EXPECT_TRUE(screen->BitBtnAcepta->isEnabled());
  }
}

TEST_F(MailRunScreenTest, ACancelledDialogMailsNothingAndSavesNothing) {
  TSmtpTestServer smtp;
  ASSERT_GT(smtp.Port(), 0);
  smtp.WriteSettings(TSmtpTestServer::DefaultSettingsFile());
  // The settings are read beforehand and compared afterwards instead of with a fixed text, because
  // an earlier test may have saved its own subject on the shared server.
  const documents::TAjustesCorreo before = documents::LeerAjustesCorreo(*screen->DCOMCnction, 1);
  Elegir();
  AlAbrirModal<TFrmMensaje>([](TFrmMensaje* d) {
    d->edtAsunto->setText("Otro asunto");
    d->btnCancelar->click();
  });
  QTest::mouseClick(screen->BitBtnAcepta, Qt::LeftButton);
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_TRUE(fin.isEmpty());
  EXPECT_EQ(smtp.Count(), 0);
  EXPECT_EQ(documents::LeerAjustesCorreo(*screen->DCOMCnction, 1).asunto, before.asunto);
  EXPECT_FALSE(dm->gBoEjecutandoPlantilla);
  EXPECT_TRUE(screen->BitBtnAcepta->isEnabled());
}

TEST_F(MailRunScreenTest, AFailureToReadTheMailSettingsIsShown) {
  TSinAjustes server(sServer);
  // The screen must be given the shared server again at the end of the test: this one is a local
  // object, gone before TearDown deletes the screen.
  screen->DCOMCnction->SetSharedServer(&server);
  Elegir();
  // A dialog that opens anyway is closed, and noted.
  bool dialog = false;
  // A dialog opened by the click would block the test in its own event loop. The timer keeps
  // firing inside that loop, so it can close the dialog and let the test fail normally.
  QTimer watcher;
  watcher.setInterval(10);
  QObject::connect(&watcher, &QTimer::timeout, [&dialog]() {
    if (auto* d = qobject_cast<TFrmMensaje*>(QApplication::activeModalWidget())) {
      dialog = true;
      d->reject();
    }
  });
  watcher.start();
  QTest::mouseClick(screen->BitBtnAcepta, Qt::LeftButton);
  QApplication::processEvents();
  // Compared as a whole list: exactly one error, made of the screen's own text followed by the
  // reason the server gave.
  EXPECT_EQ(errors, QStringList{"No se pudo leer la configuración de correo de la empresa: "
                                "Sin acceso a la configuración de correo"});
  EXPECT_FALSE(dialog);
  EXPECT_FALSE(dm->gBoEjecutandoPlantilla);
  EXPECT_TRUE(screen->BitBtnAcepta->isEnabled());
  screen->DCOMCnction->SetSharedServer(sServer);
}

TEST_F(MailRunScreenTest, ADebugRequestSavesTheRunsTrace) {
  TSmtpTestServer smtp;
  ASSERT_GT(smtp.Port(), 0);
  smtp.WriteSettings(TSmtpTestServer::DefaultSettingsFile());
  const QString request = CarpetaTrabajoLog() + "QNmRpcon.bgr", trace = CarpetaTrabajoLog() + "QNmRpcon.log";
  // An old trace is removed first, so the file found at the end must come from this run.
  QFile::remove(trace);
  // The request is an empty file, so its presence alone asks for the trace.
  test::WriteFileBytes(request, QByteArray());
  Elegir();
  // Cancelling at the first contract keeps the run short and puts the text into the trace that the
  // last check looks for.
  CancelarEn(1);
  Aceptar();
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_FALSE(QFile::exists(request));  // taken by the run
  ASSERT_TRUE(QFile::exists(trace));
  EXPECT_TRUE(QString::fromUtf8(test::ReadFileBytes(trace)).contains("Proceso Cancelado"));
}

}  // namespace
