#pragma once
// Puts the contract data module on one contract and one template, as the
// process screen and its report run do before a merge: company chosen (host
// tag, company row, payroll parameters, the two flags the screen keeps),
// template row read, the history-table switches QryPeConfi requeried for the
// company, the table width gExPaperWidth set from the template's margins as
// the margin adjustment of the report that prints the template sets it, the
// expiry-notice dates emptied, and the contract list narrowed to the
// contract, which runs the per-contract loader. Used by the command line and by tests, so that they merge through
// the same data module, loader and engine as the screen's run.
#include <QString>
#include <optional>

#include "util/Variant.h"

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

// The gExPaperWidth that the report run gives a template of kind tipRepo
// (TIP_REPO) with the template's left and right margins (centimetres, null
// for the report family's default): the family's default margins of the data
// module, the letter page, and the margin adjustment's width rule. No value
// for a kind letter that no report prints (the run then adjusts no page).
std::optional<double> AnchoPapelPlantilla(const TDtmNmRpcon& dm, const QString& tipRepo, const Variant& marIzqu,
                                          const Variant& marDere);

}  // namespace quelvo
