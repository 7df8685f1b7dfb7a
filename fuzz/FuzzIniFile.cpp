// The settings-file reader: any bytes are read as a settings file (UTF-8,
// UTF-16 with a byte-order mark, or the Windows code page), and every
// section and key it lists is found again by name.
#include <cstdint>

#include "FuzzSupport.h"
#include "util/IniFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quelvo::fuzz::StartQt(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = quelvo::fuzz::InputFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                               QStringLiteral("Textos.ini"));
  const quelvo::TIniFile ini(path);
  for (const QString& section : ini.ReadSections()) {
    if (!ini.SectionExists(section)) quelvo::fuzz::Finding("a listed section is not found", section);
    for (const QString& key : ini.ReadSection(section)) {
      if (!ini.ValueExists(section, key)) quelvo::fuzz::Finding("a listed key is not found", section + " / " + key);
      (void)ini.ReadString(section, key);
      (void)ini.ReadInteger(section, key, 0);
      (void)ini.ReadBool(section, key, false);
    }
  }
  return 0;
}
