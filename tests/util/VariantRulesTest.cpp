#include <gtest/gtest.h>

#include "Print.h"
#include "util/DateTime.h"
#include "util/Variant.h"

using namespace quelvo;

namespace {

TEST(VariantRules, TextsReadAsDatesTheWayUsersWriteThem) {
  struct Case {
    const char* text;
    int y, m, d, h, n, s, ms;
  };
  const int year = QDate::currentDate().year();
  for (const Case& c : {Case{"05/03/2024", 2024, 3, 5, 0, 0, 0, 0}, Case{"5/3/2024", 2024, 3, 5, 0, 0, 0, 0},
                        Case{"05-03-2024", 2024, 3, 5, 0, 0, 0, 0}, Case{"05.03.2024", 2024, 3, 5, 0, 0, 0, 0},
                        Case{"2024-03-05", 2024, 3, 5, 0, 0, 0, 0}, Case{"5/3/24", 2024, 3, 5, 0, 0, 0, 0},
                        Case{"05/03/2024 8:07", 2024, 3, 5, 8, 7, 0, 0},
                        Case{"05/03/2024 08:07:06.5", 2024, 3, 5, 8, 7, 6, 500},
                        Case{"2024-03-05T08:07:06", 2024, 3, 5, 8, 7, 6, 0},
                        Case{"2024-03-05 08:07:06.045", 2024, 3, 5, 8, 7, 6, 45},
                        Case{"05/03/2024 8:07 pm", 2024, 3, 5, 20, 7, 0, 0},
                        Case{"05/03/2024 12:00 a. m.", 2024, 3, 5, 0, 0, 0, 0},
                        Case{"5/3", year, 3, 5, 0, 0, 0, 0}}) {
    EXPECT_DOUBLE_EQ(VarToDate(QVariant(QString::fromUtf8(c.text))),
                     EncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.ms))
        << c.text;
  }
  EXPECT_NEAR(VarToDate(QVariant(QStringLiteral("08:30"))), 8.5 / 24, 1e-12);
  for (const char* bad : {"", "abc", "31/02/2024", "05/13/2024", "05/03/2024 25:00", "1/2/3/4", "05/03/2024 x",
                          "13:00 pm", "-5/3/2024"})
    EXPECT_THROW(VarToDate(QVariant(QString::fromUtf8(bad))), EVariantError) << bad;
}

TEST(VariantRules, PlatformConversions) {
  EXPECT_DOUBLE_EQ(VarToDouble(QVariant(true)), -1.0);
  EXPECT_DOUBLE_EQ(VarToDate(QVariant(true)), -1.0);
  EXPECT_EQ(VarToInt(QVariant(2.5)), 2);  // ties to even
  EXPECT_EQ(VarToInt(QVariant(3.5)), 4);
  EXPECT_EQ(VarToInt(QVariant(QStringLiteral("12"))), 12);
  EXPECT_THROW(VarToInt(QVariant(QStringLiteral("abc"))), EVariantError);
  EXPECT_TRUE(VarToBool(QVariant(QStringLiteral("TRUE"))));
  EXPECT_TRUE(VarToBool(QVariant(QStringLiteral("-1"))));
  EXPECT_THROW(VarToBool(QVariant(QStringLiteral("SI"))), EVariantError);
  EXPECT_THROW(VarToBool(VarNull()), EVariantError);
  EXPECT_FALSE(VarToBool(VarEmpty()));
  EXPECT_EQ(VarToStr(QVariant(2.5)), "2,5");
  EXPECT_EQ(VarToStr(QVariant(1e20)), "1E20");
  EXPECT_EQ(VarToStr(QVariant(true)), "True");
  EXPECT_EQ(VarToStr(VarFromDate(EncodeDateTime(2014, 1, 31, 10, 11, 12))), "31/01/2014 10:11:12");
  EXPECT_THROW(VarToStr(VarFromArray({1})), EVariantError);
}

}  // namespace
