#include "process/TpvProcesoLocal.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include "host/ClientDataSet.h"
#include "host/DCOMConnection.h"
#include "host/FormaProcesos.h"
#include "host/Session.h"
#include "util/DateTime.h"
#include "util/Errors.h"
#include "util/TpvUtils.h"

namespace quelvo {

namespace {

void AtenderEventos() { QCoreApplication::processEvents(); }

QString MensajeDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

TpvProcesoLocal::TpvProcesoLocal(QObject* AOwner)
    : TpvProceso(AOwner), FpvLog(std::make_unique<TpvDevLog>()), FEstTimer(std::make_unique<TEstTimer>()) {
  setObjectName(QStringLiteral("pvProcesoLocal"));
  FFormaBase = qobject_cast<TFrmFormaProcesos*>(AOwner);
  FpvLog->SetEntorno(TTipoEntorno::teCliente);
  FStNombProg = gStNombProg;
  FStCodiUsua = gStCodiUsua;
  FInSessionID = gInSessionID;
  FStDriver = gStDriver;
  FRegistrosAvance = 0;
  FTotalRegistros = 0;
  FDebugMode = false;
  FManejaTrx = false;
  FManejaLogCache = false;
  FStConsulta.clear();
  FProgressBuffer = 0;
  ConfigurarReporteador();
}

TpvProcesoLocal::~TpvProcesoLocal() = default;

SDCOMConnection* TpvProcesoLocal::Conexion() const {
  if (FConexion) return FConexion;
  return FFormaBase ? FFormaBase->DCOMCnction : nullptr;
}

TpvProcesoLocal& TpvProcesoLocal::SetConexion(SDCOMConnection* conexion) {
  FConexion = conexion;
  return *this;
}

void TpvProcesoLocal::ConfigurarReporteador() {
  if (FFormaBase) FFormaBase->PvAsignarRptPreview({FDtmLibre.get()});
}

void TpvProcesoLocal::AplicarModoDebug() { FpvLog->SetDebugMode(FDebugMode); }

void TpvProcesoLocal::SetStError(const QString& valor) {
  FStError = valor;
  if (!valor.isEmpty()) FResultado = 1;
}

QString TpvProcesoLocal::TimeEllapsed() const {
  if (FHoraInicio == FHoraFin) return QString();
  return TiempoTranscurrido(FHoraInicio, FHoraFin);
}

TpvProcesoLocal& TpvProcesoLocal::Init() {
  FHoraInicio = 0;
  FHoraFin = 0;
  FStError.clear();
  FResultado = 0;
  FRegistrosAvance = 0;
  FProcesoCancelado = false;
  FpvLog->Clear(true);
  CheckDebugRequest(true);
  return *this;
}

TpvProcesoLocal& TpvProcesoLocal::setBarraProgreso(QProgressBar* pBarra, qint32 pInCantReg, QLabel* pLblInformacion,
                                                   QLabel* pLblTiempo, QLabel* pLblItemActual, QLabel* plblSubProceso) {
  FBarra = pBarra;
  FInCantReg = pInCantReg;
  FLblInformacion = pLblInformacion;
  fLblTiempo = pLblTiempo;
  FLblItemActual = pLblItemActual;
  FlblSubProceso = plblSubProceso;
  return *this;
}

TpvProcesoLocal& TpvProcesoLocal::LimpiarLogErrores() {
  if (SDCOMConnection* conexion = Conexion())
    TGnLogErrores::LimpiarLogErrores(conexion, qint16(InCodiEmpr()), FInSessionID, FStCodiUsua, FStNombProg);
  return *this;
}

// The last step of every run, whatever happened: the run's progress registry
// row goes (a failure here is of no use to anyone and is ignored), and the
// runner is free for the next run.
void TpvProcesoLocal::TerminarRun() {
  try {
    if (SDCOMConnection* conexion = Conexion())
      TGnLogErrores::LimpiarRegistroProc(conexion, qint16(InCodiEmpr()), FInSessionID, FStCodiUsua, FStNombProg);
  } catch (...) {
  }
  try {
    if (FDebugMode || FpvLog->DebugMode()) FpvLog->GuardarLog(FStNombProg);
  } catch (...) {
  }
  FEnProceso = false;
}

TpvProcesoLocal& TpvProcesoLocal::Procesar() {
  if (FEnProceso) throw EQuelvoError(QStringLiteral("Ya hay un proceso en ejecución"));
  // A new run starts without a pending cancellation, even when Init was not called.
  FProcesoCancelado = false;
  FStError.clear();
  LimpiarLogErrores();
  FDtmLibre->InicLog();
  if (SDCOMConnection* conexion = Conexion())
    FDtmLibre->InicLog(FStNombProg, qint16(InCodiEmpr()), FInSessionID, conexion, FStCodiUsua, Date(), QString(), 0);

  FEnProceso = true;
  struct Cierre {
    TpvProcesoLocal& p;
    ~Cierre() { p.TerminarRun(); }
  } cierre{*this};

  if (!OnProcesar) {
    if (OnTerminate) OnTerminate(*this, false, false);
    return *this;
  }
  if (OnBeforeProceso) {
    OnBeforeProceso(*this);
    AtenderEventos();
  }
  IniciarBarra(true);
  AtenderEventos();

  FResultado = 0;
  FHoraInicio = Now();
  try {
    OnProcesar(*this);
    FHoraFin = Now();
  } catch (const std::exception& e) {
    FHoraFin = Now();
    GrabarError(QStringLiteral("Error al ejecutar el proceso: ") + MensajeDe(e));
  } catch (...) {
    FHoraFin = Now();
    FEstTimer->FinalizarEstado();
    throw;
  }
  AtenderEventos();

  FEstTimer->FinalizarEstado();
  AtenderEventos();
  // The buffered rows of the database log are written and its header closed;
  // a log that cannot be closed is one more error of the run.
  if (FDtmLibre->LogIniciado()) {
    try {
      double fin = 0;
      FDtmLibre->CerrarLog(FHoraInicio, fin);
    } catch (const std::exception& e) {
      FpvLog->AddError(MensajeDe(e));
      FDtmLibre->GrabarLogQ2Cli(MensajeDe(e));
    }
  }
  if (FResultado == 0 && HayError()) SetStError(QString::fromLatin1(kErrorTerminado));
  if (OnTerminate) OnTerminate(*this, HayError() || FResultado == 1, FProcesoCancelado);
  return *this;
}

TpvEstadoCiclo TpvProcesoLocal::Registrar(double pCodEmpl, const QString& pNombEmpl, qint32 pNroRegi,
                                          const QString& pDescProceso, qint32 pTotalRegistros,
                                          bool pAnotarCancelacion) {
  FEstTimer->RegistrarProceso(FStCodiUsua, FStNombProg, FInSessionID, qint16(InCodiEmpr()), pCodEmpl, pNombEmpl,
                              pNroRegi, QStringLiteral("N"), pDescProceso, Now(), pTotalRegistros);
  // A request made while the screen works through its pending events here
  // (a click on "Cancelar") is answered at this same point.
  AtenderEventos();
  if (!FProcesoCancelado) return TpvEstadoCiclo::ecNormal;
  if (pAnotarCancelacion) FpvLog->Add(QStringLiteral("Proceso Cancelado"));
  return TpvEstadoCiclo::ecCancelado;
}

TpvEstadoCiclo TpvProcesoLocal::SetProgreso(const SClientDataSet*, double pCodEmpl, const QString& pNombEmpl,
                                            const QString& pDescProceso, qint32 pTotalRegistros) {
  ++FRegistrosAvance;
  return Registrar(pCodEmpl, pNombEmpl, FRegistrosAvance, pDescProceso, pTotalRegistros, true);
}

TpvEstadoCiclo TpvProcesoLocal::SetProgreso(qint32 pIdRegistro, double pCodEmpl, const QString& pNombEmpl,
                                            const QString& pDescProceso, qint32 pTotalRegistros) {
  return Registrar(pCodEmpl, pNombEmpl, pIdRegistro, pDescProceso, pTotalRegistros, false);
}

TpvEstadoCiclo TpvProcesoLocal::SetProgreso(qint32 pIdRegistro, const QString& pDescProceso, qint32 pTotalRegistros) {
  return Registrar(pIdRegistro, QString(), pIdRegistro, pDescProceso, pTotalRegistros, false);
}

TpvProcesoLocal& TpvProcesoLocal::SolicitarCancelacion() {
  FProcesoCancelado = true;
  return *this;
}

void TpvProcesoLocal::RegistrarError(const Variant& pVaCodigo, bool conClave, const QString& pMensaje) {
  // The error list and the trace log keep the whole message; the database
  // log takes it cut to its 4,000 characters.
  FpvLog->AddError(pMensaje, conClave ? TGnLogErrores::TextoClave(pVaCodigo) : QString());
  const QString texto = RecortarTextoLog(pMensaje);
  if (FDtmLibre->LogIniciado()) {
    try {
      if (conClave)
        FDtmLibre->GrabarLog(pVaCodigo, texto);
      else
        FDtmLibre->GrabarLogQ2(texto);
      return;
    } catch (const std::exception& e) {
      // The database cannot take it: the local list keeps it for the report.
      FpvLog->AddWarning(MensajeDe(e));
    }
  }
  if (conClave)
    FDtmLibre->GrabarLogCli(pVaCodigo, texto);
  else
    FDtmLibre->GrabarLogQ2Cli(texto);
}

TpvProcesoLocal& TpvProcesoLocal::GrabarError(const QString& pMensaje) {
  RegistrarError(Variant(), false, pMensaje);
  return *this;
}

TpvProcesoLocal& TpvProcesoLocal::GrabarError(const Variant& pVaCodigo, const QString& pMensaje) {
  RegistrarError(pVaCodigo, true, pMensaje);
  return *this;
}

TpvProcesoLocal& TpvProcesoLocal::IniciarBarra(bool pIniciaTiempo) {
  if (pIniciaTiempo) FDtHorInic = Now();
  FEstTimer->Inicializar(FBarra, FInCantReg, FLblInformacion, fLblTiempo, FLblItemActual, FlblSubProceso, true);
  FEstTimer->SetConexion(Conexion());
  FEstTimer->SetHoraInicio(FDtHorInic);
  return *this;
}

TpvProcesoLocal& TpvProcesoLocal::ActualizarEstado() {
  FEstTimer->ActualizarEstado(Conexion(), qint16(InCodiEmpr()), FInSessionID, FBarra, FLblInformacion, fLblTiempo,
                              FLblItemActual, FDtHorInic, nullptr, QString());
  AtenderEventos();
  return *this;
}

TpvProcesoLocal& TpvProcesoLocal::LimpiarProgreso() {
  FEstTimer->LimpiarRegistro();
  IniciarBarra(false);
  FRegistrosAvance = 0;
  return *this;
}

TpvProcesoLocal& TpvProcesoLocal::Finalizar() {
  FEstTimer->FinalizarEstado();
  return *this;
}

TpvProcesoLocal& TpvProcesoLocal::CheckDebugRequest(bool pDefineRuta) {
  if (FDebugMode) return *this;
  if (pDefineRuta) FpvLog->setRutaArchivo(FStNombProg);
  FpvLog->CheckDebugRequest();
  if (FpvLog->DebugMode()) SetDebugMode(true);
  return *this;
}

void TpvProcesoLocal::GenerarReporteErrores(SClientDataSet* pQryGnEmpre, const QString& pStTituloRpt,
                                            const QString& pStDefinicRpt) {
  FDtmLibre->gSmCodigoEmpresa = qint16(InCodiEmpr());
  FDtmLibre->gStCodUsua = FStCodiUsua;
  FDtmLibre->gStCodProg = FStNombProg;
  FDtmLibre->gStTituloRpt = pStTituloRpt;
  FDtmLibre->gStRptDefinicion = pStDefinicRpt;
  FDtmLibre->GenerarRptError(FInSessionID, pQryGnEmpre, false);
}

}  // namespace quelvo
