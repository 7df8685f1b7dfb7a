#pragma once
// A generated company for the benchmarks: the company's own rows (company,
// payroll parameters, positions, cost centres, payroll classes, levels,
// templates and their items) copied from the first demo company, and one
// demo employee with its contract and personal data copied n times with new
// identifications (1000001, 1000002, ...).
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

namespace quelvo::bench {

inline QStringList Columns(QSqlDatabase& db, const QString& table) {
  QStringList cols;
  QSqlQuery q(db);
  q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
  while (q.next()) cols << q.value(1).toString();
  return cols;
}

// Copies one demo employee with its contract and personal data n times into
// company `into`, with new identifications.
inline void GenerateCompany(const QString& path, int into, int n) {
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
    db.setDatabaseName(path);
    db.open();
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT COD_EMPR, COD_EMPL FROM NM_CONTR ORDER BY COD_EMPR, COD_EMPL LIMIT 1"));
    q.next();
    const int from = q.value(0).toInt();
    const double empl = q.value(1).toDouble();
    q.finish();
    db.transaction();
    // The company's own rows (company, payroll parameters, positions,
    // cost centres, payroll classes, levels) copied from the source company.
    for (const char* table : {"GN_EMPRE", "NM_PARSS", "NM_PARAM", "BI_CARGO", "GN_CCOST", "NM_TNOMI", "GN_NIVEL",
                              "GN_ANIVE", "NM_CENTP", "NM_GPROT", "NM_PARES", "NM_PACNT", "NM_DPACN"}) {
      QStringList cols = Columns(db, QString::fromLatin1(table));
      QStringList sel = cols;
      sel.replaceInStrings(QRegularExpression(QStringLiteral("^COD_EMPR$")), QString::number(into));
      QSqlQuery(db).exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE COD_EMPR = %4")
                             .arg(QString::fromLatin1(table), cols.join(','), sel.join(','))
                             .arg(from));
    }
    for (const char* table : {"BI_EMPLE", "NM_CONTR", "BI_DATAD"}) {
      QStringList cols = Columns(db, QString::fromLatin1(table));
      QStringList sel = cols;
      sel.replaceInStrings(QRegularExpression(QStringLiteral("^COD_EMPR$")), QString::number(into));
      sel.replaceInStrings(QRegularExpression(QStringLiteral("^COD_EMPL$")), QStringLiteral("(1000000 + x)"));
      QSqlQuery(db).exec(QStringLiteral("WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM seq WHERE x < %5) "
                                        "INSERT INTO %1 (%2) SELECT %3 FROM %1, seq WHERE COD_EMPR = %4 AND COD_EMPL = %6")
                             .arg(QString::fromLatin1(table), cols.join(','), sel.join(','))
                             .arg(from)
                             .arg(n)
                             .arg(empl, 0, 'f', 0));
    }
    db.commit();
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("gen"));
}

}  // namespace quelvo::bench
