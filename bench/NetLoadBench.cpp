// Load of a shared installation: one quelvo-servidor on loopback and many
// workstation processes at once, each opening contract data and taking
// sequence numbers (GenerarRMT) for a fixed time. Checks that every number
// is unique and none is lost, and reports calls per second and the 50th and
// 99th percentile latency of a call.
//
//   bench_netload [--clientes N] [--segundos S]
//     N: client processes (default 4 x cores), S: seconds of load (default 20)
// Exit status 0 when every number was unique and consecutive.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <thread>

#include "net/RemoteServer.h"

using namespace quelvo;

namespace {

constexpr int kCompany = 1;
const char* kUser = "CARGA";
const char* kPassword = "clave-de-carga";

int Run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, args);
  if (!p.waitForStarted()) return -1;
  p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(120000);
  return p.exitCode();
}

// One workstation: calls until the time is up; writes "N number" and
// "L microseconds" lines.
int Client(const QString& address, const QString& certificate, int seconds, const QString& outFile) {
  TRemoteServerSettings s;
  s.address = address;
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
  while (total.elapsed() < seconds * 1000LL) {
    try {
      call.start();
      const TServerResult contracts =
          server->OpenProvider(QStringLiteral("DtsPNmContr"),
                               QStringLiteral("SELECT * FROM NM_CONTR WHERE COD_EMPR = :P_COD_EMPR ORDER BY COD_EMPL"),
                               {{QStringLiteral("P_COD_EMPR"), kCompany, TFieldType::ftSmallint}});
      w << "L " << call.nsecsElapsed() / 1000 << '\n';
      if (contracts.rows.isEmpty()) ++failures;
      call.start();
      VariantArray output;
      QString error;
      const int result = server->ExecRemoteFunction(QStringLiteral("GenerarRMT"),
                                                    {kCompany, QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG")},
                                                    output, error);
      w << "L " << call.nsecsElapsed() / 1000 << '\n';
      if (result != 0) {
        std::fprintf(stderr, "GenerarRMT: %s\n", qPrintable(error));
        ++failures;
        continue;
      }
      w << "N " << VarToInt(output.value(0)) << '\n';
    } catch (const EServerError& e) {
      std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
      ++failures;
    }
  }
  w.flush();
  return failures == 0 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 6 && args[1] == QLatin1String("--cliente"))
    return Client(args[2], args[3], args[4].toInt(), args[5]);

  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  int clients = 4 * cores, seconds = 20;
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--clientes")) clients = args[i + 1].toInt();
    else if (args[i] == QLatin1String("--segundos")) seconds = args[i + 1].toInt();
  }
  QTemporaryDir dir;
  const QString d = dir.path();
  const QString bin = QDir(app.applicationDirPath()).filePath(QStringLiteral("quelvo-servidor"));
  if (Run(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                      "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                                      "-keyout", d + "/s.key", "-out", d + "/s.crt"}) != 0)
    return 1;
  QFile ini(d + "/Servidor.ini");
  ini.open(QIODevice::WriteOnly);
  ini.write("[Red]\nDireccion=127.0.0.1\nPuerto=0\nCertificado=s.crt\nLlave=s.key\n"
            "[BaseDatos]\nRuta=Quelvo.sqlite\nDemo=1\n");
  ini.close();
  if (Run(bin, {"--config", ini.fileName(), "--agregar-usuario", kUser, "--empresas", QString::number(kCompany)},
          QByteArray(kPassword) + "\n") != 0)
    return 1;
  QProcess server;
  server.setProcessChannelMode(QProcess::SeparateChannels);
  server.setStandardErrorFile(d + "/servidor.log");
  server.start(bin, {"--config", ini.fileName()});
  QString address;
  static const QRegularExpression listening(QStringLiteral("escuchando en ([^\\s]+)"));
  QByteArray banner;
  for (int i = 0; i < 300 && address.isEmpty(); ++i) {
    server.waitForReadyRead(100);
    banner += server.readAllStandardOutput();
    const auto m = listening.match(QString::fromUtf8(banner));
    if (m.hasMatch()) address = m.captured(1);
  }
  if (address.isEmpty()) return 1;

  std::vector<std::unique_ptr<QProcess>> workers;
  QElapsedTimer wall;
  wall.start();
  for (int c = 0; c < clients; ++c) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(app.applicationFilePath(), {"--cliente", address, d + "/s.crt", QString::number(seconds),
                                         d + QStringLiteral("/cliente-%1.txt").arg(c)});
    workers.push_back(std::move(p));
  }
  int failedClients = 0;
  for (auto& p : workers) {
    p->waitForFinished(seconds * 1000 + 120000);
    if (p->exitCode() != 0) ++failedClients;
  }
  const double elapsed = wall.nsecsElapsed() / 1e9;
  server.terminate();
  server.waitForFinished(10000);

  std::vector<qint64> latencies;
  QList<int> numbers;
  for (int c = 0; c < clients; ++c) {
    QFile f(d + QStringLiteral("/cliente-%1.txt").arg(c));
    if (!f.open(QIODevice::ReadOnly)) continue;
    while (!f.atEnd()) {
      const QByteArray line = f.readLine().trimmed();
      if (line.startsWith("L ")) latencies.push_back(line.mid(2).toLongLong());
      else if (line.startsWith("N ")) numbers << line.mid(2).toInt();
    }
  }
  std::sort(latencies.begin(), latencies.end());
  const QSet<int> unique(numbers.begin(), numbers.end());
  const int lowest = numbers.isEmpty() ? 0 : *std::min_element(numbers.begin(), numbers.end());
  const int highest = numbers.isEmpty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
  const bool consecutive = !numbers.isEmpty() && highest - lowest + 1 == numbers.size();
  auto percentile = [&](double p) {
    return latencies.empty() ? 0.0 : latencies[size_t(p * double(latencies.size() - 1))] / 1000.0;
  };
  std::printf("núcleos %d, clientes %d, %.1f s\n", cores, clients, elapsed);
  std::printf("llamadas %zu (%.0f por segundo), latencia p50 %.2f ms, p99 %.2f ms\n", latencies.size(),
              double(latencies.size()) / elapsed, percentile(0.50), percentile(0.99));
  std::printf("números %lld, únicos %lld, del %d al %d%s; clientes con fallos %d\n", qlonglong(numbers.size()),
              qlonglong(unique.size()), lowest, highest, consecutive ? ", sin huecos" : ", CON HUECOS", failedClients);
  return unique.size() == numbers.size() && consecutive && failedClients == 0 ? 0 : 1;
}
