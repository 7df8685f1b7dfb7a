// The server's mail: EnvioCorreo through a real SMTP server on loopback
// (tests/server/smtp_test_server.py on Debian's python3-aiosmtpd), plain and
// encrypted with a login; the outbox without a mail setting; the journal and
// its client query; the headers as an independent parser (Python's email
// package) reads them.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <memory>

#include "TestSupport.h"
#include "TestDatabase.h"
#include "server/EmbeddedServer.h"
#include "server/MailJournal.h"
#include "server/MailOutbox.h"
#include "server/MailSettings.h"
#include "util/DateTime.h"

using namespace quelvo;
using namespace quelvo::test;

namespace {

// Sends mail through an embedded server and checks every trace it leaves: what a Python SMTP
// server recorded, the error text, the outbox files, the journal rows and whether the uploaded PDF
// is still there. The fixture's tests share one server and one database, so each uses contract
// keys with its own letter to tell its journal rows apart. A test usually writes the mail
// settings, uploads the PDF, sends, and then looks at the results. The remaining tests call the
// composer, the address check and the settings reader directly, or reopen a database whose journal
// table was dropped.
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kUser = QStringLiteral("rrhh");
// Holds a letter outside ASCII, so a login also depends on both ends encoding the password the
// same way.
const QString kPassword = QStringLiteral("Cl4ve-Secreta-Única");
const QString kSender = QStringLiteral("rrhh@cafeandino.com.co");
// The accents and the long dash cannot stand raw in a plain ASCII header, so this subject has to
// travel encoded.
const QString kSubject = QStringLiteral("Renovación de su contratación — año 2027");
const QString kPdfName = QStringLiteral("QNmRpcon_52890345_1003.pdf");

QString Script() { return SourcePath(QStringLiteral("tests/server/smtp_test_server.py")); }

// The PDF sent: every byte value, so that any change of a byte shows.
QByteArray PdfBytes() {
  QByteArray pdf = "%PDF-1.4\n";
  // The run contains a CR and an LF that do not stand together, so a conversion of line ends on
  // the way would change the bytes. The whole is 9 + 256 + 7 = 272 bytes long.
  for (int i = 0; i < 256; ++i) pdf += static_cast<char>(i);
  return pdf + "\n%%EOF\n";
}

// A self-signed certificate for 127.0.0.1, made once per test binary.
struct TCertificate {
  QString cert, key;
};
const TCertificate& Certificate() {
  // The static local runs the lambda on the first call only. If openssl fails, that first caller
  // records the failure, and later callers still get the two paths.
  static const TCertificate c = [] {
    const QString dir = NewTempDir(QStringLiteral("cert"));
    TCertificate made{dir + "/cert.pem", dir + "/key.pem"};
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", made.key, "-out", made.cert});
    EXPECT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    return made;
  }();
  return c;
}

// A real SMTP server on a free loopback port, stopped when the object goes.
class TSmtpServer {
 public:
  // Starts the script and blocks until it prints its port, since the tests need the number for
  // their settings. The wait ends early if the process dies and gives up after 15 seconds.
  explicit TSmtpServer(const QStringList& options) : mOut(NewTempDir(QStringLiteral("smtp"))) {
    // Only standard output is searched for the port; standard error stays apart so that it can be
    // quoted if the start fails.
    mProcess.setProcessChannelMode(QProcess::SeparateChannels);
    mProcess.start(kPython, QStringList{Script(), "serve", mOut} + options);
    QElapsedTimer t;
    t.start();
    while (mPort == 0 && t.elapsed() < 15000 && mProcess.state() != QProcess::NotRunning) {
      mProcess.waitForReadyRead(500);
      // Only complete lines are taken, so a port number that has arrived in part is not read as a
      // shorter one. From "PORT 40123" the text after the fifth character gives 40123.
      while (mProcess.canReadLine()) {
        const QString line = QString::fromUtf8(mProcess.readLine()).trimmed();
        if (line.startsWith("PORT ")) mPort = line.mid(5).toInt();
      }
    }
    // A constructor cannot use ASSERT, which returns from the function, so after a failed start
    // the object lives on with port 0.
    EXPECT_GT(mPort, 0) << "el servidor SMTP de prueba no arrancó: " << mProcess.readAllStandardError().toStdString();
  }
  ~TSmtpServer() {
    // Closing the script's standard input comes first and leaves it five seconds to end by itself.
    // Only after that is it killed, with a second wait so that the process is gone before the
    // QProcess is destroyed.
    mProcess.closeWriteChannel();
    if (!mProcess.waitForFinished(5000)) {
      mProcess.kill();
      mProcess.waitForFinished(2000);
    }
  }
  int Port() const { return mPort; }
  // The messages received, in order, as the server recorded them.
  QList<QJsonObject> Received() const {
    QList<QJsonObject> out;
    // Files are numbered from 1 and reading stops at the first missing number, so a gap would hide
    // the messages after it.
    for (int n = 1; QFile::exists(QString("%1/%2.json").arg(mOut).arg(n)); ++n)
      out << QJsonDocument::fromJson(ReadFileBytes(QString("%1/%2.json").arg(mOut).arg(n))).object();
    return out;
  }
  // Counts from 1 like the files: Raw(1) is the source of Received()[0].
  QByteArray Raw(int n) const { return ReadFileBytes(QString("%1/%2.eml").arg(mOut).arg(n)); }

