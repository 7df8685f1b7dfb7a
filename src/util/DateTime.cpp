#include "util/DateTime.h"

#include <cmath>

#include "util/Errors.h"

namespace quelvo {

namespace {
const QDate kEpoch(1899, 12, 30);
}

bool IsLeapYear(int year) { return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0)); }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return (month == 2 && IsLeapYear(year)) ? 29 : kDays[month - 1];
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  TDateTimeParts p;
  if (!std::isfinite(value)) return p;
  double whole = std::trunc(value);
  qint64 ms = std::llround(std::fabs(value - whole) * kMSecsPerDay);
  qint64 days = static_cast<qint64>(whole);
  if (ms >= static_cast<qint64>(kMSecsPerDay)) {
    ms -= static_cast<qint64>(kMSecsPerDay);
    days += 1;
  }
  QDate d = kEpoch.addDays(days);
  p.year = d.year();
  p.month = d.month();
  p.day = d.day();
  p.dayOfWeek = d.dayOfWeek() % 7 + 1;  // Qt: Monday 1 .. Sunday 7
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.msec = static_cast<int>(ms % 1000);
  return p;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  out = static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  out = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime out = 0;
  if (!TryEncodeDate(year, month, day, out))
    throw EDateEncodeError(QStringLiteral("Argumento no válido para codificar la fecha (%1-%2-%3)")
                               .arg(year)
                               .arg(month)
                               .arg(day));
  return out;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime out = 0;
  if (!TryEncodeTime(hour, minute, second, msec, out))
    throw EDateEncodeError(QStringLiteral("Argumento no válido para codificar la hora (%1:%2:%3.%4)")
                               .arg(hour)
                               .arg(minute)
                               .arg(second)
                               .arg(msec));
  return out;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  TDateTime d = EncodeDate(year, month, day);
  TDateTime t = EncodeTime(hour, minute, second, msec);
  return d >= 0 ? d + t : d - t;
}

int DayOfWeek(TDateTime value) { return DecodeDateTime(value).dayOfWeek; }

TDateTime FromQDate(const QDate& d) { return static_cast<double>(kEpoch.daysTo(d)); }

TDateTime FromQDateTime(const QDateTime& dt) {
  TDateTime d = FromQDate(dt.date());
  TDateTime t = dt.time().msecsSinceStartOfDay() / kMSecsPerDay;
  return d >= 0 ? d + t : d - t;
}

QDateTime ToQDateTime(TDateTime value) {
  TDateTimeParts p = DecodeDateTime(value);
  return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec));
}

QDate ToQDate(TDateTime value) {
  TDateTimeParts p = DecodeDateTime(value);
  return QDate(p.year, p.month, p.day);
}

TDateTime Now() { return FromQDateTime(QDateTime::currentDateTime()); }
TDateTime Date() { return FromQDate(QDate::currentDate()); }

}  // namespace quelvo
