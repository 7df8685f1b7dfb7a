// nmrpcon run --mail end to end: a fresh demo database, a real SMTP server
// on loopback, the mail log printed; a run killed in the middle and started
// again with --resume mails each employee exactly once; --dry-run sends
// nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include "SmtpTestServer.h"
#include "TestSupport.h"
#include "server/EmbeddedServer.h"

namespace quelvo::test {
namespace {

// Runs nmrpcon against a demo database made anew for each test and checks its mail from two sides:
// the messages that reached a loopback SMTP server, and the rows the run left in the SV_ENVCO
// table. The mailing tests write the SMTP settings to the default settings file before starting
// the program, because the command line built by Args names no mail server. TearDown removes that
// file again, so the settings don't outlive the test.
class NmrpconMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString dir = NewTempDir("correo-demo");
    database = dir + "/demo.sqlite";
    TServerSettings s;
    s.databasePath = database;
    s.fileStoreRoot = dir + "/Archivos";
    s.outboxDir = dir + "/Salida";
    s.createDemoData = true;
    CreateEmbeddedServer(s).reset();  // made once, then left to the command line
  }
  void TearDown() override { QFile::remove(TSmtpTestServer::DefaultSettingsFile()); }

  QStringList Args(const QStringList& extra = {}) const {
    return QStringList{"run", "--template", "1", "--contract", "1001", "--contract", "1002", "--contract", "1003",
                       "--mail", "--subject", "Su contrato", "--greeting", "Hola:", "--message", "Adjunto.",
                       "--database", database} +
           extra;
  }
  // Rows of the server's mail journal; -1 while the database is busy.
  int JournalRows() const {
    int rows = -1;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "diario");
      db.setDatabaseName(database);
      // With a timeout of 0 a locked database fails at once instead of holding up the caller. The
      // result is then -1, which is below 2, so the polling loop simply asks again.
      db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0");
      if (db.open()) {
        QSqlQuery q(db);
        if (q.exec("SELECT COUNT(*) FROM SV_ENVCO") && q.next()) rows = q.value(0).toInt();
      }
    }
    // Must come after the inner block has destroyed db and q: Qt warns when a connection still in
    // use is removed. The name is then free for the next call.
    QSqlDatabase::removeDatabase("diario");
    return rows;
  }

  QString database;
};

TEST_F(NmrpconMailTest, AKilledRunResumedMailsEachEmployeeOnce) {
  TSmtpTestServer smtp;
  ASSERT_GT(smtp.Port(), 0);
  smtp.WriteSettings(TSmtpTestServer::DefaultSettingsFile());

  QProcess first;
  first.start(QStringLiteral(QUELVO_BINARY_DIR "/bin/nmrpcon"), Args());
  ASSERT_TRUE(first.waitForStarted(10000));
  QElapsedTimer t;
  t.start();
  // Killed once the second message is on record.
  while (JournalRows() < 2 && first.state() == QProcess::Running && t.elapsed() < 60000) QThread::msleep(5);
  // The kill has to land after the second message and before the third, hence the poll every 5 ms.
  first.kill();
  first.waitForFinished(10000);
  // A killed process reports CrashExit; a run that ended by itself leaves nothing meaningful to
  // resume.
  ASSERT_EQ(first.exitStatus(), QProcess::CrashExit) << "the run ended before it could be killed: "
                                                     << first.readAllStandardOutput().toStdString();
  // Of the three contracts two are mailed, so the resumed run must report 1 sent and 2 sent
  // before.
  ASSERT_EQ(smtp.Count(), 2);

  const TNmrpconRun again = RunNmrpcon(Args({"--resume"}));
  ASSERT_EQ(again.exitCode, 0) << again.errors.toStdString() << again.output.toStdString();
  EXPECT_EQ(again.output.count(" : correo enviado con éxito."), 1) << again.output.toStdString();
  EXPECT_TRUE(again.output.contains("2 contratos ya enviados antes")) << again.output.toStdString();

  QStringList to;
  for (const QJsonObject& m : smtp.Received()) to << m["rcpt_tos"].toArray().first().toString();
  // Sorting takes arrival order out of the comparison, while a second mail to one employee would
  // still show as a fourth entry.
  to.sort();
  EXPECT_EQ(to, (QStringList{"dpena@cafeandino.com.co", "jcardona@cafeandino.com.co", "mrestrepo@cafeandino.com.co"}))
      << to.join(' ').toStdString();
}

TEST_F(NmrpconMailTest, DryRunWritesTheMessagesAndSendsNothing) {
  TSmtpTestServer smtp;
  ASSERT_GT(smtp.Port(), 0);
  smtp.WriteSettings(TSmtpTestServer::DefaultSettingsFile());
  const QString folder = NewTempDir("prueba") + "/mensajes";
  const TNmrpconRun r = RunNmrpcon(Args({"--dry-run", folder}));
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  EXPECT_EQ(r.output.count(" : correo enviado con éxito."), 3) << r.output.toStdString();
  EXPECT_EQ(QDir(folder).entryList({"*.eml"}, QDir::Files).size(), 3);
  EXPECT_EQ(smtp.Count(), 0);
  // Requires a readable journal too, since a failed read gives -1.
  EXPECT_EQ(JournalRows(), 0);
}

TEST_F(NmrpconMailTest, RefusesMailOptionsWithoutMailAndResumeWithoutTemplate) {
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{"run", "--template", "1", "--pdf", "x", "--subject", "S"}, "son del envío por correo"},
      {{"run", "--ficha", "--mail", "--resume"}, "--resume necesita --template"},
      {{"run", "--template", "1", "--mail", "--resume", "ayer"}, "Hora de --resume inválida"},
  };
  for (const auto& c : cases) {
    const TNmrpconRun r = RunNmrpcon(c.args + QStringList{"--database", database});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.message))) << r.errors.toStdString();
  }
}

}  // namespace
}  // namespace quelvo::test
