// The .xlsx reader on whole files: any bytes are opened as a workbook (the
// zip container, its relationships and parts). Inputs that are BIFF (.xls)
// files are left out: that reader runs in a child process of its own.
#include <cstdint>
#include <cstring>

#include "FuzzWorkbook.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quelvo::fuzz::StartQt(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 8 && std::memcmp(data, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) == 0) return 0;
  const QString path = quelvo::fuzz::InputFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                               QStringLiteral("libro.xlsx"));
  quelvo::fuzz::ReadWorkbook(path);
  return 0;
}
