// The merge sequence: one table, read top to bottom, is the whole order of
// the template merge. A row is a step (its number, the placeholder as the
// templates write it, when it runs, the queries it opens and its value) or a
// lookup that runs on every merge between two steps. Steps that other
// modules of the merge build later stand in their places as Pending rows,
// which leave their placeholder unchanged, so the order never moves.
#include "merge/MergeEngine.h"

#include "contracts/DNmRpcon.h"
#include "host/DCOMConnection.h"

#include "merge/MergeRun.h"
#include "merge/MergeSteps.h"
#include "merge/MergeStepsRecords.h"
#include "merge/MergeText.h"

namespace quelvo {
namespace merge {
namespace {

using namespace steps;
using Value = QString (*)(TMergeRun&);
using Open = void (*)(TMergeRun&);
using Run = void (*)(TMergeRun&);

// The row runs on every merge, whether or not its placeholder is in the text, so its opener and
// its value function may not assume the marker is there. A null opener means the value function
// reads what earlier rows have left in the run or in the datasets. The row keeps the pointer ph
// and copies no characters, so the text must live as long as the table, as a literal does.
constexpr TMergeRow Step(int n, const char16_t* ph, Value value, Open open = nullptr) {
  return {n, ph, TWhen::Always, open, value, nullptr};
}
// Both the opener and the value function are skipped when the placeholder is absent. A later row
// therefore cannot count on this opener having run: OpenTerminationReason of step 136 opens the
// termination contract itself, because step 135 may have been skipped.
constexpr TMergeRow IfPresent(int n, const char16_t* ph, Value value, Open open = nullptr) {
  return {n, ph, TWhen::Present, open, value, nullptr};
}
// Gated by PresentAnyCase where IfPresent uses Present. It takes no opener, so the value function
// has to work from what is already read or do its own reading.
constexpr TMergeRow IfPresentAnyCase(int n, const char16_t* ph, Value value) {
  return {n, ph, TWhen::PresentAnyCase, nullptr, value, nullptr};
}
// The run function gets control on every merge and makes its own presence test and its own
// replacements. This suits a row that handles several markers, may find its marker malformed, or
// inserts rich text as tablaag does. With value null, the merge loop replaces nothing for it, and
// ph only names the row.
constexpr TMergeRow Own(int n, const char16_t* ph, Run run) {
  return {n, ph, TWhen::Own, nullptr, nullptr, run};
}
// Runs answers false for such a row, so its three null functions are never reached and the marker
// stays in the text.
constexpr TMergeRow Pending(int n, const char16_t* ph) {
  return {n, ph, TWhen::Pending, nullptr, nullptr, nullptr};
}
// A lookup has number 0 and an empty placeholder because it replaces nothing; it only fills state
// for the rows after it. Its value must stay null, otherwise the loop would ask for a replacement
// of the empty string.
constexpr TMergeRow Lookup(Run run) {
  return {0, u"", TWhen::Lookup, nullptr, nullptr, run};
}

// Order is part of the behaviour, since a row sees the text and state left by the rows above it.
// PositionLookups must precede steps 104 to 133, and also OpenBoss of 134, which reads COD_FREP
// from the detail row. Steps 193 to 199 must stay together from level 7 down: the first sets the
// walk's starting node and each match moves to the parent. With a contract node at level 5, steps
// 193 and 194 write empty names, 195 writes the node's name and 196 then tests its parent. Markers
// without closing brackets, such as step 203, are prefixes followed by a code.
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
    Lookup(PositionLookups),
    Step(104, u"<<depend>>", depend),
    Step(105, u"<<codinte>>", codinte),
    Step(106, u"<<codcenp>>", codcenp),
    Step(107, u"<<nomcenp>>", nomcenp),
    Step(108, u"<<fecnomb>>", fecnomb),
    Step(109, u"<<resnomb>>", resnomb),
    Step(110, u"<<fecanti>>", fecanti),
    Step(111, u"<<codesca>>", codesca),
    Step(112, u"<<nomesca>>", nomesca),
    Step(113, u"<<gracarg>>", gracarg),
    Step(114, u"<<tipsala>>", tipsala),
    Step(115, u"<<nompnif>>", nompnif),
    Step(116, u"<<nomunif>>", nomunif),
    Step(117, u"<<fecieps>>", fecieps),
    Step(118, u"<<feciarp>>", feciarp),
    Step(119, u"<<nomcare>>", nomcare),
    Step(120, u"<<nomopci>>", nomopci),
    Step(121, u"<<nmbdpce>>", nmbdpce),
    Step(122, u"<<nmbmce>>", nmbmce),
    Step(123, u"<<totconf>>", totconf),
    Step(124, u"<<Fecrevi>>", Fecrevi),
    Step(125, u"<<nomsubt>>", nomsubt),
    Step(126, u"<<nomalim>>", nomalim),
    Step(127, u"<<tipcarg>>", tipcarg),
    Step(128, u"<<funpla>>", funpla),
    Step(129, u"<<funhpla>>", funhpla),
    Step(130, u"<<estplan>>", estplan),
    Step(131, u"<<ejecont>>", ejecont),
    Step(132, u"<<modalid>>", modalid),
    Step(133, u"<<jefinme>>", jefinme),
    IfPresent(134, u"<<NomJefI>>", NomJefI, OpenBoss),
    IfPresent(135, u"<<codmdej>>", codmdej, OpenTerminationContract),
    IfPresent(136, u"<<nommdej>>", nommdej, OpenTerminationReason),
    Step(137, u"<<codgtur>>", codgtur),
    Step(138, u"<<Nomturn>>", Nomturn),
    Step(139, u"<<nomcarg>>", nomcarg),
    Step(140, u"<<fecingr>>", fecingr),
    // history tables
    Own(141, u"<<hejecont>>", hejecont),
    Own(142, u"<<hmodali>>", hmodali),
    Own(143, u"<<fecmovi>>", fecmovi),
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
    Lookup(AssignmentLookup),
    Step(151, u"<<Fecienc>>", Fecienc),
    Step(152, u"<<Fecfenc>>", Fecfenc),
    Step(153, u"<<codcarr>>", codcarr),
    Step(154, u"<<nomcarr>>", nomcarr),
    Step(155, u"<<gracaen>>", gracaen),
    Step(156, u"<<suebasr>>", suebasr),
    Step(157, u"<<codcaen>>", codcaen),
    Step(158, u"<<suebaenc>>", suebaenc),
    Step(159, u"<<fecactu>>", fecactu),
    Step(160, u"<<fecexpe>>", fecexpe),
    // bold markers
    Step(161, u"<<neginic>>", neginic),
    Step(162, u"<<negfina>>", negfina),
    // teaching contract and schedule
    Lookup(TeachingLookups),
    Step(163, u"<<Codcado>>", Codcado),
    Step(164, u"<<Horsema>>", Horsema),
    Step(165, u"<<Peracad>>", Peracad),
    Step(166, u"<<codcent>>", codcent),
    Step(167, u"<<codarea>>", codarea),
    Step(168, u"<<coddpto>>", coddpto),
    Lookup(ScheduleLookups),
    Step(169, u"<<CODASIG>>", CODASIG),
    Step(170, u"<<HINDIUR>>", HINDIUR),
    Step(171, u"<<HFIDIUR>>", HFIDIUR),
    Step(172, u"<<INTDIUR>>", INTDIUR),
    Step(173, u"<<HINNOCT>>", HINNOCT),
    Step(174, u"<<HFINOCT>>", HFINOCT),
    Step(175, u"<<INTNOCT>>", INTNOCT),
    Step(176, u"<<CODGRUP>>", CODGRUP),
    Step(177, u"<<DIASEMA>>", DIASEMA),
    Step(178, u"<<HORCONT>>", HORCONT),
    Step(179, u"<<NUMSEME>>", NUMSEME),
    Step(180, u"<<CODSUBG>>", CODSUBG),
    Step(181, u"<<NOMJORN>>", NOMJORN),
    // additional document, pictures and switches
    Own(182, u"<<docadic", docadic),
    Own(183, u"<<nomadic>>", nomadic),
    Own(184, u"<<nroadic>>", nroadic),
    Own(185, u"<<imageng>>", imageng),
    Own(186, u"<<imageag>>", imageag),
    Own(187, u"<<imfir1g>>", imfir1g),
    Own(188, u"<<imfir2g>>", imfir2g),
    IfPresent(189, u"<<mraguag>>", mraguag),
    IfPresent(190, u"<<dotcion>>", dotcion),
    IfPresent(191, u"<<itemchk>>", itemchk),
    IfPresent(192, u"<<lugresi>>", lugresi),
    // organisational levels
    Own(193, u"<<nomniv7>>", nomniv7),
    Own(194, u"<<nomniv6>>", nomniv6),
    Own(195, u"<<nomniv5>>", nomniv5),
    Own(196, u"<<nomniv4>>", nomniv4),
    Own(197, u"<<nomniv3>>", nomniv3),
    Own(198, u"<<nomniv2>>", nomniv2),
    Own(199, u"<<nomniv1>>", nomniv1),
    // protocol amounts
    Own(200, u"<<ProPago", ProPago),
    IfPresent(201, u"<<provalc>>", provalc),
    IfPresent(202, u"<<pronomc>>", pronomc),
    // contract variables, page numbers and spreadsheet table
    Own(203, u"<<codcont", codcont),
    Own(204, u"<<nomcont", nomcont),
    Own(205, u"<<valcont", valcont),
    Own(206, u"<<conpagE>>", conpagE),
    Own(207, u"<<conpagP>>", conpagP),
    Own(208, u"<<tablaag>>", tablaag),
    // expiry-notice dates
    IfPresent(209, u"<<fecevec>>", fecevec),
    IfPresent(210, u"<<fecrvec>>", fecrvec),
    // area
    IfPresent(211, u"<<codare2>>", codare2),
    IfPresent(212, u"<<nomarea>>", nomarea),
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
    Own(224, u"<<lihicon>>", lihicon),
    IfPresent(225, u"<<tracort>>", tracort),
    IfPresent(226, u"<<feccomp>>", feccomp),
    IfPresent(227, u"<<estcivd>>", estcivd),
    IfPresent(228, u"<<prosuel>>", prosuel),
    IfPresent(229, u"<<dctalfa>>", dctalfa),
    Own(230, u"<<hispror>>", hispror),
};

// The placeholders of the sequence's rows as strings, made once: a merge
// asks for each of them once or twice.
const QVector<QString>& Placeholders() {
  // A local static is built on the first call and, by the language's rule, only once even if
  // several threads arrive together. Later merges share the same strings and only read them.
  static const QVector<QString> placeholders = [] {
    QVector<QString> all;
    all.reserve(kSequence.size());
    // Every row adds one string, lookups an empty one, so that entry i here belongs to row i of
    // the sequence. Leaving lookups out would shift all later entries: PositionLookups is at index
    // 103, so step 104 is at index 104, and after PersonalLookups step 145 is at index 146. The
    // conversion reads up to the terminating zero of the literal.
    for (const TMergeRow& row : kSequence) all << QString::fromUtf16(row.placeholder);
    return all;
  }();
  return placeholders;
}

// Decides whether a row gets control at all. The placeholder comes in as the ready-made string of
// the same index, which saves converting it from the row again.
bool Runs(const TMergeRun& r, const TMergeRow& row, const QString& ph) {
  switch (row.when) {
    // The test is made when the row's turn comes, so it concerns the text as earlier rows have
    // left it and not the template as passed in.
    case TWhen::Present: return r.Present(ph);
    case TWhen::PresentAnyCase: return r.PresentAnyCase(ph);
    case TWhen::Pending: return false;
    // Always, Own and Lookup rows arrive here and run without a search of the text. A kind added
    // to TWhen would also run unconditionally unless it gets a case of its own.
    default: return true;
  }
}

}  // namespace

// Hands out the table by reference, in running order; an index into it is also valid for
// Placeholders.
const QVector<TMergeRow>& MergeSequence() { return kSequence; }

}  // namespace merge

