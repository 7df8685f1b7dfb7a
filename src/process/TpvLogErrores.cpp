#include "process/TpvLogErrores.h"

#include <QFileInfo>

#include "util/DateTime.h"
#include "util/Masks.h"
#include "util/Paths.h"
#include "util/TpvUtils.h"

namespace quelvo {

TpvLogErrores::TpvLogErrores(QObject* aOwner, IpvDevLog* pPvDevLog) : QObject(aOwner), FpvDevLog(pPvDevLog) {
  ClearErrors();
}

TpvLogErrores::~TpvLogErrores() = default;

void TpvLogErrores::DefinirCampos(SClientDataSet& tabla) const {
  tabla.AddField(QStringLiteral("Fecha"), TFieldType::ftDateTime);
  tabla.AddField(QStringLiteral("Tipo"), TFieldType::ftString, kAnchoTipo);
  tabla.AddField(QStringLiteral("Clave"), TFieldType::ftString, kAnchoClave);
  tabla.AddField(QStringLiteral("Mensaje"), TFieldType::ftString, kAnchoMensaje);
  tabla.AddField(QStringLiteral("Parametros"), TFieldType::ftString, kAnchoParametros);
  tabla.AddField(QStringLiteral("Entorno"), TFieldType::ftString, kAnchoEntorno);
  tabla.AddField(QStringLiteral("Modulo"), TFieldType::ftString, kAnchoModulo);
}

void TpvLogErrores::ClearErrors() {
  FcdsErrores = std::make_unique<SClientDataSet>(QStringLiteral("cdsErrores"), nullptr);
  DefinirCampos(*FcdsErrores);
  FcdsErrores->CreateDataSet();
}

TpvLogErrores& TpvLogErrores::Agregar(const QString& pTipo, const QString& pMensaje, const QString& pClave,
                                      const QString& pParametros, const QString& pModulo) {
  try {
    SClientDataSet& t = *FcdsErrores;
    t.Append();
    t.FieldByName(QStringLiteral("Fecha"))->SetAsDateTime(Now());
    t.FieldByName(QStringLiteral("Tipo"))->SetAsString(UpperFull(TrimText(pTipo)));
    t.FieldByName(QStringLiteral("Clave"))->SetAsString(pClave);
    t.FieldByName(QStringLiteral("Parametros"))->SetAsString(pParametros);
    t.FieldByName(QStringLiteral("Mensaje"))->SetAsString(pMensaje);
    TField* entorno = t.FieldByName(QStringLiteral("Entorno"));
    if (FpvDevLog) {
      switch (FpvDevLog->Entorno()) {
        case TTipoEntorno::teNoDefinido: entorno->SetAsString(QString()); break;
        case TTipoEntorno::teCliente: entorno->SetAsString(QStringLiteral("CLI")); break;
        case TTipoEntorno::teServidor: entorno->SetAsString(QStringLiteral("SRV")); break;
      }
    } else {
      entorno->Clear();
    }
    t.FieldByName(QStringLiteral("Modulo"))->SetAsString(pModulo);
    t.Post();
    if (FpvDevLog) FpvDevLog->Add(RenderActual(false));
  } catch (...) {
    try {
      if (FcdsErrores->State() == TDataSetState::dsInsert || FcdsErrores->State() == TDataSetState::dsEdit)
        FcdsErrores->Cancel();
    } catch (...) {
    }
    if (FpvDevLog) {
      QString linea = pTipo + QStringLiteral(": ");
      if (!pClave.isEmpty()) linea += '(' + pClave + QStringLiteral(") ");
      linea += pMensaje;
      if (!pParametros.isEmpty()) linea += QStringLiteral(" PARAMS = ") + pParametros;
      try {
        FpvDevLog->Add(linea);
      } catch (...) {
      }
    }
  }
  return *this;
}

TpvLogErrores& TpvLogErrores::AddError(const QString& pMensaje, const QString& pClave, const QString& pParametros,
                                       const QString& pModulo) {
  return Agregar(QStringLiteral("ERROR"), pMensaje, pClave, pParametros, pModulo);
}

TpvLogErrores& TpvLogErrores::AddWarning(const QString& pMensaje, const QString& pClave, const QString& pParametros,
                                         const QString& pModulo) {
  return Agregar(QStringLiteral("WARNING"), pMensaje, pClave, pParametros, pModulo);
}

QString TpvLogErrores::RenderActual(bool pLargo) const {
  const SClientDataSet& t = *FcdsErrores;
  if (!t.Active() || t.IsEmpty()) return QString();
  auto text = [&](const char* name) { return t.FieldByName(QString::fromLatin1(name))->AsString(); };
  QString linea = text("Tipo") + QStringLiteral(": ");
  if (!text("Modulo").isEmpty()) linea += '[' + text("Modulo") + QStringLiteral("] ");
  if (!text("Clave").isEmpty()) linea += '(' + text("Clave") + QStringLiteral(") ");
  linea += text("Mensaje");
  if (!text("Parametros").isEmpty()) linea += QStringLiteral(" PARAMS = ") + text("Parametros");
  if (!pLargo) return linea;
  QString prefijo = '[' + DateTimeToStr(t.FieldByName(QStringLiteral("Fecha"))->AsDateTime()) + QStringLiteral("] ");
  if (!text("Entorno").isEmpty()) prefijo += '[' + text("Entorno") + QStringLiteral("] ");
  return prefijo + linea;
}

QString TpvLogErrores::FiltroTipo(const QString& tipo) {
  QString quoted = tipo;
  quoted.replace('\'', QStringLiteral("''"));
  return QStringLiteral("TIPO = '") + quoted + '\'';
}

bool TpvLogErrores::HayErrorOAviso() const { return FcdsErrores->Active() && !FcdsErrores->IsEmpty(); }

bool TpvLogErrores::HayTipo(const QString& tipo) {
  if (!HayErrorOAviso()) return false;
  SClientDataSet& t = *FcdsErrores;
  bool hay = false;
  try {
    t.SetFilter(FiltroTipo(tipo));
    t.SetFiltered(true);
    hay = !t.IsEmpty();
  } catch (...) {
    t.SetFiltered(false);
    t.SetFilter(QString());
    throw;
  }
  t.SetFiltered(false);
  t.SetFilter(QString());
  return hay;
}

bool TpvLogErrores::HayErrores() { return HayTipo(QStringLiteral("ERROR")); }
bool TpvLogErrores::HayWarnings() { return HayTipo(QStringLiteral("WARNING")); }

QString TpvLogErrores::GetXMLErrors() const {
  if (!HayErrorOAviso()) return QString();
  return FcdsErrores->XMLData();
}

namespace {

// Appends every row of `origen` to `destino`, column by column by name;
// columns that `destino` does not have are left out.
void AgregarFilas(SClientDataSet& destino, SClientDataSet& origen) {
  origen.First();
  while (!origen.Eof()) {
    destino.Append();
    for (int i = 0; i < origen.FieldCount(); ++i) {
      TField* fuente = origen.Fields(i);
      if (TField* campo = destino.FindField(fuente->FieldName())) campo->SetValue(fuente->Value());
    }
    destino.Post();
    origen.Next();
  }
}

}  // namespace

TpvLogErrores& TpvLogErrores::AppendErrors(const QString& pXML) {
  const QString xml = pXML.trimmed();
  if (xml.isEmpty() || xml.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
    if (!FcdsErrores->Active()) ClearErrors();
    return *this;
  }
  SClientDataSet temporal(QStringLiteral("cdsTemporal"), nullptr);
  try {
    temporal.SetXMLData(xml);
  } catch (...) {
    // Unreadable: the entries stay as they are (a closed table is rebuilt empty).
    if (!FcdsErrores->Active()) ClearErrors();
    return *this;
  }
  // The joined list is built apart and takes the place of the old one only
  // when every row went in, so a packet that fails half way changes nothing.
  // It keeps the list's own columns and widths whatever the packet declares:
  // a packet without one of the columns must not leave a table on which
  // every later AddError would fail.
  auto unida = std::make_unique<SClientDataSet>(QStringLiteral("cdsErrores"), nullptr);
  DefinirCampos(*unida);
  unida->CreateDataSet();
  try {
    if (HayErrorOAviso()) AgregarFilas(*unida, *FcdsErrores);
    AgregarFilas(*unida, temporal);
  } catch (...) {
    if (!FcdsErrores->Active()) ClearErrors();
    return *this;
  }
  unida->First();
  FcdsErrores = std::move(unida);
  return *this;
}

TpvLogErrores& TpvLogErrores::ShowErrors(const QString& pNombreArchivo, const QString& pTipo) {
  if (!HayErrorOAviso()) return *this;
  SClientDataSet& t = *FcdsErrores;
  struct FilterGuard {
    SClientDataSet& t;
    ~FilterGuard() {
      try {
        t.SetFiltered(false);
        t.SetFilter(QString());
      } catch (...) {
      }
    }
  } guard{t};
  if (!TrimText(pTipo).isEmpty()) {
    t.SetFilter(FiltroTipo(UpperFull(TrimText(pTipo))));
    t.SetFiltered(true);
    if (t.IsEmpty()) return *this;
  }
  QString archivo = pNombreArchivo;
  if (archivo.isEmpty() && FpvDevLog && !FpvDevLog->NombreArchivo().isEmpty()) {
    const QFileInfo info(FpvDevLog->NombreArchivo());
    const QString base = info.completeSuffix().isEmpty() ? info.filePath()
                                                         : info.filePath().left(info.filePath().size() -
                                                                                info.suffix().size() - 1);
    archivo = base + QStringLiteral(".ERR");
  }
  if (archivo.isEmpty())
    archivo = RutaLocalSuite(QStringLiteral("Tmp/ERRORS_") + TextoFechaHora(Now(), false, true) + QStringLiteral(".ERR"),
                             true);
  QStringList lineas;
  t.First();
  while (!t.Eof()) {
    lineas << RenderActual(true);
    t.Next();
  }
  FUltimoArchivo = GuardarTexto(lineas.join(QStringLiteral("\r\n")), archivo);
  AbrirArchivoTexto(FUltimoArchivo);
  return *this;
}

}  // namespace quelvo
