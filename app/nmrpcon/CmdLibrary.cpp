// Subcommands for checking a wording, a date rule, a mask or a rounding
// without opening a document: each prints the library function's text on one
// line. Dates are read and written as YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS[.zzz],
// numbers with a point as decimal separator.
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "Commands.h"
#include "library/TDtmGnLibre.h"
#include "util/DateTime.h"
#include "util/Errors.h"
#include "util/Masks.h"
#include "words/MontoEscrito.h"

namespace nmrpcon {
namespace {

using quelvo::EConvertError;
using quelvo::TDtmGnLibre;

// Marked noreturn because callers go on to use the value they have just checked; code after a call
// may rely on the check having passed.
[[noreturn]] void Invalido(const QString& mensaje) { throw EConvertError(mensaje); }

// A wrong call (missing or extra arguments, an unknown option, an option
// without its value) is an error like any other of these subcommands: its
// Spanish message with the usage, on one line of standard error, and exit
// status 1, so that a script tells every failure the same way.
class ELlamadaInvalida : public std::runtime_error {
 public:
  // This type does not derive from UsageError, so a message that already carries its usage passes
  // through the catch in ConUso without getting a second one.
  explicit ELlamadaInvalida(const QString& mensaje) : std::runtime_error(mensaje.toStdString()) {}
};

// Wraps a command so that its usage errors leave as ELlamadaInvalida. The returned function keeps
// the usage pointer, not a copy of the text, so the text must live as long as the command; the
// callers pass string literals.
CommandFn ConUso(const char* usage, int (*fn)(const QStringList&)) {
  return [usage, fn](const QStringList& raw) {
    try {
      return fn(raw);
    } catch (const UsageError& e) {
      // For example, "Falta la operación: number o date" is followed by ". Uso: nmrpcon " and the
      // usage of the whole command.
      throw ELlamadaInvalida(QString::fromUtf8(e.what()) + QStringLiteral(". Uso: nmrpcon ") +
                             QString::fromUtf8(usage));
    }
  };
}

// Checks the options and the number of positionals of one operation.
void Check(const Args& args, const QStringList& valueOptions, const QStringList& flags, int positionals,
           const char* usage) {
  // For commands with operations this is where an option of a sibling operation is refused: "date
  // days ... --calendar X" is within the lists given to ParseOperation but not within those of
  // "days".
  for (auto it = args.options.cbegin(); it != args.options.cend(); ++it)
    if (!valueOptions.contains(it.key()) && !flags.contains(it.key()))
      throw UsageError(("Opción desconocida: --" + it.key()).toStdString());
  // The count must match exactly, too many being as wrong as too few. The error is thrown with the
  // usage of the one operation, narrower than the text ConUso would add.
  if (args.positional.size() != positionals)
    throw ELlamadaInvalida((positionals == 1 ? QStringLiteral("Se esperaba 1 argumento")
                                             : QStringLiteral("Se esperaban %1 argumentos").arg(positionals)) +
                           QStringLiteral(". Uso: nmrpcon ") + QString::fromUtf8(usage));
}

// The path of commands without operations: what it returns has exactly the requested number of
// positionals, so callers index them without a further test.
Args Parse(const QStringList& raw, const QStringList& valueOptions, const QStringList& flags, int positionals,
           const char* usage) {
  Args args = ParseArgs(raw, valueOptions, flags);
  Check(args, valueOptions, flags, positionals, usage);
  return args;
}

// For commands with operations ("date add ..."): options may stand before
// the operation's name too, so the operation is the first positional. The
// options are those of all the command's operations; each operation's
// Check then narrows them to its own.
Args ParseOperation(const QStringList& raw, const QStringList& valueOptions, const QStringList& flags,
                    const char* missing, QString& op) {
  Args args = ParseArgs(raw, valueOptions, flags);
  if (args.positional.isEmpty()) throw UsageError(missing);
  // Taking the name out shifts the rest: "add 3 D 2024-01-31" leaves three positionals with "3" at
  // index 0, which is how Check counts them and the operations index them.
  op = args.positional.takeFirst();
  return args;
}

long double Numero(const QString& texto) {
  // The form is checked first because a stream would stop at the first character it cannot use and
  // accept the rest silently: "1,5" would read as 1. "5.", ".5" and "1e3" pass; "inf" and "nan" do
  // not.
  static const QRegularExpression forma(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  if (!forma.match(texto).hasMatch())
    Invalido(QStringLiteral("'%1' no es un número válido (use el punto como separador decimal)").arg(texto));
  std::istringstream in(texto.toStdString());
  // The classic locale fixes the point as decimal separator, whatever the program's global locale
  // is.
  in.imbue(std::locale::classic());
  long double valor = 0;
  in >> valor;
  // The form does not limit the exponent, so 1e5000 gets this far and is refused here as out of
  // range.
  if (in.fail() || !std::isfinite(valor)) Invalido(QStringLiteral("'%1' no es un número válido").arg(texto));
  return valor;
}

// An amount is a real: read straight into a double, as the wording gets it
// (not through an extended value, which could round a second time).
double Monto(const QString& texto) {
  Numero(texto);  // the same form and messages as every other number
  // The form just checked admits ASCII characters only, so the conversion loses nothing.
  const QByteArray ascii = texto.toLatin1();
  // from_chars accepts a leading minus but not a plus, so "+12.5" is read from the "1".
  const char* inicio = ascii.constData() + (ascii.startsWith('+') ? 1 : 0);
  double valor = 0;
  const auto r = std::from_chars(inicio, ascii.constData() + ascii.size(), valor);
  // This test is needed besides the one in Numero: 1e400 can fit a long double and still overflow
  // a double.
  if (r.ec != std::errc() || !std::isfinite(valor)) Invalido(QStringLiteral("'%1' no es un número válido").arg(texto));
  return valor;
}

// Both bounds are inclusive. At most 18 digits are accepted, leading zeros included, which always
// fit 64 bits, so toLongLong cannot overflow before the range is compared.
qint64 Entero(const QString& texto, qint64 minimo, qint64 maximo) {
  static const QRegularExpression forma(QStringLiteral("^[+-]?\\d{1,18}$"));
  if (!forma.match(texto).hasMatch() || texto.toLongLong() < minimo || texto.toLongLong() > maximo)
    Invalido(QStringLiteral("'%1' no es un número entero entre %2 y %3").arg(texto).arg(minimo).arg(maximo));
  return texto.toLongLong();
}

// The range is checked before the cast: 40000 is refused instead of wrapping to -25536.
int16_t Entero16(const QString& texto) {
  return static_cast<int16_t>(
      Entero(texto, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// Size counts UTF-16 units, so an empty text is refused, and so is a character that needs a
// surrogate pair.
QChar Letra(const QString& texto, const char* que) {
  if (texto.size() != 1) Invalido(QStringLiteral("%1 debe ser una sola letra: '%2'").arg(QString::fromUtf8(que), texto));
  return texto.at(0);
}

double Fecha(const QString& texto) {
  // The time is optional as a whole, but once "T" is given hours, minutes and seconds are all
  // required. Only the digit counts are checked here; a month 13 goes on to EncodeDateTime.
  static const QRegularExpression forma(
      QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,3}))?)?$"));
  const QRegularExpressionMatch m = forma.match(texto);
  if (!m.hasMatch())
    Invalido(QStringLiteral("Fecha inválida: '%1' (use AAAA-MM-DD o AAAA-MM-DDTHH:MM:SS[.zzz])").arg(texto));
  const QString ms = m.captured(7);
  // Groups that took no part in the match are empty and convert to 0, so a date alone means
  // midnight. The fraction is padded on the right to three digits: ".5" becomes 500 ms and ".05"
  // becomes 50 ms.
  return quelvo::EncodeDateTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                                ms.isEmpty() ? 0 : (ms + QStringLiteral("00")).left(3).toInt());
}

QString TextoFecha(double fecha) {
  const quelvo::TDateTimeParts p = quelvo::DecodeDateTime(fecha);
  QString texto = QStringLiteral("%1-%2-%3")
                      .arg(p.year, 4, 10, QLatin1Char('0'))
                      .arg(p.month, 2, 10, QLatin1Char('0'))
                      .arg(p.day, 2, 10, QLatin1Char('0'));
  // A midnight value prints as a date alone, even when it was typed with "T00:00:00". Milliseconds
  // appear only when not zero, with three digits: 50 prints as ".050".
  if (p.hour || p.minute || p.second || p.msec) {
    texto += QStringLiteral("T%1:%2:%3")
                 .arg(p.hour, 2, 10, QLatin1Char('0'))
                 .arg(p.minute, 2, 10, QLatin1Char('0'))
                 .arg(p.second, 2, 10, QLatin1Char('0'));
    if (p.msec) texto += QStringLiteral(".%1").arg(p.msec, 3, 10, QLatin1Char('0'));
  }
  return texto;
}

// ---- words, number, year ---------------------------------------------------

int Words(const QStringList& raw) {
  // Check shows this text and ConUso shows USO_WORDS, so a change to the options has to be made in
  // both.
  static const char* usage = "words MONTO [--unit U] [--cents C] [--closing T] [--cents-format F]";
  const Args a = Parse(raw, {"unit", "cents", "closing", "cents-format"}, {}, 1, usage);
  quelvo::TTextosMonto textos = quelvo::TTextosMonto::PorDefecto();
  // Each text falls back to its current default, so the options can be given in any combination.
  textos.Unidades = a.Option(QStringLiteral("unit"), textos.Unidades);
  textos.Centavos = a.Option(QStringLiteral("cents"), textos.Centavos);
  textos.Terminal = a.Option(QStringLiteral("closing"), textos.Terminal);
  textos.FormatoCentavo = a.Option(QStringLiteral("cents-format"), textos.FormatoCentavo);
  PrintLine(quelvo::EscribirMontoConTextos(textos, Monto(a.positional[0])));
  return 0;
}

// The digits are handed over as text, without passing through Numero, so leading zeros reach the
// wording function.
int Number(const QStringList& raw) {
  const Args a = Parse(raw, {}, {}, 1, "number DIGITOS");
  PrintLine(quelvo::EscribirNumero(a.positional[0]));
  return 0;
}

int Year(const QStringList& raw) {
  const Args a = Parse(raw, {}, {}, 1, "year DIGITOS");
  PrintLine(quelvo::EscribirAnio(a.positional[0]));
  return 0;
}

// ---- date -------------------------------------------------------------------

int Date(const QStringList& raw) {
  QString op;
  // The lists join the options of the three operations, because the operation is not known until
  // the arguments are split.
  const Args a = ParseOperation(raw, {"calendar"}, {"plus-one-day", "consol"}, "Falta la operación: add, days o elapsed", op);
  if (op == QLatin1String("add")) {
    Check(a, {"calendar"}, {"plus-one-day"}, 3, "date add N UNIDAD FECHA [--plus-one-day] [--calendar T]");
    const int16_t n = Entero16(a.positional[0]);
    const QChar unidad = Letra(a.positional[1], "La unidad");
    const double fecha = Fecha(a.positional[2]);
    const bool masUnDia = a.Has(QStringLiteral("plus-one-day"));
    // The presence of --calendar selects the function, and its letter is read only in that case.
    const double resultado =
        a.Has(QStringLiteral("calendar"))
            ? TDtmGnLibre::SumaAFechaComerc(n, unidad, fecha, masUnDia, Letra(a.Option(QStringLiteral("calendar")), "El calendario"))
            : TDtmGnLibre::SumaAFecha(n, unidad, fecha, masUnDia);
    PrintLine(TextoFecha(resultado));
    return 0;
  }
  if (op == QLatin1String("days")) {
    Check(a, {}, {"consol"}, 3, "date days FECHA1 FECHA2 TIPO [--consol]");
    const double ini = Fecha(a.positional[0]), fin = Fecha(a.positional[1]);
    // TIPO is passed on as typed; no check is made on it here.
    const int16_t dias = a.Has(QStringLiteral("consol")) ? TDtmGnLibre::DiasEntreConsol(ini, fin, a.positional[2])
                                                         : TDtmGnLibre::DiasEntre(ini, fin, a.positional[2]);
    PrintLine(QString::number(dias));
    return 0;
  }
  if (op == QLatin1String("elapsed")) {
    Check(a, {}, {}, 2, "date elapsed FECHAHORA1 FECHAHORA2");
    PrintLine(TDtmGnLibre::TimeEllapsed(Fecha(a.positional[0]), Fecha(a.positional[1])));
    return 0;
  }
  // Each branch above returns, so only an unknown name arrives here; ConUso adds the usage.
  throw UsageError(("Operación desconocida: " + op + " (use add, days o elapsed)").toStdString());
}

// ---- format -------------------------------------------------------------------

int Format(const QStringList& raw) {
  QString op;
  const Args a = ParseOperation(raw, {}, {}, "Falta la operación: number o date", op);
  if (op == QLatin1String("number")) {
    Check(a, {}, {}, 2, "format number MASCARA VALOR");
    PrintLine(quelvo::FormatFloatEx(a.positional[0], Numero(a.positional[1])));
    return 0;
  }
  if (op == QLatin1String("date")) {
    Check(a, {}, {}, 2, "format date MASCARA FECHAHORA");
    PrintLine(quelvo::FormatDateTime(a.positional[0], Fecha(a.positional[1])));
    return 0;
  }
  throw UsageError(("Operación desconocida: " + op + " (use number o date)").toStdString());
}

// ---- round, pad -----------------------------------------------------------------

int Round(const QStringList& raw) {
  QString op;
  const Args a = ParseOperation(raw, {}, {}, "Falta la operación: float, value o venez", op);
  // The three operations leave their result here and share the print at the end, so they all show
  // it in the same format.
  long double resultado = 0;
  if (op == QLatin1String("float")) {
    Check(a, {}, {}, 2, "round float X POTENCIA");
    resultado = TDtmGnLibre::RedondearFloat(Numero(a.positional[0]), Entero16(a.positional[1]));
  } else if (op == QLatin1String("value")) {
    Check(a, {}, {}, 3, "round value X MULTIPLO normal|up|down");
    const QString tipo = a.positional[2];
    quelvo::TTipoRedondeo redondeo = quelvo::trNormal;
    // "normal" keeps the initial value and any other word is refused. This happens before X and
    // MULTIPLO are read, so a wrong type is the error reported when several arguments are wrong.
    if (tipo == QLatin1String("up"))
      redondeo = quelvo::trPorArriba;
    else if (tipo == QLatin1String("down"))
      redondeo = quelvo::trPorAbajo;
    else if (tipo != QLatin1String("normal"))
      Invalido(QStringLiteral("Tipo de redondeo inválido: '%1' (use normal, up o down)").arg(tipo));
    // The multiple is held to 32 bits before its cast: 3000000000 is refused rather than turned
    // negative.
    resultado = TDtmGnLibre::RedondearValor(
        Numero(a.positional[0]),
        static_cast<int32_t>(Entero(a.positional[1], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())),
        redondeo);
  } else if (op == QLatin1String("venez")) {
    Check(a, {}, {}, 1, "round venez X");
    resultado = TDtmGnLibre::RedondearVenez(Numero(a.positional[0]));
  } else {
    throw UsageError(("Operación desconocida: " + op + " (use float, value o venez)").toStdString());
  }
  PrintLine(TDtmGnLibre::FStFormatearFlotante(resultado));
  return 0;
}

// All five arguments are required, and the last three must be exactly one character each, so a
// blank fill has to be quoted in the shell.
int Pad(const QStringList& raw) {
  const Args a = Parse(raw, {}, {}, 5, "pad LONGITUD TEXTO TRUNCAMIENTO RELLENO JUSTIFICACION");
  // C++ does not fix the order in which these arguments are evaluated, so with several wrong ones
  // the error reported first may be that of any of them.
  PrintLine(TDtmGnLibre::CorregirLongitud(Entero16(a.positional[0]), a.positional[1],
                                          Letra(a.positional[2], "El truncamiento"),
                                          Letra(a.positional[3], "El relleno"),
                                          Letra(a.positional[4], "La justificación")));
  return 0;
}

}  // namespace

// Each usage text is a macro because it is needed twice below: in the command's registration and
// in the wrapper that adds it to usage errors.
#define USO_WORDS "words MONTO [--unit U] [--cents C] [--closing T] [--cents-format F]"
#define USO_NUMBER "number DIGITOS"
#define USO_YEAR "year DIGITOS"
// The texts of commands with operations list every operation, separated by bars; the Check calls
// name just the one being run.
#define USO_DATE                                                                                            \
  "date add N UNIDAD FECHA [--plus-one-day] [--calendar T] | date days FECHA1 FECHA2 TIPO [--consol] | " \
  "date elapsed FECHAHORA1 FECHAHORA2"
#define USO_FORMAT "format number MASCARA VALOR | format date MASCARA FECHAHORA"
#define USO_ROUND "round float X POTENCIA | round value X MULTIPLO normal|up|down | round venez X"
#define USO_PAD "pad LONGITUD TEXTO TRUNCAMIENTO RELLENO JUSTIFICACION"

// The wrapped function is registered, not the bare one; without ConUso a UsageError would leave
// the command without its usage text.
NMRPCON_COMMAND("words", USO_WORDS, ConUso(USO_WORDS, Words));
NMRPCON_COMMAND("number", USO_NUMBER, ConUso(USO_NUMBER, Number));
NMRPCON_COMMAND("year", USO_YEAR, ConUso(USO_YEAR, Year));
NMRPCON_COMMAND("date", USO_DATE, ConUso(USO_DATE, Date));
NMRPCON_COMMAND("format", USO_FORMAT, ConUso(USO_FORMAT, Format));
NMRPCON_COMMAND("round", USO_ROUND, ConUso(USO_ROUND, Round));
NMRPCON_COMMAND("pad", USO_PAD, ConUso(USO_PAD, Pad));

}  // namespace nmrpcon
