// Employee identity, residence, education, job title, payroll class and cost
// centre placeholders; the identification rule, the variable-pay average and
// the job-function list.
#include "merge/MergeEngine.h"
#include "merge/MergeRun.h"
#include "merge/MergeSteps.h"
#include "merge/MergeValues.h"
#include "host/ClientDataSet.h"

namespace quelvo {

using merge::TMergeRun;

// A document number reaches the letter in one of three forms. The alphanumeric one, REL_EMPL, wins
// when IDE_ALNU is "S" or TIP_DOCU is one of the listed letters, but an empty REL_EMPL falls
// through to COD_EMPL, so a missing value never blanks the identification. With TIP_DOCU "P" and
// REL_EMPL "AB12" the result is "AB12"; with REL_EMPL empty it is COD_EMPL, grouped when
// pBoFormato is true.
QString IdentEmpleado(TDtmNmRpcon& dm, bool pBoFormato) {
  TMergeRun r(dm, QString());
  const QString rel = r.RecText("REL_EMPL");
  const QString tipDocu = r.RecText("TIP_DOCU");
  static const QStringList alphanumericTypes = {"E", "P", "D", "S", "V"};
  const bool alphanumeric = r.FieldText("QryGnEmpre", "IDE_ALNU") == QLatin1String("S") ||
                            alphanumericTypes.contains(tipDocu);
  if (alphanumeric && !rel.isEmpty()) return rel;
  if (pBoFormato) return merge::GroupedWholeNumber(merge::Number(r.Rec("COD_EMPL")));
  return r.RecText("COD_EMPL");
}

// Scales the accrued variable concepts of the window to a 30-day month: each VAL_ACUM is divided
// by the days worked and multiplied by 30. With 360 days and an accrual of 3600000, the row
// contributes 3600000 / 360 * 30 = 300000.
double SueldoPromedioVariable(TDtmNmRpcon& dm) {
  TMergeRun r(dm, QString());
  const Variant codEmpl = r.Rec("COD_EMPL");
  const Variant nroCont = r.Rec("NRO_CONT");
  r.Reopen("QryMaxFecAcum", {{"P_COD_EMPR", r.Company()}, {"P_COD_EMPL", codEmpl}, {"P_NRO_CONT", nroCont}});
  const double lastAccrual = merge::DayCount(r.Field("QryMaxFecAcum", "FEC_ACUM"));
  // The window ends at the last accrual rather than today, so months without accruals after it do
  // not dilute the average. Today is the fallback when no accrual date was found.
  const double cutOff = lastAccrual > 0 ? lastAccrual : merge::Today();

  double days = 0;
  // The contract is one of the current company's: naming the company finds it by
  // its key and never mistakes it for a contract of the same number elsewhere.
  VariantArray input = {merge::Number(codEmpl), VarToStr(nroCont), VarFromDate(cutOff), int(r.Company()), 0};
  Variant output;
  QString error;
  const Variant result = r.Server().EjecutarPNmDiasTrabajados(VarFromArray(input), output, error);
  // A result of 1 means the output is not read. Days then stay 0, as they do for an empty output,
  // and the average comes out as 0 instead of raising an error.
  if (VarToInt(result) != 1) {
    const VariantArray out = VarToArray(output);
    if (!out.isEmpty()) days = merge::Number(out.first());
  }

  // Adding 1 starts the window on the day after the date AddToDate returns, so that both ends
  // passed to the query below belong to a single period.
  const double from = merge::AddToDate(-1, 'A', cutOff) + 1;
  r.Reopen("QrySueVariable", {{"P_COD_EMPR", r.Company()},
                              {"P_COD_EMPL", codEmpl},
                              {"P_NRO_CONT", nroCont},
                              {"P_FEC_INIC", VarFromDate(from)},
                              {"P_FEC_FINA", VarFromDate(cutOff)}});
  double total = 0;
  SClientDataSet& rows = r.Q("QrySueVariable");
  for (rows.First(); !rows.Eof(); rows.Next()) {
    // Guards the division below. Since days does not change inside the loop, a count of 0 skips
    // every row and the total stays 0.
    if (days == 0) continue;
    const double x = merge::Number(r.Field("QrySueVariable", "VAL_ACUM")) / days * 30;
    // Concepts of type "I" add to the average; a row with another type, or with none, is
    // subtracted.
    if (r.FieldText("QrySueVariable", "TIP_CONC") == QLatin1String("I"))
      total += x;
    else
      total -= x;
  }
  return total;
}

// Reads QryBiTexcr without opening it, so OpenJobTexts must have run for the job first. The list
// starts with a carriage return and ends each line with one: rows A and B give CR, "- A", CR, "-
// B", CR. A job without texts yields the single leading CR.
QString FuncionesCargo(TDtmNmRpcon& dm) {
  TMergeRun r(dm, QString());
  QString s(QChar(13));
  SClientDataSet& lines = r.Q("QryBiTexcr");
  for (lines.First(); !lines.Eof(); lines.Next())
    s += QStringLiteral("- ") + r.FieldText("QryBiTexcr", "LIT_TEXT") + QChar(13);
  return s;
}

namespace merge::steps {
namespace {

QString UpperTrim(const QString& s) { return Upper(Trim(s)); }

// A job title that names a driver is written "CONDUCTOR" when the company
// asks for it (digital flag Q0000084).
QString DriverJobTitle(TMergeRun& r, const QString& name) {
  // The test is on the start of the title: "Conductor de bus" becomes "CONDUCTOR", while "Auxiliar
  // conductor" keeps its text. DriverClassName is looser and matches the word anywhere.
  if (r.DriverTitlesFlag() && Upper(Trim(name)).startsWith(QLatin1String("CONDUCTOR")))
    return QStringLiteral("CONDUCTOR");
  // The name goes back as it was read; the trimming and upper case above serve the comparison
  // alone.
  return name;
}

// A payroll class or cost centre whose name mentions drivers is written
// "CONDUCTOR", whatever the flag.
QString DriverClassName(const QString& name) {
  if (Upper(Trim(name)).contains(QLatin1String("CONDUCTOR"))) return QStringLiteral("CONDUCTOR");
  return name;
}

// Used for the folio counts, where a missing value must show as "0" rather than leave a gap in the
// sentence.
QString TextOrZero(const Variant& v) {
  const QString s = TextOf(v);
  return s.isEmpty() ? QStringLiteral("0") : s;
}

}  // namespace

// IdentEmpleado builds its own run over the same data module, so it sees the same current row as
// this step.
QString codempl(TMergeRun& r) { return IdentEmpleado(r.dm, true); }
QString apeempl(TMergeRun& r) { return UpperTrim(r.RecText("APE_EMPL")); }
QString nomempl(TMergeRun& r) { return UpperTrim(r.RecText("NOM_EMPL")); }
QString mpinaci(TMergeRun& r) { return UpperTrim(r.FieldText("QryNaci", "NOM_MPIO")); }
QString mpiexpe(TMergeRun& r) { return UpperTrim(r.FieldText("QryExpe", "NOM_MPIO")); }
QString dirresi(TMergeRun& r) { return UpperTrim(r.RecText("DIR_RESI")); }
QString telresi(TMergeRun& r) { return UpperTrim(r.RecText("TEL_RESI")); }
QString nrocont(TMergeRun& r) { return Trim(r.RecText("NRO_CONT")); }

// Opens QryBiEmple2 first because the place codes for the second query come from its row. That row
// stays open for later steps such as boxmail, tracort and estcivd, which read it without opening
// it.
void OpenResidenceDepartment(TMergeRun& r) {
  r.Reopen("QryBiEmple2", {{"P_COD_EMPR", r.Rec("COD_EMPR")}, {"P_COD_EMPL", r.Rec("COD_EMPL")}});
  // Municipality and locality 0 address the row of the department itself, which is why dtoresi
  // finds the department's name in the nom_mpio field.
  r.Reopen("QryGnDivip2", {{"P_COD_PAIS", r.Field("QryBiEmple2", "pai_resi")},
                           {"P_COD_DPTO", r.Field("QryBiEmple2", "dto_resi")},
                           {"P_COD_MPIO", 0},
                           {"P_COD_LOCA", 0}});
}
QString dtoresi(TMergeRun& r) { return r.FieldText("QryGnDivip2", "nom_mpio"); }

// Reuses QryGnDivip2, replacing the department row, so dtoresi has to be read before this runs. It
// also relies on QryBiEmple2 still being open from OpenResidenceDepartment.
void OpenResidenceMunicipality(TMergeRun& r) {
  r.Reopen("QryGnDivip2", {{"P_COD_PAIS", r.Field("QryBiEmple2", "pai_resi")},
                           {"P_COD_DPTO", r.Field("QryBiEmple2", "dto_resi")},
                           {"P_COD_MPIO", r.Field("QryBiEmple2", "mpi_resi")},
                           {"P_COD_LOCA", 0}});
}
QString mpiresi(TMergeRun& r) { return r.FieldText("QryGnDivip2", "nom_mpio"); }
QString barresi(TMergeRun& r) { return r.RecText("BAR_RESI"); }

void OpenEducation(TMergeRun& r) {
  r.Reopen("QryBiEdfor", {{"P_COD_EMPR", r.Rec("COD_EMPR")}, {"P_COD_EMPL", r.RecText("COD_EMPL")}});
}
QString nomespp(TMergeRun& r) { return r.FieldText("QryBiEdfor", "NOM_ESPP"); }
QString foledfo(TMergeRun& r) { return TextOrZero(r.Field("QryBiEdfor", "FOL_EDFO")); }

// Must run before folcont and before OpenWorkCentrePlace, which takes the work centre code from
// this row.
void OpenContractRow2(TMergeRun& r) {
  r.Reopen("QryNmContr2",
           {{"P_COD_EMPR", r.Rec("COD_EMPR")}, {"P_COD_EMPL", r.Rec("COD_EMPL")}, {"P_NRO_CONT", r.Rec("NRO_CONT")}});
}
QString folcont(TMergeRun& r) { return TextOrZero(r.Field("QryNmContr2", "fol_cont")); }

// Goes from contract to work centre to place, each query feeding the next. It is the third user of
// QryGnDivip2, so mpiresi must have been read by now and nommpto must follow directly on this row.
void OpenWorkCentrePlace(TMergeRun& r) {
  r.Reopen("QryNmCentp2", {{"P_COD_EMPR", r.Rec("COD_EMPR")}, {"P_COD_CENP", r.Field("QryNmContr2", "cod_cenp")}});
  r.Reopen("QryGnDivip2", {{"P_COD_PAIS", r.Field("QryNmCentp2", "COD_PAIS")},
                           {"P_COD_DPTO", r.Field("QryNmCentp2", "COD_DPTO")},
                           {"P_COD_MPIO", r.Field("QryNmCentp2", "COD_MPIO")},
                           {"P_COD_LOCA", 0}});
}
QString nommpto(TMergeRun& r) { return r.FieldText("QryGnDivip2", "nom_mpio"); }

QString codcarn(TMergeRun& r) { return r.RecText("COD_CARG"); }
QString nomcarn(TMergeRun& r) { return DriverJobTitle(r, r.RecText("NOM_CARG")); }

void OpenJobTexts(TMergeRun& r) {
  r.Reopen("QryBiTexcr", {{"P_COD_EMPR", r.Company()}, {"P_COD_CARG", r.RecText("COD_CARG")}});
}
QString funcarg(TMergeRun& r) { return FuncionesCargo(r.dm); }

// The previous job title's code and name run under one test.
void cargant(TMergeRun& r) {
  // The flag is true when either placeholder is present, so a template with <<ncargan>> alone
  // still gets the query opened here.
  r.previousJobGroup = r.Present(QStringLiteral("<<cargant>>")) || r.Present(QStringLiteral("<<ncargan>>"));
  if (!r.previousJobGroup) return;
  r.Reopen("QryNmHicar",
           {{"P_COD_EMPR", r.Company()}, {"P_COD_EMPL", r.Rec("COD_EMPL")}, {"P_NRO_CONT", r.Rec("NRO_CONT")}});
  r.Replace(QStringLiteral("<<cargant>>"), r.FieldText("QryNmHicar", "COD_CARG"));
}
void ncargan(TMergeRun& r) {
  // Depends on cargant having run first: it sets the flag and opens QryNmHicar, and this step does
  // neither.
  if (!r.previousJobGroup) return;
  r.Replace(QStringLiteral("<<ncargan>>"), DriverJobTitle(r, r.FieldText("QryNmHicar", "NOM_CARG")));
}

QString codtnom(TMergeRun& r) { return r.RecText("COD_TNOM"); }
QString nomtnom(TMergeRun& r) { return DriverClassName(r.RecText("NOM_TNOM")); }
QString codccos(TMergeRun& r) { return r.RecText("COD_CCOS"); }
QString nomccos(TMergeRun& r) { return DriverClassName(r.RecText("NOM_CCOS")); }
// Reads the same field as nomcarn but leaves out the driver rule, so the full title is kept here
// whatever the flag says.
QString nomcarg(TMergeRun& r) { return r.RecText("NOM_CARG"); }

}  // namespace merge::steps
}  // namespace quelvo
