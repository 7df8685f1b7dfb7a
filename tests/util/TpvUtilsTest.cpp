#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "Print.h"
#include "common/TestSupport.h"
#include "util/Errors.h"
#include "util/Paths.h"
#include "util/TpvUtils.h"

using namespace quelvo;
using quelvo::test::NewTempDir;
using quelvo::test::ReadFileBytes;

namespace {

TEST(TextoFechaHora, WritesTheThreeFormsInUse) {
  const TDateTime t = EncodeDateTime(2024, 3, 5, 8, 7, 6);
  EXPECT_EQ(TextoFechaHora(t, true, true), "2024-03-05 08:07:06");
  EXPECT_EQ(TextoFechaHora(t, true, false), "08:07:06");
  EXPECT_EQ(TextoFechaHora(t, false, true), "20240305080706");
  EXPECT_EQ(TextoFechaHora(t, false, false), "080706");
  // milliseconds are dropped, never carried into the seconds
  EXPECT_EQ(TextoFechaHora(EncodeDateTime(1999, 12, 31, 23, 59, 59, 999), false, true), "19991231235959");
  EXPECT_EQ(TextoFechaHora(EncodeDate(5, 1, 2), false, true), "50102000000");
}

TEST(TiempoTranscurrido, GivesTheTimeOfDayOfTheDifference) {
  const TDateTime d = EncodeDate(2024, 3, 5);
  EXPECT_EQ(TiempoTranscurrido(d + EncodeTime(10, 0, 0, 0), d + EncodeTime(11, 2, 3, 0)), "1:02:03");
  EXPECT_EQ(TiempoTranscurrido(d, d + 26.0 / 24), "2:00:00");
  EXPECT_EQ(TiempoTranscurrido(d, d + EncodeTime(0, 0, 59, 0)), "0:00:59");
  EXPECT_EQ(TiempoTranscurrido(d, d), "");
  EXPECT_EQ(TiempoTranscurrido(0, 0), "");
  EXPECT_EQ(TiempoTranscurrido(d, d + 1 + EncodeTime(0, 0, 3, 0)), "0:00:03");
}

TEST(TextFilling, ZerosLeftFillAndShortening) {
  EXPECT_EQ(RellenarCeros("7", 2), "07");
  EXPECT_EQ(RellenarCeros("123", 2), "123");
  EXPECT_EQ(RellenarIzquierda("12345", 3, '0'), "345");
  EXPECT_EQ(RellenarIzquierda("7", 3, ' '), "  7");
  EXPECT_EQ(RellenarIzquierda("7", 0, ' '), "");
  EXPECT_EQ(RellenarIzquierda("7", -2, ' '), "");

  const QString seventeen = "ABCDEFGHIJKLMNOPQ";
  EXPECT_EQ(RecortarTexto(seventeen, 10), "ABCDEFG...");
  EXPECT_EQ(RecortarTexto("ABCDEFGHIJ", 10), "ABCDEFGHIJ");
  EXPECT_EQ(RecortarTexto("ABCDE", 3), "...");
  EXPECT_EQ(RecortarTexto("ABCDE", 2), "AB");
  EXPECT_EQ(RecortarTexto("ABCDE", 0), "");
  const QString longText(5000, 'x');
  const QString cut = RecortarTextoLog(longText);
  EXPECT_EQ(cut.size(), 4000);
  EXPECT_TRUE(cut.endsWith("x..."));
  // a cut never splits a surrogate pair
  const QString emoji = QString::fromUtf8("ab\xF0\x9F\x98\x80zzzz");  // a b U+1F600 z z z z
  EXPECT_EQ(RecortarTexto(emoji, 6), "ab...");
}

TEST(VariantTests, EmptinessAndArrayLength) {
  EXPECT_TRUE(EsVacio(VarEmpty()));
  EXPECT_TRUE(EsVacio(VarNull()));
  EXPECT_TRUE(EsVacio(QVariant::fromValue<QObject*>(nullptr)));
  EXPECT_FALSE(EsVacio(QVariant(0)));
  EXPECT_FALSE(EsVacio(QVariant(QString())));
  EXPECT_EQ(LongitudArreglo(VarNull()), 0);
  EXPECT_EQ(LongitudArreglo(VarEmpty()), 0);
  EXPECT_EQ(LongitudArreglo(QVariant(5)), 0);
  EXPECT_EQ(LongitudArreglo(QVariant(QStringLiteral("abc"))), 0);
  EXPECT_EQ(LongitudArreglo(VarFromArray({1, 2, 3, 4, 5})), 5);
  EXPECT_EQ(LongitudArreglo(QVariant(QByteArray("abc"))), 3);
  EXPECT_FALSE(TieneElementos(VarFromArray({})));
  EXPECT_TRUE(TieneElementos(VarFromArray({VarEmpty()})));
}

TEST(TextoEnLista, TrimsAndIgnoresCase) {
  EXPECT_TRUE(TextoEnLista(" nom_empl ", {"COD_EMPL", "NOM_EMPL"}));
  EXPECT_TRUE(TextoEnLista("cod_empl", {"\tCOD_EMPL\r\n"}));
  EXPECT_FALSE(TextoEnLista("NOM", {"COD_EMPL", "NOM_EMPL"}));
  EXPECT_FALSE(TextoEnLista("x", {}));
}

TEST(NormalizarRuta, CollapsesDoubledSeparatorsButKeepsANetworkLead) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"C:\\Datos\\\\Quelvo\\\\Tmp\\\\x.txt", "C:/Datos/Quelvo/Tmp/x.txt"},
                        Case{"\\\\srv\\\\docs\\\\a.rtf", "//srv/docs/a.rtf"},
                        Case{"/home/u//data//x.txt", "/home/u/data/x.txt"},
                        Case{"  /home/u/ x.txt", "/home/u/ x.txt"},
                        Case{"/home/u/Datos", "/home/u/Datos"}, Case{"x.txt", "/x.txt"},
                        Case{"/tmp/dir/", "/tmp/dir/"}})
    EXPECT_EQ(NormalizarRuta(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SuiteFolders, LieUnderTheLocalDataFolderAndAreCreated) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  ASSERT_TRUE(data.startsWith(quelvo::test::TempRoot()));
  EXPECT_EQ(CarpetaEspecial(kCsidlLocalAppData), data);
  EXPECT_EQ(CarpetaEspecial(12345), "");
  const QString tmp = RutaLocalSuite("\\Tmp\\", true);
  EXPECT_EQ(tmp, data + "/Pentavox/Quelvo/Tmp/");
  EXPECT_TRUE(QFileInfo(tmp).isDir());
  EXPECT_EQ(RutaLocalSuite("QNmRpcon\\", false), data + "/Pentavox/Quelvo/QNmRpcon/");
  const QString log = RutaDatosLocales("\\Pentavox\\Quelvo\\Tmp\\QNmRpcon\\MailLog.txt", true);
  EXPECT_EQ(log, data + "/Pentavox/Quelvo/Tmp/QNmRpcon/MailLog.txt");
  EXPECT_TRUE(QFileInfo(data + "/Pentavox/Quelvo/Tmp/QNmRpcon").isDir());
  EXPECT_FALSE(QFileInfo(log).exists());  // the file itself is left alone
  for (const QString& folder : {CarpetaTemporal(), CarpetaTrabajoLog(), CarpetaTrabajoModulo(),
                                CarpetaTemporalModulo(), CarpetaCorreoPdf()}) {
    EXPECT_TRUE(folder.startsWith(data + "/Pentavox/Quelvo/")) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
  }
  EXPECT_EQ(CarpetaCorreoPdf(), data + "/Pentavox/Quelvo/Tmp/QNmRpcon/Cli/");
  EXPECT_EQ(RutaBitacoraCorreo(), log);
  // an unknown special folder creates nothing
  EXPECT_EQ(RutaCarpetaEspecial(12345, "quelvo-nowhere/", true), "/quelvo-nowhere/");
  EXPECT_FALSE(QFileInfo("/quelvo-nowhere").exists());
}

