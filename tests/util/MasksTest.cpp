#include <gtest/gtest.h>

#include "Print.h"
#include "util/Errors.h"
#include "util/Masks.h"

using namespace quelvo;

namespace {

struct NumberCase {
  const char* mask;
  double value;
  const char* expected;
};

class NumberMask : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberMask, WritesThePlatformsText) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected))
      << "mask " << c.mask << " value " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberMask,
    ::testing::Values(
        // "0" and "#"
        NumberCase{"0", 0, "0"}, NumberCase{"#", 0, ""}, NumberCase{"#.##", 0.5, ",5"},
        NumberCase{"000", 5, "005"}, NumberCase{"0.##", 1, "1"}, NumberCase{"0.##", 1.5, "1,5"},
        NumberCase{"0.00", 1234.5, "1234,50"}, NumberCase{"0.0#", 1.0, "1,0"},
        // the whole part is always written in full; excess digits go to the first placeholder
        NumberCase{"00", 12345, "12345"}, NumberCase{"00-00", 1234, "12-34"},
        NumberCase{"00-00", 123456, "1234-56"}, NumberCase{"#", 1e20, "100000000000000000000"},
        NumberCase{".00", 12.5, "12,50"},
        // grouping
        NumberCase{"#,##0.00", 1234567.891, "1.234.567,89"}, NumberCase{"#,##0", -1234567, "-1.234.567"},
        NumberCase{"#0,", 1234, "1.234"}, NumberCase{"#,##0", 999, "999"}, NumberCase{"#,##0", 1000, "1.000"},
        // half away from zero at the last shown digit
        NumberCase{"0.00", 0.125, "0,13"}, NumberCase{"0.00", -0.125, "-0,13"}, NumberCase{"0", 2.5, "3"},
        NumberCase{"0", -2.5, "-3"}, NumberCase{"0", 0.5, "1"}, NumberCase{"0", 0.49, "0"},
        NumberCase{"#,##0.00", 999.995, "1.000,00"}, NumberCase{"0.0", 0.05, "0,1"},
        NumberCase{"0.00", 2.675, "2,67"},  // the double below 2.675
        NumberCase{"0.000", 9.99951, "10,000"}, NumberCase{"0.000", 9.9995, "9,999"},
        // sections
        NumberCase{"0.0;(0.0)", -5.25, "(5,3)"}, NumberCase{"0.0;(0.0);'cero'", 0, "cero"},
        NumberCase{"0.0;(0.0);'cero'", -0.01, "cero"}, NumberCase{"0.0;(0.0);'cero'", 0.01, "cero"},
        NumberCase{"0.0;;'cero'", -5, "-5,0"}, NumberCase{"0.0", -0.01, "0,0"},
        NumberCase{"0.0;(0.0)", 0, "0,0"}, NumberCase{"'+'0;'-'0;'nada'", -7, "-7"},
        NumberCase{"0;0;", 0, "0"}, NumberCase{"$0;$0", -3, "$3"}, NumberCase{"$0", -3, "-$3"},
        NumberCase{"#,##0.00;(#,##0.00)", -1234.5, "(1.234,50)"}, NumberCase{"#,##0.00;(#,##0.00);-", 0, "-"},
        NumberCase{"#,#", 1234567, "1.234.567"},
        // scientific notation
        NumberCase{"0.00E+00", 1234.5, "1,23E+03"}, NumberCase{"0.00E+00", 0.00012345, "1,23E-04"},
        NumberCase{"0.00E-00", 1234.5, "1,23E03"}, NumberCase{"0.00E-00", 0.00012345, "1,23E-04"},
        NumberCase{"0.00e+0", 1234.5, "1,23e+3"}, NumberCase{"0.00e-0", 0.00012345, "1,23e-4"},
        NumberCase{"00.0E+0", 1234.5, "12,3E+2"}, NumberCase{"0.00E+0000", 1.5e10, "1,50E+0010"},
        NumberCase{"0.00E+000000", 1.5e10, "1,50E+0010"}, NumberCase{"0E+00", 0, "0E+00"},
        NumberCase{"0.00E+00", -1234.5, "-1,23E+03"}, NumberCase{"0.0E+0", 9.96, "1,0E+1"},
        NumberCase{"0.##E+00", 1.5, "1,5E+00"}, NumberCase{"0E", 5, "5E"},
        // quoted and other text
        NumberCase{"'$' #,##0", 1500000, "$ 1.500.000"}, NumberCase{"\"Total: \"0", 5, "Total: 5"},
        NumberCase{"'a;b' 0", 5, "a;b 5"}, NumberCase{"0 'kg'", 12, "12 kg"}, NumberCase{"0.0 %", 12.34, "12,3 %"},
        NumberCase{"'0.#,'0", 7, "0.#,7"}, NumberCase{"abc", 5, "abc"},
        // an empty mask is the general form
        NumberCase{"", 2.5, "2,5"}));

