#pragma once
// What the fuzz targets share: Qt started once (offscreen), a reused input
// file in a private folder for the readers that take a path, and the report
// of a finding (printed, then abort, which libFuzzer records as a crash).
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace quelvo::fuzz {

// A GUI application when the code under test lays out text (fonts), a core
// one otherwise.
inline void StartQt(bool gui) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  if (gui)
    new QGuiApplication(argc, argv);
  else
    new QCoreApplication(argc, argv);
}

// Writes data to the target's input file (one per process, replaced on each
// run) and returns its path.
inline QString InputFile(const QByteArray& data, const QString& name) {
  static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/quelvo-fuzz-XXXXXX"));
  const QString path = folder.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
    std::fprintf(stderr, "cannot write the fuzz input %s\n", qPrintable(path));
    std::abort();
  }
  return path;
}

// A broken rule: what was expected and what came, then abort.
[[noreturn]] inline void Finding(const char* rule, const QString& detail = QString()) {
  std::fprintf(stderr, "FINDING: %s\n%s\n", rule, detail.toUtf8().constData());
  std::abort();
}

}  // namespace quelvo::fuzz
