// How the network server reads companies out of a client's statement text:
// the literals it must find granted, and the company tables it narrows.
#include <gtest/gtest.h>

#include "netserver/CompanyGrants.h"

using namespace quelvo;

namespace {

TEST(CompanyLiterals, FindsEveryWrittenCompanyWhateverTheSpelling) {
  struct TCase {
    const char* sql;
    QStringList companies;
  };
  const TCase cases[] = {
      {"SELECT * FROM NM_CONTR C WHERE 1 = 1\n  AND (C.COD_EMPR = 2)\n", {"2"}},
      {"SELECT * FROM NM_CONTR C WHERE C . cod_empr=2", {"2"}},
      {"SELECT * FROM NM_CONTR C WHERE \"C\".\"COD_EMPR\" = ' 3 '", {"3"}},
      {"SELECT * FROM NM_CONTR C WHERE [C].[COD_EMPR] = N'4'", {"4"}},
      {"SELECT * FROM NM_CONTR WHERE COD_EMPR IN (1, 2 ,'5')", {"1", "2", "5"}},
      {"SELECT * FROM NM_CONTR C WHERE 6 = C.COD_EMPR", {"6"}},
      {"SELECT * FROM NM_CONTR WHERE COD_EMPR = (7) OR COD_EMPR = -8", {"7", "-8"}},
      {"SELECT * FROM NM_CONTR WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPR IN (:A, 9)", {"9"}},
      // Texts, comments, output names and joins name no company.
      {"SELECT 'COD_EMPR = 2' AS X, COD_EMPR AS COD_EMPR FROM NM_CONTR -- COD_EMPR = 3\n"
       "/* COD_EMPR = 4 */ WHERE C.COD_EMPR = E.COD_EMPR",
       {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(CompanyLiterals(QString::fromUtf8(c.sql)), c.companies) << c.sql;
}

TEST(NarrowToCompanies, EveryCompanyTableReadIsNarrowedAndNothingElse) {
  const QSet<QString> tables{"NM_CONTR", "BI_EMPLE"};
  struct TCase {
    const char* sql;
    QSet<int> companies;
    const char* narrowed;
  };
  const TCase cases[] = {
      {"SELECT COUNT(*) AS N FROM NM_CONTR", {1},
       "SELECT COUNT(*) AS N FROM (SELECT * FROM NM_CONTR WHERE COD_EMPR IN (1)) NM_CONTR"},
      {"SELECT C.NRO_CONT, NM_CONTR.COD_EMPL FROM nm_contr C, GN_PAISE P WHERE C.X = 'NM_CONTR'", {2, 1},
       "SELECT C.NRO_CONT, NM_CONTR.COD_EMPL FROM (SELECT * FROM nm_contr WHERE COD_EMPR IN (1, 2)) C, GN_PAISE P "
       "WHERE C.X = 'NM_CONTR'"},
      {"SELECT 1 FROM dbo.NM_CONTR AS C JOIN BI_EMPLE ON 1 = 1 WITH (NOLOCK)", {1},
       "SELECT 1 FROM (SELECT * FROM dbo.NM_CONTR WHERE COD_EMPR IN (1)) AS C JOIN (SELECT * FROM BI_EMPLE WHERE "
       "COD_EMPR IN (1)) BI_EMPLE ON 1 = 1 WITH (NOLOCK)"},
      {"SELECT 1 FROM NM_CONTR", {}, "SELECT 1 FROM (SELECT * FROM NM_CONTR WHERE 1 = 0) NM_CONTR"},
      {"SELECT NOM_PAIS FROM GN_PAISE -- NM_CONTR", {1}, "SELECT NOM_PAIS FROM GN_PAISE -- NM_CONTR"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(NarrowToCompanies(QString::fromUtf8(c.sql), tables, c.companies), QString::fromUtf8(c.narrowed)) << c.sql;
}

}  // namespace
