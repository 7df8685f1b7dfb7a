#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Print.h"
#include "common/TestSupport.h"
#include "util/Errors.h"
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

namespace {

// Used to happen: a value with CR/LF wrote new lines, so a value could add
// keys and whole sections ("x\r\n[Correo]\r\nServidor=otro").
TEST(IniFile, LineBreaksInNamesAndValuesAreRefused) {
  const QString path = NewTempDir("ini") + "/w.ini";
  TIniFile ini(path);
  ini.WriteString("Correo", "Servidor", "smtp.empresa.co");
  const QByteArray before = ReadFileBytes(path);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Correo", "Asunto", "x\r\n[Correo]\r\nServidor=otro"},
      {"Correo", "Asunto", "x\nServidor=otro"},
      {"Correo", "Asunto", "x\rServidor=otro"},
      {"Correo", "Asun\nto", "x"},
      {"Cor\r\nreo", "Asunto", "x"},
      {"Correo", "Servidor=otro", "x"},
      {"Correo]", "Asunto", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EFileError) << c.key << " " << c.value;
    EXPECT_EQ(ReadFileBytes(path), before);
  }
  EXPECT_EQ(TIniFile(path).ReadString("correo", "servidor"), "smtp.empresa.co");
}

QByteArray Utf16(const QString& text, bool little) {
  QByteArray out(little ? "\xFF\xFE" : "\xFE\xFF");
  for (QChar c : text) {
    const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
    out += little ? lo : hi;
    out += little ? hi : lo;
  }
  return out;
}

// Used to happen: writing a value into a UTF-16 settings file turned the
// whole file into UTF-8 without a byte-order mark.
TEST(IniFile, WritingKeepsTheFileEncodingAndMark) {
  const QString dir = NewTempDir("ini");
  const QString text = QStringLiteral("[Moneda]\r\nUnidad=PEÑA\r\n");
  const QString after = QStringLiteral("[Moneda]\r\nUnidad=PEÑA\r\nNueva=AÑO\r\n");
  struct Case {
    const char* name;
    QByteArray before, expected;
  } cases[] = {
      {"utf16le", Utf16(text, true), Utf16(after, true)},
      {"utf16be", Utf16(text, false), Utf16(after, false)},
      {"bom", "\xEF\xBB\xBF" + text.toUtf8(), "\xEF\xBB\xBF" + after.toUtf8()},
      {"utf8", text.toUtf8(), after.toUtf8()},
      {"ansi", "[Moneda]\r\nUnidad=PE\xD1" "A\r\n", "[Moneda]\r\nUnidad=PE\xD1" "A\r\nNueva=A\xD1O\r\n"},
  };
  for (const Case& c : cases) {
    const QString path = dir + "/" + c.name + ".ini";
    WriteFileBytes(path, c.before);
    TIniFile ini(path);
    ini.WriteString("moneda", "Nueva", QStringLiteral("AÑO"));
    EXPECT_EQ(ReadFileBytes(path), c.expected) << c.name;
    EXPECT_EQ(TIniFile(path).ReadString("moneda", "unidad"), QStringLiteral("PEÑA")) << c.name;
  }
  // A character the Windows code page of the file cannot hold is refused,
  // never written as a question mark.
  const QString ansi = dir + "/ansi.ini";
  const QByteArray before = ReadFileBytes(ansi);
  EXPECT_THROW(TIniFile(ansi).WriteString("Moneda", "Otra", QStringLiteral("₿")), EFileError);
  EXPECT_EQ(ReadFileBytes(ansi), before);
}

}  // namespace
