#include "process/TEstTimer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QTimer>

#include "host/ClientDataSet.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "library/GnCalendario.h"
#include "util/DateTime.h"
#include "util/Errors.h"
#include "util/Masks.h"

namespace quelvo {

namespace {

const QString kErrorRegistro = QStringLiteral("Iniciar Registro del Proceso: ");

void PonerTexto(QLabel* etiqueta, const QString& texto) {
  if (etiqueta) etiqueta->setText(texto);
}

QString Contador(qint64 hechos, qint64 total) {
  return QString::number(hechos) + QStringLiteral(" de ") + QString::number(total);
}

// A total of 0 would leave the gauge with no range at all, which the toolkit
// draws as a busy indicator: it counts to 1 instead.
int MaximoBarra(qint64 total) { return total > 0 ? int(std::min<qint64>(total, INT_MAX)) : 1; }

void PonerPorcentaje(QProgressBar* barra) {
  barra->setFormat(TEstTimer::TextoPorcentaje(barra));
}

}  // namespace

TEstTimer::TEstTimer(QObject* parent) : QObject(parent) {
  FTimer = new QTimer(this);
  FTimer->setObjectName(QStringLiteral("TmrEstProc"));
  FTimer->setInterval(kIntervaloMs);
  FTimer->stop();
  connect(FTimer, &QTimer::timeout, this, &TEstTimer::TimerActualizar);
}

TEstTimer::~TEstTimer() = default;

void TEstTimer::SetConexion(SDCOMConnection* conexion) { FDComCnction = conexion; }

QString TEstTimer::TextoPorcentaje(const QProgressBar* barra) {
  const qint64 rango = qint64(barra->maximum()) - barra->minimum();
  const qint64 hecho = qint64(barra->value()) - barra->minimum();
  const qint64 porcentaje = rango > 0 && hecho > 0 ? hecho * 100 / rango : 0;
  return QString::number(porcentaje) + QLatin1Char('%');
}

void TEstTimer::CrearRegistroLocal() {
  FKdsGnRgpro = std::make_unique<SClientDataSet>(QStringLiteral("KdsGnRgpro"), nullptr);
  SClientDataSet& t = *FKdsGnRgpro;
  t.AddField(QStringLiteral("RMT_IPRO"), TFieldType::ftInteger);
  t.AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint);
  t.AddField(QStringLiteral("COD_EMPL"), TFieldType::ftFloat);
  t.AddField(QStringLiteral("NOM_EMPL"), TFieldType::ftString, 128);
  t.AddField(QStringLiteral("NRO_REGI"), TFieldType::ftInteger);
  t.AddField(QStringLiteral("COD_USUA"), TFieldType::ftString, 8);
  t.AddField(QStringLiteral("COD_PROG"), TFieldType::ftString, 8);
  t.AddField(QStringLiteral("RES_RGPR"), TFieldType::ftString, 1);
  t.AddField(QStringLiteral("DES_RGPR"), TFieldType::ftString, 255);
  t.AddField(QStringLiteral("FEC_RGPR"), TFieldType::ftDateTime);
  t.AddField(QStringLiteral("NUM_RGPR"), TFieldType::ftFloat);
  t.CreateDataSet();
}

void TEstTimer::Inicializar(QProgressBar* pBarra, qint32 pInCantReg, QLabel* pLblInformacion, QLabel* pLblTiempo,
                            QLabel* pLblItemActual, QLabel* pLblDesProc, bool pBoLocal) {
  FBoLocal = pBoLocal;
  if (FBoLocal) {
    CrearRegistroLocal();
  } else {
    FCdsGnRgpro = std::make_unique<SClientDataSet>(QStringLiteral("CdsGnRgpro"), nullptr);
  }
  FCantRegis = pInCantReg;
  FBarra = pBarra;
  FLblInfo = pLblInformacion;
  FLblTiempo = pLblTiempo;
  FLblItemActual = pLblItemActual;
  if (pLblDesProc) FLblDesProc = pLblDesProc;
  PonerTexto(FLblInfo, QString());
  PonerTexto(FLblTiempo, QStringLiteral("0D:0H:0M:0S"));
  PonerTexto(FLblItemActual, Contador(0, FCantRegis));
  if (pLblDesProc) pLblDesProc->setText(QStringLiteral("Procesando..."));
  FDtHorInic = Now();
  FCodEmpl = 0;
  FColorRojo = 0;
  FColorVerde = 255;
  // Half the total in colour steps of red, then half in steps of green; a
  // total below 2 has less than one item per half and takes whole steps.
  const double mitad = FCantRegis / 2.0;
  FPasosDeColor = mitad >= 1.0 ? 255.0 / mitad : 255.0;
  FUltimaEscritura.invalidate();
  if (FBarra) {
    FBarra->setMinimum(0);
    FBarra->setMaximum(MaximoBarra(FCantRegis));
    FBarra->setValue(0);
    QPalette paleta = FBarra->palette();
    paleta.setColor(QPalette::Highlight, QColor(0, 255, 0));
    FBarra->setPalette(paleta);
    PonerPorcentaje(FBarra);
  }
}