TEST(GuardarTexto, WritesUtf8LinesWithCrLfAfterABom) {
  const QString path = GuardarTexto("uno\ndos\r\ntres\rcuatro ñ\n", "a.txt");
  EXPECT_EQ(path, CarpetaTemporal() + "a.txt");
  EXPECT_EQ(ReadFileBytes(path), QByteArray("\xEF\xBB\xBFuno\r\ndos\r\ntres\r\ncuatro \xC3\xB1\r\n"));
  // replaces an earlier, longer file; a folder that is missing is created
  const QString dir = NewTempDir("gt");
  const QString other = GuardarTexto("x", dir + "/new//sub/b.txt");
  EXPECT_EQ(other, dir + "/new/sub/b.txt");
  EXPECT_EQ(ReadFileBytes(other), QByteArray("\xEF\xBB\xBFx\r\n"));
  EXPECT_EQ(ReadFileBytes(GuardarTexto("", other)), QByteArray("\xEF\xBB\xBF"));
  EXPECT_EQ(ReadFileBytes(GuardarTexto("\n\n", other)), QByteArray("\xEF\xBB\xBF\r\n\r\n"));
}

TEST(GuardarTexto, AFileThatCannotBeWrittenRaises) {
  const QString dir = NewTempDir("gt");
  QFile blocker(dir + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_THROW(GuardarTexto("x", dir + "/file/inside.txt"), EFileError);
  QDir().mkpath(dir + "/adir");
  EXPECT_THROW(GuardarTexto("x", dir + "/adir"), EFileError);
}

TEST(AbrirArchivo, RecordsRequestsInTestsAndIgnoresMissingFiles) {
  ASSERT_EQ(qEnvironmentVariable("QUELVO_OPEN_FILES"), "record");
  OlvidarArchivosAbiertos();
  const QString path = GuardarTexto("x", "open-me.txt");
  AbrirArchivo(path);
  AbrirArchivoTexto(path);
  AbrirArchivo(path + ".missing");
  auto opened = ArchivosAbiertos();
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0].ruta, path);
  EXPECT_FALSE(opened[0].comoTexto);
  EXPECT_TRUE(opened[1].comoTexto);
  qputenv("QUELVO_OPEN_FILES", "off");
  AbrirArchivo(path);
  qputenv("QUELVO_OPEN_FILES", "record");
  EXPECT_EQ(ArchivosAbiertos().size(), 2);
  OlvidarArchivosAbiertos();
}

TEST(CrearArchivoUnico, CreatesDistinctFilesExclusively) {
  const QString dir = NewTempDir("uniq");
  QSet<QString> names;
  for (int i = 0; i < 50; ++i) {
    const QString path = CrearArchivoUnico(dir, "Rpt", ".rtf");
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("Rpt"));
    EXPECT_TRUE(path.endsWith(".rtf"));
    names.insert(path);
  }
  EXPECT_EQ(names.size(), 50);
  QFile blocker(dir + "/nofolder");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_THROW(CrearArchivoUnico(dir + "/nofolder", "x", ".tmp"), EFileError);
}

TEST(NombreArchivoSeguro, KeepsOnlySafeCharacters) {
  EXPECT_EQ(NombreArchivoSeguro("Contrato_123-PEÑA.pdf"), "Contrato_123-PEÑA.pdf");
  EXPECT_EQ(NombreArchivoSeguro("../../etc/passwd"), ".._.._etc_passwd");
  EXPECT_EQ(NombreArchivoSeguro("a b/c\\d:e*"), "a_b_c_d_e_");
  EXPECT_EQ(NombreArchivoSeguro(".."), "_");
  EXPECT_EQ(NombreArchivoSeguro(""), "_");
}

}  // namespace
