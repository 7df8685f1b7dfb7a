// quelvo-servidor on loopback: sessions checked against its user table, the
// companies each user reaches, TLS trust, files in parts, a server that goes
// away and comes back, and sequence numbers taken from many clients.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <thread>

#include "TestSupport.h"
#include "documents/ContractSelection.h"
#include "net/RemoteServer.h"
#include "server/EmbeddedServer.h"
#include "server/NetServerProcess.h"

using namespace quelvo;
using quelvo::test::NewTempDir;
using quelvo::test::TNetServerProcess;

namespace {

const char* kCompanySql = "SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :P_COD_EMPR";

class NetServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const QString dir = NewTempDir("net-server");
    sSettings = new TServerSettings;
    sSettings->databasePath = dir + "/Quelvo.sqlite";
    sSettings->fileStoreRoot = dir + "/Archivos";
    sSettings->outboxDir = dir + "/Salida";
    sSettings->createDemoData = true;
    sProcess = new TNetServerProcess(*sSettings, "ANA", "clave de Ana ñ", "1");
    sProcess->AddUser("LUIS", "otra-clave", "1,2");
  }
  static void TearDownTestSuite() {
    delete sProcess;
    delete sSettings;
  }
  static std::unique_ptr<IAppServer> Client(const QString& user, const QString& password) {
    return CreateRemoteServer(sProcess->Client(user, password));
  }
  static TServerResult Company(IAppServer& server, int company) {
    return server.OpenProvider("DtsPGnEmpre", kCompanySql, {{"P_COD_EMPR", company, TFieldType::ftSmallint}});
  }
  static QString ErrorOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const EServerError& e) {
      return e.Message();
    }
    return QString();
  }
  static TServerSettings* sSettings;
  static TNetServerProcess* sProcess;
};
TServerSettings* NetServerTest::sSettings = nullptr;
TNetServerProcess* NetServerTest::sProcess = nullptr;

TEST_F(NetServerTest, AUserReachesOnlyTheCompaniesGranted) {
  auto ana = Client("ana", "clave de Ana ñ");  // names are matched in capitals
  const TServerResult one = Company(*ana, 1);
  ASSERT_EQ(one.rows.size(), 1);
  EXPECT_EQ(VarToInt(one.rows[0][0]), 1);
  EXPECT_EQ(ErrorOf([&] { Company(*ana, 2); }), "El usuario ANA no tiene acceso a la empresa 2");
  VariantArray out;
  QString error;
  EXPECT_EQ(ErrorOf([&] { ana->ExecRemoteFunction("LeerArchivoIni", {2}, out, error); }),
            "El usuario ANA no tiene acceso a la empresa 2");
  Variant output;
  EXPECT_EQ(ErrorOf([&] {
              ana->EjecutarSQL(VarFromArray({"DELETE FROM GN_DLOGE WHERE COD_EMPR = :P_COD_EMPR", 2}), output, error);
            }),
            "El usuario ANA no tiene acceso a la empresa 2");
  // Rows of other companies are left out of what a statement selects.
  const char* all = "SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE ORDER BY COD_EMPR";
  const TServerResult listed = ana->OpenProvider("DtsPGnEmpre", all, {});
  ASSERT_EQ(listed.rows.size(), 1);
  EXPECT_EQ(VarToInt(listed.rows[0][0]), 1);
  auto luis = Client("LUIS", "otra-clave");
  EXPECT_EQ(Company(*luis, 2).rows.size(), 1);
  EXPECT_EQ(luis->OpenProvider("DtsPGnEmpre", all, {}).rows.size(), 2);
}

TEST_F(NetServerTest, AWrongPasswordOrUnknownUserIsRefusedAlike) {
  for (const auto& [user, password] : {std::pair{"ANA", "clave"}, {"ANA", ""}, {"NADIE", "clave de Ana ñ"}}) {
    auto client = Client(user, password);
    EXPECT_EQ(ErrorOf([&] { Company(*client, 1); }), "Usuario o clave incorrectos") << user << " " << password;
  }
}

TEST_F(NetServerTest, PasswordsAreStoredAsHashes) {
  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "net-users");
  db.setDatabaseName(sSettings->databasePath);
  ASSERT_TRUE(db.open());
  {
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT COD_USUA, HAS_CLAV FROM SV_USUAR ORDER BY COD_USUA"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "ANA");
    EXPECT_TRUE(q.value(1).toString().startsWith("$argon2id$"));
    EXPECT_FALSE(q.value(1).toString().contains("Ana"));
  }
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase("net-users");
}

