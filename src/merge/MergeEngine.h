#pragma once
// The template merge of the contract data module: a template text in, the
// same text with every known placeholder replaced by the current contract's
// data out.
//
// The merge reads the current row of the contract list, the datasets the
// per-contract loader has opened for it and the queries it opens itself; it
// catches nothing, so a failing query, server call, flag read or conversion
// reaches the caller with its message and no merged text.
#include <QString>
#include <memory>

namespace quelvo {

class TDtmNmRpcon;

// One visit to the contract on which dm's contract list stands, for one
// document: while it lives, the merges of dm in this thread share what they
// read, as one merge does (a query reopened with the same statement and
// values, still bound, is served again from its first row), so that the
// merges of one document (its body, its salary text) read the contract once.
// Outside a visit each merge reads afresh.
class TContractVisit {
 public:
  explicit TContractVisit(TDtmNmRpcon& dm);
  ~TContractVisit();
  TContractVisit(const TContractVisit&) = delete;
  TContractVisit& operator=(const TContractVisit&) = delete;

  struct TState;

 private:
  std::unique_ptr<TState> mState;
};

// Merges pStTexto for the contract on which the contract list stands and
// returns the merged text; the argument is not changed.
QString CuerpoReporte(TDtmNmRpcon& dm, const QString& pStTexto);

// The identification text of the current employee. pBoFormato: the numeric
// form with thousands separators (the merge) or plain (the mail run).
QString IdentEmpleado(TDtmNmRpcon& dm, bool pBoFormato);

// Monthly average of the contract's variable pay over the last year.
double SueldoPromedioVariable(TDtmNmRpcon& dm);

// The functions of a job title as a list text, from QryBiTexcr as opened by
// the caller: a carriage return, then "- " + line + carriage return per row.
QString FuncionesCargo(TDtmNmRpcon& dm);

// Contract-type name of a type letter and a fixed-term subtype letter.
QString NomTipoContrato(const QString& t, const QString& f);

// Name of a fixed-term subtype letter.
QString Tip_contr_term_fijo(const QString& ptipcont);

}  // namespace quelvo
