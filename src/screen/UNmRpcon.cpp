// The contract-report process screen.
#include "screen/UNmRpcon.h"

#include <cstdio>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include "contracts/DNmRpcon.h"
#include "merge/MergeStepsRecords.h"
#include "documents/ContractSelection.h"
#include "documents/ReportRun.h"
#include "host/Session.h"
#include "library/TDtmGnLibre.h"
#include "report/PreviewWindow.h"
#include "report/Report.h"
#include "process/TpvProcesoLocal.h"
#include "screen/UCertDir.h"
#include "screen/UMensaje.h"
#include "util/Paths.h"

namespace quelvo {
namespace {

// Drives the contract-report screen: the user picks a report kind, a template code and a set of
// contracts, then previews the report or mails it as PDF. The constructor builds the widgets and
// links them to the data module, FormCreate installs the spreadsheet loader and the process
// runner, and cmbEmpresaChange rebinds the queries to a company. BitBtnAceptaClick prepares the
// report and shows it or passes it to EnvioCorreoPdf, whose runner calls back into this screen.
// The flags mEnEjecucion and mModoProceso decide which controls are usable.
const QString kTitulo = QStringLiteral("GESTION ADMON. REC. HUMANOS - Nómina - Reportes de Contratación");
const QColor kGrisSoloLectura(0xE9, 0xE9, 0xE9);

// Works on a copy of the field's own palette and replaces only the background role, so its other
// colours stay as they were.
void Colorear(QLineEdit* edit, const QColor& color) {
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Base, color);
  edit->setPalette(pal);
}

// A comma-separated list whose items may be double-quoted (a doubled quote
// inside stands for one), as the server writes program paths.
QStringList SepararListaComas(const QString& text) {
  // Commas separate items only outside quotes: the text "a,b",c gives the two items a,b and c. A
  // quote left open takes the rest of the text, commas included, into its item.
  QStringList items;
  QString item;
  // any records that something was seen, even an empty pair of quotes. That tells empty text,
  // which gives no items, from a quoted empty item, which gives one.
  bool quoted = false, any = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == QLatin1Char('"')) {
        // Looks one character ahead: two quotes in a row inside a quoted item add one quote, and
        // the extra step of i skips the second. A single one ends the quoted stretch.
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
          item += c;
          ++i;
        } else {
          quoted = false;
        }
      } else {
        item += c;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = true;
      any = true;
    } else if (c == QLatin1Char(',')) {
      items << item;
      item.clear();
    } else {
      item += c;
      any = true;
    }
  }
  // The last item has no comma after it and is added here. A trailing comma therefore yields a
  // final empty item: "a," gives a and an empty text.
  if (any || !items.isEmpty()) items << item;
  return items;
}

}  // namespace

// A run from Accept to the end of its handler: the screen counts as busy and
// its run options are disabled in every outcome, failures included.
class TFrmNmRpcon::TEjecucion {
 public:
  explicit TEjecucion(TFrmNmRpcon& screen) : mScreen(screen) {
    // Set before AplicarEstadoOpciones, which reads the flag to disable the options.
    mScreen.mEnEjecucion = true;
    mScreen.IniciarProceso();
    mScreen.AplicarEstadoOpciones();
  }
  ~TEjecucion() {
    // Cleared before the options are refreshed, otherwise they would stay disabled. As a
    // destructor this also runs while an exception unwinds the Accept handler.
    mScreen.mEnEjecucion = false;
    mScreen.AplicarEstadoOpciones();
    mScreen.TerminarProceso();
  }

 private:
  TFrmNmRpcon& mScreen;
};

