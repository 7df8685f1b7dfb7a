// A session keeps translated statements and prepared queries between runs.
// These tests check that reuse never carries anything from one run to the
// next: values, failures, column types after a schema change, locks held
// across a transaction.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "ServerFixture.h"
#include "TestSupport.h"
#include "server/SqlSession.h"
#include "util/Variant.h"

namespace quelvo::test {
namespace {

class StatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TServerSettings s;
    s.driver = QStringLiteral("SQLITE");
    s.databasePath = NewTempDir(QStringLiteral("cache")) + QStringLiteral("/cache.sqlite");
    mSession = std::make_unique<TSqlSession>(s);
    mSession->RunScript(QStringLiteral(
        "CREATE TABLE PERS (COD_PERS INTEGER PRIMARY KEY, NOM_PERS VARCHAR(20), FEC_ALTA TIMESTAMP);"
        "INSERT INTO PERS VALUES (1, 'Ana', '2020-01-15 00:00:00');"
        "INSERT INTO PERS VALUES (2, 'Luis', '2021-06-30 00:00:00');"
        "INSERT INTO PERS VALUES (3, 'Marta', NULL);"));
  }

  QStringList Names(const QString& sql, const TServerParams& params) {
    QStringList out;
    for (const auto& row : mSession->Select(sql, params).rows) out << VarToStr(row[0]);
    return out;
  }

  std::unique_ptr<TSqlSession> mSession;
};

// The same text run again and again with other values gives each run's own
// rows, including a run that binds no row at all and one that binds NULL.
TEST_F(StatementCacheTest, SameStatementWithOtherValuesGivesEachRunsRows) {
  const QString byCode = QStringLiteral("SELECT NOM_PERS FROM PERS WITH (NOLOCK) WHERE COD_PERS >= :DESDE AND COD_PERS <= :HASTA ORDER BY COD_PERS");
  struct TCase {
    int from, to;
    QStringList expected;
  };
  const TCase cases[] = {{1, 3, {"Ana", "Luis", "Marta"}}, {2, 2, {"Luis"}},  {4, 9, {}},
                         {1, 1, {"Ana"}},                  {2, 3, {"Luis", "Marta"}}, {1, 3, {"Ana", "Luis", "Marta"}}};
  for (int round = 0; round < 2; ++round)
    for (const TCase& c : cases)
      EXPECT_EQ(Names(byCode, {{"DESDE", c.from, TFieldType::ftInteger}, {"HASTA", c.to, TFieldType::ftInteger}}),
                c.expected)
          << c.from << ".." << c.to;

  const QString byDate = QStringLiteral("SELECT NOM_PERS FROM PERS WHERE FEC_ALTA = :FEC OR (:FEC IS NULL AND FEC_ALTA IS NULL)");
  EXPECT_EQ(Names(byDate, {{"FEC", VarFromDate(43845), TFieldType::ftDateTime}}), QStringList{"Ana"});
  EXPECT_EQ(Names(byDate, {{"FEC", VarNull(), TFieldType::ftDateTime}}), QStringList{"Marta"});
  EXPECT_EQ(Names(byDate, {{"FEC", VarFromDate(43845), TFieldType::ftDateTime}}), QStringList{"Ana"});
}

// A run that fails (a missing parameter, an error while stepping, a bad
// value) leaves the statement usable with good values afterwards.
TEST_F(StatementCacheTest, FailedRunDoesNotPoisonTheStatement) {
  const QString abs = QStringLiteral("SELECT abs(:V) AS A");
  EXPECT_THROW(mSession->Select(abs, {}), EServerError);
  EXPECT_THROW(mSession->Select(abs, {{"V", std::numeric_limits<qlonglong>::min(), TFieldType::ftLargeint}}),
               EServerError);  // integer overflow, raised while the row is read
  for (int v : {-5, 7, -5}) {
    const TServerResult r = mSession->Select(abs, {{"V", v, TFieldType::ftInteger}});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(VarToInt(r.rows[0][0]), std::abs(v));
  }

  const QString byName = QStringLiteral("SELECT COD_PERS FROM PERS WHERE NOM_PERS = :N");
  EXPECT_EQ(Names(byName, {{"N", QStringLiteral("Luis"), TFieldType::ftString}}), QStringList{"2"});
  EXPECT_THROW(mSession->Select(byName, {{"OTRO", 1, TFieldType::ftInteger}}), EServerError);
  EXPECT_EQ(Names(byName, {{"N", QStringLiteral("Ana"), TFieldType::ftString}}), QStringList{"1"});

  // A statement that does not prepare is not kept either: it fails again
  // with the database's message, and then works once its table exists.
  const QString later = QStringLiteral("SELECT NOM FROM MAS_TARDE");
  EXPECT_THROW(mSession->Select(later, {}), EServerError);
  EXPECT_THROW(mSession->Select(later, {}), EServerError);
  mSession->Execute(QStringLiteral("CREATE TABLE MAS_TARDE (NOM VARCHAR(5))"), {});
  mSession->Execute(QStringLiteral("INSERT INTO MAS_TARDE VALUES ('x')"), {});
  EXPECT_EQ(Names(later, {}), QStringList{"x"});
}

