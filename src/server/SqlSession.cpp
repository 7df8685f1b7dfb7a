#include "server/SqlSession.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUuid>
#include <cmath>
#include <mutex>
#include <optional>

#include "server/OnDemandLibrary.h"
#include "util/DateTime.h"

namespace quelvo {

// Written from the day count's own fields: a date text is clock time as
// stored, never passed through the local time zone (whose rules would shift
// a time that a daylight-saving change skips, and cost a zone look-up per
// value).
QString CanonicalDateText(double days) {
  const TDateTimeParts p = DecodeDateTime(days);
  if (p.year < 1 || p.year > 9999) return QDate(p.year, p.month, p.day).toString(QStringLiteral("yyyy-MM-dd")) + ' ' +
                                          QTime(p.hour, p.minute, p.second).toString(QStringLiteral("HH:mm:ss"));
  char16_t out[19];
  auto put = [&out](int at, int value, int width) {
    for (int k = width - 1; k >= 0; --k, value /= 10) out[at + k] = char16_t(u'0' + value % 10);
  };
  put(0, p.year, 4);
  out[4] = u'-';
  put(5, p.month, 2);
  out[7] = u'-';
  put(8, p.day, 2);
  out[10] = u' ';
  put(11, p.hour, 2);
  out[13] = u':';
  put(14, p.minute, 2);
  out[16] = u':';
  put(17, p.second, 2);
  return QString(reinterpret_cast<const QChar*>(out), 19);
}

namespace {

// Reads exactly count ASCII digits at position i, moving i past them.
bool ReadDigits(QStringView t, qsizetype& i, int count, int& value) {
  if (i + count > t.size()) return false;
  value = 0;
  for (int k = 0; k < count; ++k) {
    const char16_t c = t[i + k].unicode();
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  i += count;
  return true;
}

bool ReadChar(QStringView t, qsizetype& i, char16_t c) {
  if (i >= t.size() || t[i].unicode() != c) return false;
  ++i;
  return true;
}

}  // namespace

// "yyyy-MM-dd", optionally followed by " HH:mm", ":ss" and ".f" (one to six
// fraction digits), with blanks around; read by hand because every date
// cell of every result passes here.
bool ParseDateText(const QString& text, double& days) {
  QStringView t = QStringView(text).trimmed();
  qsizetype i = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadDigits(t, i, 4, year) || !ReadChar(t, i, u'-') || !ReadDigits(t, i, 2, month) || !ReadChar(t, i, u'-') ||
      !ReadDigits(t, i, 2, day))
    return false;
  int msec = 0;
  if (i < t.size()) {
    if (!ReadChar(t, i, u' ') && !ReadChar(t, i, u'T')) return false;
    if (!ReadDigits(t, i, 2, hour) || !ReadChar(t, i, u':') || !ReadDigits(t, i, 2, minute)) return false;
    if (i < t.size()) {
      if (!ReadChar(t, i, u':') || !ReadDigits(t, i, 2, second)) return false;
      if (i < t.size()) {
        if (!ReadChar(t, i, u'.')) return false;
        const qsizetype fractionStart = i;
        double fraction = 0, scale = 1;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9' && i - fractionStart < 6) {
          scale /= 10;
          fraction += (t[i].unicode() - u'0') * scale;
          ++i;
        }
        if (i == fractionStart || i != t.size()) return false;
        msec = static_cast<int>(std::lround(fraction * 1000));
      }
    }
  }
  const QDate d(year, month, day);
  if (!d.isValid()) return false;
  const QTime tm(hour, minute, second, std::min(msec, 999));
  if (!tm.isValid()) return false;
  // The day count straight from the date and the time of day (no local
  // time conversion: see CanonicalDateText).
  const double whole = FromQDate(d);
  const double fraction = tm.msecsSinceStartOfDay() / kMSecsPerDay;
  days = whole >= 0 ? whole + fraction : whole - fraction;
  return true;
}

TColumnType ColumnTypeFromDeclaration(const QString& declared) {
  const QString d = declared.trimmed().toUpper();
  static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)"));
  const QRegularExpressionMatch m = sizeRe.match(d);
  const int size = m.hasMatch() ? m.captured(1).toInt() : 0;
  if (d.startsWith("VARCHAR") || d.startsWith("NVARCHAR") || d.startsWith("CHARACTER VARYING"))
    return {TFieldType::ftString, size};
  if (d.startsWith("CHAR") || d.startsWith("NCHAR") || d.startsWith("BPCHAR"))
    return {TFieldType::ftFixedChar, size > 0 ? size : 1};
  if (d.startsWith("TEXT") || d.startsWith("CLOB") || d.startsWith("MEMO")) return {TFieldType::ftMemo, 0};
  if (d.startsWith("SMALLINT") || d == "INT2") return {TFieldType::ftSmallint, 0};
  if (d.startsWith("BIGINT") || d == "INT8") return {TFieldType::ftLargeint, 0};
  if (d.startsWith("INT")) return {TFieldType::ftInteger, 0};
  if (d.startsWith("FLOAT") || d.startsWith("DOUBLE") || d.startsWith("REAL") || d.startsWith("NUMERIC") ||
      d.startsWith("DECIMAL"))
    return {TFieldType::ftFloat, 0};
  if (d.startsWith("TIMESTAMP") || d.startsWith("DATE")) return {TFieldType::ftDateTime, 0};
  if (d.startsWith("BLOB") || d.startsWith("BYTEA")) return {TFieldType::ftBlob, 0};
  if (d.startsWith("BOOL")) return {TFieldType::ftBoolean, 0};
  return {TFieldType::ftString, size};
}

