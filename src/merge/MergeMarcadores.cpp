// Markers, pictures, inserted tables and document switches of the template
// merge: bold markers for the report's text objects, the additional
// document, the picture paths that the document assembly turns into
// pictures, the coded contract-variable markers, the page-number switches
// and the spreadsheet table.
#include "contracts/DNmRpcon.h"
#include "merge/MergeRun.h"
#include "merge/MergeStepState.h"
#include "merge/MergeStepsRecords.h"
#include "merge/MergeText.h"
#include "merge/MergeValues.h"
#include "util/RunContext.h"

namespace quelvo::merge {
namespace {

// The spreadsheet loader of the calling thread's run (util/RunContext.h).
struct TLoaderSlot {
  TCargueExcel loader;
};
TCargueExcel& Loader() { return TRunContext::Active().State<TLoaderSlot>().loader; }

// Whether the additional-document marker was read in this merge: only then
// do its name and number placeholders take values.
struct TDocument {
  bool read = false;
};

TDocument& Document(TMergeRun& r) { return StepState<TDocument>(r); }

// A picture path is a marker for the document assembly. It is written as
// any plain value (escaped, 7-bit), which is the form the picture search
// (richtext::ReplaceRTFStringWithJPGOrPNGImage) looks for, so a path with
// "\", a brace or an accent cannot break the document or be missed.
void PicturePath(TMergeRun& r, const char* placeholder, const char* field) {
  const QString ph = QString::fromLatin1(placeholder);
  if (r.Present(ph)) r.Replace(ph, r.FieldText("QryNmPacnt", field));
}

// One kind of coded marker: as many rounds as markers counted before the
// first round, plus one; each round replaces every occurrence of the first
// marker found.
template <class Value>
void CodedMarkers(TMergeRun& r, const QString& kind, Value value) {
  const int n = CountStr(kind, r.Text());
  for (int round = 0; round <= n; ++round) {
    if (!r.Present(kind)) continue;
    const std::optional<QString> code = ReadCodedMarker(r.Text(), kind);
    if (!code) continue;  // malformed: left as written
    r.Replace(CodedMarker(kind, *code), value(*code));
  }
}

const QString kYes = QStringLiteral("S");

}  // namespace

void SetCargueExcel(TCargueExcel loader) { Loader() = std::move(loader); }
const TCargueExcel& CargueExcelLoader() { return Loader(); }

namespace steps {

QString neginic(TMergeRun&) { return QStringLiteral("<b>"); }
QString negfina(TMergeRun&) { return QStringLiteral("</b>"); }

void docadic(TMergeRun& r) {
  TDocument& d = Document(r);
  d.read = false;
  const QString kind = QStringLiteral("<<docadic");
  if (!r.Present(kind)) return;
  const std::optional<QString> code = ReadCodedMarker(r.Text(), kind);
  if (!code) return;  // malformed: left as written
  r.Replace(CodedMarker(kind, *code), QString());
  r.Reopen("QryBiDocum", {{"P_COD_EMPR", r.Company()}, {"P_COD_DOCU", WholeNumberOf(*code)}});
  d.read = true;
  r.Replace(QStringLiteral("<<nomadic>>"), r.FieldText("QryBiDocum", "NOM_DOCU"));
  r.Replace(QStringLiteral("<<nroadic>>"), r.FieldText("QryBiDocum", "COD_DOCU"));
}
// Both are replaced by docadic, which reads the document they name.
void nomadic(TMergeRun&) {}
void nroadic(TMergeRun&) {}

void imageng(TMergeRun& r) { PicturePath(r, "<<imageng>>", "RUT_LOGO"); }
void imageag(TMergeRun& r) { PicturePath(r, "<<imageag>>", "RUT_ADIC"); }
void imfir1g(TMergeRun& r) { PicturePath(r, "<<imfir1g>>", "RUT_FIR1"); }
void imfir2g(TMergeRun& r) { PicturePath(r, "<<imfir2g>>", "RUT_FIR2"); }
QString mraguag(TMergeRun&) { return QString(); }
QString dotcion(TMergeRun&) { return QString(); }
QString itemchk(TMergeRun&) { return QString(); }

void codcont(TMergeRun& r) {
  CodedMarkers(r, QStringLiteral("<<codcont"), [](const QString&) { return QString(); });
}
void nomcont(TMergeRun& r) {
  CodedMarkers(r, QStringLiteral("<<nomcont"), [](const QString& code) { return code; });
}
void valcont(TMergeRun& r) {
  CodedMarkers(r, QStringLiteral("<<valcont"), [&r](const QString& code) {
    r.Reopen("QryNmDecon", {{"P_COD_EMPR", r.Rec("COD_EMPR")},
                            {"P_COD_EMPL", r.Rec("COD_EMPL")},
                            {"P_NRO_CONT", r.Rec("NRO_CONT")},
                            {"P_COD_VARI", code}});
    return r.FieldText("QryNmDecon", "VAL_VARI");
  });
}

void conpagE(TMergeRun& r) {
  const QString e = QStringLiteral("<<conpagE>>");
  const QString p = QStringLiteral("<<conpagP>>");
  if (r.Present(e)) r.dm.gStconpagE = kYes;
  if (r.Present(p)) r.dm.gStconpagP = kYes;
  r.Replace(e, QString());
  r.Replace(p, QString());
}
void conpagP(TMergeRun&) {}  // tested and removed together with "<<conpagE>>"

void tablaag(TMergeRun& r) {
  const QString ph = QStringLiteral("<<tablaag>>");
  if (!r.Present(ph)) return;
  const QString path = r.FieldText("CdsCuepoRpt", "RUT_TABL");
  // A template without a spreadsheet gets no table, as the loader answers
  // for an empty path; only a spreadsheet to read needs the loader.
  if (path.isEmpty()) {
    r.ReplaceRich(ph, QString());
    return;
  }
  const TCargueExcel& loader = Loader();
  if (!loader)
    throw EDtmNmRpconError(QStringLiteral("No se Puede Leer el Archivo: la pantalla de proceso no está disponible "
                                          "para cargar la tabla de Excel."));
  r.ReplaceRich(ph, loader(path));
}

}  // namespace steps
}  // namespace quelvo::merge
