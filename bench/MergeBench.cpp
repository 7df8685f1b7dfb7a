// One whole template merge on the embedded server, queries and server calls
// included: the demo database's fixed-term contract template merged for a
// demo contract (three extensions). Reports merges per second.
//
// BM_MergeFloor is what no merge can go below, measured in the same run: the
// statements one merge runs (captured once from the server's connection),
// replayed straight on SQLite through prepared statements that read every
// column of every row, plus one pass over the template text. On a noisy
// machine only the ratio of the two means something.
//
//   bench_merge [benchmark options]
//   QUELVO_BENCH_CALLGRIND=N valgrind --tool=callgrind --toggle-collect='*MeasuredMerges*' bench_merge
//     one warm-up merge, then N merges in MeasuredMerges: the instructions of
//     N warm merges, nothing else counted.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

// One fixture for both benchmarks: the floor replays this server's statements.
TBenchMerge& Fixture() {
  static TBenchMerge fixture;
  return fixture;
}

void BM_MergeDemoTemplate(benchmark::State& state) {
  TBenchMerge& fixture = Fixture();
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

// The embedded server's SQLite connection (the one Qt connection it opened).
sqlite3* ServerConnection() {
  for (const QString& name : QSqlDatabase::connectionNames()) {
    if (!name.startsWith(QLatin1String("quelvo-server-"))) continue;
    const QVariant h = QSqlDatabase::database(name, false).driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) return *static_cast<sqlite3* const*>(h.constData());
  }
  return nullptr;
}

int TraceStatement(unsigned, void* context, void* statement, void*) {
  char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
  if (sql) static_cast<std::vector<std::string>*>(context)->push_back(sql);
  sqlite3_free(sql);
  return 0;
}

// The statements of one merge, with their values in the text.
struct TMergeStatements {
  std::vector<std::string> texts;
  std::vector<sqlite3_stmt*> prepared;
  sqlite3* db = nullptr;

  explicit TMergeStatements(TBenchMerge& fixture) {
    db = ServerConnection();
    if (!db) return;
    CuerpoReporte(*fixture.dm, fixture.text);  // the caches warm, as in the merge benchmark
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &TraceStatement, &texts);
    CuerpoReporte(*fixture.dm, fixture.text);
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    for (const std::string& t : texts) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db, t.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "floor: cannot prepare %s: %s\n", t.c_str(), sqlite3_errmsg(db));
        s = nullptr;
      }
      prepared.push_back(s);
    }
    // QUELVO_BENCH_SQL=1: each statement with its time, for finding the heavy ones.
    if (qEnvironmentVariableIsSet("QUELVO_BENCH_SQL")) {
      for (std::size_t k = 0; k < texts.size(); ++k) {
        if (!prepared[k]) continue;
        QElapsedTimer timer;
        timer.start();
        for (int r = 0; r < 100; ++r) {
          while (sqlite3_step(prepared[k]) == SQLITE_ROW) {}
          sqlite3_reset(prepared[k]);
        }
        std::fprintf(stderr, "%8.1f us  %s\n", timer.nsecsElapsed() / 100e3, texts[k].c_str());
      }
    }
  }
};

void BM_MergeFloor(benchmark::State& state) {
  TBenchMerge& fixture = Fixture();
  static TMergeStatements statements(fixture);
  if (!statements.db) {
    state.SkipWithError("no SQLite connection");
    return;
  }
  qint64 cells = 0;
  for (auto _ : state) {
    for (sqlite3_stmt* s : statements.prepared) {
      if (!s) continue;
      while (sqlite3_step(s) == SQLITE_ROW) {
        const int n = sqlite3_column_count(s);
        for (int i = 0; i < n; ++i) {
          switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(s, i)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(s, i)); break;
            case SQLITE_BLOB: benchmark::DoNotOptimize(sqlite3_column_blob(s, i)); break;
            case SQLITE_TEXT: benchmark::DoNotOptimize(sqlite3_column_text16(s, i)); break;
            default: break;
          }
          ++cells;
        }
      }
      sqlite3_reset(s);
    }
    // One pass over the template text: where its placeholders begin.
    int opens = 0;
    for (QChar c : fixture.text) opens += c == u'<';
    benchmark::DoNotOptimize(opens);
  }
  state.counters["statements/merge"] = double(statements.texts.size());
  state.counters["cells/merge"] = double(cells) / double(state.iterations());
}
BENCHMARK(BM_MergeFloor)->Unit(benchmark::kMillisecond);

// Kept out of line so that callgrind can count exactly these merges.
[[gnu::noinline]] void MeasuredMerges(TBenchMerge& fixture, int count) {
  for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(CuerpoReporte(*fixture.dm, fixture.text));
}

}  // namespace

int main(int argc, char** argv) {
  // As the programs run: the same process-wide library settings.
  TuneProcessLibraries();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  qputenv("QUELVO_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  quelvo::InstallSessionServer();
  if (const int merges = qEnvironmentVariableIntValue("QUELVO_BENCH_CALLGRIND"); merges > 0) {
    CuerpoReporte(*Fixture().dm, Fixture().text);
    MeasuredMerges(Fixture(), merges);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
