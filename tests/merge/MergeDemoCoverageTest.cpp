// The demo merges as a whole, on the embedded server's demo database: every
// placeholder written in the demo templates is one the merge knows and is
// replaced in the demo merges of that template, and the history tables of a
// merged demo contract read back through the RTF reader as tables with the
// cell edges the page width gives.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QTextTable>

#include "DemoMergeFixture.h"
#include "TestSupport.h"
#include "contracts/DNmRpcon.h"
#include "merge/MergeContract.h"
#include "merge/MergeEngine.h"
#include "merge/MergeRun.h"
#include "merge/MergeValues.h"
#include "host/DCOMConnection.h"
#include "richtext/RtfDocument.h"
#include "richtext/RtfReader.h"
#include "server/EmbeddedServer.h"
#include "util/DateTime.h"

using namespace quelvo;

namespace {

struct TDemoMerge {
  qint16 company;
  int code;
  double employee;
  const char* contract;
};

// Every demo merge that the expected-file tests keep, so that each demo
// template is merged at least once.
const TDemoMerge kDemoMerges[] = {
    {1, 1, 1015678234, "1006"}, {1, 1, 1032890456, "1007"}, {1, 2, 79456123, "1002"},
    {1, 2, 80123789, "1004"},   {1, 3, 1015678234, "1006"}, {1, 4, 1033456789, "1029"},
    {1, 5, 17123456, "0412"},   {1, 6, 79456123, "1002"},   {1, 8, 79456123, "1002"},
    {1, 9, 79456123, "1002"},   {1, 10, 52678123, "1015"},  {1, 12, 1014567123, "1023"},
    {1, 13, 1033456789, "1029"}, {2, 3, 16789012, "V-0105"}, {2, 4, 22345678, "V-0113"},
};

class MergeDemoCoverageTest : public test::DemoMergeFixture {
 protected:
  static QString Merge(const TDemoMerge& m, QString* templateText = nullptr) {
    const QString text = PosicionarContrato(*sDm, {m.company, m.code, m.employee, QString::fromLatin1(m.contract)});
    if (templateText) *templateText = text;
    return CuerpoReporte(*sDm, text);
  }
};

QStringList Placeholders(const QString& text) {
  static const QRegularExpression re(QStringLiteral("<<[^<>]*>>"));
  QStringList found;
  for (auto it = re.globalMatch(text); it.hasNext();) found << it.next().captured(0);
  return found;
}

// A placeholder of the merge sequence: the whole "<<name>>", or for a coded
// marker its name part followed by the code; placeholders that differ only in
// letter case are one placeholder.
bool KnownPlaceholder(const QString& token) {
  for (const merge::TMergeRow& row : merge::MergeSequence()) {
    const QString p = QString::fromUtf16(row.placeholder);
    if (p.isEmpty()) continue;
    if (p.endsWith(QLatin1String(">>")) ? token.compare(p, Qt::CaseInsensitive) == 0
                                        : token.startsWith(p + QLatin1Char(' '), Qt::CaseInsensitive))
      return true;
  }
  return false;
}

TEST_F(MergeDemoCoverageTest, EveryTemplatePlaceholderIsKnownAndReplaced) {
  // The demo templates by their text, as the demo data loads them.
  QHash<QString, QString> fileOfText;
  const QDir dir(test::SourcePath(QStringLiteral("demo/templates")));
  for (const QString& name : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files))
    fileOfText.insert(QString::fromUtf8(test::ReadFileBytes(dir.filePath(name))), name);
  ASSERT_FALSE(fileOfText.isEmpty());

  QSet<QString> merged;
  for (const TDemoMerge& m : kDemoMerges) {
    SCOPED_TRACE(QStringLiteral("template %1 of company %2, contract %3").arg(m.code).arg(m.company).arg(m.contract).toStdString());
    QString text;
    const QString out = Merge(m, &text);
    ASSERT_TRUE(fileOfText.contains(text)) << "the template is not one of demo/templates";
    const QString file = fileOfText.value(text);
    merged << file;
    const QStringList tokens = Placeholders(text);
    EXPECT_FALSE(tokens.isEmpty()) << file.toStdString();
    for (const QString& token : tokens) {
      EXPECT_TRUE(KnownPlaceholder(token)) << file.toStdString() << ": " << token.toStdString();
      EXPECT_FALSE(out.contains(token)) << file.toStdString() << ": " << token.toStdString() << " is left";
    }
    // Nothing that looks like a placeholder is left, whatever its spelling.
    EXPECT_FALSE(out.contains(QLatin1String("<<"))) << file.toStdString() << ": "
                                                   << out.mid(out.indexOf(QLatin1String("<<")), 40).toStdString();
  }
  for (const QString& file : fileOfText) EXPECT_TRUE(merged.contains(file)) << file.toStdString() << " is never merged";
}

QList<QTextTable*> Tables(QTextDocument& doc) {
  QList<QTextTable*> tables;
  for (QTextFrame* f : doc.rootFrame()->childFrames())
    if (auto* t = qobject_cast<QTextTable*>(f)) tables << t;
  return tables;
}