TFrmNmRpcon::TFrmNmRpcon(TDtmNmRpcon* dtmNmRpcon, TDtmGnLibre* dtmGnLibre, QWidget* parent)
    : TFrmFormaProcesos(parent), mDtm(dtmNmRpcon), mLib(dtmGnLibre) {
  // Checked before the first use of the module further down. Throwing from the constructor means
  // no half-built screen reaches the caller.
  if (!dtmNmRpcon) throw EDatabaseError(QStringLiteral("La pantalla de reportes necesita el módulo de datos de contratos"));
  setObjectName(QStringLiteral("FrmNmRpcon"));
  setWindowTitle(kTitulo);
  NotasQuelvo->SetTituloForma(QStringLiteral("Reportes de Contratación"));
  NotasQuelvo->SetNombreForma(QStringLiteral("FrmNmRpcon"));
  DCOMCnction->SetServerGUID(gStServerGUID);
  DCOMCnction->SetServerName(gStServerName);
  QSDBQbe1->Tag = 1;
  QSDBQbe1->PregTodo = true;
  QSDBQbe1->ExcluirCampos = QStringList{QStringLiteral("COD_EMPR")};
  BitBtnAcepta->setEnabled(false);

  // The data module's remote queries use this screen's server link.
  mDtm->UsarConexion(DCOMCnction);

  QWidget* area = ScrollContent();
  auto* layout = new QVBoxLayout(area);

  // ---- Selection ----
  auto* top = new QHBoxLayout;
  RdgTipRepo = new QGroupBox(QStringLiteral(" Tipo Reporte "), area);
  RdgTipRepo->setObjectName(QStringLiteral("RdgTipRepo"));
  auto* rdgLayout = new QVBoxLayout(RdgTipRepo);
  RdgTipRepoPlantilla = new QRadioButton(QStringLiteral("Plantilla"), RdgTipRepo);
  RdgTipRepoPlantilla->setObjectName(QStringLiteral("RdgTipRepoPlantilla"));
  RdgTipRepoFicha = new QRadioButton(QStringLiteral("Ficha de Ingreso"), RdgTipRepo);
  RdgTipRepoFicha->setObjectName(QStringLiteral("RdgTipRepoFicha"));
  rdgLayout->addWidget(RdgTipRepoPlantilla);
  rdgLayout->addWidget(RdgTipRepoFicha);
  mTipRepoGroup = new QButtonGroup(this);
  // The ids 0 and 1 are what TipoReporte returns, and PuedeAceptar, RdgTipRepoClick and
  // BitBtnAceptaClick compare against them. They must change together.
  mTipRepoGroup->addButton(RdgTipRepoPlantilla, 0);
  mTipRepoGroup->addButton(RdgTipRepoFicha, 1);
  RdgTipRepoPlantilla->setChecked(true);
  top->addWidget(RdgTipRepo);

  auto* fields = new QGridLayout;
  LblCodTrep = new QLabel(QStringLiteral("Tipo Reporte"), area);
  LblCodTrep->setObjectName(QStringLiteral("LblCodTrep"));
  EdtCodTrep = new QLineEdit(area);
  EdtCodTrep->setObjectName(QStringLiteral("EdtCodTrep"));
  // Five characters match the up to five digits CodigoPlantilla accepts; a pasted sign uses one of
  // the five places.
  EdtCodTrep->setMaxLength(5);
  EdtCodTrep->setMaximumWidth(80);
  QPFieldCodTrep = new TQPField(area);
  QPFieldCodTrep->setObjectName(QStringLiteral("QPFieldCodTrep"));
  QPFieldCodTrep->Variables = {QStringLiteral("COD_TREP"), QStringLiteral("NOM_TREP")};
  QPFieldCodTrep->Valores = {QStringLiteral("COD_TREP"), QStringLiteral("NOM_TREP")};
  QPFieldCodTrep->Titulo = QStringLiteral(" Lista de Tipos Reportes de Contratación");
  QPFieldCodTrep->Titulos = {QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Tipo")};
  QPFieldCodTrep->DataBaseName = QStringLiteral("DBQuelvo");
  QPFieldCodTrep->Connection = DCOMCnction;
  EdtNomTrep = new QLineEdit(area);
  EdtNomTrep->setObjectName(QStringLiteral("EdtNomTrep"));
  EdtNomTrep->setReadOnly(true);
  EdtNomTrep->setMinimumWidth(300);
  Colorear(EdtNomTrep, kGrisSoloLectura);
  DBEdtCodTrep = new QLineEdit(area);
  DBEdtCodTrep->setObjectName(QStringLiteral("DBEdtCodTrep"));
  DBEdtCodTrep->setReadOnly(true);
  DBEdtCodTrep->hide();
  auto* codeRow = new QHBoxLayout;
  codeRow->addWidget(EdtCodTrep);
  codeRow->addWidget(QPFieldCodTrep);
  codeRow->addWidget(EdtNomTrep, 1);
  codeRow->addWidget(DBEdtCodTrep);
  fields->addWidget(LblCodTrep, 0, 0);
  fields->addLayout(codeRow, 0, 1);

  LblFontSize = new QLabel(QStringLiteral("Tamaño de la Fuente"), area);
  LblFontSize->setObjectName(QStringLiteral("LblFontSize"));
  CmbFontSize = new QComboBox(area);
  CmbFontSize->setObjectName(QStringLiteral("CmbFontSize"));
  // The entries' text is the value: BitBtnAceptaClick converts the shown text to a number, so each
  // entry here and in ComboBox2 must stay a plain integer.
  for (int i = 6; i <= 14; ++i) CmbFontSize->addItem(QString::number(i));
  CmbFontSize->setCurrentText(QStringLiteral("10"));
  Label1 = new QLabel(QStringLiteral("Numero Fechas Prorroga"), area);
  Label1->setObjectName(QStringLiteral("Label1"));
  ComboBox2 = new QComboBox(area);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  for (int i = 1; i <= 9; ++i) ComboBox2->addItem(QString::number(i));
  ComboBox2->setCurrentIndex(0);
  auto* optionsRow = new QHBoxLayout;
  optionsRow->addWidget(LblFontSize);
  optionsRow->addWidget(CmbFontSize);
  optionsRow->addSpacing(16);
  optionsRow->addWidget(Label1);
  optionsRow->addWidget(ComboBox2);
  optionsRow->addStretch();
  fields->addLayout(optionsRow, 1, 1);
  chkEnvioCorreo = new QCheckBox(QStringLiteral("Envio por correo PDF"), area);
  chkEnvioCorreo->setObjectName(QStringLiteral("chkEnvioCorreo"));
  fields->addWidget(chkEnvioCorreo, 2, 1);
  top->addLayout(fields, 1);
  layout->addLayout(top);
  // These four options start hidden. RdgTipRepoClick shows the font size for templates, and
  // MostrarFechasProrroga shows the count of dates for templates of type "V".
  LblFontSize->hide();
  CmbFontSize->hide();
  Label1->hide();
  ComboBox2->hide();

  Memo2 = new QPlainTextEdit(area);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->hide();

  // ---- Pages ----
  PgeProceso = new QTabWidget(area);
  PgeProceso->setObjectName(QStringLiteral("PgeProceso"));
  TbsRegistros = new QWidget(PgeProceso);
  TbsRegistros->setObjectName(QStringLiteral("TbsRegistros"));
  auto* regLayout = new QVBoxLayout(TbsRegistros);
  LblNroReg = new QLabel(QStringLiteral("Nro. Registros ( 0 )"), TbsRegistros);
  LblNroReg->setObjectName(QStringLiteral("LblNroReg"));
  DtsNmRpcon = new SDataSource(this);
  DtsNmRpcon->setObjectName(QStringLiteral("DtsNmRpcon"));
  DtsNmRpcon->SetAutoEdit(false);
  DBGFrm = new TQuelvoDBgrid(TbsRegistros);
  DBGFrm->setObjectName(QStringLiteral("DBGFrm"));
  DBGFrm->SetColumns({QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL"),
                      QStringLiteral("NRO_CONT"), QStringLiteral("COD_CARG"), QStringLiteral("NOM_CARG"),
                      QStringLiteral("FEC_INGR"), QStringLiteral("FEC_VENC"), QStringLiteral("IND_ACTI")});
  DBGFrm->horizontalHeader()->setStretchLastSection(true);
  regLayout->addWidget(LblNroReg);
  regLayout->addWidget(DBGFrm, 1);
  PgeProceso->addTab(TbsRegistros, QStringLiteral("Empleados a Procesar"));

  TbsProgreso = new QWidget(PgeProceso);
  TbsProgreso->setObjectName(QStringLiteral("TbsProgreso"));
  auto* progLayout = new QGridLayout(TbsProgreso);
  QFont bold = font();
  bold.setBold(true);
  lblSubProceso = new QLabel(QStringLiteral("Procesando..."), TbsProgreso);
  lblSubProceso->setObjectName(QStringLiteral("lblSubProceso"));
  lblSubProceso->setFont(bold);
  Label2 = new QLabel(QStringLiteral("Último Registro Procesado:"), TbsProgreso);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setFont(bold);
  LblNomEmpl = new QLabel(QStringLiteral("Último Empleado"), TbsProgreso);
  LblNomEmpl->setObjectName(QStringLiteral("LblNomEmpl"));
  Label3 = new QLabel(QStringLiteral("Tiempo Transcurrido:"), TbsProgreso);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setFont(bold);
  LblEllapsed = new QLabel(QStringLiteral("Lapso"), TbsProgreso);
  LblEllapsed->setObjectName(QStringLiteral("LblEllapsed"));
  LblItemActual = new QLabel(QStringLiteral("0 de 0"), TbsProgreso);
  LblItemActual->setObjectName(QStringLiteral("LblItemActual"));
  GgePorProc = new QProgressBar(TbsProgreso);
  GgePorProc->setObjectName(QStringLiteral("GgePorProc"));
  GgePorProc->setRange(0, 100);
  GgePorProc->setValue(0);
  progLayout->addWidget(lblSubProceso, 0, 0, 1, 2);
  progLayout->addWidget(Label2, 1, 0);
  progLayout->addWidget(LblNomEmpl, 1, 1);
  progLayout->addWidget(Label3, 2, 0);
  progLayout->addWidget(LblEllapsed, 2, 1);
  progLayout->addWidget(LblItemActual, 3, 0, 1, 2);
  progLayout->addWidget(GgePorProc, 4, 0, 1, 2);
  progLayout->setRowStretch(5, 1);
  // Placed by hand, centred on the page (PgeProcesoResize).
  btnActualizar = new QPushButton(QStringLiteral("Actualizar"), TbsProgreso);
  btnActualizar->setObjectName(QStringLiteral("btnActualizar"));
  btnActualizar->resize(100, 28);
  PgeProceso->addTab(TbsProgreso, QStringLiteral("Estadísticas del Proceso"));
  PgeProceso->setCurrentWidget(TbsRegistros);
  // The page is hidden but stays in the tab widget, so indexOf keeps finding it when
  // MostrarProgreso shows it for a run.
  PgeProceso->setTabVisible(PgeProceso->indexOf(TbsProgreso), false);
  layout->addWidget(PgeProceso, 1);
  // btnActualizar is in no layout, so the filter watches the page's resize events and recentres
  // the button.
  TbsProgreso->installEventFilter(this);

  // ---- Buttons of the base panel ----
  auto* panel = static_cast<QHBoxLayout*>(PnlBotones->layout());
  btn1 = new QPushButton(QStringLiteral("Cancelar"), PnlBotones);
  btn1->setObjectName(QStringLiteral("btn1"));
  btn1->hide();
  btnErrores = new QPushButton(QStringLiteral("&Errores"), PnlBotones);
  btnErrores->setObjectName(QStringLiteral("btnErrores"));
  btnErrores->setEnabled(false);
  // Both insertions go directly before Accept at its current index, so the resulting order is
  // Errores, Cancelar, Accept.
  panel->insertWidget(panel->indexOf(BitBtnAcepta), btnErrores);
  panel->insertWidget(panel->indexOf(BitBtnAcepta), btn1);

  QInfoAyuda = new TQInfoAyuda(this);
  QInfoAyuda->setObjectName(QStringLiteral("QInfoAyuda"));

  // ---- Events ----
  connect(mTipRepoGroup, &QButtonGroup::idClicked, this, [this](int) { Guarded([this] { RdgTipRepoClick(); }); });
  // textChanged also fires for changes made by code, so the lookup's setText and the clearing in
  // RdgTipRepoClick both pass through EdtCodTrepChange.
  connect(EdtCodTrep, &QLineEdit::textChanged, this, [this](const QString&) { Guarded([this] { EdtCodTrepChange(); }); });
  EdtCodTrep->installEventFilter(this);
  connect(QPFieldCodTrep, &QToolButton::clicked, this, [this]() { Guarded([this] { QPFieldCodTrepClick(); }); });
  connect(BitBtnAcepta, &QPushButton::clicked, this, [this]() { Guarded([this] { BitBtnAceptaClick(BitBtnAcepta); }); });
  connect(btn1, &QPushButton::clicked, this, [this]() { Guarded([this] { btn1Click(); }); });
  connect(btnErrores, &QPushButton::clicked, this, [this]() { Guarded([this] { btnErroresClick(); }); });

  // ---- The data module's side ----
  mDtm->RdgTipRepo = [this]() { return TipoReporte(); };
  mDtm->OnNroRegistros = [this](const QString& text) { LblNroReg->setText(text); };
  DtsNmRpcon->OnDataChange = [this](SDataSource&) { DtsNmRpconDataChange(); };
  DtsNmRpcon->SetDataSet(mDtm->QryNmRpcon);
  DBGFrm->SetDataSource(DtsNmRpcon);
  resize(980, 640);
}

TFrmNmRpcon::~TFrmNmRpcon() {
  // The spreadsheet loader and the data module's callbacks point at this
  // screen: they go with it.
  merge::SetCargueExcel(nullptr);
  // The handler goes first, so that detaching the data set cannot call back into a screen that is
  // being destroyed.
  DtsNmRpcon->OnDataChange = nullptr;
  DtsNmRpcon->SetDataSet(nullptr);
  if (mDtm) {
    mDtm->RdgTipRepo = nullptr;
    mDtm->OnNroRegistros = nullptr;
    mDtm->UsarConexion(nullptr);
  }
}

// Runs an event handler and turns a std::exception into the host's error display, since exceptions
// must not escape into Qt's event loop. The rest of the handler is skipped, but its local objects
// are still destroyed, which is what TEjecucion and the guard in QPFieldCodTrepClick rely on.
template <typename F>
void TFrmNmRpcon::Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    Application()->ShowException(e);
  }
}