namespace {

// PostgreSQL type identifiers of the result columns.
TColumnType ColumnTypeFromPgOid(int oid, int length) {
  switch (oid) {
    case 16: return {TFieldType::ftBoolean, 0};
    case 17: return {TFieldType::ftBlob, 0};
    case 20: return {TFieldType::ftLargeint, 0};
    case 21: return {TFieldType::ftSmallint, 0};
    case 23: case 26: return {TFieldType::ftInteger, 0};
    case 700: case 701: case 1700: case 790: return {TFieldType::ftFloat, 0};
    case 1042: return {TFieldType::ftFixedChar, length > 0 ? length : 1};
    case 1043: return {TFieldType::ftString, length > 0 ? length : 0};
    case 25: return {TFieldType::ftMemo, 0};
    case 1082: case 1114: case 1184: return {TFieldType::ftDateTime, 0};
    default: return {TFieldType::ftString, length > 0 ? length : 0};
  }
}

sqlite3* SqliteHandle(const QSqlDatabase& db) {
  const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
  if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(h.constData());
}

// Stops a SQLite statement that runs past its time: the progress handler is
// asked every few thousand steps of the virtual machine and interrupts it
// once the deadline has passed.
class TSqliteDeadline {
 public:
  TSqliteDeadline(sqlite3* db, int timeoutMs) : mDb(timeoutMs > 0 ? db : nullptr), mDeadline(timeoutMs) {
    if (mDb) sqlite3_progress_handler(mDb, 4000, &TSqliteDeadline::Check, this);
  }
  ~TSqliteDeadline() {
    if (mDb) sqlite3_progress_handler(mDb, 0, nullptr, nullptr);
  }
  bool Expired() const { return mDb && mDeadline.hasExpired(); }

 private:
  static int Check(void* self) { return static_cast<TSqliteDeadline*>(self)->mDeadline.hasExpired() ? 1 : 0; }
  sqlite3* mDb;
  QDeadlineTimer mDeadline;
};

// The libpq functions the statement check calls on Qt's own connection;
// the library is Qt's PostgreSQL driver's, loaded with it.
struct TPq {
  decltype(&PQprepare) prepare;
  decltype(&PQresultStatus) resultStatus;
  decltype(&PQresultErrorField) resultErrorField;
  decltype(&PQresultErrorMessage) resultErrorMessage;
  decltype(&PQclear) clear;
};

const TPq& Pq() {
  static const TPq pq = [] {
    TOnDemandLibrary library("libpq.so.5", "consultar PostgreSQL");
    return TPq{library.Function<decltype(&PQprepare)>("PQprepare"),
               library.Function<decltype(&PQresultStatus)>("PQresultStatus"),
               library.Function<decltype(&PQresultErrorField)>("PQresultErrorField"),
               library.Function<decltype(&PQresultErrorMessage)>("PQresultErrorMessage"),
               library.Function<decltype(&PQclear)>("PQclear")};
  }();
  return pq;
}

PGconn* PostgresHandle(const QSqlDatabase& db) {
  const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
  // Qt names the handle by the structure libpq declares (pg_conn).
  if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)) return nullptr;
  return *static_cast<PGconn* const*>(h.constData());
}

// The text Qt's PostgreSQL driver sends after "PREPARE name AS ": every "?"
// outside quotes becomes $1, $2, ... (the driver's own rule, repeated here so
// that the check below parses exactly the text that will run).
QString PostgresPreparedText(const QString& query) {
  QString out;
  out.reserve(query.size() + 16);
  QChar closing;
  int count = 0;
  for (QChar ch : query) {
    if (!closing.isNull()) {
      if (ch == closing) closing = QChar();
      out += ch;
    } else if (ch == '?') {
      out += '$' + QString::number(++count);
    } else {
      if (ch == '\'' || ch == '"' || ch == '`') closing = ch;
      out += ch;
    }
  }
  return out;
}

QString TimeLimitMessage(int timeoutMs) {
  return QStringLiteral("La consulta superó el tiempo máximo de %1 segundos y se detuvo; acótela")
      .arg(QString::number(timeoutMs / 1000.0, 'g', 3));
}

QString RowLimitMessage(int maxRows) {
  return QStringLiteral("La consulta devuelve más de %1 filas y se detuvo; acótela con WHERE o LIMIT").arg(maxRows);
}

const QString kOnlyReads = QStringLiteral("La consulta solo puede leer datos: la sentencia modifica la base de datos o no devuelve filas");
const QString kOneStatement = QStringLiteral("La consulta debe ser una sola sentencia");

bool IsSqlNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Bounds of the per-session caches. A per-contract load runs about fourteen
// distinct statements and a template merge a few dozen; the bounds keep the
// working set of both with room to spare.
constexpr int kMaxStatements = 512;
constexpr std::size_t kMaxPreparedQueries = 64;

// A statement as the backend runs it: translated to the backend's dialect,
// its named parameters turned into "?". Worked out once for the process:
// each worker of a parallel run has a session of its own, and every one of
// them asked for the same statements, each translation costing about what
// SQLite's own parse of it costs.
TParsedStatement ParsedStatement(const QString& sql, TSqlBackend backend) {
  static std::mutex mutex;
  static QHash<QString, TParsedStatement> parsed[2];
  QHash<QString, TParsedStatement>& ofBackend = parsed[backend == TSqlBackend::Sqlite ? 0 : 1];
  {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = ofBackend.constFind(sql);
    if (found != ofBackend.constEnd()) return *found;
  }
  TParsedStatement statement = ParseNamedParameters(TranslateStatement(sql, backend));
  const std::lock_guard<std::mutex> lock(mutex);
  if (ofBackend.size() >= kMaxStatements) ofBackend.clear();
  ofBackend.insert(sql, statement);
  return statement;
}

