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

// The day count and the text are worked out from the fields alone; they equal
// what the local-time conversion gives wherever the local clock has that
// time (every value in a zone without daylight saving), and keep the written
// clock time where a daylight-saving change skips it (where the conversion
// gave no date at all, and an empty text).
TEST(DateText, DayCountAndTextEqualTheLocalTimeConversion) {
  const char* texts[] = {
      "1899-12-30", "1899-12-30 12:00", "1899-12-29 06:00", "1800-01-01 18:00:01", "0001-01-01", "9999-12-31 23:59:59",
      "2000-02-29", "2024-02-29 23:59:59", "1900-03-01", "2023-01-05 07:30:15.25", "2023-01-05 07:30:15.999",
      "2024-03-10 02:30", "2024-03-31 02:30", "2024-10-27 02:30", "2024-11-03 01:30", "2024-03-31 03:00:00",
      "1992-05-03 00:00", "1992-05-03 00:30", "2026-12-24 16:58:51"};
  for (const char* text : texts) {
    double days = 0;
    ASSERT_TRUE(ParseDateText(QString::fromLatin1(text), days)) << text;
    const QString t = QString::fromLatin1(text).trimmed();
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime tm = t.size() > 10 ? QTime::fromString(t.mid(11), t.size() > 19 ? QStringLiteral("HH:mm:ss.z")
                                                                    : t.size() > 16 ? QStringLiteral("HH:mm:ss")
                                                                                    : QStringLiteral("HH:mm"))
                                   : QTime(0, 0);
    ASSERT_TRUE(d.isValid() && tm.isValid()) << text;
    const QDateTime local(d, tm);
    if (local.isValid() && local.time() == tm) {
      EXPECT_EQ(days, FromQDateTime(local)) << text;
      EXPECT_EQ(CanonicalDateText(days), ToQDateTime(days).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << text;
    }
    EXPECT_EQ(CanonicalDateText(days), d.toString(QStringLiteral("yyyy-MM-dd ")) + tm.toString(QStringLiteral("HH:mm:ss")))
        << text;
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
