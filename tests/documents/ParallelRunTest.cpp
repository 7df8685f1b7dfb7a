// Runs side by side: two runs in two threads, each with its own company,
// template, clock and regional settings, give the same documents as the
// same runs one after the other, and leave the process's settings alone.
#include <QDir>

#include <thread>

#include "RunFixture.h"
#include "SessionServer.h"
#include "documents/ContractSelection.h"
#include "documents/PdfDocuments.h"
#include "documents/ReportRun.h"
#include "documents/ReportRunJobs.h"
#include "report/Report.h"
#include "util/Locale.h"
#include "util/Masks.h"
#include "util/RunContext.h"
#include "words/MontoEscrito.h"

namespace quelvo::test {
namespace {

using namespace quelvo::documents;

struct TRunCase {
  qint16 company;
  int templateCode;
  double now;
  QChar decimal;  // the run's decimal separator (the thousands one is the other)
};

// Per contract: the PDF's name, its assembled body and its pages' text.
struct TDocument {
  QString name, body, pages;
  bool operator==(const TDocument&) const = default;
};
struct TRunResult {
  QList<TDocument> documents;
  QString words;  // an amount in words with the run's currency words
  qint16 tag = -1;
};

// One whole run in the calling thread, in a context of its own: its own
// server (made by the process's factory), data module, company and clock.
TRunResult RunIn(const TRunCase& c, const QString& folder) {
  TRunResult result;
  TRunContext context(TRunContext::Process());
  context.company = c.company;
  context.clock = [now = c.now] { return now; };
  context.locale.DecimalSeparator = c.decimal;
  context.locale.ThousandSeparator = c.decimal == ',' ? QLatin1Char('.') : QLatin1Char(',');
  context.workFolder = folder + "/trabajo";
  TRunScope scope(context);
  {
    SDCOMConnection connection;
    TDtmNmRpcon dm(&connection);
    TReportRun run(dm);
    TReportRunInputs inputs;
    inputs.company = c.company;
    inputs.templateCode = c.templateCode;
    inputs.contractStatement = SentenciaContratos(c.company);
    report::TReport& report = run.Preparar(inputs);
    QList<std::pair<double, QString>> contracts;
    SClientDataSet& lista = *dm.QryNmRpcon;
    for (lista.First(); !lista.Eof(); lista.Next())
      contracts << std::pair{lista.FieldByName("COD_EMPL")->AsFloat(), lista.FieldByName("NRO_CONT")->AsString().trimmed()};
    // Enough documents for the two runs to overlap, few enough to stay quick.
    for (const auto& [codEmpl, nroCont] : contracts.mid(0, 6)) {
      const QString path = GenerarPdfContrato(dm, report, run.ReportId(), inputs.contractStatement, codEmpl, nroCont, folder);
      QString pages;
      for (const report::TPreparedPage& p : report.Prepared().pages) pages += p.PlainText() + "\f";
      result.documents << TDocument{QFileInfo(path).fileName(), dm.CdsCuepoRpt->FieldByName("CUE_REPT")->AsString(), pages};
    }
    result.words = TextosMonto().Unidades + "|" + FormatFloat("#,##0.00", 1234567.5);
    result.tag = Application()->Tag();
  }
  return result;
}

class ParallelRunTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    SDCOMConnection::SetDefaultServerFactory([s = *sSettings] { return CreateEmbeddedServer(s); });
  }
  void TearDown() override {
    InstallSessionServer();  // the test main's default server
    RunFixture::TearDown();
  }
};

