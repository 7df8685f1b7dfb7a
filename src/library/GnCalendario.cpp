#include "library/GnCalendario.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace quelvo {

namespace {

constexpr qint64 kMsPorDia = 86400000;

const char* const kMensajeUnidad = "Unidad de Tiempo inválida para la función SumaAFecha";

// Year, month and day of a date-time, as the unsigned 16-bit parts the
// commercial rules work on.
void DecodeDate(double fecha, uint16_t& ano, uint16_t& mes, uint16_t& dia) {
  if (!std::isfinite(fecha) || std::fabs(fecha) > 2958466.0)
    throw EConvertError(QStringLiteral("Fecha inválida: fuera del rango de fechas"));
  TDateTimeParts p = DecodeDateTime(fecha);
  ano = static_cast<uint16_t>(p.year);
  mes = static_cast<uint16_t>(p.month);
  dia = static_cast<uint16_t>(p.day);
}

// Whole milliseconds from one date-time to another, truncated toward zero.
// Date-times built from whole milliseconds come back a hair below or above
// them after the subtraction (the day count's fraction is binary); such noise
// must not cost a whole second or a whole day, so a difference within a
// hundredth of a millisecond of a whole one counts as that whole one.
qint64 MilisegundosEntre(double inicio, double fin) {
  long double exacto = (static_cast<long double>(fin) - inicio) * kMsPorDia;
  long double cercano = std::nearbyint(exacto);
  long double valor = std::fabs(exacto - cercano) < 0.01L ? cercano : std::trunc(exacto);
  if (!std::isfinite(static_cast<double>(valor)) || std::fabs(valor) > 9.0e18L)
    throw EConvertError(QStringLiteral("Intervalo de tiempo inválido"));
  return static_cast<qint64>(valor);
}

int UltimoDiaFebrero(int ano) { return TGnCalendario::EsBisiesto(static_cast<uint16_t>(ano)) ? 29 : 28; }

// Stopwatch start times, slots 1 to 5 (index 0 unused).
std::array<double, 6> gCronometros{};

}  // namespace

// ----------------------------------------------------------------------------
// Date arithmetic

double TGnCalendario::EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia) {
  int ano = pSmAno, mes = pSmMes, dia = pSmDia;
  while (mes < 1) {
    mes += 12;
    --ano;
  }
  while (mes > 12) {
    mes -= 12;
    ++ano;
  }
  if (mes == 2) {
    if (dia >= 29 && dia <= 31) dia = UltimoDiaFebrero(ano);
  } else if ((mes == 4 || mes == 6 || mes == 9 || mes == 11) && dia == 31) {
    dia = 30;
  }
  return EncodeDate(ano, mes, dia);
}

double TGnCalendario::SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, double pTDFecha, bool pBoAjusteUnDia) {
  double fecha = pTDFecha;
  if (pBoAjusteUnDia) fecha += 1;
  uint16_t ano = 0, mes = 0, dia = 0;
  switch (pChUnidad.toUpper().unicode()) {
    case 'D':
      return fecha + pSmCantidad;
    case 'S':
      return fecha + 7.0 * pSmCantidad;
    case 'M':
      DecodeDate(fecha, ano, mes, dia);
      return EncodeDateC(static_cast<int16_t>(ano), static_cast<int16_t>(mes + pSmCantidad),
                         static_cast<int16_t>(dia));
    case 'A':
    case 'Y':
      DecodeDate(fecha, ano, mes, dia);
      return EncodeDateC(static_cast<int16_t>(ano + pSmCantidad), static_cast<int16_t>(mes),
                         static_cast<int16_t>(dia));
    default:
      throw EGnLibreError(QString::fromUtf8(kMensajeUnidad));
  }
}

double TGnCalendario::SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, double pTDFecha, bool pBoAjusteUnDia,
                                       QChar pChTipoCalen) {
  if (pChUnidad.toUpper() != QLatin1Char('D') || pChTipoCalen != QLatin1Char('C'))
    return SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia);
  double inicio = pTDFecha;
  if (pBoAjusteUnDia) inicio += 1;
  double limite = inicio + pSmCantidad;
  int dias31 = 0;
  for (double d = inicio; d <= limite; d += 1)
    if (Day(d) == 31) ++dias31;
  return limite + dias31;
}

void TGnCalendario::ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) {
  if (pWoMonth == 2) {
    if (pWoDay == UltimoDiaFebrero(pWoYear)) pWoDay = 30;
  } else if (pWoDay == 31) {
    pWoDay = 30;
  }
}

