// The number and date masks. The first byte chooses the form and the value,
// the bytes up to the first zero byte are the mask (UTF-8) and the next
// bytes, when there are enough, the value itself. A mask either gives a text
// or is refused with a Spanish error; it never crashes, hangs or gives a text
// out of all proportion to the mask.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "FuzzSupport.h"
#include "util/Errors.h"
#include "util/Masks.h"

namespace {

// Values that reach the masks in the documents, and the edges.
const double kValues[] = {0.0,
                          -0.0,
                          1.0,
                          -1.5,
                          0.5,
                          1234567.891,
                          -987654321.125,
                          1e15,
                          1e-7,
                          45356.75,  // 5 March 2024, 18:00
                          -693593.0, // 1 January 0001
                          2958465.99999,
                          1e300,
                          -1e300,
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
constexpr size_t kValueCount = sizeof(kValues) / sizeof(kValues[0]);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quelvo::fuzz::StartQt(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const char* rest = reinterpret_cast<const char*>(data + 1);
  const size_t restSize = size - 1;
  const char* zero = static_cast<const char*>(std::memchr(rest, 0, restSize));
  const size_t maskSize = zero ? size_t(zero - rest) : restSize;
  const QString mask = QString::fromUtf8(rest, qsizetype(maskSize));
  double value = kValues[(selector >> 2) % kValueCount];
  if (zero && restSize - maskSize - 1 >= sizeof(double)) std::memcpy(&value, zero + 1, sizeof(double));

  QString text;
  try {
    switch (selector & 3) {
      case 0: text = quelvo::FormatFloat(mask, value); break;
      case 1: text = quelvo::FormatFloatEx(mask, static_cast<long double>(value) * 1.0000000000000000001L); break;
      case 2: text = quelvo::FormatDateTime(mask, value); break;
      default: text = quelvo::FormatGeneral(value) + quelvo::FormatMoney(value); break;
    }
  } catch (const quelvo::EQuelvoError&) {
    return 0;  // refused with its message
  }
  // Each mask character gives at most a day or month name or a whole
  // number written in full (a double has at most 309 whole digits and its
  // thousands separators).
  if (text.size() > 64 + 512 * (mask.size() + 1))
    quelvo::fuzz::Finding("a mask gave a text out of proportion", mask + " -> " + text.left(200));
  return 0;
}
