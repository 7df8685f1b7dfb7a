// The canonical date text the server binds and reads back: the accepted
// forms and the refused ones.
#include <gtest/gtest.h>

#include "server/SqlSession.h"
#include "util/DateTime.h"

namespace quelvo {
namespace {

TEST(DateText, AcceptedFormsReadToTheirDayAndTime) {
  struct Case { const char* text; int y, mo, d, h, mi, s, ms; };
  const Case cases[] = {
      {"2024-02-29", 2024, 2, 29, 0, 0, 0, 0},
      {"  2023-12-31 23:59:58  ", 2023, 12, 31, 23, 59, 58, 0},
      {"2023-01-05T07:30", 2023, 1, 5, 7, 30, 0, 0},
      {"2023-01-05 07:30:15.5", 2023, 1, 5, 7, 30, 15, 500},
      {"2023-01-05 07:30:15.123456", 2023, 1, 5, 7, 30, 15, 123},
      {"2023-01-05 07:30:15.9996", 2023, 1, 5, 7, 30, 15, 999},
  };
  for (const Case& c : cases) {
    double days = -1;
    ASSERT_TRUE(ParseDateText(QString::fromLatin1(c.text), days)) << c.text;
    EXPECT_EQ(ToQDateTime(days), QDateTime(QDate(c.y, c.mo, c.d), QTime(c.h, c.mi, c.s, c.ms))) << c.text;
  }
}

TEST(DateText, OtherTextsAreNoDates) {
  for (const char* text : {"", "2023-1-05", "2023-02-30", "2023-01-05 7:30", "2023-01-05 24:00", "2023-01-05 07:30:",
                           "2023-01-05 07:30:15.", "2023-01-05 07:30:15.1234567", "2023-01-05x", "20230105",
                           "2023-01-05 07:60", "١٢٣٤-01-05"}) {
    double days = -1;
    EXPECT_FALSE(ParseDateText(QString::fromUtf8(text), days)) << text;
    EXPECT_EQ(days, -1) << text;
  }
}

}  // namespace
}  // namespace quelvo
