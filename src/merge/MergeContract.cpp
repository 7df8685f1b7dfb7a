#include "merge/MergeContract.h"

#include <stdexcept>

#include "contracts/DNmRpcon.h"
#include "contracts/ContractCatalogue.h"
#include "host/ClientDataSet.h"
#include "host/Session.h"
#include "library/QueryHelpers.h"
#include "util/PageWidth.h"

namespace quelvo {

namespace {

class EMergeTargetError : public std::runtime_error {
 public:
  explicit EMergeTargetError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

void OpenForCompany(SClientDataSet& q, qint16 company) {
  q.Close();
  q.ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(company);
  q.Open();
}

}  // namespace

std::optional<double> AnchoPapelPlantilla(const TDtmNmRpcon& dm, const QString& tipRepo, const Variant& marIzqu,
                                          const Variant& marDere) {
  // The report family of each kind letter, tested in the run's order, and
  // its default left and right margins.
  auto in = [&](const char* letters) { return tipRepo.size() == 1 && QByteArray(letters).contains(tipRepo.at(0).toLatin1()); };
  double left = 0, right = 0;
  if (in("C")) left = dm.gDoLeftCont, right = dm.gDoRightCont;
  else if (in("TAXR")) left = dm.gDoLeftGene, right = dm.gDoRightGene;
  else if (in("G")) left = dm.gDoLeftGeSl, right = dm.gDoRightGeSl;
  else if (in("V")) left = dm.gDoLeftVenc, right = dm.gDoRightVenc;
  else if (in("QD")) left = dm.gDoLeftImpl, right = dm.gDoRightImpl;
  else if (in("L")) left = dm.gDoLeftCert, right = dm.gDoRightCert;
  else if (in("N")) left = dm.gDoLeftCerD, right = dm.gDoRightCerD;
  else return std::nullopt;
  return UsablePaperWidth(kLetterPaperWidthMm, TemplateMarginMm(marIzqu, left), TemplateMarginMm(marDere, right));
}

QString PosicionarContrato(TDtmNmRpcon& dm, const TMergeTarget& target) {
  Application()->SetTag(target.company);
  OpenForCompany(*dm.QryGnEmpre, target.company);
  if (dm.QryGnEmpre->IsEmpty())
    throw EMergeTargetError(QStringLiteral("No existe la empresa %1").arg(target.company));
  OpenForCompany(*dm.QryNmParam, target.company);
  dm.gStDigiQ0000084 = VarToStr(dm.ObtValDigiFlag(QStringLiteral("Q0000084")));
  dm.gStDigiQ0000230 = VarToStr(dm.ObtValDigiFlag(QStringLiteral("Q0000230")));
  dm.gBoDigiQ0000084 = dm.gStDigiQ0000084 == QLatin1String("S");

  SClientDataSet& plantilla = *dm.QryNmPacnt;
  plantilla.Close();
  plantilla.ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(target.company);
  plantilla.ParamByName(QStringLiteral("P_COD_TREP"))->SetAsSmallInt(qint16(target.templateCode));
  plantilla.Open();
  if (plantilla.IsEmpty())
    throw EMergeTargetError(QStringLiteral("No existe la plantilla %1 en la empresa %2")
                                .arg(target.templateCode)
                                .arg(target.company));

  // What the report run sets before its documents are built: the history
  // tables' switches for the company (requery forced), the notice dates of an
  // expiry-notice run emptied, and the width of the page the template's
  // report prints on (unchanged for a kind letter no report prints).
  TGnQueryHelpers::ReConsultar(dm.QryPeConfi, {Variant(target.company)}, true);
  dm.gStfecevec.clear();
  dm.gStfecrvec.clear();
  if (const auto width = AnchoPapelPlantilla(dm, plantilla.FieldByName(QStringLiteral("TIP_REPO"))->AsString(),
                                             plantilla.FieldByName(QStringLiteral("MAR_IZQU"))->Value(),
                                             plantilla.FieldByName(QStringLiteral("MAR_DERE"))->Value()))
    dm.gExPaperWidth = *width;

  // The contract list narrowed to one contract; the values are bound, never
  // written into the statement.
  SClientDataSet& lista = *dm.QryNmRpcon;
  lista.Close();
  lista.SetCommandText(FindCatalogueQuery(QStringLiteral("QryNmRpcon"))->Statement() +
                       QStringLiteral("\n  AND (C.COD_EMPR = :P_COD_EMPR)\n  AND (C.COD_EMPL = :P_COD_EMPL)\n"
                                      "  AND (C.NRO_CONT = :P_NRO_CONT)"));
  lista.ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(target.company);
  lista.ParamByName(QStringLiteral("P_COD_EMPL"))->SetAsFloat(target.employee);
  lista.ParamByName(QStringLiteral("P_NRO_CONT"))->SetAsString(target.contract);
  lista.Open();
  if (lista.IsEmpty())
    throw EMergeTargetError(QStringLiteral("No existe el contrato %1 del empleado %2 en la empresa %3")
                                .arg(target.contract)
                                .arg(target.employee, 0, 'f', 0)
                                .arg(target.company));
  return plantilla.FieldByName(QStringLiteral("TEX_REPO"))->AsString();
}

}  // namespace quelvo
