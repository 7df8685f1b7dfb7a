// The process screen on the demo database, driven as a user drives it:
// company, kind, template code typed and picked from the lookup list,
// contracts chosen with the query-by-example button, Accept, and the
// preview's pages (one document per contract, each with its employee).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "GuiSupport.h"
#include "capture/Captura.h"
#include "contracts/DNmRpcon.h"
#include "merge/MergeStepsRecords.h"
#include "merge/MergeValues.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "library/TDtmGnLibre.h"
#include "report/PreviewWindow.h"
#include "screen/UCertDir.h"
#include "screen/UMensaje.h"
#include "screen/UNmRpcon.h"
#include "TestDatabase.h"
#include "server/EmbeddedServer.h"
#include "util/DateTime.h"

using namespace quelvo;
using test::AlAbrirModal;

namespace {

// Drives the real process screen through clicks and key presses against an embedded demo server
// that the whole suite shares. Each test gets a fresh session, data module, lookup library and
// screen, and whatever the application would show as an error is gathered in errors. A typical
// test picks a company, fills the contract list, then calls Aceptar, which clicks Accept and hands
// back the report of the preview. UnDocumentoPorContrato then compares its pages with the surnames
// read earlier from the list. Handlers for modal windows have to be registered before the click
// that opens them, because that click returns only once the window is closed.
class ScreenTest : public ::testing::Test {
 protected:
  // The server is created once per suite and released into a raw static pointer, so
  // TearDownTestSuite has to delete it. The merge clock is pinned to one moment, so text that
  // depends on the current date does not change with the day the tests run.
  static void SetUpTestSuite() {
    sServer = CreateEmbeddedServer(test::FreshServerSettings(test::NewTempDir("pantalla-demo"), true)).release();
    merge::SetMergeClock([] { return EncodeDateTime(2026, 11, 20, 9, 15, 0); });
  }
  static void TearDownTestSuite() {
    merge::SetMergeClock(nullptr);
    delete sServer;
    sServer = nullptr;
  }
  // The order matters: the session is reset before the user and company are set, and the shared
  // server and captura are in place before FormCreate, so the form's start-up code already finds
  // them. The error display captures this fixture, which is why TearDown takes it away again.
  void SetUp() override {
    ResetSession();
    gStParUsu = "demo";
    gStParEmp = "1";
    Application()->ClearErrors();
    Application()->SetErrorDisplay([this](const QString& m) { errors << m; });
    dm = new TDtmNmRpcon();
    lib = new TDtmGnLibre();
    screen = new TFrmNmRpcon(dm, lib);
    screen->DCOMCnction->SetSharedServer(sServer);
    captura = new TCaptura;
    captura->InstalarComoCaptura();
    screen->FormCreate(screen);
    screen->show();
    QApplication::processEvents();
  }
  // The screen goes first because it was built on dm and lib, and its destruction still changes
  // the data module's connection. A test may delete the screen itself if it then sets the pointer
  // to nullptr, since deleting a null pointer does nothing.
  void TearDown() override {
    delete screen;
    delete captura;
    delete lib;
    delete dm;
    Application()->SetErrorDisplay(nullptr);
  }