// A statement whose columns all have declared types makes its rows as the
// result gives them at once; one with a column typed from its values keeps
// the values first. Both give the same rows, value for value and type for
// type, run after run, and both keep their row limit.
TEST_F(StatementCacheTest, RowsAreTheSameWhetherTheTypesAreDeclaredOrTakenFromTheValues) {
  mSession->RunScript(QStringLiteral(
      "CREATE TABLE TIPOS (COD INTEGER, COD_CHAR CHAR(6), MONTO REAL, NOTA VARCHAR(10), FEC TIMESTAMP, DATO BLOB);"
      "INSERT INTO TIPOS VALUES (1, 'ab', 2.5, 'uno', '2020-01-15 00:00:00', x'00ff');"
      "INSERT INTO TIPOS VALUES (2, NULL, NULL, NULL, NULL, NULL);"
      "INSERT INTO TIPOS VALUES (3, 'abcdef', -1, '', '2021-06-30 10:20:30', x'');"));
  // The cells of the first columns of each row, with their types.
  auto cells = [](const TServerResult& r, int columns) {
    QStringList out;
    for (const auto& row : r.rows)
      for (int i = 0; i < columns; ++i)
        out << QString::fromLatin1(row[i].typeName() ? row[i].typeName() : "-") + QLatin1Char('=') + VarToStr(row[i]);
    return out;
  };
  const QString declared = QStringLiteral("SELECT COD, COD_CHAR, MONTO, NOTA, FEC, DATO FROM TIPOS ORDER BY COD");
  const QString fromValues =
      QStringLiteral("SELECT COD, COD_CHAR, MONTO, NOTA, FEC, DATO, COD * 2 AS DOBLE FROM TIPOS ORDER BY COD");
  for (int round = 0; round < 3; ++round) {
    const TServerResult a = mSession->Select(declared, {});
    const TServerResult b = mSession->Select(fromValues, {});
    ASSERT_EQ(a.rows.size(), 3);
    ASSERT_EQ(b.rows.size(), 3);
    EXPECT_EQ(VarToStr(a.rows[0][1]), QStringLiteral("ab    "));
    EXPECT_EQ(cells(a, 6), cells(b, 6)) << round;
    EXPECT_EQ(b.fields[6].type, TFieldType::ftInteger);
    EXPECT_EQ(VarToInt(b.rows[2][6]), 6);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(a.fields[i].type, b.fields[i].type) << i;
      EXPECT_EQ(a.fields[i].size, b.fields[i].size) << i;
    }
    EXPECT_THROW(mSession->SelectReadOnly(declared, {}, TReadLimits{2, 0}), EServerError) << round;
    EXPECT_THROW(mSession->SelectReadOnly(fromValues, {}, TReadLimits{2, 0}), EServerError) << round;
  }
}

// Column types come from the schema in force when the statement runs.
TEST_F(StatementCacheTest, ColumnTypesFollowASchemaChange) {
  mSession->RunScript(QStringLiteral("CREATE TABLE CAMBIA (VAL INTEGER); INSERT INTO CAMBIA VALUES (12);"));
  const QString sql = QStringLiteral("SELECT VAL FROM CAMBIA");
  TServerResult r = mSession->Select(sql, {});
  EXPECT_EQ(r.fields[0].type, TFieldType::ftInteger);

  mSession->RunScript(QStringLiteral("DROP TABLE CAMBIA; CREATE TABLE CAMBIA (VAL CHAR(4)); INSERT INTO CAMBIA VALUES ('ab');"));
  r = mSession->Select(sql, {});
  EXPECT_EQ(r.fields[0].type, TFieldType::ftFixedChar);
  EXPECT_EQ(VarToStr(r.rows[0][0]), QStringLiteral("ab  "));

  mSession->Execute(QStringLiteral("DROP TABLE CAMBIA"), {});
  mSession->Execute(QStringLiteral("CREATE TABLE CAMBIA (VAL TIMESTAMP)"), {});
  mSession->Execute(QStringLiteral("INSERT INTO CAMBIA VALUES ('2020-01-15 00:00:00')"), {});
  r = mSession->Select(sql, {});
  EXPECT_EQ(r.fields[0].type, TFieldType::ftDateTime);
  EXPECT_DOUBLE_EQ(VarToDate(r.rows[0][0]), 43845);
}