 private:
  // A new folder for each server, so the numbering starts again at 1 and no earlier message is
  // counted.
  QString mOut;
  QProcess mProcess;
  // 0 means that no port has been announced yet.
  int mPort = 0;
};

// Python's email parser's reading of message files, one object each.
QList<QJsonObject> Decode(const QStringList& files) {
  QProcess p;
  p.start(kPython, QStringList{Script(), "decode"} + files);
  EXPECT_TRUE(p.waitForFinished(30000)) << "el decodificador no terminó";
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QList<QJsonObject> out;
  // One line of output stands for one file, in the order given; callers match the objects to their
  // files by position. The empty piece after the last line break is skipped.
  for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) out << QJsonDocument::fromJson(line).object();
  return out;
}

// The header lines of a message (up to the first empty line).
QList<QByteArray> HeaderLines(const QByteArray& mime) {
  // Splitting at LF leaves a CR at the end of each line but the last, whose CR was cut off with
  // the empty line. Callers have to allow for that extra byte when they measure a line.
  return mime.left(mime.indexOf("\r\n\r\n")).split('\n');
}

// A value that is not an array gives an empty list, so a missing JSON key shows up as a failed
// comparison and not as a crash.
QStringList Strings(const QJsonValue& v) {
  QStringList out;
  for (const QJsonValue& x : v.toArray()) out << x.toString();
  return out;
}

// The server is created once, before any settings file exists, and the tests write or remove that
// file afterwards. They therefore count on the server reading its mail settings at the time of
// sending.
class MailDeliveryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const QString dir = NewTempDir(QStringLiteral("mail-server"));
    sSettings = FreshServerSettings(dir, true);
    // The path must be set before the server is created from these settings; the file itself
    // appears only when a test writes it.
    sSettings.mailSettingsFile = dir + "/Servidor/Servidor.ini";
    sServer = CreateEmbeddedServer(sSettings);
  }
  static void TearDownTestSuite() { sServer.reset(); }
  // Takes away the settings file and the password variable after each test. Without this, the
  // outbox test could find a server left configured by another test and try to send through it.
  void TearDown() override {
    QFile::remove(sSettings.mailSettingsFile);
    qunsetenv("QUELVO_SMTP_CLAVE");
  }

  static IAppServer& Server() { return *sServer; }

  // Writes the server's [Correo] section (owner-only unless told).
  static void WriteMailSettings(const QStringList& lines, QFileDevice::Permissions perms = QFileDevice::ReadOwner |
                                                                                         QFileDevice::WriteOwner) {
    QDir().mkpath(QFileInfo(sSettings.mailSettingsFile).absolutePath());
    WriteFileBytes(sSettings.mailSettingsFile, ("[Correo]\n" + lines.join("\n") + "\n").toUtf8());
    // Permissions are set last, on the finished file, because one case needs a file that others
    // may read and expects it to be refused.
    QFile::setPermissions(sSettings.mailSettingsFile, perms);
  }
  static void PutPdf(const QString& name = kPdfName) {
    Variant reply;
    // A failed ASSERT leaves only this helper; the calling test goes on without its PDF.
    ASSERT_EQ(VarToInt(Server().Generic(VarFromArray({"PutFile", name, "", PdfBytes()}), reply)), 0);
  }
  static bool PdfStillReceived(const QString& name = kPdfName) {
    Variant reply;
    // An upload with an empty destination lands in Recibidos, so that is where it is looked for.
    // Any result other than 0 counts as gone.
    return VarToInt(Server().Generic(VarFromArray({"GetFile", "Recibidos\\" + name}), reply)) == 0;
  }
  // EnvioCorreo with the two addresses and the journal keys (template 7,
  // employee 52890345, the contract given); returns the result, error in error.
  static int Send(const QString& first, const QString& second, QString& error, const QString& contract = "1003",
                  const QString& subject = kSubject) {
    VariantArray out;
    // The values are read by position. The last three are the journal keys: template, employee and
    // contract; a call may also end at the PDF name and leave them out.
    return Server().ExecRemoteFunction("EnvioCorreo",
                                       {1, "ADMIN", "Apreciada Diana:", subject, "Adjuntamos su contrato firmado.\nGracias.",
                                        first, second, kPdfName, 7, 52890345.0, contract},
                                       out, error);
  }
  // Mode S marks a message handed to an SMTP server and B one written to the outbox.
  static int JournalRows(const QString& contract, const QString& mode) {
    const TServerResult r = Server().OpenProvider(
        "DtsPTemporal", "SELECT COUNT(*) AS N FROM SV_ENVCO WHERE NRO_CONT = :P_NRO_CONT AND MOD_ENVI = :P_MOD_ENVI",
        {{"P_NRO_CONT", contract, TFieldType::ftString}, {"P_MOD_ENVI", mode, TFieldType::ftString}});
    // COUNT without GROUP BY gives exactly one row, even when nothing matches, so the first cell
    // exists.
    return VarToInt(r.rows[0][0]);
  }

  static std::unique_ptr<IAppServer> sServer;
  static TServerSettings sSettings;
};

