// Position, organisation and working-condition placeholders: the contract
// lookups that run on every merge, the organisational tree walk for the
// level names, the immediate boss, the termination reason and the area.
#include "merge/MergeEngine.h"
#include "merge/MergeRun.h"
#include "merge/MergeStepState.h"
#include "merge/MergeStepsRecords.h"
#include "merge/MergeTables.h"
#include "merge/MergeText.h"
#include "merge/MergeValues.h"

namespace quelvo::merge {
namespace {

// The results of the contract lookups and the position of the level walk.
struct TPosition {
  TLookupRow unit, internal, centre, scale, grade, level6, level7, career, place;
  TLookupRow transport, food, positionType, planFunctions, historyFunctions, historyScale, shift;
  qint64 parent = 0;  // the walk's next node (RMT_ANTE)
  int level = 0;      // level of the walk's current node
};

TPosition& Position(TMergeRun& r) { return StepState<TPosition>(r); }

// The contract filter of the lookups, NM_CONTR being CR.
const QString kContractFilter =
    QStringLiteral("CR.COD_EMPR = :P_COD_EMPR AND CR.COD_EMPL = :P_COD_EMPL AND CR.NRO_CONT = :P_NRO_CONT");
const QString kContract = QStringLiteral(" AND ") + kContractFilter;

QString Text(const TLookupRow& row, const char* field) { return TextOf(row.Value(QString::fromLatin1(field))); }
QString TrimmedText(const TLookupRow& row, const char* field) { return Trim(Text(row, field)); }
QString Whole(const Variant& v) { return WholeNumber(static_cast<qint64>(Number(v))); }

// A level entry of the contract's tree by its code (no company condition).
TLookupRow LevelEntry(TMergeRun& r, const char* codeField) {
  return r.Lookup(QStringLiteral("SELECT NOM_NIVE FROM GN_NIVEL WHERE COD_ARBO = :P_COD_ARBO AND "
                                 "IDE_ARBO = :P_IDE_ARBO AND COD_NIVE = :P_COD_NIVE"),
                  {{"P_COD_ARBO", r.detail.Value("COD_ARBO")},
                   {"P_IDE_ARBO", r.detail.Value("IDE_ARBO")},
                   {"P_COD_NIVE", r.detail.Value(QString::fromLatin1(codeField))}});
}

// The node of the walk: reopens QryGnAnive on a node identifier and takes
// its parent and level.
void GoToNode(TMergeRun& r, const Variant& node) {
  r.Reopen("QryGnAnive", {{"P_COD_EMPR", r.Rec("COD_EMPR")}, {"P_RMT_ANIV", node}});
  TPosition& p = Position(r);
  p.parent = static_cast<qint64>(Number(r.Field("QryGnAnive", "RMT_ANTE")));
  p.level = static_cast<int>(Number(r.Field("QryGnAnive", "NUM_NIVE")));
}

void MoveUp(TMergeRun& r) { GoToNode(r, Variant(Position(r).parent)); }

// One level of the walk, for n = 7 down to 1.
void LevelStep(TMergeRun& r, int n) {
  const QString placeholder = QStringLiteral("<<nomniv%1>>").arg(n);
  TPosition& p = Position(r);
  if (r.Present(placeholder)) {
    QString name;
    if (p.level == n) {
      r.Reopen("QryGnNivel", {{"P_COD_EMPR", r.Rec("COD_EMPR")},
                              {"P_COD_ARBO", r.Field("QryGnAnive", "COD_ARBO")},
                              {"P_IDE_ARBO", r.Field("QryGnAnive", "IDE_ARBO")},
                              {"P_NUM_NIVE", n},
                              {"P_COD_NIVE", r.Field("QryGnAnive", "COD_NIVE")}});
      name = r.FieldText("QryGnNivel", "NOM_NIVE");
      if (n > 1) MoveUp(r);
    }
    r.Replace(placeholder, name);
  } else if (p.level == n && n > 1) {
    MoveUp(r);
  }
}

}  // namespace

namespace steps {

// The contract lookups, on every merge whatever the template holds. They
// include the contract detail row and the insurers' start dates that the
// date and amount steps read. The rows found by a key (the contract's unit,
// work centre, scale, grade, career, shift, position type and plan, the
// employee's internal code, the insurers' accounts, the company's payroll
// concepts) are one row each: they are read in one statement with the
// detail row, each as a column of its own. The lookups whose rows need not
// be one (the levels of another company's tree, the plan's history) run by
// themselves and take their first row; QryTemporal is left holding the last
// of them.
void PositionLookups(TMergeRun& r) {
  TPosition& p = Position(r);
  p = TPosition();
  const TLookupRow row = r.Lookup(
      QStringLiteral(
          "SELECT CR.COD_CENP, CR.FEC_NOMB, CR.RES_NOMB, CR.FEC_ANTI, CR.COD_ESCA, CR.TIP_SALA, CR.COD_ARBO, "
          "CR.IDE_ARBO, CR.COD_NIV1, CR.COD_NIV6, CR.COD_NIV7, CR.COD_CARE, CR.CON_FIJ1, CR.CON_FIJ2, CR.CON_FIJ3, "
          "CR.FEC_REVI, CR.COD_FREP, CR.COD_TURN, CR.EJE_CONT, CR.MOD_ALID, "
          "(SELECT N.NOM_NIVE FROM GN_ANIVE A, GN_NIVEL N WHERE CR.COD_EMPR = A.COD_EMPR AND CR.RMT_NIVE = A.RMT_ANIV "
          "AND A.COD_EMPR = N.COD_EMPR AND A.COD_ARBO = N.COD_ARBO AND A.IDE_ARBO = N.IDE_ARBO AND "
          "A.NUM_NIVE = N.NUM_NIVE AND A.COD_NIVE = N.COD_NIVE) AS NOM_NIVE, "
          "(SELECT E.COD_INTE FROM BI_EMPLE E WHERE E.COD_EMPR = :P_COD_EMPR AND E.COD_EMPL = :P_COD_EMPL) AS COD_INTE, "
          "(SELECT CE.NOM_CENP FROM NM_CENTP CE WHERE CR.COD_EMPR = CE.COD_EMPR AND CR.COD_CENP = CE.COD_CENP) AS NOM_CENP, "
          "(SELECT E.NOM_ESCA FROM NM_ESCAR E WHERE CR.COD_EMPR = E.COD_EMPR AND CR.COD_ESCA = E.COD_ESCA) AS NOM_ESCA, "
          "(SELECT BI.GRA_CARG FROM BI_CARGO BI WHERE CR.COD_EMPR = BI.COD_EMPR AND CR.COD_CARG = BI.COD_CARG) AS GRA_CARG, "
          "(SELECT U.FEC_INIC FROM NM_CUENT U WHERE U.COD_EMPR = :P_COD_EMPR AND U.COD_EMPL = :P_COD_EMPL AND "
          "U.NRO_CONT = :P_NRO_CONT AND U.TIP_ENTI = 'EPS') AS FEC_IEPS, "
          "(SELECT U.FEC_INIC FROM NM_CUENT U WHERE U.COD_EMPR = :P_COD_EMPR AND U.COD_EMPL = :P_COD_EMPL AND "
          "U.NRO_CONT = :P_NRO_CONT AND U.TIP_ENTI = 'ARP') AS FEC_IARP, "
          "(SELECT CA.NOM_CARE FROM NM_CAREL CA WHERE CR.COD_EMPR = CA.COD_EMPR AND CR.COD_CARE = CA.COD_CARE) AS NOM_CARE, "
          "(SELECT CE.COD_DPTO FROM NM_CENTP CE WHERE CR.COD_EMPR = CE.COD_EMPR AND CR.COD_CENP = CE.COD_CENP) AS COD_DPTO, "
          "(SELECT CE.COD_MPIO FROM NM_CENTP CE WHERE CR.COD_EMPR = CE.COD_EMPR AND CR.COD_CENP = CE.COD_CENP) AS COD_MPIO, "
          "(SELECT C.NOM_CONC FROM NM_PARCO P, NM_CONCE C WHERE P.COD_EMPR = C.COD_EMPR AND P.COD_TRAN = C.COD_CONC AND "
          "P.COD_EMPR = :P_COD_EMPR) AS NOM_TRAN, "
          "(SELECT C.NOM_CONC FROM NM_PARCO P, NM_CONCE C WHERE P.COD_EMPR = C.COD_EMPR AND P.COD_ALIM = C.COD_CONC AND "
          "P.COD_EMPR = :P_COD_EMPR) AS NOM_ALIM, "
          "(SELECT T.NOM_TIPC FROM AC_PLANT P, AC_TIPCA T WHERE CR.COD_EMPR = P.COD_EMPR AND CR.RMT_PLAN = P.RMT_PLAN AND "
          "P.COD_EMPR = T.COD_EMPR AND P.TIP_CARG = T.TIP_CARG) AS NOM_TIPC, "
          "(SELECT P.FUN_CARG FROM AC_PLANT P WHERE CR.COD_EMPR = P.COD_EMPR AND CR.RMT_PLAN = P.RMT_PLAN) AS FUN_CARG, "
          "(SELECT N.NOM_TURN FROM NM_TURNO N WHERE CR.COD_EMPR = N.COD_EMPR AND CR.COD_TURN = N.COD_TURN) AS NOM_TURN "
          // The employee's and the company's columns are read even when
          // the contract row is missing, as their own lookups would.
          "FROM (SELECT 1 AS UNO) O LEFT JOIN NM_CONTR CR ON ") +
          kContractFilter,
      {{"P_COD_EMPR", r.Company()}, {"P_COD_EMPL", r.Rec("COD_EMPL")}, {"P_NRO_CONT", r.Rec("NRO_CONT")}});
  r.detail = row;
  p.unit = p.internal = p.centre = p.scale = p.grade = p.career = p.place = row;
  p.transport = p.food = p.positionType = p.planFunctions = p.shift = row;
  r.healthStart = row.Value(QStringLiteral("FEC_IEPS"));
  r.riskStart = row.Value(QStringLiteral("FEC_IARP"));
  p.level6 = LevelEntry(r, "COD_NIV6");
  p.level7 = LevelEntry(r, "COD_NIV7");
  p.historyFunctions = ContractLookup(
      r, QStringLiteral("SELECT F.FUN_CARG FROM NM_CONTR CR, AC_PLANH P, AC_FUNCH F WHERE CR.COD_EMPR = P.COD_EMPR "
                        "AND CR.RMT_PLAN = P.RMT_PLAN AND P.COD_EMPR = F.COD_EMPR AND P.RMT_PLAN = F.RMT_PLAN") +
             kContract);
  p.historyScale = ContractLookup(
      r, QStringLiteral("SELECT E.NOM_ESCA FROM NM_CONTR CR, AC_PLANH P, NM_ESCAR E WHERE CR.COD_EMPR = P.COD_EMPR "
                        "AND CR.RMT_PLAN = P.RMT_PLAN AND P.COD_EMPR = E.COD_EMPR AND P.COD_ESCA = E.COD_ESCA") +
             kContract);
}

QString depend(TMergeRun& r) { return TrimmedText(Position(r).unit, "NOM_NIVE"); }
QString codinte(TMergeRun& r) { return TrimmedText(Position(r).internal, "COD_INTE"); }
QString codcenp(TMergeRun& r) { return Whole(r.detail.Value(QStringLiteral("COD_CENP"))); }
QString nomcenp(TMergeRun& r) { return TrimmedText(Position(r).centre, "NOM_CENP"); }
QString resnomb(TMergeRun& r) { return Trim(TextOf(r.detail.Value(QStringLiteral("RES_NOMB")))); }
QString codesca(TMergeRun& r) { return Trim(TextOf(r.detail.Value(QStringLiteral("COD_ESCA")))); }
QString nomesca(TMergeRun& r) { return TrimmedText(Position(r).scale, "NOM_ESCA"); }
QString gracarg(TMergeRun& r) { return TrimmedText(Position(r).grade, "GRA_CARG"); }
QString tipsala(TMergeRun& r) { return Trim(TextOf(r.detail.Value(QStringLiteral("TIP_SALA")))); }
QString nompnif(TMergeRun& r) { return TrimmedText(Position(r).level6, "NOM_NIVE"); }
QString nomunif(TMergeRun& r) { return TrimmedText(Position(r).level7, "NOM_NIVE"); }
QString nomcare(TMergeRun& r) { return Trim(TextOf(r.detail.Value(QStringLiteral("COD_CARE")))); }
QString nomopci(TMergeRun& r) { return TrimmedText(Position(r).career, "NOM_CARE"); }
QString nmbdpce(TMergeRun& r) { return Whole(Position(r).place.Value(QStringLiteral("COD_DPTO"))); }
QString nmbmce(TMergeRun& r) { return Whole(Position(r).place.Value(QStringLiteral("COD_MPIO"))); }
QString nomsubt(TMergeRun& r) { return TrimmedText(Position(r).transport, "NOM_TRAN"); }
QString nomalim(TMergeRun& r) { return TrimmedText(Position(r).food, "NOM_ALIM"); }
QString tipcarg(TMergeRun& r) { return TrimmedText(Position(r).positionType, "NOM_TIPC"); }
QString funpla(TMergeRun& r) { return TrimmedText(Position(r).planFunctions, "FUN_CARG"); }
QString funhpla(TMergeRun& r) { return TrimmedText(Position(r).historyFunctions, "FUN_CARG"); }
QString estplan(TMergeRun& r) { return TrimmedText(Position(r).historyScale, "NOM_ESCA"); }
QString ejecont(TMergeRun& r) {
  return NomModalidad(QStringLiteral("E"), Trim(TextOf(r.detail.Value(QStringLiteral("EJE_CONT")))));
}
QString modalid(TMergeRun& r) {
  return NomModalidad(QStringLiteral("M"), Trim(TextOf(r.detail.Value(QStringLiteral("MOD_ALID")))));
}
QString jefinme(TMergeRun& r) { return GeneralNumber(Number(r.detail.Value(QStringLiteral("COD_FREP")))); }

void OpenBoss(TMergeRun& r) {
  r.Reopen("QryBiEmple", {{"P_COD_EMPR", r.Company()}, {"P_COD_EMPL", r.detail.Value(QStringLiteral("COD_FREP"))}});
}
QString NomJefI(TMergeRun& r) {
  return Trim(r.FieldText("QryBiEmple", "NOM_EMPL")) + QStringLiteral(" ") + Trim(r.FieldText("QryBiEmple", "APE_EMPL"));
}

void OpenTerminationContract(TMergeRun& r) {
  r.Reopen("QryNmContrMd", {{"P_COD_EMPR", r.Company()}, {"P_COD_EMPL", r.Rec("COD_EMPL")}});
}
QString codmdej(TMergeRun& r) { return r.FieldText("QryNmContrMd", "COD_MDEJ"); }
void OpenTerminationReason(TMergeRun& r) {
  OpenTerminationContract(r);
  r.Reopen("QryNmMdeja", {{"P_COD_EMPR", r.Company()}, {"P_COD_MDEJ", r.FieldText("QryNmContrMd", "COD_MDEJ")}});
}
QString nommdej(TMergeRun& r) { return r.FieldText("QryNmMdeja", "nom_mdej"); }

QString codgtur(TMergeRun& r) { return Whole(r.detail.Value(QStringLiteral("COD_TURN"))); }
QString Nomturn(TMergeRun& r) { return TrimmedText(Position(r).shift, "NOM_TURN"); }

// The walk starts at the contract's own node when any level placeholder is
// in the text; otherwise no level matches and nothing is replaced.
void nomniv7(TMergeRun& r) {
  TPosition& p = Position(r);
  p.parent = 0;
  p.level = 0;
  if (r.Present(QStringLiteral("<<nomniv"))) GoToNode(r, r.Rec("RMT_NIVE"));
  LevelStep(r, 7);
}
void nomniv6(TMergeRun& r) { LevelStep(r, 6); }
void nomniv5(TMergeRun& r) { LevelStep(r, 5); }
void nomniv4(TMergeRun& r) { LevelStep(r, 4); }
void nomniv3(TMergeRun& r) { LevelStep(r, 3); }
void nomniv2(TMergeRun& r) { LevelStep(r, 2); }
void nomniv1(TMergeRun& r) { LevelStep(r, 1); }

QString codare2(TMergeRun& r) { return r.FieldText("QryNmContr", "COD_AREA"); }
QString nomarea(TMergeRun& r) {
  const Variant area = r.Field("QryNmContr", "COD_AREA");
  if (VarIsEmptyOrNull(area)) return QString();
  r.Requery("QrySoAreas", {r.Company(), area});
  return Trim(r.FieldText("QrySoAreas", "NOM_AREA"));
}

}  // namespace steps
}  // namespace quelvo::merge
