// The merge sequence: one table, read top to bottom, is the whole order of
// the template merge. A row is a step (its number, the placeholder as the
// templates write it, when it runs, the queries it opens and its value) or a
// lookup that runs on every merge between two steps. Steps that other
// modules of the merge build later stand in their places as Pending rows,
// which leave their placeholder unchanged, so the order never moves.
#include "contracts/MergeEngine.h"

#include "contracts/MergeRun.h"
#include "contracts/MergeSteps.h"
#include "contracts/MergeText.h"

namespace quelvo {
namespace merge {
namespace {

using namespace steps;
using Value = QString (*)(TMergeRun&);
using Open = void (*)(TMergeRun&);
using Run = void (*)(TMergeRun&);

constexpr TMergeRow Step(int n, const char16_t* ph, Value value, Open open = nullptr) {
  return {n, ph, TWhen::Always, open, value, nullptr};
}
constexpr TMergeRow IfPresent(int n, const char16_t* ph, Value value, Open open = nullptr) {
  return {n, ph, TWhen::Present, open, value, nullptr};
}
constexpr TMergeRow IfPresentAnyCase(int n, const char16_t* ph, Value value) {
  return {n, ph, TWhen::PresentAnyCase, nullptr, value, nullptr};
}
constexpr TMergeRow Own(int n, const char16_t* ph, Run run) {
  return {n, ph, TWhen::Own, nullptr, nullptr, run};
}
constexpr TMergeRow Pending(int n, const char16_t* ph) {
  return {n, ph, TWhen::Pending, nullptr, nullptr, nullptr};
}
constexpr TMergeRow Lookup(Run run) {
  return {0, u"", TWhen::Lookup, nullptr, nullptr, run};
}

const QVector<TMergeRow> kSequence = {
    // employee identity, residence and contract number
    Step(1, u"<<codempl>>", codempl),
    Step(2, u"<<apeempl>>", apeempl),
    Step(3, u"<<nomempl>>", nomempl),
    Step(4, u"<<mpinaci>>", mpinaci),
    Step(5, u"<<mpiexpe>>", mpiexpe),
    Step(6, u"<<dirresi>>", dirresi),
    Step(7, u"<<telresi>>", telresi),
    Step(8, u"<<nrocont>>", nrocont),
    // contract type names; the contract row is reopened for the subtype
    Step(9, u"<<tipcont>>", tipcont),
    Step(10, u"<<tipcnfj>>", tipcnfj, OpenContractRow),
    // residence places, education and folios
    Step(11, u"<<dtoresi>>", dtoresi, OpenResidenceDepartment),
    Step(12, u"<<mpiresi>>", mpiresi, OpenResidenceMunicipality),
    Step(13, u"<<barresi>>", barresi),
    Step(14, u"<<nomespp>>", nomespp, OpenEducation),
    Step(15, u"<<foledfo>>", foledfo),
    Step(16, u"<<folcont>>", folcont, OpenContractRow2),
    // salary-change dates and the latest extension
    Step(17, u"<<fecsuel>>", fecsuel),
    Step(18, u"<<fecnfj1>>", fecnfj1),
    Step(19, u"<<fecnfj2>>", fecnfj2),
    Step(20, u"<<fecnfj3>>", fecnfj3),
    Step(21, u"<<secpror>>", secpror, OpenExtensions),
    Step(22, u"<<fecvean>>", fecvean),
    Step(23, u"<<fecinic>>", fecinic),
    Step(24, u"<<fecfina>>", fecfina),
    Step(25, u"<<nommpto>>", nommpto, OpenWorkCentrePlace),
    Step(26, u"<<fcpepru>>", fcpepru),
    // salaries and fixed concepts
    Step(27, u"<<suebasi>>", suebasi),
    Step(28, u"<<sbasitx>>", sbasitx),
    Step(29, u"<<sbasant>>", sbasant),
    Step(30, u"<<sbanttx>>", sbanttx),
    Step(31, u"<<suefijo>>", suefijo),
    Step(32, u"<<sfijotx>>", sfijotx),
    IfPresentAnyCase(33, u"<<sueprom>>", sueprom),
    IfPresentAnyCase(34, u"<<spromtx>>", spromtx),
    Step(35, u"<<slrpmen>>", slrpmen),
    Step(36, u"<<slrpmtx>>", slrpmtx),
    Step(37, u"<<confij1>>", confij1),
    Step(38, u"<<cnfj1tx>>", cnfj1tx),
    Step(39, u"<<cnfij1a>>", cnfij1a),
    Step(40, u"<<cfj1atx>>", cfj1atx),
    Step(41, u"<<confij2>>", confij2),
    Step(42, u"<<cnfj2tx>>", cnfj2tx),
    Step(43, u"<<confij3>>", confij3),
    Step(44, u"<<cnfj3tx>>", cnfj3tx),
    Step(45, u"<<subtran>>", subtran),
    // job title, previous job title, payroll class and cost centre
    Step(46, u"<<codcarn>>", codcarn),
    Step(47, u"<<nomcarn>>", nomcarn),
    IfPresent(48, u"<<funcarg>>", funcarg, OpenJobTexts),
    Own(49, u"<<cargant>>", cargant),
    Own(50, u"<<ncargan>>", ncargan),
    Step(51, u"<<codtnom>>", codtnom),
    Step(52, u"<<nomtnom>>", nomtnom),
    Step(53, u"<<codccos>>", codccos),
    Step(54, u"<<nomccos>>", nomccos),
    // company and user company
    Step(55, u"<<nitempr>>", nitempr),
    Step(56, u"<<nomempr>>", nomempr),
    Step(57, u"<<telempr>>", telempr),
    Step(58, u"<<dirempr>>", dirempr),
    Step(59, u"<<ntempus>>", ntempus),
    Step(60, u"<<emprusu>>", emprusu),
    Step(61, u"<<tlempus>>", tlempus),
    Step(62, u"<<drempus>>", drempus),
    // today, start, change of state and expiry
    Step(63, u"<<fecsist>>", fecsist),
    Step(64, u"<<fcsistx>>", fcsistx),
    Step(65, u"<<fecfirm>>", fecfirm),
    Step(66, u"<<fcingrc>>", fcingrc),
    Step(67, u"<<fcingtx>>", fcingtx),
    Step(68, u"<<fcdejac>>", fcdejac),
    Step(69, u"<<fcdejtx>>", fcdejtx),
    Step(70, u"<<fcvencc>>", fcvencc, ReadExpiryFlag),
    Step(71, u"<<fcventx>>", fcventx),
    // family relationship and driver data
    Step(72, u"<<codpare>>", codpare, FamilyLookup),
    Step(73, u"<<nompare>>", nompare),
    Step(74, u"<<tipctor>>", tipctor),
    Step(75, u"<<tpctran>>", tpctran),
    Step(76, u"<<codsbas>>", codsbas),
    Step(77, u"<<nomsbas>>", nomsbas),
    Step(78, u"<<cdsbasa>>", cdsbasa),
    Step(79, u"<<nmsbasa>>", nmsbasa),
    Step(80, u"<<vehplac>>", vehplac),
    Step(81, u"<<vehnint>>", vehnint),
    Step(82, u"<<ideprop>>", ideprop),
    Step(83, u"<<nomprop>>", nomprop),
    Step(84, u"<<ideproa>>", ideproa),
    Step(85, u"<<nomproa>>", nomproa),
    Step(86, u"<<vhplaca>>", vhplaca),
    Step(87, u"<<vhninta>>", vhninta),
    Step(88, u"<<codgafi>>", codgafi),
    Step(89, u"<<nomgafi>>", nomgafi),
    Step(90, u"<<cdgafia>>", cdgafia),
    Step(91, u"<<nmgafia>>", nmgafia),
    // social-security entities
    IfPresent(92, u"<<epsenti>>", EntityName, OpenEps),
    IfPresent(93, u"<<afpenti>>", EntityName, OpenAfp),
    IfPresent(94, u"<<afcenti>>", EntityName, OpenAfc),
    IfPresent(95, u"<<arpenti>>", EntityName, OpenArp),
    IfPresent(96, u"<<ccfenti>>", EntityName, OpenCcf),
    // vacation group: runs as a whole when any of its placeholders is present
    Own(97, u"<<fecnvac>>", fecnvac),
    Own(98, u"<<feccau1>>", feccau1),
    Own(99, u"<<feccau2>>", feccau2),
    Own(100, u"<<fecdis1>>", fecdis1),
    Own(101, u"<<fecdis2>>", fecdis2),
    Own(102, u"<<fecregr>>", fecregr),
    Own(103, u"<<diapagt>>", diapagt),
    // position and organisation
    Lookup(ContractLookups),
    Pending(104, u"<<depend>>"),
    Pending(105, u"<<codinte>>"),
    Pending(106, u"<<codcenp>>"),
    Pending(107, u"<<nomcenp>>"),
    Step(108, u"<<fecnomb>>", fecnomb),
    Pending(109, u"<<resnomb>>"),
    Step(110, u"<<fecanti>>", fecanti),
    Pending(111, u"<<codesca>>"),
    Pending(112, u"<<nomesca>>"),
    Pending(113, u"<<gracarg>>"),
    Pending(114, u"<<tipsala>>"),
    Pending(115, u"<<nompnif>>"),
    Pending(116, u"<<nomunif>>"),
    Step(117, u"<<fecieps>>", fecieps),
    Step(118, u"<<feciarp>>", feciarp),
    Pending(119, u"<<nomcare>>"),
    Pending(120, u"<<nomopci>>"),
    Pending(121, u"<<nmbdpce>>"),
    Pending(122, u"<<nmbmce>>"),
    Step(123, u"<<totconf>>", totconf),
    Step(124, u"<<Fecrevi>>", Fecrevi),
    Pending(125, u"<<nomsubt>>"),
    Pending(126, u"<<nomalim>>"),
    Pending(127, u"<<tipcarg>>"),
    Pending(128, u"<<funpla>>"),
    Pending(129, u"<<funhpla>>"),
    Pending(130, u"<<estplan>>"),
    Pending(131, u"<<ejecont>>"),
    Pending(132, u"<<modalid>>"),
    Pending(133, u"<<jefinme>>"),
    Pending(134, u"<<NomJefI>>"),
    Pending(135, u"<<codmdej>>"),
    Pending(136, u"<<nommdej>>"),
    Pending(137, u"<<codgtur>>"),
    Pending(138, u"<<Nomturn>>"),
    Step(139, u"<<nomcarg>>", nomcarg),
    Step(140, u"<<fecingr>>", fecingr),
    // history tables
    Pending(141, u"<<hejecont>>"),
    Pending(142, u"<<hmodali>>"),
    Pending(143, u"<<fecmovi>>"),
    // trial period, birth and personal data
    Step(144, u"<<fcpeptx>>", fcpeptx),
    Lookup(PersonalLookups),
    Step(145, u"<<fecnaci>>", fecnaci),
    Step(146, u"<<estcivi>>", estcivi),
    Step(147, u"<<Tipdocu>>", Tipdocu),
    Step(148, u"<<lugexpe>>", lugexpe),
    Step(149, u"<<grusang>>", grusang),
    Step(150, u"<<facsang>>", facsang),
    // temporary assignment
    Pending(151, u"<<Fecienc>>"),
    Pending(152, u"<<Fecfenc>>"),
    Pending(153, u"<<codcarr>>"),
    Pending(154, u"<<nomcarr>>"),
    Pending(155, u"<<gracaen>>"),
    Pending(156, u"<<suebasr>>"),
    Pending(157, u"<<codcaen>>"),
    Pending(158, u"<<suebaenc>>"),
    Step(159, u"<<fecactu>>", fecactu),
    Step(160, u"<<fecexpe>>", fecexpe),
    // bold markers
    Pending(161, u"<<neginic>>"),
    Pending(162, u"<<negfina>>"),
    // teaching contract and schedule
    Pending(163, u"<<Codcado>>"),
    Pending(164, u"<<Horsema>>"),
    Pending(165, u"<<Peracad>>"),
    Pending(166, u"<<codcent>>"),
    Pending(167, u"<<codarea>>"),
    Pending(168, u"<<coddpto>>"),
    Pending(169, u"<<CODASIG>>"),
    Pending(170, u"<<HINDIUR>>"),
    Pending(171, u"<<HFIDIUR>>"),
    Pending(172, u"<<INTDIUR>>"),
    Pending(173, u"<<HINNOCT>>"),
    Pending(174, u"<<HFINOCT>>"),
    Pending(175, u"<<INTNOCT>>"),
    Pending(176, u"<<CODGRUP>>"),
    Pending(177, u"<<DIASEMA>>"),
    Pending(178, u"<<HORCONT>>"),
    Pending(179, u"<<NUMSEME>>"),
    Pending(180, u"<<CODSUBG>>"),
    Pending(181, u"<<NOMJORN>>"),
    // additional document, pictures and switches
    Pending(182, u"<<docadic"),
    Pending(183, u"<<nomadic>>"),
    Pending(184, u"<<nroadic>>"),
    Pending(185, u"<<imageng>>"),
    Pending(186, u"<<imageag>>"),
    Pending(187, u"<<imfir1g>>"),
    Pending(188, u"<<imfir2g>>"),
    Pending(189, u"<<mraguag>>"),
    Pending(190, u"<<dotcion>>"),
    Pending(191, u"<<itemchk>>"),
    IfPresent(192, u"<<lugresi>>", lugresi),
    // organisational levels
    Pending(193, u"<<nomniv7>>"),
    Pending(194, u"<<nomniv6>>"),
    Pending(195, u"<<nomniv5>>"),
    Pending(196, u"<<nomniv4>>"),
    Pending(197, u"<<nomniv3>>"),
    Pending(198, u"<<nomniv2>>"),
    Pending(199, u"<<nomniv1>>"),
    // protocol amounts
    Own(200, u"<<ProPago", ProPago),
    IfPresent(201, u"<<provalc>>", provalc),
    IfPresent(202, u"<<pronomc>>", pronomc),
    // contract variables, page numbers and spreadsheet table
    Pending(203, u"<<codcont"),
    Pending(204, u"<<nomcont"),
    Pending(205, u"<<valcont"),
    Pending(206, u"<<conpagE>>"),
    Pending(207, u"<<conpagP>>"),
    Pending(208, u"<<tablaag>>"),
    // expiry-notice dates
    IfPresent(209, u"<<fecevec>>", fecevec),
    IfPresent(210, u"<<fecrvec>>", fecrvec),
    // area
    Pending(211, u"<<codare2>>"),
    Pending(212, u"<<nomarea>>"),
    // mail addresses and mobile telephone
    IfPresent(213, u"<<boxmail>>", boxmail),
    IfPresent(214, u"<<eeemail>>", eeemail),
    IfPresent(215, u"<<telmovi>>", telmovi),
    // server average of pay
    Lookup(ServerAverage),
    IfPresent(216, u"<<provari>>", provari),
    IfPresent(217, u"<<monescr>>", monescr),
    // bank account
    Lookup(BankLookup),
    IfPresent(218, u"<<nombanc>>", nombanc),
    IfPresent(219, u"<<sucbanc>>", sucbanc),
    IfPresent(220, u"<<numcueb>>", numcueb),
    IfPresent(221, u"<<clacuba>>", clacuba),
    // end and start of the contract in words
    IfPresent(222, u"<<fecrets>>", fecrets),
    IfPresent(223, u"<<fecints>>", fecints),
    Pending(224, u"<<lihicon>>"),
    IfPresent(225, u"<<tracort>>", tracort),
    IfPresent(226, u"<<feccomp>>", feccomp),
    IfPresent(227, u"<<estcivd>>", estcivd),
    IfPresent(228, u"<<prosuel>>", prosuel),
    IfPresent(229, u"<<dctalfa>>", dctalfa),
    Pending(230, u"<<hispror>>"),
};

bool Runs(const TMergeRun& r, const TMergeRow& row) {
  const QString ph = QString::fromUtf16(row.placeholder);
  switch (row.when) {
    case TWhen::Present: return Contains(r.text, ph);
    case TWhen::PresentAnyCase: return ContainsAnyCase(r.text, ph);
    case TWhen::Pending: return false;
    default: return true;
  }
}

}  // namespace

const QVector<TMergeRow>& MergeSequence() { return kSequence; }

}  // namespace merge

QString CuerpoReporte(TDtmNmRpcon& dm, const QString& pStTexto) {
  merge::TMergeRun r(dm, pStTexto);
  r.variablePay = SueldoPromedioVariable(dm);
  for (const merge::TMergeRow& row : merge::MergeSequence()) {
    if (!merge::Runs(r, row)) continue;
    if (row.open) row.open(r);
    if (row.run) row.run(r);
    if (row.value) r.Replace(QString::fromUtf16(row.placeholder), row.value(r));
  }
  return r.text;
}

}  // namespace quelvo
