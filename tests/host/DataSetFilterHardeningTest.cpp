// Filter expressions that once overflowed the stack or ran for minutes: each
// is refused with a Spanish message or answers at once.
#include <gtest/gtest.h>

#include <QDir>

#include "common/TestSupport.h"
#include "host/ClientDataSet.h"
#include "host/DataSetFilter.h"

using namespace quelvo;

namespace {

QString Repeated(const QString& piece, int times) {
  QString s;
  s.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// A one-row value source: NOM_EMPL is a long text of "a"s.
const QString kLongName = QString(20000, QLatin1Char('a'));
Variant ValueOf(const QString& name, bool& found) {
  found = true;
  if (name.compare(QLatin1String("NOM_EMPL"), Qt::CaseInsensitive) == 0) return kLongName;
  if (name.compare(QLatin1String("COD_EMPL"), Qt::CaseInsensitive) == 0) return 7;
  found = false;
  return VarNull();
}

bool Matches(const QString& expression) { return TFilterExpression::Parse(expression)->Matches(ValueOf); }

}  // namespace

TEST(DataSetFilterHardening, NestingBeyondTheLimitIsRefused) {
  const struct {
    const char* name;  // what used to happen
    QString text;
  } cases[] = {
      {"100000 parentheses overflowed the parser's stack", Repeated("(", 100000) + "COD_EMPL = 7" + Repeated(")", 100000)},
      {"100000 NOTs overflowed the parser's stack", Repeated("NOT ", 100000) + "COD_EMPL = 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TFilterExpression::Parse(c.text);
      ADD_FAILURE() << "parsed";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("demasiados niveles"))) << e.Message().toStdString();
    }
  }
  // Within the limit both still read.
  EXPECT_TRUE(Matches(Repeated("(", 60) + "COD_EMPL = 7" + Repeated(")", 60)));
  EXPECT_FALSE(Matches(Repeated("NOT ", 61) + "COD_EMPL = 7"));
}

TEST(DataSetFilterHardening, LongChainsAndWildcardsAnswerAtOnce) {
  // 200000 terms joined by OR (and by AND) made a tree as deep as the chain,
  // and evaluating or freeing it overflowed the stack.
  EXPECT_TRUE(Matches(Repeated("COD_EMPL = 1 OR ", 200000) + "COD_EMPL = 7"));
  EXPECT_FALSE(Matches(Repeated("COD_EMPL = 7 AND ", 200000) + "COD_EMPL = 1"));
  // A pattern of many "%" against a long text backtracked for minutes in a
  // regular expression.
  EXPECT_FALSE(Matches("NOM_EMPL LIKE '" + Repeated("%a", 200) + "%b'"));
  EXPECT_TRUE(Matches("NOM_EMPL LIKE '" + Repeated("%a", 200) + "%'"));
}

TEST(DataSetFilterHardening, LikeKeepsItsMeaning) {
  struct {
    const char* value;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"ANA", "AN%", true},      {"ANA", "%N_", true},   {"ANA", "_", false},      {"ANA", "%", true},
      {"A%B", "A%B", true},      {"AXB", "A_B", true},
      {"ANA   ", "ANA", true},   {"ana", "ANA", false},  {"MARIANA", "%ANA", true}, {"MARIANAS", "%ANA", false},
      {"a.b", "a.b", true},      {"axb", "a.b", false},  {"a(b", "a(b", true},     {"AAAB", "%AB", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " LIKE " + c.pattern);
    SClientDataSet ds(QStringLiteral("CdsPrueba"), nullptr);
    ds.AddField(QStringLiteral("NOM_EMPL"), TFieldType::ftString, 20);
    ds.CreateDataSet();
    ds.AppendRecord({QString::fromUtf8(c.value)});
    ds.SetFilter(QStringLiteral("NOM_EMPL LIKE '%1'").arg(QString::fromUtf8(c.pattern)));
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), c.matches ? 1 : 0);
  }
}
