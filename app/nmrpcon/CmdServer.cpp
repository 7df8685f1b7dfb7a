// nmrpcon sql: runs a query through the embedded application server, as a
// client's provider open does, and prints the rows; nmrpcon archivos lists
// the files the demo data set puts into the server's file store.
#include <QFileInfo>
#include <QProcessEnvironment>

#include "Commands.h"
#include "SessionServer.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"
#include "host/Session.h"

namespace {

using namespace quelvo;

QString TypeName(TFieldType t) {
  switch (t) {
    case TFieldType::ftSmallint: return "int16";
    case TFieldType::ftInteger: return "int32";
    case TFieldType::ftLargeint: return "int64";
    case TFieldType::ftFloat: return "float";
    case TFieldType::ftDateTime: return "date-time";
    case TFieldType::ftString: return "text";
    case TFieldType::ftFixedChar: return "char";
    case TFieldType::ftMemo: return "memo";
    case TFieldType::ftBlob: return "blob";
    case TFieldType::ftBoolean: return "boolean";
  }
  return "?";
}

// Support queries are bounded: a statement that runs away (a recursive
// query without end) stops with a message instead of filling the memory.
constexpr int kSupportRowLimit = 100000;
constexpr int kSupportTimeLimitMs = 60000;

TServerSettings SettingsFrom(const nmrpcon::Args& args) {
  TServerSettings s = DemoServerSettings();
  s.queryRowLimit = kSupportRowLimit;
  s.queryTimeLimitMs = kSupportTimeLimitMs;
  if (args.Has("base")) {
    s.databasePath = QFileInfo(args.Option("base")).absoluteFilePath();
    s.createDemoData = false;
  }
  if (args.Has("pg")) {
    // HOST[:PUERTO]/BASE; the password, if any, comes from the environment,
    // as the host program takes it: QUELVO_PGPASSWORD, else PGPASSWORD.
    const QString target = args.Option("pg");
    const int slash = target.lastIndexOf('/');
    if (slash < 0) throw nmrpcon::UsageError("--pg espera HOST[:PUERTO]/BASE");
    QString host = target.left(slash);
    s.driver = "PGSQL";
    s.pgDatabase = target.mid(slash + 1);
    const int colon = host.lastIndexOf(':');
    if (colon > 0) {
      s.pgPort = int(nmrpcon::ParseInteger(host.mid(colon + 1), QStringLiteral("El puerto de --pg"), 1, 65535));
      host = host.left(colon);
    }
    s.pgHost = host;
    s.pgUser = args.Option("usuario");
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QUELVO_PGPASSWORD", "PGPASSWORD"}) {
      if (env.contains(QString::fromLatin1(name))) {
        s.pgPassword = env.value(QString::fromLatin1(name));
        break;
      }
    }
    s.createDemoData = args.Has("demo");
  }
  return s;
}

int RunSql(const QStringList& raw) {
  const nmrpcon::Args args = nmrpcon::ParseArgs(raw, {"base", "pg", "usuario", "proveedor"}, {"demo"});
  if (args.positional.size() != 1) throw nmrpcon::UsageError("Se espera una sentencia SELECT");
  // Through the network server when one is named (nmrpcon --servidor).
  auto server = SessionRemoteServer().address.isEmpty() ? CreateEmbeddedServer(SettingsFrom(args))
                                                        : LoadedRemoteServer(SessionRemoteServer());
  const TServerResult r =
      server->OpenProvider(args.Option("proveedor", "DtsPTemporal"), args.positional[0], {});
  QStringList head;
  for (const TServerField& f : r.fields)
    head << QStringLiteral("%1 (%2%3)").arg(f.name, TypeName(f.type), f.size ? QStringLiteral(" %1").arg(f.size) : QString());
  nmrpcon::PrintLine(head.join(" | "));
  for (const auto& row : r.rows) {
    QStringList cells;
    for (const Variant& v : row) {
      if (VarIsNull(v)) cells << "NULL";
      else if (v.metaType().id() == QMetaType::QByteArray) cells << QStringLiteral("<%1 bytes>").arg(v.toByteArray().size());
      else cells << VarToStr(v);
    }
    nmrpcon::PrintLine(cells.join(" | "));
  }
  nmrpcon::PrintLine(QStringLiteral("%1 filas").arg(r.rows.size()));
  return 0;
}

int RunFiles(const QStringList& raw) {
  const nmrpcon::Args args = nmrpcon::ParseArgs(raw, {}, {});
  if (!args.positional.isEmpty()) throw nmrpcon::UsageError("Argumento inesperado");
  for (const TDemoStoredFile& f : DemoStoredFiles()) nmrpcon::PrintLine(f.serverPath + "  <-  " + f.source);
  return 0;
}

}  // namespace

NMRPCON_COMMAND("sql", "sql \"SELECT ...\" [--base ARCHIVO.sqlite | --pg HOST[:PUERTO]/BASE --usuario U [--demo]] [--proveedor DtsPX]   consulta por el servidor embebido (clave de PostgreSQL en QUELVO_PGPASSWORD o PGPASSWORD)", RunSql);
NMRPCON_COMMAND("archivos", "archivos   lista los archivos de demostración del almacén del servidor", RunFiles);
