// The demo templates merged for demo contracts of several kinds, on the
// embedded server's demo database, compared with expected files kept beside
// this test (QUELVO_UPDATE_EXPECTED=1 rewrites them; check every changed
// value by hand before keeping them).
#include <gtest/gtest.h>

#include <memory>

#include "DemoMergeFixture.h"
#include "TestSupport.h"
#include "contracts/DNmRpcon.h"
#include "merge/MergeContract.h"
#include "merge/MergeEngine.h"
#include "merge/MergeValues.h"
#include "host/DCOMConnection.h"
#include "server/EmbeddedServer.h"
#include "util/DateTime.h"

using namespace quelvo;

namespace {

class MergeDemoTest : public test::DemoMergeFixture {
};

TEST_F(MergeDemoTest, DemoTemplatesMergeToTheirExpectedFiles) {
  struct Case {
    qint16 company;
    int code;
    double employee;
    const char* contract;
    const char* file;
  } cases[] = {
      {1, 1, 1015678234, "1006", "demo-1-termino-fijo-1006.rtf"},      // three extensions
      {1, 1, 1032890456, "1007", "demo-1-termino-fijo-1007.rtf"},
      {1, 2, 79456123, "1002", "demo-1-indefinido-1002.rtf"},        // only an active contract: no history rows
      {1, 2, 80123789, "1004", "demo-1-indefinido-1004.rtf"},        // an earlier, retired contract in the history
      {1, 3, 1015678234, "1006", "demo-1-otrosi-1006.rtf"},            // latest extension's dates
      {1, 5, 17123456, "0412", "demo-1-terminacion-0412.rtf"},        // ended contract
      {1, 6, 79456123, "1002", "demo-1-vacaciones-1002.rtf"},         // vacation group
      {1, 10, 52678123, "1015", "demo-1-certificado-1015.rtf"},       // service contract
      {2, 3, 16789012, "V-0105", "demo-2-destinatario-V-0105.rtf"},   // driver, second company
      {2, 4, 22345678, "V-0113", "demo-2-preaviso-V-0113.rtf"},       // "obra o labor"
  };
  for (const Case& c : cases) {
    const QString text = PosicionarContrato(*sDm, {c.company, c.code, c.employee, c.contract});
    ASSERT_FALSE(text.isEmpty()) << c.file;
    const QString merged = CuerpoReporte(*sDm, text);
    ExpectMergedAs(QStringLiteral("expected/") + c.file, merged);
  }
}

}  // namespace
