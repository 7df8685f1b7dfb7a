#pragma once
// Number and date masks, and the value forms every merge rule writes with.
//
// Number masks: up to three sections separated by ";" for positive, negative
// and zero values (an empty or missing section falls back to the first; a
// value that rounds to zero at the digits shown takes the zero section).
// The first section writes a negative value with a leading "-"; a negative
// section writes the absolute value and only its own text. In a section:
//   0        a digit, or 0 where the value has none
//   #        a digit, or nothing
//   .        the first one places the locale's decimal separator
//   ,        anywhere: group the whole part in threes
//   E+ E- e+ e-   scientific notation; the 0s after it (up to four) give the
//            exponent's minimum digits; "E+" writes "+" for positive exponents
//   '..' ".."  copied without the quotes; any other character as it stands.
// The value is rounded half away from zero at the last digit shown (from its
// 18-significant-digit decimal expansion, as the platform does) and the
// whole part is always written in full. An empty mask gives the general
// number form.
//
// Date masks (letters in any case):
//   d dd ddd dddd ddddd dddddd   day, two-digit day, short and long day name,
//                                short and long date format
//   m mm mmm mmmm                month, two digits, short and long month name;
//                                m and mm right after h/hh are minutes
//   yy yyyy                      two- and four-digit year
//   h hh n nn s ss z zzz         hours (12-hour clock when an am/pm marker
//                                follows), minutes, seconds, milliseconds
//   t tt                         short and long time format
//   c                            short date and long time (time left out at
//                                exactly midnight)
//   am/pm a/p                    12-hour marker in the mask's own case
//   ampm                         the locale's a.m./p.m. texts
//   / :                          the locale's date and time separators
//   '..' ".."                    copied without the quotes
#include <QString>

#include "util/DateTime.h"
#include "util/Locale.h"
#include "util/Variant.h"

namespace quelvo {

QString FormatFloat(const QString& mask, double value,
                    const TLocaleSettings& locale = TLocaleSettings::Current());
// The same for an 80-bit extended value (the calendar and rounding rules
// hold their intermediates in extended precision).
QString FormatFloatEx(const QString& mask, long double value,
                      const TLocaleSettings& locale = TLocaleSettings::Current());

QString FormatDateTime(const QString& mask, TDateTime dateTime,
                       const TLocaleSettings& locale = TLocaleSettings::Current());

// ---- Value forms of the merge rules --------------------------------------

// "General number form": up to 15 significant digits, the locale's decimal
// separator, no thousands separators, no trailing zeros (2,5). Values of 1E15
// and more, and below 0,00001, are written in scientific form (1E20, 1,5E-7).
QString FormatGeneral(long double value, const TLocaleSettings& locale = TLocaleSettings::Current());

// "Whole-number form": decimal digits with a minus sign when negative.
QString FormatWhole(qint64 value);

// "money(v)": the currency symbol followed directly by v under the mask
// " #,##0" ($ 1.500.000); v is rounded to a whole number by the mask.
QString FormatMoney(double value, const TLocaleSettings& locale = TLocaleSettings::Current());

// "text of F": a date as the short date with the long time only when it is
// not midnight (the mask "c"), a number in general form, Null and Empty as an
// empty text, a text as it stands (fixed-width columns keep their trailing
// blanks), a flag as True/False.
QString TextOfValue(const Variant& value, const TLocaleSettings& locale = TLocaleSettings::Current());

// A date-time as the platform writes it by default: the mask "c".
QString DateTimeToStr(TDateTime value, const TLocaleSettings& locale = TLocaleSettings::Current());

// "trim(x)": without leading and trailing blanks and control characters
// (every character up to code 32).
QString TrimText(const QString& text);

// "upper(x)": raises every letter, accented ones and ñ included ("PEÑA"): a
// surname in capitals with a small ñ would be a wrong result in a legal
// document, so upper and upper-full are one rule.
QString UpperText(const QString& text);

// "upper-full(x)": raises every letter, accented ones included.
QString UpperFull(const QString& text);

// Raises only the 26 letters a-z (name comparisons that must leave accented
// letters as they are).
QString UpperAscii(const QString& text);

// "lower(x)": lowers only A-Z to a-z.
QString LowerText(const QString& text);

// Reads a number written under the locale (sign, digits, the decimal
// separator, an exponent; no thousands separators; blanks around it are
// allowed). Anything else raises EConvertError.
long double StrToFloatEx(const QString& text, const TLocaleSettings& locale = TLocaleSettings::Current());
bool TryStrToFloatEx(const QString& text, long double& out,
                     const TLocaleSettings& locale = TLocaleSettings::Current());

}  // namespace quelvo