// Static members need a definition outside the class, and they are static because SetUpTestSuite
// runs without a test object.
std::unique_ptr<IAppServer> MailDeliveryTest::sServer;
TServerSettings MailDeliveryTest::sSettings;

TEST_F(MailDeliveryTest, SmtpDeliversBothAddressesTheSubjectAndTheExactPdf) {
  // Covers no encryption without a login, STARTTLS with both login mechanisms, and TLS from the
  // first byte.
  struct Case {
    const char* security;
    const char* mechanism;  // nullptr: no login
  } cases[] = {{"ninguna", nullptr}, {"starttls", "LOGIN"}, {"starttls", "PLAIN"}, {"tls", "PLAIN"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.security) + " " + (c.mechanism ? c.mechanism : "sin usuario"));
    // The cases get the keys S1 to S4. With one shared key the journal count of 1 at the end would
    // fail from the second case on.
    const QString contract = QString("S%1").arg(++n);
    const QString security = c.security;
    // The script calls the unencrypted mode plain where the settings say ninguna; the other two
    // names are the same on both sides.
    QStringList options{"--mode", security == "ninguna" ? "plain" : security};
    if (security != "ninguna") options << "--cert" << Certificate().cert << "--key" << Certificate().key;
    if (c.mechanism) options << "--user" << kUser << "--password" << kPassword << "--mechanism" << c.mechanism;
    TSmtpServer smtp(options);
    QStringList settings{"Servidor = 127.0.0.1", QString("Puerto = %1").arg(smtp.Port()), "Seguridad = " + security,
                         "Remitente = " + kSender, "EsperaConexion = 5", "EsperaEnvio = 20"};
    // The certificate is signed by no known authority, so the client can verify it only when it is
    // named as the CA.
    if (security != "ninguna") settings << "CertificadoCA = " + Certificate().cert;
    if (c.mechanism) settings << "Usuario = " + kUser << "Clave = " + kPassword;
    WriteMailSettings(settings);
    PutPdf();

    QString error;
    // The second address has a blank on each side, and the recipients expected below do not: the
    // server has to trim it.
    ASSERT_EQ(Send("dpena@cafeandino.com.co", " diana.pena@gmail.com ", error, contract), 0) << error.toStdString();
    const QList<QJsonObject> received = smtp.Received();
    ASSERT_EQ(received.size(), 1);
    const QJsonObject& r = received[0];
    EXPECT_EQ(r["mail_from"].toString(), kSender);
    // These are the envelope recipients, which decide who gets the mail; the To header is checked
    // separately below, since the two can differ.
    EXPECT_EQ(Strings(r["rcpt_tos"]), QStringList({"dpena@cafeandino.com.co", "diana.pena@gmail.com"}));
    EXPECT_EQ(r["tls"].toBool(), security != "ninguna");
    EXPECT_EQ(r["login"].toString(), c.mechanism ? kUser : QString());
    const QJsonObject m = r["message"].toObject();
    EXPECT_EQ(m["subject"].toString(), kSubject);
    EXPECT_EQ(Strings(m["from_addresses"]), QStringList{kSender});
    EXPECT_EQ(Strings(m["to"]), QStringList({"dpena@cafeandino.com.co", "diana.pena@gmail.com"}));
    // Neither the call nor the [Correo] lines name this address, so the server has to fill it in
    // from somewhere else.
    EXPECT_EQ(m["reply_to"].toString(), "gestionhumana@cafeandino.com.co");
    EXPECT_TRUE(m["defects"].toArray().isEmpty()) << QJsonDocument(m["defects"].toArray()).toJson().toStdString();
    // The greeting and the text are joined by an empty line, and the single LF inside the text
    // arrives as CRLF.
    EXPECT_EQ(m["body"].toString(), "Apreciada Diana:\r\n\r\nAdjuntamos su contrato firmado.\r\nGracias.");
    const QJsonArray attachments = m["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments.at(0).toObject()["filename"].toString(), kPdfName);
    EXPECT_EQ(attachments.at(0).toObject()["content_type"].toString(), "application/pdf");
    // The script passes the attachment as Base64 because JSON text cannot carry arbitrary bytes.
    EXPECT_EQ(QByteArray::fromBase64(attachments.at(0).toObject()["data"].toString().toLatin1()), PdfBytes());
    // The limit is 78 characters; the 79th allows for the CR that HeaderLines leaves on the line.
    for (const QByteArray& line : HeaderLines(smtp.Raw(1))) EXPECT_LE(line.size(), 79) << line.toStdString();
    EXPECT_FALSE(smtp.Raw(1).contains(kPassword.toUtf8()));
    // Sent, so the received copy is gone and the journal has the message.
    EXPECT_FALSE(PdfStillReceived());
    EXPECT_EQ(JournalRows(contract, "S"), 1);
  }
}

