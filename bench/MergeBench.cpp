// One whole template merge on the embedded server, queries and server calls
// included: the demo database's fixed-term contract template merged for a
// demo contract (three extensions). Reports merges per second.
//
//   bench_merge [benchmark options]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "contracts/DNmRpcon.h"
#include "merge/MergeContract.h"
#include "merge/MergeEngine.h"
#include "host/DCOMConnection.h"
#include "server/EmbeddedServer.h"
#include "SessionServer.h"

using namespace quelvo;

namespace {

struct TBenchMerge {
  QTemporaryDir dir;
  std::unique_ptr<IAppServer> server;
  SDCOMConnection connection;
  std::unique_ptr<TDtmNmRpcon> dm;
  QString text;

  TBenchMerge() {
    TServerSettings settings;
    settings.databasePath = dir.path() + "/demo.db";
    settings.fileStoreRoot = dir.path() + "/files";
    settings.outboxDir = dir.path() + "/outbox";
    settings.createDemoData = true;
    server = CreateEmbeddedServer(settings);
    connection.SetSharedServer(server.get());
    dm = std::make_unique<TDtmNmRpcon>(&connection);
    // A demo fixed-term contract with three extensions, merged with the
    // demo company's fixed-term contract template.
    text = PosicionarContrato(*dm, {1, 1, 1015678234, QStringLiteral("1006")});
  }
};

void BM_MergeDemoTemplate(benchmark::State& state) {
  static TBenchMerge fixture;
  qint64 bytes = 0;
  const qint64 tripsBefore = fixture.server->RoundTrips();
  for (auto _ : state) {
    const QString merged = CuerpoReporte(*fixture.dm, fixture.text);
    bytes += merged.size();
    benchmark::DoNotOptimize(merged);
  }
  state.counters["merges/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(bytes * 2);
  // Provider opens (round trips to the server) of one merge.
  state.counters["opens/merge"] = double(fixture.server->RoundTrips() - tripsBefore) / double(state.iterations());
}
BENCHMARK(BM_MergeDemoTemplate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  qputenv("QUELVO_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  quelvo::InstallSessionServer();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