// Statements that change the schema: prepared queries are dropped before one
// runs (their plans and column descriptions may no longer hold).
bool ChangesSchema(const QString& sql) {
  int i = 0;
  while (i < sql.size() && (sql[i].isSpace() || sql[i] == '(')) ++i;
  int j = i;
  while (j < sql.size() && sql[j].isLetter()) ++j;
  const QStringView word = QStringView(sql).mid(i, j - i);
  for (const char* w : {"CREATE", "ALTER", "DROP", "TRUNCATE"})
    if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

// A prepared query with the description of its result columns, worked out on
// its first run (names, and the types the declarations or the schema give).
// On SQLite the statement is SQLite's own, stepped directly: its rows are
// read without Qt's per-cell records and variants (a merge reads a few
// hundred cells through some forty statements, and the layers around each
// cell cost more than reading it); PostgreSQL keeps Qt's query.
struct TSqlSession::TCachedQuery {
  TCachedQuery(const QSqlDatabase& db, const QString& sql, bool direct) : key(sql) {
    if (!direct) query.emplace(db);
  }
  ~TCachedQuery() {
    if (stmt) sqlite3_finalize(stmt);
  }
  TCachedQuery(const TCachedQuery&) = delete;
  TCachedQuery& operator=(const TCachedQuery&) = delete;
  QString key;
  std::optional<QSqlQuery> query;
  sqlite3_stmt* stmt = nullptr;
  qsizetype rest = 0;  // where the text after the prepared statement begins (SQLite)
  bool described = false;
  QVector<TServerField> fields;
  QVector<bool> decided;
};

TSqlSession::TSqlSession(const TServerSettings& settings) {
  mConnection = QStringLiteral("quelvo-server-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const bool pg = settings.driver.compare(QStringLiteral("PGSQL"), Qt::CaseInsensitive) == 0;
  if (!pg && !settings.driver.isEmpty() && settings.driver.compare(QStringLiteral("SQLITE"), Qt::CaseInsensitive) != 0)
    throw EServerError(QStringLiteral("Controlador de base de datos no soportado: %1").arg(settings.driver));
  mBackend = pg ? TSqlBackend::Postgres : TSqlBackend::Sqlite;
  QSqlDatabase db = QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), mConnection);
  if (!db.isValid()) {
    QSqlDatabase::removeDatabase(mConnection);
    throw EServerError(QStringLiteral("El controlador de base de datos %1 no está instalado")
                           .arg(pg ? "PostgreSQL" : "SQLite"));
  }
  if (pg) {
    db.setHostName(settings.pgHost);
    db.setDatabaseName(settings.pgDatabase);
    db.setUserName(settings.pgUser);
    db.setPassword(settings.pgPassword);
    if (settings.pgPort > 0) db.setPort(settings.pgPort);
  } else {
    if (settings.databasePath.isEmpty()) {
      QSqlDatabase::removeDatabase(mConnection);
      throw EServerError(QStringLiteral("No se ha indicado el archivo de la base de datos"));
    }
    db.setDatabaseName(settings.databasePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
  }
  if (!db.open()) {
    const QString message = db.lastError().text();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(mConnection);
    throw EServerError(QStringLiteral("No se pudo abrir la base de datos: %1").arg(message));
  }
  QSqlQuery q(db);
  if (!pg) {
    q.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Pages read through a memory map and a larger page cache: a company of
    // many contracts keeps its indexes' working set without a read call per
    // page.
    q.exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
    q.exec(QStringLiteral("PRAGMA cache_size = -32768"));
  } else {
    q.exec(QStringLiteral("SET client_min_messages = warning"));
  }
  mDb = db;
}

void TSqlSession::UseWriteAheadLog() {
  if (mBackend != TSqlBackend::Sqlite) return;
  EndReadTransaction();
  QSqlQuery q(mDb);
  if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
    Fail(q.lastError(), QStringLiteral("No se pudo preparar la base de datos: "));
}

TSqlSession::~TSqlSession() {
  EndReadTransaction();
  mParked.clear();
  DropPreparedQueries();
  if (mDb.isOpen()) mDb.close();
  mDb = QSqlDatabase();
  QSqlDatabase::removeDatabase(mConnection);
}

TSqlSession::TStatement& TSqlSession::Statement(const QString& sql) {
  const auto found = mStatements.find(sql);
  if (found != mStatements.end()) return *found;
  TParsedStatement parsed = ParsedStatement(sql, mBackend);
  // One call runs one statement: PostgreSQL would run every statement of the
  // text at once (SQLite refuses the rest), so a "SELECT ...; DELETE ..."
  // never gets past this point on either.
  if (parsed.severalStatements)
    throw EServerError(kOneStatement);
  if (mStatements.size() >= kMaxStatements) mStatements.clear();
  return *mStatements.insert(sql, TStatement{std::move(parsed), false});
}

std::unique_ptr<TSqlSession::TCachedQuery> TSqlSession::TakeQuery(const QString& translatedSql) {
  const auto found = mQueryIndex.find(translatedSql);
  if (found != mQueryIndex.end()) {
    std::unique_ptr<TCachedQuery> cached = std::move(**found);
    mQueries.erase(*found);
    mQueryIndex.erase(found);
    return cached;
  }
  const bool direct = mBackend == TSqlBackend::Sqlite;
  auto cached = std::make_unique<TCachedQuery>(mDb, translatedSql, direct);
  if (direct) {
    sqlite3* db = SqliteHandle(mDb);
    if (!db) throw EServerError(QStringLiteral("No se pudo preparar la consulta: falta la conexión SQLite"));
    const void* tail = nullptr;
    const int rc = sqlite3_prepare16_v3(db, translatedSql.constData(), int(translatedSql.size() * sizeof(QChar)),
                                        SQLITE_PREPARE_PERSISTENT, &cached->stmt, &tail);
    if (rc != SQLITE_OK) FailSqlite(rc, QString());
    if (!cached->stmt) throw EServerError(QStringLiteral("La consulta está vacía"));
    cached->rest = tail ? static_cast<const QChar*>(tail) - translatedSql.constData() : translatedSql.size();
    return cached;
  }
  cached->query->setForwardOnly(true);
  if (!cached->query->prepare(translatedSql)) Fail(cached->query->lastError(), QString());
  return cached;
}

void TSqlSession::ReturnQuery(std::unique_ptr<TCachedQuery> cached) {
  // Reset the statement: it holds no read lock and no pending rows while kept.
  if (cached->stmt) {
    sqlite3_reset(cached->stmt);
    sqlite3_clear_bindings(cached->stmt);
  } else {
    cached->query->finish();
  }
  if (mQueryIndex.contains(cached->key)) return;  // the same text prepared twice at once: keep one
  mQueries.push_front(std::move(cached));
  mQueryIndex.insert(mQueries.front()->key, mQueries.begin());
  while (mQueries.size() > kMaxPreparedQueries) {
    mQueryIndex.remove(mQueries.back()->key);
    mQueries.pop_back();
  }
}

void TSqlSession::DropPreparedQueries() {
  mQueryIndex.clear();
  mQueries.clear();
  // The verdicts go with the plans: after a schema change a text is checked again.
  for (TStatement& statement : mStatements) statement.readsOnly = false;
}

void TSqlSession::Fail(const QSqlError& e, const QString& context) const {
  QString message = e.databaseText().trimmed();
  if (message.isEmpty()) message = e.text().trimmed();
  if (mBackend == TSqlBackend::Sqlite) {
    // The faults of the file itself, said in Spanish (SQLite's text kept).
    // The code, or (errors of a commit carry none) SQLite's own text of it.
    bool numeric = false;
    int code = e.nativeErrorCode().toInt(&numeric) & 0xFF;
    if (!numeric) {
      for (int c : {SQLITE_FULL, SQLITE_READONLY, SQLITE_BUSY, SQLITE_LOCKED, SQLITE_IOERR, SQLITE_CANTOPEN})
        if (message.contains(QLatin1String(sqlite3_errstr(c)))) code = c;
    }
    QString cause;
    if (code == SQLITE_FULL) cause = QStringLiteral("No hay espacio en el disco");
    else if (code == SQLITE_READONLY) cause = QStringLiteral("La base de datos es de solo lectura");
    else if (code == SQLITE_BUSY || code == SQLITE_LOCKED) cause = QStringLiteral("La base de datos está bloqueada por otro proceso");
    else if (code == SQLITE_IOERR) cause = QStringLiteral("Error de entrada/salida del dispositivo");
    else if (code == SQLITE_CANTOPEN) cause = QStringLiteral("No se puede abrir el archivo de la base de datos");
    if (!cause.isEmpty()) message = cause + QStringLiteral(" (") + message + ')';
  }
  if (!context.isEmpty()) message = context + message;
  throw EServerError(message);
}

void TSqlSession::FailSqlite(int code, const QString& context) const {
  sqlite3* db = SqliteHandle(mDb);
  const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
  Fail(QSqlError(QStringLiteral("Unable to fetch row"), text, QSqlError::StatementError, QString::number(code)), context);
}

QVariant TSqlSession::BindValue(const QVariant& value, TFieldType declared, bool typed) const {
  if (VarIsEmptyOrNull(value)) {
    switch (declared) {
      case TFieldType::ftSmallint: case TFieldType::ftInteger: return QVariant(QMetaType::fromType<int>());
      case TFieldType::ftLargeint: return QVariant(QMetaType::fromType<qlonglong>());
      case TFieldType::ftFloat: return QVariant(QMetaType::fromType<double>());
      case TFieldType::ftBlob: return QVariant(QMetaType::fromType<QByteArray>());
      default: return QVariant(QMetaType::fromType<QString>());
    }
  }
  auto text = [&](QString s) -> QVariant {
    // SQL Server and PostgreSQL compare fixed-width text without its trailing
    // blanks; SQLite does not, so values read from a char column (padded)
    // are sent back without them.
    if (mBackend == TSqlBackend::Sqlite) {
      int end = s.size();
      while (end > 0 && s[end - 1] == ' ') --end;
      s.truncate(end);
    }
    return s;
  };
  if (VarIsDate(value)) {
    if (typed && (declared == TFieldType::ftSmallint || declared == TFieldType::ftInteger ||
                  declared == TFieldType::ftLargeint || declared == TFieldType::ftFloat))
      return VarToDouble(value);
    return CanonicalDateText(VarToDate(value));
  }
  if (value.metaType().id() == QMetaType::QByteArray) return value;
  if (!typed) {
    if (VarIsText(value)) return text(value.toString());
    if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? 1 : 0;
    if (VarIsNumeric(value)) {
      if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double d = value.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 9.0e15) return static_cast<qlonglong>(d);
        return d;
      }
      return value.toLongLong();
    }
    return text(VarToStr(value));
  }
  switch (declared) {
    // A whole number wider than its declared type is bound whole: cutting it
    // to 16 or 32 bits would silently select another row.
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return static_cast<qlonglong>(VarToInt64(value));
    case TFieldType::ftFloat: {
      const double d = VarToDouble(value);
      // Whole numbers go as integers so that they compare equal with integer
      // columns on every backend (identifications are carried as reals).
      if (std::floor(d) == d && std::fabs(d) < 9.0e15) return static_cast<qlonglong>(d);
      return d;
    }
    case TFieldType::ftBoolean: return VarToBool(value) ? 1 : 0;
    case TFieldType::ftDateTime: {
      if (VarIsText(value)) {
        double days = 0;
        if (ParseDateText(value.toString(), days)) return CanonicalDateText(days);
      }
      return CanonicalDateText(VarToDate(value));
    }
    case TFieldType::ftBlob: return value.toByteArray();
    default: return text(VarToStr(value));
  }
}