// ---- Start-up and company ------------------------------------------------------------

void TFrmNmRpcon::FormCreate(QObject* sender) {
  gStNombProg = QStringLiteral("QNmRpcon");
  QSDBQbe1->SetDataset(mDtm->QryNmRpcon);
  TFrmFormaProcesos::FormCreate(sender);
  LblFontSize->hide();
  CmbFontSize->hide();
  PvAsignarRptPreview({mDtm.data()});
  // The template merge reads "<<tablaag>>" spreadsheets through this screen.
  merge::SetCargueExcel([this](const QString& path) { return CargueExcel(path); });

  // The runner of the mail runs, with this screen's error report values.
  if (mLib) {
    mLib->gStCodUsua = gStCodiUsua;
    mLib->gStCodProg = gStNombProg;
    mLib->gStTituloRpt = QStringLiteral("Reporte de Errores");
    mLib->gStRptDefinicion.clear();
  }
  // Created once: a second FormCreate keeps the existing runner and its three handlers.
  if (!gpvProcesoLocal) {
    gpvProcesoLocal = new TpvProcesoLocal(this);
    gpvProcesoLocal->OnTerminate = [this](TpvProcesoLocal& p, bool pBoError, bool pBoCancelado) {
      TerminarProceso(p, pBoError, pBoCancelado);
    };
    gpvProcesoLocal->OnBeforeProceso = [this](TpvProcesoLocal& p) { AntesDeProcesar(p); };
    gpvProcesoLocal->OnProcesar = [this](TpvProcesoLocal& p) { ProcesarEnvio(p); };
  }
  // Ends the set-up in selection mode, with the progress page and the cancel button hidden.
  MostrarProgreso(false);
}

