#pragma once
// A data module on a fresh demo database, shared by the tests that merge the
// demo templates, with a fixed merge clock so that merged dates repeat.
#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "TestSupport.h"
#include "contracts/DNmRpcon.h"
#include "merge/MergeContract.h"
#include "merge/MergeEngine.h"
#include "merge/MergeValues.h"
#include "host/DCOMConnection.h"
#include "server/EmbeddedServer.h"
#include "util/DateTime.h"

namespace quelvo::test {

class DemoMergeFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const TServerSettings settings = FreshServerSettings(NewTempDir("merge-demo"), true);
    sServer = CreateTestServer(settings).release();
    sConnection = new SDCOMConnection();
    sConnection->SetSharedServer(sServer);
    sDm = new TDtmNmRpcon(sConnection);
    merge::SetMergeClock([] { return EncodeDateTime(2026, 11, 20, 9, 15, 0); });
  }

  static void TearDownTestSuite() {
    merge::SetMergeClock(nullptr);
    delete sDm;
    delete sConnection;
    delete sServer;
    sDm = nullptr;
    sConnection = nullptr;
    sServer = nullptr;
  }

  // Compares a merged text with the expected file below tests/merge/;
  // QUELVO_UPDATE_EXPECTED=1 rewrites the file instead (check every changed
  // value by hand before keeping it).
  static void ExpectMergedAs(const QString& relativePath, const QString& merged) {
    const QString path = SourcePath(QStringLiteral("tests/merge/") + relativePath);
    if (qEnvironmentVariableIsSet("QUELVO_UPDATE_EXPECTED")) WriteFileBytes(path, merged.toUtf8());
    const QString expected = QString::fromUtf8(ReadFileBytes(path));
    if (merged == expected) return;
    qsizetype at = 0;
    while (at < merged.size() && at < expected.size() && merged[at] == expected[at]) ++at;
    ADD_FAILURE() << relativePath.toStdString() << " differs at " << at << ":\n  got      "
                  << merged.mid(at, 80).toStdString() << "\n  expected " << expected.mid(at, 80).toStdString();
  }

  static inline IAppServer* sServer = nullptr;
  static inline SDCOMConnection* sConnection = nullptr;
  static inline TDtmNmRpcon* sDm = nullptr;
};

}  // namespace quelvo::test
