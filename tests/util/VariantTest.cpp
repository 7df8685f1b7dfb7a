#include <gtest/gtest.h>

#include "util/Variant.h"

using namespace quelvo;

TEST(Variant, EmptyNullAndDatesAreDistinctKinds) {
  EXPECT_TRUE(VarIsEmpty(VarEmpty()));
  EXPECT_FALSE(VarIsNull(VarEmpty()));
  EXPECT_TRUE(VarIsNull(VarNull()));
  EXPECT_TRUE(VarIsDate(VarFromDate(45000.5)));
  EXPECT_DOUBLE_EQ(VarToDate(VarFromDate(45000.5)), 45000.5);
  EXPECT_THROW(VarToDouble(VarNull()), EVariantError);
  EXPECT_EQ(VarToStr(VarNull()), QString());
  EXPECT_EQ(VarToStr(VarFromDate(2.0)), QStringLiteral("01/01/1900"));
  EXPECT_DOUBLE_EQ(VarToDouble(QVariant(QStringLiteral("1.234,5"))), 1234.5);
}