void TFrmNmRpcon::cmbEmpresaChange(QObject* sender) {
  TFrmFormaProcesos::cmbEmpresaChange(sender);
  // Read only after the base handler has run. The contract list, the company query and the
  // parameter query below are all bound to this one value.
  const qint16 company = Application()->Tag();

  // The contract list belongs to the company: bound to it, and empty until
  // the user selects that company's contracts.
  SClientDataSet* list = mDtm->QryNmRpcon;
  // A closed list counts as zero contracts in HabilitarAceptar, so Accept stays off until
  // contracts are selected again.
  list->Close();
  list->SetCommandText(documents::SentenciaContratos(company));
  QSDBQbe1->SetDataset(list);
  QSDBQbe1->Inicializar(false);

  ActualizarAyudaPlantillas();
  // Resets the template code as well, because a code typed for one company need not exist in
  // another.
  RdgTipRepoClick();

  SClientDataSet* empresa = mDtm->QryGnEmpre;
  // Closed, given its parameter and reopened, so that the rows are fetched for the new company;
  // the parameter query below follows the same order.
  empresa->Close();
  empresa->ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(company);
  empresa->Open();
  SClientDataSet* param = mDtm->QryNmParam;
  param->Close();
  param->ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsInteger(company);
  param->Open();

  EdtCodTrep->clear();

  mDtm->gStDigiQ0000084 = VarToStr(mDtm->ObtValDigiFlag(QStringLiteral("Q0000084")));
  mDtm->gStDigiQ0000230 = VarToStr(mDtm->ObtValDigiFlag(QStringLiteral("Q0000230")));
  // Only the exact text "S" switches the flag on; any other value, an empty one included, leaves
  // it off.
  mDtm->gBoDigiQ0000084 = mDtm->gStDigiQ0000084 == QLatin1String("S");

  PvAsignarRptPreview({mDtm.data()});
  // Mailing has to be ticked again after each change of company.
  chkEnvioCorreo->setChecked(false);
}

