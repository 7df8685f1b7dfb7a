#pragma once
// TpvProcesoLocal: runs a long job of a process screen (generating, mailing
// or printing one document per contract) in the client, on the user
// interface thread, with a progress display, cancellation, error collection
// and an end-of-run result.
//
// How a screen uses it:
//   1. At start-up it creates one runner owned by itself (a TFrmFormaProcesos
//      owner lends the runner its server connection; any other owner calls
//      SetConexion) and binds the three events:
//        OnBeforeProceso  the screen enters run mode (disables Accept and the
//                         options that start or change a run, shows the
//                         progress page and a "Cancelar" button wired to
//                         Cancelar());
//        OnProcesar       the job: a loop over the items that calls
//                         SetProgreso once per item and stops when it
//                         answers ecCancelado, and records each failure of
//                         an item with GrabarError;
//        OnTerminate      (runner, pBoError, pBoCancelado): the screen leaves
//                         run mode and words the end message with StError()
//                         and TimeEllapsed().
//   2. For each run: Init(), setBarraProgreso(gauge, total, item label, time
//      label, counter label, description label), the job's values into
//      pvParams(), then Procesar().
//   3. The "&Errores" button calls GenerarReporteErrores().
//
// Procesar clears the run's earlier database error log and progress
// registry, catches a failure raised by the job ("Error al ejecutar el
// proceso: " + its message), and ends a run with errors with StError "Proceso
// terminado con errores. Verifique el Log". Every error goes to the trace log,
// the error list (pvLog().LogErrores()) and the database error log (GN_LOGPR
// and GN_DLOGE, cut to 4,000 characters); when the database cannot take it,
// to the local list instead, so nothing is lost. No run leaves a flag behind:
// the running flag and the progress registry row are cleared in every
// outcome, and each run starts without a pending cancellation.
//
// Cancellation: Cancelar() (or SolicitarCancelacion()) may be called at any
// time, typically by a button while the job processes pending events at a
// progress point. The runner never stops the job itself: the next
// SetProgreso processes pending events and then answers ecCancelado.
//
// Operations that change state return the runner itself, so calls chain.
#include <QDateTime>
#include <QPointer>
#include <functional>
#include <memory>

#include "process/TEstTimer.h"
#include "process/TpvDevLog.h"
#include "process/TpvProceso.h"

class QLabel;
class QProgressBar;

namespace quelvo {

class SClientDataSet;
class SDCOMConnection;
class TFrmFormaProcesos;

// The answer of a progress report.
enum class TpvEstadoCiclo { ecNormal, ecCancelado, ecFinHilo, ecFinProceso };

class TpvProcesoLocal : public TpvProceso {
  Q_OBJECT
 public:
  static constexpr const char* kErrorTerminado = "Proceso terminado con errores. Verifique el Log";

  using TpvNotifyEvent = std::function<void(TpvProcesoLocal&)>;
  using TpvOnTerminate = std::function<void(TpvProcesoLocal&, bool pBoError, bool pBoCancelado)>;

  explicit TpvProcesoLocal(QObject* AOwner = nullptr);
  ~TpvProcesoLocal() override;

  // ---- Events ----------------------------------------------------------------
  TpvOnTerminate OnTerminate;
  TpvNotifyEvent OnProcesar;
  TpvNotifyEvent OnBeforeProceso;

  // ---- A run -------------------------------------------------------------------
  // Resets times, error text, result, items done, the cancellation request,
  // the trace and the error list, and looks for a developer's debug request.
  TpvProcesoLocal& Init();
  TpvProcesoLocal& setBarraProgreso(QProgressBar* pBarra, qint32 pInCantReg, QLabel* pLblInformacion,
                                    QLabel* pLblTiempo, QLabel* pLblItemActual, QLabel* plblSubProceso);
  // Runs the job. A failure while clearing the earlier log reaches the caller
  // and the run does not start; a second Procesar while one runs is refused
  // with "Ya hay un proceso en ejecución".
  TpvProcesoLocal& Procesar();

