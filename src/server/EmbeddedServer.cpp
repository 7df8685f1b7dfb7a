#include "server/EmbeddedServer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include "server/DemoData.h"
#include "server/EmbeddedServerImpl.h"
#include "server/MailJournal.h"
#include "server/ProviderRegistry.h"
#include "util/DateTime.h"
#include "util/WholeFile.h"

namespace quelvo {

std::unique_ptr<IAppServer> CreateEmbeddedServer(const TServerSettings& settings) {
  return std::make_unique<TEmbeddedServer>(settings);
}

namespace {

bool IsStaleDemo(TSqlSession& session) {
  if (!session.TableExists(QStringLiteral("SV_DEMO"))) return false;
  const TServerResult r = session.Select(QStringLiteral("SELECT HUE_DEMO FROM SV_DEMO"), {});
  return r.rows.isEmpty() || VarToStr(r.rows[0][0]).trimmed() != DemoFingerprint();
}

// Whether a SQLite database holds no table at all (a new, empty file).
bool HasNoTables(TSqlSession& session) {
  const TServerResult r = session.Select(QStringLiteral("SELECT COUNT(*) AS N FROM sqlite_master WHERE type = 'table'"), {});
  return !r.rows.isEmpty() && VarToInt(r.rows[0][0]) == 0;
}

// An exclusive lock on a file beside the database, held while it lives.
class TFileLock {
 public:
  explicit TFileLock(const QString& path) {
    mFd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file already there locks as well when it cannot be written.
    if (mFd < 0 && (errno == EROFS || errno == EACCES)) mFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (mFd < 0)
      throw EServerError(QStringLiteral("No se pudo crear el archivo de bloqueo \"%1\": %2").arg(path, SystemErrorText(errno)));
    while (::flock(mFd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(mFd);
      throw EServerError(QStringLiteral("No se pudo bloquear el archivo \"%1\": %2").arg(path, SystemErrorText(e)));
    }
  }
  ~TFileLock() { ::close(mFd); }  // closing releases the lock
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  int mFd = -1;
};

}  // namespace

TEmbeddedServer::TEmbeddedServer(const TServerSettings& settings)
    : mSettings(settings), mFileStore(settings.fileStoreRoot) {
  if (mSettings.driver.isEmpty()) mSettings.driver = QStringLiteral("SQLITE");
  const bool sqlite = mSettings.driver.compare(QStringLiteral("PGSQL"), Qt::CaseInsensitive) != 0;
  if (sqlite && !mSettings.databasePath.isEmpty()) {
    if (mSettings.createDemoData) {
      PrepareDemoDatabase();
    } else if (!QFileInfo::exists(mSettings.databasePath)) {
      // A path given by hand is never created: a typo must not leave new
      // folders and an empty database behind.
      if (!mSettings.createSchema)
        throw EServerError(QStringLiteral("No existe la base de datos \"%1\"").arg(mSettings.databasePath));
      const QString folder = QFileInfo(mSettings.databasePath).absolutePath();
      if (!QDir().mkpath(folder))
        throw EServerError(QStringLiteral("No se pudo crear la carpeta de la base de datos \"%1\"").arg(folder));
    }
  }
  mSession = std::make_unique<TSqlSession>(mSettings);
  mSession->SetSchemaColumns(SchemaColumns());
  if (!mSession->TableExists(QStringLiteral("NM_CONTR"))) {
    if (!mSettings.createSchema && !mSettings.createDemoData)
      throw EServerError(QStringLiteral("La base de datos \"%1\" no tiene el esquema de Quelvo (falta la tabla NM_CONTR)")
                             .arg(sqlite ? mSettings.databasePath : mSettings.pgDatabase));
    CreateDatabase();
  }
  EnsureMailJournal(*mSession);
}

void TEmbeddedServer::PrepareDemoDatabase() {
  const QString path = QFileInfo(mSettings.databasePath).absoluteFilePath();
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder))
    throw EServerError(QStringLiteral("No se pudo crear la carpeta de la base de datos \"%1\"").arg(folder));
  const TFileLock lock(path + QStringLiteral(".lock"));
  if (QFileInfo(path).size() > 0) {
    TSqlSession current(mSettings);
    // A database without the demo mark is never touched, unless it is empty.
    if (current.TableExists(QStringLiteral("SV_DEMO")) ? !IsStaleDemo(current) : !HasNoTables(current)) return;
  }
  TServerSettings build = mSettings;
  build.databasePath = path + QStringLiteral(".nuevo-%1").arg(::getpid());
  auto removeBuild = [&] {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(build.databasePath + suffix);
  };
  removeBuild();
  try {
    TSqlSession session(build);
    session.SetSchemaColumns(SchemaColumns());
    session.Begin();
    try {
      session.RunScript(SchemaScript(session.Backend()));
      LoadDemoData(session, mFileStore);
      session.Commit();
    } catch (...) {
      session.Rollback();
      throw;
    }
    session.UseWriteAheadLog();
  } catch (...) {
    removeBuild();
    throw;
  }
  // Closed: the log of the new file is folded in. The old database's log
  // files belong to the old file and must not be read with the new one.
  QFile::remove(path + "-wal");
  QFile::remove(path + "-shm");
  if (::rename(QFile::encodeName(build.databasePath).constData(), QFile::encodeName(path).constData()) != 0) {
    const int e = errno;
    removeBuild();
    throw EServerError(QStringLiteral("No se pudo poner en su lugar la base de datos de demostración \"%1\": %2")
                           .arg(path, SystemErrorText(e)));
  }
  removeBuild();
  const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// The schema and the demo data go in one transaction, so a failure leaves an
// empty database that the next start creates again. When another process
// created the schema meanwhile (two first starts at once), its work is kept.
void TEmbeddedServer::CreateDatabase() {
  mSession->Begin();
  try {
    mSession->RunScript(SchemaScript(mSession->Backend()));
    if (mSettings.createDemoData) LoadDemoData(*mSession, mFileStore);
    mSession->Commit();
    mSession->UseWriteAheadLog();
  } catch (...) {
    mSession->Rollback();
    if (mSession->TableExists(QStringLiteral("NM_CONTR"))) return;
    throw;
  }
}

bool TEmbeddedServer::HasProvider(const QString& provider) const { return IsKnownProvider(provider); }

TServerResult TEmbeddedServer::OpenProvider(const QString& provider, const QString& commandText,
                                            const TServerParams& params) {
  // Providers already found known this thread, by their text as given: the
  // registry's look-up compares every name case-insensitively.
  thread_local QSet<QString> known;
  if (!known.contains(provider)) {
    if (!IsKnownProvider(provider))
      throw EServerError(QStringLiteral("Proveedor desconocido: %1").arg(provider));
    known.insert(provider);
  }
  ++mRoundTrips;
  QString sql = commandText;
  if (sql.trimmed().isEmpty()) {
    if (provider.compare(QLatin1String(kTemporalProvider), Qt::CaseInsensitive) == 0)
      throw EServerError(QStringLiteral("El proveedor %1 no recibió una sentencia").arg(provider));
    sql = ServerStatement(provider);
    if (sql.trimmed().isEmpty())
      throw EServerError(QStringLiteral("El proveedor %1 no tiene sentencia en el servidor").arg(provider));
  }
  // Opening a provider reads rows; a statement that would change data is
  // refused before it runs (those go through EjecutarSQL).
  static const QRegularExpression reads(QStringLiteral("[\\s(]*(SELECT|WITH)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression leadingComments(QStringLiteral("^(\\s*(--[^\\n]*\\n|/\\*.*?\\*/))*"),
                                                  QRegularExpression::DotMatchesEverythingOption);
  // The verdict depends on the text alone; texts that passed are remembered
  // (a load opens the same few statements again and again).
  thread_local QSet<QString> readOnly;
  if (!readOnly.contains(sql)) {
    // The pattern is anchored at the start: one match finds all the leading
    // comments (removing them with a global replace would try every position).
    const QRegularExpressionMatch comments = leadingComments.match(sql);
    const qsizetype headStart = comments.hasMatch() ? comments.capturedEnd(0) : 0;
    if (!reads.match(sql, headStart, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
             .hasMatch())
      throw EServerError(QStringLiteral("El proveedor %1 solo ejecuta consultas (SELECT)").arg(provider));
    if (readOnly.size() >= 512) readOnly.clear();
    readOnly.insert(sql);
  }
  TReadLimits limits;
  limits.maxRows = mSettings.queryRowLimit;
  limits.timeoutMs = mSettings.queryTimeLimitMs;
  return mSession->SelectReadOnly(sql, params, limits);
}

// The date and time of the database server (local time), so that every
// workstation of a shared installation reads the same clock.
Variant TEmbeddedServer::BuscarFechaServidor() {
  const QString sql = mSession->Backend() == TSqlBackend::Sqlite
                          ? QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime') AS FEC_SERV")
                          : QStringLiteral("SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS.MS') AS FEC_SERV");
  const TServerResult r = mSession->Select(sql, {});
  const Variant value = r.rows.isEmpty() || r.rows[0].isEmpty() ? VarNull() : r.rows[0][0];
  // The session types a FEC_ column as a date; a plain text is read here.
  if (VarIsDate(value)) return VarFromDate(VarToDate(value));
  const QString text = VarToStr(value).trimmed();
  const QDateTime now = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  if (!now.isValid())
    throw EServerError(QStringLiteral("El servidor de base de datos no devolvió su fecha y hora (\"%1\")").arg(text));
  return VarFromDate(FromQDateTime(now));
}

}  // namespace quelvo