void TFrmNmRpcon::ActualizarAyudaPlantillas() {
  // "Tipo Reporte" opens the template maintenance program.
  Variant userType = gStTipoUsuario;
  Variant userCode = gStCodiUsua;
  Variant output;
  // Three parts separated by blanks: the user code, the password, and the company code joined
  // directly to the user type.
  const QString credentials = gStCodiUsua + QLatin1Char(' ') + gStPassUsua + QLatin1Char(' ') + gStCodiEmpr + gStTipoUsuario;
  DCOMCnction->Server()->BuscarPathProgramaArreglo(VarFromArray({QStringLiteral("\"QNmPacnt\"")}), credentials,
                                                   userType, userCode, output);
  // The values the two variants hold after the call go back into the session, so a change made by
  // the server takes effect here.
  gStTipoUsuario = VarToStr(userType);
  gStCodiUsua = VarToStr(userCode);
  // One program was asked for, so only the first element is read. value(0) gives a default value
  // instead of failing when the array is empty.
  const QString paths = VarToStr(VarToArray(output).value(0));
  QInfoAyuda->AsignarEventosMouseDown({LblCodTrep}, SepararListaComas(paths));
}

// ---- Kind, code and lookup ---------------------------------------------------------------

int TFrmNmRpcon::TipoReporte() const { return mTipRepoGroup->checkedId(); }

void TFrmNmRpcon::SetTipoReporte(int index) {
  // A negative index means no kind at all. An exclusive group does not let its checked button be
  // unchecked, so exclusivity is lifted for that moment; TipoReporte then returns -1. An index
  // with no button changes nothing.
  if (index < 0) {
    mTipRepoGroup->setExclusive(false);
    if (QAbstractButton* b = mTipRepoGroup->checkedButton()) b->setChecked(false);
    mTipRepoGroup->setExclusive(true);
    return;
  }
  if (QAbstractButton* b = mTipRepoGroup->button(index)) b->setChecked(true);
}

void TFrmNmRpcon::RdgTipRepoClick() {
  // False for the second kind and also when no kind is chosen (-1); both hide the font size and
  // make the code read-only.
  const bool plantilla = TipoReporte() == 0;
  LblFontSize->setVisible(plantilla);
  CmbFontSize->setVisible(plantilla);
  // Clearing a non-empty code runs EdtCodTrepChange, which blanks the template name too.
  EdtCodTrep->clear();
  EdtCodTrep->setReadOnly(!plantilla);
  Colorear(EdtCodTrep, plantilla ? palette().color(QPalette::Base) : kGrisSoloLectura);
  AplicarEstadoOpciones();
  HabilitarAceptar();
}

bool TFrmNmRpcon::EdtCodTrepKeyPress(QChar key) {
  // Accepts the digits and four control codes, among them backspace (8), tab (9) and Enter (13);
  // eventFilter swallows the other typed characters. Pasted text does not come through here and is
  // checked by CodigoPlantilla.
  const ushort c = key.unicode();
  return (c >= '0' && c <= '9') || c == 7 || c == 8 || c == 9 || c == 13;
}

int TFrmNmRpcon::CodigoPlantilla() const {
  const QString text = EdtCodTrep->text().trimmed();
  // One optional sign and one to five digits. "+12" gives 12 and "007" gives 7, while blank text
  // does not match and ends in the exception below.
  static const QRegularExpression whole(QStringLiteral("^[+-]?\\d{1,5}$"));
  bool ok = false;
  const int code = whole.match(text).hasMatch() ? text.toInt(&ok) : 0;
  // Five digits can still exceed the 16-bit range: "40000" matches the pattern but is above 32767,
  // so it is refused. The message quotes the text as typed, not the trimmed one.
  if (!ok || code < -32768 || code > 32767)
    throw EDatabaseError(QStringLiteral("'%1' no es un número entero válido").arg(EdtCodTrep->text()));
  return code;
}

