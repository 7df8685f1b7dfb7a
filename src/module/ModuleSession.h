#pragma once
// Session handling of the module's load entry points.
#include <QString>

namespace quelvo {

// Trims blanks and control characters at both ends (characters up to U+0020),
// as the host's own trim does.
QString TrimBlanks(const QString& text);

// Splits gStParHpv into gSlParams and keeps in gStParHpv the entry nearest
// the start that begins with "AND" (empty when there is none).
//   - a token ends at a blank or at the end of the text;
//   - a double quote that opens a token takes everything up to the next
//     double quote, without the quotes; without a closing quote, the rest of
//     the text;
//   - a double quote inside a token is an ordinary character of it.
void SepararParametrosHpv();

// The nine load arguments as text (argument 1 is not used).
struct TLoadArguments {
  QString protocolo, aliasCnx, parSrv, parUsu, parPas, parEmp, parHpv, versionFecha;
};

// Writes the session values and the fixed server identity into the host
// globals (steps in the order the host expects).
void StoreSession(const TLoadArguments& args);

// The fixed server identity.
extern const char16_t kServerGUID[];
extern const char16_t kServerName[];
extern const char16_t kServerGUIDNet[];
extern const char16_t kServerNameNet[];
extern const char16_t kPublicKeyToken[];

}  // namespace quelvo
