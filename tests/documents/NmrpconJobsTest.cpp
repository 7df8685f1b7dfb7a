// nmrpcon run --jobs: a batch in several workers writes the same files, with
// the same text, and prints the same lines as one worker.
#include <QDir>

#include "RunFixture.h"

namespace quelvo::test {
namespace {

class NmrpconJobsTest : public RunFixture {};

// A run's output with its folder written as "<salida>", so runs into two
// folders compare line by line.
QStringList Lines(const QString& text, const QString& folder) {
  QString t = text;
  t.replace(QDir(folder).absolutePath(), QStringLiteral("<salida>"));
  return t.split('\n', Qt::SkipEmptyParts);
}

TEST_F(NmrpconJobsTest, FourWorkersWriteTheFilesTextsAndLinesOfOne) {
  struct TCase {
    QStringList args;
    const char* output;  // --pdf, --rtf or --pdf-all
  };
  const TCase cases[] = {
      {{"--template", "1", "--company", "2"}, "--pdf"},
      {{"--template", "4", "--company", "2", "--notices", "2"}, "--pdf"},
      {{"--template", "10"}, "--rtf"},
      {{"--template", "11", "--addressee", "señores"}, "--pdf-all"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE((c.args.join(' ') + " " + c.output).toStdString());
    const bool all = QLatin1String(c.output) == QLatin1String("--pdf-all");
    QString folder[2];
    TNmrpconRun run[2];
    const char* jobs[2] = {"1", "4"};
    for (int k = 0; k < 2; ++k) {
      folder[k] = NewTempDir("jobs") + "/salida";
      const QString target = all ? folder[k] + "/todo.pdf" : folder[k];
      if (all) QDir().mkpath(folder[k]);
      run[k] = RunNmrpcon(QStringList{"run"} + c.args + QStringList{c.output, target, "--jobs", jobs[k]});
      ASSERT_EQ(run[k].exitCode, 0) << run[k].errors.toStdString();
    }
    EXPECT_EQ(Lines(run[1].output, folder[1]), Lines(run[0].output, folder[0]));
    EXPECT_EQ(Lines(run[1].errors, folder[1]), Lines(run[0].errors, folder[0]));
    const QStringList files = QDir(folder[0]).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(QDir(folder[1]).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files)
        << "nothing of the workers is left behind";
    ASSERT_GE(files.size(), all ? 1 : 2);
    for (const QString& f : files) {
      if (f.endsWith(".pdf")) {
        const QString text = PdfText(folder[0] + "/" + f);
        EXPECT_FALSE(text.trimmed().isEmpty()) << f.toStdString();
        EXPECT_EQ(PdfText(folder[1] + "/" + f), text) << f.toStdString();
      } else {
        EXPECT_EQ(ReadFileBytes(folder[1] + "/" + f), ReadFileBytes(folder[0] + "/" + f)) << f.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace quelvo::test
