// The number and date masks (the input's form is in MaskInput.h). A mask
// either gives a text or is refused with a Spanish error; it never crashes,
// hangs or gives a text out of all proportion to the mask.
#include <cstdint>

#include "FuzzSupport.h"
#include "MaskInput.h"
#include "util/Errors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quelvo::fuzz::StartQt(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const quelvo::fuzz::TMaskInput in =
      quelvo::fuzz::DecodeMaskInput(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  QString text;
  try {
    text = quelvo::fuzz::FormatMaskInput(in);
  } catch (const quelvo::EQuelvoError&) {
    return 0;  // refused with its message
  }
  if (text.size() > quelvo::fuzz::MaxMaskText(in))
    quelvo::fuzz::Finding("a mask gave a text out of proportion", in.mask + " -> " + text.left(200));
  return 0;
}
