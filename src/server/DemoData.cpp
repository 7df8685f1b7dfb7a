#include "server/DemoData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "host/AppServer.h"
#include "server/FileStore.h"
#include "server/SqlSession.h"

// The data files are compiled in as Qt resources below ":/quelvo/".
static void InitServerResources() { Q_INIT_RESOURCE(quelvo_server_data); }

namespace quelvo {

namespace {

const QString kResourceRoot = QStringLiteral(":/quelvo/");

void EnsureResources() {
  static const bool done = [] {
    InitServerResources();
    return true;
  }();
  (void)done;
}

QString ReadText(const QString& sourcePath) { return QString::fromUtf8(BuiltInFile(sourcePath)); }

struct TLoadLine {
  QString kind;
  QStringList fields;
  QString origin;  // file and line, for messages
};

QVector<TLoadLine> ReadLoadFile(const QString& sourcePath) {
  QVector<TLoadLine> out;
  const QStringList lines = ReadText(sourcePath).split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    QStringList fields = line.split(QStringLiteral(" | "));
    for (QString& f : fields) f = f.trimmed();
    TLoadLine l;
    l.kind = fields.takeFirst().toLower();
    l.fields = fields;
    l.origin = QStringLiteral("%1:%2").arg(sourcePath).arg(i + 1);
    out.push_back(l);
  }
  return out;
}

}  // namespace

QByteArray BuiltInFile(const QString& sourcePath) {
  EnsureResources();
  QFile f(kResourceRoot + sourcePath);
  if (!f.open(QIODevice::ReadOnly))
    throw EServerError(QStringLiteral("Falta el archivo de datos del servidor \"%1\"").arg(sourcePath));
  return f.readAll();
}

QString SchemaScript(TSqlBackend backend) {
  QString script = ReadText(QStringLiteral("db/schema.sql"));
  if (backend == TSqlBackend::Postgres) {
    static const QRegularExpression blob(QStringLiteral("\\bBLOB\\b"));
    script.replace(blob, QStringLiteral("BYTEA"));
  }
  return script;
}

QHash<QString, TColumnType> SchemaColumns() {
  static const QHash<QString, TColumnType> columns = [] {
    QHash<QString, TColumnType> map;
    QSet<QString> conflicting;
    static const QRegularExpression tableRe(QStringLiteral("CREATE\\s+TABLE\\s+(\\w+)\\s*\\((.*?)\\)\\s*;"),
                                            QRegularExpression::DotMatchesEverythingOption |
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression colRe(QStringLiteral("^\\s*(\\w+)\\s+([A-Za-z]+(?:\\s+PRECISION)?(?:\\s*\\(\\s*\\d+\\s*\\))?)"));
    QString script = ReadText(QStringLiteral("db/schema.sql"));
    script.remove(QRegularExpression(QStringLiteral("--[^\\n]*")));
    auto it = tableRe.globalMatch(script);
    while (it.hasNext()) {
      const auto m = it.next();
      for (const QString& line : m.captured(2).split('\n')) {
        const auto c = colRe.match(line);
        if (!c.hasMatch()) continue;
        const QString name = c.captured(1).toUpper();
        if (name == "PRIMARY" || name == "UNIQUE" || name == "CONSTRAINT" || name == "FOREIGN") continue;
        const TColumnType t = ColumnTypeFromDeclaration(c.captured(2));
        if (map.contains(name)) {
          const TColumnType& old = map[name];
          if (old.type != t.type || old.size != t.size) conflicting.insert(name);
        } else {
          map.insert(name, t);
        }
      }
    }
    for (const QString& name : conflicting) map.remove(name);
    return map;
  }();
  return columns;
}

QStringList DemoDataFiles() {
  EnsureResources();
  QStringList names = QDir(kResourceRoot + "db/demo").entryList(QDir::Files, QDir::Name);
  QStringList out;
  static const QRegularExpression re(QStringLiteral("^\\d+-.*\\.(sql|load)$"), QRegularExpression::CaseInsensitiveOption);
  for (const QString& n : names)
    if (re.match(n).hasMatch()) out << QStringLiteral("db/demo/") + n;
  return out;
}

QVector<TDemoStoredFile> DemoStoredFiles() {
  QVector<TDemoStoredFile> out;
  for (const QString& file : DemoDataFiles()) {
    if (!file.endsWith(".load", Qt::CaseInsensitive)) continue;
    for (const TLoadLine& l : ReadLoadFile(file))
      if (l.kind == "store" && l.fields.size() == 2) out.push_back({l.fields[0], l.fields[1]});
  }
  return out;
}

QString DemoFingerprint() {
  EnsureResources();
  QStringList files;
  QDirIterator it(kResourceRoot, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files.sort();
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (const QString& f : files) {
    QFile file(f);
    if (!file.open(QIODevice::ReadOnly)) continue;
    hash.addData(f.toUtf8());
    hash.addData(file.readAll());
  }
  return QString::fromLatin1(hash.result().toHex());
}

void LoadDemoData(TSqlSession& session, const TFileStore& store) {
  const QHash<QString, TColumnType> columns = SchemaColumns();
  for (const QString& file : DemoDataFiles()) {
    if (file.endsWith(".sql", Qt::CaseInsensitive)) {
      try {
        session.RunScript(ReadText(file));
      } catch (const EServerError& e) {
        throw EServerError(QStringLiteral("Error al cargar los datos de demostración (%1): %2").arg(file, e.Message()));
      }
      continue;
    }
    for (const TLoadLine& l : ReadLoadFile(file)) {
      if (l.kind == "file" && l.fields.size() == 3) {
        const QStringList target = l.fields[0].split('.');
        static const QRegularExpression ident(QStringLiteral("^\\w+$"));
        if (target.size() != 2 || !ident.match(target[0]).hasMatch() || !ident.match(target[1]).hasMatch())
          throw EServerError(QStringLiteral("Destino no válido en %1: %2").arg(l.origin, l.fields[0]));
        const QByteArray bytes = BuiltInFile(l.fields[1]);
        const bool blob = columns.value(target[1].toUpper()).type == TFieldType::ftBlob;
        TServerParams params{{QStringLiteral("P_CONTENIDO"),
                              blob ? Variant(bytes) : Variant(QString::fromUtf8(bytes)),
                              blob ? TFieldType::ftBlob : TFieldType::ftMemo}};
        const int n = session.Execute(QStringLiteral("UPDATE %1 SET %2 = :P_CONTENIDO WHERE %3")
                                          .arg(target[0], target[1], l.fields[2]),
                                      params);
        if (n < 1) throw EServerError(QStringLiteral("Ninguna fila corresponde a %1 (%2)").arg(l.origin, l.fields[2]));
      } else if (l.kind == "store" && l.fields.size() == 2) {
        if (!store.Root().isEmpty()) store.Store(l.fields[1], BuiltInFile(l.fields[0]));
      } else {
        throw EServerError(QStringLiteral("Línea no válida en %1").arg(l.origin));
      }
    }
  }
  session.RunScript(QStringLiteral("CREATE TABLE SV_DEMO (HUE_DEMO VARCHAR(64) NOT NULL)"));
  session.Execute(QStringLiteral("INSERT INTO SV_DEMO (HUE_DEMO) VALUES (:P_HUELLA)"),
                  {{QStringLiteral("P_HUELLA"), DemoFingerprint(), TFieldType::ftString}});
}

}  // namespace quelvo
