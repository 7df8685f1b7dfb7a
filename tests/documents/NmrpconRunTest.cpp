// nmrpcon run end to end on the demo database: one PDF per contract named
// as the mail run names them, the whole run as one PDF, each contract's
// body as rich text, and the calls it refuses.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>

#include "RunFixture.h"
#include "util/Paths.h"

namespace quelvo::test {
namespace {

// Runs nmrpcon against the fixture's server and judges each run by its exit status, its messages
// and the files it leaves in a fresh temporary folder. PDFs are checked through their extracted
// text and RTF bodies through their raw bytes. The tests for wrong calls and for the held work
// folder also check that no file appears when none should. The work folder test starts the program
// through QProcess itself, because it has to look at the run while it is still waiting.
QString LastLine(const QString& text) { return text.trimmed().split('\n').last(); }

// Pages of the demo PDFs kept for a look, when the build asks for artifacts.
void KeepPages(const QString& pdf) {
  // Unset or empty, nothing is drawn and the tests behave the same.
  const QString root = qEnvironmentVariable("QUELVO_ARTIFACTS");
  if (root.isEmpty()) return;
  const QString dir = root + "/run";
  QDir().mkpath(dir);
  QProcess p;
  p.start("pdftoppm", {"-r", "60", "-png", pdf, dir + "/" + QFileInfo(QFileInfo(pdf).path()).fileName() + "-" +
                                                    QFileInfo(pdf).completeBaseName()});
  p.waitForFinished(60000);
}

class NmrpconRunTest : public RunFixture {
 protected:
  // nmrpcon on the fixture's server: through the network server when the
  // run goes through one, otherwise its own embedded demo database.
  static TNmrpconRun Run(const QStringList& args) { return RunNmrpcon(NmrpconServerOptions(*sServer) + args); }
};

TEST_F(NmrpconRunTest, PdfWritesOnePdfPerContractNamedAsTheMailRunNamesThem) {
  const QString dir = NewTempDir("pdf") + "/contratos";
  const TNmrpconRun r = Run({"run", "--template", "1", "--contract", "1005", "--contract", "1019", "--pdf", dir});
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  EXPECT_EQ(LastLine(r.output), "2 documentos escritos en " + QDir(dir).absolutePath() + "/");
  const QStringList files = FilesIn(dir);
  EXPECT_EQ(files, (QStringList{"QNmRpcon_1020456789_1005.pdf", "QNmRpcon_PAS-ES-987654_1019.pdf"}));
  // The per-document progress lines are expected among the errors, which leaves the summary as the
  // last line of the output.
  EXPECT_EQ(r.errors.count("Documento "), 2) << r.errors.toStdString();
  const QString first = PdfText(dir + "/QNmRpcon_1020456789_1005.pdf");
  EXPECT_TRUE(first.contains("OSORIO QUINTERO"));
  // Each file must hold its own contract alone, so the other employee's name may not turn up in
  // it.
  EXPECT_FALSE(first.contains("MORENO FERRER"));
  EXPECT_TRUE(PdfText(dir + "/QNmRpcon_PAS-ES-987654_1019.pdf").contains("MORENO FERRER"));
  for (const QString& f : files) {
    EXPECT_GE(PdfPages(dir + "/" + f), 1);
    KeepPages(dir + "/" + f);
  }
}

TEST_F(NmrpconRunTest, PdfAllWritesTheWholeRunAsOneDocument) {
  struct TCase {
    QStringList args;
    int documents;
    QStringList texts;
  };
  // Two selected contracts count as 2 documents even with --notices 2, which adds dates and not
  // documents. The addressee is given in lower case and must come out in capitals, accented
  // letters included: "señores peña" gives "SEÑORES PEÑA".
  const TCase cases[] = {
      {{"--template", "7", "--notices", "2", "--contract", "1006", "--contract", "1021"}, 2,
       {"RAMÍREZ HOYOS", "14/01/2027", "14/02/2030"}},
      {{"--template", "11", "--contract", "1002", "--addressee", "señores peña"}, 1,
       {"CERTIFICA A SEÑORES PEÑA QUE:"}},
      {{"--ficha", "--employee", "43567890"}, 1, {"FICHA DE INGRESO", "43567890"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const QString file = NewTempDir("all") + "/todo.pdf";
    const TNmrpconRun r = Run(QStringList{"run"} + c.args + QStringList{"--pdf-all", file});
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    // The prefix stops before the plural ending, so it fits both "1 documento" and "2 documentos".
    EXPECT_TRUE(LastLine(r.output).startsWith(QString::number(c.documents) + " documento")) << r.output.toStdString();
    const QString text = PdfText(file);
    for (const QString& t : c.texts) EXPECT_TRUE(text.contains(t)) << t.toStdString();
    KeepPages(file);
  }
}

TEST_F(NmrpconRunTest, RtfWritesEachContractsAssembledBody) {
  const QString dir = NewTempDir("rtf");
  // The two selections add up: --employee 43567890 brings in contract 1001, and --contract 1005
  // brings in that of another employee, hence two files.
  const TNmrpconRun r = Run({"run", "--template", "10", "--employee", "43567890", "--contract", "1005", "--rtf", dir});
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  const QStringList files = FilesIn(dir);
  EXPECT_EQ(files, (QStringList{"QNmRpcon_1020456789_1005.rtf", "QNmRpcon_43567890_1001.rtf"}));
  for (const QString& f : files) {
    const QByteArray body = ReadFileBytes(dir + "/" + f);
    EXPECT_TRUE(body.startsWith("{\\rtf")) << f.toStdString();
    EXPECT_TRUE(body.contains("\\pict")) << "the signature is embedded";
  }
}

// Used to happen: two runs at once in one account wrote and read the same
// work files, so a body could come out truncated or another employee's. A
// run now waits while another holds the work folder.
TEST_F(NmrpconRunTest, ARunWaitsWhileAnotherHoldsTheWorkFolder) {
  const QString folder = CarpetaTrabajoModulo();
  ASSERT_TRUE(QDir().mkpath(folder));
  // O_CLOEXEC matters here: a flock belongs to the open file description, so a child that
  // inherited this descriptor would keep the lock alive after the close below, and the run would
  // go on waiting.
  const int held = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const QString dir = NewTempDir("turno");
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child gets a runtime folder other than the test's own, and must wait for the work folder
  // all the same. The chmod gives it the owner-only mode that XDG asks of such a folder.
  env.insert("XDG_RUNTIME_DIR", NewTempDir("runtime"));
  ::chmod(QFile::encodeName(env.value("XDG_RUNTIME_DIR")).constData(), 0700);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(QUELVO_BINARY_DIR "/bin/nmrpcon"),
          NmrpconServerOptions(*sServer) + QStringList{"run", "--template", "10", "--contract", "1005", "--rtf", dir});
  // The body with its signature goes through the work files: the run waits.
  EXPECT_FALSE(p.waitForFinished(1500)) << p.readAllStandardError().toStdString();
  // Checked while the lock is still held: a waiting run may not have put even a partial file in
  // the output folder.
  EXPECT_TRUE(FilesIn(dir).isEmpty());
  ::close(held);
  // Closing the descriptor released the lock, so the run must now finish by itself.
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(FilesIn(dir), QStringList{"QNmRpcon_1020456789_1005.rtf"});
  EXPECT_TRUE(ReadFileBytes(dir + "/QNmRpcon_1020456789_1005.rtf").contains("\\pict"));
}

// Status 2 stands for a call refused for its options, and the usage text goes with it; status 1 is
// for a well-formed call that finds no template, contract or database to work on.
TEST_F(NmrpconRunTest, WrongCallsAndRunsThatCannotGoOnEndWithTheirStatus) {
  const QString dir = NewTempDir("bad");
  struct TCase {
    QStringList args;
    int exitCode;
    const char* message;
  };
  // Giving no output and giving two are refused with the same message, as exactly one is wanted.
  // The numeric cases sit at or past an edge, such as 0 for --jobs and --notices or -1 for
  // --company.
  const TCase cases[] = {
      {{"--template", "1"}, 2, "Indique una salida"},
      {{"--template", "1", "--ficha", "--pdf", dir}, 2, "Indique --template CODIGO o --ficha"},
      {{"--template", "1", "--pdf", dir, "--rtf", dir}, 2, "Indique una salida"},
      {{"--template", "1", "--font-size", "15", "--pdf", dir}, 2, "Tamaño de la fuente inválido"},
      {{"--template", "1", "--notices", "0", "--pdf", dir}, 2, "Número de fechas de prórroga inválido"},
      {{"--template", "1", "--jobs", "0", "--pdf", dir}, 2, "Número de trabajos inválido"},
      {{"--template", "1", "--company", "-1", "--pdf", dir}, 2, "Código de empresa inválido"},
      {{"--template", "1", "--employee", "12x", "--pdf", dir}, 2, "Identificación de empleado inválida"},
      {{"--template", "1", "--colour", "azul", "--pdf", dir}, 2, "Opción desconocida: --colour"},
      {{"--ficha", "--rtf", dir}, 2, "La ficha de ingreso no tiene cuerpo"},
      {{"--template", "11", "--addressee", "", "--pdf", dir}, 2, "Debe ingresar un nombre de Destinatario válido..."},
      {{"--template", "27", "--pdf", dir}, 1, "La plantilla 27 no existe para la empresa 1."},
      {{"--template", "1", "--contract", "C-99", "--pdf", dir}, 1, "No hay contratos que cumplan la selección"},
      {{"--template", "1", "--pdf", dir, "--database", dir + "/no.sqlite"}, 1, "No existe la base de datos"},
  };
  for (const TCase& c : cases) {
    const TNmrpconRun r = Run(QStringList{"run"} + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << r.errors.toStdString();
    // The expected texts are UTF-8 literals with accents, so they are decoded explicitly before
    // the comparison.
    EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.message))) << r.errors.toStdString();
    if (c.exitCode == 2) EXPECT_TRUE(r.errors.contains("Uso: nmrpcon run")) << r.errors.toStdString();
  }
  // The cases share one folder, so this single check after the loop covers them together.
  EXPECT_TRUE(FilesIn(dir).isEmpty());
}

}  // namespace
}  // namespace quelvo::test
