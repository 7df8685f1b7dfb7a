#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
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

QString CorpusPath(const QString& relative) {
  QString env = qEnvironmentVariable("QUELVO_CORPUS_DIR");
  if (!env.isEmpty()) return env + "/" + relative;
  return QStringLiteral(QUELVO_CORPUS_DIR "/") + relative;
}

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

}  // namespace quelvo::test
