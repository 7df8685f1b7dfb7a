// The option parser shared by every subcommand, and the reading of whole
// numbers within the range of the column they stand for.
#include <QRegularExpression>

#include "Commands.h"

namespace nmrpcon {

// Sorts a subcommand's raw words into positionals and named options, and reads whole numbers from
// their text. ParseArgs makes one left-to-right pass, guided by the caller's two lists of names;
// IntegerOption later looks up a parsed option and hands its text to ParseInteger. No results are
// kept between calls, and bad input leaves as a UsageError.
Args ParseArgs(const QStringList& raw, const QStringList& valueOptions, const QStringList& flags) {
  Args args;
  bool optionsEnded = false;
  for (int i = 0; i < raw.size(); ++i) {
    const QString& a = raw[i];
    if (optionsEnded || !a.startsWith(QLatin1String("--"))) {
      args.positional << a;
      continue;
    }
    if (a == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    QString name = a.mid(2);
    QString value = QStringLiteral("1");
    // The split is at the first '=', so --unit=a=b gives unit the value a=b, and --unit= gives it
    // an empty one.
    const qsizetype eq = name.indexOf(u'=');
    const bool inlineValue = eq >= 0;
    if (inlineValue) {
      value = name.mid(eq + 1);
      name = name.left(eq);
    }
    if (valueOptions.contains(name)) {
      if (!inlineValue) {
        if (i + 1 >= raw.size()) throw UsageError(("Falta el valor de la opción --" + name).toStdString());
        // The next word is taken even if it starts with dashes, and ++i keeps the loop from
        // reading it again.
        value = raw[++i];
      }
    } else if (flags.contains(name)) {
      if (inlineValue) throw UsageError(("La opción --" + name + " no lleva valor").toStdString());
    } else {
      throw UsageError(("Opción desconocida: --" + name).toStdString());
    }
    args.options.insert(name, value);
  }
  return args;
}

qint64 ParseInteger(const QString& text, const QString& what, qint64 minimum, qint64 maximum) {
  // At most eighteen digits keeps a match below 10^18, inside qint64, so the conversion cannot
  // overflow.
  static const QRegularExpression form(QStringLiteral("^[+-]?\\d{1,18}$"));
  const QString t = text.trimmed();
  bool ok = form.match(t).hasMatch();
  const qint64 value = ok ? t.toLongLong(&ok) : 0;
  if (!ok || value < minimum || value > maximum)
    throw UsageError(QStringLiteral("%1 debe ser un número entero entre %2 y %3: \"%4\"")
                         .arg(what)
                         .arg(minimum)
                         .arg(maximum)
                         .arg(text)
                         .toStdString());
  return value;
}

qint64 IntegerOption(const Args& args, const QString& name, qint64 minimum, qint64 maximum, qint64 fallback) {
  if (!args.Has(name)) return fallback;
  return ParseInteger(args.Option(name), QStringLiteral("--") + name, minimum, maximum);
}

}  // namespace nmrpcon
