/*
 * Turns raw contract values into the words, dates, keys and yes/no answers that a layout prints.
 * Codes arrive as stored, so the functions that look up a type trim it before comparing, and an
 * unknown code gives an empty text instead of an error. The small rules build on each other:
 * DuracionContrato feeds TextoDuracion, DocumentoIdentidad uses AbreviaturaDocumento, and the date
 * functions end in FechaLarga. The account functions differ in that they work through a shared
 * query: NombreEntidad has AbrirCuentas rebind and reopen QryNmCuent, so each call replaces the
 * rows left by the one before.
 */
#include "documents/ReportRules.h"

#include "contracts/DNmRpcon.h"
#include "host/ClientDataSet.h"
#include "library/GnCalendario.h"
#include "util/Masks.h"

namespace quelvo::documents {

namespace {

// A contract key of a fixed-width column without the blanks the database
// does not hold, as the per-contract loader binds it.
Variant TextKey(TField* f) {
  // Null is kept apart from blank text so that AbrirCuentas can clear the parameter instead of
  // binding an empty string.
  if (f->IsNull()) return VarNull();
  QString t = f->AsString();
  while (!t.isEmpty() && t.back() == QLatin1Char(' ')) t.chop(1);
  return t;
}

}  // namespace

bool EsSi(const QString& value) { return value == QLatin1String("S"); }

bool AlineaIzquierda(const QString& alignmentCode) { return alignmentCode == QLatin1String("I"); }

// 75 days give m = 2 and r = 15, so "2 MESES y 15 DIAS". Zero takes the singular when it stands
// alone ("0 DIA") but the plural after months (30 days: "1 MES y 0 DIAS"), so the two returns
// can't share one test.
QString TextoDuracion(int days) {
  const int m = days / 30;  // truncated toward zero; the rest keeps the sign of days
  const int r = days % 30;
  const QString ms = QString::number(m);
  const QString rs = QString::number(r);
  if (m == 0) return rs + (r == 0 || r == 1 ? QStringLiteral(" DIA") : QStringLiteral(" DIAS"));
  const QString months = m == 1 ? QStringLiteral(" MES y ") : QStringLiteral(" MESES y ");
  return ms + months + rs + (r == 1 ? QStringLiteral(" DIA") : QStringLiteral(" DIAS"));
}

QString DuracionContrato(const QString& tipCont, const Variant& fecIngr, const Variant& fecVenc) {
  const QString type = tipCont.trimmed();
  if (type != QLatin1String("F") && type != QLatin1String("C")) return QString();
  if (VarIsEmptyOrNull(fecIngr) || VarIsEmptyOrNull(fecVenc)) return QString();
  const int days = TGnCalendario::DiasEntre(VarToDate(fecIngr), VarToDate(fecVenc), QStringLiteral("C"));
  return TextoDuracion(days);
}

QString TituloDocumento(const QString& nomTrep) {
  // "CONTRATO ** OBRA" gives "CONTRATO"; a name that starts with the marker gives an empty title.
  const qsizetype at = nomTrep.indexOf(QLatin1String("**"));
  return (at >= 0 ? nomTrep.left(at) : nomTrep).trimmed();
}

QString NombreCargo(const QString& nomCarg, bool boDigiQ0000084) {
  const QString name = nomCarg.trimmed();
  // The test ignores case and matches the start of the name, so "Conductor de bus" becomes
  // "CONDUCTOR"; other names keep their own case.
  if (boDigiQ0000084 && UpperText(name).startsWith(QLatin1String("CONDUCTOR"))) return QStringLiteral("CONDUCTOR");
  return name;
}

QString AbreviaturaDocumento(const QString& tipDocu) {
  static const std::pair<const char*, const char*> kTable[] = {
      {"C", "CC."}, {"T", "TI."}, {"E", "CE."}, {"R", "RC."}, {"I", "NU."},
      {"P", "PA."}, {"F", "NA."}, {"D", "CD."}, {"S", "SC."}, {"V", "PE."},
  };
  const QString type = tipDocu.trimmed();
  for (const auto& [code, abbreviation] : kTable)
    if (type == QLatin1String(code)) return QString::fromLatin1(abbreviation);
  return QString();
}

QString DocumentoIdentidad(const QString& tipDocu, const Variant& codEmpl, const QString& lugarExpedicion) {
  // A null employee code leaves the number empty, but the blank and " DE " around it are still
  // written.
  const QString number = VarIsEmptyOrNull(codEmpl) ? QString() : FormatFloat(QStringLiteral("#.###.###"), VarToDouble(codEmpl));
  return AbreviaturaDocumento(tipDocu) + QLatin1Char(' ') + number + QStringLiteral(" DE ") + lugarExpedicion;
}

QString TextoNacionalidad(const QString& nacIona) {
  const QString code = nacIona.trimmed();
  if (code == QLatin1String("C")) return QStringLiteral("COLOMBIANO");
  if (code == QLatin1String("D")) return QStringLiteral("DOBLE");
  if (code == QLatin1String("E")) return QStringLiteral("EXTRANJERO");
  if (code == QLatin1String("N")) return QStringLiteral("NACIONALIZADO");
  return QString();
}

QString FechaLarga(TDateTime date) {
  // The quotes keep the letters of DE literal; unquoted, the D would be read as a day mark.
  return UpperText(FormatDateTime(QStringLiteral("dd \"DE\" mmmm \"DE\" yyyy"), date));
}

QString FechaLargaValor(const Variant& date) {
  if (VarIsEmptyOrNull(date)) return QString();
  return FechaLarga(VarToDate(date));
}

QString FechaTerminacion(const Variant& fecVenc) {
  if (VarIsEmptyOrNull(fecVenc) || VarToDate(fecVenc) <= 0) return QStringLiteral("N/A");
  return FechaLarga(VarToDate(fecVenc));
}

bool ImprimeFilaDuracion(const QString& tipCont, const QString& tipCnfj, const QString& digiFlagQ0000298) {
  const QString type = tipCont.trimmed();
  const bool labour = tipCnfj.trimmed() == QLatin1String("L");
  // These two cases ignore the flag. An "F" contract of class "L" falls through to the next line
  // and prints when the flag is "S".
  if ((type == QLatin1String("F") && !labour) || type == QLatin1String("S")) return true;
  return labour && EsSi(digiFlagQ0000298);
}

QString LlaveContrato(const Variant& codEmpl, const Variant& nroCont) {
  // With a null employee code the key starts with the blank, so the separator is present in either
  // case.
  const QString employee = VarIsEmptyOrNull(codEmpl) ? QString() : FormatGeneral(VarToDouble(codEmpl));
  return employee + QLatin1Char(' ') + (VarIsEmptyOrNull(nroCont) ? QString() : VarToStr(nroCont));
}

// The query is closed before its four parameters change and opened once all are bound, so its rows
// belong to one company, contract and entity type.
void AbrirCuentas(TDtmNmRpcon& dm, const QString& tipEnti) {
  SClientDataSet& cuentas = *dm.QryNmCuent;
  SClientDataSet& contrato = *dm.QryNmRpcon;
  cuentas.Close();
  cuentas.ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsInteger(TDtmNmRpcon::Empresa());
  TParam* empleado = cuentas.ParamByName(QStringLiteral("P_COD_EMPL"));
  TParam* numero = cuentas.ParamByName(QStringLiteral("P_NRO_CONT"));
  // Without a current contract the keys bind null and the query finds nothing.
  const bool hasContract = contrato.Active() && !contrato.IsEmpty();
  TField* codEmpl = hasContract ? contrato.FieldByName(QStringLiteral("COD_EMPL")) : nullptr;
  if (codEmpl && !codEmpl->IsNull()) empleado->SetAsFloat(codEmpl->AsFloat());
  else empleado->Clear();
  // The number is bound without its trailing blanks; a null one clears the parameter, as does a
  // list with no current contract.
  const Variant key = hasContract ? TextKey(contrato.FieldByName(QStringLiteral("NRO_CONT"))) : VarNull();
  if (VarIsNull(key)) numero->Clear();
  else numero->SetAsString(VarToStr(key));
  cuentas.ParamByName(QStringLiteral("P_TIP_ENTI"))->SetAsString(tipEnti);
  cuentas.Open();
}

QString NombreEntidad(TDtmNmRpcon& dm, const QString& tipEnti) {
  // The query is reopened on each call, because its rows depend on the entity type and on where
  // the contract list stands.
  AbrirCuentas(dm, tipEnti);
  SClientDataSet& cuentas = *dm.QryNmCuent;
  if (cuentas.IsEmpty()) return QString();
  cuentas.First();
  TField* name = cuentas.FieldByName(QStringLiteral("NOM_ENTI"));
  return name->IsNull() ? QString() : name->AsString();
}

}  // namespace quelvo::documents