  void ElegirEmpresa(int code) {
    // The combo is searched by company code, not by position. A code that is not listed gives -1
    // and stops at the next check. Reading the application's tag afterwards shows that the
    // selection was really acted on, not just displayed.
    const int i = int(screen->cmbEmpresa->Codigos().indexOf(QString::number(code)));
    ASSERT_GE(i, 0);
    screen->cmbEmpresa->setCurrentIndex(i);
    ASSERT_EQ(Application()->Tag(), code);
  }
  // The user's conditions on the contract list, applied with the button.
  void Contratos(const QString& field, const QString& op, const QString& value) {
    // Conditions left by an earlier call are dropped first, so each call replaces the filter and
    // does not narrow it further.
    screen->QSDBQbe1->LimpiarCondiciones();
    screen->QSDBQbe1->AgregarCondicion(field, op, value);
    screen->QSDBQbe1->Aplicar();
  }
  QStringList Apellidos() {
    QStringList out;
    SClientDataSet* list = dm->QryNmRpcon;
    // Record numbers start at 1, so the loop includes RecordCount itself. The walk moves the
    // list's current row, and First puts it back at the top before the list is used again.
    for (int r = 1; r <= list->RecordCount(); ++r) {
      list->SetRecNo(r);
      out << list->FieldByName("APE_EMPL")->AsString().trimmed();
    }
    list->First();
    return out;
  }
  // Presses Accept and returns what the preview window shows.
  report::TPreparedReport Aceptar(const QString& screenshot = QString()) {
    // Stays as constructed if no preview opens, so the callers' page checks also catch a run that
    // showed nothing. The report is taken inside the handler, before the window is closed.
    report::TPreparedReport shown;
    AlAbrirModal<report::TPreviewWindow>([&shown, screenshot](report::TPreviewWindow* w) {
      shown = w->Report();
      if (!screenshot.isEmpty()) test::GuardarCaptura(w, screenshot);
      w->close();
    });
    EXPECT_TRUE(screen->BitBtnAcepta->isEnabled());
    QTest::mouseClick(screen->BitBtnAcepta, Qt::LeftButton);
    return shown;
  }
  // One document per contract, in list order: each contract's surname is on
  // the first page of its document (a page without any surname continues
  // the document before it), and no page names two employees.
  static void UnDocumentoPorContrato(const report::TPreparedReport& r, const QStringList& surnames) {
    ASSERT_GE(r.PageCount(), surnames.size());
    // Index of the surname whose document has to start next. With surnames A and B and pages A,
    // blank, A, B, it becomes 1 on the first page, stays 1 on the next two and becomes 2 on the
    // last, which equals the number of surnames.
    int next = 0;
    for (int p = 0; p < r.PageCount(); ++p) {
      const QString text = r.pages[p].PlainText();
      // Surnames are matched as parts of the page text, so the contracts chosen by a test need
      // surnames that differ and do not contain one another. Otherwise a single page would count
      // as naming two employees.
      QList<int> found;
      for (int i = 0; i < surnames.size(); ++i)
        if (text.contains(surnames[i], Qt::CaseInsensitive)) found << i;
      ASSERT_LE(found.size(), 1) << "page " << p << " names two employees";
      // The first page has no document before it that it could continue, so it must name an
      // employee.
      if (p == 0) ASSERT_EQ(found.size(), 1) << text.left(300).toStdString();
      // A page without a surname, or one repeating the surname of the current document, is a
      // continuation and leaves next alone.
      if (found.isEmpty() || found[0] == next - 1) continue;
      EXPECT_EQ(found[0], next) << "page " << p << ": documents out of order";
      next = found[0] + 1;
    }
    EXPECT_EQ(next, surnames.size());
  }

