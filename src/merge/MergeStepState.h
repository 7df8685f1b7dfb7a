#pragma once
// Helpers of the merge steps of the history, position, teaching and marker
// groups.
#include "merge/MergeRun.h"

namespace quelvo::merge {

// What a group of merge steps hands to its later steps within one merge:
// the run's own state of type T, created empty for each merge.
template <class T>
T& StepState(TMergeRun& r) {
  return r.State<T>();
}

// Runs a lookup statement that filters the current contract by the bound
// parameters :P_COD_EMPR (company code), :P_COD_EMPL and :P_NRO_CONT (of the
// record) through the scratch query; its first row.
inline TLookupRow ContractLookup(TMergeRun& r, const QString& statement) {
  return r.Lookup(statement,
                  {{"P_COD_EMPR", r.Company()}, {"P_COD_EMPL", r.Rec("COD_EMPL")}, {"P_NRO_CONT", r.Rec("NRO_CONT")}});
}

}  // namespace quelvo::merge