// Right edges, in twips, of a table's columns read back from its widths; the
// first column starts at the rows' left edge (\trleft-30).
QList<int> Edges(QTextTable* t) {
  QList<int> edges;
  double x = 0;
  for (const QTextLength& w : t->format().columnWidthConstraints()) {
    x += w.rawValue();
    edges << -30 + richtext::PixelsToTwips(x);
  }
  return edges;
}

QString CellText(QTextTable* t, int row, int col) {
  const QTextTableCell cell = t->cellAt(row, col);
  QTextCursor c = cell.firstCursorPosition();
  c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return c.selectedText().trimmed();
}

TEST_F(MergeDemoCoverageTest, HistoryTablesOfAMergedContractReadBackWithTheirEdges) {
  // The indefinite-term contract (kind "C", left and right margins 2 cm) of an
  // employee with an earlier, retired contract: the page width is
  // (215.9 - 20 - 20) * 37.79530372639102 / 10 - 15 = 649.82, W = 650.
  const QString out = Merge({1, 2, 80123789, "1004"});
  EXPECT_NEAR(sDm->gExPaperWidth, 649.8194, 1e-3);
  QTextDocument doc;
  richtext::ReadRtf(out.toUtf8(), &doc);
  const QList<QTextTable*> tables = Tables(doc);
  ASSERT_EQ(tables.size(), 4) << doc.toPlainText().toStdString();

  // Contract history: the active contract is hidden by the company's switches,
  // the retired one shows its five chosen columns in a group of four (edges at
  // W x 15 / 4 = 2437.5, rounded to 2438, and its multiples, the last at
  // W x 15 = 9750) and a group of one (across the page).
  QTextTable* history = tables[0];
  ASSERT_EQ(history->rows(), 5);
  EXPECT_EQ(Edges(history), (QList<int>{2438, 4876, 7314, 9750}));
  EXPECT_EQ(history->cellAt(0, 0).columnSpan(), 4);
  EXPECT_EQ(CellText(history, 0, 0), QStringLiteral("CONTRATO N. 0815"));
  const QStringList headers = {"FECHA INICIAL", "FECHA FINAL", "TIPO CONTRATO", "DEPENDENCIA"};
  const QStringList values = {"13/01/2015", "12/01/2018", "TERMINO FIJO", ""};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(CellText(history, 1, c), headers[c]);
    EXPECT_EQ(CellText(history, 2, c), values[c]);
  }
  EXPECT_EQ(history->cellAt(3, 0).columnSpan(), 4);
  EXPECT_EQ(CellText(history, 3, 0), QStringLiteral("RESOLUCIÓN NOM."));
  EXPECT_EQ(CellText(history, 4, 0), QStringLiteral("RES-2015-789"));

  // Execution, modality and movement histories: one column ending at W x 4,
  // a title, header and value row for each of the employee's two contracts.
  const char* kHeaders[] = {"HISTÓRICO DE EJECUCIÓN DE CONTRATOS", "HISTÓRICO DE MODALIDADES", "FECHA MOVIMIENTO"};
  const char* kFirst[] = {"Presencial", "Autonomos", "13/01/2015"};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(kHeaders[k]);
    QTextTable* t = tables[k + 1];
    ASSERT_EQ(t->rows(), 6);
    ASSERT_EQ(t->columns(), 1);
    EXPECT_EQ(Edges(t), QList<int>{2600});
    EXPECT_EQ(CellText(t, 0, 0), QStringLiteral("CONTRATO N. 0815"));
    EXPECT_EQ(CellText(t, 1, 0), QString::fromUtf8(kHeaders[k]));
    EXPECT_EQ(CellText(t, 2, 0), QString::fromUtf8(kFirst[k]));
    EXPECT_EQ(CellText(t, 3, 0), QStringLiteral("CONTRATO N. 1004"));
  }
}

}  // namespace

namespace {

TEST(AnchoPapelPlantilla, TheReportFamilyOfEachKindAndTheTemplatesMargins) {
  SDCOMConnection connection;  // the module's default margins need no server
  TDtmNmRpcon dm(&connection);
  auto width = [](double left, double right) { return (215.9 - left - right) * 37.79530372639102 / 10 - 15; };
  const Variant null;
  struct Case {
    const char* kind;
    Variant left, right;
    double expected;
  } cases[] = {
      {"C", null, null, width(10, 10)},          {"T", null, null, width(20, 20)},
      {"A", 2.5, null, width(25, 20)},           {"X", null, QString(" "), width(20, 20)},
      {"R", 3, 3, width(30, 30)},                {"G", null, null, width(20, 20)},
      {"V", null, null, width(30, 30)},          {"Q", null, null, width(30, 30)},
      {"D", 1, null, width(10, 30)},             {"L", null, null, width(10, 10)},
      {"N", null, null, width(30, 30)},
  };
  for (const Case& c : cases) {
    const auto w = AnchoPapelPlantilla(dm, QString::fromLatin1(c.kind), c.left, c.right);
    ASSERT_TRUE(w.has_value()) << c.kind;
    EXPECT_DOUBLE_EQ(*w, c.expected) << c.kind;
  }
  // No report prints these kinds, so no page is adjusted.
  for (const char* kind : {"", "Z", "c", "CT"})
    EXPECT_FALSE(AnchoPapelPlantilla(dm, QString::fromLatin1(kind), null, null).has_value()) << kind;
}

}  // namespace
