// Number and date masks at the edges of their rules: zero in scientific
// notation, rounding that carries into the exponent or the zero section,
// zero-filled groups, quoted markers, minutes after an hour in any case.
#include <gtest/gtest.h>

#include "Print.h"
#include "util/Masks.h"

using namespace quelvo;

namespace {

TEST(NumberMaskEdges, SectionsScientificAndGroups) {
  const struct {
    const char* mask;
    double value;
    const char* expected;
  } cases[] = {
      {"0.00E+00", 0, "0,00E+00"},
      {"0.0E+0", 1.25, "1,3E+0"},          // half away from zero on the last mantissa digit
      {"0.0E+0", 0.0001234, "1,2E-4"},
      {"0.0E+0;(0.0E+0)", -12345, "(1,2E+4)"},
      {"##0.0E+0", 12345, "123,5E+2"},    // every placeholder before the point is a whole digit
      {"\"E+\"0", 5, "E+5"},              // a quoted marker is text
      {"000,000", 5, "000.005"},          // zero-filled digits are grouped too
      {"#,##0", 0.4, "0"},
      {"#,##0.00;;\"cero\"", 0, "cero"},
      {"0.00;(0.00)", -0.00001, "0,00"},  // rounds to zero: the zero section, here the first
      {"#.#", 0, ""},
      {"0.#", 0, "0"},
      {"#", 0.5, "1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected)) << c.mask;
}

TEST(DateMaskEdges, LettersInAnyCaseAndMarkers) {
  const TDateTime value = EncodeDateTime(2024, 3, 5, 15, 7, 6, 45);
  const struct {
    const char* mask;
    const char* expected;
  } cases[] = {
      {"H:MM", "15:07"},           // minutes after an hour whatever the case
      {"nn:mm", "07:03"},          // after minutes, m is the month again
      {"h a/p m", "3 p 3"},        // not right after the hour: the month
      {"hh 'a' a/p", "03 a p"},    // a quoted a does not stop the search for the marker
      {"AM/PM hh", "PM 15"},       // a marker before the hour does not change it
      {"tt am/pm", "15:07:06 pm"}, // the long time format has no marker of its own
      {"'a/b' dd/mm", "a/b 05/03"},
      {"hh:nn:ss.z", "15:07:06.45"},
      {"ddddd tt", "05/03/2024 15:07:06"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.mask), value), QString::fromUtf8(c.expected)) << c.mask;
  EXPECT_EQ(FormatDateTime("dddd ddd", EncodeDate(2024, 3, 3)), "domingo dom");
  EXPECT_EQ(FormatDateTime("yy", EncodeDate(2005, 1, 1)), "05");
}

}  // namespace
