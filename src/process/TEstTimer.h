#pragma once
// The progress display of a running process and the progress registry it
// reads.
//
// The display drives screen widgets it is given (not owned): a gauge
// (QProgressBar), a label for the current item (employee code and name), one
// for the elapsed time, one for the counter "n de m" and, optionally, one for
// the description of the current step. It reads the progress from a registry
// row shaped like GN_RGPRO:
//  - local mode (a process running in the client): each RegistrarProceso
//    replaces the single row of an in-memory registry and repaints at once;
//    when a server connection is set, the row is also kept in GN_RGPRO on the
//    server (at most once a second, and always for the first and the last
//    item) for whoever watches the run from elsewhere;
//  - remote mode (a process running on the server): a timer on the user
//    interface thread reads the run's GN_RGPRO row through the provider
//    "DtsPGnRgpro" every 10 seconds.
//
// Counters are 32-bit. A display started with a total of 0 divides by
// nothing: its colour step is a whole 255 and its gauge counts to 1.
//
// The gauge goes from green through yellow at the half to red at the end,
// one colour step per repaint; its text is the percentage done, truncated.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QLabel;
class QProgressBar;
class QTimer;

namespace quelvo {

class SClientDataSet;
class SDCOMConnection;

class TEstTimer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kIntervaloMs = 10000;

  explicit TEstTimer(QObject* parent = nullptr);
  ~TEstTimer() override;

  // Starts a display: counter "0 de " + total, time "0D:0H:0M:0S", empty
  // item label, description "Procesando..." (when a label is given), gauge
  // empty and green.
  void Inicializar(QProgressBar* pBarra, qint32 pInCantReg, QLabel* pLblInformacion, QLabel* pLblTiempo,
                   QLabel* pLblItemActual, QLabel* pLblDesProc, bool pBoLocal);
  // Takes over the arguments (the description label only when one is given),
  // shows the registry row (the one whose RES_RGPR is pStResRgpr, when that
  // is not blank) and, in remote mode, enables the timer.
  void ActualizarEstado(SDCOMConnection* pDcomClient, qint16 pSmCodEmpr, qint32 pInSessionID, QProgressBar* pBarra,
                        QLabel* pLblInformacion, QLabel* pLblTiempo, QLabel* pLblItemActual, double pDtHorInic,
                        QLabel* pLblDesProc, const QString& pStResRgpr);
  void FinalizarEstado();
  // Local mode: the registry row becomes these values (a total of 0 means
  // the display's own) and the display is repainted. A row that cannot be
  // stored raises "Iniciar Registro del Proceso: " + the cause.
  void RegistrarProceso(const QString& pStCodUsua, const QString& pStCodProg, qint32 pInIdProc, qint16 pSmCodEmpr,
                        double pDoCodEmpl, const QString& pStNomEmpl, qint32 pInNroRegi, const QString& pStResRgpr,
                        const QString& pStDesRgpr, double pDtFecRgpr, qint32 pInNumRgpr);
  // Reads the row and paints the display (nothing for a row with no item done).
  void ActEstado();
  // Empties the in-memory registry.
  void LimpiarRegistro();

  // The connection the remote reads and the registry writes use, and the
  // time the elapsed time counts from.
  void SetConexion(SDCOMConnection* conexion);
  void SetHoraInicio(double hora) { FDtHorInic = hora; }

  QTimer* Timer() const { return FTimer; }
  SClientDataSet* Registro() const { return FKdsGnRgpro.get(); }
  qint32 CantRegis() const { return FCantRegis; }
  double ColorRojo() const { return FColorRojo; }
  double ColorVerde() const { return FColorVerde; }
  double PasosDeColor() const { return FPasosDeColor; }
  bool Local() const { return FBoLocal; }

  // The gauge's text: the percentage done, truncated; 0 when the gauge's
  // maximum equals its minimum.
  static QString TextoPorcentaje(const QProgressBar* barra);

 private:
  void TimerActualizar();
  void CrearRegistroLocal();
  void GrabarRegistroServidor(bool forzar);
  void Pintar(const SClientDataSet& fila);

  QPointer<SDCOMConnection> FDComCnction;
  QTimer* FTimer = nullptr;
  qint16 FCodEmpr = 0;
  qint32 FCantRegis = 0;
  qint32 FInSessionID = 0;
  QPointer<QProgressBar> FBarra;
  QPointer<QLabel> FLblDesProc, FLblInfo, FLblTiempo, FLblItemActual;
  std::unique_ptr<SClientDataSet> FCdsGnRgpro;
  std::unique_ptr<SClientDataSet> FKdsGnRgpro;
  double FDtHorInic = 0;
  double FCodEmpl = 0;
  double FColorRojo = 0, FColorVerde = 255;
  double FPasosDeColor = 0;
  bool FBoLocal = true;
  QString FStKeyPrg;
  QElapsedTimer FUltimaEscritura;  // last GN_RGPRO write of the local mode
};

}  // namespace quelvo