void TGnCalendario::ValidarLimFecCalComInic(uint16_t&, uint16_t&, uint16_t& pWoDay) {
  if (pWoDay == 31) pWoDay = 30;
}

namespace {

// The commercial count shared by both day counts; the start's month-end
// rule is the only difference between them.
int16_t DiasComerciales(double ini, double fin, bool consolidado) {
  uint16_t y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
  DecodeDate(ini, y1, m1, d1);
  DecodeDate(fin, y2, m2, d2);
  auto ajustarInicio = [&] {
    if (consolidado)
      TGnCalendario::ValidarLimFecCalComInic(y1, m1, d1);
    else
      TGnCalendario::ValidarLimFecCalCom(y1, m1, d1);
  };
  auto cuenta = [&] {
    return (static_cast<int>(y2) - y1) * 360 + (static_cast<int>(m2) - m1) * 30 + (static_cast<int>(d2) - d1);
  };
  if (m1 == 2 && m2 == 2 && d1 == UltimoDiaFebrero(y1) && d2 + 1 == UltimoDiaFebrero(y2)) {
    d2 += 1;
    ajustarInicio();
    TGnCalendario::ValidarLimFecCalCom(y2, m2, d2);
    return static_cast<int16_t>(cuenta());
  }
  if (consolidado || m1 != 2) ajustarInicio();
  TGnCalendario::ValidarLimFecCalCom(y2, m2, d2);
  return static_cast<int16_t>(cuenta() + 1);
}

}  // namespace

int16_t TGnCalendario::DiasEntre(double pDTFechaIni, double pDTFechaFin, const QString& pStTipoDeCalentario) {
  QChar tipo = pStTipoDeCalentario.isEmpty() ? QChar() : pStTipoDeCalentario.at(0);
  if (tipo == QLatin1Char('A'))
    return static_cast<int16_t>(std::llabs(MilisegundosEntre(pDTFechaIni, pDTFechaFin)) / kMsPorDia + 1);
  if (tipo == QLatin1Char('C')) return DiasComerciales(pDTFechaIni, pDTFechaFin, false);
  return 0;
}

int16_t TGnCalendario::DiasEntreConsol(double pDTFechaIni, double pDTFechaFin, const QString& pStTipoDeCalentario) {
  QChar tipo = pStTipoDeCalentario.isEmpty() ? QChar() : pStTipoDeCalentario.at(0);
  if (tipo == QLatin1Char('A'))
    return static_cast<int16_t>(MilisegundosEntre(pDTFechaIni, pDTFechaFin) / kMsPorDia + 1);
  if (tipo == QLatin1Char('C')) return DiasComerciales(pDTFechaIni, pDTFechaFin, true);
  return 0;
}

double TGnCalendario::EneroPrimero(double pDTFecha) { return EncodeDate(Year(pDTFecha), 1, 1); }

double TGnCalendario::DiciembreUltimo(double pDTFecha) { return EncodeDate(Year(pDTFecha), 12, 31); }

double TGnCalendario::PrimerDiaDelMes(double pDTFecha) {
  uint16_t ano = 0, mes = 0, dia = 0;
  DecodeDate(pDTFecha, ano, mes, dia);
  return EncodeDate(ano, mes, 1);
}

double TGnCalendario::UltimoDiaDelMes(double pDTFecha) {
  return PrimerDiaDelMes(SumaAFecha(1, QLatin1Char('m'), pDTFecha, false)) - 1;
}

uint16_t TGnCalendario::Year(double pTDFecha) {
  uint16_t ano = 0, mes = 0, dia = 0;
  DecodeDate(pTDFecha, ano, mes, dia);
  return ano;
}

uint16_t TGnCalendario::Month(double pTDFecha) {
  uint16_t ano = 0, mes = 0, dia = 0;
  DecodeDate(pTDFecha, ano, mes, dia);
  return mes;
}

uint16_t TGnCalendario::Day(double pTDFecha) {
  uint16_t ano = 0, mes = 0, dia = 0;
  DecodeDate(pTDFecha, ano, mes, dia);
  return dia;
}

bool TGnCalendario::EsBisiesto(uint16_t Year) { return Year % 4 == 0; }