TEST_F(NetServerTest, AServerNotTrustedIsNotReached) {
  TRemoteServerSettings s = sProcess->Client("ANA", "clave de Ana ñ");
  s.caCertificateFile.clear();  // the system's roots do not know the test certificate
  auto client = CreateRemoteServer(s);
  EXPECT_EQ(ErrorOf([&] { Company(*client, 1); }),
            QString("No se pudo conectar con el servidor de aplicaciones en %1").arg(s.address));
}

TEST_F(NetServerTest, FilesTravelInPartsBothWays) {
  auto ana = Client("ANA", "clave de Ana ñ");
  QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 131) ^ (i >> 9));
  Variant output;
  ASSERT_EQ(VarToInt(ana->Generic(VarFromArray({"PutFile", "grande.pdf", "Pruebas", bytes}), output)), 0)
      << VarToStr(VarToArray(output).value(0)).toStdString();
  const QString stored = VarToStr(VarToArray(output).value(1));
  ASSERT_EQ(VarToInt(ana->Generic(VarFromArray({"GetFile", stored}), output)), 0);
  const VariantArray reply = VarToArray(output);
  EXPECT_EQ(VarToStr(reply.value(0)), "");
  EXPECT_TRUE(reply.value(1).toByteArray() == bytes);
  // A path the store refuses gives the store's message.
  ASSERT_NE(VarToInt(ana->Generic(VarFromArray({"GetFile", "..\\..\\etc\\passwd"}), output)), 0);
  EXPECT_FALSE(VarToStr(VarToArray(output).value(0)).isEmpty());
}

TEST_F(NetServerTest, ALargeValueInARowArrivesWhole) {
  auto ana = Client("ANA", "clave de Ana ñ");
  QByteArray picture(1500 * 1024 + 3, '\0');
  for (int i = 0; i < picture.size(); ++i) picture[i] = char(i * 7 + (i >> 11));
  Variant output;
  QString error;
  ASSERT_EQ(VarToInt(ana->EjecutarSQL(
                VarFromArray({"UPDATE GN_EMPRE SET BMP_REPO = :P_BMP WHERE COD_EMPR = :P_COD_EMPR", picture, 1}), output,
                error)),
            1)
      << error.toStdString();
  const TServerResult r = ana->OpenProvider(
      "DtsPGnEmpre", "SELECT COD_EMPR, BMP_REPO, NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :P_COD_EMPR",
      {{"P_COD_EMPR", 1, TFieldType::ftSmallint}});
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_EQ(r.rows[0][1].toByteArray().size(), picture.size());
  EXPECT_TRUE(r.rows[0][1].toByteArray() == picture);
  EXPECT_EQ(VarToStr(r.rows[0][2]).trimmed(), "INDUSTRIAS ANDINAS DEL CAFÉ S.A.S.");  // the cells after it keep their place
}

TEST_F(NetServerTest, ACompanyWrittenIntoAStatementMustBeGranted) {
  auto ana = Client("ANA", "clave de Ana ñ");
  const QString refused = "El usuario ANA no tiene acceso a la empresa 2";
  // The contract list's own statement for another company, and other spellings.
  EXPECT_EQ(ErrorOf([&] { ana->OpenProvider("DtsPNmRpcon", documents::SentenciaContratos(2, {"1001"}), {}); }), refused);
  for (const char* sql : {"SELECT NOM_EMPR FROM GN_EMPRE E WHERE E . COD_EMPR IN (1, 2)",
                          "SELECT NOM_EMPR FROM GN_EMPRE WHERE \"COD_EMPR\" = ' 2'",
                          "SELECT COUNT(*) AS N FROM NM_CONTR C WHERE 2 = C.COD_EMPR"})
    EXPECT_EQ(ErrorOf([&] { ana->OpenProvider("DtsPTemporal", sql, {}); }), refused) << sql;
  Variant output;
  QString error;
  EXPECT_EQ(ErrorOf([&] { ana->EjecutarSQL(VarFromArray({"DELETE FROM GN_DLOGE WHERE COD_EMPR = 2"}), output, error); }),
            refused);
  // The granted company is read as before.
  const TServerResult own = ana->OpenProvider("DtsPNmRpcon", documents::SentenciaContratos(1, {"1001"}), {});
  ASSERT_EQ(own.rows.size(), 1);
}

