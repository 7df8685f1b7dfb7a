// One per-contract load (the after-scroll loader's thirteen queries) on the
// embedded server: over the demo data, and over three generated companies of
// the same shape with 100, 10,000 and 100,000 contracts, whose figures show
// that a load and a merge do not grow with the number of contracts in the
// database.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <memory>

#include "contracts/DNmRpcon.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "server/EmbeddedServer.h"
#include "SessionServer.h"
#include "GeneratedCompany.h"
#include "merge/MergeEngine.h"

using namespace quelvo;
using quelvo::bench::GenerateCompany;

namespace {

QTemporaryDir* gRoot = nullptr;

TServerSettings Settings(const QString& name) {
  TServerSettings s;
  const QString dir = gRoot->path() + QLatin1Char('/') + name;
  QDir().mkpath(dir);
  s.databasePath = dir + QStringLiteral("/demo.sqlite");
  s.fileStoreRoot = dir + QStringLiteral("/archivos");
  s.outboxDir = dir + QStringLiteral("/salida");
  s.createDemoData = true;
  return s;
}

struct TFixture {
  std::unique_ptr<IAppServer> server;
  std::unique_ptr<SDCOMConnection> connection;
  std::unique_ptr<TDtmNmRpcon> dm;
  qint16 company = 1;
  int rows = 0;
};

// The demo database, with three generated companies of the same shape: 900
// with 100 contracts, 901 with 10,000 and 902 with 100,000.
TServerSettings Database() {
  static const TServerSettings settings = [] {
    TServerSettings s = Settings(QStringLiteral("demo"));
    CreateEmbeddedServer(s);  // builds the demo database
    GenerateCompany(s.databasePath, 900, 100);
    GenerateCompany(s.databasePath, 901, 10000);
    GenerateCompany(s.databasePath, 902, 100000);
    s.createDemoData = false;
    return s;
  }();
  return settings;
}

std::unique_ptr<TFixture> MakeFixture(qint16 company) {
  auto f = std::make_unique<TFixture>();
  f->server = CreateEmbeddedServer(Database());
  f->company = company;
  f->connection = std::make_unique<SDCOMConnection>();
  f->connection->SetSharedServer(f->server.get());
  gStDriver = QStringLiteral("SQLITE");
  Application()->SetTag(f->company);
  f->dm = std::make_unique<TDtmNmRpcon>(f->connection.get());
  SClientDataSet* list = f->dm->QryNmRpcon;
  list->SetCommandText(list->CommandText() + QStringLiteral("  AND (C.COD_EMPR = %1)\n").arg(f->company));
  list->Open();
  f->rows = list->RecordCount();
  // Warm the server's caches so that every figure is a steady-state one.
  for (int i = 0; i < 200; ++i) {
    list->Next();
    if (list->Eof()) list->First();
  }
  return f;
}

// Moves through the first `span` contracts of the list (all when 0).
void Load(benchmark::State& state, TFixture& f, int span = 0) {
  Application()->SetTag(f.company);
  SClientDataSet* list = f.dm->QryNmRpcon;
  for (auto _ : state) {
    list->Next();
    if (list->Eof() || (span > 0 && list->RecNo() > span)) list->First();
  }
  state.counters["contracts"] = f.rows;
  state.counters["loads/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Every contract of the first demo company in turn.
void BM_LoadDemo(benchmark::State& state) {
  static auto f = MakeFixture(1);
  Load(state, *f);
}
BENCHMARK(BM_LoadDemo)->Unit(benchmark::kMicrosecond);

// The same contract data in a company of 100 and in one of 10,000 contracts:
// the two figures must match.
void BM_LoadCompanyOf100(benchmark::State& state) {
  static auto f = MakeFixture(900);
  Load(state, *f);
}
BENCHMARK(BM_LoadCompanyOf100)->Unit(benchmark::kMicrosecond);

void BM_LoadCompanyOf10000(benchmark::State& state) {
  static auto f = MakeFixture(901);
  Load(state, *f);
}
BENCHMARK(BM_LoadCompanyOf10000)->Unit(benchmark::kMicrosecond);

void BM_LoadCompanyOf100000(benchmark::State& state) {
  static auto f = MakeFixture(902);
  Load(state, *f);
}
BENCHMARK(BM_LoadCompanyOf100000)->Unit(benchmark::kMicrosecond);

// The large company, moving among its first 100 contracts only: the same
// working set as the small company, so the figure isolates the cost of the
// company's size from the database cache.
void BM_LoadCompanyOf10000First100(benchmark::State& state) {
  static auto f = MakeFixture(901);
  Load(state, *f, 100);
}
BENCHMARK(BM_LoadCompanyOf10000First100)->Unit(benchmark::kMicrosecond);

// One merge of a text without placeholders for a contract of the company of
// 100, of 10,000 and of 100,000: every lookup and server call of a merge
// runs whatever the text holds, so the three figures must match.
void Merge(benchmark::State& state, TFixture& f) {
  Application()->SetTag(f.company);
  SClientDataSet* list = f.dm->QryNmRpcon;
  list->First();
  const QString text = QStringLiteral("sin marcas");
  for (auto _ : state) benchmark::DoNotOptimize(CuerpoReporte(*f.dm, text));
  state.counters["contracts"] = f.rows;
}

void BM_MergeCompanyOf100(benchmark::State& state) {
  static auto f = MakeFixture(900);
  Merge(state, *f);
}
BENCHMARK(BM_MergeCompanyOf100)->Unit(benchmark::kMicrosecond);

void BM_MergeCompanyOf10000(benchmark::State& state) {
  static auto f = MakeFixture(901);
  Merge(state, *f);
}
BENCHMARK(BM_MergeCompanyOf10000)->Unit(benchmark::kMicrosecond);

void BM_MergeCompanyOf100000(benchmark::State& state) {
  static auto f = MakeFixture(902);
  Merge(state, *f);
}
BENCHMARK(BM_MergeCompanyOf100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // As the programs run: the same process-wide library settings.
  TuneProcessLibraries();
  QTemporaryDir root(QDir::tempPath() + QStringLiteral("/quelvo-bench-XXXXXX"));
  gRoot = &root;
  qputenv("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  quelvo::InstallSessionServer();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
