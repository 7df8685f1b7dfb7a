#include "ReportTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace quelvo::report::test {

bool HaveTool(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) {
    ADD_FAILURE() << program.toStdString() << " did not finish";
    return {};
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << " failed: "
                  << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString KeepArtifacts(const QString& folder, const QString& name) {
  const QString root = qEnvironmentVariable("QUELVO_ARTIFACTS");
  if (root.isEmpty()) return folder;
  const QString target = QDir(root).filePath(name);
  QDir().mkpath(target);
  for (const QString& f : QDir(folder).entryList(QDir::Files)) {
    QFile::remove(QDir(target).filePath(f));
    QFile::copy(QDir(folder).filePath(f), QDir(target).filePath(f));
  }
  return target;
}

}  // namespace quelvo::report::test
