// Contract-type names, family relationship, driver data, social-security
// entities, personal data and bank account placeholders; the lookups these
// and the date steps read.
#include "contracts/ContractTypeNames.h"
#include "merge/MergeEngine.h"
#include "merge/MergeRun.h"
#include "merge/MergeSteps.h"
#include "merge/MergeValues.h"

namespace quelvo {

// Resolves the contract type in two stages. Types "F" and "S" are refined by f, the fixed-term
// kind; another type is named from its first letter alone. Without f, "F" still gives "TERMINO
// FIJO" while "S" gives an empty text. The comparison is on the whole string, so callers must trim
// padding: "F " would not count as "F".
QString NomTipoContrato(const QString& t, const QString& f) {
  if (t.isEmpty()) return QString();
  const QChar type = t.at(0);
  if (t != QLatin1String("F") && t != QLatin1String("S")) return ContractKindName(type);
  if (f.isEmpty()) return t == QLatin1String("F") ? QStringLiteral("TERMINO FIJO") : QString();
  return FixedTermKindName(f.at(0));
}

// Looks at the first character alone and is case-sensitive: "F" gives "Termino fijo", while "f",
// an unlisted letter or an empty text gives an empty result.
QString Tip_contr_term_fijo(const QString& ptipcont) {
  if (ptipcont.isEmpty()) return QString();
  switch (ptipcont.at(0).unicode()) {
    case 'A': return QStringLiteral("Aprendices");
    case 'E': return QStringLiteral("Enrolamiento");
    case 'F': return QStringLiteral("Termino fijo");
    case 'G': return QStringLiteral("Gross Up");
    case 'H': return QStringLiteral("Honorarios");
    case 'J': return QStringLiteral("Fijo Honorarios");
    case 'L': return QStringLiteral("Obra o labor");
    case 'M': return QStringLiteral("En misión");
    case 'P': return QStringLiteral("Profesor extranjero");
    case 'S': return QStringLiteral("Prestación de servicios");
    case 'U': return QStringLiteral("Universitario");
    case 'X': return QStringLiteral("Extranjero no residente");
    default: return QString();
  }
}

namespace merge::steps {
namespace {

// A one-letter code of a fixed-width column, without its padding.
QString Letter(const QString& s) { return Trim(s); }

// Reads without opening, so the query must already stand on the right row. Several steps below
// read the same field from two different queries, such as DtfNmbTcdr for tipctor and tpctran;
// swapping the query name would print the other record's value without an error.
QString DriverText(TMergeRun& r, const char* query, const char* field) { return r.FieldText(query, field); }

// The five Open functions below share QryNmCuent, each replacing the previous entity's row.
// EntityName shows whichever was opened last, so every open must be followed by its own read
// before the next one.
void OpenEntity(TMergeRun& r, const char* type) {
  r.Reopen("QryNmCuent", {{"P_COD_EMPR", r.Company()},
                          {"P_COD_EMPL", r.Rec("COD_EMPL")},
                          {"P_NRO_CONT", r.Rec("NRO_CONT")},
                          {"P_TIP_ENTI", QString::fromLatin1(type)}});
}

}  // namespace

// Takes both codes from the merge row, so it does not need OpenContractRow, unlike tipcnfj, which
// reads QryNmContr.
QString tipcont(TMergeRun& r) { return NomTipoContrato(Letter(r.RecText("TIP_CONT")), Letter(r.RecText("TIP_CNFJ"))); }

// Has to come before tipcnfj, FamilyLookup and BankLookup. The extension history and the server
// pay average also take their contract data from this row.
void OpenContractRow(TMergeRun& r) {
  r.Reopen("QryNmContr",
           {{"P_COD_EMPR", r.Company()}, {"P_COD_EMPL", r.Rec("COD_EMPL")}, {"P_NRO_CONT", r.Rec("NRO_CONT")}});
}
// Trims before cutting to one character, so a leading blank is not mistaken for the code.
QString tipcnfj(TMergeRun& r) { return Tip_contr_term_fijo(Letter(r.FieldText("QryNmContr", "TIP_CNFJ")).left(1)); }

// Walks from the contract's COD_GPRO to a COD_PARE and then to its name, in one statement. The
// inner select is compared with "=", so it must yield at most one row per company and group. The
// result stays in r.family for codpare and nompare.
void FamilyLookup(TMergeRun& r) {
  r.family = r.Lookup(QStringLiteral("SELECT COD_PARE, NOM_PARE FROM NM_PARES WHERE COD_EMPR = :P_COD_EMPR AND "
                                     "COD_PARE = (SELECT COD_PARE FROM NM_GPROT WHERE COD_EMPR = :P_COD_EMPR AND "
                                     "COD_GPRO = :P_COD_GPRO)"),
                      {{"P_COD_EMPR", r.Rec("COD_EMPR")}, {"P_COD_GPRO", r.Field("QryNmContr", "COD_GPRO")}});
}
QString codpare(TMergeRun& r) { return TextOf(r.family.Value("COD_PARE")); }
QString nompare(TMergeRun& r) { return TextOf(r.family.Value("NOM_PARE")); }

QString tipctor(TMergeRun& r) { return DriverText(r, "QryNmCdtor", "DtfNmbTcdr"); }
QString tpctran(TMergeRun& r) { return DriverText(r, "QryAntTipCtor", "DtfNmbTcdr"); }
QString codsbas(TMergeRun& r) { return DriverText(r, "QryNmCdtor", "COD_SBAS"); }
QString nomsbas(TMergeRun& r) { return DriverText(r, "QryNmCdtor", "NOM_SERV"); }
QString cdsbasa(TMergeRun& r) { return DriverText(r, "QryAntServi", "COD_SBAS"); }
QString nmsbasa(TMergeRun& r) { return DriverText(r, "QryAntServi", "NOM_SERV"); }
QString vehplac(TMergeRun& r) { return DriverText(r, "QryNmCdtor", "VEH_PLAC"); }
QString vehnint(TMergeRun& r) { return DriverText(r, "QryNmCdtor", "VEH_NINT"); }
QString ideprop(TMergeRun& r) { return DriverText(r, "QryNmCdtor", "IDE_PROP"); }
QString nomprop(TMergeRun& r) { return DriverText(r, "QryNmCdtor", "NOM_PROP"); }
QString ideproa(TMergeRun& r) { return DriverText(r, "QryAntVehic", "IDE_PROP"); }
QString nomproa(TMergeRun& r) { return DriverText(r, "QryAntVehic", "NOM_PROP"); }
QString vhplaca(TMergeRun& r) { return DriverText(r, "QryAntVehic", "VEH_PLAC"); }
QString vhninta(TMergeRun& r) { return DriverText(r, "QryAntVehic", "VEH_NINT"); }
QString codgafi(TMergeRun& r) { return DriverText(r, "QryNmCdtor", "COD_GAFI"); }
QString nomgafi(TMergeRun& r) { return DriverText(r, "QryNmCdtor", "NOM_GAFI"); }
QString cdgafia(TMergeRun& r) { return DriverText(r, "QryAntGafil", "COD_GAFI"); }
QString nmgafia(TMergeRun& r) { return DriverText(r, "QryAntGafil", "NOM_GAFI"); }

void OpenEps(TMergeRun& r) { OpenEntity(r, "EPS"); }
void OpenAfp(TMergeRun& r) { OpenEntity(r, "AFP"); }
void OpenAfc(TMergeRun& r) { OpenEntity(r, "AFC"); }
void OpenArp(TMergeRun& r) { OpenEntity(r, "ARP"); }
void OpenCcf(TMergeRun& r) { OpenEntity(r, "CCF"); }
QString EntityName(TMergeRun& r) { return r.FieldText("QryNmCuent", "NOM_ENTI"); }

// The employee's row with the blood data of its personal record (one row
// each, by key) in one statement; the place of issue, which need not be one
// row, by itself.
void PersonalLookups(TMergeRun& r) {
  const Variant company = r.Company();
  const Variant employee = r.Rec("COD_EMPL");
  // The blood fields are subselects rather than a join, so an employee without a BI_DATAD row
  // still returns birth date, civil status and document type, with the two blood fields null.
  r.person = r.Lookup(QStringLiteral("SELECT E.FEC_NACI, E.EST_CIVI, E.TIP_DOCU, "
                                     "(SELECT D.GRU_SANG FROM BI_DATAD D WHERE D.COD_EMPR = E.COD_EMPR AND "
                                     "D.COD_EMPL = E.COD_EMPL) AS GRU_SANG, "
                                     "(SELECT D.FAC_SANG FROM BI_DATAD D WHERE D.COD_EMPR = E.COD_EMPR AND "
                                     "D.COD_EMPL = E.COD_EMPL) AS FAC_SANG "
                                     "FROM BI_EMPLE E WHERE E.COD_EMPR = :P_COD_EMPR AND E.COD_EMPL = :P_COD_EMPL"),
                      {{"P_COD_EMPR", company}, {"P_COD_EMPL", employee}});
  // The same row serves both names: grusang and facsang read r.blood, while estcivi and Tipdocu
  // read r.person.
  r.blood = r.person;
  // This is an inner join on country, department and municipality, so issue codes without a match
  // in GN_DIVIP return no row. Being separate, that leaves the personal data above untouched.
  r.issuePlace = r.Lookup(QStringLiteral("SELECT D.NOM_MPIO FROM GN_DIVIP D, BI_EMPLE E "
                                         "WHERE E.PAI_EXPE = D.COD_PAIS AND E.MPI_EXPE = D.COD_MPIO AND "
                                         "E.DTO_EXPE = D.COD_DPTO AND E.COD_EMPR = :P_COD_EMPR AND "
                                         "E.COD_EMPL = :P_COD_EMPL"),
                          {{"P_COD_EMPR", company}, {"P_COD_EMPL", employee}});
}

// Returns the civil status code as stored; estcivd is the step that turns it into a name.
QString estcivi(TMergeRun& r) { return Trim(TextOf(r.person.Value("EST_CIVI"))); }
// Needs PersonalLookups to have filled r.person. The second argument passes the run's choice of
// unaccented names on to IdentityDocumentName.
QString Tipdocu(TMergeRun& r) {
  return Trim(IdentityDocumentName(TextOf(r.person.Value("TIP_DOCU")), r.UnaccentedDocumentNames()));
}
QString lugexpe(TMergeRun& r) { return Trim(TextOf(r.issuePlace.Value("NOM_MPIO"))); }
QString grusang(TMergeRun& r) { return Trim(TextOf(r.blood.Value("GRU_SANG"))); }
QString facsang(TMergeRun& r) { return Trim(TextOf(r.blood.Value("FAC_SANG"))); }

// Opens what it needs itself, and uses QryGnDivip rather than QryGnDivip2, so it does not disturb
// the row the residence and work centre steps share. The separator is written even when one of the
// names is empty.
QString lugresi(TMergeRun& r) {
  r.Reopen("QryGnPaise", {{"P_COD_PAIS", r.Rec("PAI_RESI")}});
  const QString country = r.FieldText("QryGnPaise", "NOM_PAIS");
  r.Reopen("QryGnDivip",
           {{"P_COD_PAIS", r.Rec("PAI_RESI")}, {"P_COD_DPTO", r.Rec("DTO_RESI")}, {"P_COD_MPIO", r.Rec("MPI_RESI")}});
  return country + QStringLiteral(" - ") + r.FieldText("QryGnDivip", "NOM_MPIO");
}

// This step and the others here that read QryBiEmple2 rely on the row OpenResidenceDepartment
// opened.
QString boxmail(TMergeRun& r) { return Trim(r.FieldText("QryBiEmple2", "box_mail")); }
QString eeemail(TMergeRun& r) { return Trim(r.FieldText("QryBiEmple2", "eee_mail")); }
QString telmovi(TMergeRun& r) { return Trim(r.FieldText("QryBiEmple2", "tel_movi")); }

// Fills the four bank texts that the steps below merely return. Clearing comes first because the
// early return would otherwise leave the previous contract's account in the document.
void BankLookup(TMergeRun& r) {
  r.bank.clear();
  r.branch.clear();
  r.account.clear();
  r.accountClass.clear();
  // Parameters are given by position here, so their order must match the query's. Employee and
  // contract come from QryNmContr, which must be open.
  r.Requery("QryNmCuent2", {r.Company(), r.Field("QryNmContr", "COD_EMPL"), r.Field("QryNmContr", "NRO_CONT"),
                            QStringLiteral("BAN")});
  if (r.IsEmpty("QryNmCuent2")) return;
  r.account = Trim(r.FieldText("QryNmCuent2", "NRO_CUEN"));
  r.accountClass = Trim(r.FieldText("QryNmCuent2", "CLA_CUEN"));
  const Variant type = r.Field("QryNmCuent2", "TIP_ENTI");
  const Variant entity = r.Field("QryNmCuent2", "COD_ENTI");
  const Variant branch = r.Field("QryNmCuent2", "COD_SUCU");
  // QryNmEntid is asked twice: branch 0 gives the bank's own name, then the account's branch gives
  // the branch name. If the account's COD_SUCU is 0, both lookups find the same row and bank and
  // branch show the same text.
  r.Requery("QryNmEntid", {r.Company(), type, entity, 0});
  if (!r.IsEmpty("QryNmEntid")) r.bank = Trim(r.FieldText("QryNmEntid", "NOM_ENTI"));
  r.Requery("QryNmEntid", {r.Company(), type, entity, branch});
  // Each name is set separately, so a branch that is not found leaves the bank name and the
  // account number in place.
  if (!r.IsEmpty("QryNmEntid")) r.branch = Trim(r.FieldText("QryNmEntid", "NOM_ENTI"));
}
QString nombanc(TMergeRun& r) { return r.bank; }
QString sucbanc(TMergeRun& r) { return r.branch; }
QString numcueb(TMergeRun& r) { return r.account; }
QString clacuba(TMergeRun& r) { return r.accountClass; }

// Chooses the form of address from sex and civil status. "F" with status "S" gives "La Sta."; "F"
// with another status, or an empty one, gives "La Sra.". A sex other than "M" or "F" gives an
// empty text.
QString tracort(TMergeRun& r) {
  const QString sex = Trim(r.FieldText("QryBiEmple2", "sex_empl"));
  if (sex == QLatin1String("M")) return QStringLiteral("El Sr.");
  if (sex == QLatin1String("F"))
    return Trim(r.FieldText("QryBiEmple2", "est_civi")) == QLatin1String("S") ? QStringLiteral("La Sta.")
                                                                               : QStringLiteral("La Sra.");
  return QString();
}
QString estcivd(TMergeRun& r) { return CivilStatusName(Trim(r.FieldText("QryBiEmple2", "est_civi"))); }
// Returns rel_empl whatever the document type, whereas IdentEmpleado applies its alphanumeric rule
// first.
QString dctalfa(TMergeRun& r) { return Trim(r.FieldText("QryBiEmple2", "rel_empl")); }

}  // namespace merge::steps
}  // namespace quelvo
