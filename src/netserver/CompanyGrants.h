#pragma once
// What a statement text sent by a workstation says about companies, so the
// network server can hold a user to the companies granted in SV_USEMP.
//
// The rule the server applies to client statement texts (provider opens and
// EjecutarSQL):
//   1. Every company written as a literal where COD_EMPR is compared with
//      "=" or "IN (...)" (either side, qualified or not, quoted or not) must be
//      granted; otherwise the statement is refused.
//   2. A provider statement that reads tables holding COD_EMPR must name its
//      company: a COD_EMPR "=" or "IN" with literals or parameters (the
//      parameters' values are checked as provider parameters), and no other
//      kind of COD_EMPR comparison ("<>", "<", "BETWEEN", "NOT IN", an
//      expression or a function call) that could widen it. The one exception
//      is a statement over a single company table whose result carries
//      COD_EMPR: its rows of other companies are dropped instead (the
//      company list).
// This is a check of the text, not a proof: a condition such as
// "COD_EMPR = 1 OR 1 = 1" passes rule 2, and rows of other companies can
// still be left out only by the COD_EMPR of the result.
#include <QSet>
#include <QString>
#include <QStringList>

namespace quelvo {

struct TStatementCompanies {
  QStringList literals;      // companies written as literals (trimmed text, as written)
  bool named = false;        // some COD_EMPR "=" / "IN" with literals or parameters
  bool widened = false;      // some other comparison of COD_EMPR
  QSet<QString> identifiers; // every name in the text, in capitals (tables among them)
};

TStatementCompanies ReadStatementCompanies(const QString& sql);

}  // namespace quelvo
