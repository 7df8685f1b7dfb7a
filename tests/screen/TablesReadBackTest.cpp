// The rich-text tables the merge inserts, read back through the RTF reader:
// the history tables of a contract built on a real database, and the
// spreadsheet table inserted by "<<tablaag>>" through the screen's loader.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextDocument>
#include <QTextTable>

#include "TestSupport.h"
#include "contracts/DNmRpcon.h"
#include "merge/MergeContract.h"
#include "merge/MergeRun.h"
#include "merge/MergeSteps.h"
#include "merge/MergeStepsRecords.h"
#include "merge/MergeTables.h"
#include "host/DCOMConnection.h"
#include "richtext/RtfDocument.h"
#include "richtext/RtfReader.h"
#include "screen/ExcelImport.h"
#include "server/EmbeddedServer.h"

using namespace quelvo;

namespace {

// A connection name of its own keeps the fixture's link apart from other Qt connections and lets
// TearDownTestSuite remove it by name.
const char* kConnection = "tables-read-back";
constexpr double kDriver = 79123456;

QList<QTextTable*> Tables(QTextDocument& doc) {
  QList<QTextTable*> tables;
  // Looks only at the direct children of the root frame, so a table nested inside another one is
  // not listed.
  for (QTextFrame* f : doc.rootFrame()->childFrames())
    if (auto* t = qobject_cast<QTextTable*>(f)) tables << t;
  return tables;
}

// Right edges, in twips, of a table's columns read back from its widths;
// the first column starts at the row's left edge (\trleft).
QList<int> Edges(QTextTable* t, int left = 0) {
  QList<int> edges;
  double x = 0;
  for (const QTextLength& w : t->format().columnWidthConstraints()) {
    // The widths are added up in pixels and each running total is converted, so rounding errors do
    // not pile up from column to column. Two columns of 1000 twips give 1000 and 2000; with left
    // at -30, an edge at 2448 means a width of 2478.
    x += w.rawValue();
    edges << left + richtext::PixelsToTwips(x);
  }
  return edges;
}

QString CellText(QTextTable* t, int row, int col) {
  QTextTableCell cell = t->cellAt(row, col);
  QTextCursor c = cell.firstCursorPosition();
  c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return c.selectedText().trimmed();
}

void ExpectSingleBorders(QTextTable* t) {
  for (int r = 0; r < t->rows(); ++r)
    for (int c = 0; c < t->columns(); ++c) {
      const QTextTableCellFormat f = t->cellAt(r, c).format().toTableCellFormat();
      // All four sides of each cell must be 15 twips wide, that is three quarters of a point.
      for (double w : {f.topBorder(), f.leftBorder(), f.bottomBorder(), f.rightBorder()})
        EXPECT_DOUBLE_EQ(w, richtext::TwipsToPixels(15)) << r << "," << c;
      EXPECT_EQ(f.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    }
}

// Runs merge steps against a server on a new database that holds only the rows of the SQL
// fixtures, then reads the resulting RTF into a QTextDocument to inspect its tables. The server,
// connection and data module are shared by the suite, so a test has to position the contract
// itself before merging.
class TablesReadBack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const QString dir = test::NewTempDir("tables");
    TServerSettings settings;
    settings.databasePath = dir + "/merge.db";
    settings.fileStoreRoot = dir + "/files";
    settings.outboxDir = dir + "/outbox";
    settings.createDemoData = false;
    settings.createSchema = true;
    sServer = CreateEmbeddedServer(settings).release();
    {
      // The scripts go in through a second connection to the same file, after the server has been
      // created with its schema. The inner block ends the handle's life early, as Qt wants no
      // QSqlDatabase object left when the connection is removed.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kConnection);
      db.setDatabaseName(settings.databasePath);
      ASSERT_TRUE(db.open());
      for (const char* file : {"tests/merge/MergeFixture.sql", "tests/merge/MergeRecordsFixture.sql"})
        ASSERT_TRUE(test::RunSqlScript(db, file));
    }
    sConnection = new SDCOMConnection();
    sConnection->SetSharedServer(sServer);
    sDm = new TDtmNmRpcon(sConnection);
    sDm->gExPaperWidth = 612;
  }
  static void TearDownTestSuite() {
    // Deleted in reverse order of creation: the data module uses the connection, and the
    // connection uses the server.
    delete sDm;
    delete sConnection;
    delete sServer;
    QSqlDatabase::removeDatabase(kConnection);
  }