void TFrmNmRpcon::EdtCodTrepChange() {
  // Empty text is handled apart because CodigoPlantilla would raise for it.
  if (EdtCodTrep->text().isEmpty()) {
    EdtNomTrep->clear();
  } else {
    const int code = CodigoPlantilla();
    // The query runs again on every change of the text: typing 123 looks up 1, then 12, then 123.
    // It stays open afterwards, and MostrarFechasProrroga reads the template's type from it.
    SClientDataSet* plantilla = mDtm->QryNmPacnt;
    plantilla->Close();
    plantilla->ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(Application()->Tag());
    plantilla->ParamByName(QStringLiteral("P_COD_TREP"))->SetAsInteger(code);
    plantilla->Open();
    // A code with no template blanks the name without raising an error.
    EdtNomTrep->setText(plantilla->IsEmpty()
                            ? QString()
                            : plantilla->FieldByName(QStringLiteral("NOM_TREP"))->AsString().trimmed());
    MostrarFechasProrroga();
  }
  // Accept follows the code: typing one after choosing contracts enables
  // it, clearing it disables it.
  HabilitarAceptar();
}

void TFrmNmRpcon::MostrarFechasProrroga() {
  SClientDataSet* plantilla = mDtm->QryNmPacnt;
  // The order of the tests matters: emptiness and the field are looked at only once the data set
  // is known to be open.
  const bool vencimiento = plantilla->Active() && !plantilla->IsEmpty() &&
                           plantilla->FieldByName(QStringLiteral("TIP_REPO"))->AsString().trimmed() ==
                               QLatin1String("V");
  Label1->setVisible(vencimiento);
  ComboBox2->setVisible(vencimiento);
}

void TFrmNmRpcon::QPFieldCodTrepClick() {
  QPFieldCodTrep->Sql = QStringLiteral(" SELECT COD_TREP, NOM_TREP, TIP_REPO  FROM NM_PACNT  WHERE (COD_EMPR = ") +
                        QString::number(Application()->Tag()) + QStringLiteral(") ");
  // The destructor of this local object refreshes Accept on every way out: a choice, a cancelled
  // lookup or an exception.
  struct Always {
    TFrmNmRpcon* s;
    ~Always() { s->HabilitarAceptar(); }
  } always{this};
  if (QPFieldCodTrep->Ejecutar()) {
    // Value 0 is the code, since the constructor lists COD_TREP first in Valores. A changed text
    // runs EdtCodTrepChange at once, so the template is already loaded when the next call reads
    // its type.
    EdtCodTrep->setText(QPFieldCodTrep->Valores.value(0));
    MostrarFechasProrroga();
  }
}

// ---- Accept --------------------------------------------------------------------------------

bool TFrmNmRpcon::PuedeAceptar(int tipoReporte, const QString& codigo, int contratos, bool enEjecucion) {
  // With three contracts and no run, kind 0 with code "12" is accepted, kind 0 with an empty code
  // is not, kind 1 needs no code, and kind -1 is refused.
  if (enEjecucion || contratos <= 0) return false;
  if (tipoReporte == 1) return true;
  return tipoReporte == 0 && !codigo.isEmpty();
}

void TFrmNmRpcon::HabilitarAceptar() {
  SClientDataSet* list = mDtm ? mDtm->QryNmRpcon : nullptr;
  // A missing or closed list counts as zero contracts, which keeps Accept disabled.
  const int count = list && list->Active() ? list->RecordCount() : 0;
  BitBtnAcepta->setEnabled(PuedeAceptar(TipoReporte(), EdtCodTrep->text(), count, mEnEjecucion));
}

void TFrmNmRpcon::DtsNmRpconDataChange() { HabilitarAceptar(); }

void TFrmNmRpcon::AplicarEstadoOpciones() {
  // Two states combine here. mEnEjecucion covers the whole Accept handler, while mModoProceso
  // covers the time the progress page is shown; the query, company and grid controls need both to
  // be clear. btn1 is not touched, so a mail run can still be cancelled.
  const bool libre = !mEnEjecucion;
  const bool plantilla = TipoReporte() == 0;
  RdgTipRepo->setEnabled(libre);
  EdtCodTrep->setEnabled(libre);
  QPFieldCodTrep->setEnabled(libre && plantilla);
  CmbFontSize->setEnabled(libre);
  ComboBox2->setEnabled(libre);
  chkEnvioCorreo->setEnabled(libre);
  QSDBQbe1->setEnabled(libre && !mModoProceso);
  cmbEmpresa->setEnabled(libre && !mModoProceso);
  DBGFrm->setEnabled(libre && !mModoProceso);
  HabilitarAceptar();
}

