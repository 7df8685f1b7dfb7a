// Query helpers of the general library, against the demo database.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <atomic>
#include <thread>

#include "ContractFixture.h"
#include "contracts/ContractCatalogue.h"
#include "library/QueryHelpers.h"

namespace quelvo::test {
namespace {

// Each row pairs a statement with the clause expected from it. With an ORDER BY the clause runs up
// to it and keeps a GROUP BY in between; without one it ends before the GROUP BY. Keywords match
// in either case and come back as written, and a statement with no WHERE gives an empty string.
TEST(QueryHelpers, SentenciaWhere) {
  struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"select * from t\nwhere a = 1\norder by b\n", "where a = 1"},
      {"select * from t where a = 1 order by b", "where a = 1"},
      {"select * from t\nwhere a = 1\n", "where a = 1"},
      {"select * from t where a = 1", "where a = "},
      {"select * from t\n", ""},
      {"select a, count(*) from t where a > 1 group by a order by a\n", "where a > 1 group by a"},
      {"select a, count(*) from t WHERE a > 1 GROUP BY a\n", "WHERE a > 1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TGnQueryHelpers::SentenciaWhere(QString::fromLatin1(c.text)), QString::fromLatin1(c.want)) << c.text;
}

TEST(QueryHelpers, StatementWithOrder) {
  // An empty order drops the old one. The line breaks before it turn into spaces, so "select
  // *\nfrom t\n" becomes "select * from t ", closed by a single line break.
  EXPECT_EQ(TGnQueryHelpers::StatementWithOrder("select *\nfrom t\norder by a\n", ""), QStringLiteral("select * from t \n"));
  // The old clause is found whatever its case ("Order By"), and the new one may hold several
  // columns with DESC.
  EXPECT_EQ(TGnQueryHelpers::StatementWithOrder("select * from t\nOrder By a\n", "b DESC, c"),
            QStringLiteral("select * from t \n ORDER BY b DESC, c\n"));
  // An order of blanks counts as no order: no dangling ORDER BY is written, and a statement
  // without one stays as it was.
  EXPECT_EQ(TGnQueryHelpers::StatementWithOrder("select * from t\n", "  "), QStringLiteral("select * from t\n"));
  // Only column names may follow ORDER BY: nothing else reaches the statement.
  for (const char* bad : {"a; DROP TABLE t", "a -- x", "(select 1)", "a, ", "a'"})
    EXPECT_THROW(TGnQueryHelpers::StatementWithOrder("select * from t\n", QString::fromLatin1(bad)), EGnQueryError)
        << bad;
}

// Positions count from zero. NOM_EMPL stands at 1 and at 3 and the first wins. The match is
// case-sensitive, and a miss throws instead of giving an index that a caller could use by mistake.
TEST(QueryHelpers, NumeroColumna) {
  const QStringList columns = {"COD_EMPL", "NOM_EMPL", "NRO_CONT", "NOM_EMPL"};
  EXPECT_EQ(TGnQueryHelpers::NumeroColumna(columns, "NOM_EMPL"), 1);
  EXPECT_EQ(TGnQueryHelpers::NumeroColumna(columns, "NRO_CONT"), 2);
  EXPECT_THROW(TGnQueryHelpers::NumeroColumna(columns, "nro_cont"), EGnQueryError);
}

// The lookup goes by two names, the owner's and the dataset's. It prefers the dataset of that name
// under a like-named child of the application object, and falls back to the dataset it was given.
TEST(QueryHelpers, BuscarDataset) {
  QObject owner;
  owner.setObjectName("FrmNm_Rpcon");
  SClientDataSet mine("QryDatos", &owner);
  // Without an application-level object of that name the dataset itself.
  EXPECT_EQ(TGnQueryHelpers::BuscarDataset(&mine), &mine);
  // Being a child of the application object is what makes this one application-level. It is a
  // local, so it is destroyed and detached from that parent when the test ends, after the dataset
  // declared below it.
  QObject appLevel(QCoreApplication::instance());
  appLevel.setObjectName("FrmNm_Rpcon");
  SClientDataSet theirs("QryDatos", &appLevel);
  EXPECT_EQ(TGnQueryHelpers::BuscarDataset(&mine), &theirs);
  // The application-level pair still exists here, but the owner's name has lost its underscore and
  // no longer equals "FrmNm_Rpcon", so the dataset itself comes back.
  owner.setObjectName("FrmNmRpcon");
  EXPECT_EQ(TGnQueryHelpers::BuscarDataset(&mine), &mine);
}

// Adds nothing to the base fixture. The suite needs a name apart from QueryHelpers above, because
// GoogleTest does not allow TEST and TEST_F in one suite.
class QueryHelpersTest : public ContractDataTest {};

TEST_F(QueryHelpersTest, ReConsultarRerunsOnlyWhenParametersChange) {
  SClientDataSet* q = dm->QryGnPaise;
  TGnQueryHelpers::ReConsultar(q, {57});
  ASSERT_TRUE(q->Active());
  // Remembered and not asserted, so that the later return to 57 is compared with what the first
  // run found, whether or not the database holds that country.
  const bool known = q->RecordCount() == 1;
  // Baseline for the counts below. The forced run adds one, -5 the second, the return to 57 the
  // third and Null the fourth; the two calls with an equal value add none.
  qint64 trips = server->RoundTrips();
  TGnQueryHelpers::ReConsultar(q, {57});
  EXPECT_EQ(server->RoundTrips(), trips) << "same values: no re-run";
  TGnQueryHelpers::ReConsultar(q, {QStringLiteral("57")});
  EXPECT_EQ(server->RoundTrips(), trips) << "same value as text";
  TGnQueryHelpers::ReConsultar(q, {57}, true);
  EXPECT_EQ(server->RoundTrips(), trips + 1) << "forced";
  TGnQueryHelpers::ReConsultar(q, {-5});
  EXPECT_EQ(server->RoundTrips(), trips + 2);
  // The parameter keeps its declared 16-bit type although a plain int was bound to it.
  EXPECT_EQ(q->ParamByName("P_COD_PAIS")->DataType(), TFieldType::ftSmallint);
  EXPECT_EQ(q->RecordCount(), 0);
  TGnQueryHelpers::ReConsultar(q, {57});
  EXPECT_EQ(q->RecordCount() == 1, known);
  // A Null value re-runs and binds Null: the previous value is not kept.
  TGnQueryHelpers::ReConsultar(q, {VarNull()});
  EXPECT_EQ(server->RoundTrips(), trips + 4);
  EXPECT_TRUE(q->ParamByName("P_COD_PAIS")->IsNull());
  EXPECT_EQ(q->RecordCount(), 0);
  // An empty list always re-runs; a parameter it leaves without a value fails.
  EXPECT_THROW(TGnQueryHelpers::ReConsultar(q, {}), EGnQueryError);
  // A failed re-run leaves the dataset closed, so the rows of the previous values cannot be taken
  // for its answer.
  EXPECT_FALSE(q->Active());
}

TEST_F(QueryHelpersTest, ReConsultarMovesToTheFirstRow) {
  SClientDataSet* q = dm->QryTemporal;
  q->SetCommandText("SELECT COD_PAIS, COD_DPTO, NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = :P_COD_PAIS ORDER BY COD_DPTO");
  TGnQueryHelpers::ReConsultar(q, {57});
  // With a single row, Last() would stay on row 1 and the check of RecNo at the end would prove
  // nothing.
  ASSERT_GT(q->RecordCount(), 1);
  q->Last();
  const qint64 trips = server->RoundTrips();
  TGnQueryHelpers::ReConsultar(q, {57});
  EXPECT_EQ(server->RoundTrips(), trips);
  EXPECT_EQ(q->RecNo(), 1);
}

// The list fills just the first parameter. The message counts parameters from one, so the missing
// one is number 2, and it names the dataset so that the user can tell which query failed.
TEST_F(QueryHelpersTest, ReConsultarNamesAParameterWithoutValue) {
  SClientDataSet* q = dm->QryGnDivip;
  try {
    TGnQueryHelpers::ReConsultar(q, {57});
    FAIL();
  } catch (const EGnQueryError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryGnDivip"));
  }
  EXPECT_FALSE(q->Active());
}

TEST_F(QueryHelpersTest, VerOrdenReplacesTheOrder) {
  SClientDataSet* q = dm->QryTemporal;
  q->SetCommandText("SELECT COD_DPTO, NOM_MPIO FROM GN_DIVIP\nWHERE COD_PAIS = 57 AND COD_MPIO = 0\nORDER BY COD_DPTO\n");
  q->Open();
  ASSERT_GT(q->RecordCount(), 1);
  TGnQueryHelpers::VerOrden(q, "COD_DPTO DESC");
  q->First();
  // Kept in a variable because Last() moves the cursor. Under a descending order the first code
  // must be greater than the last.
  const int first = q->FieldByName("COD_DPTO")->AsInteger();
  q->Last();
  EXPECT_GT(first, q->FieldByName("COD_DPTO")->AsInteger());
  // A count of one shows that the new order took the place of the old clause and was not added
  // behind it.
  EXPECT_EQ(q->CommandText().count("ORDER BY"), 1);
  TGnQueryHelpers::VerOrden(q, "");
  EXPECT_FALSE(q->CommandText().contains("ORDER BY"));
  EXPECT_TRUE(q->Active());
}

TEST_F(QueryHelpersTest, PlaceNames) {
  TGnQueryHelpers helpers;
  // A municipality and its department from the demo geography.
  SClientDataSet* probe = dm->QryTemporal;
  // GN_DIVIP is joined to itself: the row with COD_MPIO = 0 names the department, and the one with
  // COD_LOCA = 0 the municipality. Expected names are read from the database, so the test does not
  // depend on particular places in the demo data.
  probe->SetCommandText(
      "SELECT M.COD_PAIS, M.COD_DPTO, M.COD_MPIO, M.NOM_MPIO, D.NOM_MPIO AS NOM_DPTO, P.NOM_PAIS "
      "FROM GN_DIVIP M, GN_DIVIP D, GN_PAISE P WHERE M.COD_MPIO > 0 AND M.COD_LOCA = 0 AND D.COD_PAIS = M.COD_PAIS "
      "AND D.COD_DPTO = M.COD_DPTO AND D.COD_MPIO = 0 AND P.COD_PAIS = M.COD_PAIS ORDER BY M.COD_PAIS, M.COD_DPTO");
  probe->Open();
  ASSERT_GT(probe->RecordCount(), 0);
  const Variant pais = probe->FieldByName("COD_PAIS")->Value();
  const Variant dpto = probe->FieldByName("COD_DPTO")->Value();
  const Variant mpio = probe->FieldByName("COD_MPIO")->Value();
  QString nomPais, nomDpto, nomMpio, nomLoca;
  helpers.LocalQuerys(connection.get(), pais, dpto, mpio, 0, nomPais, nomDpto, nomMpio, nomLoca);
  EXPECT_EQ(nomPais, probe->FieldByName("NOM_PAIS")->AsString().trimmed());
  EXPECT_EQ(nomDpto, probe->FieldByName("NOM_DPTO")->AsString().trimmed());
  EXPECT_EQ(nomMpio, probe->FieldByName("NOM_MPIO")->AsString().trimmed());
  EXPECT_EQ(nomLoca, QString()) << "locality 0 that does not exist";
  // A locality other than zero that is not found reports NO EXISTE, whereas 0 and Null leave the
  // name empty.
  helpers.LocalQuerys(connection.get(), pais, dpto, mpio, 7777, nomPais, nomDpto, nomMpio, nomLoca);
  EXPECT_EQ(nomLoca, QStringLiteral("NO EXISTE"));
  helpers.LocalQuerys(connection.get(), pais, dpto, mpio, VarNull(), nomPais, nomDpto, nomMpio, nomLoca);
  EXPECT_EQ(nomLoca, QString());
  helpers.LocalQuerys(connection.get(), 999, 1, 1, VarNull(), nomPais, nomDpto, nomMpio, nomLoca);
  EXPECT_EQ(nomPais, QStringLiteral("NO EXISTE"));
  EXPECT_EQ(nomDpto, QStringLiteral("NO EXISTE"));
  EXPECT_EQ(nomMpio, QStringLiteral("NO EXISTE"));
  // The datasets were opened once and stay open.
  const qint64 trips = server->RoundTrips();
  // The call just before asked for country 999, so the values do change here. No round trip means
  // the names are looked up in rows already held, not by a new query.
  helpers.LocalQuerys(connection.get(), pais, dpto, mpio, 0, nomPais, nomDpto, nomMpio, nomLoca);
  EXPECT_EQ(server->RoundTrips(), trips);

  // The server's political division lookup fills fields of a record.
  SClientDataSet names;
  for (const char* f : {"P", "D", "M", "L"}) names.AddField(f, TFieldType::ftString, 60);
  names.CreateDataSet();
  names.Append();
  // Values and target field names pair by position: pais goes to P, dpto to D, and so on. The
  // fields are written into the row that Append() opened, and Post() stores it afterwards.
  TGnQueryHelpers::DiviPol(connection.get(), &names, {pais, dpto, mpio, VarNull()}, {"P", "D", "M", "L"});
  EXPECT_EQ(names.FieldByName("P")->AsString().trimmed(), probe->FieldByName("NOM_PAIS")->AsString().trimmed());
  EXPECT_EQ(names.FieldByName("M")->AsString().trimmed(), probe->FieldByName("NOM_MPIO")->AsString().trimmed());
  names.Post();
}

// ---- Sequence numbers ------------------------------------------------------------------

// A direct connection to the demo database, as the library's own.
QSqlDatabase OpenLibraryConnection(const QString& name) {
  if (OnPostgres()) return OpenFixtureDatabase(DemoSettings(), name);
  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
  db.setDatabaseName(DemoSettings().databasePath);
  // The wait is in milliseconds. SQLite lets one connection write at a time, and without a wait
  // the threads of the concurrency test would get a busy error instead of their turn.
  db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=20000");
  EXPECT_TRUE(db.open());
  return db;
}

// Reads the stored counter directly, past the code under test. With no counter row the result is
// -1, which cannot be confused with a number that was handed out.
qint64 Counter(QSqlDatabase& db, int empresa, const QString& tabla) {
  QSqlQuery q(db);
  q.prepare("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = ? AND NOM_TABL = ?");
  q.addBindValue(empresa);
  q.addBindValue(tabla);
  q.exec();
  return q.next() ? q.value(0).toLongLong() : -1;
}

TEST_F(QueryHelpersTest, GenerarRMT) {
  DemoServer();
  {
    // The inner block destroys the connection handle before removeDatabase() runs; Qt warns and
    // leaves queries unusable when a connection is removed while still in use.
    QSqlDatabase db = OpenLibraryConnection("rmt");
    QSqlQuery(db).exec("DELETE FROM GN_CORMT WHERE COD_EMPR IN (77, 78)");
    QSqlQuery(db).exec("DELETE FROM NM_PARES WHERE COD_EMPR IN (77, 78)");
    // No counter and no rows: 1, and the counter is created with 1.
    EXPECT_EQ(TGnQueryHelpers::GenerarRMT(db, VarFromArray({77, "nm_pares", "COD_PARE"})), 1);
    // The table name was passed in lower case, yet the counter is stored in upper case. That is
    // why the next call, with the upper-case name, continues at 2 and does not start a second
    // counter.
    EXPECT_EQ(Counter(db, 77, "NM_PARES"), 1);
    EXPECT_EQ(TGnQueryHelpers::GenerarRMT(db, VarFromArray({77, "NM_PARES", "COD_PARE"})), 2);
    // A counter at 10 while the table already holds 15.
    QSqlQuery(db).exec("INSERT INTO GN_CORMT VALUES (78, 'NM_PARES', 10)");
    for (int i = 1; i <= 15; ++i)
      QSqlQuery(db).exec(QString("INSERT INTO NM_PARES (COD_EMPR, COD_PARE, NOM_PARE) VALUES (78, %1, 'P%1')").arg(i));
    // The larger of the two sources wins: the counter says 10 and the table holds 15, so the next
    // number is 16. The counter then jumps to 16 as well.
    EXPECT_EQ(TGnQueryHelpers::GenerarRMT(db, VarFromArray({78, "NM_PARES", "COD_PARE"})), 16);
    EXPECT_EQ(Counter(db, 78, "NM_PARES"), 16);
    // Names that are not plain SQL names never reach a statement.
    EXPECT_THROW(TGnQueryHelpers::GenerarRMT(db, VarFromArray({78, "NM_PARES; DELETE FROM GN_CORMT", "X"})),
                 EGnQueryError);
    EXPECT_THROW(TGnQueryHelpers::GenerarRMT(db, VarFromArray({78, "NM_PARES", "MAX(1)"})), EGnQueryError);
    QSqlQuery(db).exec("DELETE FROM NM_PARES WHERE COD_EMPR IN (77, 78)");
    db.close();
  }
  QSqlDatabase::removeDatabase("rmt");
}

// Four threads ask for 25 numbers each from one counter, each on its own connection. The counter
// row is deleted first, so the threads also compete to create it.
TEST_F(QueryHelpersTest, GenerarRMTNeverGivesTheSameNumberTwice) {
  DemoServer();
  {
    QSqlDatabase db = OpenLibraryConnection("rmt-setup");
    QSqlQuery(db).exec("DELETE FROM GN_CORMT WHERE COD_EMPR = 79");
    db.close();
  }
  QSqlDatabase::removeDatabase("rmt-setup");
  constexpr int kThreads = 4, kEach = 25;
  // One vector per thread, sized before the threads start, so that none of them writes to
  // another's and no lock is needed.
  std::vector<std::vector<qint32>> got(kThreads);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &got, &failures] {
      // Qt allows a connection to be used only by the thread that created it, hence a name and a
      // connection per thread.
      const QString name = QString("rmt-%1").arg(t);
      {
        QSqlDatabase db = OpenLibraryConnection(name);
        if (!db.isOpen()) {
          ++failures;
          return;
        }
        for (int i = 0; i < kEach; ++i) {
          try {
            got[t].push_back(TGnQueryHelpers::GenerarRMT(db, VarFromArray({79, "GN_DLOGF", "RMT_FLAG"})));
          } catch (const std::exception&) {
            // An exception leaving a thread function would end the whole process, so it is counted
            // here and checked after the join.
            ++failures;
          }
        }
        db.close();
      }
      QSqlDatabase::removeDatabase(name);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  QSet<qint32> all;
  for (const auto& v : got)
    for (qint32 n : v) all.insert(n);
  // A number given twice would shrink the set below 4 × 25 = 100. Finding both 1 and 100 shows
  // that the run starts at one and reaches the total.
  EXPECT_EQ(all.size(), kThreads * kEach);
  EXPECT_TRUE(all.contains(1));
  EXPECT_TRUE(all.contains(kThreads * kEach));
}

}  // namespace
}  // namespace quelvo::test

