#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <stdexcept>

namespace quelvo::test {

QString gTempRoot;  // set by TestMain before any test runs

QString TempRoot() { return gTempRoot; }

QString NewTempDir(const QString& hint) {
  QString path = gTempRoot + "/" + hint + "-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
  QDir().mkpath(path);
  return path;
}

QString SourcePath(const QString& relative) { return QStringLiteral(QUELVO_SOURCE_DIR "/") + relative; }

QString CorpusPath(const QString& relative) { return SourcePath(QStringLiteral("tests/data/corpus/") + relative); }

QByteArray ReadFileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read " + path).toStdString());
  return f.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error(("cannot write " + path).toStdString());
  f.write(data);
}

QByteArray ImageFileBytes(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

TNmrpconRun RunNmrpcon(const QStringList& args) {
  const QString program = QStringLiteral(QUELVO_BINARY_DIR "/bin/nmrpcon");
  TNmrpconRun r;
  if (!QFileInfo(program).isExecutable()) {
    ADD_FAILURE() << "nmrpcon is not built: " << program.toStdString();
    return r;
  }
  // A private runtime folder keeps Qt's start-up warnings off standard error.
  static QTemporaryDir runtime;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(30000)) {
    ADD_FAILURE() << "nmrpcon did not finish";
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.output = QString::fromUtf8(p.readAllStandardOutput());
  r.errors = QString::fromUtf8(p.readAllStandardError());
  return r;
}

bool RunSqlScript(QSqlDatabase& db, const QString& relativePath) {
  const QString script = QString::fromUtf8(ReadFileBytes(SourcePath(relativePath)));
  for (const QString& statement : script.split(QStringLiteral(";\n"))) {
    QString sql;
    for (const QString& line : statement.split('\n'))
      if (!line.trimmed().startsWith("--")) sql += line + '\n';
    if (sql.trimmed().isEmpty()) continue;
    QSqlQuery q(db);
    if (!q.exec(sql)) {
      ADD_FAILURE() << relativePath.toStdString() << ": " << q.lastError().text().toStdString() << "\n" << sql.toStdString();
      return false;
    }
  }
  return true;
}

}  // namespace quelvo::test