// Kept queries hold no lock: transactions commit and roll back around them,
// and more distinct statements than are kept still run, the first ones again.
TEST_F(StatementCacheTest, KeptQueriesHoldNoLockAndStayBounded) {
  const QString count = QStringLiteral("SELECT COUNT(*) AS N FROM PERS");
  EXPECT_EQ(Names(count, {}), QStringList{"3"});
  mSession->Begin();
  mSession->Execute(QStringLiteral("INSERT INTO PERS (COD_PERS, NOM_PERS) VALUES (:C, :N)"),
                    {{"C", 4, TFieldType::ftInteger}, {"N", QStringLiteral("Eva"), TFieldType::ftString}});
  EXPECT_EQ(Names(count, {}), QStringList{"4"});
  mSession->Rollback();
  EXPECT_EQ(Names(count, {}), QStringList{"3"});
  mSession->Begin();
  mSession->Execute(QStringLiteral("DELETE FROM PERS WHERE COD_PERS = :C"), {{"C", 3, TFieldType::ftInteger}});
  EXPECT_EQ(Names(count, {}), QStringList{"2"});
  EXPECT_NO_THROW(mSession->Commit());
  EXPECT_EQ(Names(count, {}), QStringList{"2"});

  for (int i = 0; i < 200; ++i) {
    const QStringList got = Names(QStringLiteral("SELECT NOM_PERS FROM PERS WHERE COD_PERS = %1 + :X").arg(i % 3),
                                  {{"X", 0, TFieldType::ftInteger}});
    EXPECT_EQ(got, i % 3 == 1 ? QStringList{"Ana"} : i % 3 == 2 ? QStringList{"Luis"} : QStringList{});
    EXPECT_EQ(Names(QStringLiteral("SELECT %1 AS N").arg(i), {}), QStringList{QString::number(i)});
  }
  EXPECT_LE(mSession->PreparedQueryCount(), 64);
  EXPECT_EQ(Names(count, {}), QStringList{"2"});
}

// The server remembers which statement texts only read; a text refused once
// is refused every time, and one that passed keeps its own parameters.
TEST_F(DemoServerTest, ReadOnlyVerdictIsKeptOnlyForReadingStatements) {
  for (int round = 0; round < 3; ++round) {
    for (const char* sql : {"/* a */ DELETE FROM GN_PAISE", "-- b\nUPDATE GN_PAISE SET NOM_PAIS = 'X'"})
      EXPECT_THROW(Server().OpenProvider("DtsPTemporal", sql, {}), EServerError) << sql << " round " << round;
    const TServerResult r = Server().OpenProvider(
        "DtsPTemporal", "/* c */ -- d\n SELECT :V AS V", {{"V", round, TFieldType::ftInteger}});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(VarToInt(r.rows[0][0]), round);
  }
  EXPECT_GE(VarToInt(Server().OpenProvider("DtsPTemporal", "SELECT COUNT(*) FROM GN_PAISE", {}).rows[0][0]), 6);
}

// The check reads the statement as it is prepared for the run, and then
// what follows it in its text: blanks and comments may, another statement
// may not, whatever the first one is.
TEST_F(DemoServerTest, WhatFollowsTheStatementIsCheckedToo) {
  struct TCase {
    const char* sql;
    const char* refusal;  // empty: it runs
  };
  const TCase cases[] = {
      {"SELECT 1 AS V;", ""},
      {"SELECT 1 AS V; -- fin", ""},
      {"SELECT 1 AS V /* a */ ;  /* b */ ", ""},
      {"SELECT 1 AS V; SELECT 2", "La consulta debe ser una sola sentencia"},
      {"SELECT 1 AS V; DELETE FROM GN_PAISE", "La consulta debe ser una sola sentencia"},
      {"SELECT 1 AS V; no es SQL", "La consulta debe ser una sola sentencia"},
      {"DELETE FROM GN_PAISE; SELECT 1", "solo ejecuta consultas (SELECT)"},
      {"WITH x AS (SELECT 1) DELETE FROM GN_PAISE",
       "La consulta solo puede leer datos: la sentencia modifica la base de datos o no devuelve filas"},
  };
  const int countries = VarToInt(Server().OpenProvider("DtsPTemporal", "SELECT COUNT(*) FROM GN_PAISE", {}).rows[0][0]);
  for (int round = 0; round < 2; ++round)
    for (const TCase& c : cases) {
      try {
        const TServerResult r = Server().OpenProvider("DtsPTemporal", c.sql, {});
        EXPECT_STREQ(c.refusal, "") << c.sql;
        EXPECT_EQ(r.rows.size(), 1) << c.sql;
      } catch (const EServerError& e) {
        EXPECT_TRUE(*c.refusal && e.Message().contains(QString::fromUtf8(c.refusal))) << c.sql << ": " << e.Message().toStdString();
      }
    }
  EXPECT_EQ(VarToInt(Server().OpenProvider("DtsPTemporal", "SELECT COUNT(*) FROM GN_PAISE", {}).rows[0][0]), countries);
}

}  // namespace
}  // namespace quelvo::test