// Makes a single pass over the sequence, with the run object carrying the text and the shared
// state from row to row. An exception from any row leaves through here, and the partly merged text
// is dropped with the run object. That includes unconditional rows whose placeholder the template
// does not use.
QString CuerpoReporte(TDtmNmRpcon& dm, const QString& pStTexto) {
  // Every read of one merge is one batch of reads of the server.
  const TServerReads reads(dm.Connection() ? dm.Connection()->Server() : nullptr);
  // Declared after reads and therefore destroyed before it, so the run's whole life, its cleanup
  // included, falls inside the batch.
  merge::TMergeRun r(dm, pStTexto);
  // Set before the first row so that any step can use it. The name passed is the key of this one
  // calculation, so another value kept through OncePerVisit needs a different key. The lambda
  // refers to the caller's dm, which outlives the run.
  r.variablePay = r.OncePerVisit(QStringLiteral("SueldoPromedioVariable"), [&dm] { return SueldoPromedioVariable(dm); });
  const QVector<merge::TMergeRow>& sequence = merge::MergeSequence();
  const QVector<QString>& placeholders = merge::Placeholders();
  // Counts by index because the row and its placeholder string come from two parallel lists.
  for (qsizetype i = 0; i < sequence.size(); ++i) {
    const merge::TMergeRow& row = sequence[i];
    // A skipped row leaves its marker as written, opens nothing, and leaves the datasets as the
    // previous rows had them.
    if (!merge::Runs(r, row, placeholders[i])) continue;
    // The opener must come before the value, which reads the row it positions. For step 134,
    // OpenBoss puts QryBiEmple on the boss's code and NomJefI then joins the name and surname
    // found there; the five social-security rows share EntityName and differ only in their opener.
    if (row.open) row.open(r);
    // The row builders set either run or value, never both, so at most one of these two lines acts
    // for a row.
    if (row.run) row.run(r);
    // The value function finishes before Replace begins, so anything it changes in the run is
    // already in place. It is called for unconditional rows even when the text lacks the marker.
    // An empty result removes the marker, which is how dotcion and itemchk disappear from the
    // document.
    if (row.value) r.Replace(placeholders[i], row.value(r));
  }
  // Markers that no row knows, and coded ones found malformed, are still in the returned text.
  return r.Text();
}

}  // namespace quelvo

