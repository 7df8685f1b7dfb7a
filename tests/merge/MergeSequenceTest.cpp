// The merge sequence pinned against the templates' own list: every one of
// the 230 placeholders spelled exactly as the templates write it (coded
// markers by their name part), in its place, with the steps that run only
// when their placeholder is present and the lookups that run on every merge
// between two steps. A placeholder misspelt or moved changes every document.
#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include "merge/MergeRun.h"

using namespace quelvo::merge;

namespace {

// The position gives the step number, counted from 1: <<codempl>> is step 1 and <<hispror>> step
// 230. The coded markers, such as <<docadic and <<valcont, have no closing brackets, because the
// code follows the name. Capitals count in the comparison, so <<Fecienc>> and <<CODASIG>> must
// keep theirs.
const char16_t* const kPlaceholders[] = {
      u"<<codempl>>", u"<<apeempl>>", u"<<nomempl>>", u"<<mpinaci>>", u"<<mpiexpe>>", u"<<dirresi>>",
      u"<<telresi>>", u"<<nrocont>>", u"<<tipcont>>", u"<<tipcnfj>>", u"<<dtoresi>>", u"<<mpiresi>>",
      u"<<barresi>>", u"<<nomespp>>", u"<<foledfo>>", u"<<folcont>>", u"<<fecsuel>>", u"<<fecnfj1>>",
      u"<<fecnfj2>>", u"<<fecnfj3>>", u"<<secpror>>", u"<<fecvean>>", u"<<fecinic>>", u"<<fecfina>>",
      u"<<nommpto>>", u"<<fcpepru>>", u"<<suebasi>>", u"<<sbasitx>>", u"<<sbasant>>", u"<<sbanttx>>",
      u"<<suefijo>>", u"<<sfijotx>>", u"<<sueprom>>", u"<<spromtx>>", u"<<slrpmen>>", u"<<slrpmtx>>",
      u"<<confij1>>", u"<<cnfj1tx>>", u"<<cnfij1a>>", u"<<cfj1atx>>", u"<<confij2>>", u"<<cnfj2tx>>",
      u"<<confij3>>", u"<<cnfj3tx>>", u"<<subtran>>", u"<<codcarn>>", u"<<nomcarn>>", u"<<funcarg>>",
      u"<<cargant>>", u"<<ncargan>>", u"<<codtnom>>", u"<<nomtnom>>", u"<<codccos>>", u"<<nomccos>>",
      u"<<nitempr>>", u"<<nomempr>>", u"<<telempr>>", u"<<dirempr>>", u"<<ntempus>>", u"<<emprusu>>",
      u"<<tlempus>>", u"<<drempus>>", u"<<fecsist>>", u"<<fcsistx>>", u"<<fecfirm>>", u"<<fcingrc>>",
      u"<<fcingtx>>", u"<<fcdejac>>", u"<<fcdejtx>>", u"<<fcvencc>>", u"<<fcventx>>", u"<<codpare>>",
      u"<<nompare>>", u"<<tipctor>>", u"<<tpctran>>", u"<<codsbas>>", u"<<nomsbas>>", u"<<cdsbasa>>",
      u"<<nmsbasa>>", u"<<vehplac>>", u"<<vehnint>>", u"<<ideprop>>", u"<<nomprop>>", u"<<ideproa>>",
      u"<<nomproa>>", u"<<vhplaca>>", u"<<vhninta>>", u"<<codgafi>>", u"<<nomgafi>>", u"<<cdgafia>>",
      u"<<nmgafia>>", u"<<epsenti>>", u"<<afpenti>>", u"<<afcenti>>", u"<<arpenti>>", u"<<ccfenti>>",
      u"<<fecnvac>>", u"<<feccau1>>", u"<<feccau2>>", u"<<fecdis1>>", u"<<fecdis2>>", u"<<fecregr>>",
      u"<<diapagt>>", u"<<depend>>", u"<<codinte>>", u"<<codcenp>>", u"<<nomcenp>>", u"<<fecnomb>>",
      u"<<resnomb>>", u"<<fecanti>>", u"<<codesca>>", u"<<nomesca>>", u"<<gracarg>>", u"<<tipsala>>",
      u"<<nompnif>>", u"<<nomunif>>", u"<<fecieps>>", u"<<feciarp>>", u"<<nomcare>>", u"<<nomopci>>",
      u"<<nmbdpce>>", u"<<nmbmce>>", u"<<totconf>>", u"<<Fecrevi>>", u"<<nomsubt>>", u"<<nomalim>>",
      u"<<tipcarg>>", u"<<funpla>>", u"<<funhpla>>", u"<<estplan>>", u"<<ejecont>>", u"<<modalid>>",
      u"<<jefinme>>", u"<<NomJefI>>", u"<<codmdej>>", u"<<nommdej>>", u"<<codgtur>>", u"<<Nomturn>>",
      u"<<nomcarg>>", u"<<fecingr>>", u"<<hejecont>>", u"<<hmodali>>", u"<<fecmovi>>", u"<<fcpeptx>>",
      u"<<fecnaci>>", u"<<estcivi>>", u"<<Tipdocu>>", u"<<lugexpe>>", u"<<grusang>>", u"<<facsang>>",
      u"<<Fecienc>>", u"<<Fecfenc>>", u"<<codcarr>>", u"<<nomcarr>>", u"<<gracaen>>", u"<<suebasr>>",
      u"<<codcaen>>", u"<<suebaenc>>", u"<<fecactu>>", u"<<fecexpe>>", u"<<neginic>>", u"<<negfina>>",
      u"<<Codcado>>", u"<<Horsema>>", u"<<Peracad>>", u"<<codcent>>", u"<<codarea>>", u"<<coddpto>>",
      u"<<CODASIG>>", u"<<HINDIUR>>", u"<<HFIDIUR>>", u"<<INTDIUR>>", u"<<HINNOCT>>", u"<<HFINOCT>>",
      u"<<INTNOCT>>", u"<<CODGRUP>>", u"<<DIASEMA>>", u"<<HORCONT>>", u"<<NUMSEME>>", u"<<CODSUBG>>",
      u"<<NOMJORN>>", u"<<docadic", u"<<nomadic>>", u"<<nroadic>>", u"<<imageng>>", u"<<imageag>>", u"<<imfir1g>>",
      u"<<imfir2g>>", u"<<mraguag>>", u"<<dotcion>>", u"<<itemchk>>", u"<<lugresi>>", u"<<nomniv7>>",
      u"<<nomniv6>>", u"<<nomniv5>>", u"<<nomniv4>>", u"<<nomniv3>>", u"<<nomniv2>>", u"<<nomniv1>>", u"<<ProPago",
      u"<<provalc>>", u"<<pronomc>>", u"<<codcont", u"<<nomcont", u"<<valcont", u"<<conpagE>>", u"<<conpagP>>",
      u"<<tablaag>>", u"<<fecevec>>", u"<<fecrvec>>", u"<<codare2>>", u"<<nomarea>>", u"<<boxmail>>",
      u"<<eeemail>>", u"<<telmovi>>", u"<<provari>>", u"<<monescr>>", u"<<nombanc>>", u"<<sucbanc>>",
      u"<<numcueb>>", u"<<clacuba>>", u"<<fecrets>>", u"<<fecints>>", u"<<lihicon>>", u"<<tracort>>",
      u"<<feccomp>>", u"<<estcivd>>", u"<<prosuel>>", u"<<dctalfa>>", u"<<hispror>>"
};

}  // namespace

