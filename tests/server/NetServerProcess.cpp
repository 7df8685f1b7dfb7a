/*
 * Runs a real server process for the tests and lets them use it through the same IAppServer
 * interface as the embedded server. Construction makes a certificate, writes the settings file,
 * registers a user by running the server binary once, then starts it for good and reads the bound
 * port from its output. That port is kept across stops, so addresses handed out earlier stay the
 * same after a restart. CreateTestServer picks the transport from the environment; over the
 * network, a wrapper owns both process and client and forwards each call.
 */
#include "NetServerProcess.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "TestSupport.h"
#include "server/MailSettings.h"

namespace quelvo::test {

// An unset variable reads as an empty string, which differs from "grpc", so the embedded server is
// the default.
bool TestTransportIsGrpc() {
  return qEnvironmentVariable("QUELVO_TEST_TRANSPORT").compare(QLatin1String("grpc"), Qt::CaseInsensitive) == 0;
}

QString TNetServerProcess::Binary() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quelvo-servidor"));
}

namespace {
// Blocks until the program ends. Failing to start within 10 s, running past 120 s or a nonzero
// exit code all throw, the last two with the program's standard error in the message. An empty env
// leaves the child with the inherited environment.
void RunOrThrow(const QString& program, const QStringList& args, const QProcessEnvironment& env = {},
                const QByteArray& input = {}) {
  QProcess p;
  if (!env.isEmpty()) p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForStarted(10000)) throw std::runtime_error(("no arranca " + program).toStdString());
  if (!input.isEmpty()) p.write(input);
  // Closing standard input gives the child an end of file, so a program that reads to the end
  // doesn't wait forever.
  p.closeWriteChannel();
  if (!p.waitForFinished(120000) || p.exitCode() != 0)
    throw std::runtime_error((program + " " + args.join(' ') + ": " + QString::fromUtf8(p.readAllStandardError()))
                                 .toStdString());
}
}  // namespace

TNetServerProcess::TNetServerProcess(const TServerSettings& database, const QString& user, const QString& password,
                                     const QString& companies)
    : mDir(NewTempDir("quelvo-servidor")), mDatabase(database) {
  RunOrThrow(QStringLiteral("openssl"),
             {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost", "-addext",
              "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", mDir + "/servidor.key", "-out",
              mDir + "/servidor.crt"});
  // The file must exist before AddUser, which passes it as --config. Port 0 stands in until the
  // server has chosen a real one.
  WriteSettings(0);
  AddUser(user, password, companies);
  Start();
}

TNetServerProcess::~TNetServerProcess() { Stop(); }

void TNetServerProcess::WriteSettings(int port) {
  // Any driver other than PGSQL, in whatever case, is written as SQLITE with a file path.
  const bool pg = mDatabase.driver.compare(QLatin1String("PGSQL"), Qt::CaseInsensitive) == 0;
  // A few database workers: many of these servers run side by side, each
  // with its own connections to the cluster.
  QString ini = QStringLiteral(
                    "[Red]\nDireccion=127.0.0.1\nPuerto=%1\nCertificado=servidor.crt\nLlave=servidor.key\nHilos=4\n")
                    .arg(port);
  ini += QStringLiteral("[BaseDatos]\nDriver=%1\n").arg(pg ? "PGSQL" : "SQLITE");
  // The PostgreSQL password is left out of the file; AddUser and Start pass it in
  // QUELVO_PGPASSWORD instead.
  if (pg)
    ini += QStringLiteral("Host=%1\nPuerto=%2\nBase=%3\nUsuario=%4\n")
               .arg(mDatabase.pgHost)
               .arg(mDatabase.pgPort)
               .arg(mDatabase.pgDatabase, mDatabase.pgUser);
  else
    ini += QStringLiteral("Ruta=%1\n").arg(mDatabase.databasePath);
  // The mail setting is where the embedded server would read it, so a test
  // writes it in one place for either transport.
  ini += QStringLiteral("Archivos=%1\nSalida=%2\nConfigCorreo=%3\nDemo=%4\nCrearEsquema=%5\n")
             .arg(mDatabase.fileStoreRoot, mDatabase.outboxDir,
                  mDatabase.mailSettingsFile.isEmpty() ? ServerSettingsFilePath() : mDatabase.mailSettingsFile)
             .arg(mDatabase.createDemoData ? 1 : 0)
             .arg(mDatabase.createSchema ? 1 : 0);
  WriteFileBytes(SettingsFile(), ini.toUtf8());
}

void TNetServerProcess::AddUser(const QString& user, const QString& password, const QString& companies) {
  // The password goes on the standard input, never the command line.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A value inherited from the test's environment must not reach the child beside the password
  // given here.
  env.remove(QStringLiteral("QUELVO_CLAVE_NUEVA"));
  if (!mDatabase.pgPassword.isEmpty()) env.insert(QStringLiteral("QUELVO_PGPASSWORD"), mDatabase.pgPassword);
  RunOrThrow(Binary(), {"--config", SettingsFile(), "--agregar-usuario", user, "--empresas", companies}, env,
             password.toUtf8() + "\n");
}

