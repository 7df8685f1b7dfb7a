// The library operations that write or read texts through the number and
// date masks.
#include <cmath>
#include <limits>

#include "library/GnCalendario.h"
#include "util/IniFile.h"
#include "util/Masks.h"

namespace quelvo {

long double TGnCalendario::FormatearFloat(const QString& pStFormato, long double pExNumero) {
  return StrToFloatEx(FormatFloatEx(pStFormato, pExNumero));
}

QString TGnCalendario::FStFormatearFlotante(long double PExValFlot) {
  QString texto = FormatGeneral(PExValFlot);
  const qsizetype coma = texto.indexOf(QLatin1Char(','));
  if (coma >= 0) texto[coma] = QLatin1Char('.');
  return texto;
}

QString TGnCalendario::FormatearFecha(double pTDFecha, const QString& pStFormato) {
  return FormatDateTime(pStFormato.toLower(), pTDFecha);
}

QString TGnCalendario::FormatearNumero(long double pExNumero, const QString& pStSeparador, int16_t pSmDecimales) {
  // The mask rounds half away from zero and writes the sign of the rounded
  // value, so a value such as -0,25 keeps its minus sign although its whole
  // part is 0. The decimal point is written under a fixed locale and then
  // replaced by the chosen separator. Zero or negative decimals give the
  // rounded whole number alone.
  TLocaleSettings punto = TLocaleSettings::Current();
  punto.DecimalSeparator = QLatin1Char('.');
  if (pSmDecimales <= 0) return FormatFloatEx(QStringLiteral("0"), pExNumero, punto);
  QString texto = FormatFloatEx(QStringLiteral("0.") + QString(pSmDecimales, QLatin1Char('0')), pExNumero, punto);
  const qsizetype posicion = texto.lastIndexOf(QLatin1Char('.'));
  if (posicion >= 0) texto.replace(posicion, 1, pStSeparador);
  return texto;
}

QString TGnCalendario::FormatFloatDef(const QString& Format, const Variant& Value, long double Default) {
  if (EsNumero(Value)) return FormatFloat(Format, VarToDouble(Value));
  return FormatFloatEx(Format, Default);
}

QString TGnCalendario::FechaServidor(double pDTFecha) {
  const QString formato = SettingsFile().ReadString(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"));
  if (formato.isEmpty()) throw EGnLibreError(QStringLiteral("No se ha configurado un formato para fecha de servidor"));
  return FormatDateTime(formato, pDTFecha);
}

int16_t TGnCalendario::VersionMSSQL() {
  const int version = SettingsFile().ReadInteger(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), 65);
  if (version < std::numeric_limits<int16_t>::min() || version > std::numeric_limits<int16_t>::max()) return 65;
  return static_cast<int16_t>(version);
}

}  // namespace quelvo
