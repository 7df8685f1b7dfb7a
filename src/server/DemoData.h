#pragma once
// The schema and the demo data set of the embedded server, built into the
// server library from db/ and demo/ of the source tree.
//
// db/schema.sql holds every table, written once for SQLite and PostgreSQL
// (the one type spelled differently, BLOB, becomes BYTEA on PostgreSQL).
// db/demo/ holds the demo data set, applied in file-name order:
//   NN-name.sql    statements separated by ";" (dates as 'YYYY-MM-DD HH:MM:SS')
//   NN-name.load   lines of " | "-separated fields:
//                    file | TABLE.COLUMN | demo/path | WHERE condition
//                       sets the column of the rows matching the condition to
//                       the file's content (bytes for BLOB columns, text else)
//                    store | demo/path | server path
//                       copies the file into the server's file store
//                  empty lines and lines starting with "#" are skipped.
// Other owners may add their own NN-*.sql / NN-*.load files.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "server/SqlDialect.h"

namespace quelvo {

class TSqlSession;
class TFileStore;
struct TColumnType;

// The schema script for a backend.
QString SchemaScript(TSqlBackend backend);

// The column types of the schema by upper-case column name (only the names
// that every table declares alike).
QHash<QString, TColumnType> SchemaColumns();

// Demo data files (paths relative to the source tree, "db/demo/10-...sql"),
// in the order they are applied.
QStringList DemoDataFiles();

// The bytes of a built-in file named by its source-tree path
// ("demo/templates/contrato.rtf"); raises EServerError when absent.
QByteArray BuiltInFile(const QString& sourcePath);

struct TDemoStoredFile {
  QString source;      // source-tree path of the file ("demo/pictures/logo.png")
  QString serverPath;  // where the demo puts it in the file store
};

// The files the demo data set puts into the server's file store.
QVector<TDemoStoredFile> DemoStoredFiles();

// A fingerprint of the built-in schema and demo files. A demo database keeps
// the fingerprint it was built from (table SV_DEMO), so that a demo built
// from older files is built again.
QString DemoFingerprint();

// Creates the demo data in an empty schema and fills the file store.
void LoadDemoData(TSqlSession& session, const TFileStore& store);

}  // namespace quelvo
