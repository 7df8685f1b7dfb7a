#pragma once
// Subcommands of the nmrpcon command line. Each area registers its own
// subcommands in its own file with NMRPCON_COMMAND; main() dispatches on the
// first argument.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace nmrpcon {

// Arguments after the subcommand name, split into positionals and options.
// Options may stand anywhere; "--" ends them, so a negative number can follow.
struct Args {
  QStringList positional;
  QHash<QString, QString> options;  // "--unit X" -> options["unit"] = "X"; flags map to "1"
  bool Has(const QString& name) const { return options.contains(name); }
  QString Option(const QString& name, const QString& fallback = QString()) const {
    return options.value(name, fallback);
  }
};

// The one option parser of every subcommand. valueOptions: the option names
// (without "--") that take a value ("--unit X" or "--unit=X"); flags: those
// that take none. Raises UsageError on any other "--name", on an option that
// lacks its value and on a flag given a value, so that a mistyped option is
// never silently ignored.
Args ParseArgs(const QStringList& raw, const QStringList& valueOptions, const QStringList& flags);

// A whole number in [minimum, maximum], written in decimal digits with an
// optional sign. Raises UsageError naming what (e.g. "--company") when the
// text is not such a number or lies outside the range: a value is never cut
// to fit its column (65537 in a 16-bit column would be 1).
qint64 ParseInteger(const QString& text, const QString& what, qint64 minimum, qint64 maximum);

// The option's value read by ParseInteger, or fallback when it is absent.
qint64 IntegerOption(const Args& args, const QString& name, qint64 minimum, qint64 maximum, qint64 fallback);

// The range of a 16-bit column (company and template codes).
inline constexpr qint64 kSmallintMin = -32768;
inline constexpr qint64 kSmallintMax = 32767;

// A wrong call: the message is printed with the command's usage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A subcommand gets the raw arguments after its name and returns the exit
// status. Errors are raised as exceptions; main() prints their message on
// standard error and exits with 1.
using CommandFn = std::function<int(const QStringList& args)>;

struct CommandInfo {
  CommandFn run;
  QString usage;
};

QHash<QString, CommandInfo>& Registry();

struct Registrar {
  Registrar(const QString& name, const QString& usage, CommandFn fn) { Registry().insert(name, {std::move(fn), usage}); }
};

// Writes one line to standard output as UTF-8.
void PrintLine(const QString& text);

}  // namespace nmrpcon

#define NMRPCON_CAT2(a, b) a##b
#define NMRPCON_CAT(a, b) NMRPCON_CAT2(a, b)
#define NMRPCON_COMMAND(name, usage, fn) \
  static ::nmrpcon::Registrar NMRPCON_CAT(nmrpconRegistrar_, __LINE__)(QStringLiteral(name), QStringLiteral(usage), fn)