TEST_F(MailDeliveryTest, ARefusedRecipientFailsTheMessageWithTheServersReply) {
  // Only the second address is refused. The first is acceptable to the server, and still must not
  // receive the message alone.
  TSmtpServer smtp({"--reject", "diana.pena@gmail.com"});
  WriteMailSettings({"Servidor = 127.0.0.1", QString("Puerto = %1").arg(smtp.Port()), "Seguridad = ninguna",
                     "Remitente = " + kSender});
  PutPdf();
  QString error;
  EXPECT_NE(Send("dpena@cafeandino.com.co", "diana.pena@gmail.com", error, "R1"), 0);
  // The server's own reply has to reach the caller word for word, with the address it concerns.
  EXPECT_TRUE(error.contains("550 5.1.1 Buzon no disponible: diana.pena@gmail.com")) << error.toStdString();
  EXPECT_TRUE(error.startsWith("No se pudo enviar el correo por el servidor 127.0.0.1:")) << error.toStdString();
  // Nobody got it, nothing is journaled, and the PDF waits for another try.
  EXPECT_TRUE(smtp.Received().isEmpty());
  EXPECT_EQ(JournalRows("R1", "S"), 0);
  EXPECT_TRUE(PdfStillReceived());
}

TEST_F(MailDeliveryTest, ThePasswordNeverAppearsInAnErrorOrALog) {
  // Static so that the handler below can use it without a capture: only a lambda that captures
  // nothing converts to the plain function pointer Qt expects. The list is cleared because a
  // static keeps its content if the test is repeated in one process.
  static QStringList logged;
  logged.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { logged << m; });
  // The script is given another password than the one the client sends, so a login that gets that
  // far is refused.
  TSmtpServer smtp({"--mode", "starttls", "--cert", Certificate().cert, "--key", Certificate().key, "--user", kUser,
                    "--password", "otra-clave"});
  const QStringList base{"Servidor = 127.0.0.1", QString("Puerto = %1").arg(smtp.Port()), "Remitente = " + kSender,
                         "CertificadoCA = " + Certificate().cert, "Usuario = " + kUser, "EsperaEnvio = 20"};
  // The first case stops at a password file that others can read, the second at the login. The
  // third takes the password from the environment, and its group-readable file is accepted because
  // it holds none. The fourth refuses to send a password without encryption.
  struct Case {
    QStringList extra;
    QFileDevice::Permissions perms;
    bool fromEnvironment;
    const char* expected;
  } cases[] = {
      {{"Seguridad = starttls", "Clave = " + kPassword}, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther,
       false, "(chmod 600)"},
      {{"Seguridad = starttls", "Clave = " + kPassword}, QFileDevice::ReadOwner | QFileDevice::WriteOwner, false,
       "rechazó el usuario o la clave"},
      {{"Seguridad = starttls"}, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup, true,
       "rechazó el usuario o la clave"},
      {{"Seguridad = ninguna"}, QFileDevice::ReadOwner | QFileDevice::WriteOwner, true, "no se envía sin cifrado"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Set or removed for each case, since a value left from one case would replace the password in
    // the next one's file.
    if (c.fromEnvironment) qputenv("QUELVO_SMTP_CLAVE", kPassword.toUtf8());
    else qunsetenv("QUELVO_SMTP_CLAVE");
    WriteMailSettings(base + c.extra, c.perms);
    PutPdf();
    QString error;
    EXPECT_NE(Send("dpena@cafeandino.com.co", "", error, "P1"), 0);
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << error.toStdString();
    EXPECT_FALSE(error.contains(kPassword)) << error.toStdString();
    // SMTP logins send the password as Base64, so an error quoting the dialogue could show it in
    // that form.
    EXPECT_FALSE(error.contains(QString::fromLatin1(kPassword.toUtf8().toBase64()))) << error.toStdString();
    EXPECT_TRUE(PdfStillReceived());
  }
  // The earlier handler is put back before the checks, so that messages from here on are no longer
  // collected in the list.
  qInstallMessageHandler(previous);
  for (const QString& m : logged) EXPECT_FALSE(m.contains(kPassword)) << m.toStdString();
  EXPECT_TRUE(smtp.Received().isEmpty());
  EXPECT_EQ(JournalRows("P1", "S"), 0);
}