  // Progress points. Each writes the progress row (company of the host now,
  // user, program, session, result "N"), processes pending events and
  // answers ecCancelado when cancellation was asked for, else ecNormal.
  // This one counts the item itself (items done + 1); pQuery is not read.
  TpvEstadoCiclo SetProgreso(const SClientDataSet* pQuery, double pCodEmpl, const QString& pNombEmpl,
                             const QString& pDescProceso, qint32 pTotalRegistros);
  // These take the items done from the caller.
  TpvEstadoCiclo SetProgreso(qint32 pIdRegistro, double pCodEmpl, const QString& pNombEmpl,
                             const QString& pDescProceso, qint32 pTotalRegistros);
  TpvEstadoCiclo SetProgreso(qint32 pIdRegistro, const QString& pDescProceso, qint32 pTotalRegistros);

  TpvProcesoLocal& SolicitarCancelacion();
  TpvProcesoLocal& Cancelar() { return SolicitarCancelacion(); }

  // Records an error of the run (HayError becomes true).
  TpvProcesoLocal& GrabarError(const QString& pMensaje);
  TpvProcesoLocal& GrabarError(const Variant& pVaCodigo, const QString& pMensaje);

  // ---- Progress display ----------------------------------------------------------
  TpvProcesoLocal& IniciarBarra(bool pIniciaTiempo);
  TpvProcesoLocal& ActualizarEstado();
  // Empties the registry and restarts the bar (the start time stays).
  TpvProcesoLocal& LimpiarProgreso();
  TpvProcesoLocal& LimpiarLogErrores();
  TpvProcesoLocal& Finalizar();
  TpvProcesoLocal& CheckDebugRequest(bool pDefineRuta);
  // The error report of the last run: the local list and the database log.
  void GenerarReporteErrores(SClientDataSet* pQryGnEmpre, const QString& pStTituloRpt, const QString& pStDefinicRpt);
  void ConfigurarReporteador();

  // ---- State -------------------------------------------------------------------------
  double HoraInicio() const { return FHoraInicio; }
  double HoraFin() const { return FHoraFin; }
  // "h:mm:ss" of the job; empty before a run.
  QString TimeEllapsed() const;
  bool HayError() const { return FDtmLibre->gBoIndErro; }
  bool ProcesoCancelado() const { return FProcesoCancelado; }
  bool EnProceso() const { return FEnProceso; }
  qint32 Resultado() const { return FResultado; }
  void SetResultado(qint32 valor) { FResultado = valor; }
  const QString& StError() const { return FStError; }
  // A non-empty text makes the run a failed one (Resultado 1).
  void SetStError(const QString& valor);
  double DtHorInic() const { return FDtHorInic; }

  TpvDevLog& pvLog() { return *FpvLog; }
  TEstTimer& EstTimer() { return *FEstTimer; }
  TFrmFormaProcesos* FormaBase() const { return FFormaBase; }
  // The server link of the logs and the registry: the base screen's, or the
  // one set here for an owner that is not a process screen.
  SDCOMConnection* Conexion() const;
  TpvProcesoLocal& SetConexion(SDCOMConnection* conexion);

 protected:
  void AplicarModoDebug() override;

 private:
  TpvEstadoCiclo Registrar(double pCodEmpl, const QString& pNombEmpl, qint32 pNroRegi, const QString& pDescProceso,
                           qint32 pTotalRegistros, bool pAnotarCancelacion);
  void RegistrarError(const Variant& pVaCodigo, bool conClave, const QString& pMensaje);
  void TerminarRun();

  QPointer<QProgressBar> FBarra;
  qint32 FInCantReg = 0;
  QPointer<QLabel> FLblInformacion, fLblTiempo, FLblItemActual, FlblSubProceso;
  double FDtHorInic = 0;
  bool FProcesoCancelado = false;
  bool FEnProceso = false;
  QString FStError;
  double FHoraFin = 0, FHoraInicio = 0;
  qint32 FResultado = 0;
  std::unique_ptr<TpvDevLog> FpvLog;
  std::unique_ptr<TEstTimer> FEstTimer;
  TFrmFormaProcesos* FFormaBase = nullptr;
  QPointer<SDCOMConnection> FConexion;
};

}  // namespace quelvo
