#pragma once
// Session values of the host program, from the command line and a settings
// file (INI):
//
//   [Sesion]     Protocolo, Alias, Servidor, Usuario, Empresa, TipoUsuario,
//                Parametros, Version, Clave, Certificado
//                (a Servidor written HOST:PUERTO is a quelvo-servidor, reached
//                over TLS and checked against Certificado; otherwise the
//                embedded server on [BaseDatos] is used)
//   [BaseDatos]  Driver (SQLITE | PGSQL), Ruta (SQLite file), Host, Puerto,
//                Base, Usuario, Clave, Archivos (file store), Salida (outbox),
//                Demo (load the demo data into a new database)
//
// A value holding double quotes is written quoted, with \" inside
// (Parametros="/P1 \"AND C.COD_EMPL = 7\""). Command-line options override the file. Passwords are never taken from the
// command line (other users can read it): the session password comes from
// QUELVO_PASSWORD or [Sesion] Clave, the PostgreSQL password from
// QUELVO_PGPASSWORD, PGPASSWORD or [BaseDatos] Clave. Nothing here logs or
// prints a password.
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "server/EmbeddedServer.h"

namespace quelvo {

class EHostUsage : public std::runtime_error {
 public:
  explicit EHostUsage(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct THostOptions {
  QString protocolo = QStringLiteral("LOCAL");
  QString alias = QStringLiteral("QUELVO");
  QString servidor = QStringLiteral("localhost");
  QString usuario = QStringLiteral("ADMIN");
  QString clave;
  QString empresa;
  QString tipoUsuario = QStringLiteral("A");
  QString parametros;
  QString version = QStringLiteral("1.0");
  QString certificado;  // PEM file that verifies a network server named as HOST:PUERTO in servidor
  TServerSettings server;
  QString modulePath;      // default: ../lib/CNmRpcon.opql beside the program
  QString screenshotPath;  // when set: save a picture of the window after loading and quit
  bool demo = false;
};

// The default settings file: $QUELVO_HOME/quelvo.ini, else ~/.config/Quelvo/quelvo.ini.
QString DefaultHostSettingsFile();

// Parses the program's arguments (without the program name). Raises
// EHostUsage on a wrong call; "--help" raises it with the usage text.
THostOptions ParseHostOptions(const QStringList& args);
QString HostUsage();

// Writes the options into the host session (globals and the server settings
// the default connection uses).
void ApplyHostOptions(const THostOptions& options);

}  // namespace quelvo
