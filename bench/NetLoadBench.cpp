// Load of a shared installation: one quelvo-servidor on loopback and many
// workstation processes at once, each opening contract data and taking
// sequence numbers (GenerarRMT) for a fixed time. Checks that every number
// is unique and none is lost, and reports calls per second and the 50th and
// 99th percentile latency of a call.
//
//   bench_netload [--clientes N] [--segundos S] [--pg]
//     N: client processes (default 4 x cores), S: seconds of load (default 20)
//     --pg: the server's database is a new database (with the demo data) in
//     the PostgreSQL cluster of QUELVO_TEST_PG ("host=... port=... user=...",
//     as scripts/with-pg.sh and scripts/test.sh set it), dropped at the end;
//     otherwise a SQLite file.
// Exit status 0 when every number was unique and consecutive; 77 (skipped)
// when --pg is asked for without a cluster, unless CI=true.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <thread>

#include "net/RemoteServer.h"

using namespace quelvo;

namespace {

// Used both for the company the load account is admitted to and for the company in each call, so
// the two have to stay equal.
constexpr int kCompany = 1;
// main registers this account with the server program before starting it, and each workstation
// process logs in with it.
const char* kUser = "CARGA";
const char* kPassword = "clave-de-carga";

// Runs a program to its end and returns its exit code, or -1 if it could not be started. Its error
// output goes straight to the bench's own, so a failed preparation step explains itself.
int Run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, args);
  if (!p.waitForStarted()) return -1;
  p.write(input);
  // Signals end of input, without which a program that reads its input to the end would go on
  // waiting.
  p.closeWriteChannel();
  p.waitForFinished(120000);
  return p.exitCode();
}

