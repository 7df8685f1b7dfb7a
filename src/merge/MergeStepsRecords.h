#pragma once
// The step functions of the second half of the template merge: history
// tables, position and organisation, assignments and teaching contracts,
// markers, pictures, inserted tables and document switches. Same shapes as
// MergeSteps.h: value functions return a plain value, open functions open
// what a step reads, run functions do steps that replace more than one
// thing or insert rich text.
#include <functional>

#include "merge/MergeRun.h"

namespace quelvo::merge {

// The spreadsheet loader of the process screen (CargueExcel): the path of a
// workbook in, its first sheet as a rich-text table out. The screen installs
// it; without one, "<<tablaag>>" fails with the loader's own message. The
// loader is the calling thread's run's (util/RunContext.h).
using TCargueExcel = std::function<QString(const QString& pStRuta)>;
void SetCargueExcel(TCargueExcel loader);
const TCargueExcel& CargueExcelLoader();

namespace steps {

// ---- history tables (rich text) -------------------------------------------------
void hejecont(TMergeRun&);
void hmodali(TMergeRun&);
void fecmovi(TMergeRun&);
void lihicon(TMergeRun&);   // only when present
void hispror(TMergeRun&);   // only when present

// ---- position, organisation and working conditions ------------------------------
void PositionLookups(TMergeRun&);  // the twenty contract lookups, before "<<depend>>"
QString depend(TMergeRun&);
QString codinte(TMergeRun&);
QString codcenp(TMergeRun&);
QString nomcenp(TMergeRun&);
QString resnomb(TMergeRun&);
QString codesca(TMergeRun&);
QString nomesca(TMergeRun&);
QString gracarg(TMergeRun&);
QString tipsala(TMergeRun&);
QString nompnif(TMergeRun&);
QString nomunif(TMergeRun&);
QString nomcare(TMergeRun&);
QString nomopci(TMergeRun&);
QString nmbdpce(TMergeRun&);
QString nmbmce(TMergeRun&);
QString nomsubt(TMergeRun&);
QString nomalim(TMergeRun&);
QString tipcarg(TMergeRun&);
QString funpla(TMergeRun&);
QString funhpla(TMergeRun&);
QString estplan(TMergeRun&);
QString ejecont(TMergeRun&);
QString modalid(TMergeRun&);
QString jefinme(TMergeRun&);
void OpenBoss(TMergeRun&);
QString NomJefI(TMergeRun&);
void OpenTerminationContract(TMergeRun&);
QString codmdej(TMergeRun&);
void OpenTerminationReason(TMergeRun&);
QString nommdej(TMergeRun&);
QString codgtur(TMergeRun&);
QString Nomturn(TMergeRun&);
void nomniv7(TMergeRun&);  // starts the level walk, then level 7
void nomniv6(TMergeRun&);
void nomniv5(TMergeRun&);
void nomniv4(TMergeRun&);
void nomniv3(TMergeRun&);
void nomniv2(TMergeRun&);
void nomniv1(TMergeRun&);
QString codare2(TMergeRun&);
QString nomarea(TMergeRun&);

// ---- assignment, teaching contract and schedule -----------------------------------
void AssignmentLookup(TMergeRun&);  // before "<<Fecienc>>"
QString Fecienc(TMergeRun&);
QString Fecfenc(TMergeRun&);
QString codcarr(TMergeRun&);
QString nomcarr(TMergeRun&);
QString gracaen(TMergeRun&);
QString suebasr(TMergeRun&);
QString codcaen(TMergeRun&);
QString suebaenc(TMergeRun&);
void TeachingLookups(TMergeRun&);  // before "<<Codcado>>"
QString Codcado(TMergeRun&);
QString Horsema(TMergeRun&);
QString Peracad(TMergeRun&);
QString codcent(TMergeRun&);
QString codarea(TMergeRun&);
QString coddpto(TMergeRun&);
void ScheduleLookups(TMergeRun&);  // before "<<CODASIG>>"
QString CODASIG(TMergeRun&);
QString HINDIUR(TMergeRun&);
QString HFIDIUR(TMergeRun&);
QString INTDIUR(TMergeRun&);
QString HINNOCT(TMergeRun&);
QString HFINOCT(TMergeRun&);
QString INTNOCT(TMergeRun&);
QString CODGRUP(TMergeRun&);
QString DIASEMA(TMergeRun&);
QString HORCONT(TMergeRun&);
QString NUMSEME(TMergeRun&);
QString CODSUBG(TMergeRun&);
QString NOMJORN(TMergeRun&);

// ---- markers, pictures, inserted tables and document switches ---------------------
QString neginic(TMergeRun&);
QString negfina(TMergeRun&);
void docadic(TMergeRun&);  // the additional document: steps of "<<nomadic>>" and "<<nroadic>>" included
void nomadic(TMergeRun&);  // run inside docadic; alone it leaves its placeholder
void nroadic(TMergeRun&);
void imageng(TMergeRun&);  // picture paths: only when present, written unescaped
void imageag(TMergeRun&);
void imfir1g(TMergeRun&);
void imfir2g(TMergeRun&);
QString mraguag(TMergeRun&);
QString dotcion(TMergeRun&);
QString itemchk(TMergeRun&);
void codcont(TMergeRun&);
void nomcont(TMergeRun&);
void valcont(TMergeRun&);
void conpagE(TMergeRun&);  // tests both page-number markers, then removes both
void conpagP(TMergeRun&);  // done inside conpagE
void tablaag(TMergeRun&);  // only when present

}  // namespace steps
}  // namespace quelvo::merge