  // Merges a rich-text template with the history steps for the driver.
  static QString MergeTables(const QString& body) {
    PosicionarContrato(*sDm, {1, 9, kDriver, QStringLiteral("C-001")});
    sDm->gExPaperWidth = 612;  // the width under test, over the one the template's margins give
    SClientDataSet& config = *sDm->QryPeConfi;
    // Closed before the parameter changes, so that Open runs the query again for company 1.
    config.Close();
    config.ParamByName("P_COD_EMPR")->SetValue(Variant(qint16(1)));
    config.Open();
    merge::TMergeRun r(*sDm, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Arial;}}\\pard " + body + "\\pard\\par}");
    // The contract row is opened before the history steps that draw on it. Both steps run for
    // every body, and each test's body carries the mark of just one of them.
    merge::steps::OpenContractRow(r);
    merge::steps::hejecont(r);
    merge::steps::lihicon(r);
    return r.text;
  }

  static inline IAppServer* sServer = nullptr;
  static inline SDCOMConnection* sConnection = nullptr;
  static inline TDtmNmRpcon* sDm = nullptr;
};

TEST_F(TablesReadBack, ContractHistoryReadsBackAsBorderedTables) {
  QTextDocument doc;
  richtext::ReadRtf(MergeTables("<<lihicon>>").toUtf8(), &doc);
  const QList<QTextTable*> tables = Tables(doc);
  ASSERT_FALSE(tables.isEmpty());
  QStringList cells;
  QList<QList<int>> edges;
  for (QTextTable* t : tables) {
    ExpectSingleBorders(t);
    edges << Edges(t, -30);
    for (int r = 0; r < t->rows(); ++r)
      for (int c = 0; c < t->columns(); ++c) cells << CellText(t, r, c);
  }
  // Every edge the rows give is a column edge of the table read back.
  for (const QList<int>& e : edges) {
    // Other edges are allowed besides these four, so the check is for presence and not for
    // equality.
    for (int edge : {2295, 4590, 6885, 9180}) EXPECT_TRUE(e.contains(edge)) << edge;
  }
  EXPECT_TRUE(cells.contains("CONTRATO N. C-000"));
  EXPECT_TRUE(cells.contains("CONTRATO N. C-001"));
  EXPECT_TRUE(cells.contains("FECHA INICIAL"));
  // Braces are RTF syntax, so this cell shows that the merge escapes them and the reader gives
  // them back as text.
  EXPECT_TRUE(cells.contains(QString::fromUtf8("Coordinación {Norte}")));
  EXPECT_TRUE(cells.contains(QString::fromUtf8("Retirado sin Liquidación")));
}

TEST_F(TablesReadBack, ExecutionHistoryIsAOneColumnTable) {
  QTextDocument doc;
  richtext::ReadRtf(MergeTables("<<hejecont>>").toUtf8(), &doc);
  const QList<QTextTable*> tables = Tables(doc);
  ASSERT_EQ(tables.size(), 1);
  QTextTable* t = tables.front();
  ExpectSingleBorders(t);
  EXPECT_EQ(t->columns(), 1);
  EXPECT_EQ(t->rows(), 6);
  EXPECT_EQ(Edges(t, -30), QList<int>{2448});
  // Row numbers start at 0, so this heading is the second of the six rows.
  EXPECT_EQ(CellText(t, 1, 0), QString::fromUtf8("HISTÓRICO DE EJECUCIÓN DE CONTRATOS"));
  EXPECT_EQ(CellText(t, 2, 0), "Presencial");
  EXPECT_EQ(CellText(t, 5, 0), "Teletrabajo");
}

TEST_F(TablesReadBack, SpreadsheetTableInsertedByTheMerge) {
  TExcelImport import;
  // The loader refers to the local import object, so it is withdrawn right after the merge step,
  // before any check can leave the test early.
  merge::SetCargueExcel([&import](const QString& path) { return import.CargueExcel(path); });
  PosicionarContrato(*sDm, {1, 9, kDriver, QStringLiteral("C-001")});
  sDm->CdsCuepoRpt->Close();
  // Builds the data set in memory with a single row, whose RUT_TABL gives the merge step the path
  // of the spreadsheet to load.
  sDm->CdsCuepoRpt->CreateDataSet();
  sDm->CdsCuepoRpt->Append();
  sDm->CdsCuepoRpt->FieldByName("RUT_TABL")->SetValue(test::CorpusPath("sheets/items.xls"));
  sDm->CdsCuepoRpt->Post();
  merge::TMergeRun r(*sDm, "{\\rtf1\\ansi\\pard <<tablaag>>\\pard\\par}");
  merge::steps::tablaag(r);
  merge::SetCargueExcel(nullptr);
  QTextDocument doc;
  richtext::ReadRtf(r.text.toUtf8(), &doc);
  const QList<QTextTable*> tables = Tables(doc);
  ASSERT_EQ(tables.size(), 1);
  EXPECT_EQ(tables.front()->rows(), 3);
  // No left offset is passed here, so the edges count from 0 and both columns are 1000 twips wide.
  EXPECT_EQ(Edges(tables.front()), (QList<int>{1000, 2000}));
  EXPECT_EQ(CellText(tables.front(), 1, 0), "Casco (blanco)");
}

}  // namespace
