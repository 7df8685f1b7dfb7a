#pragma once
// A data module on a fresh demo database of the run's backend and transport
// (common/TestDatabase.h), with a fixed merge clock, shared by the run and assembly tests of this binary; and a
// server wrapper that records the file fetches.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "TestDatabase.h"
#include "TestSupport.h"
#include "common/ForwardingServer.h"
#include "contracts/DNmRpcon.h"
#include "documents/ContractSelection.h"
#include "documents/PdfDocuments.h"
#include "merge/MergeContract.h"
#include "merge/MergeValues.h"
#include "host/AppServer.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "server/EmbeddedServer.h"
#include "util/DateTime.h"

namespace quelvo::test {

// Forwards every call to the demo server and records the server paths that
// the file fetches ask for.
class TFetchRecorder : public TForwardingServer {
 public:
  using TForwardingServer::TForwardingServer;
  QStringList fetched;

  Variant Generic(const Variant& input, Variant& output) override {
    const VariantArray request = input.toList();
    if (request.size() >= 2 && request.at(0).toString() == QLatin1String("GetFile")) fetched << request.at(1).toString();
    return TForwardingServer::Generic(input, output);
  }
};

// Refuses the narrowing of the contract list to one employee, as a database
// error would; forwards everything else.
class TRefusingServer : public TForwardingServer {
 public:
  TRefusingServer(IAppServer* inner, QString employee) : TForwardingServer(inner), mEmployee(std::move(employee)) {}
  // A server of its own (for a server factory).
  TRefusingServer(std::unique_ptr<IAppServer> inner, QString employee)
      : TForwardingServer(inner.get()), mOwned(std::move(inner)), mEmployee(std::move(employee)) {}
  TServerResult OpenProvider(const QString& provider, const QString& commandText, const TServerParams& params) override {
    // The contract list narrowed to the employee's contract.
    if (commandText.contains("AND C.COD_EMPL = :P_COD_EMPL\n"))
      for (const TServerParam& p : params)
        if (p.name == "P_COD_EMPL" && documents::LiteralEntero(VarToDouble(p.value)) == mEmployee)
          throw EServerError("Falla de prueba del servidor");
    return TForwardingServer::OpenProvider(provider, commandText, params);
  }

 private:
  std::unique_ptr<IAppServer> mOwned;
  QString mEmployee;
};

class RunFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sDir = new QString(NewTempDir("run-demo"));
    sSettings = new TServerSettings(FreshServerSettings(*sDir, true));
    sServer = CreateTestServer(*sSettings).release();
    merge::SetMergeClock([] { return EncodeDateTime(2026, 11, 20, 9, 15, 0); });
  }
  static void TearDownTestSuite() {
    merge::SetMergeClock(nullptr);
    delete sServer;
    delete sSettings;
    delete sDir;
    sServer = nullptr;
  }

  void SetUp() override {
    recorder = std::make_unique<TFetchRecorder>(sServer);
    connection = std::make_unique<SDCOMConnection>();
    connection->SetSharedServer(recorder.get());
    dm = std::make_unique<TDtmNmRpcon>(connection.get());
    work = NewTempDir("work");
  }
  void TearDown() override {
    dm.reset();
    connection.reset();
    recorder.reset();
  }

  // A batch stopped by the failure of contract `count` of the list: the
  // files written are the PDFs of the contracts before it, in their order,
  // and the folder holds them and nothing else (no temporary file stays).
  static void ExpectOnlyThePdfsBefore(const QString& folder, QStringList written, const QList<documents::TContratoLote>& contratos,
                                      int count) {
    ASSERT_EQ(written.size(), count) << written.join(' ').toStdString();
    for (int i = 0; i < count; ++i)
      EXPECT_TRUE(written[i].endsWith("_" + contratos[i].nroCont + ".pdf")) << written[i].toStdString();
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    written.sort();
    EXPECT_EQ(left.join(' ').toStdString(), written.join(' ').toStdString());
  }

  // Files left in a folder.
  static QStringList FilesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot); }

  // The text of a PDF by pdftotext (layout kept).
  static QString PdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  static int PdfPages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
      if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
  }

  static inline QString* sDir = nullptr;
  static inline TServerSettings* sSettings = nullptr;
  static inline IAppServer* sServer = nullptr;
  std::unique_ptr<TFetchRecorder> recorder;
  std::unique_ptr<SDCOMConnection> connection;
  std::unique_ptr<TDtmNmRpcon> dm;
  QString work;
};

}  // namespace quelvo::test