double TGnCalendario::SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, double pTDTiempo) {
  if (!std::isfinite(pTDTiempo)) throw EConvertError(QStringLiteral("Hora inválida: el valor no es un número finito"));
  TDateTimeParts p = DecodeDateTime(pTDTiempo);
  qint64 total = ((static_cast<qint64>(p.hour) * 60 + p.minute) * 60 + p.second) * 1000 + p.msec;
  switch (pChUnidad.toUpper().unicode()) {
    case 'H': total += static_cast<qint64>(pSmCantidad) * 3600000; break;
    case 'M': total += static_cast<qint64>(pSmCantidad) * 60000; break;
    case 'S': total += static_cast<qint64>(pSmCantidad) * 1000; break;
    case 'L': total += pSmCantidad; break;
    default: break;
  }
  // Carrying upwards equals normalising the total; hours do not wrap, so a
  // total beyond the day fails in the encoding, as one below midnight does.
  if (total < 0)
    throw EDateEncodeError(QStringLiteral("Argumento no válido para codificar la hora: el resultado queda antes de las 00:00:00"));
  return EncodeTime(static_cast<int>(total / 3600000), static_cast<int>(total / 60000 % 60),
                    static_cast<int>(total / 1000 % 60), static_cast<int>(total % 1000));
}

// ----------------------------------------------------------------------------
// Stopwatches

double TGnCalendario::Cronometro(uint8_t pByCronometro, QChar pChAccion) {
  if (pChAccion != QLatin1Char('I') && pChAccion != QLatin1Char('R'))
    throw EGnLibreError(QStringLiteral("Accion inválida para la función Cronometro"));
  // The table has five slots; any other number would address outside it.
  if (pByCronometro < 1 || pByCronometro > 5)
    throw EGnLibreError(QStringLiteral("Cronómetro %1 inválido para la función Cronometro (use 1 a 5)").arg(pByCronometro));
  double ahora = Now();
  if (pChAccion == QLatin1Char('I')) {
    gCronometros[pByCronometro] = ahora;
    return ahora;
  }
  return ahora - gCronometros[pByCronometro];
}

void TGnCalendario::IniciarCronometro(uint8_t pByCronometro) { Cronometro(pByCronometro, QLatin1Char('I')); }

double TGnCalendario::GetTiempoCronometro(uint8_t pByCronometro) { return Cronometro(pByCronometro, QLatin1Char('R')); }

QString TGnCalendario::TimeEllapsed(double pDtHorInic, double pDtHorFina) {
  qint64 ms = MilisegundosEntre(pDtHorInic, pDtHorFina);
  qint64 dias = ms / kMsPorDia;
  ms -= dias * kMsPorDia;
  qint64 horas = ms / 3600000;
  ms -= horas * 3600000;
  qint64 minutos = ms / 60000;
  ms -= minutos * 60000;
  qint64 segundos = ms / 1000;
  return QStringLiteral("%1D:%2H:%3M:%4S.").arg(dias).arg(horas).arg(minutos).arg(segundos);
}

QString TGnCalendario::NombreMes(int16_t pSmMes, QChar pChTipo) {
  static const char* const kNombres[12] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                                           "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
  if (pSmMes < 1 || pSmMes > 12) return QString();
  QString nombre = QString::fromLatin1(kNombres[pSmMes - 1]);
  return pChTipo == QLatin1Char('C') ? nombre : nombre.left(3);
}

// ----------------------------------------------------------------------------
// Rounding

long double TGnCalendario::RedondearFloat(long double pExNumero, int16_t pSmPotenciaDiez) {
  // The power is held as a 32-bit float: 10^-2 is 0.0099999998, and the
  // result carries that error, as the suite's figures do.
  const float potencia = static_cast<float>(std::pow(10.0L, static_cast<long double>(pSmPotenciaDiez)));
  long double q = pExNumero / static_cast<long double>(potencia);
  long double entero = std::trunc(q);
  long double r = entero + ((q - entero) >= 0.5L ? 1.0L : 0.0L);
  return r * static_cast<long double>(potencia);
}

long double TGnCalendario::RedondearValor(long double pNumeroARedondear, int32_t pNumeroDeRedondeo,
                                          TTipoRedondeo pTipoRedondeo) {
  if (pNumeroDeRedondeo == 0) throw EGnLibreError(QStringLiteral("División por cero: el múltiplo de redondeo no puede ser 0"));
  double q = static_cast<double>(pNumeroARedondear / pNumeroDeRedondeo);
  double entero = std::trunc(q);
  double fraccion = q - entero;
  if (fraccion > 0) {
    switch (pTipoRedondeo) {
      case trNormal: q = entero + (fraccion >= 0.5 ? 1 : 0); break;
      case trPorArriba: q = entero + 1; break;
      case trPorAbajo: q = entero; break;
    }
  }
  return static_cast<long double>(pNumeroDeRedondeo) * q;
}