TEST_F(MailDeliveryTest, AServerThatNeverAnswersTimesOut) {
  // This server announces its port and then keeps quiet, so the connection succeeds and the wait
  // for an answer has to run out.
  TSmtpServer silent({"--silent"});
  WriteMailSettings({"Servidor = 127.0.0.1", QString("Puerto = %1").arg(silent.Port()), "Seguridad = ninguna",
                     "Remitente = " + kSender, "EsperaConexion = 1", "EsperaEnvio = 1"});
  PutPdf();
  QElapsedTimer t;
  t.start();
  QString error;
  EXPECT_NE(Send("dpena@cafeandino.com.co", "", error, "T1"), 0);
  // Both waits are set to 1, so ten seconds leaves ample room for a slow machine and still catches
  // a wait without an end.
  EXPECT_LT(t.elapsed(), 10000);
  EXPECT_TRUE(error.contains("se agotó el tiempo de espera")) << error.toStdString();
  EXPECT_TRUE(PdfStillReceived());
}

TEST_F(MailDeliveryTest, WithoutASettingTheMessageGoesToTheOutboxAndTheJournal) {
  // One second, 1/86400 of a day, is taken off because the journal drops fractions: a row written
  // at 10:00:05.7 is kept as 10:00:05 and would otherwise lie before the moment. The server's
  // clock is used, as it is asked for the same rows later.
  const double before = VarToDate(Server().BuscarFechaServidor()) - 1.0 / 86400;
  // Other tests may have left messages in the shared outbox; the new one is found by taking these
  // names away.
  const QStringList already = QDir(sSettings.outboxDir).entryList({"*.eml"}, QDir::Files);
  PutPdf();
  QString error;
  ASSERT_EQ(Send("dpena@cafeandino.com.co", "", error, "B1"), 0) << error.toStdString();
  QStringList files = QDir(sSettings.outboxDir).entryList({"*.eml"}, QDir::Files);
  for (const QString& f : already) files.removeAll(f);
  ASSERT_EQ(files.size(), 1);
  // No file with a temporary name may remain once the message stands under its final one.
  EXPECT_TRUE(QDir(sSettings.outboxDir).entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden).isEmpty());
  const QList<QJsonObject> decoded = Decode({sSettings.outboxDir + "/" + files[0]});
  ASSERT_EQ(decoded.size(), 1);
  EXPECT_EQ(decoded[0]["subject"].toString(), kSubject);
  EXPECT_EQ(QByteArray::fromBase64(decoded[0]["attachments"].toArray().at(0).toObject()["data"].toString().toLatin1()), PdfBytes());
  EXPECT_FALSE(PdfStillReceived());
  EXPECT_EQ(JournalRows("B1", "B"), 1);

  // A second contract, and one sent without journal keys (eight elements).
  PutPdf();
  ASSERT_EQ(Send("dpena@cafeandino.com.co", "", error, "B2"), 0) << error.toStdString();
  PutPdf();
  VariantArray out;
  // This message must leave no journal row, which the list of exactly B1 and B2 below confirms.
  ASSERT_EQ(Server().ExecRemoteFunction("EnvioCorreo", {1, "ADMIN", "", "A", "B", "dpena@cafeandino.com.co", "", kPdfName},
                                        out, error),
            0)
      << error.toStdString();

  // What the batch mail run asks: the contracts of company 1 mailed with
  // template 7 since a moment.
  const QVector<TMailedContract> mailed = MailedContracts(Server(), 1, 7, before);
  QStringList contracts;
  // Rows the suite's earlier tests wrote in the second before come back as
  // well: the journal keeps whole seconds. This test's own rows were
  // written after the moment.
  for (const TMailedContract& c : mailed) {
    EXPECT_EQ(c.employee, 52890345.0);
    // Rows of other tests have the same company, template and employee; only the first letter of
    // the contract sets them apart.
    if (!c.contract.startsWith('B')) continue;
    contracts << c.contract;
    EXPECT_GE(c.lastSent, before);
  }
  // The order is compared too: the contract mailed first comes first.
  EXPECT_EQ(contracts, QStringList({"B1", "B2"}));
  EXPECT_TRUE(MailedContracts(Server(), 1, 8, before).isEmpty());
  EXPECT_TRUE(MailedContracts(Server(), 2, 7, before).isEmpty());
  // Now() + 1 is this time tomorrow, so no row can be recent enough.
  EXPECT_TRUE(MailedContracts(Server(), 1, 7, Now() + 1).isEmpty());

  // Refused before anything is written: addresses that are not plain, a key
  // that is not a number.
  PutPdf();
  // One address has an accent before the at sign, one a line break followed by a header, one a
  // display name, and one two at signs.
  for (const QString& bad : {QString::fromUtf8("peña@cafeandino.com.co"), QString("a@b.co\r\nBcc: x@y.co"),
                             QString("Diana <dpena@cafeandino.com.co>"), QString("a@b@c.co")}) {
    EXPECT_NE(Send(bad, "", error, "B3"), 0);
    EXPECT_TRUE(error.startsWith(QString::fromUtf8("La dirección de correo"))) << error.toStdString();
    // The message quotes the address, so its line breaks must not come through and split the error
    // into several lines.
    EXPECT_FALSE(error.contains('\r') || error.contains('\n')) << error.toStdString();
  }
  EXPECT_NE(Server().ExecRemoteFunction("EnvioCorreo", {1, "ADMIN", "", "A", "B", "dpena@cafeandino.com.co", "", kPdfName,
                                                        "siete", 52890345.0, "B3"},
                                        out, error),
            0);
  EXPECT_TRUE(error.contains("no es un número")) << error.toStdString();
  EXPECT_EQ(JournalRows("B3", "B"), 0);
  // The PDF was uploaded once before the five refusals, so none of them may have used it up.
  EXPECT_TRUE(PdfStillReceived());
}