namespace quelvo::test {
namespace {

// A CHAR column read directly: PostgreSQL gives it padded to its width (as
// SQL Server does), SQLite as stored.
QString Unpadded(const Variant& v) {
  QString s = VarToStr(v);
  // Blanks are cut on PostgreSQL alone; on SQLite an unexpected trailing blank still makes the
  // comparison fail.
  if (OnPostgres()) {
    while (s.endsWith(' ')) s.chop(1);
  }
  return s;
}

TEST_F(QueryHelpersTest, DirectQueriesOnTheLibraryConnection) {
  DemoServer();
  {
    QSqlDatabase db = OpenLibraryConnection("direct");
    QSqlQuery(db).exec("DELETE FROM GN_PAISE WHERE COD_PAIS = 901");
    QSqlQuery(db).exec("INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (901, 'ANTES')");
    TGnDirectQuery q("QrPaises", &db);
    // A name used twice is one parameter.
    q.SetSQL("SELECT COD_PAIS, NOM_PAIS FROM GN_PAISE\nWHERE COD_PAIS = :P_COD_PAIS OR COD_PAIS = :P_COD_PAIS\n"
             "ORDER BY NOM_PAIS\n");
    ASSERT_EQ(q.Params()->Count(), 1);
    q.Params()->Items(0)->SetDataType(TFieldType::ftSmallint);
    TGnQueryHelpers::ReConsultar(&q, {901});
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(Unpadded(q.FieldValue("nom_pais")), QStringLiteral("ANTES"));
    // Changed behind the query's back: the name now tells rows kept from the first read (ANTES)
    // from rows fetched again (DESPUES).
    QSqlQuery(db).exec("UPDATE GN_PAISE SET NOM_PAIS = 'DESPUES' WHERE COD_PAIS = 901");
    q.Next();
    TGnQueryHelpers::ReConsultar(&q, {901});  // same value: the rows already read, first row
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(Unpadded(q.FieldValue("NOM_PAIS")), QStringLiteral("ANTES"));
    TGnQueryHelpers::ReConsultar(&q, {901}, true);
    EXPECT_EQ(Unpadded(q.FieldValue("NOM_PAIS")), QStringLiteral("DESPUES"));
    // In SQL a comparison with Null is not true for any row, so binding Null gives an empty result
    // and not the rows of the previous value.
    TGnQueryHelpers::ReConsultar(&q, {VarNull()});
    EXPECT_EQ(q.RecordCount(), 0);
    // Replacing the order of a direct query.
    q.SetSQL("SELECT COD_PAIS FROM GN_PAISE WHERE COD_PAIS > :P_DESDE ORDER BY COD_PAIS");
    TGnQueryHelpers::ReConsultar(&q, {0});
    ASSERT_GT(q.RecordCount(), 1);
    // Lowest code under the ascending order; once the order is reversed, the first row must hold a
    // greater one.
    const int firstUp = VarToInt(q.FieldValue("COD_PAIS"));
    TGnQueryHelpers::VerOrden(&q, "COD_PAIS DESC");
    q.First();
    EXPECT_GT(VarToInt(q.FieldValue("COD_PAIS")), firstUp);
    EXPECT_EQ(q.SQL().count("ORDER BY"), 1);
    QSqlQuery(db).exec("DELETE FROM GN_PAISE WHERE COD_PAIS = 901");
    db.close();
  }
  QSqlDatabase::removeDatabase("direct");
}

}  // namespace
}  // namespace quelvo::test