namespace {

// Whether Qt's drivers bind the value as NULL (a null variant, or a null
// text or byte array inside one).
bool BindsNull(const QVariant& v) {
  if (v.isNull()) return true;
  switch (v.metaType().id()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    default: return false;
  }
}

// One value bound to a SQLite statement the way Qt's SQLite driver binds it.
int BindSqlite(sqlite3_stmt* stmt, int index, const QVariant& v) {
  if (BindsNull(v)) return sqlite3_bind_null(stmt, index);
  switch (v.metaType().id()) {
    case QMetaType::QByteArray: {
      const QByteArray* b = static_cast<const QByteArray*>(v.constData());
      return sqlite3_bind_blob(stmt, index, b->constData(), int(b->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Int: return sqlite3_bind_int(stmt, index, v.toInt());
    case QMetaType::Double: return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong: return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::ULongLong: return sqlite3_bind_int64(stmt, index, sqlite3_int64(v.toULongLong()));
    default: {
      const QString text = v.metaType().id() == QMetaType::QString ? *static_cast<const QString*>(v.constData())
                                                                  : v.toString();
      return sqlite3_bind_text16(stmt, index, text.constData(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
  }
}

// One cell as Qt's SQLite driver reads it.
QVariant SqliteCell(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB: {
      const char* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
      return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, i)));
    }
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default: {
      // Read as stored (the databases are UTF-8): Qt's decoder is cheaper
      // than SQLite's conversion to UTF-16.
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)));
    }
  }
}

