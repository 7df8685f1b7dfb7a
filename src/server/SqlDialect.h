#pragma once
// The dialect step of the embedded server: the module writes its statements
// for SQL Server (the session's driver decides a few variants, and for
// "SQLITE" and "PGSQL" the SQL Server forms are the ones sent). Before a
// statement runs, TranslateStatement rewrites exactly these T-SQL forms, and
// nothing else, for the backend:
//
//   WITH (NOLOCK)                 removed (table hint)
//   CAST(x AS NVARCHAR(MAX))      CAST(x AS TEXT); NVARCHAR(n) / NCHAR(n) become
//                                 VARCHAR(n) / CHAR(n); NVARCHAR, NTEXT, VARCHAR(MAX) TEXT
//   N'text'                       'text' (Unicode literal prefix)
//   CHAR(n)  (the function)       SQLite char(n), PostgreSQL chr(n);
//                                 CHAR(n) right after AS is the type and stays
//   CHR(n)                        SQLite char(n); PostgreSQL keeps chr(n)
//   ISNULL(a, b)                  COALESCE(a, b)
//   LEN(x)                        LENGTH(x)
//   GETDATE()                     SQLite datetime('now','localtime'),
//                                 PostgreSQL LOCALTIMESTAMP(0)
//   a + b  (string concatenation) a || b, for every "+" of an additive chain
//                                 (operands between the same commas, comparison
//                                 operators, keywords and brackets) in which one
//                                 operand is text: a string literal, a CHAR/CHR
//                                 call, a CAST(... AS a text type), or a call of
//                                 UPPER, LOWER, LTRIM, RTRIM, TRIM, SUBSTRING,
//                                 REPLACE. Arithmetic "+" stays.
//   LIKE 'a\b' / LIKE :P          PostgreSQL: ESCAPE '' added (SQL Server's LIKE
//                                 has no escape character; PostgreSQL's is "\")
//   :P IS [NOT] NULL              PostgreSQL: CAST(:P AS TEXT) IS [NOT] NULL
//                                 (a parameter only tested for NULL has no
//                                 type of its own there)
//
// The "||" forms that the module writes for other drivers run unchanged.
// Text inside string literals, quoted identifiers and comments is never touched.
//
// ParseNamedParameters turns ":NAME" parameters into positional "?" marks
// (a name used twice is one parameter, bound at each occurrence); "::" casts,
// literals and comments are left alone.
#include <QString>
#include <QStringList>

namespace quelvo {

enum class TSqlBackend { Sqlite, Postgres };

QString TranslateStatement(const QString& sql, TSqlBackend backend);

struct TParsedStatement {
  QString sql;              // the statement with "?" for every parameter occurrence
  QStringList occurrences;  // parameter name of each "?", in order (as written, no colon)
  QStringList names;        // distinct names (case-insensitive), in order of first use
  bool severalStatements = false;  // more than one statement (a ";" followed by more,
                                   // outside a CREATE's BEGIN ... END body)
};

TParsedStatement ParseNamedParameters(const QString& sql);

}  // namespace quelvo
