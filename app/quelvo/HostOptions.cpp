// Options and settings file of the host program.
#include "HostOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <optional>

#include "host/Session.h"
#include "host/ServerSettings.h"
#include "util/IniFile.h"

namespace quelvo {

// An empty QUELVO_HOME counts as unset. The path is only composed here; ParseHostOptions checks
// whether the file exists.
QString DefaultHostSettingsFile() {
  const QString home = qEnvironmentVariable("QUELVO_HOME");
  if (!home.isEmpty()) return QDir(home).filePath(QStringLiteral("quelvo.ini"));
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quelvo/quelvo.ini");
}

QString HostUsage() {
  return QStringLiteral(
      "Uso: quelvo [OPCIONES]\n"
      "  --demo                 abre la base de datos de demostración\n"
      "  --config ARCHIVO       archivo de configuración (por omisión %1)\n"
      "  --usuario U            usuario de la sesión\n"
      "  --empresa N            código de la empresa\n"
      "  --driver SQLITE|PGSQL  motor de la base de datos\n"
      "  --base RUTA            archivo SQLite\n"
      "  --pg-host H --pg-puerto P --pg-base B --pg-usuario U   conexión PostgreSQL\n"
      "  --archivos RUTA        raíz del almacén de archivos del servidor\n"
      "  --salida RUTA          carpeta de salida del correo\n"
      "  --parametros TEXTO     cadena de parámetros del anfitrión\n"
      "  --servidor H:PUERTO    usa el servidor de aplicaciones de red quelvo-servidor\n"
      "  --certificado ARCHIVO  certificado (PEM) con el que se verifica ese servidor\n"
      "  --modulo RUTA          ruta de CNmRpcon.opql\n"
      "  --captura ARCHIVO.png  guarda una imagen de la ventana y termina\n"
      "La clave de la sesión se toma de QUELVO_PASSWORD o del archivo de configuración;\n"
      "la de PostgreSQL de QUELVO_PGPASSWORD o PGPASSWORD.")
      .arg(DefaultHostSettingsFile());
}

namespace {

// Every option named in kTextSettings must also be listed here, or ParseHostOptions rejects it as
// unknown before the table is consulted. config and pg-puerto are the two without a table row, as
// they are handled by code of their own.
const QStringList kValueOptions = {"config", "usuario", "empresa", "driver", "base", "pg-host", "pg-puerto",
                                   "pg-base", "pg-usuario", "archivos", "salida", "parametros", "modulo",
                                   "captura", "protocolo", "alias", "servidor", "tipo-usuario",
                                   "certificado"};
// These take no following argument. They are stored as "1", but only their presence is tested
// later.
const QStringList kFlagOptions = {"demo", "help"};

// The text settings: the key of each in the settings file, its option on
// the command line (the command line wins) and the option it fills.
// Passwords have no option: they never come on the command line.
struct TTextSetting {
  const char* key;     // nullptr: not read from the settings file
  const char* option;  // nullptr: no command-line option
  // Returns a reference to the field, so one row serves both the settings file and the command
  // line. The lambdas in the table capture nothing, which lets them convert to this plain function
  // pointer.
  QString& (*field)(THostOptions&);
};

// Only QString fields fit here. The PostgreSQL port and the Demo switch have other types, so they
// are converted and stored separately.
const TTextSetting kTextSettings[] = {
    {"Sesion/Protocolo", "protocolo", [](THostOptions& o) -> QString& { return o.protocolo; }},
    {"Sesion/Alias", "alias", [](THostOptions& o) -> QString& { return o.alias; }},
    {"Sesion/Servidor", "servidor", [](THostOptions& o) -> QString& { return o.servidor; }},
    {"Sesion/Usuario", "usuario", [](THostOptions& o) -> QString& { return o.usuario; }},
    {"Sesion/Empresa", "empresa", [](THostOptions& o) -> QString& { return o.empresa; }},
    {"Sesion/TipoUsuario", "tipo-usuario", [](THostOptions& o) -> QString& { return o.tipoUsuario; }},
    {"Sesion/Parametros", "parametros", [](THostOptions& o) -> QString& { return o.parametros; }},
    {"Sesion/Version", nullptr, [](THostOptions& o) -> QString& { return o.version; }},
    {"Sesion/Certificado", "certificado", [](THostOptions& o) -> QString& { return o.certificado; }},
    {"Sesion/Clave", nullptr, [](THostOptions& o) -> QString& { return o.clave; }},
    {"BaseDatos/Driver", "driver", [](THostOptions& o) -> QString& { return o.server.driver; }},
    {"BaseDatos/Ruta", "base", [](THostOptions& o) -> QString& { return o.server.databasePath; }},
    {"BaseDatos/Host", "pg-host", [](THostOptions& o) -> QString& { return o.server.pgHost; }},
    {"BaseDatos/Base", "pg-base", [](THostOptions& o) -> QString& { return o.server.pgDatabase; }},
    {"BaseDatos/Usuario", "pg-usuario", [](THostOptions& o) -> QString& { return o.server.pgUser; }},
    {"BaseDatos/Clave", nullptr, [](THostOptions& o) -> QString& { return o.server.pgPassword; }},
    {"BaseDatos/Archivos", "archivos", [](THostOptions& o) -> QString& { return o.server.fileStoreRoot; }},
    {"BaseDatos/Salida", "salida", [](THostOptions& o) -> QString& { return o.server.outboxDir; }},
    {nullptr, "modulo", [](THostOptions& o) -> QString& { return o.modulePath; }},
    {nullptr, "captura", [](THostOptions& o) -> QString& { return o.screenshotPath; }},
};

// A PostgreSQL port as the settings file or the command line writes it: a
// whole number from 1 to 65535; nothing for any other text.
std::optional<int> ParsePgPort(const QString& text) {
  bool ok = false;
  const int port = text.toInt(&ok);
  // "5432" passes; "0" and "65536" fail the range, while "54x2", an empty text or a number too
  // large for an int leaves ok false.
  if (!ok || port <= 0 || port > 65535) return std::nullopt;
  return port;
}

// A settings file that keeps a password must be readable by its owner alone.
void CheckPasswordFilePermissions(const QString& file, const QSettings& s) {
  // The test is for the key, not its value, so an empty Clave entry also makes the file subject to
  // the permission check.
  if (!s.contains(QStringLiteral("Sesion/Clave")) && !s.contains(QStringLiteral("BaseDatos/Clave"))) return;
  const QString exposed = ExposedPasswordFileMessage(file);
  if (!exposed.isEmpty()) throw EHostUsage(exposed);
}

void ReadSettingsFile(const QString& file, THostOptions& o) {
  QSettings s(file, QSettings::IniFormat);
  if (s.status() != QSettings::NoError)
    throw EHostUsage(QStringLiteral("No se pudo leer el archivo de configuración %1").arg(file));
  // Runs before any value is copied, so a file refused for its permissions contributes nothing to
  // the options.
  CheckPasswordFilePermissions(file, s);
  for (const TTextSetting& setting : kTextSettings) {
    if (!setting.key) continue;
    const QString key = QString::fromLatin1(setting.key);
    // A key missing from the file leaves the field as it was, which keeps the default or the demo
    // setting. A key present with an empty value does overwrite it.
    if (s.contains(key)) setting.field(o) = s.value(key).toString();
  }
  if (s.contains(QStringLiteral("BaseDatos/Puerto"))) {
    const auto port = ParsePgPort(s.value(QStringLiteral("BaseDatos/Puerto")).toString());
    if (!port) throw EHostUsage(QStringLiteral("Puerto de PostgreSQL inválido en %1").arg(file));
    o.server.pgPort = *port;
  }
  if (s.contains(QStringLiteral("BaseDatos/Demo"))) o.server.createDemoData = s.value(QStringLiteral("BaseDatos/Demo")).toBool();
}

}  // namespace

// Values are laid down in layers, each over the last: struct defaults, demo settings, settings
// file, command line, then the environment for passwords. The checks on driver and company come
// after the file and command line, so they cover values from either source.
THostOptions ParseHostOptions(const QStringList& args) {
  QHash<QString, QString> opts;
  for (int i = 0; i < args.size(); ++i) {
    QString a = args[i];
    if (!a.startsWith(QLatin1String("--"))) throw EHostUsage(QStringLiteral("Argumento inesperado: %1").arg(a));
    QString name = a.mid(2), value;
    // Only the first equals sign separates, so a value may hold more: "--base=/a=b.sqlite" gives
    // the name "base" and the value "/a=b.sqlite".
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    if (eq >= 0) {
      value = name.mid(eq + 1);
      name = name.left(eq);
    }
    // Tested before the option lists so that the user is told where a password belongs, instead of
    // getting the unknown option message. The message does not echo the argument.
    if (name == QLatin1String("clave") || name == QLatin1String("password") || name == QLatin1String("pg-clave"))
      throw EHostUsage(QStringLiteral("La clave no se recibe en la línea de órdenes: use QUELVO_PASSWORD o el archivo de configuración"));
    if (kFlagOptions.contains(name)) {
      opts.insert(name, QStringLiteral("1"));
    } else if (kValueOptions.contains(name)) {
      // Without an equals sign the next argument is the value, and advancing i keeps it from being
      // parsed as an option. "--empresa=" has the sign, so it stores an empty value and consumes
      // nothing.
      if (eq < 0) {
        if (i + 1 >= args.size()) throw EHostUsage(QStringLiteral("Falta el valor de la opción --%1").arg(name));
        value = args[++i];
      }
      // insert replaces an earlier entry, so the last of a repeated option wins.
      opts.insert(name, value);
    } else {
      throw EHostUsage(QStringLiteral("Opción desconocida: --%1").arg(name));
    }
  }
  // Thrown after the loop, so a wrong argument anywhere on the line is reported in place of the
  // help.
  if (opts.contains(QStringLiteral("help"))) throw EHostUsage(HostUsage());

  THostOptions o;
  o.demo = opts.contains(QStringLiteral("demo"));
  // Set before the file is read, so a file given with --config alongside --demo changes only the
  // settings it names.
  if (o.demo) o.server = DemoServerSettings();
  // --demo without --config leaves the name empty, and the default settings file is then not read
  // at all.
  const QString file = opts.value(QStringLiteral("config"), o.demo ? QString() : DefaultHostSettingsFile());
  // Only a file named by the user has to exist; a missing default file leads to the demo database
  // below.
  if (opts.contains(QStringLiteral("config")) && !QFileInfo::exists(file))
    throw EHostUsage(QStringLiteral("No existe el archivo de configuración %1").arg(file));
  if (!file.isEmpty() && QFileInfo::exists(file)) ReadSettingsFile(file, o);
  else if (!o.demo) o.server = DemoServerSettings();  // nothing configured: the demo database

  // Must follow the file for the command line to win. Presence decides here too, so an option
  // given with an empty value clears what the file set.
  for (const TTextSetting& setting : kTextSettings) {
    if (!setting.option) continue;
    const QString option = QString::fromLatin1(setting.option);
    if (opts.contains(option)) setting.field(o) = opts.value(option);
  }
  if (opts.contains(QStringLiteral("pg-puerto"))) {
    const auto port = ParsePgPort(opts.value(QStringLiteral("pg-puerto")));
    if (!port) throw EHostUsage(QStringLiteral("Puerto de PostgreSQL inválido: %1").arg(opts.value("pg-puerto")));
    o.server.pgPort = *port;
  }
  // " pgsql " becomes "PGSQL" here, and ApplyHostOptions passes this form on to gStDriver. An
  // empty driver fails the check that follows.
  o.server.driver = o.server.driver.trimmed().toUpper();
  if (o.server.driver != QLatin1String("SQLITE") && o.server.driver != QLatin1String("PGSQL"))
    throw EHostUsage(QStringLiteral("Motor de base de datos desconocido: %1 (use SQLITE o PGSQL)").arg(o.server.driver));
  // A blank company is accepted. Otherwise the code must fit a signed 16-bit integer: 32767 passes
  // and 32768 does not. The text itself is kept as it was written.
  if (!o.empresa.trimmed().isEmpty()) {
    bool ok = false;
    const int code = o.empresa.trimmed().toInt(&ok);
    if (!ok || code < -32768 || code > 32767) throw EHostUsage(QStringLiteral("Código de empresa inválido: %1").arg(o.empresa));
  }
  // A variable that is set but empty still replaces the password from the file.
  if (qEnvironmentVariableIsSet("QUELVO_PASSWORD")) o.clave = qEnvironmentVariable("QUELVO_PASSWORD");
  // QUELVO_PGPASSWORD replaces the password from the file, while PGPASSWORD only fills in when the
  // file gave none. If the first is set, even to nothing, the second is not consulted.
  if (qEnvironmentVariableIsSet("QUELVO_PGPASSWORD")) o.server.pgPassword = qEnvironmentVariable("QUELVO_PGPASSWORD");
  else if (o.server.pgPassword.isEmpty() && qEnvironmentVariableIsSet("PGPASSWORD"))
    o.server.pgPassword = qEnvironmentVariable("PGPASSWORD");
  if (o.modulePath.isEmpty()) {
    // applicationDirPath needs an application object, so without one the path starts from the
    // current directory. A program in /opt/q/bin looks in /opt/q/bin/../lib.
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    o.modulePath = QDir(appDir).filePath(QStringLiteral("../lib/" QUELVO_MODULE_FILE));
  }
  return o;
}

// THostWindow::LoadModule calls this just before the module's load function, so the session values
// are in place when that function runs.
void ApplyHostOptions(const THostOptions& o) {
  SetSessionServerSettings(o.server);
  gStDriver = o.server.driver;
  gStTipoUsuario = o.tipoUsuario;
  gStPassUsua = o.clave;
  gStCodiUsua = o.usuario.trimmed().toUpper();
  // Keeping the low 31 bits means the result fits an int and cannot be negative.
  gInSessionID = int(QCoreApplication::applicationPid() & 0x7fffffff);
  // A server given as HOST:PUERTO is a network application server.
  TRemoteServerSettings& remote = SessionRemoteServer();
  // Cleared first so that a later call without a network server does not keep the address, user or
  // password of an earlier one.
  remote = TRemoteServerSettings();
  if (IsServerAddress(o.servidor.trimmed())) {
    remote.address = o.servidor.trimmed();
    remote.caCertificateFile = o.certificado;
    remote.user = gStCodiUsua;
    remote.password = o.clave;
  }
}

}  // namespace quelvo