// A cell as the result gives it: a value of the field's type, a fixed-length
// text padded to its length.
Variant ResultValue(const QVariant& v, const TServerField& f) {
  if (IsSqlNull(v)) return VarNull();
  switch (f.type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: return static_cast<int>(std::llround(v.toDouble()));
    case TFieldType::ftLargeint: return v.metaType().id() == QMetaType::Double ? static_cast<qlonglong>(std::llround(v.toDouble())) : v.toLongLong();
    case TFieldType::ftFloat: return v.toDouble();
    case TFieldType::ftBoolean: {
      const QString s = v.toString().trimmed().toLower();
      return (s == "1" || s == "true" || s == "t" || s == "s");
    }
    case TFieldType::ftDateTime: {
      const int id = v.metaType().id();
      if (id == QMetaType::QDateTime) return VarFromDate(FromQDateTime(v.toDateTime()));
      else if (id == QMetaType::QDate) return VarFromDate(FromQDate(v.toDate()));
      else if (id == QMetaType::Double || id == QMetaType::LongLong || id == QMetaType::Int) return VarFromDate(v.toDouble());
      else {
        double days = 0;
        if (!ParseDateText(v.toString(), days))
          throw EServerError(QStringLiteral("Fecha inválida en la columna %1: \"%2\"").arg(f.name, v.toString()));
        return VarFromDate(days);
      }
    }
    case TFieldType::ftBlob: return v.toByteArray();
    case TFieldType::ftFixedChar: {
      QString s = v.toString();
      if (s.size() < f.size) s = s.leftJustified(f.size, ' ');
      return s;
    }
    default: return v.metaType().id() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
  }
}

}  // namespace

// Binds every "?" of the statement by position, so that a reused query takes
// exactly this call's values.
template <typename TSink>
void TSqlSession::BindEach(const TParsedStatement& parsed, const TServerParams& params, TSink&& sink) {
  for (int position = 0; position < parsed.occurrences.size(); ++position) {
    const QString& name = parsed.occurrences[position];
    const TServerParam* found = nullptr;
    for (const TServerParam& p : params)
      if (SameName(p.name, name) || (p.name.startsWith(':') && SameName(QStringView(p.name).mid(1), name)))
        found = &p;
    if (!found) throw EServerError(QStringLiteral("No se ha asignado el parámetro %1").arg(name));
    QVariant value;
    try {
      value = BindValue(found->value, found->type, true);
    } catch (const EVariantError& e) {
      throw EServerError(QStringLiteral("Valor inválido para el parámetro %1: %2")
                             .arg(name, QString::fromUtf8(e.what())));
    }
    sink(position, value);
  }
}

void TSqlSession::Bind(QSqlQuery& q, const TParsedStatement& parsed, const TServerParams& params) {
  BindEach(parsed, params, [&q](int position, const QVariant& value) { q.bindValue(position, value); });
}

void TSqlSession::Bind(sqlite3_stmt* stmt, const TParsedStatement& parsed, const TServerParams& params) {
  if (sqlite3_bind_parameter_count(stmt) != parsed.occurrences.size())
    Fail(QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError), QString());
  BindEach(parsed, params, [&](int position, const QVariant& value) {
    const int rc = BindSqlite(stmt, position + 1, value);
    if (rc != SQLITE_OK) FailSqlite(rc, QString());
  });
}

