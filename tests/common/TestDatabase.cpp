#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAtomicInt>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <stdexcept>

#include "TestSupport.h"
#include "server/DemoData.h"
#include "server/FileStore.h"

namespace quelvo::test {

namespace {

struct TPgAddress {
  QString host, user, password;
  QString database = QStringLiteral("postgres");
  int port = 5432;
};

TPgAddress PgAddress() {
  TPgAddress a;
  for (const QString& pair : qEnvironmentVariable("QUELVO_TEST_PG").split(' ', Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf('=');
    if (eq <= 0) continue;
    const QString key = pair.left(eq).toLower(), value = pair.mid(eq + 1);
    if (key == "host") a.host = value;
    else if (key == "port") a.port = value.toInt();
    else if (key == "user") a.user = value;
    else if (key == "password") a.password = value;
    else if (key == "dbname") a.database = value;
  }
  return a;
}

// The cluster's maintenance connection of this process (database
// "postgres"), for CREATE and DROP DATABASE.
QSqlDatabase Maintenance() {
  static const QString name = QStringLiteral("quelvo-test-pg-maintenance");
  if (QSqlDatabase::contains(name)) return QSqlDatabase::database(name);
  const TPgAddress a = PgAddress();
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
  db.setHostName(a.host);
  db.setPort(a.port);
  db.setUserName(a.user);
  db.setPassword(a.password);
  db.setDatabaseName(a.database);
  if (!db.open())
    throw std::runtime_error("cannot reach the PostgreSQL cluster of QUELVO_TEST_PG: " + db.lastError().text().toStdString());
  return db;
}

void Exec(QSqlDatabase db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql)) throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
}

bool DatabaseExists(const QString& name) {
  QSqlQuery q(Maintenance());
  q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
  q.addBindValue(name);
  if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
  return q.next();
}

TServerSettings PgSettings(const QString& database) {
  const TPgAddress a = PgAddress();
  TServerSettings s;
  s.driver = QStringLiteral("PGSQL");
  s.pgHost = a.host;
  s.pgPort = a.port;
  s.pgUser = a.user;
  s.pgPassword = a.password;
  s.pgDatabase = database;
  return s;
}

// Databases made by this process, dropped when the binary ends.
QStringList& MadeDatabases() {
  static QStringList* made = [] {
    auto* list = new QStringList;
    AtTestsEnd([list] {
      for (const QString& name : *list) {
        QSqlQuery q(Maintenance());
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
      }
      list->clear();
    });
    return list;
  }();
  return *made;
}

QString NewDatabaseName() {
  static QAtomicInt counter;
  return QStringLiteral("quelvo_t%1_%2_%3")
      .arg(getpid())
      .arg(counter.fetchAndAddRelaxed(1))
      .arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
}

// The demo template of the cluster, built once from db/ (named after the
// fingerprint of the built-in files, so a changed demo gets a new one). A
// lock of the cluster keeps two processes from building it at once; it is
// built under another name and renamed, so a half-built one is never copied.
QString DemoTemplate() {
  static const QString name = [] {
    const QString tpl = QStringLiteral("quelvo_demo_%1").arg(DemoFingerprint().left(16));
    QSqlDatabase db = Maintenance();
    Exec(db, QStringLiteral("SELECT pg_advisory_lock(727001)"));
    try {
      if (!DatabaseExists(tpl)) {
        const QString building = tpl + QStringLiteral("_b") + QString::number(getpid());
        Exec(db, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(building));
        Exec(db, QStringLiteral("CREATE DATABASE %1").arg(building));
        {
          TServerSettings s = PgSettings(building);
          s.createDemoData = true;  // no file store: the copies fill their own
          CreateEmbeddedServer(s).reset();
        }
        Exec(db, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, tpl));
      }
    } catch (...) {
      QSqlQuery(db).exec(QStringLiteral("SELECT pg_advisory_unlock(727001)"));
      throw;
    }
    Exec(db, QStringLiteral("SELECT pg_advisory_unlock(727001)"));
    return tpl;
  }();
  return name;
}

}  // namespace

TTestBackend TestBackend() {
  static const TTestBackend backend =
      qEnvironmentVariable("QUELVO_TEST_BACKEND").compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0
          ? TTestBackend::Postgres
          : TTestBackend::Sqlite;
  return backend;
}

TServerSettings FreshServerSettings(const QString& dir, bool demo) {
  TServerSettings s;
  if (TestBackend() == TTestBackend::Postgres) {
    const QString name = NewDatabaseName();
    if (demo) Exec(Maintenance(), QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, DemoTemplate()));
    else Exec(Maintenance(), QStringLiteral("CREATE DATABASE %1").arg(name));
    MadeDatabases() << name;
    s = PgSettings(name);
  } else {
    s.driver = QStringLiteral("SQLITE");
    s.databasePath = dir + QStringLiteral("/demo.sqlite");
  }
  s.fileStoreRoot = dir + QStringLiteral("/store");
  s.outboxDir = dir + QStringLiteral("/outbox");
  s.createDemoData = demo;
  s.createSchema = !demo;
  if (demo && TestBackend() == TTestBackend::Postgres) {
    // The copied database comes without the files the demo keeps in the store.
    const TFileStore store(s.fileStoreRoot);
    for (const TDemoStoredFile& f : DemoStoredFiles()) store.Store(f.serverPath, BuiltInFile(f.source));
  }
  return s;
}

QSqlDatabase OpenFixtureDatabase(const TServerSettings& settings, const QString& connectionName) {
  const bool pg = settings.driver.compare(QLatin1String("PGSQL"), Qt::CaseInsensitive) == 0;
  QSqlDatabase db = QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), connectionName);
  if (pg) {
    db.setHostName(settings.pgHost);
    db.setPort(settings.pgPort);
    db.setUserName(settings.pgUser);
    db.setPassword(settings.pgPassword);
    db.setDatabaseName(settings.pgDatabase);
  } else {
    db.setDatabaseName(settings.databasePath);
  }
  EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
  return db;
}

}  // namespace quelvo::test
