// A whole run through to PDF on a generated company of 1,000 contracts: the
// run's preparation, then, contract by contract as the mail run does it, the
// contract list narrowed, the body merged and assembled, the layout prepared
// and the PDF written whole; and the same run as one PDF for the whole
// selection. Reports documents per second and the peak resident memory.
//
//   bench_run                         the benchmarks
//   bench_run --write-database=PATH   only writes the database (its server
//                                     files in "Archivos" beside it), for
//                                     `nmrpcon run --database PATH --company 902`
//   bench_run --write-database=PATH --contracts=N   the same with N contracts
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include <sys/resource.h>

#include "GeneratedCompany.h"
#include "contracts/DNmRpcon.h"
#include "documents/ContractSelection.h"
#include "documents/PdfDocuments.h"
#include "documents/ReportRun.h"
#include "documents/ReportRunJobs.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "report/Report.h"
#include "server/EmbeddedServer.h"
#include "SessionServer.h"
#include "util/WholeFile.h"

using namespace quelvo;
using namespace quelvo::documents;

namespace {

constexpr qint16 kCompany = 902;
int gContracts = 1000;  // --contracts=N with --write-database
constexpr int kTemplate = 1;  // the fixed-term contract: the richest layout and body

QTemporaryDir* gRoot = nullptr;

TServerSettings SettingsAt(const QString& databasePath) {
  TServerSettings s;
  const QString dir = QFileInfo(databasePath).absolutePath();
  QDir().mkpath(dir);
  s.databasePath = databasePath;
  s.fileStoreRoot = dir + QStringLiteral("/Archivos");
  s.outboxDir = dir + QStringLiteral("/Salida");
  s.createDemoData = true;
  return s;
}

// The demo database with the generated company; the copies get no
// alphanumeric identification, so each contract's PDF has its own name.
TServerSettings WriteDatabase(const QString& databasePath, int contracts = gContracts) {
  TServerSettings s = SettingsAt(databasePath);
  CreateEmbeddedServer(s);
  bench::GenerateCompany(s.databasePath, kCompany, contracts);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ident"));
    db.setDatabaseName(s.databasePath);
    db.open();
    QSqlQuery(db).exec(QStringLiteral("UPDATE BI_EMPLE SET REL_EMPL = NULL, TIP_DOCU = 'C' WHERE COD_EMPR = %1").arg(kCompany));
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("ident"));
  s.createDemoData = false;
  return s;
}

struct TFixture {
  std::unique_ptr<IAppServer> server;
  std::unique_ptr<SDCOMConnection> connection;
  std::unique_ptr<TDtmNmRpcon> dm;
  QString work, out;
};

TFixture& Fixture() {
  static TFixture f = [] {
    TFixture t;
    const TServerSettings s = WriteDatabase(gRoot->path() + QStringLiteral("/run/base.sqlite"));
    t.server = CreateEmbeddedServer(s);
    t.connection = std::make_unique<SDCOMConnection>();
    t.connection->SetSharedServer(t.server.get());
    gStDriver = QStringLiteral("SQLITE");
    t.dm = std::make_unique<TDtmNmRpcon>(t.connection.get());
    t.work = gRoot->path() + QStringLiteral("/work");
    t.out = gRoot->path() + QStringLiteral("/pdf");
    QDir().mkpath(t.work);
    QDir().mkpath(t.out);
    return t;
  }();
  return f;
}

TReportRunInputs Inputs(const TFixture& f) {
  TReportRunInputs in;
  in.company = kCompany;
  in.templateCode = kTemplate;
  in.contractStatement = SentenciaContratos(kCompany);
  in.workFolder = f.work;
  return in;
}

void Counters(benchmark::State& state, double documents, double pages) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["documents"] = documents / double(state.iterations());
  state.counters["documents_per_second"] = benchmark::Counter(documents, benchmark::Counter::kIsRate);
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
  state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes on Linux
}

