#pragma once
// Puts the contract data module on one contract and one template, as the
// process screen does before a run: company chosen (host tag, company row,
// payroll parameters, the two flags the screen keeps), template row read,
// the contract list narrowed to the contract, which runs the per-contract
// loader. Used by the command line and by tests, so that they merge through
// the same data module, loader and engine as the screen's run.
#include <QString>

namespace quelvo {

class TDtmNmRpcon;

struct TMergeTarget {
  qint16 company = 1;
  int templateCode = 0;     // COD_TREP of NM_PACNT
  double employee = 0;      // COD_EMPL
  QString contract;         // NRO_CONT
};

// Positions the data module; returns the template's text (TEX_REPO).
// Raises an error with a Spanish message when the template or the contract
// does not exist.
QString PosicionarContrato(TDtmNmRpcon& dm, const TMergeTarget& target);

}  // namespace quelvo
