#pragma once
// How a client reaches its application server: the embedded server's
// settings (database, file store, outbox) and the network server's address
// and credentials. Plain values; the server implementations that read them
// live above the host library.
#include <QString>

#define QUELVO_HOST_EXPORT __attribute__((visibility("default")))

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

// The embedded demo database under the suite's local folder
// (QStandardPaths::GenericDataLocation + "/Pentavox/Quelvo/"):
//   Servidor/QuelvoDemo.sqlite   the database, with the demo data on first use
//   Servidor/Archivos/           the file store
//   Servidor/Correo/Salida/      the outbox of the mail messages
QUELVO_HOST_EXPORT TServerSettings DemoServerSettings();

// The network application server of a shared installation.
struct TRemoteServerSettings {
  QString address;             // "host:port"
  QString caCertificateFile;   // PEM certificate(s) the server's certificate is checked against; empty: system roots
  QString tlsServerName;       // name checked in the server's certificate; empty: the host of address
  QString user;
  QString password;            // never logged or shown
  int deadlineMs = 30000;      // each call; file transfers get this per 64 KiB part too
};

// "host:port" with a non-empty host and a port 1..65535.
QUELVO_HOST_EXPORT bool IsServerAddress(const QString& address);

}  // namespace quelvo
