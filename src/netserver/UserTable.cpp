/*
 * Stores the server's users with their password hashes and company grants, and checks a login
 * against them. Saving validates the input, hashes the password, makes sure both tables exist and
 * then replaces the user's rows in one transaction. Checking looks up the hash, verifies the
 * password against it and only then reads the grants. Both trim and upper-case the name, so the
 * two must keep the same normalization or saved users would no longer be found. SQL failures reach
 * the caller as EServerError.
 */
#include "netserver/UserTable.h"

#include <sodium.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "host/AppServer.h"

namespace quelvo {

namespace {

void Run(QSqlQuery& q) {
  if (!q.exec()) throw EServerError(QStringLiteral("Error en la tabla de usuarios: %1").arg(q.lastError().text()));
}

void Exec(QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql)) throw EServerError(QStringLiteral("Error en la tabla de usuarios: %1").arg(q.lastError().text()));
}

void InitSodium() {
  // sodium_init returns 0 the first time, 1 when already initialized and -1 on failure. The static
  // keeps the result, so a failed start makes every later call throw as well.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw EServerError(QStringLiteral("No se pudo iniciar la biblioteca criptográfica"));
}

}  // namespace

void EnsureUserTables(QSqlDatabase& db) {
  // The same tables as db/schema.sql, for a database made before they existed.
  Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS SV_USUAR (COD_USUA VARCHAR(30) NOT NULL, "
                          "HAS_CLAV VARCHAR(255) NOT NULL, ACT_ESTA CHAR(1) DEFAULT 'A' NOT NULL, "
                          "PRIMARY KEY (COD_USUA))"));
  Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS SV_USEMP (COD_USUA VARCHAR(30) NOT NULL, "
                          "COD_EMPR SMALLINT NOT NULL, PRIMARY KEY (COD_USUA, COD_EMPR))"));
}

QString HashPassword(const QString& password) {
  InitSodium();
  const QByteArray bytes = password.toUtf8();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw EServerError(QStringLiteral("No hay memoria para calcular la huella de la clave"));
  // The string carries its own salt and cost parameters, so verification needs nothing else
  // stored, and raising the limits later leaves old hashes verifiable.
  return QString::fromLatin1(hash);
}

bool PasswordMatches(const QString& hash, const QString& password) {
  InitSodium();
  const QByteArray h = hash.toLatin1();
  const QByteArray p = password.toUtf8();
  return crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) == 0;
}

QSet<int> ParseCompanies(const QString& text) {
  QSet<int> companies;
  // Empty parts are skipped and repeats merge: "1, 2,,2" gives {1, 2}. A part holding only spaces
  // is not empty, so it fails the number check.
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int code = part.trimmed().toInt(&ok);
    // 32767 is the largest value the SMALLINT column COD_EMPR holds; 0 is accepted.
    if (!ok || code < 0 || code > 32767)
      throw EServerError(QStringLiteral("Código de empresa inválido: \"%1\"").arg(part.trimmed()));
    companies.insert(code);
  }
  if (companies.isEmpty()) throw EServerError(QStringLiteral("Indique al menos una empresa (por ejemplo 1,2)"));
  return companies;
}

void SaveUser(QSqlDatabase& db, const QString& user, const QString& password, const QSet<int>& companies) {
  const QString name = user.trimmed().toUpper();
  if (name.isEmpty() || name.size() > 30)
    throw EServerError(QStringLiteral("El nombre de usuario debe tener entre 1 y 30 caracteres"));
  if (password.isEmpty()) throw EServerError(QStringLiteral("La clave del usuario no puede estar vacía"));
  if (companies.isEmpty()) throw EServerError(QStringLiteral("Indique al menos una empresa (por ejemplo 1,2)"));
  // Hashing is deliberately slow and can throw, so it runs before the transaction opens and before
  // any row is touched.
  const QString hash = HashPassword(password);
  EnsureUserTables(db);
  if (!db.transaction()) throw EServerError(QStringLiteral("Error en la tabla de usuarios: %1").arg(db.lastError().text()));
  try {
    for (const char* sql : {"DELETE FROM SV_USEMP WHERE COD_USUA = :U", "DELETE FROM SV_USUAR WHERE COD_USUA = :U"}) {
      QSqlQuery q(db);
      q.prepare(QString::fromLatin1(sql));
      q.bindValue(QStringLiteral(":U"), name);
      Run(q);
    }
    QSqlQuery u(db);
    // The row is always written as active, so saving an inactive user again reactivates it.
    u.prepare(QStringLiteral("INSERT INTO SV_USUAR (COD_USUA, HAS_CLAV, ACT_ESTA) VALUES (:U, :H, 'A')"));
    u.bindValue(QStringLiteral(":U"), name);
    u.bindValue(QStringLiteral(":H"), hash);
    Run(u);
    for (int company : companies) {
      QSqlQuery e(db);
      e.prepare(QStringLiteral("INSERT INTO SV_USEMP (COD_USUA, COD_EMPR) VALUES (:U, :E)"));
      e.bindValue(QStringLiteral(":U"), name);
      e.bindValue(QStringLiteral(":E"), company);
      Run(e);
    }
    if (!db.commit()) throw EServerError(QStringLiteral("Error en la tabla de usuarios: %1").arg(db.lastError().text()));
  } catch (...) {
    // Undoes the deletes too, so a failed save leaves an existing user's old password and grants
    // in place.
    db.rollback();
    throw;
  }
}

std::optional<QSet<int>> CheckUser(QSqlDatabase& db, const QString& user, const QString& password) {
  const QString name = user.trimmed().toUpper();
  QSqlQuery q(db);
  q.prepare(QStringLiteral("SELECT HAS_CLAV, ACT_ESTA FROM SV_USUAR WHERE COD_USUA = :U"));
  q.bindValue(QStringLiteral(":U"), name);
  Run(q);
  if (!q.next()) {
    // The same work as for a known user, so the answer's delay does not tell
    // which names exist.
    static const QString dummy = HashPassword(QStringLiteral("-"));
    PasswordMatches(dummy, password);
    return std::nullopt;
  }
  const QString hash = q.value(0).toString();
  const bool active = q.value(1).toString().trimmed().compare(QLatin1String("A"), Qt::CaseInsensitive) == 0;
  q.finish();
  // The password is verified before the active flag is considered, so an inactive user costs the
  // same hashing work as an active one.
  if (!PasswordMatches(hash, password) || !active) return std::nullopt;
  QSqlQuery e(db);
  e.prepare(QStringLiteral("SELECT COD_EMPR FROM SV_USEMP WHERE COD_USUA = :U"));
  e.bindValue(QStringLiteral(":U"), name);
  Run(e);
  QSet<int> companies;
  while (e.next()) companies.insert(e.value(0).toInt());
  // A valid user without grants gets an empty set, which differs from the nullopt of a refused
  // login.
  return companies;
}

}  // namespace quelvo
