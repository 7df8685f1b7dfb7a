#include "TestSupport.h"

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <cerrno>
#include <cstring>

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
#include <vector>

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

namespace {
std::vector<std::function<void()>>& EndWork() {
  static std::vector<std::function<void()>> work;
  return work;
}
}  // namespace

void AtTestsEnd(std::function<void()> work) { EndWork().push_back(std::move(work)); }

void RunAtTestsEnd() {
  for (auto& work : EndWork()) work();
  EndWork().clear();
}

bool MissingToolIsFailure() { return qEnvironmentVariable("CI").trimmed().compare("true", Qt::CaseInsensitive) == 0; }

TSmallFileSystem::TSmallFileSystem(qint64 bytes, bool readOnly) {
  mPath = NewTempDir(QStringLiteral("fs"));
  const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
  if (::mount("tmpfs", mPath.toLocal8Bit().constData(), "tmpfs", readOnly ? MS_RDONLY : 0, options.constData()) != 0) {
    mWhy = QString::fromLocal8Bit(std::strerror(errno));
    return;
  }
  mMounted = true;
}

TSmallFileSystem::~TSmallFileSystem() {
  if (mMounted) ::umount2(mPath.toLocal8Bit().constData(), MNT_DETACH);
}

void TSmallFileSystem::Fill(qint64 leaveBytes) {
  QFile f(mPath + QStringLiteral("/.relleno"));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
  auto available = [&] {
    struct statvfs st;
    return ::statvfs(mPath.toLocal8Bit().constData(), &st) == 0 ? qint64(st.f_bavail) * qint64(st.f_frsize) : 0;
  };
  const QByteArray block(4096, 'x');
  while (available() > leaveBytes + block.size() && f.write(block) == block.size()) {
  }
  if (leaveBytes > 0) return;
  // What is left is less than a block: filled byte by byte.
  while (f.write("x", 1) == 1) {
  }
}

bool TSmallFileSystem::SetReadOnly(bool readOnly) {
  if (!mMounted) return false;
  return ::mount("tmpfs", mPath.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
}

}  // namespace quelvo::test