TEST_F(ParallelRunTest, TwoRunsInTwoThreadsGiveTheDocumentsOfTheSameRunsOneAfterTheOther) {
  const TRunCase cases[2] = {{1, 1, EncodeDateTime(2026, 11, 20, 9, 15, 0), QLatin1Char(',')},
                             {2, 1, EncodeDateTime(2025, 3, 5, 16, 40, 0), QLatin1Char('.')}};
  Application()->SetTag(3);
  const TLocaleSettings processLocale = TLocaleSettings::Current();

  TRunResult alone[2];
  for (int i = 0; i < 2; ++i) {
    std::thread t([&, i] { alone[i] = RunIn(cases[i], NewTempDir("solo")); });
    t.join();
  }
  ASSERT_FALSE(alone[0].documents.isEmpty());
  ASSERT_FALSE(alone[1].documents.isEmpty());
  EXPECT_NE(alone[0].documents.first().body, alone[1].documents.first().body);
  // Each run kept its own company, currency words and number settings.
  EXPECT_EQ(alone[0].tag, 1);
  EXPECT_EQ(alone[1].tag, 2);
  EXPECT_EQ(alone[0].words, "PESOS|1.234.567,50");
  EXPECT_TRUE(alone[1].words.startsWith("BOL")) << alone[1].words.toStdString();
  EXPECT_TRUE(alone[1].words.endsWith("|1,234,567.50")) << alone[1].words.toStdString();
  EXPECT_TRUE(alone[0].documents.first().pages.contains("2026")) << "the run's own clock";

  for (int round = 0; round < 2; ++round) {
    TRunResult together[2];
    std::thread a([&] { together[0] = RunIn(cases[0], NewTempDir("a")); });
    std::thread b([&] { together[1] = RunIn(cases[1], NewTempDir("b")); });
    a.join();
    b.join();
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(together[i].documents.size(), alone[i].documents.size());
      for (qsizetype d = 0; d < alone[i].documents.size(); ++d) {
        EXPECT_EQ(together[i].documents[d].name, alone[i].documents[d].name);
        EXPECT_EQ(together[i].documents[d].body, alone[i].documents[d].body) << alone[i].documents[d].name.toStdString();
        EXPECT_EQ(together[i].documents[d].pages, alone[i].documents[d].pages) << alone[i].documents[d].name.toStdString();
      }
      EXPECT_EQ(together[i].words, alone[i].words);
      EXPECT_EQ(together[i].tag, alone[i].tag);
    }
  }
  // The host's company and settings are as they were.
  EXPECT_EQ(Application()->Tag(), 3);
  EXPECT_EQ(TLocaleSettings::Current().DecimalSeparator, processLocale.DecimalSeparator);
  EXPECT_EQ(merge::Now(), EncodeDateTime(2026, 11, 20, 9, 15, 0));
}

TEST_F(ParallelRunTest, ABatchThatFailsWritesTheDocumentsBeforeTheFailureAndRaisesIt) {
  TReportRunInputs inputs;
  inputs.templateCode = 1;
  inputs.contractStatement = SentenciaContratos(1);
  TReportRun run(*dm);
  run.Preparar(inputs);
  const QList<TContratoLote> contratos = ContratosDeLista(*dm);
  ASSERT_GE(contratos.size(), 12);
  const QString failing = LiteralEntero(contratos[9].codEmpl);
  SDCOMConnection::SetDefaultServerFactory([s = *sSettings, failing] {
    return std::make_unique<TRefusingServer>(CreateEmbeddedServer(s), failing);
  });

  const QString folder = NewTempDir("lote");
  QStringList written;
  TReportRunJobs lote(inputs, run, 4);
  try {
    lote.PdfPorContrato(contratos, folder, [&](const QString& path) { written << QFileInfo(path).fileName(); });
    FAIL() << "the batch must fail";
  } catch (const std::exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Falla de prueba del servidor")) << e.what();
  }
  // The nine contracts before the failing one, in order, and nothing else.
  ExpectOnlyThePdfsBefore(folder, written, contratos, 9);
}

// The batch sizes of a parallel run: the usual size while many contracts
// are left, a worker's share of what is left towards the end, within the
// least and the usual size; first batches spread from half the usual size.
TEST(ParallelRunBatches, SizesShrinkTowardsTheEndAndFirstBatchesAreSpread) {
  struct TCase {
    int porLote;
    qint64 quedan;
    int workers, size;
  };
  for (const TCase& c : {TCase{34, 1000, 15, 34}, TCase{34, 510, 15, 34}, TCase{34, 300, 15, 20},
                         TCase{34, 61, 15, 5}, TCase{34, 16, 15, 4}, TCase{34, 0, 15, 4},
                         TCase{34, -3, 15, 4}, TCase{2, 1000, 15, 2}, TCase{2, 0, 15, 2}, TCase{64, 100, 1, 64}})
    EXPECT_EQ(TamanoLote(c.porLote, c.quedan, c.workers), c.size) << c.porLote << " " << c.quedan << " " << c.workers;

  struct TFirst {
    int porLote, worker, workers, size;
  };
  for (const TFirst& c : {TFirst{34, 0, 15, 17}, TFirst{34, 7, 15, 24}, TFirst{34, 14, 15, 32},
                          TFirst{6, 0, 15, 4}, TFirst{2, 0, 15, 2}, TFirst{64, 0, 1, 64}})
    EXPECT_EQ(TamanoPrimerLote(c.porLote, c.worker, c.workers), c.size) << c.porLote << " " << c.worker << " " << c.workers;
}

}  // namespace
}  // namespace quelvo::test
