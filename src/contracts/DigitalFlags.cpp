// Digital flags: per-country, per-company switches of GN_DIGIF, read for the
// current company through the company query and the flag query.
#include <exception>

#include "contracts/ContractCatalogue.h"
#include "contracts/DNmRpcon.h"

namespace quelvo {

namespace {

// Blanks and control characters removed at both ends.
QString TrimControl(const QString& text) {
  int begin = 0, end = int(text.size());
  while (begin < end && text.at(begin).unicode() <= 0x20) ++begin;
  while (end > begin && text.at(end - 1).unicode() <= 0x20) --end;
  return text.mid(begin, end - begin);
}

QString Quoted(const QString& text) {
  QString t = text;
  t.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + t + QLatin1Char('\'');
}

bool ParamIs(const TParam* p, qint64 value) {
  if (!p || p->IsNull()) return false;
  try {
    return VarToInt64(p->Value()) == value;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

Variant TDtmNmRpcon::ObtValDigiFlag(const QString& pStCodVari) {
  try {
    const qint16 empresa = Empresa();
    // 1. The company row of the current company.
    if (!QryGnEmpre->Active() || !ParamIs(QryGnEmpre->Params()->FindParam(QStringLiteral("P_COD_EMPR")), empresa)) {
      QryGnEmpre->Close();
      QryGnEmpre->ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(empresa);
      QryGnEmpre->Open();
    }
    const qint32 pais = QryGnEmpre->FieldByName(QStringLiteral("PAI_EMPR"))->AsInteger();
    // 2. The flags of its country and company, reused while they match.
    const bool current = QryGnDigif->Active() &&
                         ParamIs(QryGnDigif->Params()->FindParam(QStringLiteral("P_PAI_VARI")), pais) &&
                         ParamIs(QryGnDigif->Params()->FindParam(QStringLiteral("P_EMP_VARI")), empresa);
    if (!current) {
      QryGnDigif->Close();
      // A code may be stored for every company and also for this company or
      // country; the most specific row comes first, so the company's own
      // setting is the one read.
      const TCatQuery* entry = FindCatalogueQuery(QStringLiteral("QryGnDigif"));
      QryGnDigif->SetCommandText(entry->Statement() + QStringLiteral("ORDER BY EMP_VARI DESC, PAI_VARI DESC\n"));
      QryGnDigif->ParamByName(QStringLiteral("P_PAI_VARI"))->SetAsInteger(pais);
      QryGnDigif->ParamByName(QStringLiteral("P_EMP_VARI"))->SetAsInteger(empresa);
      QryGnDigif->Open();
    }
    // 3. No filter hides a row.
    QryGnDigif->SetFiltered(false);
    QryGnDigif->SetFilter(QString());
    // 4. The first row of the code, in the order the server returned them.
    TField* code = QryGnDigif->FieldByName(QStringLiteral("COD_VARI"));
    TField* value = QryGnDigif->FieldByName(QStringLiteral("VAL_VARI"));
    for (QryGnDigif->First(); !QryGnDigif->Eof(); QryGnDigif->Next()) {
      if (!code->IsNull() && code->AsString() == pStCodVari)
        return TrimControl(value->IsNull() ? QString() : value->AsString());
    }
    return QStringLiteral("0");
  } catch (const EServerError& e) {
    throw EDtmNmRpconError(QStringLiteral("Error leyendo DIGIFLAG ") + Quoted(pStCodVari) + QStringLiteral(": ") +
                           e.Message());
  } catch (const EDatabaseError& e) {
    throw EDtmNmRpconError(QStringLiteral("Error leyendo DIGIFLAG ") + Quoted(pStCodVari) + QStringLiteral(": ") +
                           e.Message());
  } catch (const std::exception& e) {
    throw EDtmNmRpconError(QStringLiteral("Error leyendo DIGIFLAG ") + Quoted(pStCodVari) + QStringLiteral(": ") +
                           QString::fromUtf8(e.what()));
  }
}

}  // namespace quelvo