TEST(MailComposition, HeadersAreFoldedAndEncodedForAnyText) {
  QString longAccented;
  while (longAccented.size() < 2000) longAccented += QString::fromUtf8("Contratación ñandú año ");
  // Has no blank to fold at, so the header can be kept short only by cutting the word into encoded
  // pieces, although it is plain ASCII.
  QString oneWord(2000, 'x');
  QString spaced;
  while (spaced.size() < 2000) spaced += "palabra ";
  struct Case {
    const char* what;
    QString subject;
    // A comma separates addresses in a header, so a name containing one must be quoted or a parser
    // would read two senders.
    QString fromName;
    // A 75-character encoded word has 12 characters of frame, which leaves room for 60 of Base64,
    // or 45 bytes. The 2000-character word thus needs at least 45 pieces, well above the 20 asked
    // for. Zero is strict: it means that no encoded word may appear.
    int encodedWordsAtLeast;  // in the Subject
  } cases[] = {
      {"long ASCII with blanks", spaced.trimmed(), "Cafe Andino", 0},
      {"one 2000-character word", oneWord, "Cafe Andino", 20},
      {"long accented text", longAccented, QString::fromUtf8("Industrias Andinas del Café S.A.S. — Gestión Humana y Nómina"), 30},
      {"characters outside the basic plane", QString::fromUtf8("Firma 😀✍️ ") + QString::fromUtf8("😀").repeated(60), "Cafe Andino", 3},
      {"looks encoded", "=?UTF-8?B?SG9sYQ==?= no es codificado", "Cafe Andino", 1},
      {"short plain", "Contrato", "Ruiz Hermanos, S.A.", 0},
      {"long name with specials", "Contrato", "Ruiz Hermanos Asociados, Consultores en Gestion Humana, S.A.S. (Sede Principal)", 0},
  };
  const QString dir = NewTempDir(QStringLiteral("mime"));
  QStringList files;
  QList<QByteArray> mimes;
  for (const Case& c : cases) {
    TMailMessage m;
    m.fromName = c.fromName;
    m.fromAddress = "rrhh@cafeandino.com.co";
    m.to = {"a@b.co", "c@d.co"};
    m.subject = c.subject;
    m.body = "Hola";
    m.attachmentName = kPdfName;
    m.attachment = PdfBytes();
    const QByteArray mime = ComposeMime(m);
    mimes << mime;
    files << dir + QString("/%1.eml").arg(files.size());
    WriteFileBytes(files.last(), mime);
  }
  const QList<QJsonObject> decoded = Decode(files);
  // Stops on a wrong count, because the loop uses the same index for the cases, the decoded
  // objects and the raw messages.
  ASSERT_EQ(decoded.size(), std::size(cases));
  for (int i = 0; i < decoded.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decoded[i]["subject"].toString(), c.subject);
    // The names are joined with a bar, so a name that was read as two senders shows in the
    // comparison.
    EXPECT_EQ(Strings(decoded[i]["from_names"]).join("|").toStdString(), c.fromName.toStdString());
    EXPECT_EQ(Strings(decoded[i]["to"]), QStringList({"a@b.co", "c@d.co"}));
    EXPECT_TRUE(decoded[i]["defects"].toArray().isEmpty()) << QJsonDocument(decoded[i]["defects"].toArray()).toJson().toStdString();
    int subjectLines = 0, encodedWords = 0;
    // Follows folded headers: a line starting with a blank continues the header above it, and any
    // other line ends the subject.
    bool inSubject = false;
    for (const QByteArray& raw : HeaderLines(mimes[i])) {
      const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
      EXPECT_LE(line.size(), 78) << line.toStdString();
      if (line.startsWith("Subject:")) inSubject = true;
      else if (!line.startsWith(' ')) inSubject = false;
      if (!inSubject) continue;
      ++subjectLines;
      static const QRegularExpression word("=\\?UTF-8\\?B\\?[A-Za-z0-9+/=]*\\?=");
      for (auto it = word.globalMatch(QString::fromLatin1(line)); it.hasNext();) {
        const QString w = it.next().captured(0);
        // RFC 2047 allows an encoded word at most 75 characters, its frame included.
        EXPECT_LE(w.size(), 75);
        ++encodedWords;
      }
    }
    // About 2000 characters at 78 a line need at least 26 lines, so 20 or fewer would mean that
    // the text was cut.
    if (c.subject.size() >= 1000) EXPECT_GT(subjectLines, 20);
    EXPECT_GE(encodedWords, c.encodedWordsAtLeast);
    if (c.encodedWordsAtLeast == 0) EXPECT_EQ(encodedWords, 0);
  }
  // A subject with line breaks stays one header: they become blanks.
  TMailMessage m;
  m.fromAddress = "rrhh@cafeandino.com.co";
  m.to = {"a@b.co"};
  m.subject = "Contrato\r\nBcc: otro@x.co";
  // CR and LF each become one blank, hence the two blanks before Bcc. The CRLF at both ends shows
  // that the text stays on a single header line.
  EXPECT_TRUE(ComposeMime(m).contains("\r\nSubject: Contrato  Bcc: otro@x.co\r\n"));
}