long double TGnCalendario::RedondearVenez(long double pExNumero) {
  long double x = pExNumero;
  long double centavos = (x - std::trunc(x)) * 100;
  long double fraccion = static_cast<double>(centavos - std::trunc(centavos));
  long double digito = std::nearbyint(fraccion * 10);  // ties to even
  if (digito >= 5) x = std::trunc(x) + (std::trunc(centavos) + 1) / 100;
  long double y = x * 100;
  return (std::trunc(y) + std::trunc((y - std::trunc(y)) * 2)) / 100;
}

// ----------------------------------------------------------------------------
// Fixed width

QString TGnCalendario::CorregirLongitud(int16_t pSmLongitud, const QString& pStCadena, QChar pChTruncamiento,
                                        QChar pChRelleno, QChar pChJustificacion) {
  const int largo = pSmLongitud;
  const int n = static_cast<int>(pStCadena.size());
  if (n == largo) return pStCadena;
  if (n > largo) {
    if (largo < 0) return QString();
    if (pChTruncamiento == QLatin1Char('D')) return pStCadena.left(largo);
    if (pChTruncamiento == QLatin1Char('I')) return pStCadena.right(largo);
    return QString();
  }
  QString relleno(largo - n, pChRelleno);
  if (pChJustificacion == QLatin1Char('D')) return relleno + pStCadena;
  if (pChJustificacion == QLatin1Char('I')) return pStCadena + relleno;
  return QString();
}

// ----------------------------------------------------------------------------
// Variants

bool TGnCalendario::EsFecha(const Variant& pVrFecha) {
  if (VarIsNull(pVrFecha)) return false;
  try {
    VarToDate(pVrFecha);
    return true;
  } catch (const EVariantError&) {
    return false;
  }
}

bool TGnCalendario::EsNumero(const Variant& pVrNumero) {
  if (VarIsNull(pVrNumero)) return false;
  try {
    VarToDouble(pVrNumero);
    return true;
  } catch (...) {
    return false;
  }
}

namespace {

int Signo(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Variant comparison: numbers and dates by value, texts as texts, a text
// against a number by value when the text is numeric (else as texts).
int VarCompare(const Variant& a, const Variant& b) {
  const bool aVacio = VarIsEmptyOrNull(a), bVacio = VarIsEmptyOrNull(b);
  if (aVacio || bVacio) return (aVacio ? 0 : 1) - (bVacio ? 0 : 1);
  const bool aTexto = VarIsText(a), bTexto = VarIsText(b);
  if (aTexto && bTexto) return QString::compare(a.toString(), b.toString());
  try {
    return Signo(VarToDouble(a) - VarToDouble(b));
  } catch (const EVariantError&) {
    return QString::compare(VarToStr(a), VarToStr(b));
  }
}

}  // namespace

TArrayVar TGnCalendario::IntersecRangNum(const Variant& pVrRango1Izq, const Variant& pVrRango1Der,
                                         const Variant& pVrRango2Izq, const Variant& pVrRango2Der) {
  const Variant izq = VarCompare(pVrRango1Izq, pVrRango2Izq) > 0 ? pVrRango1Izq : pVrRango2Izq;
  const Variant der = VarCompare(pVrRango1Der, pVrRango2Der) < 0 ? pVrRango1Der : pVrRango2Der;
  if (VarCompare(izq, der) <= 0) return {izq, der};
  return {VarNull(), VarNull()};
}

TArrayPalabras TGnCalendario::SepararPalabras(const QString& pStFrase) {
  TArrayPalabras palabras;
  // The phrase length is a signed 16-bit count in the suite: longer
  // phrases give no words.
  if (pStFrase.size() > std::numeric_limits<int16_t>::max()) return palabras;
  auto agregar = [&palabras](const QString& palabra) {
    bool soloBlancos = true;
    for (QChar c : palabra)
      if (c.unicode() > 32) {
        soloBlancos = false;
        break;
      }
    if (!soloBlancos) palabras << palabra;
  };
  QString palabra;
  for (QChar c : pStFrase) {
    if (c == QLatin1Char(' ')) {
      agregar(palabra);
      palabra.clear();
    } else {
      palabra += c;
    }
  }
  agregar(palabra);
  return palabras;
}

}  // namespace quelvo
