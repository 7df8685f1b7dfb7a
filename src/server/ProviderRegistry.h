#pragma once
// The providers the embedded server knows, and the server-side statements of
// those whose client queries carry no statement text.
//
// Every provider name of the application server is known from the start
// (KnownProviderNames). A server-side statement is registered with one line,
// from any translation unit of the server library:
//
//   QUELVO_SERVER_STATEMENT(DtsPGnDigif2,
//       "SELECT COD_VARI, VAL_VARI, TIP_DATO FROM GN_DIGIF WHERE ...");
//
// The statement is written in the module's T-SQL form with ":P_X" parameters;
// it goes through the same dialect step as a client's text. Registering a
// name that is not yet known adds the provider.
#include <QString>
#include <QStringList>

namespace quelvo {

// Registers (or replaces) the server-side statement of a provider.
void RegisterServerStatement(const char* provider, const char* sql);

// The built-in provider names (every one the module opens).
const QStringList& KnownProviderNames();

// Whether the name is a provider (case-insensitive).
bool IsKnownProvider(const QString& provider);

// The server-side statement of a provider; empty when it has none.
QString ServerStatement(const QString& provider);

// The provider that runs any text it is sent, and never a statement of its own.
inline const char* kTemporalProvider = "DtsPTemporal";

struct TServerStatementRegistrar {
  TServerStatementRegistrar(const char* provider, const char* sql) { RegisterServerStatement(provider, sql); }
};

}  // namespace quelvo

#define QUELVO_SERVER_STATEMENT_CAT2(a, b) a##b
#define QUELVO_SERVER_STATEMENT_CAT(a, b) QUELVO_SERVER_STATEMENT_CAT2(a, b)
#define QUELVO_SERVER_STATEMENT(provider, sql)                                                      \
  static ::quelvo::TServerStatementRegistrar QUELVO_SERVER_STATEMENT_CAT(sServerStatement_, provider)( \
      #provider, sql)
