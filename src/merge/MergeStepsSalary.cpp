// Salary, fixed-concept, average and protocol-amount placeholders, in
// figures and in words.
#include <cmath>

#include "merge/MergeRun.h"
#include "merge/MergeSteps.h"
#include "merge/MergeText.h"
#include "merge/MergeValues.h"

namespace quelvo::merge::steps {
namespace {

double Rec(TMergeRun& r, const char* field) { return Number(r.Rec(field)); }
double BasicSalary(TMergeRun& r) { return Rec(r, "SUE_BASI"); }
double Fixed1(TMergeRun& r) { return Rec(r, "CON_FIJ1"); }

// The variable-pay average, floored at the legal minimum salary.
double FlooredAverage(TMergeRun& r) {
  const double minimum = Number(r.Field("QryNmParam", "SAL_MINL"));
  return minimum > r.variablePay ? minimum : r.variablePay;
}

// The pay average the application server computes for the contract row,
// asked once a contract visit (the body and the salary text of a document
// show the same figure); a failed call counts as 0, it is not an error of
// the merge.
double ServerPayAverage(TMergeRun& r) {
  VariantArray input = {int(r.Company()), Number(r.Field("QryNmContr", "COD_EMPL")),
                        r.FieldText("QryNmContr", "NRO_CONT")};
  const QString key = QStringLiteral("CalcularSueldoPromedio2/%1/%2/%3")
                          .arg(VarToStr(input[0]), VarToStr(input[1]), VarToStr(input[2]));
  return r.OncePerVisit(key, [&] {
    VariantArray output;
    QString error;
    if (r.Server().ExecRemoteFunction(QStringLiteral("CalcularSueldoPromedio2"), input, output, error) != 0) return 0.0;
    return output.isEmpty() ? 0.0 : Number(output.first());
  });
}

// Halves to the even neighbour.
double RoundHalfEven(double v) { return std::nearbyint(v); }

}  // namespace

QString suebasi(TMergeRun& r) { return Money(BasicSalary(r)); }
QString sbasitx(TMergeRun& r) { return Words(r, BasicSalary(r)); }
QString sbasant(TMergeRun& r) { return Money(Rec(r, "SUE_ANTE")); }
QString sbanttx(TMergeRun& r) { return Words(r, Rec(r, "SUE_ANTE")); }
QString suefijo(TMergeRun& r) { return Money(Fixed1(r) + BasicSalary(r)); }
QString sfijotx(TMergeRun& r) { return Words(r, Fixed1(r) + BasicSalary(r)); }
QString sueprom(TMergeRun& r) { return Money(FlooredAverage(r)); }
QString spromtx(TMergeRun& r) { return Words(r, FlooredAverage(r)); }
QString slrpmen(TMergeRun& r) { return Money(Fixed1(r) + BasicSalary(r) + r.variablePay); }
QString slrpmtx(TMergeRun& r) { return Words(r, Fixed1(r) + BasicSalary(r) + r.variablePay); }
QString confij1(TMergeRun& r) { return Money(Fixed1(r)); }
QString cnfj1tx(TMergeRun& r) { return Words(r, Fixed1(r)); }
QString cnfij1a(TMergeRun& r) { return Money(Rec(r, "ANT_FIJ1")); }
QString cfj1atx(TMergeRun& r) { return Words(r, Rec(r, "ANT_FIJ1")); }
QString confij2(TMergeRun& r) { return Money(Rec(r, "CON_FIJ2")); }
QString cnfj2tx(TMergeRun& r) { return Words(r, Rec(r, "CON_FIJ2")); }
QString confij3(TMergeRun& r) { return Money(Rec(r, "CON_FIJ3")); }
QString cnfj3tx(TMergeRun& r) { return Words(r, Rec(r, "CON_FIJ3")); }
QString subtran(TMergeRun& r) { return Money(Number(r.Field("QryNmParam", "SUB_TRAN"))); }

QString totconf(TMergeRun& r) {
  return GeneralNumber(Number(r.detail.Value("CON_FIJ1")) + Number(r.detail.Value("CON_FIJ2")) +
                       Number(r.detail.Value("CON_FIJ3")));
}

// The protocol marker names the protocol whose instalment the template
// shows; the marker itself leaves the document.
void ProPago(TMergeRun& r) {
  const QString name = QStringLiteral("<<ProPago");
  if (!r.Present(name)) return;
  const auto code = ReadCodedMarker(r.Text(), name);
  if (!code) return;
  r.protocolCode = *code;
  r.Replace(CodedMarker(name, *code), QString());
}

QString provalc(TMergeRun& r) {
  r.protocolValueText.clear();
  if (r.protocolCode.isEmpty()) return QString();
  r.Reopen("QryNmProto", {{"P_COD_EMPR", r.Company()}, {"P_COD_PROT", WholeNumberOf(r.protocolCode)}});
  r.Reopen("QryNmNoved", {{"P_COD_EMPR", r.Company()},
                          {"P_COD_CONC", r.Field("QryNmProto", "COD_CONC")},
                          {"P_COD_EMPL", r.Rec("COD_EMPL")}});
  const double instalment = Number(r.Field("QryNmNoved", "VAL_CUOT"));
  r.protocolValue = instalment;
  r.protocolValueText = instalment != 0 ? TextOf(r.Field("QryNmNoved", "VAL_CUOT")) : QStringLiteral("0");
  return FormatNumber(QStringLiteral("$ #,##0.00"), instalment);
}

QString pronomc(TMergeRun& r) {
  return Words(r, r.protocolValueText.isEmpty() ? 0.0 : r.protocolValue);
}

void ServerAverage(TMergeRun& r) { r.serverAverage = RoundHalfEven(ServerPayAverage(r)); }
QString provari(TMergeRun& r) { return Money(r.serverAverage); }
QString monescr(TMergeRun& r) { return Words0(std::trunc(r.serverAverage)); }
QString prosuel(TMergeRun& r) { return Money(RoundHalfEven(ServerPayAverage(r) * 12)); }

}  // namespace quelvo::merge::steps
