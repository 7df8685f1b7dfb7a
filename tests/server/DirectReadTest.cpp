// SQLite results are read straight from SQLite's statements. These tests
// pin what a read gives against what Qt's own SQLite driver reads from the
// same database: column names, value kinds, NULLs, blobs, dates, texts
// outside Latin-1, and every kind of bound value. The names of parameters
// and fields compare as QString::compare without regard to case does.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

#include "TestSupport.h"
#include "server/SqlSession.h"
#include "util/Variant.h"

namespace quelvo::test {
namespace {

// Runs one SELECT twice over the same SQLite file, first through TSqlSession and then through Qt's
// QSQLITE driver, and compares both results cell by cell. The field type the session reports
// decides how a cell is compared. Bound NULLs are then read back through the session alone. The
// second test needs no database: it holds SameName against QString::compare for pairs drawn from
// one list.
TEST(DirectRead, CellsAndNamesEqualWhatQtsDriverReads) {
  const QString path = NewTempDir(QStringLiteral("direct")) + QStringLiteral("/direct.sqlite");
  TServerSettings s;
  s.driver = QStringLiteral("SQLITE");
  s.databasePath = path;
  TSqlSession session(s);
  // The first row holds values a narrower kind would damage: 70000 does not fit in 16 bits, nor
  // 9000000000 in 32. The second row is NULL throughout.
  session.RunScript(QStringLiteral(
      "CREATE TABLE T (N SMALLINT, I INTEGER, B BIGINT, F FLOAT, C CHAR(6), V VARCHAR(20), M TEXT, D TIMESTAMP, X BLOB);"
      "INSERT INTO T VALUES (1, 70000, 9000000000, 2.5, 'ab', 'Peña ☃', 'largo', '2024-02-29 13:45:10', x'00FF10');"
      "INSERT INTO T VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"));
  // ORDER BY N IS NULL sorts on 0 and 1, so both readers get the filled row first. MAX with two
  // arguments is SQLite's scalar function: it gives the later text, 2024-02-29 13:45:10, in the
  // first row and NULL in the second, where D is NULL.
  const QString sql = QStringLiteral(
      "SELECT N, I, B, F, C, V, M, D, X, I * 2 AS DOBLE, F / 4 AS CUARTO, V || '!' AS \"GRITO\", "
      "MAX(D, '2000-01-01') AS ULTIMA, :P_TEXTO AS TEXTO, :P_REAL AS REAL_P, :P_BLOB AS BLOB_P FROM T ORDER BY N IS NULL");
  const TServerParams params = {{"P_TEXTO", QStringLiteral("Ñandú"), TFieldType::ftString},
                                {"P_REAL", 1.25, TFieldType::ftFloat},
                                {"P_BLOB", QByteArray("\x01\x02", 2), TFieldType::ftBlob}};
  const TServerResult r = session.Select(sql, params);
  ASSERT_EQ(r.rows.size(), 2);

  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct-read-check"));
  {
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // With question marks the values below are bound by position, so they must follow the order of
    // the names in the SQL.
    ASSERT_TRUE(q.prepare(QString(sql).replace(":P_TEXTO", "?").replace(":P_REAL", "?").replace(":P_BLOB", "?")));
    q.addBindValue(QStringLiteral("Ñandú"));
    q.addBindValue(1.25);
    q.addBindValue(QByteArray("\x01\x02", 2));
    ASSERT_TRUE(q.exec());
    const QSqlRecord rec = q.record();
    ASSERT_EQ(rec.count(), r.fields.size());
    for (int i = 0; i < rec.count(); ++i) EXPECT_EQ(r.fields[i].name, rec.fieldName(i));
    int row = 0;
    while (q.next()) {
      for (int i = 0; i < rec.count(); ++i) {
        const QVariant qt = q.value(i);
        const Variant& ours = r.rows[row][i];
        const QString where = QStringLiteral("row %1 column %2").arg(row).arg(rec.fieldName(i));
        // NULL is settled first, because a null QVariant converts to 0 or an empty text and would
        // look like a real value below.
        if (qt.isNull()) {
          EXPECT_TRUE(VarIsNull(ours)) << where.toStdString();
          continue;
        }
        switch (r.fields[i].type) {
          case TFieldType::ftDateTime: EXPECT_EQ(CanonicalDateText(VarToDate(ours)), qt.toString()) << where.toStdString(); break;
          case TFieldType::ftBlob: EXPECT_EQ(ours.toByteArray(), qt.toByteArray()) << where.toStdString(); break;
          // Qt returns the stored 'ab'; with a field size of 6 the session must give 'ab' and four
          // blanks.
          case TFieldType::ftFixedChar: EXPECT_EQ(VarToStr(ours), qt.toString().leftJustified(r.fields[i].size)) << where.toStdString(); break;
          case TFieldType::ftFloat: EXPECT_EQ(VarToDouble(ours), qt.toDouble()) << where.toStdString(); break;
          case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftLargeint:
            EXPECT_EQ(VarToInt64(ours), qt.toLongLong()) << where.toStdString(); break;
          default: EXPECT_EQ(VarToStr(ours), qt.toString()) << where.toStdString(); break;
        }
      }
      ++row;
    }
    EXPECT_EQ(row, 2);
  }
  // Qt wants no handle left on a connection being removed: the query ended with the block above,
  // and this drops the last one.
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("direct-read-check"));

  // The kinds the client datasets are told.
  const TFieldType kinds[] = {TFieldType::ftSmallint, TFieldType::ftInteger, TFieldType::ftLargeint, TFieldType::ftFloat,
                              TFieldType::ftFixedChar, TFieldType::ftString, TFieldType::ftMemo, TFieldType::ftDateTime,
                              TFieldType::ftBlob, TFieldType::ftInteger, TFieldType::ftFloat, TFieldType::ftString,
                              TFieldType::ftDateTime, TFieldType::ftString, TFieldType::ftFloat, TFieldType::ftBlob};
  for (int i = 0; i < r.fields.size(); ++i) EXPECT_EQ(int(r.fields[i].type), int(kinds[i])) << r.fields[i].name.toStdString();
  // A bound NULL of each kind reads back as NULL.
  for (TFieldType t : {TFieldType::ftInteger, TFieldType::ftFloat, TFieldType::ftString, TFieldType::ftBlob, TFieldType::ftDateTime})
    EXPECT_TRUE(VarIsNull(session.Select(QStringLiteral("SELECT :V AS V"), {{"V", VarNull(), t}}).rows[0][0]));
}

TEST(DirectRead, NamesCompareAsQtWithoutRegardToCase) {
  // The at sign and the backquote, or the opening bracket and brace, differ only in the bit that
  // separates ASCII capitals from small letters, so flipping it outside A to Z would match them
  // wrongly. U+212A and U+017F are the reverse: not ASCII, yet they fold to k and s.
  const char16_t* names[] = {u"P_COD_EMPR", u"p_cod_empr", u"P_COD_EMPL", u"P_COD_EMP", u"@", u"`", u"[", u"{",
                             u"K", u"k", u"\u212A", u"s", u"S", u"\u017F", u"ÑANDÚ", u"ñandú", u"", u"_", u"\u007F"};
  for (const char16_t* a : names)
    for (const char16_t* b : names) {
      const QString x = QString::fromUtf16(a), y = QString::fromUtf16(b);
      EXPECT_EQ(SameName(x, y), x.compare(y, Qt::CaseInsensitive) == 0) << x.toStdString() << " / " << y.toStdString();
    }
}

}  // namespace
}  // namespace quelvo::test