// One PDF per contract, each exported on its own, as the mail run writes them.
void BM_RunToPdfPerContract(benchmark::State& state) {
  TFixture& f = Fixture();
  double documents = 0, pages = 0;
  qint64 bytes = 0;
  for (auto _ : state) {
    const TReportRunInputs in = Inputs(f);
    TReportRun run(*f.dm);
    report::TReport& report = run.Preparar(in);
    SClientDataSet& list = *f.dm->QryNmRpcon;
    QList<QPair<double, QString>> contracts;
    for (list.First(); !list.Eof(); list.Next())
      contracts << qMakePair(list.FieldByName(QStringLiteral("COD_EMPL"))->AsFloat(),
                             list.FieldByName(QStringLiteral("NRO_CONT"))->AsString().trimmed());
    for (const auto& [codEmpl, nroCont] : contracts) {
      const QString path = GenerarPdfContrato(*f.dm, report, run.ReportId(), in.contractStatement, codEmpl, nroCont, f.out);
      pages += report.Prepared().PageCount();
      bytes += QFileInfo(path).size();
      ++documents;
    }
  }
  if (documents != double(gContracts) * double(state.iterations())) state.SkipWithError("not every contract was written");
  Counters(state, documents, pages);
  state.counters["pdf_kib_per_document"] = double(bytes) / documents / 1024.0;
}
BENCHMARK(BM_RunToPdfPerContract)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One PDF per contract, as `nmrpcon run --pdf` writes them: range(0)
// consecutive contracts laid out through one PDF writer, then split.
void BM_RunToPdfPerContractBatched(benchmark::State& state) {
  TFixture& f = Fixture();
  double documents = 0, pages = 0;  // pages are not counted here
  qint64 bytes = 0;
  for (auto _ : state) {
    const TReportRunInputs in = Inputs(f);
    TReportRun run(*f.dm);
    report::TReport& report = run.Preparar(in);
    GenerarPdfsContratos(
        *f.dm, report, run.ReportId(), in.contractStatement, ContratosDeLista(*f.dm), f.out,
        [&](int, const QString& path) {
          ++documents;
          bytes += QFileInfo(path).size();
        },
        {}, int(state.range(0)));
  }
  if (documents != double(gContracts) * double(state.iterations())) state.SkipWithError("not every contract was written");
  Counters(state, documents, pages);
  state.counters["pdf_kib_per_document"] = double(bytes) / documents / 1024.0;
}
BENCHMARK(BM_RunToPdfPerContractBatched)->Arg(16)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The whole selection prepared once and written as one PDF.
void BM_RunToOnePdf(benchmark::State& state) {
  TFixture& f = Fixture();
  double documents = 0, pages = 0;
  for (auto _ : state) {
    TReportRun run(*f.dm);
    report::TReport& report = run.Preparar(Inputs(f));
    const report::TPreparedReport& prepared = report.Prepare();
    WriteFileWhole(f.out + QStringLiteral("/todo.pdf"), report::ExportPdfBytes(prepared, OpcionesExportadorPdf()));
    documents += f.dm->QryNmRpcon->RecordCount();
    pages += prepared.PageCount();
  }
  Counters(state, documents, pages);
}
BENCHMARK(BM_RunToOnePdf)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // As the programs run: the same process-wide library settings.
  TuneProcessLibraries();
  QTemporaryDir root(QDir::tempPath() + QStringLiteral("/quelvo-bench-XXXXXX"));
  gRoot = &root;
  qputenv("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QString writeDatabase;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a.startsWith(QLatin1String("--write-database="))) writeDatabase = a.mid(17);
    else if (a.startsWith(QLatin1String("--contracts="))) gContracts = std::max(1, a.mid(12).toInt());
    else args.push_back(argv[i]);
  }
  int count = int(args.size());
  QApplication app(count, args.data());
  quelvo::InstallSessionServer();
  if (!writeDatabase.isEmpty()) {
    const QString path = QFileInfo(writeDatabase).absoluteFilePath();
    QFile::remove(path);
    WriteDatabase(path);
    return 0;
  }
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
