// Date, company, user-company and signatory placeholders.
#include "merge/MergeRun.h"
#include "merge/MergeSteps.h"
#include "merge/MergeValues.h"

namespace quelvo::merge::steps {
namespace {

// Each function that returns a QString works out one replacement text from the contract record, a
// named query, a stored lookup row or the clock, and leaves the template alone; the void vacation
// functions replace in the template themselves. Some results depend on what an earlier call left
// in the TMergeRun. The extension values read the row OpenExtensions positioned, fcvencc reads the
// flag ReadExpiryFlag stored, and the vacation functions after fecnvac need the group switch and
// the QryNmVacac row it prepares.
double Day(const Variant& v) { return DayCount(v); }
double RecDay(TMergeRun& r, const char* field) { return Day(r.Rec(field)); }

// Fixed-term contract of the subtype "Obra o labor".
bool WorkOrLabourContract(TMergeRun& r) {
  // Both codes must match, in capitals: type F with a subtype other than L does not count.
  return Trim(r.RecText("TIP_CONT")) == QLatin1String("F") && Trim(r.RecText("TIP_CNFJ")) == QLatin1String("L");
}

QString TaxNumber(TMergeRun& r, const char* query) {
  return r.FieldText(query, "NIT_EMPR") + QLatin1Char('-') + r.FieldText(query, "DIG_VERI");
}

// Finding one of these in the text is what opens the vacation queries, so a placeholder handled
// through VacationStep must also be listed here.
const QStringList kVacationPlaceholders = {"<<fecnvac>>", "<<feccau1>>", "<<feccau2>>", "<<fecdis1>>",
                                           "<<fecdis2>>", "<<fecregr>>", "<<diapagt>>"};

// The caller has already worked out value when this tests the switch; only the replacement is
// skipped.
void VacationStep(TMergeRun& r, const char* placeholder, const QString& value) {
  if (r.vacationGroup) r.Replace(QString::fromLatin1(placeholder), value);
}

QString VacationDate(TMergeRun& r, const char* field) { return DateFormA(Day(r.Field("QryNmVacac", field))); }

}  // namespace

QString fecsuel(TMergeRun& r) { return r.FieldText("QryNmContr2", "fec_suel"); }
QString fecnfj1(TMergeRun& r) { return r.FieldText("QryNmContr2", "fec_fij1"); }
QString fecnfj2(TMergeRun& r) { return r.FieldText("QryNmContr2", "fec_fij2"); }
QString fecnfj3(TMergeRun& r) { return r.FieldText("QryNmContr2", "fec_fij3"); }

// The extensions come latest first: the first row is the latest extension.
void OpenExtensions(TMergeRun& r) {
  // The company comes from the record here, while the vacation queries take r.Company(). Repeated
  // calls for the same contract are served from the rows already open, back on the first one.
  r.Reopen("QryNmProrr",
           {{"P_COD_EMPR", r.Rec("COD_EMPR")}, {"P_COD_EMPL", r.Rec("COD_EMPL")}, {"P_NRO_CONT", r.Rec("NRO_CONT")}});
}
QString secpror(TMergeRun& r) { return r.FieldText("QryNmProrr", "sec_pror"); }
QString fecvean(TMergeRun& r) { return r.FieldText("QryNmProrr", "fec_vean"); }
QString fecinic(TMergeRun& r) { return r.FieldText("QryNmProrr", "fec_inic"); }
QString fecfina(TMergeRun& r) { return r.FieldText("QryNmProrr", "fec_fina"); }
QString fcpepru(TMergeRun& r) { return r.RecText("FEC_PPRU"); }

QString nitempr(TMergeRun& r) { return TaxNumber(r, "QryGnEmpre"); }
QString nomempr(TMergeRun& r) { return r.FieldText("QryGnEmpre", "NOM_EMPR"); }
QString telempr(TMergeRun& r) { return r.FieldText("QryGnEmpre", "TEL_EMPR"); }
QString dirempr(TMergeRun& r) { return r.FieldText("QryGnEmpre", "DIR_EMPR"); }
QString ntempus(TMergeRun& r) { return TaxNumber(r, "QryGnEmpreUsu"); }
QString emprusu(TMergeRun& r) { return r.FieldText("QryGnEmpreUsu", "NOM_EMPR"); }
QString tlempus(TMergeRun& r) { return r.FieldText("QryGnEmpreUsu", "TEL_EMPR"); }
QString drempus(TMergeRun& r) { return r.FieldText("QryGnEmpreUsu", "DIR_EMPR"); }

QString fecsist(TMergeRun&) { return DateFormA(Today()); }
QString fcsistx(TMergeRun&) { return DateFormB(Today()); }
QString fecfirm(TMergeRun&) { return Upper(DateFormB(Today())); }
QString fcingrc(TMergeRun& r) { return DateFormA(RecDay(r, "FEC_INGR")); }
QString fcingtx(TMergeRun& r) { return DateFormB(RecDay(r, "FEC_INGR")); }
QString fcdejac(TMergeRun& r) { return DateFormA(RecDay(r, "FEC_DEJA")); }
QString fcdejtx(TMergeRun& r) { return DateFormB(RecDay(r, "FEC_DEJA")); }

// Must run before fcvencc: until then the flag is an empty text and no expiry date is held back.
void ReadExpiryFlag(TMergeRun& r) { r.flagQ0000298 = r.ReadFlag(QStringLiteral("Q0000298")); }
QString fcvencc(TMergeRun& r) {
  // With flag S, a contract of type F and subtype L gets an empty text; with flag N the same
  // contract shows FEC_VENC.
  if (r.flagQ0000298 == QLatin1String("S") && WorkOrLabourContract(r)) return QString();
  return DateTimeText(RecDay(r, "FEC_VENC"));
}
QString fcventx(TMergeRun& r) {
  // Unlike fcvencc, this leaves the date out for such contracts whatever the flag holds.
  if (WorkOrLabourContract(r)) return QString();
  return DateFormB(RecDay(r, "FEC_VENC"));
}

// The vacation group reads its queries once, when any of its placeholders
// is in the text, and then replaces all of them.
void fecnvac(TMergeRun& r) {
  r.vacationGroup = false;
  // The match is case-sensitive, so <<FECNVAC>> alone does not switch the group on.
  for (const QString& ph : kVacationPlaceholders)
    if (r.Present(ph)) r.vacationGroup = true;
  if (!r.vacationGroup) return;
  r.Reopen("QryNmVacac",
           {{"P_COD_EMPR", r.Company()}, {"P_COD_EMPL", r.Rec("COD_EMPL")}, {"P_NRO_CONT", r.Rec("NRO_CONT")}});
  // Read only after the reopening above, because this date sets the range of the next query.
  const double start = Day(r.Field("QryNmVacac", "FEC_DIS1"));
  // The range ends on FEC_DIS1 and starts 15 days earlier: 20 March gives 5 March to 20 March.
  r.Reopen("QryDiaHabil", {{"P_COD_EMPR", r.Company()},
                           {"P_COD_EMPL", r.Rec("COD_EMPL")},
                           {"P_NRO_CONT", r.Rec("NRO_CONT")},
                           {"P_FEC_INIC", VarFromDate(AddToDate(-15, 'D', start))},
                           {"P_FEC_FINA", VarFromDate(start)}});
  // Reopen leaves QryDiaHabil on its first row, so the query's own row order decides which
  // FEC_CALE is shown.
  VacationStep(r, "<<fecnvac>>", DateFormA(Day(r.Field("QryDiaHabil", "FEC_CALE"))));
}
void feccau1(TMergeRun& r) { VacationStep(r, "<<feccau1>>", VacationDate(r, "FEC_CAU1")); }
void feccau2(TMergeRun& r) { VacationStep(r, "<<feccau2>>", VacationDate(r, "FEC_CAU2")); }
void fecdis1(TMergeRun& r) { VacationStep(r, "<<fecdis1>>", VacationDate(r, "FEC_DIS1")); }
void fecdis2(TMergeRun& r) { VacationStep(r, "<<fecdis2>>", VacationDate(r, "FEC_DIS2")); }
void fecregr(TMergeRun& r) { VacationStep(r, "<<fecregr>>", VacationDate(r, "FEC_REGR")); }
// Inserted as the field's text, without the date formatting of its neighbours.
void diapagt(TMergeRun& r) { VacationStep(r, "<<diapagt>>", r.FieldText("QryNmVacac", "DIA_PAGT")); }

// A detail row that was not found, or lacks the column, passes an empty Variant on to the date
// conversion.
QString fecnomb(TMergeRun& r) { return DateFormA(Day(r.detail.Value("FEC_NOMB"))); }
QString fecanti(TMergeRun& r) { return DateFormA(Day(r.detail.Value("FEC_ANTI"))); }
QString fecieps(TMergeRun& r) { return DateFormA(Day(r.healthStart)); }
QString feciarp(TMergeRun& r) { return DateFormA(Day(r.riskStart)); }
QString Fecrevi(TMergeRun& r) { return DateFormA(Day(r.detail.Value("FEC_REVI"))); }
QString fecingr(TMergeRun& r) { return DateTimeText(RecDay(r, "FEC_INGR")); }
QString fcpeptx(TMergeRun& r) { return DateFormA(RecDay(r, "FEC_PPRU")); }
QString fecnaci(TMergeRun& r) { return DateFormA(Day(r.person.Value("FEC_NACI"))); }
QString fecactu(TMergeRun&) { return DateIso(Now()); }
QString fecexpe(TMergeRun&) { return DateFormA(Now()); }
// Taken from the data module's own text as it stands, not from the contract record.
QString fecevec(TMergeRun& r) { return r.NoticeDateText(); }
QString fecrvec(TMergeRun& r) { return r.NoticeReplyDateText(); }
// Reads QryNmContr rather than the current record that fcdejac uses for the same field name.
QString fecrets(TMergeRun& r) { return DateLongWords(Day(r.Field("QryNmContr", "FEC_DEJA"))); }
QString fecints(TMergeRun& r) { return DateLongWords(Day(r.Field("QryNmContr", "FEC_INGR"))); }
QString feccomp(TMergeRun&) { return SpelledOutDate(Today()); }

}  // namespace quelvo::merge::steps
