// quelvo-servidor: the application server of a shared installation.
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "netserver/NetServer.h"
#include "netserver/UserTable.h"

using namespace quelvo;

namespace {

// The text holds a single %1, replaced by the path that DefaultNetServerSettingsFile returns. main
// prints the result to stdout for --help, and to stderr after an unknown option.
QString Usage() {
  return QStringLiteral(
             "Uso: quelvo-servidor [--config ARCHIVO]\n"
             "     quelvo-servidor [--config ARCHIVO] --agregar-usuario USUARIO --empresas 1,2\n"
             "\n"
             "Servidor de aplicaciones de Quelvo para una instalación compartida: las estaciones\n"
             "de trabajo se conectan con quelvo --servidor SERVIDOR:PUERTO (o [Sesion] Servidor=SERVIDOR:PUERTO\n"
             "en su quelvo.ini).\n"
             "\n"
             "Opciones:\n"
             "  --config ARCHIVO          archivo de configuración (por omisión %1)\n"
             "  --agregar-usuario U       agrega el usuario U (o cambia su clave y empresas) y termina;\n"
             "                            la clave se lee de QUELVO_CLAVE_NUEVA o de la entrada estándar\n"
             "  --empresas LISTA          empresas a las que el usuario tiene acceso (1,2,5)\n"
             "  --help                    muestra esta ayuda\n"
             "\n"
             "Archivo de configuración:\n"
             "  [Red]        Direccion=0.0.0.0  Puerto=50443\n"
             "               Certificado=servidor.crt  Llave=servidor.key  (PEM; obligatorios, TLS)\n"
             "               Hilos=N (conexiones a la base de datos; por omisión los núcleos)\n"
             "               MaxArchivoMB=256\n"
             "  [BaseDatos]  Driver=SQLITE|PGSQL  Ruta=Quelvo.sqlite  Host= Puerto= Base= Usuario=\n"
             "               Archivos=Archivos  Salida=Correo/Salida\n"
             "               ConfigCorreo=ARCHIVO (su sección [Correo]; por omisión este archivo)\n"
             "               CrearEsquema=1 (crea las tablas en una base nueva y vacía)  Demo=0\n"
             "               (la clave de PostgreSQL se toma de QUELVO_PGPASSWORD o PGPASSWORD)\n"
             "  [Correo]     servidor SMTP del correo que envía el servidor\n"
             "Las rutas relativas se toman desde la carpeta del archivo de configuración.\n")
      .arg(DefaultNetServerSettingsFile());
}

// QUELVO_CLAVE_NUEVA wins when it holds text; if it is unset or empty, one line is read from
// standard input. Input that ends at once gives an empty string, returned as it is.
QString ReadNewPassword() {
  const QString fromEnv = qEnvironmentVariable("QUELVO_CLAVE_NUEVA");
  if (!fromEnv.isEmpty()) return fromEnv;
  std::string line;
  std::getline(std::cin, line);
  // getline drops the \n but keeps the \r of a CRLF line: "abc\r\n" arrives as "abc\r" and has to
  // become "abc", or the carriage return would count as part of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return QString::fromStdString(line);
}

}  // namespace

int main(int argc, char** argv) {
  // The signals that stop the server are taken by a thread of their own, so
  // every other thread must leave them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A new thread inherits the signal mask of its creator, so this comes before anything that can
  // start one. A blocked signal stays pending until sigwait takes it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString config = DefaultNetServerSettingsFile(), newUser, companies;
  // The loop only collects values and the settings are loaded after it, so --config may stand
  // before or after --agregar-usuario. --help ends the program as soon as it is reached.
  for (int i = 0; i < args.size(); ++i) {
    const QString a = args[i];
    // Moves i on to the value so that the loop does not read it as an option: with "--config
    // a.ini", i goes from 0 to 1 here and to 2 in the loop.
    auto value = [&]() -> QString {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "Falta el valor de la opción %s\n", qPrintable(a));
        std::exit(2);
      }
      return args[++i];
    };
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      std::fputs(Usage().toUtf8().constData(), stdout);
      return 0;
    } else if (a == QLatin1String("--config")) {
      config = value();
    } else if (a == QLatin1String("--agregar-usuario")) {
      newUser = value();
    } else if (a == QLatin1String("--empresas")) {
      companies = value();
    } else {
      std::fprintf(stderr, "Opción desconocida: %s\n%s", qPrintable(a), Usage().toUtf8().constData());
      return 2;
    }
  }
  try {
    const TNetServerSettings settings = LoadNetServerSettings(config);
    // With a user name the program saves that user and ends without listening. The list from
    // --empresas is read in this branch only.
    if (!newUser.isEmpty()) {
      const QSet<int> granted = ParseCompanies(companies);
      const QString password = ReadNewPassword();
      if (settings.database.driver == QLatin1String("SQLITE"))
        QDir().mkpath(QFileInfo(settings.database.databasePath).absolutePath());
      {
        // The database is created with its schema first when it is new.
        std::unique_ptr<IAppServer> server = CreateEmbeddedServer(settings.database);
      }
      {
        // The handle lives in its own block because removeDatabase needs every QSqlDatabase object
        // of the connection to be gone; Qt warns when one is still in use.
        QSqlDatabase db = OpenServerDatabase(settings.database, QStringLiteral("quelvo-usuarios"));
        SaveUser(db, newUser, password, granted);
        db.close();
      }
      QSqlDatabase::removeDatabase(QStringLiteral("quelvo-usuarios"));
      std::printf("Usuario %s guardado\n", qPrintable(newUser.trimmed().toUpper()));
      return 0;
    }
    TNetServer server(settings);
    std::printf("quelvo-servidor escuchando en %s:%d\n", qPrintable(settings.address), server.Port());
    // Output to a pipe or a file is buffered in full, so without the flush this line could stay
    // unseen while the server runs.
    std::fflush(stdout);
    // sigwait returns once SIGINT or SIGTERM is pending. Shutdown then runs as ordinary code in
    // this thread, free of the limits on what a signal handler may call.
    std::thread stopper([&server, stopSignals] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      server.Shutdown();
    });
    server.Wait();
    stopper.detach();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
