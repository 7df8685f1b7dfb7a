#pragma once
// The input of the masks fuzz target, shared with the test that replays its
// findings (tests/util/data/fuzz/masks): the first byte chooses the form
// and a value from a table, the bytes up to the first zero byte are the mask
// (UTF-8), and the next eight bytes, when there are as many, are the value
// itself (a double as the machine stores it).
#include <QByteArray>
#include <QString>
#include <cstring>
#include <limits>

#include "util/Masks.h"

namespace quelvo::fuzz {

struct TMaskInput {
  int form = 0;  // 0 FormatFloat, 1 FormatFloatEx, 2 FormatDateTime, 3 general and money forms
  QString mask;
  double value = 0;
};

inline TMaskInput DecodeMaskInput(const QByteArray& bytes) {
  // Values that reach the masks in the documents, and the edges.
  static const double kValues[] = {0.0,         -0.0,
                                   1.0,         -1.5,
                                   0.5,         1234567.891,
                                   -987654321.125, 1e15,
                                   1e-7,        45356.75,  // 5 March 2024, 18:00
                                   -693593.0,   2958465.99999,  // 1 January 0001, 31 December 9999
                                   1e300,       -1e300,
                                   std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
  TMaskInput in;
  if (bytes.isEmpty()) return in;
  const auto selector = static_cast<unsigned char>(bytes[0]);
  in.form = selector & 3;
  in.value = kValues[(selector >> 2) % (sizeof(kValues) / sizeof(kValues[0]))];
  const QByteArray rest = bytes.mid(1);
  const qsizetype zero = rest.indexOf('\0');
  in.mask = QString::fromUtf8(zero < 0 ? rest : rest.left(zero));
  if (zero >= 0 && rest.size() - zero - 1 >= qsizetype(sizeof(double)))
    std::memcpy(&in.value, rest.constData() + zero + 1, sizeof(double));
  return in;
}

// The text the input's form gives; raises what the masks raise
// (EQuelvoError with a Spanish message) for a value or mask they refuse.
inline QString FormatMaskInput(const TMaskInput& in) {
  switch (in.form) {
    case 0: return FormatFloat(in.mask, in.value);
    case 1: return FormatFloatEx(in.mask, static_cast<long double>(in.value) * 1.0000000000000000001L);
    case 2: return FormatDateTime(in.mask, in.value);
    default: return FormatGeneral(in.value) + FormatMoney(in.value);
  }
}

// The longest text a mask may give: each mask character gives at most a day
// or month name or a whole number written in full (a double has at most 309
// whole digits, with their thousands separators).
inline qsizetype MaxMaskText(const TMaskInput& in) { return 64 + 512 * (in.mask.size() + 1); }

}  // namespace quelvo::fuzz