TEST_F(NetServerTest, AStatementReadsOnlyTheGrantedCompaniesEvenWithoutTheirColumn) {
  auto ana = Client("ANA", "clave de Ana ñ");
  auto luis = Client("LUIS", "otra-clave");
  auto count = [](IAppServer& s, const char* sql) { return VarToInt(s.OpenProvider("DtsPTemporal", sql, {}).rows[0][0]); };
  const char* own = "SELECT COUNT(*) AS N FROM NM_CONTR WHERE COD_EMPR = 1";
  const int ones = count(*luis, own);
  ASSERT_GT(ones, 0);
  ASSERT_GT(count(*luis, "SELECT COUNT(*) AS N FROM NM_CONTR"), ones);  // company 2 has contracts too
  for (const char* sql : {"SELECT COUNT(*) AS N FROM NM_CONTR", "SELECT COUNT(*) AS N FROM NM_CONTR WHERE COD_EMPR <> 1",
                          "SELECT COUNT(*) AS N FROM NM_CONTR C WHERE C.COD_EMPR = 1 OR 1 = 1",
                          "SELECT COUNT(*) AS N FROM (SELECT NRO_CONT FROM NM_CONTR WHERE COD_EMPR = 1 UNION ALL "
                          "SELECT NRO_CONT FROM NM_CONTR WHERE COD_EMPR > 1) X"})
    EXPECT_EQ(count(*ana, sql), sql == std::string("SELECT COUNT(*) AS N FROM NM_CONTR WHERE COD_EMPR <> 1") ? 0 : ones)
        << sql;
  const TServerResult names = ana->OpenProvider(
      "DtsPTemporal", "SELECT E.NOM_EMPR FROM GN_EMPRE E WHERE E.COD_EMPR IN (SELECT COD_EMPR FROM NM_CONTR)", {});
  ASSERT_EQ(names.rows.size(), 1);
  EXPECT_EQ(VarToStr(names.rows[0][0]).trimmed(), "INDUSTRIAS ANDINAS DEL CAFÉ S.A.S.");
}

TEST_F(NetServerTest, ArgumentsOfTwentyMegabytesTravelInPartsBothWays) {
  // Each of them alone is larger than the largest message either side takes.
  auto ana = Client("ANA", "clave de Ana ñ");
  QByteArray blob(20 * 1024 * 1024 + 5, '\0');
  for (int i = 0; i < blob.size(); ++i) blob[i] = char((i * 131) ^ (i >> 13));
  Variant output;
  QString error;
  // A blob in a packet of values applied on the server, and read back.
  ASSERT_EQ(VarToInt(ana->EjecutarSQL(
                VarFromArray({"UPDATE GN_EMPRE SET BMP_REPO = :P_BMP WHERE COD_EMPR = :P_COD_EMPR", blob, 1}), output,
                error)),
            1)
      << error.toStdString();
  const TServerResult stored = ana->OpenProvider(
      "DtsPGnEmpre", "SELECT BMP_REPO FROM GN_EMPRE WHERE COD_EMPR = :P_COD_EMPR", {{"P_COD_EMPR", 1, TFieldType::ftSmallint}});
  ASSERT_EQ(stored.rows.size(), 1);
  EXPECT_TRUE(stored.rows[0][0].toByteArray() == blob);
  // A provider parameter, and the same text as the row it selects.
  QString text;
  text.reserve(10 * 1024 * 1024 + 1);
  for (int i = 0; text.size() < 10 * 1024 * 1024; ++i) text += i % 64 == 0 ? QChar(u'ñ') : QChar(u'a' + i % 26);
  const TServerResult echoed =
      ana->OpenProvider("DtsPTemporal", "SELECT :P_TEXTO AS T", {{"P_TEXTO", text, TFieldType::ftMemo}});
  ASSERT_EQ(echoed.rows.size(), 1);
  EXPECT_TRUE(VarToStr(echoed.rows[0][0]) == text);
  // A remote function's argument, and its output read back by another.
  VariantArray out;
  ASSERT_EQ(ana->ExecRemoteFunction("GuardarArchivoIni", {1, text + text, "Cuerpo"}, out, error), 0) << error.toStdString();
  ASSERT_EQ(ana->ExecRemoteFunction("LeerArchivoIni", {1}, out, error), 0) << error.toStdString();
  EXPECT_TRUE(VarToStr(out.value(0)) == text + text);
  ASSERT_EQ(VarToInt(ana->EjecutarSQL(VarFromArray({"UPDATE GN_EMPRE SET BMP_REPO = NULL WHERE COD_EMPR = 1"}), output,
                                      error)),
            1);
}

