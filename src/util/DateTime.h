#pragma once
// The suite's date-time: a day count since 30 December 1899; the whole part
// is the date, the fraction the time of day. A negative value counts days
// before the epoch, its fraction still read as the time of day (-1.25 is
// 29 December 1899 at 06:00), as the platform does.
#include <QDate>
#include <QDateTime>

namespace quelvo {

using TDateTime = double;

constexpr double kMSecsPerDay = 86400000.0;

struct TDateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, msec = 0;
  int dayOfWeek = 7;  // 1 = Sunday ... 7 = Saturday
};

// Splits a day count into its fields. The time of day is rounded to the
// nearest millisecond (a time that rounds to 24:00 carries into the next day).
TDateTimeParts DecodeDateTime(TDateTime value);

// Builds a day count; a date or time that does not exist raises
// EDateEncodeError. Years run from 1 to 9999.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int msec = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
int DayOfWeek(TDateTime value);  // 1 = Sunday

// Reads a date, a time, or a date and a time written as the suite's users
// write them: day/month/year (separators "/", "-" or "."; a two-digit year
// falls within 50 years before or after the current one; without a year the
// current one), year-month-day with a four-digit year first, and
// h:mm[:ss[.zzz]] with an optional am/pm marker, after a blank or "T".
// False for anything else, or for a date or time that does not exist.
bool TryStrToDateTime(const QString& text, TDateTime& out);

// The local clock now, and conversions to and from Qt's types (local time,
// no time-zone shift applied: the day count has no zone).
TDateTime Now();
TDateTime Date();  // today at midnight
TDateTime FromQDateTime(const QDateTime& dt);
TDateTime FromQDate(const QDate& d);
QDateTime ToQDateTime(TDateTime value);
QDate ToQDate(TDateTime value);

}  // namespace quelvo
