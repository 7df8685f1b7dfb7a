#pragma once
// quelvo-servidor: the application server as its own process, serving the
// application-server interface to the workstations over gRPC with TLS.
//
// Settings file ($QUELVO_HOME/Servidor/Servidor.ini by default):
//   [Red]       Direccion (default 0.0.0.0), Puerto (default 50443),
//               Certificado (PEM certificate chain), Llave (PEM private key),
//               Hilos (database workers; default the number of cores),
//               MaxArchivoMB (largest file received; default 256)
//   [BaseDatos] Driver (SQLITE | PGSQL), Ruta (SQLite file), Host, Puerto, Base,
//               Usuario (PostgreSQL), Archivos (file store), Salida (mail outbox),
//               ConfigCorreo (the file whose [Correo] section is the SMTP
//               setting; default this file),
//               CrearEsquema (1: create the schema in a new, empty database;
//               otherwise a database without it is refused), Demo (1: the
//               demo data set in a new database)
//   [Correo]    the SMTP settings of the mail the server sends
// The PostgreSQL password comes from QUELVO_PGPASSWORD or PGPASSWORD, never
// from the file or the command line.
//
// Every call but the session opening carries a session ticket the server
// gave after checking the user's password against SV_USUAR; a user reaches
// only the companies SV_USEMP grants.
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

#include "server/EmbeddedServer.h"

namespace quelvo {

struct TNetServerSettings {
  QString address = QStringLiteral("0.0.0.0");
  int port = 50443;
  QString certificateFile;
  QString keyFile;
  int workers = 0;  // 0: the number of cores
  qint64 maxFileBytes = 256LL * 1024 * 1024;
  TServerSettings database;
};

// $QUELVO_HOME/Servidor/Servidor.ini, else the suite's local folder's Servidor/Servidor.ini.
QString DefaultNetServerSettingsFile();

// Reads the settings file; a missing file gives the defaults (the server's
// database under the folder of the file). Raises EServerError for a wrong value.
TNetServerSettings LoadNetServerSettings(const QString& file);

class TNetServer {
 public:
  // Opens the database (creating it when new) and starts listening. Raises
  // EServerError when the certificate, the key or the port cannot be used.
  explicit TNetServer(const TNetServerSettings& settings);
  ~TNetServer();

  int Port() const;  // the port listened on (the chosen one when Puerto is 0)
  void Wait();       // until Shutdown
  void Shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Opens a connection of this thread to the server's database.
QSqlDatabase OpenServerDatabase(const TServerSettings& settings, const QString& connectionName);

}  // namespace quelvo
