// nmrpcon: the module's command line for support staff and for the main job.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTextStream>
#include <cstdio>
#include <exception>

#include <unistd.h>

#include "Commands.h"
#include "host/Session.h"
#include "host/ServerSettings.h"
#include "SessionServer.h"

namespace nmrpcon {

// Holds the registered subcommands, settles which server the session uses, and runs the one
// subcommand named on the command line. The registry is a function-local static built on first
// use, because Registrar objects in other source files fill it during static initialization, in no
// fixed order between files. main() prepares the environment, creates the QApplication, lets
// ChooseServer take off the leading server options, and then reads the next argument as the
// subcommand name. A wrong call exits with 2, another exception from a subcommand with 1.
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
  PrintError(QStringLiteral("Uso: nmrpcon [--servidor SERVIDOR:PUERTO [--certificado ARCHIVO.pem]] SUBCOMANDO [ARGUMENTOS]"));
  PrintError(QStringLiteral("  --servidor: el servidor de aplicaciones de red (quelvo-servidor); sin él, el servidor embebido."));
  PrintError(QStringLiteral("  El usuario es QUELVO_USUARIO o [Sesion] Usuario y la clave QUELVO_PASSWORD; por omisión se"));
  PrintError(QStringLiteral("  leen [Sesion] Servidor y Certificado de $QUELVO_HOME/quelvo.ini."));
  QStringList names = nmrpcon::Registry().keys();
  // QHash keys come in no defined order; sorting keeps the list the same from run to run.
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

// The network application server named by the leading options, or by the
// host's settings file ([Sesion] Servidor written HOST:PUERTO, Certificado,
// Usuario); the options are taken off the arguments.
static void ChooseServer(QStringList& args) {
  const QString home = qEnvironmentVariable("QUELVO_HOME");
  const QString file = home.isEmpty() ? QString() : QDir(home).filePath(QStringLiteral("quelvo.ini"));
  QString address, certificate, user;
  if (!file.isEmpty() && QFile::exists(file)) {
    QSettings ini(file, QSettings::IniFormat);
    address = ini.value(QStringLiteral("Sesion/Servidor")).toString().trimmed();
    certificate = ini.value(QStringLiteral("Sesion/Certificado")).toString().trimmed();
    user = ini.value(QStringLiteral("Sesion/Usuario")).toString().trimmed();
    // A relative path in the settings file is resolved against QUELVO_HOME, not the current
    // folder; a path given with --certificado is kept as typed.
    if (!certificate.isEmpty() && QDir::isRelativePath(certificate)) certificate = QDir(home).filePath(certificate);
    // An unusable address in the file counts as none, whereas one given with --servidor raises a
    // UsageError below.
    if (!quelvo::IsServerAddress(address)) address.clear();
  }
  // Only leading options are consumed: the loop stops at the first other word, so a --servidor
  // after the subcommand name reaches that subcommand's own parser. A repeated option keeps its
  // last value.
  while (!args.isEmpty() && (args[0] == QLatin1String("--servidor") || args[0] == QLatin1String("--certificado"))) {
    if (args.size() < 2) throw nmrpcon::UsageError(("Falta el valor de la opción " + args[0]).toStdString());
    const QString option = args.takeFirst(), value = args.takeFirst().trimmed();
    if (option == QLatin1String("--certificado")) {
      certificate = value;
    } else {
      if (!quelvo::IsServerAddress(value))
        throw nmrpcon::UsageError(
            QStringLiteral("Dirección del servidor inválida: %1 (se espera SERVIDOR:PUERTO)").arg(value).toStdString());
      address = value;
    }
  }
  // With no address the session settings stay untouched, and RunSql then picks the embedded
  // server.
  if (address.isEmpty()) return;
  quelvo::TRemoteServerSettings& remote = quelvo::SessionRemoteServer();
  remote.address = address;
  remote.caCertificateFile = certificate;
  // QUELVO_USUARIO wins over the file's user, and ADMIN is the last resort; whichever is chosen is
  // put in capitals, so ana becomes ANA.
  remote.user = qEnvironmentVariable("QUELVO_USUARIO", user.isEmpty() ? QStringLiteral("ADMIN") : user).toUpper();
  remote.password = qEnvironmentVariable("QUELVO_PASSWORD");
}

int main(int argc, char** argv) {
  quelvo::TuneProcessLibraries();
  EnsureRuntimeDir();
  // This must precede the QApplication constructor, which loads the platform plugin and would
  // abort without a display. A platform already chosen by the caller is left alone.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("nmrpcon");
  quelvo::InstallSessionServer();
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args[0] == "--help" || args[0] == "-h") {
    PrintUsage();
    return args.isEmpty() ? 2 : 0;
  }
  try {
    ChooseServer(args);
  } catch (const std::exception& e) {
    PrintError(QString::fromUtf8(e.what()));
    return 2;
  }
  // The list can be empty here even though it was not above, when the call held only server
  // options.
  if (args.isEmpty()) {
    PrintUsage();
    return 2;
  }
  QString name = args.takeFirst();
  auto it = nmrpcon::Registry().find(name);
  if (it == nmrpcon::Registry().end()) {
    PrintError(QStringLiteral("Subcomando desconocido: %1").arg(name));
    PrintUsage();
    return 2;
  }
  // UsageError derives from std::runtime_error, so its handler has to stand before the
  // std::exception one, or a wrong call would exit with 1 and without its usage line.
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