void TEstTimer::RegistrarProceso(const QString& pStCodUsua, const QString& pStCodProg, qint32 pInIdProc,
                                 qint16 pSmCodEmpr, double pDoCodEmpl, const QString& pStNomEmpl, qint32 pInNroRegi,
                                 const QString& pStResRgpr, const QString& pStDesRgpr, double pDtFecRgpr,
                                 qint32 pInNumRgpr) {
  if (!FBoLocal) return;
  const qint32 total = pInNumRgpr == 0 ? FCantRegis : pInNumRgpr;
  try {
    if (!FKdsGnRgpro) CrearRegistroLocal();
    SClientDataSet& t = *FKdsGnRgpro;
    if (!t.Active()) t.CreateDataSet();
    t.EmptyDataSet();
    t.AppendRecord({pInIdProc, pSmCodEmpr, pDoCodEmpl, pStNomEmpl, pInNroRegi, pStCodUsua, pStCodProg, pStResRgpr,
                    pStDesRgpr, VarFromDate(pDtFecRgpr), double(total)});
    GrabarRegistroServidor(pInNroRegi <= 1 || pInNroRegi >= total);
  } catch (const EQuelvoError& e) {
    throw EQuelvoError(kErrorRegistro + e.Message());
  } catch (const EServerError& e) {
    throw EQuelvoError(kErrorRegistro + e.Message());
  } catch (const std::exception& e) {
    throw EQuelvoError(kErrorRegistro + QString::fromUtf8(e.what()));
  }
  ActualizarEstado(FDComCnction, pSmCodEmpr, pInIdProc, FBarra, FLblInfo, FLblTiempo, FLblItemActual, FDtHorInic,
                   FLblDesProc, QString());
}

// Keeps the run's GN_RGPRO row on the server: the row of the run is changed,
// or written when there is none yet.
void TEstTimer::GrabarRegistroServidor(bool forzar) {
  if (!FDComCnction) return;
  if (!forzar && FUltimaEscritura.isValid() && FUltimaEscritura.elapsed() < 1000) return;
  const SClientDataSet& t = *FKdsGnRgpro;
  auto valor = [&](const char* campo) { return t.FieldByName(QString::fromLatin1(campo))->Value(); };
  const VariantArray datos{valor("COD_EMPL"), valor("NOM_EMPL"), valor("NRO_REGI"), valor("RES_RGPR"),
                           valor("DES_RGPR"), valor("FEC_RGPR"), valor("NUM_RGPR"), valor("COD_EMPR"),
                           valor("RMT_IPRO"), valor("COD_USUA"), valor("COD_PROG")};
  IAppServer* servidor = FDComCnction->Server();
  auto ejecutar = [&](const QString& sql) {
    Variant salida;
    QString error;
    if (VarToInt(servidor->EjecutarSQL(VarFromArray(VariantArray{sql} + datos), salida, error)) != 1)
      throw EServerError(error);
    return VarIsEmptyOrNull(salida) ? 0 : VarToInt(salida);
  };
  const int cambiadas = ejecutar(QStringLiteral(
      "UPDATE GN_RGPRO SET COD_EMPL = :PDO_COD_EMPL, NOM_EMPL = :PST_NOM_EMPL, NRO_REGI = :PIN_NRO_REGI, "
      "RES_RGPR = :PST_RES_RGPR, DES_RGPR = :PST_DES_RGPR, FEC_RGPR = :PDT_FEC_RGPR, NUM_RGPR = :PDO_NUM_RGPR "
      "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_IPRO = :PIN_RMT_IPRO AND UPPER(COD_USUA) = UPPER(:PST_COD_USUA) "
      "AND UPPER(COD_PROG) = UPPER(:PST_COD_PROG)"));
  if (cambiadas == 0)
    ejecutar(QStringLiteral(
        "INSERT INTO GN_RGPRO (COD_EMPL, NOM_EMPL, NRO_REGI, RES_RGPR, DES_RGPR, FEC_RGPR, NUM_RGPR, COD_EMPR, "
        "RMT_IPRO, COD_USUA, COD_PROG) VALUES (:PDO_COD_EMPL, :PST_NOM_EMPL, :PIN_NRO_REGI, :PST_RES_RGPR, "
        ":PST_DES_RGPR, :PDT_FEC_RGPR, :PDO_NUM_RGPR, :PSM_COD_EMPR, :PIN_RMT_IPRO, :PST_COD_USUA, :PST_COD_PROG)"));
  FUltimaEscritura.start();
}

void TEstTimer::ActualizarEstado(SDCOMConnection* pDcomClient, qint16 pSmCodEmpr, qint32 pInSessionID,
                                 QProgressBar* pBarra, QLabel* pLblInformacion, QLabel* pLblTiempo,
                                 QLabel* pLblItemActual, double pDtHorInic, QLabel* pLblDesProc,
                                 const QString& pStResRgpr) {
  FDComCnction = pDcomClient;
  FCodEmpr = pSmCodEmpr;
  FInSessionID = pInSessionID;
  FBarra = pBarra;
  FLblInfo = pLblInformacion;
  FLblTiempo = pLblTiempo;
  FLblItemActual = pLblItemActual;
  FDtHorInic = pDtHorInic;
  if (pLblDesProc) FLblDesProc = pLblDesProc;
  FTimer->stop();
  FStKeyPrg = pStResRgpr;
  ActEstado();
  if (!FBoLocal) FTimer->start();
}