  static inline IAppServer* sServer = nullptr;
  TDtmNmRpcon* dm = nullptr;
  TDtmGnLibre* lib = nullptr;
  TFrmNmRpcon* screen = nullptr;
  TCaptura* captura = nullptr;
  // Messages the application would have displayed during the test. Tests either expect it to be
  // empty or compare it with the exact text, so a test that provokes an error on purpose must
  // clear it before checking for emptiness later.
  QStringList errors;
};

TEST_F(ScreenTest, StartsInSelectionModeWithEveryControlAsBuilt) {
  EXPECT_EQ(screen->windowTitle(), "GESTION ADMON. REC. HUMANOS - Nómina - Reportes de Contratación");
  struct Caption {
    const char* name;
    const char* text;
  } captions[] = {{"LblCodTrep", "Tipo Reporte"},       {"LblFontSize", "Tamaño de la Fuente"},
                  {"Label1", "Numero Fechas Prorroga"}, {"LblNroReg", "Nro. Registros ( 0 )"},
                  {"lblSubProceso", "Procesando..."},   {"Label2", "Último Registro Procesado:"},
                  {"LblNomEmpl", "Último Empleado"},     {"Label3", "Tiempo Transcurrido:"},
                  {"LblEllapsed", "Lapso"},              {"LblItemActual", "0 de 0"}};
  // Labels are found by object name, so the names are part of what this test fixes, along with the
  // captions. A missing label stops the test before its text is read.
  for (const Caption& c : captions) {
    auto* label = screen->findChild<QLabel*>(c.name);
    ASSERT_NE(label, nullptr) << c.name;
    EXPECT_EQ(label->text(), QString::fromUtf8(c.text)) << c.name;
  }
  EXPECT_EQ(screen->RdgTipRepo->title(), " Tipo Reporte ");
  EXPECT_EQ(screen->TipoReporte(), 0);
  EXPECT_EQ(screen->EdtCodTrep->maxLength(), 5);
  EXPECT_TRUE(screen->EdtNomTrep->isReadOnly());
  EXPECT_EQ(screen->EdtNomTrep->palette().color(QPalette::Base), QColor(0xE9, 0xE9, 0xE9));
  EXPECT_FALSE(screen->CmbFontSize->isVisible());
  EXPECT_EQ(screen->CmbFontSize->count(), 9);
  EXPECT_EQ(screen->CmbFontSize->currentText(), "10");
  EXPECT_FALSE(screen->ComboBox2->isVisible());
  EXPECT_EQ(screen->ComboBox2->currentText(), "1");
  EXPECT_EQ(screen->chkEnvioCorreo->text(), "Envio por correo PDF");
  EXPECT_FALSE(screen->chkEnvioCorreo->isChecked());
  EXPECT_FALSE(screen->Memo2->isVisible());
  EXPECT_FALSE(screen->DBEdtCodTrep->isVisible());
  EXPECT_EQ(screen->PgeProceso->currentWidget(), screen->TbsRegistros);
  EXPECT_EQ(screen->PgeProceso->tabText(0), "Empleados a Procesar");
  EXPECT_EQ(screen->PgeProceso->tabText(1), "Estadísticas del Proceso");
  // The statistics tab exists from the start but stays hidden until MostrarProgreso(true) is
  // called.
  EXPECT_FALSE(screen->PgeProceso->isTabVisible(1));
  EXPECT_EQ(screen->btn1->text(), "Cancelar");
  EXPECT_FALSE(screen->btn1->isVisible());
  EXPECT_EQ(screen->btnErrores->text(), "&Errores");
  EXPECT_FALSE(screen->btnErrores->isEnabled());
  // Neither a template code nor any contract has been given yet, and this kind of report needs
  // both.
  EXPECT_FALSE(screen->BitBtnAcepta->isEnabled());
  EXPECT_EQ(screen->DBGFrm->Columns(), (QStringList{"COD_EMPL", "NOM_EMPL", "APE_EMPL", "NRO_CONT", "COD_CARG",
                                                    "NOM_CARG", "FEC_INGR", "FEC_VENC", "IND_ACTI"}));
  EXPECT_EQ(screen->QSDBQbe1->Tag, 1);
  EXPECT_TRUE(screen->QSDBQbe1->PregTodo);
  EXPECT_EQ(screen->QSDBQbe1->ExcluirCampos, QStringList{"COD_EMPR"});
  EXPECT_EQ(gStNombProg, "QNmRpcon");
  // The data module's queries use the screen's server link, and the merge
  // reads spreadsheets through the screen.
  EXPECT_EQ(dm->Connection(), screen->DCOMCnction);
  EXPECT_TRUE(bool(merge::CargueExcelLoader()));
  EXPECT_TRUE(screen->ReportModules().contains(dm));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The steps build on one another: the code field is emptied before each new way of filling it, so
// every check proves the route just used and not a value left from the step before.
TEST_F(ScreenTest, TemplateRunOfTheSecondCompanyShowsOneDocumentPerContract) {
  ElegirEmpresa(2);
  QTest::mouseClick(screen->RdgTipRepoPlantilla, Qt::LeftButton);
  EXPECT_TRUE(screen->CmbFontSize->isVisible());

  // A typed code: letters never reach the edit.
  screen->EdtCodTrep->setFocus();
  // The digit passes the key filter and the letter is dropped, leaving "1". The template name
  // appears as soon as the text changes, without leaving the field, and Backspace empties both
  // again.
  QTest::keyClicks(screen->EdtCodTrep, "1a");
  EXPECT_EQ(screen->EdtCodTrep->text(), "1");
  EXPECT_EQ(screen->EdtNomTrep->text(), "CONTRATO DE TRABAJO A TIEMPO DETERMINADO");
  QTest::keyClick(screen->EdtCodTrep, Qt::Key_Backspace);
  EXPECT_EQ(screen->EdtCodTrep->text(), "");
  EXPECT_EQ(screen->EdtNomTrep->text(), "");

  // Pasted text is not filtered: a code that is not a whole number is shown
  // as an error and opens no template.
  screen->EdtCodTrep->setText("1x");
  // setText goes round the key filter, but the change of text still starts the template search,
  // which reports the bad number. The list is cleared afterwards so that the later checks for no
  // errors hold.
  EXPECT_EQ(errors, QStringList{"'1x' no es un número entero válido"});
  errors.clear();
  screen->EdtCodTrep->setText("1");

  // A lookup the user cancels leaves the code as it was.
  AlAbrirModal<TCaptura>([](TCaptura* f) { QTimer::singleShot(30, f, [f]() { f->reject(); }); });
  // The click blocks while the lookup is open. The handler registered above rejects the dialog
  // after a short delay, which lets the click return.
  QTest::mouseClick(screen->QPFieldCodTrep, Qt::LeftButton);
  EXPECT_EQ(screen->EdtCodTrep->text(), "1");
  // Emptied so that the "2" expected further down can come only from the lookup.
  screen->EdtCodTrep->clear();

  // The code picked from the lookup list: only this company's templates.
  QStringList listed;
  AlAbrirModal<TCaptura>([&](TCaptura* f) {
    // The short delay lets the dialog finish opening before it is driven. Passing f as the timer's
    // context means the callback is dropped if the dialog is destroyed first.
    QTimer::singleShot(30, f, [&, f]() {
      // The rows are read before the search text is typed, so listed holds the full list in its
      // original order.
      for (int r = 1; r <= f->CdsTmp->RecordCount(); ++r) {
        f->CdsTmp->SetRecNo(r);
        listed << f->CdsTmp->FieldByName("NOM_TREP")->AsString().trimmed();
      }
      EXPECT_EQ(f->windowTitle(), " Lista de Tipos Reportes de Contratación");
      test::GuardarCaptura(f, "lista-tipos-reporte.png");
      f->CmbCampos->setCurrentIndex(1);
      // Two names begin with this text, codes 2 and 3. The search ignores case and the pick has to
      // land on the shorter one, code 2.
      QTest::keyClicks(f->edtBusqueda, "constancia de trabajo");
      QTest::mouseClick(f->BitBtnAceptar, Qt::LeftButton);
    });
  });
  QTest::mouseClick(screen->QPFieldCodTrep, Qt::LeftButton);
  EXPECT_EQ(listed, (QStringList{"CONTRATO DE TRABAJO A TIEMPO DETERMINADO", "CONSTANCIA DE TRABAJO",
                                 "CONSTANCIA DE TRABAJO CON DESTINATARIO", "PREAVISO DE VENCIMIENTO"}));
  EXPECT_EQ(screen->EdtCodTrep->text(), "2");
  EXPECT_EQ(screen->EdtNomTrep->text(), "CONSTANCIA DE TRABAJO");
  EXPECT_FALSE(screen->BitBtnAcepta->isEnabled());  // no contracts yet

  // Contracts through the query-by-example dialog: identifications below
  // 15,000,000 are three contracts of this company (the first company's
  // small identifications stay out).
  AlAbrirModal<QDialog>([](QDialog* qbe) {
    // The dialog's controls are reached by object name, but its button by position, so a button
    // placed ahead of it among the children would be clicked instead. The name "DlgQbe" tells this
    // window apart from other dialogs, since QDialog alone would match them too.
    auto* campo = qbe->findChild<QComboBox*>("CmbCampo");
    campo->setCurrentIndex(campo->findData("COD_EMPL"));
    qbe->findChild<QComboBox*>("CmbOperador")->setCurrentText("<");
    qbe->findChild<QLineEdit*>("EdtValor")->setText("15000000");
    QTest::mouseClick(qbe->findChildren<QPushButton*>().at(0), Qt::LeftButton);
    qbe->accept();
  }, "DlgQbe");
  QTest::mouseClick(screen->QSDBQbe1, Qt::LeftButton);
  ASSERT_EQ(dm->QryNmRpcon->RecordCount(), 3) << errors.join('\n').toStdString();
  EXPECT_EQ(screen->LblNroReg->text(), "Nro. Registros ( 3 )");
  EXPECT_TRUE(screen->BitBtnAcepta->isEnabled());
  test::GuardarCaptura(screen, "pantalla-seleccion.png");

  // Read before the run, in list order, because that is the order in which the documents are
  // expected.
  const QStringList surnames = Apellidos();
  const report::TPreparedReport shown = Aceptar("vista-previa-tres-contratos.png");
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  UnDocumentoPorContrato(shown, surnames);
  EXPECT_FALSE(dm->gBoEjecutandoPlantilla);
  EXPECT_TRUE(screen->BitBtnAcepta->isEnabled());  // ready for the next run
  EXPECT_FALSE(screen->EnProceso());
}

TEST_F(ScreenTest, IntakeSheetRunNeedsNoCode) {
  ElegirEmpresa(1);
  Contratos("NRO_CONT", "=", "1002");
  ASSERT_EQ(dm->QryNmRpcon->RecordCount(), 1);
  // One contract is chosen but the template kind is still selected without a code. Switching to
  // the intake sheet drops the need for a code, so the same list is then enough to enable Accept.
  EXPECT_FALSE(screen->BitBtnAcepta->isEnabled());
  QTest::mouseClick(screen->RdgTipRepoFicha, Qt::LeftButton);
  EXPECT_TRUE(screen->EdtCodTrep->isReadOnly());
  EXPECT_EQ(screen->EdtCodTrep->palette().color(QPalette::Base), QColor(0xE9, 0xE9, 0xE9));
  EXPECT_FALSE(screen->QPFieldCodTrep->isEnabled());
  EXPECT_FALSE(screen->CmbFontSize->isVisible());
  EXPECT_TRUE(screen->BitBtnAcepta->isEnabled());
  const QStringList surnames = Apellidos();
  const report::TPreparedReport shown = Aceptar();
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(shown.name, "frxRptFchIngreso");
  UnDocumentoPorContrato(shown, surnames);
}

TEST_F(ScreenTest, AddresseeCertificateTakesTheNameInCapitals) {
  ElegirEmpresa(2);
  QTest::keyClicks(screen->EdtCodTrep, "3");
  EXPECT_EQ(screen->EdtNomTrep->text(), "CONSTANCIA DE TRABAJO CON DESTINATARIO");
  Contratos("NRO_CONT", "=", "V-0002");
  ASSERT_EQ(dm->QryNmRpcon->RecordCount(), 1);

  QStringList refused;
  // This handler and the one Aceptar registers for the preview are pending together. The window
  // type decides which one runs: the addressee dialog opens first, and the preview follows once it
  // has closed.
  AlAbrirModal<TFrmCertDir>([&](TFrmCertDir* d) {
    // The refusal is collected apart from errors, so the test can still require that the run
    // itself raised none.
    d->Mensaje = [&](const QString& m) { refused << m; };
    QTest::keyClick(d->EdtCertDir, Qt::Key_Return);  // empty: refused, stays open
    EXPECT_TRUE(d->isVisible());
    test::Teclear(d->EdtCertDir, "señora inés peña");
    EXPECT_EQ(d->EdtCertDir->text(), "SEÑORA INÉS PEÑA");
    test::GuardarCaptura(d, "destinatario.png");
    QTest::mouseClick(d->BitBtnAcepar, Qt::LeftButton);
  });
  report::TPreparedReport shown = Aceptar();
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(refused, QStringList{"Debe ingresar un nombre de Destinatario válido..."});
  EXPECT_EQ(dm->gStDestinatario, "SEÑORA INÉS PEÑA");
  ASSERT_GE(shown.PageCount(), 1);
  EXPECT_TRUE(shown.pages[0].PlainText().contains("SEÑORA INÉS PEÑA")) << shown.pages[0].PlainText().toStdString();

  // Closed with the close box: the run goes on without an addressee.
  AlAbrirModal<TFrmCertDir>([](TFrmCertDir* d) {
    QTest::keyClicks(d->EdtCertDir, "otra persona");
    d->close();
  });
  shown = Aceptar();
  // Neither the text typed before closing nor the addressee of the previous run may survive, as
  // both runs use the same screen and data module.
  EXPECT_EQ(dm->gStDestinatario, "");
  ASSERT_GE(shown.PageCount(), 1);
  EXPECT_FALSE(shown.pages[0].PlainText().contains("OTRA PERSONA"));
}

TEST_F(ScreenTest, ExpiryNoticeTemplateWithThreeNoticeDates) {
  ElegirEmpresa(2);
  QTest::keyClicks(screen->EdtCodTrep, "4");
  EXPECT_TRUE(screen->ComboBox2->isVisible());
  EXPECT_TRUE(screen->Label1->isVisible());
  // The number of dates decides how many notice pages are printed for the contract. With 3, the
  // flags for pages 2 and 3 are set and the one for page 4 is not, so a single contract gives
  // three pages. The helper accepts this because later pages may repeat the surname or omit it.
  screen->ComboBox2->setCurrentText("3");
  Contratos("NRO_CONT", "=", "V-0105");
  ASSERT_EQ(dm->QryNmRpcon->RecordCount(), 1);
  const QStringList surnames = Apellidos();
  const report::TPreparedReport shown = Aceptar();
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(shown.name, "frxRptVencimiento");
  EXPECT_TRUE(dm->gBoPage2);
  EXPECT_TRUE(dm->gBoPage3);
  EXPECT_FALSE(dm->gBoPage4);
  EXPECT_EQ(shown.PageCount(), 3);
  UnDocumentoPorContrato(shown, surnames);
  // Another template hides the notice count again.
  screen->EdtCodTrep->clear();
  QTest::keyClicks(screen->EdtCodTrep, "2");
  EXPECT_FALSE(screen->ComboBox2->isVisible());
}

TEST_F(ScreenTest, AcceptFollowsKindCodeListAndRunState) {
  // Each row is one combination and the expected answer. Kind 0 needs a code, at least one
  // contract and no run in progress; kind 1 needs the same except the code; with no kind selected,
  // -1, nothing can be accepted.
  struct Case {
    int kind;
    const char* code;
    int contracts;
    bool running;
    bool enabled;
  } cases[] = {
      {0, "", 3, false, false}, {0, "2", 3, false, true},  {0, "2", 0, false, false}, {0, "2", 3, true, false},
      {1, "", 3, false, true},  {1, "", 0, false, false},  {1, "", 3, true, false},   {-1, "2", 3, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TFrmNmRpcon::PuedeAceptar(c.kind, c.code, c.contracts, c.running), c.enabled)
        << c.kind << " '" << c.code << "' " << c.contracts << " " << c.running;

  // On the screen: a code typed after choosing contracts enables Accept,
  // clearing it disables it.
  ElegirEmpresa(2);
  Contratos("COD_EMPL", "<", "15000000");
  EXPECT_FALSE(screen->BitBtnAcepta->isEnabled());
  QTest::keyClicks(screen->EdtCodTrep, "2");
  EXPECT_TRUE(screen->BitBtnAcepta->isEnabled());
  screen->EdtCodTrep->clear();
  EXPECT_FALSE(screen->BitBtnAcepta->isEnabled());
  QTest::keyClicks(screen->EdtCodTrep, "2");

  // While the run walks the list, Accept and the run options stay disabled.
  bool acceptDuringRun = true, optionsDuringRun = true, busy = false;
  // Replacing the preview function puts this code in the middle of the run and opens no window, so
  // no modal handler is needed here.
  screen->MostrarVistaPrevia = [&](const report::TPreparedReport&) {
    dm->QryNmRpcon->First();
    dm->QryNmRpcon->Next();  // a move of the list runs HabilitarAceptar
    acceptDuringRun = screen->BitBtnAcepta->isEnabled();
    // The states are joined with "or", so a single control left enabled is enough to fail the
    // check.
    optionsDuringRun = screen->RdgTipRepo->isEnabled() || screen->EdtCodTrep->isEnabled() ||
                       screen->chkEnvioCorreo->isEnabled() || screen->cmbEmpresa->isEnabled() ||
                       screen->QSDBQbe1->isEnabled();
    busy = screen->EnProceso();
  };
  QTest::mouseClick(screen->BitBtnAcepta, Qt::LeftButton);
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_FALSE(acceptDuringRun);
  EXPECT_FALSE(optionsDuringRun);
  EXPECT_TRUE(busy);
  EXPECT_TRUE(screen->BitBtnAcepta->isEnabled());
  EXPECT_TRUE(screen->RdgTipRepo->isEnabled());
  EXPECT_FALSE(screen->EnProceso());

  // A failing run is shown and leaves the screen ready again.
  screen->MostrarVistaPrevia = [](const report::TPreparedReport&) {
    // Thrown from inside the run, the exception has to reach the application's error display and
    // still let the screen leave its running state. The checks below cover the message, the Accept
    // button and the data module's running flag.
    throw EDatabaseError("No hay conexión con la impresora");
  };
  QTest::mouseClick(screen->BitBtnAcepta, Qt::LeftButton);
  EXPECT_EQ(errors, QStringList{"No hay conexión con la impresora"});
  EXPECT_TRUE(screen->BitBtnAcepta->isEnabled());
  EXPECT_FALSE(dm->gBoEjecutandoPlantilla);
}

TEST_F(ScreenTest, CompanyChangeEmptiesTheListAndBindsItToTheNewCompany) {
  ElegirEmpresa(2);
  QTest::keyClicks(screen->EdtCodTrep, "2");
  screen->chkEnvioCorreo->setChecked(true);
  Contratos("COD_EMPL", "<", "15000000");
  ASSERT_EQ(dm->QryNmRpcon->RecordCount(), 3);
  EXPECT_EQ(dm->gStDigiQ0000084, "S");  // the second company's drivers are shown as "CONDUCTOR"
  EXPECT_TRUE(dm->gBoDigiQ0000084);
  ElegirEmpresa(1);
  EXPECT_EQ(dm->gStDigiQ0000084, "N");  // both flags read again for the new company
  EXPECT_FALSE(dm->gBoDigiQ0000084);
  EXPECT_EQ(dm->gStDigiQ0000230, "N");
  // The list is closed, not just filtered down to nothing, so rows of the former company cannot be
  // chosen by mistake.
  EXPECT_FALSE(dm->QryNmRpcon->Active());
  EXPECT_EQ(screen->LblNroReg->text(), "Nro. Registros ( 0 )");
  EXPECT_FALSE(screen->BitBtnAcepta->isEnabled());
  EXPECT_EQ(screen->EdtCodTrep->text(), "");
  EXPECT_EQ(screen->EdtNomTrep->text(), "");
  EXPECT_FALSE(screen->chkEnvioCorreo->isChecked());
  // The company is part of the base statement, which is why conditions added by the user narrow
  // the list but cannot reach another company's contracts.
  EXPECT_TRUE(screen->QSDBQbe1->SentenciaBase().contains("(C.COD_EMPR = 1)"));
  // The same conditions now give only the first company's contracts.
  Contratos("COD_EMPL", "<", "15000000");
  // Without this check the loop below would pass on an empty list without comparing anything.
  ASSERT_GT(dm->QryNmRpcon->RecordCount(), 0);
  for (dm->QryNmRpcon->First(); !dm->QryNmRpcon->Eof(); dm->QryNmRpcon->Next())
    EXPECT_EQ(dm->QryNmRpcon->FieldByName("COD_EMPR")->AsInteger(), 1);
}

TEST_F(ScreenTest, RunModeShowsTheProgressPage) {
  screen->MostrarProgreso(true);
  EXPECT_TRUE(screen->PgeProceso->isTabVisible(1));
  EXPECT_EQ(screen->PgeProceso->currentWidget(), screen->TbsProgreso);
  EXPECT_TRUE(screen->btnErrores->isEnabled());
  EXPECT_FALSE(screen->QSDBQbe1->isEnabled());
  EXPECT_FALSE(screen->cmbEmpresa->isEnabled());
  EXPECT_FALSE(screen->DBGFrm->isEnabled());
  screen->TbsProgreso->resize(500, 300);
  screen->PgeProcesoResize();
  // The button is centred in the page: in a width of 500, a button 100 wide would sit at x 200.
  EXPECT_EQ(screen->btnActualizar->x(), (500 - screen->btnActualizar->width()) / 2);
  screen->MostrarProgreso(false);
  EXPECT_FALSE(screen->PgeProceso->isTabVisible(1));
  EXPECT_FALSE(screen->btnErrores->isEnabled());
  EXPECT_TRUE(screen->cmbEmpresa->isEnabled());
}

TEST_F(ScreenTest, SpreadsheetLoaderGoesWithTheScreen) {
  ASSERT_TRUE(bool(merge::CargueExcelLoader()));
  EXPECT_EQ(merge::CargueExcelLoader()(QString()), "");  // an empty path reads nothing
  delete screen;
  // Set to null so that TearDown does not delete the screen a second time.
  screen = nullptr;
  // The loader reads through the screen, so it has to be withdrawn when the screen is destroyed,
  // while the data module lives on.
  EXPECT_FALSE(bool(merge::CargueExcelLoader()));
  EXPECT_NE(dm->Connection(), nullptr);  // back on a link of its own
}

TEST(MailDialog, EveryFieldIsRequiredAndTheDialogStaysOpen) {
  struct Case {
    const char* subject;
    int greeting;
    const char* body;
    const char* missing;  // nullptr: accepted
  } cases[] = {{"   ", 0, "Texto", "Asunto"},
               {"Contrato", -1, "Texto", "Saludo"},
               {"Contrato", 1, "  \n ", "Mensaje"},
               {"Contrato", 4, "Adjunto su contrato.", nullptr}};
  for (const Case& c : cases) {
    TFrmMensaje dialog;
    QStringList shown;
    dialog.Mensaje = [&](const QString& m) { shown << m; };
    EXPECT_EQ(dialog.windowTitle(), "Mensaje Correo - Reportes de Contratación");
    EXPECT_EQ(dialog.QsCmbSaludo->Entradas(), TFrmMensaje::Saludos());
    dialog.edtAsunto->setText(QString::fromUtf8(c.subject));
    dialog.QsCmbSaludo->setCurrentIndex(c.greeting);
    dialog.mmoMensaje->setPlainText(QString::fromUtf8(c.body));
    // The dialog has to be shown, or the later check that it stays open after a refusal could not
    // hold.
    dialog.show();
    QTest::mouseClick(dialog.btnAceptar, Qt::LeftButton);
    if (c.missing) {
      EXPECT_EQ(shown, QStringList{"Error al diligenciar el formulario de mensaje de correo. Error: Debe diligenciar "
                                   "el campo " + QString::fromUtf8(c.missing)});
      EXPECT_TRUE(dialog.isVisible());
    } else {
      EXPECT_TRUE(shown.isEmpty());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(dialog.SaludoElegido(), "Señor(a)");
      // Positions count from 0 and match the combo's index, so the greeting set with index 4 is
      // reported as 4.
      EXPECT_EQ(dialog.SaludoPosicion(), 4);
    }
  }
  // Text typed over the greeting is not a selected entry.
  TFrmMensaje dialog;
  dialog.QsCmbSaludo->setCurrentIndex(0);
  // Changing only the edit text leaves the words on display but no longer counts as a choice, so
  // the position becomes -1 and the chosen greeting is empty.
  dialog.QsCmbSaludo->setEditText("Querido colega");
  EXPECT_EQ(dialog.SaludoPosicion(), -1);
  EXPECT_EQ(dialog.SaludoElegido(), "");
  test::GuardarCaptura(&dialog, "mensaje-correo.png");
}

TEST(CodeEdit, OnlyDigitsAndTheFourControlCharactersPass) {
  for (QChar c : {QChar('0'), QChar('9'), QChar(7), QChar(8), QChar(9), QChar(13)})
    EXPECT_TRUE(TFrmNmRpcon::EdtCodTrepKeyPress(c)) << int(c.unicode());
  // The refused set covers more than letters: a sign, a blank, a point, an accented letter and a
  // control character outside the accepted four.
  for (QChar c : {QChar('a'), QChar('-'), QChar(' '), QChar(0x00F1), QChar(27), QChar('.')})
    EXPECT_FALSE(TFrmNmRpcon::EdtCodTrepKeyPress(c)) << int(c.unicode());
}

}  // namespace
