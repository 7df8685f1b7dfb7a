// Position and organisation: the contract lookups the dates, the amounts and
// the position placeholders read.
#include "contracts/MergeRun.h"
#include "contracts/MergeSteps.h"

namespace quelvo::merge::steps {
namespace {

QString ContractLookupFilter() {
  return QStringLiteral(" WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT");
}

}  // namespace

// The contract lookups, run on every merge whatever the template holds: the
// contract detail row (dates, fixed-concept sum, codes of the position) and
// the health and occupational-risk insurers' start dates. The lookups of the
// position placeholders join this list in their order when those steps are
// built. The work centre is selected once: a result set cannot carry two
// columns of one name.
void ContractLookups(TMergeRun& r) {
  const std::initializer_list<std::pair<const char*, Variant>> contract = {
      {"P_COD_EMPR", r.Company()}, {"P_COD_EMPL", r.Rec("COD_EMPL")}, {"P_NRO_CONT", r.Rec("NRO_CONT")}};
  r.detail = r.Lookup(QStringLiteral("SELECT COD_CENP, FEC_NOMB, RES_NOMB, FEC_ANTI, COD_ESCA, TIP_SALA, COD_ARBO, "
                                     "IDE_ARBO, COD_NIV1, COD_NIV6, COD_NIV7, COD_CARE, CON_FIJ1, "
                                     "CON_FIJ2, CON_FIJ3, FEC_REVI, COD_FREP, COD_TURN, EJE_CONT, MOD_ALID "
                                     "FROM NM_CONTR") +
                          ContractLookupFilter(),
                      contract);
  const QString insurerStart =
      QStringLiteral("SELECT FEC_INIC FROM NM_CUENT") + ContractLookupFilter() + QStringLiteral(" AND TIP_ENTI = :P_TIP_ENTI");
  r.healthStart = r.Lookup(insurerStart, {{"P_COD_EMPR", r.Company()},
                                          {"P_COD_EMPL", r.Rec("COD_EMPL")},
                                          {"P_NRO_CONT", r.Rec("NRO_CONT")},
                                          {"P_TIP_ENTI", QStringLiteral("EPS")}})
                      .Value("FEC_INIC");
  r.riskStart = r.Lookup(insurerStart, {{"P_COD_EMPR", r.Company()},
                                        {"P_COD_EMPL", r.Rec("COD_EMPL")},
                                        {"P_NRO_CONT", r.Rec("NRO_CONT")},
                                        {"P_TIP_ENTI", QStringLiteral("ARP")}})
                    .Value("FEC_INIC");
}

}  // namespace quelvo::merge::steps
