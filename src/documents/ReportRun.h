#pragma once
// One run of the module (one press of Accept, or one `nmrpcon run`): its
// inputs are values, and Preparar does everything Accept does before the
// preview or the mail run. It re-reads the transport flag, loads the
// template and its pictures, fills the document and header/footer tables,
// prepares the expiry notices or asks for the addressee, chooses the layout
// by the template's kind letter and adjusts its margins. The screen fills the
// inputs from its controls, the command line from its options: one code path.
#include <QString>
#include <functional>
#include <optional>

#include "documents/ReportCatalogue.h"
#include "util/Errors.h"

namespace quelvo {
class TDtmNmRpcon;
class SClientDataSet;
}

namespace quelvo::documents {

// A run that cannot go on; Message() is the Spanish text for the user.
class EReportRunError : public EQuelvoError {
 public:
  using EQuelvoError::EQuelvoError;
};

inline const QString kTipoPlantilla = QStringLiteral("Plantilla");
inline const QString kTipoFichaIngreso = QStringLiteral("Ficha de Ingreso");

struct TReportRunInputs {
  qint16 company = 1;
  QString kind = kTipoPlantilla;  // "Plantilla" or "Ficha de Ingreso"; empty: no kind chosen
  int templateCode = 0;           // COD_TREP of NM_PACNT (template runs)
  int fontSize = 10;              // "Tamaño de la Fuente": 6 to 14
  int notices = 1;                // "Numero Fechas Prorroga": 1 to 9
  // The addressee of a certificate of kind "N". When askAddressee is set it
  // is asked instead (the screen's dialog); no value means the dialog was
  // closed without OK, and the run goes on with an empty addressee.
  QString addressee;
  std::function<std::optional<QString>()> askAddressee;
  // The contract list's statement; empty: the list is used as it stands
  // (the screen's selection).
  QString contractStatement;
  // Where the work files and fetched pictures go; empty: the module's work
  // folder (CarpetaTrabajoModulo()).
  QString workFolder;
};

// Notice date of an expiry notice for a date d: one month before d, less one
// day, moved back to the Friday before when it falls on a Saturday or a
// Sunday.
double FechaAviso(double d);
// Monthly step between the notices of a contract: the whole months (of
// 30.4375 days) between its end and its start, plus one.
int PasoMesesAviso(double fecVenc, double fecCont);
// The filter of the notice table on one contract, the contract number
// quoted: "COD_EMPL = 79456123 AND NRO_CONT = 'C-01'".
QString FiltroAviso(double codEmpl, const QString& nroCont);

// While it lives, moving the contract list builds no document body: the
// run's flag is set aside, and restored however the scope ends.
class TSinCuerpo {
 public:
  explicit TSinCuerpo(TDtmNmRpcon& dm);
  ~TSinCuerpo();
  TSinCuerpo(const TSinCuerpo&) = delete;
  TSinCuerpo& operator=(const TSinCuerpo&) = delete;

 private:
  TDtmNmRpcon& mDm;
  const bool mActive;
};

// While it lives, moving the contract list loads nothing: the list's
// after-scroll handler (the per-contract loader) is set aside, and restored
// however the scope ends.
class TSinCargaDeContrato {
 public:
  explicit TSinCargaDeContrato(TDtmNmRpcon& dm);
  ~TSinCargaDeContrato();
  TSinCargaDeContrato(const TSinCargaDeContrato&) = delete;
  TSinCargaDeContrato& operator=(const TSinCargaDeContrato&) = delete;

 private:
  TDtmNmRpcon& mDm;
  std::function<void(SClientDataSet&)> mAfterScroll;
};

class TReportRun {
 public:
  explicit TReportRun(TDtmNmRpcon& dm);
  // Ends the run: clears the template-run-active flag in every outcome.
  ~TReportRun();
  TReportRun(const TReportRun&) = delete;
  TReportRun& operator=(const TReportRun&) = delete;

  // Prepares the run and returns the chosen layout, ready to be prepared,
  // previewed, exported or mailed. Raises an error with a Spanish message
  // ("Debe seleccionar un tipo de reporte...", "La plantilla 27 no existe
  // para la empresa 1.", "El tipo de plantilla \"Z\" no tiene un reporte
  // asociado.") and clears the run's flags when it cannot.
  report::TReport& Preparar(const TReportRunInputs& inputs);

  TReportId ReportId() const { return mReportId; }
  TDtmNmRpcon& DataModule() const { return mDm; }
  const TReportRunInputs& Inputs() const { return mInputs; }
  // The template text TEX_REPO kept for the run (empty for the intake sheet).
  const QString& TextoPlantilla() const { return mTexto; }

 private:
  void ElegirEmpresa();
  void LeerBandera();
  void CargarPlantilla();
  void CargarImagenes();
  void PrepararAvisos(report::TReport& report);
  // The margins of the pages the run adjusts (Page1, or Page1 to Page9 for
  // the expiry notices) from the template, with the family's defaults.
  void AjustarPaginas();
  void LimpiarBanderas();

  TDtmNmRpcon& mDm;
  TReportRunInputs mInputs;
  QString mTexto;
  TReportId mReportId = TReportId::General;
};

}  // namespace quelvo::documents
