// nmrpcon: the module's command line for support staff and for the main job.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <exception>

#include <unistd.h>

#include "Commands.h"

namespace nmrpcon {

QHash<QString, CommandInfo>& Registry() {
  static QHash<QString, CommandInfo> registry;
  return registry;
}

void PrintLine(const QString& text) {
  QByteArray bytes = text.toUtf8();
  bytes.append('\n');
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

}  // namespace nmrpcon

static void PrintError(const QString& text) {
  QByteArray bytes = text.toUtf8();
  bytes.append('\n');
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

static void PrintUsage() {
  PrintError(QStringLiteral("Uso: nmrpcon SUBCOMANDO [ARGUMENTOS]"));
  QStringList names = nmrpcon::Registry().keys();
  names.sort();
  for (const QString& name : names) PrintError("  nmrpcon " + nmrpcon::Registry().value(name).usage);
}

// Qt wants a private runtime folder; a command line started from a service or
// a plain shell often has none, and Qt would warn about it on every run.
static void EnsureRuntimeDir() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  QString path = QDir::tempPath() + QStringLiteral("/nmrpcon-runtime-%1").arg(getuid());
  QDir().mkpath(path);
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", path.toUtf8());
}

int main(int argc, char** argv) {
  EnsureRuntimeDir();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("nmrpcon");
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args[0] == "--help" || args[0] == "-h") {
    PrintUsage();
    return args.isEmpty() ? 2 : 0;
  }
  QString name = args.takeFirst();
  auto it = nmrpcon::Registry().find(name);
  if (it == nmrpcon::Registry().end()) {
    PrintError(QStringLiteral("Subcomando desconocido: %1").arg(name));
    PrintUsage();
    return 2;
  }
  try {
    return it->run(args);
  } catch (const nmrpcon::UsageError& e) {
    PrintError(QString::fromUtf8(e.what()));
    PrintError("Uso: nmrpcon " + it->usage);
    return 2;
  } catch (const std::exception& e) {
    PrintError(QString::fromUtf8(e.what()));
    return 1;
  }
}
