#pragma once
// The step functions of the template merge, by area. Each value function
// returns the plain value of its placeholder; each open function opens the
// queries its step reads; each run function does a step that replaces more
// than one thing. The order in which they run is the table in MergeEngine.cpp.
#include "contracts/MergeRun.h"

namespace quelvo::merge::steps {

// ---- employee, residence, job and payroll class --------------------------
QString codempl(TMergeRun&);
QString apeempl(TMergeRun&);
QString nomempl(TMergeRun&);
QString mpinaci(TMergeRun&);
QString mpiexpe(TMergeRun&);
QString dirresi(TMergeRun&);
QString telresi(TMergeRun&);
QString nrocont(TMergeRun&);
void OpenResidenceDepartment(TMergeRun&);
QString dtoresi(TMergeRun&);
void OpenResidenceMunicipality(TMergeRun&);
QString mpiresi(TMergeRun&);
QString barresi(TMergeRun&);
void OpenEducation(TMergeRun&);
QString nomespp(TMergeRun&);
QString foledfo(TMergeRun&);
void OpenContractRow2(TMergeRun&);
QString folcont(TMergeRun&);
void OpenWorkCentrePlace(TMergeRun&);
QString nommpto(TMergeRun&);
QString codcarn(TMergeRun&);
QString nomcarn(TMergeRun&);
void OpenJobTexts(TMergeRun&);
QString funcarg(TMergeRun&);
void cargant(TMergeRun&);
void ncargan(TMergeRun&);
QString codtnom(TMergeRun&);
QString nomtnom(TMergeRun&);
QString codccos(TMergeRun&);
QString nomccos(TMergeRun&);
QString nomcarg(TMergeRun&);

// ---- salaries and amounts ------------------------------------------------
QString suebasi(TMergeRun&);
QString sbasitx(TMergeRun&);
QString sbasant(TMergeRun&);
QString sbanttx(TMergeRun&);
QString suefijo(TMergeRun&);
QString sfijotx(TMergeRun&);
QString sueprom(TMergeRun&);
QString spromtx(TMergeRun&);
QString slrpmen(TMergeRun&);
QString slrpmtx(TMergeRun&);
QString confij1(TMergeRun&);
QString cnfj1tx(TMergeRun&);
QString cnfij1a(TMergeRun&);
QString cfj1atx(TMergeRun&);
QString confij2(TMergeRun&);
QString cnfj2tx(TMergeRun&);
QString confij3(TMergeRun&);
QString cnfj3tx(TMergeRun&);
QString subtran(TMergeRun&);
QString totconf(TMergeRun&);
void ProPago(TMergeRun&);
QString provalc(TMergeRun&);
QString pronomc(TMergeRun&);
void ServerAverage(TMergeRun&);
QString provari(TMergeRun&);
QString monescr(TMergeRun&);
QString prosuel(TMergeRun&);

// ---- dates, company and signatory ------------------------------------------
QString fecsuel(TMergeRun&);
QString fecnfj1(TMergeRun&);
QString fecnfj2(TMergeRun&);
QString fecnfj3(TMergeRun&);
void OpenExtensions(TMergeRun&);
QString secpror(TMergeRun&);
QString fecvean(TMergeRun&);
QString fecinic(TMergeRun&);
QString fecfina(TMergeRun&);
QString fcpepru(TMergeRun&);
QString nitempr(TMergeRun&);
QString nomempr(TMergeRun&);
QString telempr(TMergeRun&);
QString dirempr(TMergeRun&);
QString ntempus(TMergeRun&);
QString emprusu(TMergeRun&);
QString tlempus(TMergeRun&);
QString drempus(TMergeRun&);
QString fecsist(TMergeRun&);
QString fcsistx(TMergeRun&);
QString fecfirm(TMergeRun&);
QString fcingrc(TMergeRun&);
QString fcingtx(TMergeRun&);
QString fcdejac(TMergeRun&);
QString fcdejtx(TMergeRun&);
void ReadExpiryFlag(TMergeRun&);
QString fcvencc(TMergeRun&);
QString fcventx(TMergeRun&);
void fecnvac(TMergeRun&);
void feccau1(TMergeRun&);
void feccau2(TMergeRun&);
void fecdis1(TMergeRun&);
void fecdis2(TMergeRun&);
void fecregr(TMergeRun&);
void diapagt(TMergeRun&);
QString fecnomb(TMergeRun&);
QString fecanti(TMergeRun&);
QString fecieps(TMergeRun&);
QString feciarp(TMergeRun&);
QString Fecrevi(TMergeRun&);
QString fecingr(TMergeRun&);
QString fcpeptx(TMergeRun&);
QString fecnaci(TMergeRun&);
QString fecactu(TMergeRun&);
QString fecexpe(TMergeRun&);
QString fecevec(TMergeRun&);
QString fecrvec(TMergeRun&);
QString fecrets(TMergeRun&);
QString fecints(TMergeRun&);
QString feccomp(TMergeRun&);

// ---- position and organisation --------------------------------------------
void ContractLookups(TMergeRun&);

// ---- contract types, family, drivers, entities, personal and bank data -------
QString tipcont(TMergeRun&);
void OpenContractRow(TMergeRun&);
QString tipcnfj(TMergeRun&);
void FamilyLookup(TMergeRun&);
QString codpare(TMergeRun&);
QString nompare(TMergeRun&);
QString tipctor(TMergeRun&);
QString tpctran(TMergeRun&);
QString codsbas(TMergeRun&);
QString nomsbas(TMergeRun&);
QString cdsbasa(TMergeRun&);
QString nmsbasa(TMergeRun&);
QString vehplac(TMergeRun&);
QString vehnint(TMergeRun&);
QString ideprop(TMergeRun&);
QString nomprop(TMergeRun&);
QString ideproa(TMergeRun&);
QString nomproa(TMergeRun&);
QString vhplaca(TMergeRun&);
QString vhninta(TMergeRun&);
QString codgafi(TMergeRun&);
QString nomgafi(TMergeRun&);
QString cdgafia(TMergeRun&);
QString nmgafia(TMergeRun&);
void OpenEps(TMergeRun&);
void OpenAfp(TMergeRun&);
void OpenAfc(TMergeRun&);
void OpenArp(TMergeRun&);
void OpenCcf(TMergeRun&);
QString EntityName(TMergeRun&);
void PersonalLookups(TMergeRun&);
QString estcivi(TMergeRun&);
QString Tipdocu(TMergeRun&);
QString lugexpe(TMergeRun&);
QString grusang(TMergeRun&);
QString facsang(TMergeRun&);
QString lugresi(TMergeRun&);
QString boxmail(TMergeRun&);
QString eeemail(TMergeRun&);
QString telmovi(TMergeRun&);
void BankLookup(TMergeRun&);
QString nombanc(TMergeRun&);
QString sucbanc(TMergeRun&);
QString numcueb(TMergeRun&);
QString clacuba(TMergeRun&);
QString tracort(TMergeRun&);
QString estcivd(TMergeRun&);
QString dctalfa(TMergeRun&);

}  // namespace quelvo::merge::steps
