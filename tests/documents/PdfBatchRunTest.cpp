// The PDFs of a run made in batches through one PDF writer: the same files,
// in the same order, telling poppler's tools what each contract's PDF made
// on its own tells them; and a contract that fails in the middle of a batch.
#include <QDir>
#include <QStandardPaths>

#include "report/ReportTestSupport.h"
#include "RunFixture.h"
#include "documents/ContractSelection.h"
#include "documents/PdfDocuments.h"
#include "documents/ReportRun.h"
#include "documents/ReportRunJobs.h"
#include "report/KeptShapes.h"
#include "report/Report.h"

namespace quelvo::test {
namespace {

using namespace quelvo::documents;
using quelvo::report::test::PdfFacts;

class PdfBatchRunTest : public RunFixture {
 protected:
  // Demo template 1 over the whole list of company 1.
  TReportRunInputs DemoInputs() const {
    TReportRunInputs inputs;
    inputs.templateCode = 1;
    inputs.contractStatement = SentenciaContratos(1);
    inputs.workFolder = work;
    return inputs;
  }
};

TEST_F(PdfBatchRunTest, BatchesGiveTheFilesOfOneContractAtATime) {
  if (QStandardPaths::findExecutable("pdfimages").isEmpty()) QUELVO_SKIP_WITHOUT_TOOL("poppler-utils missing");
  struct TCase {
    qint16 company;
    int templateCode;
    int notices;
  };
  // A fixed-term contract with its pictures; expiry notices, narrowed per contract.
  for (const TCase& c : {TCase{1, 1, 1}, TCase{2, 4, 2}}) {
    SCOPED_TRACE(c.templateCode);
    TReportRunInputs inputs;
    inputs.company = c.company;
    inputs.templateCode = c.templateCode;
    inputs.notices = c.notices;
    inputs.contractStatement = SentenciaContratos(c.company);
    inputs.workFolder = work;
    TReportRun run(*dm);
    report::TReport& report = run.Preparar(inputs);
    const QList<TContratoLote> contratos = ContratosDeLista(*dm).mid(0, 5);
    ASSERT_GE(contratos.size(), 3);

    const QString alone = NewTempDir("solo");
    QStringList expected;
    const long answeredAlone = report::TKeptShapes::Answered();
    for (const TContratoLote& k : contratos)
      expected << QFileInfo(GenerarPdfContrato(*dm, report, run.ReportId(), inputs.contractStatement, k.codEmpl, k.nroCont, alone))
                      .fileName();
    const long alonesAnswered = report::TKeptShapes::Answered() - answeredAlone;
    const QString batched = NewTempDir("lote");
    QStringList written;
    QList<int> indexes;
    const long answered = report::TKeptShapes::Answered();
    // Batches of two: two whole ones and a last one of one.
    GenerarPdfsContratos(
        *dm, report, run.ReportId(), inputs.contractStatement, contratos, batched,
        [&](int index, const QString& path) {
          indexes << index;
          written << QFileInfo(path).fileName();
          EXPECT_TRUE(QFileInfo(path).isFile()) << "handed over once it lies in its place";
        },
        {}, 2);
    // The later documents' paragraphs and labels come from the glyphs kept
    // for the first ones (a contract's PDF alone keeps only its own), and
    // give what each contract's PDF alone gives.
    EXPECT_GT(report::TKeptShapes::Answered() - answered, alonesAnswered);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(indexes, QList<int>({0, 1, 2, 3, 4}).mid(0, contratos.size()));
    EXPECT_EQ(FilesIn(batched), FilesIn(alone));
    for (const QString& name : expected) {
      SCOPED_TRACE(name.toStdString());
      const QString facts = PdfFacts(alone + "/" + name);
      EXPECT_FALSE(facts.contains("!!! ")) << facts.toStdString();
      EXPECT_EQ(PdfFacts(batched + "/" + name).toStdString(), facts.toStdString());
      EXPECT_EQ(QFile::permissions(batched + "/" + name) & 0x0077, QFile::Permissions()) << "owner only";
    }
  }
}

TEST_F(PdfBatchRunTest, AContractThatFailsInABatchLeavesTheFilesBeforeItAndRaisesItsError) {
  const TReportRunInputs inputs = DemoInputs();
  TReportRun run(*dm);
  report::TReport& report = run.Preparar(inputs);
  const QList<TContratoLote> contratos = ContratosDeLista(*dm);
  // The first contract past the second whose employee has no contract before it.
  int failing = 2;
  auto earlier = [&](int k) {
    for (int i = 0; i < k; ++i)
      if (contratos[i].codEmpl == contratos[k].codEmpl) return true;
    return false;
  };
  while (failing < contratos.size() && earlier(failing)) ++failing;
  ASSERT_LT(failing + 1, contratos.size());

  TRefusingServer refusing(recorder.get(), LiteralEntero(contratos[failing].codEmpl));
  connection->SetSharedServer(&refusing);
  const QString folder = NewTempDir("lote-falla");
  QStringList written;
  try {
    // The failing contract is in the middle of a batch of four.
    GenerarPdfsContratos(*dm, report, run.ReportId(), inputs.contractStatement, contratos, folder,
                         [&](int, const QString& path) { written << QFileInfo(path).fileName(); }, {}, 4);
    ADD_FAILURE() << "the run must fail";
  } catch (const std::exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Falla de prueba del servidor")) << e.what();
  }
  connection->SetSharedServer(recorder.get());
  ExpectOnlyThePdfsBefore(folder, written, contratos, failing);
  for (const QString& name : written)
    EXPECT_FALSE(PdfText(folder + "/" + name).trimmed().isEmpty()) << name.toStdString();
}

// Counts the providers opened through it.
class TOpenCounter : public TForwardingServer {
 public:
  using TForwardingServer::TForwardingServer;
  int opens = 0;
  TServerResult OpenProvider(const QString& provider, const QString& commandText, const TServerParams& params) override {
    ++opens;
    return TForwardingServer::OpenProvider(provider, commandText, params);
  }
};

TEST_F(PdfBatchRunTest, ReadingTheContractsOfTheListOpensTheirDetailsOnceForTheLastOne) {
  TReportRun run(*dm);
  run.Preparar(DemoInputs());
  TOpenCounter counter(recorder.get());
  connection->SetSharedServer(&counter);
  const QList<TContratoLote> contratos = ContratosDeLista(*dm);
  const int walk = counter.opens;
  ASSERT_GE(contratos.size(), 10);
  // The list stands on the last contract, with that contract's details.
  SClientDataSet& lista = *dm->QryNmRpcon;
  EXPECT_EQ(lista.FieldByName("COD_EMPL")->AsFloat(), contratos.last().codEmpl);
  EXPECT_EQ(dm->QryNmPares->ParamByName("P_COD_EMPL")->AsFloat(), contratos.last().codEmpl);
  EXPECT_TRUE(dm->gBoEjecutandoPlantilla);
  // As many opens as one move of the list (without its document) makes.
  counter.opens = 0;
  dm->gBoEjecutandoPlantilla = false;
  lista.First();
  dm->gBoEjecutandoPlantilla = true;
  connection->SetSharedServer(recorder.get());
  EXPECT_GT(counter.opens, 0);
  EXPECT_EQ(walk, counter.opens);
}

// Used to happen: opening the run's list loaded its first contract's
// details, narrowing the list to each contract of a batch loaded them, and
// each document's preparation loaded them again.
TEST_F(PdfBatchRunTest, ABatchLoadsEachContractsDetailsOnce) {
  const TReportRunInputs inputs = DemoInputs();
  // Opens of one detail query, QryNmPares, which the loader opens once per contract.
  class TDetailOpens : public TForwardingServer {
   public:
    TDetailOpens(IAppServer* server, QString command) : TForwardingServer(server), mCommand(std::move(command)) {}
    int opens = 0;
    TServerResult OpenProvider(const QString& provider, const QString& commandText, const TServerParams& params) override {
      if (commandText == mCommand) ++opens;
      return TForwardingServer::OpenProvider(provider, commandText, params);
    }

   private:
    QString mCommand;
  } counter(recorder.get(), dm->QryNmPares->CommandText());
  connection->SetSharedServer(&counter);
  TReportRun run(*dm);
  report::TReport& report = run.Preparar(inputs);
  EXPECT_EQ(counter.opens, 0) << "the run's preparation loads no contract";
  const QList<TContratoLote> contratos = ContratosDeLista(*dm).mid(0, 3);
  ASSERT_EQ(contratos.size(), 3);
  counter.opens = 0;  // reading the list loads its last contract (a test of its own)
  int written = 0;
  GenerarPdfsContratos(*dm, report, run.ReportId(), inputs.contractStatement, contratos, NewTempDir("detalles"),
                       [&](int, const QString&) { ++written; });
  connection->SetSharedServer(recorder.get());
  EXPECT_EQ(written, 3);
  EXPECT_EQ(counter.opens, 3);
}

}  // namespace
}  // namespace quelvo::test