TEST_F(NetServerTest, EveryColumnArrivesAsTheEmbeddedServerGivesIt) {
  // Kinds, sizes, NULLs, dates, fixed-width texts, memos and blobs, cell by cell.
  auto ana = Client("ANA", "clave de Ana ñ");
  TServerSettings same = *sSettings;
  same.createDemoData = false;
  auto embedded = CreateEmbeddedServer(same);
  for (const char* sql : {"SELECT * FROM NM_CONTR WHERE COD_EMPR = 1", "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1",
                          "SELECT * FROM GN_EMPRE WHERE COD_EMPR = 1", "SELECT * FROM NM_PACNT WHERE COD_EMPR = 1",
                          "SELECT NULL AS N, '' AS E, 1.5 AS R, 'ñ' AS T FROM GN_EMPRE WHERE COD_EMPR = 1"}) {
    SCOPED_TRACE(sql);
    const TServerResult local = embedded->OpenProvider("DtsPTemporal", sql, {});
    const TServerResult remote = ana->OpenProvider("DtsPTemporal", sql, {});
    ASSERT_EQ(remote.fields.size(), local.fields.size());
    for (int f = 0; f < local.fields.size(); ++f) {
      EXPECT_EQ(remote.fields[f].name, local.fields[f].name);
      EXPECT_EQ(int(remote.fields[f].type), int(local.fields[f].type)) << local.fields[f].name.toStdString();
      EXPECT_EQ(remote.fields[f].size, local.fields[f].size) << local.fields[f].name.toStdString();
    }
    ASSERT_EQ(remote.rows.size(), local.rows.size());
    ASSERT_FALSE(local.rows.isEmpty());
    for (int r = 0; r < local.rows.size(); ++r)
      for (int f = 0; f < local.fields.size(); ++f) {
        const Variant& a = local.rows[r][f];
        const Variant& b = remote.rows[r][f];
        EXPECT_EQ(b.metaType().id(), a.metaType().id()) << local.fields[f].name.toStdString() << " " << a.metaType().name();
        EXPECT_EQ(VarIsNull(b), VarIsNull(a)) << local.fields[f].name.toStdString();
        EXPECT_TRUE(a == b) << local.fields[f].name.toStdString() << ": " << VarToStr(a).toStdString() << " / "
                            << VarToStr(b).toStdString();
      }
  }
}

TEST_F(NetServerTest, ALongErrorMessageArrivesInSpanishCut) {
  // The server's message quotes the 40,000-character name: it is cut, not
  // lost to the transport's bound on a call's headers.
  auto ana = Client("ANA", "clave de Ana ñ");
  const QString name = "DtsP" + QString(40000, u'ñ');
  const QString error = ErrorOf([&] { ana->OpenProvider(name, "SELECT 1", {}); });
  EXPECT_TRUE(error.startsWith("Proveedor desconocido: DtsPñññ")) << error.left(100).toStdString();
  EXPECT_TRUE(error.endsWith("ñ...")) << error.right(20).toStdString();
  EXPECT_LT(error.size(), 1000);
}

