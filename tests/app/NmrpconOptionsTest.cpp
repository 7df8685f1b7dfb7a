// The command line's options: a mistyped option or a number outside its
// column's range is a wrong call (status 2, the message and the usage),
// never ignored or cut to fit; the rich-text commands read regular files
// only.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include "common/TestSupport.h"

using quelvo::test::RunNmrpcon;
using quelvo::test::TNmrpconRun;

TEST(NmrpconOptions, UnknownOptionsAndOutOfRangeNumbersAreWrongCalls) {
  const QString rtf = quelvo::test::SourcePath(QStringLiteral("tests/app/data/carta.rtf"));
  const QString out = QDir(quelvo::test::NewTempDir(QStringLiteral("opciones"))).filePath(QStringLiteral("salida"));
  const struct {
    const char* what;  // what used to happen
    QStringList args;
    const char* message;
  } cases[] = {
      {"merged template 1", {"merge", "--template", "65537", "--employee", "1", "--contract", "1"},
       "--template debe ser un número entero entre -32768 y 32767"},
      {"merged with company 1", {"merge", "--template", "1", "--employee", "1", "--contract", "1", "--company", "65537"},
       "--company debe ser un número entero entre -32768 y 32767"},
      {"read 12x as 12", {"merge", "--template", "12x", "--employee", "1", "--contract", "1"}, "--template debe ser"},
      {"took an infinite employee", {"merge", "--template", "1", "--employee", "inf", "--contract", "1"},
       "La identificación del empleado debe ser un número"},
      {"ignored", {"merge", "--template", "1", "--employee", "1", "--contract", "1", "--plantilla", "2"},
       "Opción desconocida: --plantilla"},
      {"ignored", {"demo", "--empresas", "2"}, "Opción desconocida: --empresas"},
      {"was refused with another text", {"demo", "--empresa", "70000"}, "--empresa debe ser un número entero"},
      {"ignored", {"excel", "libro.xlsx", "--conexiones"}, "Opción desconocida: --conexiones"},
      {"took a value for a flag", {"excel", "libro.xlsx", "--rtf=no"}, "La opción --rtf no lleva valor"},
      {"ignored", {"rtf", "pdf", rtf, out, "--margenes", "1,1,1,1"}, "Opción desconocida: --margenes"},
      {"ignored", {"sql", "SELECT 1", "--proveedr", "DtsPX"}, "Opción desconocida: --proveedr"},
      {"was refused with another text", {"sql", "SELECT 1", "--pg", "host:70000/base"}, "El puerto de --pg debe ser"},
      {"ignored", {"archivos", "--todos"}, "Opción desconocida: --todos"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString() + " (" + c.what + ")");
    const TNmrpconRun r = RunNmrpcon(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.output.isEmpty()) << r.output.toStdString();
    EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.message))) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains(QStringLiteral("Uso: nmrpcon ") + c.args.first())) << r.errors.toStdString();
  }
  EXPECT_FALSE(QFile::exists(out));
}

TEST(NmrpconOptions, RichTextCommandsReadRegularFilesOnly) {
  // /dev/zero was read until memory ran out; a named pipe made "normalize"
  // wait for ever for a writer.
  const QString folder = quelvo::test::NewTempDir(QStringLiteral("rtf"));
  const QString fifo = QDir(folder).filePath(QStringLiteral("tubo.rtf"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString out = QDir(folder).filePath(QStringLiteral("salida"));
  const struct {
    QStringList args;
    QString message;
  } cases[] = {
      {{"rtf", "pdf", "/dev/zero", out}, "No se puede leer el archivo \"/dev/zero\": No es un archivo regular"},
      {{"rtf", "normalize", fifo, out}, "No se puede leer el archivo \"" + fifo + "\": No es un archivo regular"},
      {{"rtf", "pdf", folder, out}, "No se puede leer el archivo \"" + folder + "\": La ruta es una carpeta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const TNmrpconRun r = RunNmrpcon(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errors.contains(c.message)) << r.errors.toStdString();
  }
  EXPECT_FALSE(QFile::exists(out));
}

// A run on the embedded server starts without the network client and the
// libraries it needs (gRPC, Protocol Buffers, TLS): loading them made the
// dynamic linker most of the start of every run.
TEST(NmrpconOptions, ARunOnTheEmbeddedServerLoadsNoNetworkClient) {
  qputenv("LD_DEBUG", "files");
  const TNmrpconRun r = RunNmrpcon({"--help"});
  qunsetenv("LD_DEBUG");
  ASSERT_TRUE(r.errors.contains("libQt6Core")) << "the dynamic linker tells what it loads";
  EXPECT_FALSE(r.errors.contains("libquelvo_net")) << r.errors.toStdString();
  EXPECT_FALSE(r.errors.contains("libgrpc")) << r.errors.toStdString();
}