void TFrmNmRpcon::BitBtnAceptaClick(QObject*) {
  if (mEnEjecucion) return;  // a run cannot start inside another
  // Declared before run and therefore destroyed after it: the controls come back only once the run
  // has been torn down.
  TEjecucion ejecucion(*this);

  documents::TReportRunInputs inputs;
  inputs.company = Application()->Tag();
  const int tipo = TipoReporte();
  if (tipo < 0) RdgTipRepo->setFocus();
  inputs.kind = tipo == 0 ? documents::kTipoPlantilla : tipo == 1 ? documents::kTipoFichaIngreso : QString();
  // Read for templates only; for the other kind the code field is empty and CodigoPlantilla would
  // raise.
  if (tipo == 0) inputs.templateCode = CodigoPlantilla();
  inputs.fontSize = CmbFontSize->currentText().toInt();
  inputs.notices = ComboBox2->currentText().toInt();
  // The addressee is asked for through a callback, so the dialog appears only if the run calls it.
  // The member PedirDestinatario replaces the dialog when set; the quelvo:: prefix is needed
  // because that member hides the free function.
  inputs.askAddressee = [this]() -> std::optional<QString> {
    return PedirDestinatario ? PedirDestinatario() : quelvo::PedirDestinatario(this);
  };

  documents::TReportRun run(*mDtm);
  report::TReport& chosen = run.Preparar(inputs);
  if (chkEnvioCorreo->isChecked()) {
    // When the EnvioCorreo hook is set it takes over completely: no message dialog, no runner, no
    // saved settings.
    if (EnvioCorreo) {
      EnvioCorreo(chosen);
      return;
    }
    documents::TEnvioCorreo envio;
    envio.reportId = run.ReportId();
    if (tipo == 0) envio.codigoPlantilla = inputs.templateCode;
    // The run's flags are cleared when the run goes, at the end of this handler.
    EnvioCorreoPdf(chosen, envio);
    return;
  }
  // Each preview starts from a fresh preparation.
  const report::TPreparedReport& pages = chosen.Prepare();
  if (MostrarVistaPrevia) {
    MostrarVistaPrevia(pages);
  } else {
    // exec() blocks until the window closes, so the run, the prepared pages and the busy state all
    // outlast the preview.
    report::TPreviewWindow preview(pages, this);
    preview.exec();
  }
}

// ---- Pages and modes ------------------------------------------------------------------------

void TFrmNmRpcon::PgeProcesoResize() {
  // Centres the button across the page and keeps its height once it has one. On a page 960 wide
  // the 100-wide button goes to x = 430; a y of 0 means it has not been placed yet and becomes
  // 180.
  btnActualizar->move((TbsProgreso->width() - btnActualizar->width()) / 2, btnActualizar->y() > 0 ? btnActualizar->y() : 180);
}

bool TFrmNmRpcon::eventFilter(QObject* watched, QEvent* event) {
  // The resize is only observed: control goes on to the base filter, so the page still handles the
  // event.
  if (watched == TbsProgreso && event->type() == QEvent::Resize) PgeProcesoResize();
  if (watched == EdtCodTrep && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Shortcuts (copy, paste, select all) are not typed characters.
    const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Returning true swallows the key before the field sees it. Keys that carry no text, such as
    // the arrows, pass through.
    if (!shortcut && !key->text().isEmpty() && !EdtCodTrepKeyPress(key->text().at(0))) return true;
  }
  return TFrmFormaProcesos::eventFilter(watched, event);
}

void TFrmNmRpcon::MostrarProgreso(bool pBoProcesando) {
  // Set first because AplicarEstadoOpciones, at the end, reads it.
  mModoProceso = pBoProcesando;
  PgeProceso->setTabVisible(PgeProceso->indexOf(TbsProgreso), pBoProcesando);
  PgeProceso->setCurrentWidget(pBoProcesando ? TbsProgreso : TbsRegistros);
  btnErrores->setEnabled(pBoProcesando);
  // In run mode the run can be cancelled.
  btn1->setVisible(pBoProcesando);
  btn1->setEnabled(pBoProcesando);
  AplicarEstadoOpciones();
}

// ---- The mail run ------------------------------------------------------------------------------

void TFrmNmRpcon::Mensaje(const QString& titulo, const QString& texto, QMessageBox::Icon icono) {
  if (MostrarMensaje) {
    MostrarMensaje(titulo, texto, icono);
    return;
  }
  // With no interactive display nobody could close a modal box, so the text goes to stderr
  // instead.
  if (!THostApplication::InteractiveDisplay()) {
    std::fprintf(stderr, "%s\n", texto.toUtf8().constData());
    return;
  }
  QMessageBox box(icono, titulo, texto, QMessageBox::Ok, this);
  box.exec();
}