// The first call writes port 0, which lets the system choose a free port; later calls write the
// port learned then. If the first run reports 43817, a Stop and Start writes Puerto=43817 again.
void TNetServerProcess::Start() {
  WriteSettings(mPort);
  mProcess = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!mDatabase.pgPassword.isEmpty()) env.insert(QStringLiteral("QUELVO_PGPASSWORD"), mDatabase.pgPassword);
  mProcess->setProcessEnvironment(env);
  // Only standard error goes through to the test's output; standard output stays on the pipe
  // because the loop below reads the port from it.
  mProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // A test binary that ends without stopping its server (killed, or a server
  // kept to the end) takes it along: an orphaned server would hold the test's
  // output open and keep running.
  mProcess->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
  mProcess->start(Binary(), {"--config", SettingsFile()});
  if (!mProcess->waitForStarted(10000)) throw std::runtime_error("quelvo-servidor no arranca");
  static const QRegularExpression listening(QStringLiteral("escuchando en [^:]+:(\\d+)"));
  QByteArray out;
  // At most 600 waits of 100 ms, so about 60 s; a wait ends early when output arrives.
  for (int i = 0; i < 600; ++i) {
    mProcess->waitForReadyRead(100);
    out += mProcess->readAllStandardOutput();
    const QRegularExpressionMatch m = listening.match(QString::fromUtf8(out));
    if (m.hasMatch()) {
      mPort = m.captured(1).toInt();
      return;
    }
    // Checked after the output is read and matched, so a server that exits at once ends the wait
    // and its last words still reach the exception.
    if (mProcess->state() == QProcess::NotRunning) break;
  }
  throw std::runtime_error(("quelvo-servidor no escucha: " + out).toStdString());
}

// Asks politely first and kills after 10 s. Does nothing when no process is held, so the
// destructor can follow an explicit Stop. mPort is left alone for the next Start.
void TNetServerProcess::Stop() {
  if (!mProcess) return;
  mProcess->terminate();
  if (!mProcess->waitForFinished(10000)) {
    mProcess->kill();
    mProcess->waitForFinished(5000);
  }
  mProcess.reset();
}

// Needs a started server, since the address holds the learned port. The self-signed certificate
// serves as its own authority, and "localhost" is one of the names it was issued for, although the
// connection goes to 127.0.0.1.
TRemoteServerSettings TNetServerProcess::Client(const QString& user, const QString& password) const {
  TRemoteServerSettings s;
  s.address = Address();
  s.caCertificateFile = Certificate();
  s.tlsServerName = QStringLiteral("localhost");
  s.user = user;
  s.password = password;
  s.deadlineMs = 60000;
  return s;
}

namespace {
// The user the tests' servers grant every company.
const char* const kTestUser = "PRUEBA";
const char* const kTestPassword = "clave-prueba";

// The client and the server process it talks to, as one server object.
class TServerThroughNetwork final : public IAppServer {
 public:
  explicit TServerThroughNetwork(const TServerSettings& settings) {
    QStringList all;
    // Builds "0,1,...,99", the companies granted to the test user.
    for (int i = 0; i <= 99; ++i) all << QString::number(i);
    mProcess = std::make_unique<TNetServerProcess>(settings, kTestUser, kTestPassword,
                                                   all.join(','));
    // The process constructor returns only once the port is known, so the client gets a usable
    // address.
    mClient = CreateRemoteServer(mProcess->Client(kTestUser, kTestPassword));
  }
  TServerResult OpenProvider(const QString& p, const QString& c, const TServerParams& ps) override {
    return mClient->OpenProvider(p, c, ps);
  }
  bool HasProvider(const QString& p) const override { return mClient->HasProvider(p); }
  int ExecRemoteFunction(const QString& n, const VariantArray& i, VariantArray& o, QString& e) override {
    return mClient->ExecRemoteFunction(n, i, o, e);
  }
  // The two overloads differ only in whether t and c are const; each forwards with the same
  // constness, so the client's matching overload is chosen.
  Variant BuscarPathProgramaArreglo(const Variant& a, const Variant& b, const Variant& t, const Variant& c,
                                    Variant& o) override {
    return mClient->BuscarPathProgramaArreglo(a, b, t, c, o);
  }
  Variant BuscarPathProgramaArreglo(const Variant& a, const Variant& b, Variant& t, Variant& c, Variant& o) override {
    return mClient->BuscarPathProgramaArreglo(a, b, t, c, o);
  }
  Variant Generic(const Variant& i, Variant& o) override { return mClient->Generic(i, o); }
  Variant EjecutarSQL(const Variant& i, Variant& o, QString& e) override { return mClient->EjecutarSQL(i, o, e); }
  Variant DiviPol(const Variant& i, Variant& o, QString& e) override { return mClient->DiviPol(i, o, e); }
  Variant BuscarFechaServidor() override { return mClient->BuscarFechaServidor(); }
  Variant EjecutarPNmDiasTrabajados(const Variant& i, Variant& o, QString& e) override {
    return mClient->EjecutarPNmDiasTrabajados(i, o, e);
  }
  qint64 RoundTrips() const override { return mClient->RoundTrips(); }
  const TNetServerProcess& Process() const { return *mProcess; }

 private:
  // Declared before the client so that it is destroyed after it: the client goes away while its
  // server is still running.
  std::unique_ptr<TNetServerProcess> mProcess;
  std::unique_ptr<IAppServer> mClient;
};
}  // namespace

// Gives the command-line options for reaching this server, or none when it is not the network
// wrapper. The credentials go into this process's own environment, where they remain set and are
// inherited by children started later.
QStringList NmrpconServerOptions(const IAppServer& server) {
  const auto* network = dynamic_cast<const TServerThroughNetwork*>(&server);
  if (!network) return {};
  qputenv("QUELVO_USUARIO", kTestUser);
  qputenv("QUELVO_PASSWORD", kTestPassword);
  return {QStringLiteral("--servidor"), network->Process().Address(), QStringLiteral("--certificado"),
          network->Process().Certificate()};
}

std::unique_ptr<IAppServer> CreateTestServer(const TServerSettings& settings) {
  if (!TestTransportIsGrpc()) return CreateEmbeddedServer(settings);
  return std::make_unique<TServerThroughNetwork>(settings);
}

}  // namespace quelvo::test