TEST(NumberMask, FollowsTheLocale) {
  TLocaleSettings us;
  us.DecimalSeparator = '.';
  us.ThousandSeparator = ',';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, us), "1,234,567.89");
  TLocaleSettings saved = TLocaleSettings::Current();
  TLocaleSettings::Current() = us;
  EXPECT_EQ(FormatFloat("0.0", 2.25), "2.3");
  TLocaleSettings::Current() = saved;
  EXPECT_EQ(FormatFloat("0.0", 2.25), "2,3");
}

TEST(NumberMask, ExtendedValuesRoundOnTheirOwnDigits) {
  // 1.005 held as extended is within 18 digits of the tie; as a double it
  // lies clearly below it.
  EXPECT_EQ(FormatFloatEx("0.00", 1.005L), "1,01");
  EXPECT_EQ(FormatFloat("0.00", 1.005), "1,00");
  EXPECT_EQ(FormatFloatEx("0.00", 2.3499999475L), "2,35");
}

TEST(ValueForms, GeneralNumberForm) {
  struct Case {
    long double v;
    const char* text;
  };
  for (const Case& c : {Case{2.5L, "2,5"}, Case{0, "0"}, Case{-0.0L, "0"}, Case{100, "100"}, Case{-12.75L, "-12,75"},
                        Case{0.1L + 0.2L, "0,3"}, Case{1e14L, "100000000000000"}, Case{123456789012345.0L, "123456789012345"},
                        Case{1e15L, "1E15"}, Case{1e20L, "1E20"}, Case{0.00001L, "0,00001"}, Case{1.5e-7L, "1,5E-7"},
                        Case{1.0L / 3, "0,333333333333333"}, Case{2.0L / 3, "0,666666666666667"}})
    EXPECT_EQ(FormatGeneral(c.v), QString::fromUtf8(c.text)) << static_cast<double>(c.v);
  EXPECT_EQ(FormatGeneral(0.1 + 0.2), "0,3");  // a double's 15 digits
}

TEST(ValueForms, MoneyWholeAndText) {
  EXPECT_EQ(FormatMoney(1500000), "$ 1.500.000");
  EXPECT_EQ(FormatMoney(1499.5), "$ 1.500");
  EXPECT_EQ(FormatMoney(0), "$ 0");
  EXPECT_EQ(FormatMoney(-5), "$- 5");  // the mask's sign comes before its text
  EXPECT_EQ(FormatWhole(-42), "-42");
  EXPECT_EQ(FormatWhole(0), "0");

  EXPECT_EQ(TextOfValue(VarNull()), "");
  EXPECT_EQ(TextOfValue(VarEmpty()), "");
  EXPECT_EQ(TextOfValue(QVariant(2.5)), "2,5");
  EXPECT_EQ(TextOfValue(QVariant(42)), "42");
  EXPECT_EQ(TextOfValue(QVariant(QStringLiteral("AB  "))), "AB  ");
  EXPECT_EQ(TextOfValue(VarFromDate(EncodeDate(2014, 1, 31))), "31/01/2014");
  EXPECT_EQ(TextOfValue(VarFromDate(EncodeDateTime(2014, 1, 31, 10, 11, 12))), "31/01/2014 10:11:12");
}

TEST(ValueForms, TrimAndCase) {
  EXPECT_EQ(TrimText(QStringLiteral(" \t\r\n\x01 Peña \x1f ")), QStringLiteral("Peña"));
  EXPECT_EQ(TrimText(QStringLiteral("\u00a0x\u00a0")), QStringLiteral("\u00a0x\u00a0"));  // not a control char
  EXPECT_EQ(UpperText(QStringLiteral("josé peña")), QStringLiteral("JOSÉ PEÑA"));
  EXPECT_EQ(UpperFull(QStringLiteral("conducción ñandú")), QStringLiteral("CONDUCCIÓN ÑANDÚ"));
  EXPECT_EQ(UpperAscii(QStringLiteral("peña")), QStringLiteral("PEñA"));
  EXPECT_EQ(LowerText(QStringLiteral("PEÑA Álvaro")), QStringLiteral("peÑa Álvaro"));
}

TEST(ValueForms, ReadsNumbersUnderTheLocale) {
  EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloatEx(" 12,5 ")), 12.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloatEx("-1,5E3")), -1500.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloatEx("+7")), 7.0);
  for (const char* bad : {"", "1.234,5", "12.5", "abc", "1,2,3", "E5", "1E", "$ 5", "--1"})
    EXPECT_THROW(StrToFloatEx(QString::fromUtf8(bad)), EConvertError) << bad;
}

// ---- Dates ---------------------------------------------------------------

struct DateCase {
  const char* mask;
  int h, n, s, ms;  // on Tuesday 5 March 2024
  const char* expected;
};

