#include "ReportTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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

namespace {

// The tool's standard output, and its error output after a marker line.
QString ToolOutput(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) return program + QStringLiteral(" did not finish\n");
  QString out = QString::fromUtf8(p.readAllStandardOutput());
  const QString errors = QString::fromUtf8(p.readAllStandardError());
  if (!errors.isEmpty() || p.exitCode() != 0)
    out += QStringLiteral("!!! %1 exit %2: %3\n").arg(program).arg(p.exitCode()).arg(errors);
  return out;
}

}  // namespace

QString PdfFacts(const QString& pdf) {
  QString facts = ToolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  facts += QStringLiteral("=== pdfinfo\n");
  static const QRegularExpression dated(QStringLiteral("^(CreationDate|ModDate|File size):"));
  for (const QString& line : ToolOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                     QStringLiteral("-l"), QStringLiteral("9999"), pdf})
                                 .split('\n'))
    if (!dated.match(line).hasMatch()) facts += line + '\n';
  facts += QStringLiteral("=== xmp\n");
  static const QRegularExpression date(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"));
  facts += ToolOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf}).replace(date, QStringLiteral("<fecha>"));
  facts += QStringLiteral("=== pdffonts\n");
  // name, type, encoding, emb, sub, uni, object, generation: the subset tag
  // and the object number are the file's own.
  static const QRegularExpression font(QStringLiteral("^(?:[A-Z]{6}\\+)?(.*\\S)\\s+\\d+\\s+\\d+\\s*$"));
  QStringList fonts;
  for (const QString& line : ToolOutput(QStringLiteral("pdffonts"), {pdf}).split('\n')) {
    const auto m = font.match(line);
    fonts << (m.hasMatch() ? m.captured(1).simplified() : line);
  }
  facts += fonts.join('\n') + '\n';
  facts += QStringLiteral("=== pdfimages\n");
  // page num type width height color comp bpc enc interp object generation x-ppi y-ppi size ratio
  for (const QString& line : ToolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split('\n')) {
    QStringList columns = line.simplified().split(' ');
    if (columns.size() == 16) columns.remove(10, 2);
    facts += columns.join(' ') + '\n';
  }
  return facts;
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
