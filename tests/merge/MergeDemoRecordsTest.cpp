// The demo templates that use the position, assignment, teaching, document
// and picture placeholders, merged for demo contracts on the embedded
// server's demo database and compared with expected files kept in
// tests/merge/expected-records/ (QUELVO_UPDATE_EXPECTED=1 rewrites them;
// check every changed value by hand before keeping them).
#include <gtest/gtest.h>

#include "DemoMergeFixture.h"
#include "TestSupport.h"
#include "contracts/DNmRpcon.h"
#include "merge/MergeContract.h"
#include "merge/MergeEngine.h"
#include "merge/MergeRun.h"
#include "merge/MergeValues.h"
#include "host/ClientDataSet.h"
#include "host/DCOMConnection.h"
#include "server/EmbeddedServer.h"
#include "util/DateTime.h"

using namespace quelvo;

namespace {

class MergeDemoRecordsTest : public test::DemoMergeFixture {
};

TEST_F(MergeDemoRecordsTest, DemoTemplatesMergeToTheirExpectedFiles) {
  for (const merge::TMergeRow& row : merge::MergeSequence())
    if (row.when == merge::TWhen::Pending)
      GTEST_SKIP() << "step " << row.step << " is not in the merge sequence yet";

  struct Case {
    int code;
    double employee;
    const char* contract;
    const char* file;
  } cases[] = {
      {4, 1033456789, "1029", "traslado-1029.rtf"},          // position, plan and active assignment
      {12, 1014567123, "1023", "catedra-1023.rtf"},          // teaching contract, schedule, level names
      {9, 79456123, "1002", "entrega-epp-1002.rtf"},         // additional document, item marker
      {8, 79456123, "1002", "entrega-dotacion-1002.rtf"},    // supply marker
      {13, 1033456789, "1029", "anexo-datos-1029.rtf"},      // shift code, logo and watermark markers
  };
  for (const Case& c : cases) {
    const QString text = PosicionarContrato(*sDm, {1, c.code, c.employee, c.contract});
    ASSERT_FALSE(text.isEmpty()) << c.file;
    const QString merged = CuerpoReporte(*sDm, text);
    ExpectMergedAs(QStringLiteral("expected-records/") + c.file, merged);
    EXPECT_FALSE(merged.contains(QStringLiteral("<<"))) << c.file << ": a placeholder is left";
  }
}

}  // namespace
