#include "process/TpvDevLog.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include "host/ClientDataSet.h"
#include "host/Session.h"
#include "util/DateTime.h"
#include "util/Errors.h"
#include "util/Masks.h"
#include "util/Paths.h"
#include "util/TpvUtils.h"

namespace quelvo {

// What the error list sees of its trace log: the tier, the file and the lines.
class TpvDevLog::Enlace : public IpvDevLog {
 public:
  explicit Enlace(TpvDevLog& log) : mLog(log) {}
  TTipoEntorno Entorno() const override { return mLog.Entorno(); }
  QString NombreArchivo() const override { return mLog.Archivo(); }
  void Add(const QString& pTexto) override { mLog.Add(pTexto); }

 private:
  TpvDevLog& mLog;
};

namespace {

// A time stamp "[CLI 10:11:12] " is 15 characters wide.
constexpr int kAnchoMarca = 15;

QStringList PartirLineas(const QString& texto) {
  static const QRegularExpression saltos(QStringLiteral("\r\n|\r|\n"));
  QStringList lineas = texto.split(saltos);
  // A text ended by a line break has no empty line after it.
  if (lineas.size() > 1 && lineas.last().isEmpty()) lineas.removeLast();
  return lineas;
}

}  // namespace

TpvDevLog::TpvDevLog(QObject* aOwner)
    : QObject(aOwner), FEnlace(std::make_unique<Enlace>(*this)),
      FpvLogErrores(std::make_unique<TpvLogErrores>(nullptr, FEnlace.get())) {
  setObjectName(QStringLiteral("pvLog"));
}

TpvDevLog::~TpvDevLog() = default;

QString TpvDevLog::getCarcaterProfundidad() const {
  return FProfundidad > 0 ? QString(2 * FProfundidad, FCaracterProfundidad) : QString();
}

QString TpvDevLog::Encabezado() const {
  const QString fecha = TextoFechaHora(Now(), true, true);
  switch (FEntorno) {
    case TTipoEntorno::teCliente: return QStringLiteral("[CLI] ") + fecha;
    case TTipoEntorno::teServidor: return QStringLiteral("[SRV] ") + fecha;
    case TTipoEntorno::teNoDefinido: break;
  }
  return fecha;
}

QString TpvDevLog::MarcaHora() const {
  const QString hora = TextoFechaHora(Now(), true, false);
  switch (FEntorno) {
    case TTipoEntorno::teCliente: return QStringLiteral("[CLI ") + hora + QStringLiteral("] ");
    case TTipoEntorno::teServidor: return QStringLiteral("[SRV ") + hora + QStringLiteral("] ");
    case TTipoEntorno::teNoDefinido: break;
  }
  return '[' + hora + ']';
}

TpvDevLog& TpvDevLog::Add(const QString& pTexto) {
  if (!FDebugMode) return *this;
  if (FlstLOG.isEmpty()) FlstLOG << Encabezado();
  FlstLOG << MarcaHora() + getCarcaterProfundidad() + pTexto;
  return *this;
}

QString TpvDevLog::FmtValor(double pValor) { return FormatFloat(QStringLiteral("#,##0.##"), pValor); }

QString TpvDevLog::TextoValor(const Variant& pValor) {
  const int tipo = pValor.metaType().id();
  if (tipo == QMetaType::Double || tipo == QMetaType::Float) return FmtValor(pValor.toDouble());
  try {
    return VarToStr(pValor);
  } catch (...) {
    return pValor.toString();
  }
}

TpvDevLog& TpvDevLog::Add(const QString& pTexto, const Variant& pValor) {
  return Add(pTexto + QStringLiteral(" = ") + TextoValor(pValor));
}

TpvDevLog& TpvDevLog::AddLvl(const QString& pTexto, int pNivel) {
  return FNivel >= pNivel ? Add(pTexto) : *this;
}

TpvDevLog& TpvDevLog::AddLvl(const QString& pTexto, int pNivel, const Variant& pValor) {
  return FNivel >= pNivel ? Add(pTexto, pValor) : *this;
}

TpvDevLog& TpvDevLog::AddNear(const QString& pTexto) {
  if (FlstLOG.isEmpty()) return Add(getCarcaterProfundidad() + pTexto);
  FlstLOG.last() += pTexto;
  return *this;
}

TpvDevLog& TpvDevLog::AddNear(const QString& pTexto, const Variant& pValor) {
  return AddNear(pTexto + QStringLiteral(" = ") + TextoValor(pValor));
}

TpvDevLog& TpvDevLog::AddNearLvl(const QString& pTexto, int pNivel) {
  return FNivel >= pNivel ? AddNear(pTexto) : *this;
}

TpvDevLog& TpvDevLog::AddNearLvl(const QString& pTexto, int pNivel, const Variant& pValor) {
  return FNivel >= pNivel ? AddNear(pTexto, pValor) : *this;
}

TpvDevLog& TpvDevLog::AddBreak(int pCuantos) {
  if (!FDebugMode) return *this;
  for (int i = 0; i < pCuantos; ++i) FlstLOG << QString();
  return *this;
}

TpvDevLog& TpvDevLog::AddBreak(const QString& pSeparador, int pVeces, bool pTop) {
  if (!FDebugMode) return *this;
  if (pSeparador.isEmpty()) {
    FlstLOG << QString();
    return *this;
  }
  int n = pVeces;
  QString prefijo;
  if (pVeces == 0) {
    if (FlstLOG.isEmpty()) {
      n = 1;
    } else {
      const QString& ultima = FlstLOG.last();
      if (ultima.startsWith('[')) {
        const int margen = 2 * FProfundidad + kAnchoMarca;
        n = int(ultima.size()) - margen;
        prefijo = QString(margen, QLatin1Char(' '));
      } else {
        n = int(ultima.size());
      }
    }
  }
  const QString regla = prefijo + pSeparador.repeated(std::max(n, 0));
  if (pVeces == 0 && pTop && !FlstLOG.isEmpty()) FlstLOG.insert(FlstLOG.size() - 1, regla);
  FlstLOG << regla;
  return *this;
}

TpvDevLog& TpvDevLog::AttachLog(const QString& pTexto) {
  if (!FDebugMode || pTexto.isEmpty()) return *this;
  if (!FlstLOG.isEmpty()) FlstLOG << QString();
  FlstLOG << PartirLineas(getCarcaterProfundidad() + pTexto);
  FlstLOG << QString();
  return *this;
}

TpvDevLog& TpvDevLog::AttachOleArrayToLog(const QString& pNombre, const Variant& pVariant) {
  if (!FDebugMode || VarIsEmptyOrNull(pVariant)) return *this;
  if (VarIsArray(pVariant)) {
    const VariantArray elementos = VarToArray(pVariant);
    Add(pNombre);
    for (int i = 0; i < elementos.size(); ++i) Add(QStringLiteral("   ") + QString::number(i), elementos[i]);
    return *this;
  }
  return Add(pNombre, TextoValor(pVariant));
}

TpvDevLog& TpvDevLog::PrintParams(const TParams* pParams) {
  if (!pParams) return *this;
  Add(QStringLiteral("TParams:"));
  for (int i = 0; i < pParams->Count(); ++i) {
    const TParam* p = pParams->Items(i);
    Add(getCarcaterProfundidad() + p->Name() + ' ' + TextoValor(p->Value()));
  }
  return *this;
}

TpvDevLog& TpvDevLog::PrintOleVariant(const Variant& pParams, const QString& pTitulo) {
  try {
    Add(pTitulo);
    if (VarIsEmptyOrNull(pParams)) return *this;
    if (VarIsArray(pParams)) {
      const VariantArray elementos = VarToArray(pParams);
      for (int i = 0; i < elementos.size(); ++i)
        Add(getCarcaterProfundidad() + QString::number(i) + QStringLiteral(" = ") + TextoValor(elementos[i]));
    } else {
      Add(getCarcaterProfundidad() + QStringLiteral("0 = ") + TextoValor(pParams));
    }
  } catch (...) {
  }
  return *this;
}

TpvDevLog& TpvDevLog::PrintCurrentRecord(const SClientDataSet* pDataset) {
  if (!pDataset || !pDataset->Active() || pDataset->IsEmpty()) return Add(QStringLiteral(" < DataSet sin registros >"));
  for (int i = 0; i < pDataset->FieldCount(); ++i) {
    const TField* campo = pDataset->Fields(i);
    Add(campo->FieldName(), campo->Value());
  }
  return *this;
}

TpvDevLog& TpvDevLog::Entra(const QString& pModulo) {
  return Add(QStringLiteral("Entra a: [") + pModulo + ']');
}

TpvDevLog& TpvDevLog::Sale(const QString& pModulo) {
  const QString modulo = pModulo.isEmpty() ? QStringLiteral("<Módulo no Especificado>") : pModulo;
  return Add(QStringLiteral("Sale de: [") + modulo + ']');
}

TpvDevLog& TpvDevLog::SetProfundidad(int pValor) {
  FProfundidad = std::max(pValor, 0);
  return *this;
}

TpvDevLog& TpvDevLog::SubirProfundidad(int pValor) { return SetProfundidad(FProfundidad + pValor); }
TpvDevLog& TpvDevLog::BajarProfundidad(int pValor) { return SetProfundidad(FProfundidad - pValor); }

TpvDevLog& TpvDevLog::Clear(bool pBoclearErrors) {
  FlstLOG.clear();
  if (pBoclearErrors) ClearErrors();
  return *this;
}

TpvDevLog& TpvDevLog::ClearErrors() {
  FpvLogErrores->ClearErrors();
  return *this;
}

QString TpvDevLog::GetLog() const {
  QString texto;
  for (const QString& linea : FlstLOG) texto += linea + QStringLiteral("\r\n");
  return texto;
}

TpvDevLog& TpvDevLog::setRutaArchivo(const QString& pStCodProg) {
  FCodPrograma = pStCodProg;
  FArchivo = CarpetaTrabajoLog() + NombreArchivoSeguro(pStCodProg.trimmed()) + QStringLiteral(".log");
  return *this;
}

TpvDevLog& TpvDevLog::GuardarLog(const QString& pStCodProg) {
  if (!FDebugMode || FlstLOG.isEmpty()) return *this;
  QString destino;
  if (!pStCodProg.trimmed().isEmpty())
    destino = CarpetaTrabajoLog() + NombreArchivoSeguro(pStCodProg.trimmed()) + QStringLiteral(".log");
  else if (!FArchivo.isEmpty())
    destino = FArchivo;
  else
    return *this;
  FArchivo = GuardarTexto(FlstLOG.join(QStringLiteral("\r\n")), destino);
  return *this;
}

TpvDevLog& TpvDevLog::ShowLog() {
  if (FDebugMode && !FArchivo.isEmpty() && QFileInfo::exists(FArchivo)) AbrirArchivo(FArchivo);
  return *this;
}

TpvDevLog& TpvDevLog::CheckDebugRequest() {
  if (FArchivo.trimmed().isEmpty()) return *this;
  const QFileInfo log(FArchivo.trimmed());
  const QString solicitud = log.path() + '/' + log.completeBaseName() + QStringLiteral(".bgr");
  if (QFileInfo::exists(solicitud)) {
    QFile::remove(solicitud);
    FDebugMode = true;
  }
  return *this;
}

QString TpvDevLog::ArchivoMenuLog() const {
  if (!FArchivo.isEmpty() && QFileInfo::exists(FArchivo)) return FArchivo;
  const QString porPrograma = CarpetaTrabajoLog() + NombreArchivoSeguro(FCodPrograma.trimmed()) + QStringLiteral(".log");
  if (!FCodPrograma.trimmed().isEmpty() && QFileInfo::exists(porPrograma)) return porPrograma;
  throw EQuelvoError(QStringLiteral("No se ha definido nombre de archivo o no existe archivo en la ruta especificada"));
}

TpvDevLog& TpvDevLog::ConfigurarMenuDebug(QMenuBar* pMainMenu) {
  if (!pMainMenu) return *this;
  QMenu* opciones = pMainMenu->addMenu(QStringLiteral("Opciones"));
  opciones->setObjectName(QStringLiteral("MnuOpciones"));
  FMenuDebug = new QAction(QStringLiteral("Debug"), this);
  FMenuDebug->setObjectName(QStringLiteral("MnuDebug"));
  FMenuDebug->setCheckable(true);
  FMenuDebug->setChecked(false);
  connect(FMenuDebug, &QAction::toggled, this, [this](bool marcado) { FDebugMode = marcado; });
  auto* archivo = new QAction(QStringLiteral("Log File"), this);
  archivo->setObjectName(QStringLiteral("MnuLogFile"));
  connect(archivo, &QAction::triggered, this, [this] {
    try {
      AbrirArchivo(ArchivoMenuLog());
    } catch (const std::exception& e) {
      Application()->ShowException(e);
    }
  });
  opciones->addAction(FMenuDebug);
  opciones->addAction(archivo);
  return *this;
}

TpvDevLog& TpvDevLog::AddError(const QString& pMensaje, const QString& pClave, const QString& pParametros,
                               const QString& pModulo) {
  FpvLogErrores->AddError(pMensaje, pClave, pParametros, pModulo);
  return *this;
}

TpvDevLog& TpvDevLog::AddWarning(const QString& pMensaje, const QString& pClave, const QString& pParametros,
                                 const QString& pModulo) {
  FpvLogErrores->AddWarning(pMensaje, pClave, pParametros, pModulo);
  return *this;
}

TpvDevLog& TpvDevLog::AppendErrors(const QString& pXML) {
  FpvLogErrores->AppendErrors(pXML);
  return *this;
}

TpvDevLog& TpvDevLog::ShowErrors(const QString& pNombreArchivo, const QString& pTipo) {
  FpvLogErrores->ShowErrors(pNombreArchivo, pTipo);
  return *this;
}

}  // namespace quelvo