void TSqlSession::CheckReadsOnly(const QString& translatedSql) const {
  // Qt's driver prepares with "PREPARE name AS <text>" in a plain query,
  // where "SELECT 1; COMMIT; DROP TABLE ..." would run all three. The
  // server parses the same text as one prepared statement (the unnamed
  // one, never run), which it refuses when it holds several.
  PGconn* conn = PostgresHandle(mDb);
  if (!conn) throw EServerError(QStringLiteral("No se pudo comprobar la consulta: falta la conexión PostgreSQL"));
  const TPq& pq = Pq();
  PGresult* r = pq.prepare(conn, "", PostgresPreparedText(translatedSql).toUtf8().constData(), 0, nullptr);
  const bool ok = r && pq.resultStatus(r) == PGRES_COMMAND_OK;
  // The state is copied before the result is cleared: it points into it.
  const QByteArray state = r ? QByteArray(pq.resultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
  const QString text = r ? QString::fromUtf8(pq.resultErrorMessage(r)).trimmed() : QString();
  if (r) pq.clear(r);
  // 42601 with this text: several statements in one prepared statement.
  if (!ok && state == "42601" && text.contains(QLatin1String("multiple commands")))
    throw EServerError(kOneStatement);
  if (!ok) throw EServerError(text.isEmpty() ? QStringLiteral("La consulta no se pudo preparar") : text);
}

void TSqlSession::CheckReadsOnly(const TCachedQuery& prepared) const {
  // The first statement as prepared for the run; then what follows it, which
  // may hold blanks and comments only: a statement there, or text that does
  // not prepare, is a second statement.
  const bool reads = sqlite3_stmt_readonly(prepared.stmt) != 0 && sqlite3_column_count(prepared.stmt) > 0;
  if (!reads) throw EServerError(kOnlyReads);
  const QStringView rest = QStringView(prepared.key).mid(prepared.rest);
  if (rest.trimmed().isEmpty()) return;
  sqlite3* db = SqliteHandle(mDb);
  if (!db) throw EServerError(QStringLiteral("No se pudo comprobar la consulta: falta la conexión SQLite"));
  const QByteArray text = rest.toUtf8();
  sqlite3_stmt* next = nullptr;
  const int rc = sqlite3_prepare_v2(db, text.constData(), -1, &next, nullptr);
  if (next) sqlite3_finalize(next);
  if (rc != SQLITE_OK || next) throw EServerError(kOneStatement);
}

void TSqlSession::BeginReads() { ++mReadDepth; }

void TSqlSession::EndReads() {
  if (mReadDepth == 0) return;
  if (--mReadDepth == 0) EndReadTransaction();
}

void TSqlSession::EnsureReadTransaction(const TReadLimits* limits) {
  if (mReadDepth == 0 || mInTransaction) return;
  const int timeoutMs = limits ? limits->timeoutMs : 0;
  if (!mInReadTransaction) {
    QSqlQuery begin(mDb);
    // SQLite: deferred, the first read takes the lock and its state of the
    // data to the end; PostgreSQL: one snapshot for the whole batch.
    const QString head = mBackend == TSqlBackend::Sqlite
                             ? QStringLiteral("BEGIN")
                             : QStringLiteral("BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY");
    if (!begin.exec(head)) Fail(begin.lastError(), QStringLiteral("No se pudo iniciar la consulta: "));
    mInReadTransaction = true;
    mReadTimeoutMs = 0;
  }
  // PostgreSQL bounds each statement by the transaction's setting: the
  // bound of this statement (none for the server's own reads).
  if (mBackend == TSqlBackend::Postgres && timeoutMs != mReadTimeoutMs) {
    QSqlQuery set(mDb);
    if (!set.exec(QStringLiteral("SET LOCAL statement_timeout = %1").arg(timeoutMs))) {
      const QSqlError e = set.lastError();
      EndReadTransaction();
      Fail(e, QStringLiteral("No se pudo iniciar la consulta: "));
    }
    mReadTimeoutMs = timeoutMs;
  }
}

void TSqlSession::EndReadTransaction() {
  if (!mInReadTransaction) return;
  mInReadTransaction = false;
  // Nothing was written: ending it only gives the lock back. The kept
  // statements are reset already (ReturnQuery), so none holds it.
  QSqlQuery end(mDb);
  end.exec(mBackend == TSqlBackend::Sqlite ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
  mParked.clear();
}

TServerResult TSqlSession::Select(const QString& sql, const TServerParams& params) {
  if (mReadDepth == 0 || mInTransaction) return Run(sql, params, nullptr);
  return RunInReadTransaction(sql, params, nullptr);
}

TServerResult TSqlSession::RunInReadTransaction(const QString& sql, const TServerParams& params,
                                                const TReadLimits* limits) {
  EnsureReadTransaction(limits);
  try {
    return Run(sql, params, limits);
  } catch (...) {
    // A failure spoils a PostgreSQL transaction: the next read begins another.
    if (mBackend == TSqlBackend::Postgres) EndReadTransaction();
    throw;
  }
}

TServerResult TSqlSession::SelectReadOnly(const QString& sql, const TServerParams& params, const TReadLimits& limits) {
  if (mReadDepth > 0 && !mInTransaction) return RunInReadTransaction(sql, params, &limits);
  if (mBackend == TSqlBackend::Sqlite) return Run(sql, params, &limits);
  if (mInTransaction) throw EServerError(QStringLiteral("Una consulta de solo lectura no puede correr dentro de una transacción"));
  // PostgreSQL: the statement runs prepared (the server takes one statement
  // only) inside a read-only transaction, which the server ends whatever
  // the statement tried.
  QSqlQuery begin(mDb);
  QString head = QStringLiteral("BEGIN TRANSACTION READ ONLY");
  if (limits.timeoutMs > 0) head += QStringLiteral("; SET LOCAL statement_timeout = %1").arg(limits.timeoutMs);
  if (!begin.exec(head)) Fail(begin.lastError(), QStringLiteral("No se pudo iniciar la consulta: "));
  mInTransaction = true;
  auto end = [&] {
    QSqlQuery rollback(mDb);
    rollback.exec(QStringLiteral("ROLLBACK"));
    mInTransaction = false;
    mParked.clear();
  };
  try {
    TServerResult r = Run(sql, params, &limits);
    end();
    return r;
  } catch (...) {
    end();
    throw;
  }
}

TServerResult TSqlSession::Run(const QString& sql, const TServerParams& params, const TReadLimits* limits) {
  TStatement& statement = Statement(sql);
  const TParsedStatement parsed = statement.parsed;
  std::unique_ptr<TCachedQuery> cached;
  if (limits && !statement.readsOnly) {
    if (mBackend == TSqlBackend::Sqlite) {
      // Checked as prepared for the run: the text is parsed once.
      cached = TakeQuery(parsed.sql);
      CheckReadsOnly(*cached);
    } else {
      CheckReadsOnly(parsed.sql);
    }
    statement.readsOnly = true;
  }
  if (!cached) cached = TakeQuery(parsed.sql);
  // A PostgreSQL query that fails inside a transaction is kept until the
  // transaction has ended: freeing its prepared statement in the aborted
  // transaction would fail and leave the statement on the server.
  struct TParkOnFailure {
    TSqlSession& session;
    std::unique_ptr<TCachedQuery>& query;
    ~TParkOnFailure() {
      if (query && session.mBackend == TSqlBackend::Postgres && (session.mInTransaction || session.mInReadTransaction))
        session.mParked.push_back(std::move(query));
    }
  } park{*this, cached};
  const int timeoutMs = limits ? limits->timeoutMs : 0;
  const int maxRows = limits ? limits->maxRows : 0;
  TSqliteDeadline deadline(mBackend == TSqlBackend::Sqlite ? SqliteHandle(mDb) : nullptr, timeoutMs);
  auto failed = [&](const QSqlError& e) {
    // 57014: PostgreSQL cancelled the statement (its statement_timeout).
    if (deadline.Expired() || (timeoutMs > 0 && e.nativeErrorCode() == QLatin1String("57014")))
      throw EServerError(TimeLimitMessage(timeoutMs));
    // 25006: PostgreSQL refused a write in the read-only transaction.
    if (limits && e.nativeErrorCode() == QLatin1String("25006")) throw EServerError(kOnlyReads);
    Fail(e, QString());
  };
  TServerResult result;
  QVector<QVector<QVariant>> raw;
  sqlite3_stmt* const stmt = cached->stmt;
  if (stmt) {
    Bind(stmt, parsed, params);
    int rc = sqlite3_step(stmt);
    const int count = sqlite3_column_count(stmt);
    if (count > 0 && !cached->described) {
      cached->fields.resize(count);
      cached->decided = QVector<bool>(count, false);
      for (int i = 0; i < count; ++i) cached->fields[i].name = QString::fromUtf8(sqlite3_column_name(stmt, i)).remove(u'"');
      // The declared type of each column, else the schema's type of a
      // column of that name; the rest is decided from the values below.
      QVector<bool>& decided = cached->decided;
      for (int i = 0; i < count; ++i) {
        TServerField& out = cached->fields[i];
        const char* decl = sqlite3_column_decltype(stmt, i);
        if (decl && *decl) {
          const TColumnType t = ColumnTypeFromDeclaration(QString::fromUtf8(decl));
          out.type = t.type;
          out.size = t.size;
          decided[i] = true;
        } else if (mSchemaColumns.contains(out.name.toUpper())) {
          // An expression named like a schema column (MAX(FEC_ACUM) AS FEC_ACUM).
          const TColumnType t = mSchemaColumns.value(out.name.toUpper());
          out.type = t.type;
          out.size = t.size;
          decided[i] = true;
        }
      }
      cached->described = true;
    }
    // When every column has its type (from the declarations, not from the
    // values), the rows are made as the result gives them at once, without
    // the values kept to decide a type from.
    const bool typed = !cached->decided.contains(false);
    QVector<QVector<Variant>>& rows = typed ? result.rows : raw;
    while (rc == SQLITE_ROW) {
      if (maxRows > 0 && rows.size() >= maxRows) throw EServerError(RowLimitMessage(maxRows));
      QVector<Variant> row(count);
      for (int i = 0; i < count; ++i)
        row[i] = typed ? ResultValue(SqliteCell(stmt, i), cached->fields[i]) : SqliteCell(stmt, i);
      rows.push_back(std::move(row));
      rc = sqlite3_step(stmt);
    }
    if (rc != SQLITE_DONE) {
      if (deadline.Expired()) throw EServerError(TimeLimitMessage(timeoutMs));
      FailSqlite(rc, QString());
    }
    if (count == 0) {
      ReturnQuery(std::move(cached));
      return result;
    }
  } else {
    QSqlQuery& q = *cached->query;
    Bind(q, parsed, params);
    if (!q.exec()) failed(q.lastError());
    if (!q.isSelect()) {
      ReturnQuery(std::move(cached));
      return result;
    }
    if (!cached->described) {
      const QSqlRecord rec = q.record();
      const int count = rec.count();
      cached->fields.resize(count);
      cached->decided = QVector<bool>(count, false);
      for (int i = 0; i < count; ++i) {
        const QSqlField f = rec.field(i);
        const TColumnType t = ColumnTypeFromPgOid(f.typeID(), f.length());
        cached->fields[i] = {f.name(), t.type, t.size};
        cached->decided[i] = true;
      }
      cached->described = true;
    }
    const int columns = cached->fields.size();
    while (q.next()) {
      if (maxRows > 0 && raw.size() >= maxRows) throw EServerError(RowLimitMessage(maxRows));
      QVector<QVariant> row(columns);
      for (int i = 0; i < columns; ++i) row[i] = q.value(i);
      raw.push_back(std::move(row));
    }
    if (q.lastError().isValid()) failed(q.lastError());
  }
  result.fields = cached->fields;
  const QVector<bool> decided = cached->decided;
  const int columns = result.fields.size();
  ReturnQuery(std::move(cached));

  // SQLite expressions without a declared type: decide from the values.
  for (int i = 0; i < columns; ++i) {
    if (decided[i]) continue;
    bool any = false, allInt = true, allNum = true, allDate = true, anyBytes = false;
    int longest = 0;
    for (const auto& row : raw) {
      const QVariant& v = row[i];
      if (IsSqlNull(v)) continue;
      any = true;
      const int id = v.metaType().id();
      if (id == QMetaType::QByteArray) { anyBytes = true; allInt = allNum = allDate = false; continue; }
      if (id == QMetaType::LongLong || id == QMetaType::Int) { allDate = false; continue; }
      if (id == QMetaType::Double) { allInt = false; allDate = false; continue; }
      allInt = allNum = false;
      const QString s = v.toString();
      longest = std::max<int>(longest, s.size());
      double days = 0;
      if (!ParseDateText(s, days)) allDate = false;
    }
    TServerField& out = result.fields[i];
    if (!any) { out.type = TFieldType::ftString; out.size = 0; }
    else if (anyBytes) out.type = TFieldType::ftBlob;
    else if (allInt) out.type = TFieldType::ftInteger;
    else if (allNum) out.type = TFieldType::ftFloat;
    else if (allDate) out.type = TFieldType::ftDateTime;
    else { out.type = longest > 255 ? TFieldType::ftMemo : TFieldType::ftString; out.size = longest > 255 ? 0 : longest; }
    if (out.type == TFieldType::ftInteger) {
      for (const auto& row : raw)
        if (!IsSqlNull(row[i]) && std::llabs(row[i].toLongLong()) > 2147483647LL) out.type = TFieldType::ftLargeint;
    }
  }

  result.rows.reserve(raw.size());
  for (const auto& row : raw) {
    QVector<Variant> out(columns);
    for (int i = 0; i < columns; ++i) out[i] = ResultValue(row[i], result.fields[i]);
    result.rows.push_back(std::move(out));
  }
  return result;
}

int TSqlSession::Execute(const QString& sql, const TServerParams& params) {
  EndReadTransaction();
  const TParsedStatement parsed = Translated(sql);
  const bool schema = ChangesSchema(parsed.sql);
  if (schema) DropPreparedQueries();
  QSqlQuery q(mDb);
  q.setForwardOnly(true);
  if (schema && parsed.occurrences.isEmpty()) {
    if (!q.exec(parsed.sql)) Fail(q.lastError(), QString());
    return q.numRowsAffected();
  }
  if (!q.prepare(parsed.sql)) Fail(q.lastError(), QString());
  Bind(q, parsed, params);
  if (!q.exec()) Fail(q.lastError(), QString());
  return q.numRowsAffected();
}

int TSqlSession::ExecutePositional(const QString& sql, const QVariantList& values) {
  EndReadTransaction();
  const TParsedStatement parsed = ParseNamedParameters(sql);
  if (values.size() < parsed.names.size())
    throw EServerError(QStringLiteral("La sentencia espera %1 valores y se recibieron %2")
                           .arg(parsed.names.size())
                           .arg(values.size()));
  TServerParams params;
  for (int i = 0; i < parsed.names.size(); ++i) params.push_back({parsed.names[i], values[i], TFieldType::ftString});
  const TParsedStatement translated = Translated(sql);
  const bool schema = ChangesSchema(translated.sql);
  if (schema) DropPreparedQueries();
  QSqlQuery q(mDb);
  // PostgreSQL prepares only reading and row-changing statements: a schema
  // change (which takes no values) runs as it is.
  if (schema && translated.occurrences.isEmpty()) {
    if (!q.exec(translated.sql)) Fail(q.lastError(), QString());
    return q.numRowsAffected();
  }
  if (!q.prepare(translated.sql)) Fail(q.lastError(), QString());
  for (const QString& name : translated.occurrences) {
    for (const TServerParam& p : params)
      if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
        try {
          q.addBindValue(BindValue(p.value, TFieldType::ftString, false));
        } catch (const EVariantError& e) {
          throw EServerError(QStringLiteral("Valor inválido para el parámetro %1: %2").arg(name, QString::fromUtf8(e.what())));
        }
        break;
      }
  }
  if (!q.exec()) Fail(q.lastError(), QString());
  return q.numRowsAffected();
}

namespace {

// Splits a script at the ";" that end statements (not inside literals or comments).
QStringList SplitScript(const QString& script) {
  QStringList out;
  QString cur;
  const int n = script.size();
  for (int i = 0; i < n; ++i) {
    const QChar c = script[i];
    if (c == '\'') {
      int j = i + 1;
      while (j < n) {
        if (script[j] == '\'') {
          if (j + 1 < n && script[j + 1] == '\'') { j += 2; continue; }
          break;
        }
        ++j;
      }
      cur += script.mid(i, j - i + 1);
      i = j;
    } else if (c == '-' && i + 1 < n && script[i + 1] == '-') {
      while (i < n && script[i] != '\n') ++i;
      cur += '\n';
    } else if (c == ';') {
      if (!cur.trimmed().isEmpty()) out << cur.trimmed();
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.trimmed().isEmpty()) out << cur.trimmed();
  return out;
}

}  // namespace

void TSqlSession::RunScript(const QString& script) {
  EndReadTransaction();
  DropPreparedQueries();
  QSqlDatabase db = QSqlDatabase::database(mConnection);
  for (const QString& statement : SplitScript(script)) {
    QSqlQuery q(db);
    if (!q.exec(statement)) {
      QString head = statement.left(160).simplified();
      Fail(q.lastError(), QStringLiteral("Error en la sentencia \"%1\": ").arg(head));
    }
  }
}

bool TSqlSession::TableExists(const QString& table) {
  // Asked of the catalogue with its error checked: a list of tables that
  // comes back empty because the database is locked must not read as "no
  // schema".
  QSqlQuery q(mDb);
  q.setForwardOnly(true);
  const QString sql = mBackend == TSqlBackend::Sqlite
                          ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND UPPER(name) = UPPER(?)")
                          : QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                           "WHERE table_schema = current_schema() AND UPPER(table_name) = UPPER(?)");
  if (!q.prepare(sql)) Fail(q.lastError(), QStringLiteral("No se pudo leer el esquema de la base de datos: "));
  q.addBindValue(table);
  if (!q.exec() || !q.next()) {
    const QSqlError e = q.lastError();
    Fail(e, QStringLiteral("No se pudo leer el esquema de la base de datos: "));
  }
  return q.value(0).toInt() > 0;
}

void TSqlSession::Begin() {
  EndReadTransaction();
  QSqlDatabase db = QSqlDatabase::database(mConnection);
  if (!db.transaction()) Fail(db.lastError(), QStringLiteral("No se pudo iniciar la transacción: "));
  mInTransaction = true;
}

void TSqlSession::Commit() {
  QSqlDatabase db = QSqlDatabase::database(mConnection);
  if (!db.commit()) Fail(db.lastError(), QStringLiteral("No se pudo confirmar la transacción: "));
  mInTransaction = false;
}

void TSqlSession::Rollback() {
  QSqlDatabase db = QSqlDatabase::database(mConnection);
  db.rollback();
  mInTransaction = false;
  mParked.clear();
}

}  // namespace quelvo
