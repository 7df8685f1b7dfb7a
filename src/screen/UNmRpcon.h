#pragma once
// TFrmNmRpcon: the contract-report process screen. The user picks the
// company, the kind of report ("Plantilla" or "Ficha de Ingreso"), the
// template code, a few options and the contracts; Accept runs the report
// and shows it in the preview window.
//
// The contract list always holds only contracts of the company chosen on
// the screen: the company condition is part of the query-by-example
// button's base statement, and a company change empties the list. While a
// run is going, Accept and the options that start or change a run stay
// disabled.
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <QMessageBox>

#include "contracts/DNmRpcon.h"
#include "documents/MailDelivery.h"
#include "host/FormaProcesos.h"
#include "library/TDtmGnLibre.h"
#include "screen/ExcelImport.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace quelvo {

namespace report {
class TReport;
struct TPreparedReport;
class TPreviewWindow;
}  // namespace report

class TpvProcesoLocal;

class TFrmNmRpcon : public TFrmFormaProcesos {
  Q_OBJECT
 public:
  TFrmNmRpcon(TDtmNmRpcon* dtmNmRpcon, TDtmGnLibre* dtmGnLibre, QWidget* parent = nullptr);
  ~TFrmNmRpcon() override;

  // ---- Event handlers -----------------------------------------------------------
  void FormCreate(QObject* sender) override;
  void cmbEmpresaChange(QObject* sender) override;
  void RdgTipRepoClick();
  void EdtCodTrepChange();
  // Whether a typed character reaches the code edit: digits and the control
  // characters 7, 8 (backspace), 9 (tab) and 13 (return).
  static bool EdtCodTrepKeyPress(QChar key);
  void QPFieldCodTrepClick();
  void DtsNmRpconDataChange();
  void PgeProcesoResize();
  void BitBtnAceptaClick(QObject* sender);

  // ---- The mail run ---------------------------------------------------------------
  // The mail run of the chosen report: the company's mail settings read from
  // the server, the mail dialog, the runner's job, the settings saved back.
  void EnvioCorreoPdf(report::TReport& report, const documents::TEnvioCorreo& envio);
  // The runner's events.
  void AntesDeProcesar(TpvProcesoLocal& proceso);
  void ProcesarEnvio(TpvProcesoLocal& proceso);
  void TerminarProceso(TpvProcesoLocal& proceso, bool pBoError, bool pBoCancelado);
  using TFrmFormaProcesos::TerminarProceso;
  void btnErroresClick();
  // "Cancelar" of run mode: asks the runner to stop at its next progress point.
  void btn1Click();
  TpvProcesoLocal* gpvProcesoLocal = nullptr;

  // ---- Operations ---------------------------------------------------------------
  void HabilitarAceptar();
  // Whether Accept may be pressed for a kind (0 template, 1 intake sheet,
  // -1 none), a code text, a contract count and whether a run is going.
  static bool PuedeAceptar(int tipoReporte, const QString& codigo, int contratos, bool enEjecucion);
  QString Driver() const;
  QString CodiUsua() const;
  QString CargueExcel(const QString& pStRuta);
  void ConnectToExcel(const QString& pStRuta);
  QString ProcesarExcel();
  // Selection mode (false) or run mode (true) of a mail run.
  void MostrarProgreso(bool pBoProcesando);

  // The report kind selected: 0 "Plantilla", 1 "Ficha de Ingreso", -1 none.
  int TipoReporte() const;
  void SetTipoReporte(int index);  // selects an item (-1 none) without running the click handler
  bool EnEjecucion() const { return mEnEjecucion; }

  TDtmNmRpcon* DataModule() const { return mDtm; }
  TDtmGnLibre* Library() const { return mLib; }

  // ---- Hooks ----------------------------------------------------------------------
  // The addressee of a type "N" certificate; the addressee dialog by default.
  std::function<std::optional<QString>()> PedirDestinatario;
  // Shows the prepared report; the preview window, modal over the screen, by
  // default.
  std::function<void(const report::TPreparedReport& pages)> MostrarVistaPrevia;
  // The mail run of the chosen report, when "Envio por correo PDF" is
  // checked; EnvioCorreoPdf by default.
  std::function<void(report::TReport& report)> EnvioCorreo;
  // The end message of a mail run (title, text, icon); a message box over
  // the screen by default.
  std::function<void(const QString& titulo, const QString& texto, QMessageBox::Icon icono)> MostrarMensaje;

  // ---- Controls -------------------------------------------------------------------
  QGroupBox* RdgTipRepo = nullptr;
  QRadioButton* RdgTipRepoPlantilla = nullptr;
  QRadioButton* RdgTipRepoFicha = nullptr;
  QLabel* LblCodTrep = nullptr;
  QLineEdit* EdtCodTrep = nullptr;
  TQPField* QPFieldCodTrep = nullptr;
  QLineEdit* EdtNomTrep = nullptr;
  QLineEdit* DBEdtCodTrep = nullptr;
  QLabel* LblFontSize = nullptr;
  QComboBox* CmbFontSize = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QCheckBox* chkEnvioCorreo = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
  QTabWidget* PgeProceso = nullptr;
  QWidget* TbsRegistros = nullptr;
  QLabel* LblNroReg = nullptr;
  TQuelvoDBgrid* DBGFrm = nullptr;
  QWidget* TbsProgreso = nullptr;
  QLabel* lblSubProceso = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* LblNomEmpl = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* LblEllapsed = nullptr;
  QLabel* LblItemActual = nullptr;
  QProgressBar* GgePorProc = nullptr;
  QPushButton* btnActualizar = nullptr;
  QPushButton* btn1 = nullptr;
  QPushButton* btnErrores = nullptr;
  SDataSource* DtsNmRpcon = nullptr;
  TQInfoAyuda* QInfoAyuda = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TEjecucion;
  // Enables the run options for the current kind and run state.
  void AplicarEstadoOpciones();
  void ActualizarAyudaPlantillas();
  void MostrarFechasProrroga();
  int CodigoPlantilla() const;  // the code edit's text as a whole number
  template <typename F>
  void Guarded(F&& handler);
  void Mensaje(const QString& titulo, const QString& texto, QMessageBox::Icon icono);

  QPointer<TDtmNmRpcon> mDtm;
  QPointer<TDtmGnLibre> mLib;
  QButtonGroup* mTipRepoGroup = nullptr;
  TExcelImport mExcel;
  bool mEnEjecucion = false;
  bool mModoProceso = false;
  documents::TEnvioCorreo mEnvio;  // the mail run going on
};

}  // namespace quelvo
