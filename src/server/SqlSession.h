#pragma once
// One database connection of the embedded server (QtSql): runs translated
// statements with named or positional parameters and turns their rows into
// TServerResult values.
//
// Dates travel as text in the canonical form 'YYYY-MM-DD HH:MM:SS' (see
// EmbeddedServer.h): SQLite stores them so, PostgreSQL reads that text into
// its TIMESTAMP columns.
#include <QHash>
#include <QSqlDatabase>
#include <list>
#include <memory>
#include <vector>
#include <QString>
#include <QVariant>

#include "host/AppServer.h"
#include "server/EmbeddedServer.h"
#include "server/SqlDialect.h"

struct sqlite3_stmt;

namespace quelvo {

// The canonical text of a day count, and back (also reads 'YYYY-MM-DD',
// 'YYYY-MM-DDTHH:MM:SS' and fractions of a second). ParseDateText returns
// false for any other text.
QString CanonicalDateText(double days);
bool ParseDateText(const QString& text, double& days);

// Bounds of a query that only reads (0: none).
struct TReadLimits {
  int maxRows = 0;    // more rows than this: refused
  int timeoutMs = 0;  // running longer than this: stopped
};

struct TColumnType {
  TFieldType type = TFieldType::ftString;
  int size = 0;
};

// Reads a declared SQL column type ("CHAR(12)", "SMALLINT", "TIMESTAMP", ...).
TColumnType ColumnTypeFromDeclaration(const QString& declared);

class TSqlSession {
 public:
  explicit TSqlSession(const TServerSettings& settings);
  ~TSqlSession();
  TSqlSession(const TSqlSession&) = delete;
  TSqlSession& operator=(const TSqlSession&) = delete;

  TSqlBackend Backend() const { return mBackend; }
  QString DriverName() const { return mBackend == TSqlBackend::Sqlite ? "SQLITE" : "PGSQL"; }

  // A statement in the module's form with ":NAME" parameters, bound by name.
  TServerResult Select(const QString& sql, const TServerParams& params);
  // The same for a statement from outside that must only read: exactly one
  // statement that returns rows and changes nothing, checked by the database
  // itself (SQLite's read-only verdict of the prepared statement; on
  // PostgreSQL a read-only transaction and the server's parse of the text as
  // one prepared statement), within the given bounds. Raises EServerError with a Spanish
  // message otherwise.
  TServerResult SelectReadOnly(const QString& sql, const TServerParams& params, const TReadLimits& limits);
  // The same for statements without rows; returns the rows affected.
  int Execute(const QString& sql, const TServerParams& params);
  // A statement whose parameters take the values in order of first use of
  // each distinct name.
  int ExecutePositional(const QString& sql, const QVariantList& values);

  // Runs a script of ";"-separated statements as given (no dialect step).
  void RunScript(const QString& script);

  // Whether the table exists. A schema that cannot be read (a locked or
  // unreadable database) raises EServerError saying so.
  bool TableExists(const QString& table);
  // SQLite: keeps the database in write-ahead-log mode (for the databases
  // the server creates itself; a database given to it keeps its own mode).
  void UseWriteAheadLog();
  void Begin();
  void Commit();
  void Rollback();

  // A batch of reads (one contract's load and merge): from BeginReads to
  // the matching EndReads (calls nest) every Select and SelectReadOnly runs
  // in one read transaction, begun at the first of them, so the database
  // takes its lock and checks its file once instead of at every statement,
  // and the batch reads one state of the data. A statement that writes, a
  // transaction or a script first ends the read transaction (the next read
  // begins another); so does a failed read on PostgreSQL, whose transaction
  // a failure spoils.
  void BeginReads();
  void EndReads();
  bool InReadTransaction() const { return mInReadTransaction; }

  // Column types known from the schema, by upper-case column name (kept only
  // where every table that has the column declares it alike).
  void SetSchemaColumns(const QHash<QString, TColumnType>& columns) {
    mSchemaColumns = columns;
    DropPreparedQueries();
  }

  // Statements kept prepared (for tests: how many are held now).
  int PreparedQueryCount() const { return static_cast<int>(mQueries.size()); }

 private:
  struct TCachedQuery;

  QVariant BindValue(const QVariant& value, TFieldType declared, bool typed) const;
  // The statement translated for the backend with its parameters parsed,
  // from a bounded cache (the translation is a pure function of the text).
  const TParsedStatement& Translated(const QString& sql) { return Statement(sql).parsed; }
  struct TStatement {
    TParsedStatement parsed;
    bool readsOnly = false;  // checked to be one reading statement (CheckReadsOnly)
  };
  TStatement& Statement(const QString& sql);
  // A prepared query for the translated text: taken out of the cache (or
  // prepared now); handed back with ReturnQuery once its rows are read, so
  // a query that failed is never reused.
  std::unique_ptr<TCachedQuery> TakeQuery(const QString& translatedSql);
  void ReturnQuery(std::unique_ptr<TCachedQuery> query);
  void DropPreparedQueries();
  template <typename TSink>
  void BindEach(const TParsedStatement& parsed, const TServerParams& params, TSink&& sink);
  void Bind(class QSqlQuery& q, const TParsedStatement& parsed, const TServerParams& params);
  void Bind(::sqlite3_stmt* stmt, const TParsedStatement& parsed, const TServerParams& params);
  // Raises the SQLite connection's error (code, message) as Fail does.
  [[noreturn]] void FailSqlite(int code, const QString& context) const;
  TServerResult Run(const QString& sql, const TServerParams& params, const TReadLimits* limits);
  TServerResult RunInReadTransaction(const QString& sql, const TServerParams& params, const TReadLimits* limits);
  TServerResult RunReadOnly(const QString& sql, const TServerParams& params, const TReadLimits& limits);
  // Refuses a text of several statements: on PostgreSQL before it is
  // prepared for use (the server refuses writes in its read-only
  // transaction); on SQLite as prepared for use, also one that writes or
  // returns no rows.
  void CheckReadsOnly(const QString& translatedSql) const;
  void CheckReadsOnly(const TCachedQuery& prepared) const;
  [[noreturn]] void Fail(const class QSqlError& e, const QString& context) const;
  // Inside a batch of reads, begins its read transaction when none is open.
  void EnsureReadTransaction(const TReadLimits* limits);
  // Ends the batch's read transaction, if one is open.
  void EndReadTransaction();

  QString mConnection;
  bool mInTransaction = false;
  int mReadDepth = 0;               // nesting of BeginReads
  bool mInReadTransaction = false;  // the batch's read transaction is open
  int mReadTimeoutMs = 0;           // PostgreSQL: the statement bound set in it
  QSqlDatabase mDb;
  TSqlBackend mBackend = TSqlBackend::Sqlite;
  QHash<QString, TColumnType> mSchemaColumns;
  QHash<QString, TStatement> mStatements;
  // Most recently used first.
  std::list<std::unique_ptr<TCachedQuery>> mQueries;
  QHash<QString, std::list<std::unique_ptr<TCachedQuery>>::iterator> mQueryIndex;
  std::vector<std::unique_ptr<TCachedQuery>> mParked;  // failed in the open transaction
};

}  // namespace quelvo
