#pragma once
// The users of the network server (SV_USUAR) and the companies each may reach
// (SV_USEMP). Passwords are kept as libsodium password hashes (Argon2id,
// crypto_pwhash_str); the password itself is never stored, logged or shown.
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace quelvo {

// Creates the two tables when the database lacks them (a database made
// before they existed).
void EnsureUserTables(QSqlDatabase& db);

// Adds the user, or replaces the password and companies of an existing one.
// Raises EServerError for an empty name, an empty password or no company.
void SaveUser(QSqlDatabase& db, const QString& user, const QString& password, const QSet<int>& companies);

// The companies of the user when the password is the user's; nothing for an
// unknown user, a wrong password or a user not active.
std::optional<QSet<int>> CheckUser(QSqlDatabase& db, const QString& user, const QString& password);

// "1,2,5" -> {1, 2, 5}; raises EServerError for anything else.
QSet<int> ParseCompanies(const QString& text);

QString HashPassword(const QString& password);
bool PasswordMatches(const QString& hash, const QString& password);

}  // namespace quelvo
