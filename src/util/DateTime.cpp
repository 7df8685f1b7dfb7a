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
  // Beyond 2^63 days the day count has no 64-bit integer (converting it is
  // undefined behaviour); such a value has no date, as an infinite one.
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return p;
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

namespace {

bool ParseTime(QString t, TDateTime& out) {
  t = t.trimmed();
  int hourShift = -1;  // -1: 24-hour clock; 0: am; 12: pm
  const QString lower = t.toLower();
  for (const char* marker : {"a. m.", "p. m.", "a.m.", "p.m.", "am", "pm", "a", "p"}) {
    const QString m = QString::fromLatin1(marker);
    if (lower.endsWith(m)) {
      hourShift = m.startsWith('p') ? 12 : 0;
      t = t.left(t.size() - m.size()).trimmed();
      break;
    }
  }
  const QStringList parts = t.split(':');
  if (parts.size() < 2 || parts.size() > 3) return false;
  bool ok = true;
  int h = parts[0].toInt(&ok);
  if (!ok) return false;
  int n = parts[1].toInt(&ok);
  if (!ok) return false;
  int s = 0, ms = 0;
  if (parts.size() == 3) {
    QStringList sec = parts[2].split('.');
    if (sec.size() > 2) return false;
    s = sec[0].toInt(&ok);
    if (!ok) return false;
    if (sec.size() == 2) {
      QString frac = (sec[1] + "000").left(3);
      ms = frac.toInt(&ok);
      if (!ok || sec[1].isEmpty()) return false;
    }
  }
  if (hourShift >= 0) {
    if (h < 1 || h > 12) return false;
    h = h % 12 + hourShift;
  }
  return TryEncodeTime(h, n, s, ms, out);
}

bool ParseDate(const QString& d, TDateTime& out) {
  QString norm = d.trimmed();
  norm.replace('-', '/').replace('.', '/');
  const QStringList parts = norm.split('/');
  if (parts.size() < 2 || parts.size() > 3) return false;
  int v[3] = {0, 0, 0};
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    if (parts[i].isEmpty() || parts[i].size() > 4) return false;
    v[i] = parts[i].toInt(&ok);
    if (!ok || parts[i].startsWith('+') || parts[i].startsWith('-')) return false;
  }
  const int currentYear = QDate::currentDate().year();
  int year = 0, month = 0, day = 0;
  if (parts.size() == 3 && parts[0].size() == 4) {
    year = v[0];
    month = v[1];
    day = v[2];
  } else {
    day = v[0];
    month = v[1];
    if (parts.size() == 2) {
      year = currentYear;
    } else {
      year = v[2];
      if (parts[2].size() <= 2) {
        const int base = currentYear - 50;
        year += base / 100 * 100;
        if (year < base) year += 100;
      }
    }
  }
  return TryEncodeDate(year, month, day, out);
}

}  // namespace

bool TryStrToDateTime(const QString& text, TDateTime& out) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  int split = t.indexOf(' ');
  const int tPos = t.indexOf('T');
  if (split < 0 && tPos > 0 && t.left(tPos).contains('-')) split = tPos;
  TDateTime date = 0, time = 0;
  if (split < 0) {
    if (t.contains(':')) {
      if (!ParseTime(t, time)) return false;
      out = time;
      return true;
    }
    if (!ParseDate(t, date)) return false;
    out = date;
    return true;
  }
  if (!ParseDate(t.left(split), date) || !ParseTime(t.mid(split + 1), time)) return false;
  out = date >= 0 ? date + time : date - time;
  return true;
}

TDateTime Now() { return FromQDateTime(QDateTime::currentDateTime()); }
TDateTime Date() { return FromQDate(QDate::currentDate()); }

}  // namespace quelvo