TEST_F(NetServerTest, RemoteFunctionsAndServerMethodsAnswerAsTheEmbeddedServer) {
  auto ana = Client("ANA", "clave de Ana ñ");
  VariantArray out;
  QString error;
  EXPECT_EQ(ana->ExecRemoteFunction("GuardarArchivoIni", {1, "[CORREO]\nSaludo=1\nAsunto=Hola\n", "Cuerpo ñ"}, out, error),
            0)
      << error.toStdString();
  ASSERT_EQ(ana->ExecRemoteFunction("LeerArchivoIni", {1}, out, error), 0) << error.toStdString();
  EXPECT_TRUE(VarToStr(out.value(0)).contains("Asunto=Hola"));
  EXPECT_EQ(VarToStr(out.value(1)), "Cuerpo ñ");
  EXPECT_NE(ana->ExecRemoteFunction("NoExiste", {1}, out, error), 0);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(VarIsDate(ana->BuscarFechaServidor()));
  EXPECT_TRUE(ana->HasProvider("DtsPNmContr"));
  EXPECT_FALSE(ana->HasProvider("DtsPNoExiste"));
  EXPECT_EQ(ErrorOf([&] { ana->OpenProvider("DtsPNoExiste", "SELECT 1", {}); }), "Proveedor desconocido: DtsPNoExiste");
}

TEST_F(NetServerTest, SequenceNumbersFromManyClientsAreUnique) {
  constexpr int kClients = 6, kEach = 15;
  std::vector<std::vector<int>> taken(kClients);
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c)
    threads.emplace_back([&, c] {
      auto client = Client("LUIS", "otra-clave");
      for (int i = 0; i < kEach; ++i) {
        VariantArray out;
        QString error;
        if (client->ExecRemoteFunction("GenerarRMT", {2, "GN_DLOGF", "RMT_FLAG"}, out, error) == 0)
          taken[c].push_back(VarToInt(out.value(0)));
      }
    });
  for (std::thread& t : threads) t.join();
  QSet<int> all;
  for (const auto& numbers : taken)
    for (int n : numbers) all.insert(n);
  EXPECT_EQ(all.size(), kClients * kEach);
  EXPECT_EQ(*std::max_element(all.begin(), all.end()) - *std::min_element(all.begin(), all.end()), kClients * kEach - 1);
}

TEST_F(NetServerTest, TheCommandLineReachesTheServerItIsGiven) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUELVO_USUARIO", "ana");
  env.insert("QUELVO_PASSWORD", "clave de Ana ñ");
  p.setProcessEnvironment(env);
  const QString nmrpcon = QDir(QCoreApplication::applicationDirPath()).filePath("nmrpcon");
  p.start(nmrpcon, {"--servidor", sProcess->Address(), "--certificado", sProcess->Certificate(), "sql",
                    "SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("INDUSTRIAS ANDINAS DEL CAFÉ"));
  env.insert("QUELVO_PASSWORD", "mala");
  p.setProcessEnvironment(env);
  p.start(nmrpcon, {"--servidor", sProcess->Address(), "--certificado", sProcess->Certificate(), "sql",
                    "SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("Usuario o clave incorrectos"));
}

TEST_F(NetServerTest, AKeyOthersCanReadOrAMissingCertificateKeepsTheServerDown) {
  const QString dir = NewTempDir("bad-settings");
  const QString key = dir + "/servidor.key";
  QFile::copy(QFileInfo(sProcess->Certificate()).absolutePath() + "/servidor.key", key);
  QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
  struct Case {
    QString red, message;
  } cases[] = {
      {"Certificado=" + sProcess->Certificate() + "\nLlave=" + key + "\n", "puede ser leída por otros usuarios"},
      {"Llave=" + key + "\n", "Falta el certificado (Certificado)"},
  };
  for (const Case& c : cases) {
    quelvo::test::WriteFileBytes(dir + "/Servidor.ini", ("[Red]\nPuerto=0\n" + c.red + "[BaseDatos]\nRuta=" +
                                                        sSettings->databasePath + "\n").toUtf8());
    QProcess p;
    p.start(TNetServerProcess::Binary(), {"--config", dir + "/Servidor.ini"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(c.message)) << c.message.toStdString();
  }
}

// Runs last in the suite: the server goes away and comes back.
TEST_F(NetServerTest, ZAServerThatGoesAwayGivesTheConnectionErrorAndTheNextCallReconnects) {
  auto ana = Client("ANA", "clave de Ana ñ");
  ASSERT_EQ(Company(*ana, 1).rows.size(), 1);
  sProcess->Stop();
  EXPECT_EQ(ErrorOf([&] { Company(*ana, 1); }),
            QString("No se pudo conectar con el servidor de aplicaciones en %1").arg(sProcess->Address()));
  sProcess->Start();
  // The restarted server knows no session: the client opens its own again.
  EXPECT_EQ(Company(*ana, 1).rows.size(), 1);
}

}  // namespace