void TEstTimer::FinalizarEstado() { FTimer->stop(); }

void TEstTimer::LimpiarRegistro() {
  if (FKdsGnRgpro && FKdsGnRgpro->Active()) FKdsGnRgpro->EmptyDataSet();
}

void TEstTimer::TimerActualizar() {
  try {
    ActEstado();
  } catch (const std::exception& e) {
    FTimer->stop();
    Application()->ShowException(e);
  }
}

void TEstTimer::ActEstado() {
  SClientDataSet* fuente = nullptr;
  if (FBoLocal) {
    if (!FKdsGnRgpro || !FKdsGnRgpro->FindField(QStringLiteral("COD_EMPL"))) return;
    fuente = FKdsGnRgpro.get();
  } else {
    if (!FCdsGnRgpro) FCdsGnRgpro = std::make_unique<SClientDataSet>(QStringLiteral("CdsGnRgpro"), nullptr);
    SClientDataSet& r = *FCdsGnRgpro;
    r.Close();
    r.SetRemoteServer(FDComCnction);
    r.SetProviderName(QStringLiteral("DtsPGnRgpro"));
    if (r.Params()->Count() == 0) {
      r.Params()->CreateParam(QStringLiteral("PSM_COD_EMPR"), TFieldType::ftSmallint);
      r.Params()->CreateParam(QStringLiteral("PIN_RMT_IPRO"), TFieldType::ftInteger);
      r.Params()->CreateParam(QStringLiteral("PST_COD_PROG"), TFieldType::ftString);
      r.Params()->CreateParam(QStringLiteral("PST_COD_USUA"), TFieldType::ftString);
    }
    r.ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetValue(int(FCodEmpr));
    r.ParamByName(QStringLiteral("PIN_RMT_IPRO"))->SetValue(FInSessionID);
    r.Open();
    if (!FStKeyPrg.trimmed().isEmpty())
      r.Locate(QStringLiteral("RES_RGPR"), FStKeyPrg.trimmed(), loCaseInsensitive);
    fuente = &r;
  }
  if (!fuente->Active() || fuente->IsEmpty()) return;
  if (FBoLocal) fuente->First();
  Pintar(*fuente);
}

void TEstTimer::Pintar(const SClientDataSet& fila) {
  auto campo = [&](const char* nombre) { return fila.FieldByName(QString::fromLatin1(nombre)); };
  const qint64 hechos = campo("NRO_REGI")->AsLargeInt();
  if (hechos <= 0) return;
  const double codEmpl = campo("COD_EMPL")->AsFloat();
  PonerTexto(FLblInfo, FormatFloat(QStringLiteral("0"), codEmpl) + ' ' + TrimText(campo("NOM_EMPL")->AsString()));
  double fin = Now();
  if (!FBoLocal && FDComCnction) fin = VarToDate(FDComCnction->Server()->BuscarFechaServidor());
  PonerTexto(FLblTiempo, TGnCalendario::TimeEllapsed(FDtHorInic, fin));
  const double totalFila = campo("NUM_RGPR")->AsFloat();
  if (totalFila > 0 && totalFila != FCantRegis) {
    FCantRegis = qint32(std::min<double>(totalFila, INT_MAX));
    if (FBarra) FBarra->setMaximum(MaximoBarra(FCantRegis));
  }
  const QString descripcion = TrimText(campo("DES_RGPR")->AsString());
  if (FLblDesProc && !descripcion.isEmpty()) FLblDesProc->setText(descripcion);
  PonerTexto(FLblItemActual, Contador(hechos, FCantRegis));
  if (FBarra) {
    FBarra->setValue(int(std::min<qint64>(hechos, FBarra->maximum())));
    const qint64 rango = qint64(FBarra->maximum()) - FBarra->minimum();
    const double avance = rango > 0 ? double(qint64(FBarra->value()) - FBarra->minimum()) / double(rango) : 0.0;
    if (avance > 0.5)
      FColorVerde = std::max(0.0, FColorVerde - FPasosDeColor);
    else
      FColorRojo = std::min(255.0, FColorRojo + FPasosDeColor);
    // A new palette restyles the gauge: it is set only when the colour changes.
    const QColor color(int(FColorRojo), int(FColorVerde), 0);
    if (FBarra->palette().color(QPalette::Highlight) != color) {
      QPalette paleta = FBarra->palette();
      paleta.setColor(QPalette::Highlight, color);
      FBarra->setPalette(paleta);
    }
    PonerPorcentaje(FBarra);
    FBarra->update();
  }
  QCoreApplication::processEvents();
  FCodEmpl = codEmpl;
}

}  // namespace quelvo
