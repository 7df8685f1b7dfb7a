/*
 * Turns raw data set values into the text a merge inserts: numbers, amounts in words, dates, and
 * names for one-letter codes. Number and DayCount first bring a Variant to a double, with empty or
 * null as 0; the date forms that test NoDate then give empty text for that 0, so a null date can
 * pass through without a check by the caller. Words depends on the run for its company and
 * statement reads, while Now and Today use the clock of the active run context.
 */
#include "merge/MergeValues.h"

#include <cmath>

#include "merge/MergeRun.h"
#include "host/ClientDataSet.h"
#include "util/Errors.h"
#include "util/Masks.h"
#include "util/RunContext.h"
#include "words/MontoEscrito.h"

namespace quelvo::merge {

QString TextOf(const Variant& value) { return TextOfValue(value); }
QString Trim(const QString& s) { return TrimText(s); }
QString Upper(const QString& s) { return UpperText(s); }
QString Lower(const QString& s) { return LowerText(s); }
QString GeneralNumber(double v) { return FormatGeneral(v); }
QString WholeNumber(qint64 v) { return FormatWhole(v); }
// The final 0 of the mask keeps one digit, so zero is written as "0" and not as empty text.
QString GroupedWholeNumber(double v) { return FormatFloat(QStringLiteral("#,##0"), v); }
QString FormatNumber(const QString& mask, double v) { return FormatFloat(mask, v); }
QString Money(double v) { return FormatMoney(v); }

QString Words(TMergeRun& r, double v) {
  // The wording reads the company's currency words with one statement per
  // amount; within one merge the statement is read once and served again.
  TConsultaMonto read = [&r](const QString& statement) -> TLectorCampo {
    // The returned reader keeps a reference to this data set, not a copy, so it may be used only
    // while the run keeps the data set alive.
    SClientDataSet& scratch = r.ReadStatement("QryTemporal", statement);
    return [&scratch](const QString& field) -> Variant {
      // With no row to read, whatever field is asked for comes back as null.
      if (scratch.IsEmpty()) return VarNull();
      return MergeValue(*scratch.FieldByName(field));
    };
  };
  return EscribirMonto(int(r.Company()), read, v);
}

QString Words0(double v) { return EscribirMonto(v); }

// Blanks around the code are accepted (" 15 " gives 15); empty text, "1.5" or a number beyond int
// throws, and the message quotes the code untrimmed.
int WholeNumberOf(const QString& code) {
  bool ok = false;
  const int n = code.trimmed().toInt(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(code));
  return n;
}

// Unlike WholeNumberOf, text that does not parse gives 0 instead of throwing, so the caller cannot
// tell it from a real zero.
double Number(const Variant& v) {
  if (VarIsEmptyOrNull(v)) return 0;
  if (VarIsText(v)) {
    long double out = 0;
    return TryStrToFloatEx(v.toString(), out) ? double(out) : 0;
  }
  return VarToDouble(v);
}

double DayCount(const Variant& v) {
  if (VarIsEmptyOrNull(v)) return 0;
  return VarToDate(v);
}

// A missing date (null, or the zero date of the date system) is written as
// empty text in every date form, never as 30 December 1899.
static bool NoDate(double day) { return day == 0; }

// The words are quoted in the mask because a bare "d" would be read as a day code.
QString DateFormA(double day) {
  if (NoDate(day)) return QString();
  return FormatDateTime(QStringLiteral("dd \"de\" mmmm \"de\" yyyy"), day);
}

QString DateFormB(double day) {
  if (NoDate(day)) return QString();
  return FormatDateTime(QStringLiteral("dd \"días del mes de\" mmmm \"de\" yyyy"), day);
}

QString DateIso(double day) {
  if (NoDate(day)) return QString();
  return FormatDateTime(QStringLiteral("yyyy\"-\"mm\"-\"dd"), day);
}

// Only exactly 0 counts as missing: 0.5, a time without a date, is still formatted.
QString DateTimeText(double day) {
  if (NoDate(day)) return QString();
  return DateTimeToStr(day);
}

static const QStringList& MonthNames() {
  static const QStringList names = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                    "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
  return names;
}

// Indexed by day - 1, so the order matters and all 31 entries are needed: day 21 reads index 20,
// "Veintiún".
static const QStringList& DayWords() {
  static const QStringList words = {
      "Uno",         "Dos",          "Tres",         "Cuatro",      "Cinco",      "Seis",       "Siete",
      "Ocho",        "Nueve",        "Diez",         "Once",        "Doce",       "Trece",      "Catorce",
      "Quince",      "Dieciséis",    "Diecisiete",   "Dieciocho",   "Diecinueve", "Veinte",     "Veintiún",
      "Veintidós",   "Veintitrés",   "Veinticuatro", "Veinticinco", "Veintiséis", "Veintisiete", "Veintiocho",
      "Veintinueve", "Treinta",      "Treinta y uno"};
  return words;
}

// The day has no leading zero and the month comes from MonthNames, capitalised: "5 de Marzo de
// 2024".
QString DateLongWords(double day) {
  if (NoDate(day)) return QString();
  const TDateTimeParts p = DecodeDateTime(day);
  return QString::number(p.day) + QStringLiteral(" de ") + MonthNames().at(p.month - 1) + QStringLiteral(" de ") +
         FormatDateTime(QStringLiteral("yyyy"), day);
}

// Both word tables are capitalised, so the finished sentence is lowered as a whole: "Uno" and
// "Marzo" become "uno" and "marzo".
QString SpelledOutDate(double day) {
  const TDateTimeParts p = DecodeDateTime(day);
  const QString year = QString::number(p.year);
  const QString s = DayWords().at(p.day - 1) + QStringLiteral(" (") + QString::number(p.day) + QStringLiteral(") ") +
                    QStringLiteral(" del mes de ") + MonthNames().at(p.month - 1) + QStringLiteral(" del año ") +
                    EscribirAnio(year) + QStringLiteral("(") + year + QStringLiteral(")");
  return Lower(s);
}

// The run's clock (util/RunContext.h).
static std::function<double()>& Clock() {
  // Returned by reference, so that SetMergeClock assigns into the active context itself.
  return TRunContext::Active().clock;
}
void SetMergeClock(std::function<double()> now) { Clock() = std::move(now); }
// Without a clock set, the general one answers; its qualifier is needed, since a bare Now() here
// would call this function again.
double Now() { return Clock() ? Clock()() : quelvo::Now(); }
// Drops the time of day: 45000.75 becomes 45000.
double Today() { return std::floor(Now()); }

// Only the first character decides, and only as a capital: "CC" reads as "C", while "c", an empty
// code or an unlisted letter gives empty text.
QString IdentityDocumentName(const QString& tipDocu, bool withoutAccents) {
  const QChar letter = tipDocu.isEmpty() ? QChar() : tipDocu.at(0);
  switch (letter.unicode()) {
    case 'C': return withoutAccents ? QStringLiteral("Cedula de Ciudadania") : QStringLiteral("Cédula de Ciudadanía");
    case 'D': return withoutAccents ? QStringLiteral("Carnet Diplomatico") : QStringLiteral("Carnet Diplomático");
    case 'E': return withoutAccents ? QStringLiteral("Cedula de Extranjeria") : QStringLiteral("Cédula de Extranjeria");
    case 'F': return QStringLiteral("No Aplica");
    case 'I': return QStringLiteral("NUIP");
    case 'N': return QStringLiteral("NUIP Familiar");
    case 'P': return QStringLiteral("Pasaporte");
    case 'R': return QStringLiteral("Registro de Nacimiento");
    case 'S': return QStringLiteral("Salvoconducto");
    case 'T': return QStringLiteral("Tarjeta de Identidad");
    case 'V': return QStringLiteral("Permiso Especial");
    default: return QString();
  }
}

// Same rule as IdentityDocumentName: an empty code becomes the null character and falls to the
// default.
QString CivilStatusName(const QString& estCivi) {
  const QChar letter = estCivi.isEmpty() ? QChar() : estCivi.at(0);
  switch (letter.unicode()) {
    case 'C': return QStringLiteral("Casado");
    case 'D': return QStringLiteral("Divorcio");
    case 'O': return QStringLiteral("Otros");
    case 'S': return QStringLiteral("Soltero");
    case 'U': return QStringLiteral("Unión Libre");
    case 'V': return QStringLiteral("Viudo");
    default: return QString();
  }
}

}  // namespace quelvo::merge