class DateMask : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateMask, WritesThePlatformsText) {
  const DateCase& c = GetParam();
  TDateTime value = EncodeDateTime(2024, 3, 5, c.h, c.n, c.s, c.ms);
  EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.mask), value), QString::fromUtf8(c.expected)) << c.mask;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DateMask,
    ::testing::Values(
        DateCase{"d/m/yy", 8, 7, 6, 45, "5/3/24"}, DateCase{"dd/mm/yyyy", 8, 7, 6, 45, "05/03/2024"},
        DateCase{"DD/MM/YYYY", 8, 7, 6, 45, "05/03/2024"}, DateCase{"y", 8, 7, 6, 45, "24"},
        DateCase{"yyy", 8, 7, 6, 45, "2024"}, DateCase{"ddd", 8, 7, 6, 45, "mar"},
        DateCase{"dddd", 8, 7, 6, 45, "martes"}, DateCase{"ddddd", 8, 7, 6, 45, "05/03/2024"},
        DateCase{"dddddd", 8, 7, 6, 45, "martes, 5 de marzo de 2024"}, DateCase{"mmm", 8, 7, 6, 45, "mar"},
        DateCase{"mmmm", 8, 7, 6, 45, "marzo"}, DateCase{"MMMM", 8, 7, 6, 45, "marzo"},
        DateCase{"h:n:s", 8, 7, 6, 45, "8:7:6"}, DateCase{"hh:nn:ss.zzz", 8, 7, 6, 45, "08:07:06.045"},
        DateCase{"z", 8, 7, 6, 45, "45"},
        // m and mm after h are minutes, also across separators and quoted text
        DateCase{"hh:mm", 8, 7, 6, 45, "08:07"}, DateCase{"h:m", 8, 7, 6, 45, "8:7"},
        DateCase{"hh mm", 8, 7, 6, 45, "08 07"}, DateCase{"hh 'h' mm", 8, 7, 6, 45, "08 h 07"},
        DateCase{"mm hh", 8, 7, 6, 45, "03 08"}, DateCase{"hh dd mm", 8, 7, 6, 45, "08 05 03"},
        DateCase{"hh mmmm", 8, 7, 6, 45, "08 marzo"},
        // locale formats
        DateCase{"t", 8, 7, 6, 45, "08:07"}, DateCase{"tt", 8, 7, 6, 45, "08:07:06"},
        DateCase{"c", 8, 7, 6, 0, "05/03/2024 08:07:06"}, DateCase{"c", 0, 0, 0, 0, "05/03/2024"},
        DateCase{"c", 0, 0, 0, 1, "05/03/2024 00:00:00"},
        // 12-hour clock, marker in the mask's case
        DateCase{"hh:nn am/pm", 20, 30, 0, 0, "08:30 pm"}, DateCase{"hh:nn AM/PM", 20, 30, 0, 0, "08:30 PM"},
        DateCase{"hh:nn AM/PM", 8, 30, 0, 0, "08:30 AM"}, DateCase{"h Am/pM", 20, 0, 0, 0, "8 pM"},
        DateCase{"h a/p", 20, 0, 0, 0, "8 p"}, DateCase{"h A/P", 8, 0, 0, 0, "8 A"},
        DateCase{"h am/pm", 12, 0, 0, 0, "12 pm"}, DateCase{"h am/pm", 0, 0, 0, 0, "12 am"},
        DateCase{"hh:nn ampm", 8, 7, 0, 0, "08:07 a. m."}, DateCase{"hh:nn ampm", 15, 7, 0, 0, "03:07 p. m."},
        DateCase{"hh:nn", 20, 30, 0, 0, "20:30"}, DateCase{"hh 'am/pm'", 20, 0, 0, 0, "20 am/pm"},
        // quoted text and other characters
        DateCase{"'dd' dd", 8, 7, 6, 45, "dd 05"}, DateCase{"\"Hoy es\" dddd", 8, 7, 6, 45, "Hoy es martes"},
        DateCase{"yyyy-mm-dd", 8, 7, 6, 45, "2024-03-05"}, DateCase{"dd.mm.yyyy", 8, 7, 6, 45, "05.03.2024"},
        DateCase{"dd x", 8, 7, 6, 45, "05 x"}));

TEST(DateMask, UsesTheLocaleSeparatorsAndNames) {
  TLocaleSettings loc;
  loc.DateSeparator = '-';
  loc.TimeSeparator = '.';
  loc.LongMonthNames[2] = "March";
  TDateTime value = EncodeDateTime(2024, 3, 5, 8, 7, 6);
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", value, loc), "05-03-2024 08.07");
  EXPECT_EQ(FormatDateTime("mmmm", value, loc), "March");
  loc.ShortDateFormat = "c";  // a format that names itself does not loop
  EXPECT_FALSE(FormatDateTime("c", value, loc).isEmpty());
}

TEST(DateTimeValue, DecodesTheDayCount) {
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", 0), "30/12/1899 00:00");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", -1.25), "29/12/1899 06:00");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", EncodeDateTime(1999, 12, 31, 23, 59, 59, 999)),
            "31/12/1999 23:59:59.999");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", EncodeDate(2000, 1, 1) - 1e-10), "01/01/2000 00:00:00");
  EXPECT_THROW(EncodeDate(2014, 2, 29), EDateEncodeError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EDateEncodeError);
  EXPECT_DOUBLE_EQ(EncodeDate(2014, 1, 31), 41670.0);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);  // Tuesday
}

}  // namespace