void TFrmNmRpcon::EnvioCorreoPdf(report::TReport& report, const documents::TEnvioCorreo& envio) {
  // The runner's callback receives only the runner, so ProcesarEnvio picks up the report and the
  // mail details from these two members. Both must be set before Procesar is called.
  mDtm->gReporte = &report;
  mEnvio = envio;
  const qint16 company = Application()->Tag();
  // A refusal of the server reaches the screen's error display with the
  // server's text; nothing is mailed and nothing is saved.
  const documents::TAjustesCorreo ajustes = documents::LeerAjustesCorreo(*DCOMCnction, company);

  QString saludo, asunto, mensaje;
  int posicion = -1;
  {
    TFrmMensaje dialogo(this);
    dialogo.mmoMensaje->setPlainText(ajustes.mensaje);
    dialogo.edtAsunto->setText(ajustes.asunto);
    // A stored position outside the list selects nothing: with five greetings, 0 to 4 are used,
    // and 7 or -1 become -1.
    dialogo.QsCmbSaludo->setCurrentIndex(ajustes.saludo >= 0 && ajustes.saludo < dialogo.QsCmbSaludo->count()
                                             ? ajustes.saludo
                                             : -1);
    // Leaving the dialog any other way ends here, before the runner starts and before the settings
    // are saved.
    if (dialogo.exec() != QDialog::Accepted) return;
    mensaje = dialogo.mmoMensaje->toPlainText();
    asunto = dialogo.edtAsunto->text();
    saludo = dialogo.SaludoElegido();
    // A greeting typed by hand passes the dialog's check but is no entry of the list, so this
    // default is mailed in its place. The position saved below is then -1, and the box opens with
    // no greeting selected the next time.
    if (saludo.isEmpty()) saludo = QStringLiteral("Señor(a)");
    posicion = dialogo.SaludoPosicion();
  }

  gpvProcesoLocal->Init();
  gpvProcesoLocal->setBarraProgreso(GgePorProc, mDtm->QryNmRpcon->RecordCount(), LblNomEmpl, LblEllapsed,
                                    LblItemActual, lblSubProceso);
  gpvProcesoLocal->pvParams()
      .SetParam(QStringLiteral("pStAsunto"), asunto)
      .SetParam(QStringLiteral("pStSaludo"), saludo)
      .SetParam(QStringLiteral("pStMensaje"), mensaje);
  // An exception leaving this call skips the save below and reaches the error display through
  // Guarded.
  gpvProcesoLocal->Procesar();

  // Its outcome is not examined: the run is over either way.
  documents::GuardarAjustesCorreo(*DCOMCnction, company, posicion, asunto, mensaje);
}

void TFrmNmRpcon::AntesDeProcesar(TpvProcesoLocal&) { MostrarProgreso(true); }

void TFrmNmRpcon::ProcesarEnvio(TpvProcesoLocal& proceso) {
  // Recorded as an error of the run instead of thrown, so it goes through the runner's own error
  // record.
  if (!mDtm->gReporte) {
    proceso.GrabarError(QStringLiteral("Error General del proceso: no se ha elegido el reporte"));
    return;
  }
  documents::ProcesarEnvioCorreo(*mDtm, proceso, *mDtm->gReporte, mEnvio);
}

void TFrmNmRpcon::TerminarProceso(TpvProcesoLocal& proceso, bool pBoError, bool pBoCancelado) {
  const QString cr = QStringLiteral("\r");
  // Must come before btnErrores is set: it disables that button, and a later call would undo the
  // state chosen from pBoError.
  MostrarProgreso(false);
  // The errors of the run can be looked at whenever there were any, also
  // after a cancellation.
  btnErrores->setEnabled(pBoError);
  if (pBoCancelado) {
    // The elapsed time and the error text are added only when the cancelled run also had errors.
    Mensaje(NotasQuelvo->TituloForma(),
            pBoError ? QStringLiteral("Proceso Cancelado.") + cr + QStringLiteral("Tiempo de Ejecución: ") +
                           proceso.TimeEllapsed() + cr + proceso.StError()
                     : QStringLiteral("Proceso Cancelado."),
            QMessageBox::NoIcon);
    // Who was mailed before the cancellation stays on record.
    documents::GuardarBitacoraCorreo(mDtm->gStLogEmail);
    // A cancelled run stops here with its mail log saved but not opened; the other outcomes go on
    // to open it.
    return;
  }
  if (pBoError)
    Mensaje(NotasQuelvo->TituloForma(),
            QStringLiteral("Proceso terminado con errores.") + cr + QStringLiteral("Tiempo de Ejecución: ") +
                proceso.TimeEllapsed(),
            QMessageBox::Critical);
  else
    Mensaje(NotasQuelvo->TituloForma(),
            QStringLiteral("Proceso terminado Exitosamente") + cr + QStringLiteral("Tiempo de Ejecución: ") +
                proceso.TimeEllapsed(),
            QMessageBox::Information);
  // The log is written first, and what the save returns is passed on to be opened. This happens
  // after the message above has been closed.
  AbrirArchivoTexto(documents::GuardarBitacoraCorreo(mDtm->gStLogEmail));
}

void TFrmNmRpcon::btnErroresClick() {
  // The runner exists only after FormCreate, so a call before that does nothing.
  if (!gpvProcesoLocal) return;
  gpvProcesoLocal->GenerarReporteErrores(CdsGnEmpre, QStringLiteral("Reporte de Errores"), QString());
}

void TFrmNmRpcon::btn1Click() {
  // Only asks the runner to stop. The cancellation is reported in TerminarProceso, which then puts
  // the screen back in selection mode.
  if (gpvProcesoLocal) gpvProcesoLocal->Cancelar();
}

// ---- Session and spreadsheet -------------------------------------------------------------------

QString TFrmNmRpcon::Driver() const { return gStDriver; }
QString TFrmNmRpcon::CodiUsua() const { return gStCodiUsua; }
// The three spreadsheet calls share the one loader mExcel. This one is also reached by the
// template merge, through the function FormCreate installs and the destructor removes.
QString TFrmNmRpcon::CargueExcel(const QString& pStRuta) { return mExcel.CargueExcel(pStRuta); }
void TFrmNmRpcon::ConnectToExcel(const QString& pStRuta) { mExcel.ConnectToExcel(pStRuta); }
QString TFrmNmRpcon::ProcesarExcel() { return mExcel.ProcesarExcel(); }

}  // namespace quelvo
