#include "process/TpvParametros.h"

#include <cmath>
#include <limits>

#include "util/Masks.h"

namespace quelvo {

namespace {

void CheckName(const QString& nombre) {
  if (nombre.contains(';'))
    throw EParametroInvalido(
        QStringLiteral("El nombre de parámetro \"%1\" no puede contener el carácter \";\"").arg(nombre));
}

}  // namespace

QString TpvParametro::AsString() const {
  if (VarIsEmptyOrNull(FValor)) return QString();
  try {
    return VarToStr(FValor);
  } catch (const std::exception&) {
    return QString();
  }
}

qint32 TpvParametro::AsInteger() const {
  if (VarIsEmptyOrNull(FValor)) return 0;
  try {
    const qint64 v = VarToInt64(FValor);
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()) return 0;
    return static_cast<qint32>(v);
  } catch (const std::exception&) {
    return 0;
  }
}

double TpvParametro::AsFloat() const {
  if (VarIsEmptyOrNull(FValor)) return 0.0;
  try {
    return VarToDouble(FValor);
  } catch (const std::exception&) {
    return 0.0;
  }
}

bool TpvParametro::AsBoolean() const {
  if (VarIsEmptyOrNull(FValor)) return false;
  try {
    return VarToBool(FValor);
  } catch (const std::exception&) {
    return false;
  }
}

double TpvParametro::AsDate() const {
  if (VarIsEmptyOrNull(FValor)) return 0.0;
  try {
    return VarToDate(FValor);
  } catch (const std::exception&) {
    return 0.0;
  }
}

double TpvParametro::AsDateTime() const { return AsDate(); }

TpvParametros::TpvParametros(QObject* aOwner) : QObject(aOwner) {}

TpvParametros::~TpvParametros() { Clear(); }

QString TpvParametros::ClaveNombre(const QString& nombre) { return UpperAscii(TrimText(nombre)); }

TpvParametro* TpvParametros::Buscar(const QString& nombre) const {
  const QString clave = ClaveNombre(nombre);
  for (const auto& p : FLista)
    if (ClaveNombre(p->Nombre()) == clave) return p.get();
  return nullptr;
}

TpvParametros& TpvParametros::SetParam(const QString& pNombre, const Variant& pValor) {
  if (TpvParametro* p = Buscar(pNombre)) {
    p->SetValor(pValor);
  } else {
    CheckName(pNombre);
    FLista.push_back(std::make_unique<TpvParametro>(pNombre, pValor));
  }
  return *this;
}

TpvParametro& TpvParametros::GetParametro(const QString& pNombre) {
  if (TpvParametro* p = Buscar(pNombre)) return *p;
  CheckName(pNombre);
  FLista.push_back(std::make_unique<TpvParametro>(pNombre, VarNull()));
  return *FLista.back();
}

void TpvParametros::DeleteParam(const QString& pNombre) {
  const QString clave = ClaveNombre(pNombre);
  for (auto it = FLista.begin(); it != FLista.end(); ++it) {
    if (ClaveNombre((*it)->Nombre()) == clave) {
      FLista.erase(it);
      FLista.shrink_to_fit();
      return;
    }
  }
}

TpvParametro* TpvParametros::ByIndex(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FLista[static_cast<size_t>(Index)].get();
}

TpvParametros& TpvParametros::Clear() {
  while (!FLista.empty()) FLista.pop_back();  // last to first
  return *this;
}

QString TpvParametros::ToString() const {
  QString texto;
  for (const auto& p : FLista) texto += p->Nombre() + QStringLiteral(" = ") + p->AsString() + QStringLiteral("\r\n");
  return texto;
}

TpvParametros& TpvParametros::AssignToVarArray(Variant& pVarArray) const {
  if (FLista.empty()) {
    pVarArray = VarFromArray({});
    return const_cast<TpvParametros&>(*this);
  }
  VariantArray items;
  items.reserve(Count() + 3);
  items << QString::fromLatin1(kMarcador);
  QStringList nombres;
  for (const auto& p : FLista) nombres << p->Nombre();
  items << nombres.join(';');
  for (const auto& p : FLista) items << p->Valor();
  items << VarEmpty();
  pVarArray = VarFromArray(items);
  return const_cast<TpvParametros&>(*this);
}

TpvParametros& TpvParametros::AssignFromVarArray(const Variant& pVarArray) {
  Clear();
  if (!VarIsArray(pVarArray)) return *this;
  const VariantArray items = pVarArray.toList();
  const int m = static_cast<int>(items.size());
  if (m < 1 || !VarIsText(items[0]) || items[0].toString() != QLatin1String(kMarcador)) return *this;
  if (m < 2) return *this;
  QString lista;
  try {
    lista = VarToStr(items[1]);
  } catch (const std::exception&) {
    return *this;
  }
  if (lista.isEmpty()) return *this;
  const QStringList nombres = lista.split(';');
  for (int i = 0; i < nombres.size() && i + 2 <= m - 1; ++i) GetParametro(nombres[i]).SetValor(items[i + 2]);
  return *this;
}

}  // namespace quelvo
