#pragma once
// The embedded application server: the in-process implementation of
// IAppServer on QtSql (SQLite by default, PostgreSQL by setting).
//
// Dates are stored and bound in one canonical text form,
//   'YYYY-MM-DD HH:MM:SS'   (e.g. '2024-03-01 00:00:00'),
// on both backends; a date column read back becomes a TDateTimeValue day count.
#include <QString>
#include <memory>

#include "host/AppServer.h"

namespace quelvo {

struct TServerSettings {
  QString driver = QStringLiteral("SQLITE");  // "SQLITE" (default) or "PGSQL"
  QString databasePath;                       // SQLite file
  QString pgHost, pgDatabase, pgUser, pgPassword;  // PostgreSQL connection (pgHost may be a socket folder)
  int pgPort = 5432;
  QString fileStoreRoot;  // root of the server file store (Generic); created when missing
  QString outboxDir;      // where EnvioCorreo writes its .eml messages; created when missing
  // The server's settings file, whose [Correo] section is its SMTP setting
  // (server/MailSettings.h); empty: $QUELVO_HOME/Servidor/Servidor.ini.
  // Without one, mail goes to the outbox.
  QString mailSettingsFile;
  // The demo database: created with the schema and the demo data set on
  // first use, and built again when it comes from older demo files (SQLite:
  // into a temporary file under a lock, then renamed into place).
  bool createDemoData = false;
  // An empty database (or, for SQLite, a missing file) gets the schema; for
  // databases set up on purpose (test fixtures). Otherwise, and for every
  // database that is not the demo one, the database is opened as it is: a
  // missing file or a database without the schema is a Spanish error, and
  // nothing is created or changed in it.
  bool createSchema = false;
  // Bounds of every provider open (0: none): more rows than queryRowLimit, or
  // a statement running longer than queryTimeLimitMs, is stopped with a
  // Spanish message. The support command line sets them.
  int queryRowLimit = 0;
  int queryTimeLimitMs = 0;
};

// Creates the server and opens its database (the demo database, or one with
// createSchema, created on first use). Raises EServerError when the database
// cannot be opened or has no schema.
std::unique_ptr<IAppServer> CreateEmbeddedServer(const TServerSettings& settings);

// The embedded demo database under the suite's local folder
// (QStandardPaths::GenericDataLocation + "/Pentavox/Quelvo/"):
//   Servidor/QuelvoDemo.sqlite   the database, with the demo data on first use
//   Servidor/Archivos/           the file store
//   Servidor/Correo/Salida/      the outbox of the mail messages
TServerSettings DemoServerSettings();

}  // namespace quelvo
