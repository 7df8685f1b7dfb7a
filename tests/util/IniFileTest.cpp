#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Print.h"
#include "common/TestSupport.h"
#include "util/IniFile.h"

using namespace quelvo;
using quelvo::test::NewTempDir;
using quelvo::test::ReadFileBytes;
using quelvo::test::WriteFileBytes;

namespace {

TEST(IniFile, FindsSectionsAndKeysWithoutRegardToCase) {
  const QString path = NewTempDir("ini") + "/Textos.ini";
  WriteFileBytes(path,
                 "; comment line\r\n"
                 "stray=before any section\r\n"
                 "[FormatoFechaServidor]\r\n"
                 "  Formato =  yyyy-mm-dd hh:nn:ss  \r\n"
                 "[VERSION]\r\n"
                 "MSSQL=2019\r\n"
                 "Hex=0x1F\r\n"
                 "Dollar=$10\r\n"
                 "Bad=12a\r\n"
                 "Neg=-7\r\n"
                 "Quoted=\" spaced \"\r\n"
                 "Single='x'\r\n"
                 "Empty=\r\n"
                 "NoEquals\r\n"
                 "mssql=second one is ignored\r\n"
                 "[version]\r\n"
                 "Extra=joined\r\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("formatofechaservidor", "FORMATO"), "yyyy-mm-dd hh:nn:ss");
  EXPECT_EQ(ini.ReadString("Version", "mssql"), "2019");
  EXPECT_EQ(ini.ReadInteger("VERSION", "MSSQL", 65), 2019);
  EXPECT_EQ(ini.ReadInteger("VERSION", "Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("VERSION", "Dollar", 0), 16);
  EXPECT_EQ(ini.ReadInteger("VERSION", "Bad", 65), 65);
  EXPECT_EQ(ini.ReadInteger("VERSION", "Neg", 0), -7);
  EXPECT_EQ(ini.ReadInteger("VERSION", "Missing", 65), 65);
  EXPECT_EQ(ini.ReadString("VERSION", "Quoted"), " spaced ");
  EXPECT_EQ(ini.ReadString("VERSION", "Single"), "x");
  EXPECT_EQ(ini.ReadString("VERSION", "Empty", "dflt"), "");
  EXPECT_TRUE(ini.ValueExists("version", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("version", "NoEquals"));
  EXPECT_EQ(ini.ReadString("VERSION", "Extra"), "joined");
  EXPECT_EQ(ini.ReadString("", "stray", "none"), "none");
  EXPECT_EQ(ini.ReadSections(), QStringList({"FormatoFechaServidor", "VERSION"}));
  EXPECT_EQ(ini.ReadSection("version"),
            QStringList({"MSSQL", "Hex", "Dollar", "Bad", "Neg", "Quoted", "Single", "Empty", "Extra"}));
  EXPECT_TRUE(ini.ReadBool("VERSION", "Hex", false));
  EXPECT_FALSE(ini.ReadBool("VERSION", "Quoted", false));
}

TEST(IniFile, MissingFileReadsAsEmpty) {
  TIniFile ini(NewTempDir("ini") + "/nothing/here.ini");
  EXPECT_EQ(ini.ReadString("VERSION", "MSSQL", "65"), "65");
  EXPECT_FALSE(ini.SectionExists("VERSION"));
  EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST(IniFile, ReadsTheEncodingsOfWindowsFiles) {
  const QString dir = NewTempDir("ini");
  WriteFileBytes(dir + "/bom.ini", "\xEF\xBB\xBF[Moneda]\nUnidad=PESOS CAÑA\n");
  WriteFileBytes(dir + "/ansi.ini", "[Moneda]\r\nUnidad=A\xD1O \x80\r\n");  // windows-1252 "AÑO €"
  QByteArray utf16("\xFF\xFE");
  for (QChar c : QStringLiteral("[Moneda]\r\nUnidad=PEÑA\r\n")) {
    utf16 += char(c.unicode() & 0xFF);
    utf16 += char(c.unicode() >> 8);
  }
  WriteFileBytes(dir + "/utf16.ini", utf16);
  WriteFileBytes(dir + "/cr.ini", "[A]\rk=v\r");
  EXPECT_EQ(TIniFile(dir + "/bom.ini").ReadString("moneda", "unidad"), QStringLiteral("PESOS CAÑA"));
  EXPECT_EQ(TIniFile(dir + "/ansi.ini").ReadString("moneda", "unidad"), QStringLiteral("AÑO €"));
  EXPECT_EQ(TIniFile(dir + "/utf16.ini").ReadString("moneda", "unidad"), QStringLiteral("PEÑA"));
  EXPECT_EQ(TIniFile(dir + "/cr.ini").ReadString("a", "K"), "v");
}

TEST(IniFile, WritingKeepsTheOtherLines) {
  const QString path = NewTempDir("ini") + "/sub/w.ini";
  TIniFile ini(path);
  ini.WriteString("Moneda", "Unidad", "PESOS");
  ini.WriteString("moneda", "Centavos", "CENTAVOS");
  ini.WriteString("MONEDA", "UNIDAD", "DOLARES");
  ini.WriteString("Otra", "k", "v");
  TIniFile again(path);
  EXPECT_EQ(again.ReadString("Moneda", "Unidad"), "DOLARES");
  EXPECT_EQ(again.ReadString("Moneda", "Centavos"), "CENTAVOS");
  EXPECT_EQ(again.ReadString("otra", "K"), "v");
  EXPECT_EQ(again.ReadSection("moneda"), QStringList({"Unidad", "Centavos"}));
}

TEST(IniFile, SettingsFileLivesUnderTheSuiteHome) {
  const QString home = qEnvironmentVariable("QUELVO_HOME");
  ASSERT_FALSE(home.isEmpty());
  EXPECT_EQ(TIniFile::SettingsFilePath(), QDir::cleanPath(home + "/Version/Textos.ini"));
  QDir().mkpath(home + "/Version");
  WriteFileBytes(home + "/Version/Textos.ini", "[VERSION]\nMSSQL=2008\n");
  EXPECT_EQ(SettingsFile().ReadInteger("version", "mssql", 65), 2008);
  QFile::remove(home + "/Version/Textos.ini");
  EXPECT_EQ(SettingsFile().ReadInteger("version", "mssql", 65), 65);

  qunsetenv("QUELVO_HOME");
  EXPECT_TRUE(TIniFile::SettingsFilePath().endsWith("/config/Quelvo/Version/Textos.ini"))
      << TIniFile::SettingsFilePath().toStdString();
  qputenv("QUELVO_HOME", home.toUtf8());
}

}  // namespace