TEST(MailComposition, OnlyPlainAddressesAreAccepted) {
  for (const char* good : {"a@b.co", "diana.pena@gmail.com", "o'brien+rrhh@mail.cafe-andino.com.co"})
    EXPECT_TRUE(IsValidMailAddress(QString::fromUtf8(good))) << good;
  // One character over the 64 that SMTP allows before the at sign.
  const QString longLocal = QString(65, 'a') + "@b.co";
  for (const QString& bad : {QString(""), QString("a@b.co\r\nBcc: x@y.co"), QString("a@b.co\n"), QString::fromUtf8("peña@b.co"),
                             QString::fromUtf8("a@cafeandino.com.cö"), QString("<a@b.co>"), QString("Diana <a@b.co>"),
                             QString("a@b@c.co"), QString("a b@c.co"), QString("a@b"), QString(".a@b.co"), QString("a..b@c.co"),
                             QString("a@-b.co"), QString("a,b@c.co"), QString("\"a\"@b.co"), longLocal})
    EXPECT_FALSE(IsValidMailAddress(bad)) << bad.toStdString();
}

TEST(MailSettings, TheCorreoSectionIsReadOrRefusedWithAReason) {
  const QString dir = NewTempDir(QStringLiteral("settings"));
  const QString file = dir + "/Servidor.ini";
  auto write = [&](const QString& lines) {
    WriteFileBytes(file, ("[Correo]\n" + lines).toUtf8());
    // Owner-only, because a password in a file that others can read is refused, which would hide
    // the error a case is after.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  };
  // No file, or no Servidor: no setting (the outbox is used).
  EXPECT_FALSE(ReadSmtpSettings(dir + "/no-existe.ini"));
  write("Remitente = a@b.co\n");
  EXPECT_FALSE(ReadSmtpSettings(file));
  // The server's own settings file lies below QUELVO_HOME.
  EXPECT_EQ(ServerSettingsFilePath(), QDir::cleanPath(qEnvironmentVariable("QUELVO_HOME") + "/Servidor/Servidor.ini"));

  write("Servidor = smtp.cafe.co\nRemitente = a@b.co\nUsuario = u\nClave = de-archivo\n");
  auto s = ReadSmtpSettings(file);
  ASSERT_TRUE(s);
  // Neither Seguridad nor Puerto is written in the file, so these two checks fix the defaults:
  // STARTTLS on port 587.
  EXPECT_EQ(s->security, TSmtpSecurity::StartTls);
  EXPECT_EQ(s->port, 587);
  EXPECT_EQ(s->password, "de-archivo");
  qputenv("QUELVO_SMTP_CLAVE", "de-entorno");
  // The variable wins over the password in the file. It is removed right after, or the case below
  // with a user and no password would find one.
  EXPECT_EQ(ReadSmtpSettings(file)->password, "de-entorno");
  qunsetenv("QUELVO_SMTP_CLAVE");
  write("Servidor = smtp.cafe.co\nSeguridad = TLS\nRemitente = a@b.co\n");
  // TLS in capitals is accepted, and with no Puerto given the default port follows the security,
  // 465 here instead of 587.
  EXPECT_EQ(ReadSmtpSettings(file)->port, 465);

  // Each entry spoils one thing in an otherwise valid section: 70000, for example, is above 65535,
  // the highest port.
  struct Case {
    const char* lines;
    const char* message;
  } cases[] = {
      {"Servidor = smtp.cafe.co\nSeguridad = ssl\nRemitente = a@b.co\n", "Seguridad \"ssl\" desconocida"},
      {"Servidor = smtp.cafe.co\nPuerto = 70000\nRemitente = a@b.co\n", "Valor inválido de Puerto"},
      {"Servidor = smtp.cafe.co\nEsperaEnvio = 0\nRemitente = a@b.co\n", "Valor inválido de EsperaEnvio"},
      {"Servidor = smtp.cafe.co/x?y\nRemitente = a@b.co\n", "no es un nombre de equipo válido"},
      {"Servidor = smtp.cafe.co\nRemitente = RRHH <a@b.co>\n", "El remitente"},
      {"Servidor = smtp.cafe.co\nRemitente = a@b.co\nUsuario = u\n", "tiene usuario pero no clave"},
      {"Servidor = smtp.cafe.co\nSeguridad = ninguna\nRemitente = a@b.co\nUsuario = u\nClave = x\n", "no se envía sin cifrado"},
  };
  for (const Case& c : cases) {
    write(QString::fromUtf8(c.lines));
    try {
      ReadSmtpSettings(file);
      ADD_FAILURE() << "aceptado: " << c.lines;
    } catch (const EServerError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
    }
  }
}

TEST(MailJournal, ADatabaseMadeBeforeTheJournalGetsItsTable) {
  const QString dir = NewTempDir(QStringLiteral("old-db"));
  TServerSettings s;
  s.databasePath = dir + "/old.sqlite";
  s.fileStoreRoot = dir + "/store";
  s.outboxDir = dir + "/outbox";
  s.createSchema = true;
  auto server = CreateEmbeddedServer(s);
  Variant out;
  QString error;
  // Dropping the table imitates an older database. For this call 1 is the good result, unlike
  // Generic, where it is 0.
  ASSERT_EQ(VarToInt(server->EjecutarSQL(VarFromArray({"DROP TABLE SV_ENVCO"}), out, error)), 1) << error.toStdString();
  // The first server is destroyed before the second opens the same file, so that the two never
  // hold it together.
  server.reset();
  server = CreateEmbeddedServer(s);
  // Reading the journal needs its table, so an empty list shows that opening the database created
  // it again, without rows.
  EXPECT_TRUE(MailedContracts(*server, 1, 7, 0).isEmpty());
}

}  // namespace
