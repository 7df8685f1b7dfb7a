// A batch of reads (one contract's load and merge) is served from one read
// transaction: it reads one state of the data, a write inside it is not held
// back by it, a failed read does not spoil the reads after it, and the batch
// ends with its last holder.
#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "server/EmbeddedServer.h"

namespace quelvo::test {
namespace {

class ReadBatchTest : public DemoServerTest {
 protected:
  static int Countries(IAppServer& s) {
    const TServerResult r = s.OpenProvider(QStringLiteral("DtsPTemporal"),
                                           QStringLiteral("SELECT COUNT(*) AS N FROM GN_PAISE WHERE COD_PAIS >= 990"), {});
    return VarToInt(r.rows.at(0).at(0));
  }
  static void Write(IAppServer& s, const QString& sql) {
    Variant out;
    QString error;
    ASSERT_EQ(VarToInt(s.EjecutarSQL(VarFromArray({sql}), out, error)), 1) << error.toStdString();
  }
};

TEST_F(ReadBatchTest, ABatchReadsOneStateAndLetsWritesThrough) {
  IAppServer& s = Server();
  // A second server on the same database: another workstation.
  TServerSettings otherSettings = Settings();
  otherSettings.createDemoData = false;
  otherSettings.createSchema = false;
  const std::unique_ptr<IAppServer> other = CreateEmbeddedServer(otherSettings);
  ASSERT_EQ(Countries(s), 0);
  {
    const TServerReads reads(&s);
    EXPECT_EQ(Countries(s), 0);
    Write(*other, QStringLiteral("INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (991, 'UNO')"));
    {
      const TServerReads nested(&s);
      EXPECT_EQ(Countries(s), 0);  // the batch's state, also in a nested batch
    }
    EXPECT_EQ(Countries(s), 0);  // the nested end did not end the batch
    // A failed read leaves the batch able to read.
    EXPECT_THROW(s.OpenProvider(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT NADA FROM GN_PAISE"), {}),
                 EServerError);
    // A write inside the batch is committed at once: the other server sees it.
    Write(s, QStringLiteral("INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (992, 'DOS')"));
    EXPECT_EQ(Countries(*other), 2);
    EXPECT_EQ(Countries(s), 2);  // and the batch reads on from the new state
    Write(*other, QStringLiteral("INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (993, 'TRES')"));
    EXPECT_EQ(Countries(s), 2);
  }
  EXPECT_EQ(Countries(s), 3);  // the batch has ended: the other's write is seen
  Write(s, QStringLiteral("DELETE FROM GN_PAISE WHERE COD_PAIS >= 990"));
  EXPECT_EQ(Countries(*other), 0);
}

}  // namespace
}  // namespace quelvo::test
