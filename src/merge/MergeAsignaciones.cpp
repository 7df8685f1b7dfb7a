// Assignment, teaching-contract and schedule placeholders: the contract's
// active temporary assignment, the teaching contract's category, hours,
// period, centre, area and department, and its first schedule row.
#include "merge/MergeRun.h"
#include "merge/MergeStepState.h"
#include "merge/MergeStepsRecords.h"
#include "merge/MergeValues.h"

namespace quelvo::merge {
namespace {

struct TTeaching {
  TLookupRow assignment;
  TLookupRow category, hours, centre, area, department;
  TLookupRow subject, schedule;
};

TTeaching& Teaching(TMergeRun& r) { return StepState<TTeaching>(r); }

// The detail table D joined to the contract C on company, employee and
// contract number, the contract filtered by the bound parameters.
const QString kDetailJoin = QStringLiteral(
    "C.COD_EMPR = D.COD_EMPR AND C.COD_EMPL = D.COD_EMPL AND C.NRO_CONT = D.NRO_CONT AND "
    "C.COD_EMPR = :P_COD_EMPR AND C.COD_EMPL = :P_COD_EMPL AND C.NRO_CONT = :P_NRO_CONT");

QString Trimmed(const TLookupRow& row, const char* field) { return Trim(TextOf(row.Value(QString::fromLatin1(field)))); }

QString AssignmentDate(const TLookupRow& row, const char* field) {
  const Variant v = row.Value(QString::fromLatin1(field));
  if (!row.found || VarIsEmptyOrNull(v)) return QString();
  return DateFormA(DayCount(v));
}

}  // namespace

namespace steps {

void AssignmentLookup(TMergeRun& r) {
  Teaching(r).assignment = ContractLookup(
      r, QStringLiteral("SELECT E.COD_CARR, E.FEC_INIC, E.FEC_FINA, E.SUE_BASR, E.COD_CARG, E.SUE_BASI, "
                        "B.NOM_CARG AS NOM_CARR, BI.NOM_CARG AS GRA_CAEN "
                        "FROM NM_CONTR C, NM_ENCAR E, BI_CARGO B, BI_CARGO BI WHERE "
                        "C.COD_EMPR = E.COD_EMPR AND C.COD_EMPL = E.COD_EMPL AND C.NRO_CONT = E.NRO_CONT AND "
                        "E.COD_EMPR = B.COD_EMPR AND E.COD_CARR = B.COD_CARG AND E.COD_EMPR = BI.COD_EMPR AND "
                        "E.COD_CARG = BI.COD_CARG AND IND_ESTA = 'A' AND C.COD_EMPR = :P_COD_EMPR AND "
                        "C.COD_EMPL = :P_COD_EMPL AND C.NRO_CONT = :P_NRO_CONT"));
}

QString Fecienc(TMergeRun& r) { return AssignmentDate(Teaching(r).assignment, "FEC_INIC"); }
QString Fecfenc(TMergeRun& r) { return AssignmentDate(Teaching(r).assignment, "FEC_FINA"); }
QString codcarr(TMergeRun& r) { return Trimmed(Teaching(r).assignment, "COD_CARR"); }
QString nomcarr(TMergeRun& r) { return Trimmed(Teaching(r).assignment, "NOM_CARR"); }
QString gracaen(TMergeRun& r) { return Trimmed(Teaching(r).assignment, "GRA_CAEN"); }
QString suebasr(TMergeRun& r) { return GeneralNumber(Number(Teaching(r).assignment.Value(QStringLiteral("SUE_BASR")))); }
QString codcaen(TMergeRun& r) { return Trimmed(Teaching(r).assignment, "COD_CARG"); }
QString suebaenc(TMergeRun& r) { return GeneralNumber(Number(Teaching(r).assignment.Value(QStringLiteral("SUE_BASI")))); }

// The teaching contract's row and the names its codes find (each by its
// key, one row at most), in one statement.
void TeachingLookups(TMergeRun& r) {
  TTeaching& t = Teaching(r);
  const TLookupRow row = ContractLookup(
      r, QStringLiteral(
             "SELECT D.HOR_SEMA, D.PER_ACAD, "
             "(SELECT DC.NOM_CADO FROM NM_DCADO DC WHERE D.COD_EMPR = DC.COD_EMPR AND D.COD_CADO = DC.COD_CADO) "
             "AS NOM_CADO, "
             "(SELECT CE.NOM_CENT FROM NM_CENDO CE WHERE D.COD_EMPR = CE.COD_EMPR AND D.COD_CENT = CE.COD_CENT) "
             "AS NOM_CENT, "
             "(SELECT A.NOM_AREA FROM NM_AREDO A WHERE D.COD_EMPR = A.COD_EMPR AND D.COD_AREA = A.COD_AREA) "
             "AS NOM_AREA, "
             "(SELECT DP.NOM_DPTO FROM NM_AREDO A, NM_DPTDO DP WHERE D.COD_EMPR = A.COD_EMPR AND "
             "D.COD_AREA = A.COD_AREA AND A.COD_EMPR = DP.COD_EMPR AND A.COD_AREA = DP.COD_AREA) AS NOM_DPTO "
             "FROM NM_CONTR C, NM_DHODO D WHERE ") +
             kDetailJoin);
  t.category = t.hours = t.centre = t.area = t.department = row;
}

QString Codcado(TMergeRun& r) { return Trimmed(Teaching(r).category, "NOM_CADO"); }
QString Horsema(TMergeRun& r) {
  return WholeNumber(static_cast<qint64>(Number(Teaching(r).hours.Value(QStringLiteral("HOR_SEMA")))));
}
QString Peracad(TMergeRun& r) { return Trimmed(Teaching(r).hours, "PER_ACAD"); }
QString codcent(TMergeRun& r) { return Trimmed(Teaching(r).centre, "NOM_CENT"); }
QString codarea(TMergeRun& r) { return Trimmed(Teaching(r).area, "NOM_AREA"); }
QString coddpto(TMergeRun& r) { return Trimmed(Teaching(r).department, "NOM_DPTO"); }

void ScheduleLookups(TMergeRun& r) {
  TTeaching& t = Teaching(r);
  t.subject = ContractLookup(r, QStringLiteral("SELECT D.COD_ASIG, DA.NOM_ASIG FROM NM_CONTR C, NM_DDHOD D, NM_DASIG DA "
                                               "WHERE ") +
                                    kDetailJoin +
                                    QStringLiteral(" AND D.COD_EMPR = DA.COD_EMPR AND D.COD_ASIG = DA.COD_ASIG"));
  t.schedule = ContractLookup(
      r, QStringLiteral("SELECT D.HIN_DIUR, D.HFI_DIUR, D.INT_DIUR, D.HIN_NOCT, D.HFI_NOCT, D.INT_NOCT, D.COD_GRUP, "
                        "D.DIA_SEMA, D.HOR_CONT, D.NUM_SEME, D.COD_SUBG, D.NOM_JORN, D.FEC_INIC, D.FEC_FINA "
                        "FROM NM_CONTR C, NM_DDHOD D WHERE ") +
             kDetailJoin);
}

QString CODASIG(TMergeRun& r) { return Trimmed(Teaching(r).subject, "NOM_ASIG"); }
QString HINDIUR(TMergeRun& r) { return Trimmed(Teaching(r).schedule, "HIN_DIUR"); }
QString HFIDIUR(TMergeRun& r) { return Trimmed(Teaching(r).schedule, "HFI_DIUR"); }
QString INTDIUR(TMergeRun& r) { return Trimmed(Teaching(r).schedule, "INT_DIUR"); }
QString HINNOCT(TMergeRun& r) { return Trimmed(Teaching(r).schedule, "HIN_NOCT"); }
QString HFINOCT(TMergeRun& r) { return Trimmed(Teaching(r).schedule, "HFI_NOCT"); }
QString INTNOCT(TMergeRun& r) { return Trimmed(Teaching(r).schedule, "INT_NOCT"); }
QString CODGRUP(TMergeRun& r) { return Trimmed(Teaching(r).schedule, "COD_GRUP"); }
QString DIASEMA(TMergeRun& r) { return Trimmed(Teaching(r).schedule, "DIA_SEMA"); }
QString HORCONT(TMergeRun& r) { return Trimmed(Teaching(r).schedule, "HOR_CONT"); }
QString NUMSEME(TMergeRun& r) { return Trimmed(Teaching(r).schedule, "NUM_SEME"); }
QString CODSUBG(TMergeRun& r) { return Trimmed(Teaching(r).schedule, "COD_SUBG"); }
QString NOMJORN(TMergeRun& r) { return Trimmed(Teaching(r).schedule, "NOM_JORN"); }

}  // namespace steps
}  // namespace quelvo::merge