// One workstation: calls until the time is up; writes "N number" and
// "L C|N microseconds" lines (C: the contract list, N: a number).
int Client(const QString& address, const QString& certificate, int seconds, const QString& outFile) {
  TRemoteServerSettings s;
  s.address = address;
  // The server's certificate is self-signed, so the certificate itself serves as the authority to
  // verify it against. The expected name is localhost because the address holds an IP and a port.
  s.caCertificateFile = certificate;
  s.tlsServerName = QStringLiteral("localhost");
  s.user = QString::fromLatin1(kUser);
  s.password = QString::fromLatin1(kPassword);
  auto server = CreateRemoteServer(s);
  QFile out(outFile);
  if (!out.open(QIODevice::WriteOnly)) return 2;
  QTextStream w(&out);
  QElapsedTimer total, call;
  total.start();
  int failures = 0;
  // The time is checked only between rounds, so a round already begun is completed and the process
  // can run a little longer than asked. The LL keeps the product in 64 bits.
  while (total.elapsed() < seconds * 1000LL) {
    try {
      call.start();
      const TServerResult contracts =
          server->OpenProvider(QStringLiteral("DtsPNmContr"),
                               QStringLiteral("SELECT * FROM NM_CONTR WHERE COD_EMPR = :P_COD_EMPR ORDER BY COD_EMPL"),
                               {{QStringLiteral("P_COD_EMPR"), kCompany, TFieldType::ftSmallint}});
      // Written before the result is checked, so an empty list still counts as a timed call. A
      // call that throws leaves no latency line.
      w << "L C " << call.nsecsElapsed() / 1000 << '\n';
      if (contracts.rows.isEmpty()) ++failures;
      call.start();
      VariantArray output;
      QString error;
      const int result = server->ExecRemoteFunction(QStringLiteral("GenerarRMT"),
                                                    {kCompany, QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG")},
                                                    output, error);
      w << "L N " << call.nsecsElapsed() / 1000 << '\n';
      // Without a number there is no "N" line to write; the failure is counted and the load goes
      // on.
      if (result != 0) {
        std::fprintf(stderr, "GenerarRMT: %s\n", qPrintable(error));
        ++failures;
        continue;
      }
      w << "N " << VarToInt(output.value(0)) << '\n';
    } catch (const EServerError& e) {
      std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
      // An error does not stop the workstation, but makes it end with status 3, which main counts
      // as a failed client.
      ++failures;
    }
  }
  w.flush();
  return failures == 0 ? 0 : 3;
}

// The cluster's address from QUELVO_TEST_PG.
QHash<QString, QString> PgAddress() {
  // Defaults that the pairs in the variable replace: "host=/tmp port=5433" changes two of them and
  // keeps the others. Keys are lowercased, and a piece with no "=" or nothing before it is
  // ignored. A password has no default, so callers have to allow for its absence.
  QHash<QString, QString> a{{"host", "127.0.0.1"}, {"port", "5432"}, {"user", "postgres"}, {"dbname", "postgres"}};
  for (const QString& pair : qEnvironmentVariable("QUELVO_TEST_PG").split(' ', Qt::SkipEmptyParts))
    if (const qsizetype eq = pair.indexOf('='); eq > 0) a[pair.left(eq).toLower()] = pair.mid(eq + 1);
  return a;
}

// Creates (or, with drop, drops) the bench's database in the cluster.
bool PgDatabase(const QString& name, bool drop) {
  const QHash<QString, QString> a = PgAddress();
  bool ok = false;
  {
    // The inner block destroys the connection object and the query before removeDatabase below,
    // which Qt requires for a connection that is no longer in use.
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "carga");
    db.setHostName(a["host"]);
    db.setPort(a["port"].toInt());
    db.setUserName(a["user"]);
    db.setPassword(a.value("password"));
    db.setDatabaseName(a["dbname"]);
    if (db.open()) {
      QSqlQuery q(db);
      // A database name cannot be a bound value, so it is put into the text. FORCE ends sessions
      // still open on the database, which would otherwise block the drop.
      ok = q.exec(drop ? QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)
                       : QStringLiteral("CREATE DATABASE %1").arg(name));
      if (!ok) std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
    } else {
      std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(db.lastError().text()));
    }
  }
  QSqlDatabase::removeDatabase("carga");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  // The bench starts itself again as its workstations. Program name, "--cliente" and four values
  // make the six arguments expected here.
  if (args.size() == 6 && args[1] == QLatin1String("--cliente"))
    return Client(args[2], args[3], args[4].toInt(), args[5]);

  // hardware_concurrency may return 0 when the count is unknown; the minimum of 1 keeps the
  // default at four clients or more.
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  int clients = 4 * cores, seconds = 20;
  bool pg = false;
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--pg")) pg = true;
    else if (args[i] == QLatin1String("--clientes") && i + 1 < args.size()) clients = args[++i].toInt();
    else if (args[i] == QLatin1String("--segundos") && i + 1 < args.size()) seconds = args[++i].toInt();
  }
  if (pg && qEnvironmentVariableIsEmpty("QUELVO_TEST_PG")) {
    std::printf("Sin QUELVO_TEST_PG: la carga sobre PostgreSQL se omite\n");
    return qEnvironmentVariable("CI") == QLatin1String("true") ? 1 : 77;
  }
  // The process id keeps two runs at the same time from using the same database.
  const QString pgDatabase = QStringLiteral("quelvo_carga_%1").arg(QCoreApplication::applicationPid());
  if (pg && !PgDatabase(pgDatabase, false)) return 1;
  // Drops the database on every return from main below this point. It is declared before the
  // server process, so it is destroyed after it, when the server has already been ended.
  struct TDropAtEnd {
    bool pg;
    QString name;
    ~TDropAtEnd() {
      if (pg) PgDatabase(name, true);
    }
  } dropAtEnd{pg, pgDatabase};
  QTemporaryDir dir;
  const QString d = dir.path();
  const QString bin = QDir(app.applicationDirPath()).filePath(QStringLiteral("quelvo-servidor"));
  // A throwaway certificate valid for one day, covering both localhost and 127.0.0.1. The server
  // presents it and the workstations verify against it.
  if (Run(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                      "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                                      "-keyout", d + "/s.key", "-out", d + "/s.crt"}) != 0)
    return 1;
  QFile ini(d + "/Servidor.ini");
  ini.open(QIODevice::WriteOnly);
  // Port 0 lets the system pick a free port, which is read back from the server's output later.
  // [BaseDatos] comes last so that the lines added next fall into that section.
  ini.write("[Red]\nDireccion=127.0.0.1\nPuerto=0\nCertificado=s.crt\nLlave=s.key\n[BaseDatos]\nDemo=1\n");
  if (pg) {
    const QHash<QString, QString> a = PgAddress();
    ini.write(QStringLiteral("Driver=PGSQL\nHost=%1\nPuerto=%2\nUsuario=%3\nBase=%4\n")
                  .arg(a["host"], a["port"], a["user"], pgDatabase)
                  .toUtf8());
    // Passed through the environment, not the ini file. Child processes inherit it, so it has to
    // be set before the server program is first run below.
    if (a.contains("password")) qputenv("QUELVO_PGPASSWORD", a["password"].toUtf8());
  } else {
    ini.write("Ruta=Quelvo.sqlite\n");
  }
  ini.close();
  if (Run(bin, {"--config", ini.fileName(), "--agregar-usuario", kUser, "--empresas", QString::number(kCompany)},
          QByteArray(kPassword) + "\n") != 0)
    return 1;
  QProcess server;
  server.setProcessChannelMode(QProcess::SeparateChannels);
  // Error output goes to a file because nobody reads that pipe during the load, and a full pipe
  // would block the server. Standard output stays separate for the search below.
  server.setStandardErrorFile(d + "/servidor.log");
  server.start(bin, {"--config", ini.fileName()});
  QString address;
  static const QRegularExpression listening(QStringLiteral("escuchando en ([^\\s]+)"));
  QByteArray banner;
  // Waits up to 300 times 100 ms, about 30 seconds, for the server to announce its address. The
  // output is accumulated because the announcement may arrive in pieces.
  for (int i = 0; i < 300 && address.isEmpty(); ++i) {
    server.waitForReadyRead(100);
    banner += server.readAllStandardOutput();
    const auto m = listening.match(QString::fromUtf8(banner));
    if (m.hasMatch()) address = m.captured(1);
  }
  if (address.isEmpty()) return 1;

  // QProcess can be neither copied nor moved, so the vector holds pointers. All the processes are
  // started before the first is waited for, which makes their load overlap.
  std::vector<std::unique_ptr<QProcess>> workers;
  QElapsedTimer wall;
  wall.start();
  for (int c = 0; c < clients; ++c) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Each workstation writes a file of its own, so they need no locking; the number in the name
    // lets the totals below find it again.
    p->start(app.applicationFilePath(), {"--cliente", address, d + "/s.crt", QString::number(seconds),
                                         d + QStringLiteral("/cliente-%1.txt").arg(c)});
    workers.push_back(std::move(p));
  }
  int failedClients = 0;
  for (auto& p : workers) {
    p->waitForFinished(seconds * 1000 + 120000);
    if (p->exitCode() != 0) ++failedClients;
  }
  // Includes the start-up of the workstation processes, so the calls per second come out slightly
  // below the rate of the load itself.
  const double elapsed = wall.nsecsElapsed() / 1e9;
  server.terminate();
  server.waitForFinished(10000);

  std::vector<qint64> latencies, reads, takes;
  QList<int> numbers;
  for (int c = 0; c < clients; ++c) {
    QFile f(d + QStringLiteral("/cliente-%1.txt").arg(c));
    if (!f.open(QIODevice::ReadOnly)) continue;
    while (!f.atEnd()) {
      const QByteArray line = f.readLine().trimmed();
      if (line.startsWith("L ")) {
        // "L C 1234" without its first four characters leaves the 1234 microseconds; the letter
        // then decides between reads and takes.
        const qint64 us = line.mid(4).toLongLong();
        latencies.push_back(us);
        (line.startsWith("L C") ? reads : takes).push_back(us);
      }
      else if (line.startsWith("N ")) numbers << line.mid(2).toInt();
    }
  }
  // percentile picks by position and so needs sorted vectors.
  for (auto* v : {&latencies, &reads, &takes}) std::sort(v->begin(), v->end());
  const QSet<int> unique(numbers.begin(), numbers.end());
  const int lowest = numbers.isEmpty() ? 0 : *std::min_element(numbers.begin(), numbers.end());
  const int highest = numbers.isEmpty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
  // 5, 6, 7 pass because 7 - 5 + 1 is 3, while 5, 6, 8 fail with 4 against 3. A duplicate can hide
  // a gap, as in 5, 5, 7, so the exit status also compares the unique count.
  const bool consecutive = !numbers.isEmpty() && highest - lowest + 1 == numbers.size();
  auto percentile = [](const std::vector<qint64>& v, double p) {
    // Takes the value at the truncated position: for 201 values and p = 0.50 that is index 100.
    // The result is in milliseconds, and 0 when there are no values.
    return v.empty() ? 0.0 : v[size_t(p * double(v.size() - 1))] / 1000.0;
  };
  std::printf("%s; núcleos %d, clientes %d, %.1f s\n", pg ? "PostgreSQL" : "SQLite", cores, clients, elapsed);
  std::printf("llamadas %zu (%.0f por segundo), latencia p50 %.2f ms, p99 %.2f ms\n", latencies.size(),
              double(latencies.size()) / elapsed, percentile(latencies, 0.50), percentile(latencies, 0.99));
  std::printf("  lista de contratos: p50 %.2f ms, p99 %.2f ms; número (GenerarRMT): p50 %.2f ms, p99 %.2f ms\n",
              percentile(reads, 0.50), percentile(reads, 0.99), percentile(takes, 0.50), percentile(takes, 0.99));
  std::printf("números %lld, únicos %lld, del %d al %d%s; clientes con fallos %d\n", qlonglong(numbers.size()),
              qlonglong(unique.size()), lowest, highest, consecutive ? ", sin huecos" : ", CON HUECOS", failedClients);
  return unique.size() == numbers.size() && consecutive && failedClients == 0 ? 0 : 1;
}
