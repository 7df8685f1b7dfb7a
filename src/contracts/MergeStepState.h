#pragma once
// What a group of merge steps hands to its later steps within one merge,
// kept beside the merge run: the state of type T belongs to one TMergeRun and
// starts empty for every new run. Each group assigns its state at its first
// step, which runs on every merge, so a later step never reads an earlier
// merge's values.
#include "contracts/MergeRun.h"

namespace quelvo::merge {

template <class T>
T& StepState(const TMergeRun& r) {
  static T state;
  static const TMergeRun* owner = nullptr;
  if (owner != &r) {
    state = T();
    owner = &r;
  }
  return state;
}

// Runs a lookup statement that filters the current contract by the bound
// parameters :P_COD_EMPR (company code), :P_COD_EMPL and :P_NRO_CONT (of the
// record) through the scratch query; its first row.
inline TLookupRow ContractLookup(TMergeRun& r, const QString& statement) {
  return r.Lookup(statement,
                  {{"P_COD_EMPR", r.Company()}, {"P_COD_EMPL", r.Rec("COD_EMPL")}, {"P_NRO_CONT", r.Rec("NRO_CONT")}});
}

}  // namespace quelvo::merge