TEST(MergeSequence, SequenceSpellsAndOrdersEveryPlaceholder) {
  // Lookup rows are left out, since they write no placeholder. What remains has to match the list
  // above one to one.
  QStringList steps;
  for (const TMergeRow& row : MergeSequence())
    if (row.when != TWhen::Lookup) steps << QString::fromUtf16(row.placeholder);
  // ASSERT rather than EXPECT: with a shorter sequence the loop below would read past the end of
  // the list.
  ASSERT_EQ(steps.size(), 230);
  // The index is one less than the step number, so a mismatch at index 103 is reported as step
  // 104, <<depend>>. One row inserted or lost shifts every later entry, and the first reported
  // step shows where.
  for (int i = 0; i < 230; ++i)
    EXPECT_EQ(steps[i], QString::fromUtf16(kPlaceholders[i])) << "step " << i + 1;
}

// Compares when each step runs, not what it writes. Step 134, <<NomJefI>>, is a conditional one,
// for instance, while <<lihicon>>, step 224, is missing from the exact set.
TEST(MergeSequence, ConditionsAndLookupsStandWhereTheTemplatesExpectThem) {
  // Steps whose value is written only when their placeholder occurs exactly
  // as written; the two average-salary steps accept any capitals.
  QSet<int> exact = {48, 92, 93, 94, 95, 96, 134, 135, 136, 189, 190, 191, 192, 201, 202, 209, 210, 211, 212,
                     213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 225, 226, 227, 228, 229};
  // These are <<sueprom>> and <<spromtx>>.
  const QSet<int> anyCase = {33, 34};
  // The lookups of every merge run just before these steps.
  const QList<int> lookupsBefore = {104, 145, 151, 163, 169, 216, 218};
  // Filled from the sequence itself and compared as a whole at the end, so a step with a condition
  // too many fails just like one that lost its condition.
  QSet<int> foundExact, foundAnyCase;
  QList<int> foundLookups;
  // Remembers that at least one lookup row has passed since the last step.
  bool lookupPending = false;
  for (const TMergeRow& row : MergeSequence()) {
    // A lookup is recorded under the step that follows it, so the row only sets the flag. Several
    // lookups in a row count as one entry.
    if (row.when == TWhen::Lookup) {
      lookupPending = true;
      continue;
    }
    // The first step after a lookup takes the entry: the lookup ahead of <<depend>> gives 104, the
    // one ahead of <<Codcado>> 163 and the one ahead of <<CODASIG>> 169. The flag is then cleared,
    // so the next step adds nothing.
    if (lookupPending) foundLookups << row.step;
    lookupPending = false;
    if (row.when == TWhen::Present) foundExact << row.step;
    if (row.when == TWhen::PresentAnyCase) foundAnyCase << row.step;
    // Checked for every step apart from the sets, so that a step still marked as pending is named
    // by its number.
    EXPECT_NE(row.when, TWhen::Pending) << "step " << row.step << " is still a pass-through";
  }
  // Sets compare without regard to order; only membership counts, as the order of the steps is
  // pinned by the test above.
  EXPECT_EQ(foundExact, exact);
  EXPECT_EQ(foundAnyCase, anyCase);
  // This is a list, so order and number count too: a lookup moved by a single step changes an
  // entry and fails.
  EXPECT_EQ(foundLookups, lookupsBefore);
}
