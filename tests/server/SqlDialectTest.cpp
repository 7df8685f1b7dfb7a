#include <gtest/gtest.h>

#include "server/SqlDialect.h"

using namespace quelvo;

namespace {

struct TCase {
  const char* input;
  const char* sqlite;
  const char* postgres;
};

class TranslationTest : public ::testing::TestWithParam<TCase> {};

TEST_P(TranslationTest, TranslatesForBothBackends) {
  const TCase& c = GetParam();
  EXPECT_EQ(TranslateStatement(QString::fromUtf8(c.input), TSqlBackend::Sqlite).toStdString(), c.sqlite);
  EXPECT_EQ(TranslateStatement(QString::fromUtf8(c.input), TSqlBackend::Postgres).toStdString(), c.postgres);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TranslationTest,
    ::testing::Values(
        // The company-by-level line the per-contract loader sends for non-Oracle drivers.
        TCase{"AND (UPPER (LTRIM (RTRIM (EMP.NOM_EMPR))) LIKE UPPER (LTRIM(RTRIM(GN.NOM_NIVE))) + '%')",
              "AND (UPPER (LTRIM (RTRIM (EMP.NOM_EMPR))) LIKE UPPER (LTRIM(RTRIM(GN.NOM_NIVE))) || '%')",
              "AND (UPPER (LTRIM (RTRIM (EMP.NOM_EMPR))) LIKE UPPER (LTRIM(RTRIM(GN.NOM_NIVE))) || '%')"},
        // The error-log append of the SQL Server variant: every "+" of the chain.
        TCase{"TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO",
              "TXT_ERRO = CAST(TXT_ERRO AS TEXT) || char(13) || char(10) || :PST_TXT_ERRO",
              "TXT_ERRO = CAST(TXT_ERRO AS TEXT) || chr(13) || chr(10) || :PST_TXT_ERRO"},
        // The "||" form written for other drivers only needs CHR on SQLite.
        TCase{"TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO",
              "TXT_ERRO = TXT_ERRO || char(13)||char(10) || :PST_TXT_ERRO",
              "TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO"},
        TCase{"SELECT * FROM GN_DLOGE WITH (NOLOCK) WHERE A = 1", "SELECT * FROM GN_DLOGE  WHERE A = 1",
              "SELECT * FROM GN_DLOGE  WHERE A = 1"},
        TCase{"SELECT ISNULL(X, 0), LEN(NOM), GETDATE() FROM T",
              "SELECT COALESCE(X, 0), LENGTH(NOM), datetime('now','localtime') FROM T",
              "SELECT COALESCE(X, 0), LENGTH(NOM), LOCALTIMESTAMP(0) FROM T"},
        // Arithmetic stays; a text chain elsewhere in the statement does not spread to it.
        TCase{"SELECT A.VAL + 1, NOM_EMPL + ' ' + APE_EMPL FROM T WHERE B + 2 > 3",
              "SELECT A.VAL + 1, NOM_EMPL || ' ' || APE_EMPL FROM T WHERE B + 2 > 3",
              "SELECT A.VAL + 1, NOM_EMPL || ' ' || APE_EMPL FROM T WHERE B + 2 > 3"},
        // Literals, quoted names and comments are never touched; CAST(... AS CHAR(n)) is the type.
        TCase{"SELECT 'a + b WITH (NOLOCK)', \"ISNULL\" -- GETDATE() + 'x'\n, CAST(X AS CHAR(10)) FROM T",
              "SELECT 'a + b WITH (NOLOCK)', \"ISNULL\" -- GETDATE() + 'x'\n, CAST(X AS CHAR(10)) FROM T",
              "SELECT 'a + b WITH (NOLOCK)', \"ISNULL\" -- GETDATE() + 'x'\n, CAST(X AS CHAR(10)) FROM T"},
        TCase{"SELECT N'Peña' + NOM FROM T", "SELECT 'Peña' || NOM FROM T", "SELECT 'Peña' || NOM FROM T"},
        // A parameter only tested for NULL gets a type on PostgreSQL.
        TCase{"WHERE F = :P_F OR :P_F IS NULL AND :P_G IS NOT NULL", "WHERE F = :P_F OR :P_F IS NULL AND :P_G IS NOT NULL",
              "WHERE F = :P_F OR CAST(:P_F AS TEXT) IS NULL AND CAST(:P_G AS TEXT) IS NOT NULL"},
        // A backslash in a LIKE pattern is a plain character, as on SQL Server.
        TCase{"WHERE T LIKE '{\\rtf1%' AND R LIKE :P_R AND Q LIKE 'a%' AND S LIKE :P_S + '%' AND U LIKE 'x\\_' ESCAPE '\\'",
              "WHERE T LIKE '{\\rtf1%' AND R LIKE :P_R AND Q LIKE 'a%' AND S LIKE :P_S || '%' AND U LIKE 'x\\_' ESCAPE '\\'",
              "WHERE T LIKE '{\\rtf1%' ESCAPE '' AND R LIKE :P_R ESCAPE '' AND Q LIKE 'a%' AND S LIKE :P_S || '%' AND U LIKE 'x\\_' ESCAPE '\\'"}));

TEST(NamedParameters, ANameUsedTwiceIsOneParameterBoundAtEachPlace) {
  const TParsedStatement p = ParseNamedParameters(
      "SELECT TIP_CTOR FROM NM_HCTOR WHERE COD_EMPR = :P_COD_EMPR AND COD_CTOR = :P_COD_CTOR AND X = "
      "(SELECT MAX(R) FROM H WHERE H.COD_EMPR = :p_cod_empr AND H.COD_CTOR = :P_COD_CTOR)");
  EXPECT_EQ(p.names, QStringList({"P_COD_EMPR", "P_COD_CTOR"}));
  EXPECT_EQ(p.occurrences.size(), 4);
  EXPECT_EQ(p.sql.count('?'), 4);
}

TEST(NamedParameters, ATextWithASecondStatementIsMarked) {
  struct {
    const char* sql;
    bool several;
  } cases[] = {{"SELECT 1 FROM T; DELETE FROM T", true},
               {"SELECT 1 FROM T;", false},
               {"SELECT 1 FROM T ; -- fin\n", false},
               {"SELECT ';' FROM T /* ; */", false},
               {"SELECT 1;;SELECT 2", true},
               {"CREATE TRIGGER T BEFORE INSERT ON X WHEN NEW.A = 1 BEGIN SELECT CASE WHEN 1 THEN 2 END; END", false},
               {"CREATE TRIGGER T BEFORE INSERT ON X BEGIN SELECT 1; END; DELETE FROM X", true},
               {"BEGIN; DELETE FROM X", true}};
  for (const auto& c : cases) EXPECT_EQ(ParseNamedParameters(c.sql).severalStatements, c.several) << c.sql;
}

TEST(NamedParameters, CastsLiteralsAndCommentsAreNotParameters) {
  const TParsedStatement p =
      ParseNamedParameters("SELECT X::TEXT, '10:30 :NO' FROM T /* :NADA */ WHERE A = :P_A -- :OTRO\n");
  EXPECT_EQ(p.names, QStringList({"P_A"}));
  EXPECT_EQ(p.sql.toStdString(), "SELECT X::TEXT, '10:30 :NO' FROM T /* :NADA */ WHERE A = ? -- :OTRO\n");
}

}  // namespace
