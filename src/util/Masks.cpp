#include "util/Masks.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "util/Errors.h"

namespace quelvo {

namespace {

// ---- Decimal expansion ----------------------------------------------------

// value = 0.digits x 10^exponent; digits carry no leading or trailing zeros,
// and zero has no digits.
struct TDecimal {
  QByteArray digits;
  int exponent = 0;
  bool IsZero() const { return digits.isEmpty(); }
};

void StripTrailingZeros(TDecimal& d) {
  int n = d.digits.size();
  while (n > 0 && d.digits[n - 1] == '0') --n;
  d.digits.truncate(n);
  if (d.digits.isEmpty()) d.exponent = 0;
}

// The decimal expansion of |value| correctly rounded to `significant` digits.
TDecimal ToDecimal(long double value, int significant) {
  TDecimal d;
  value = std::fabs(value);
  if (value == 0 || !std::isfinite(value)) return d;
  char buf[128];
  auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific, significant - 1);
  QByteArray text(buf, static_cast<int>(res.ptr - buf));  // "d.ddddde+XX"
  int ePos = text.indexOf('e');
  int exp10 = text.mid(ePos + 1).toInt();
  QByteArray mant = text.left(ePos);
  mant.replace(".", "");
  d.digits = mant;
  d.exponent = exp10 + 1;
  StripTrailingZeros(d);
  return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the next one.
void RoundAt(TDecimal& d, int keep) {
  if (d.IsZero() || keep >= d.digits.size()) return;
  if (keep < 0) {
    d.digits.clear();
    d.exponent = 0;
    return;
  }
  bool up = d.digits[keep] >= '5';
  d.digits.truncate(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') {
      d.digits[i] = '0';
      --i;
    }
    if (i >= 0) {
      d.digits[i] = static_cast<char>(d.digits[i] + 1);
    } else {
      d.digits.prepend('1');
      d.exponent += 1;
    }
  }
  StripTrailingZeros(d);
}

// ---- Number masks ---------------------------------------------------------

QStringList SplitSections(const QString& mask) {
  QStringList sections;
  QString current;
  QChar quote;
  for (QChar ch : mask) {
    if (!quote.isNull()) {
      if (ch == quote) quote = QChar();
      current += ch;
    } else if (ch == '"' || ch == '\'') {
      quote = ch;
      current += ch;
    } else if (ch == ';') {
      sections << current;
      current.clear();
    } else {
      current += ch;
    }
  }
  sections << current;
  return sections;
}

bool IsExponentMarker(const QString& s, int i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

struct TSectionInfo {
  int digitCount = 0;
  int decimalIndex = -1;
  int firstZero = INT_MAX;
  int lastZero = 0;
  bool thousands = false;
  bool scientific = false;
  int MinWhole() const { return firstZero < decimalIndex ? decimalIndex - firstZero : 0; }
  int MaxDecimals() const { return digitCount - decimalIndex; }
  int MinDecimals() const { return std::max(0, lastZero - decimalIndex); }
};

TSectionInfo ScanSection(const QString& s) {
  TSectionInfo info;
  for (int i = 0; i < s.size(); ++i) {
    QChar ch = s[i];
    if (ch == '"' || ch == '\'') {
      int close = s.indexOf(ch, i + 1);
      i = close < 0 ? s.size() : close;
    } else if (ch == '0') {
      info.firstZero = std::min(info.firstZero, info.digitCount);
      ++info.digitCount;
      info.lastZero = info.digitCount;
    } else if (ch == '#') {
      ++info.digitCount;
    } else if (ch == '.') {
      if (info.decimalIndex < 0) info.decimalIndex = info.digitCount;
    } else if (ch == ',') {
      info.thousands = true;
    } else if (!info.scientific && IsExponentMarker(s, i)) {
      info.scientific = true;
      i += 1;
      while (i + 1 < s.size() && s[i + 1] == '0') ++i;
    }
  }
  if (info.decimalIndex < 0) info.decimalIndex = info.digitCount;
  return info;
}

// Digits of one section's output, before they are laid into the mask.
struct TNumberParts {
  QByteArray whole;     // no leading zeros; empty for a whole part of 0
  QByteArray decimals;  // trailing zeros already trimmed to the minimum
  int exponent = 0;     // scientific notation only
  bool zero = true;     // nothing but zeros is shown
};

TNumberParts SplitNumber(long double absValue, const TSectionInfo& info) {
  TNumberParts parts;
  // 18 significant digits: the precision of the extended type.
  TDecimal d = ToDecimal(absValue, 18);
  int maxDec = info.MaxDecimals();
  int point = 0;  // digits of d that go before the decimal point
  if (info.scientific) {
    RoundAt(d, std::max(1, info.digitCount));
    parts.exponent = d.IsZero() ? 0 : d.exponent - info.decimalIndex;
    point = info.decimalIndex;
  } else {
    RoundAt(d, d.exponent + maxDec);
    point = d.exponent;
  }
  parts.zero = d.IsZero();
  for (int i = 0; i < point; ++i) parts.whole += i < d.digits.size() ? d.digits[i] : '0';
  int lead = 0;
  while (lead < parts.whole.size() && parts.whole[lead] == '0') ++lead;
  parts.whole = parts.whole.mid(lead);
  for (int j = 0; j < maxDec; ++j) {
    int pos = point + j;
    parts.decimals += (pos >= 0 && pos < d.digits.size()) ? d.digits[pos] : '0';
  }
  int keep = parts.decimals.size();
  while (keep > info.MinDecimals() && parts.decimals[keep - 1] == '0') --keep;
  parts.decimals.truncate(keep);
  return parts;
}

QString ApplySection(const QString& s, const TSectionInfo& info, const TNumberParts& parts, bool writeSign,
                     const TLocaleSettings& loc) {
  QString out;
  if (writeSign) out += '-';
  QByteArray whole = parts.whole;
  while (whole.size() < info.MinWhole()) whole.prepend('0');
  const int wholeLen = whole.size();

  auto emitWholeDigit = [&](int place) {  // place 1 = units
    out += QLatin1Char(whole[wholeLen - place]);
    if (info.thousands && place > 1 && (place - 1) % 3 == 0) out += loc.ThousandSeparator;
  };

  int k = 0;  // digit placeholders seen
  bool pointSeen = false, exponentSeen = false;
  for (int i = 0; i < s.size(); ++i) {
    QChar ch = s[i];
    if (ch == '"' || ch == '\'') {
      int close = s.indexOf(ch, i + 1);
      if (close < 0) close = s.size();
      out += s.mid(i + 1, close - i - 1);
      i = close;
    } else if (ch == '0' || ch == '#') {
      if (k < info.decimalIndex) {
        int place = info.decimalIndex - k;
        if (k == 0) {
          for (int q = wholeLen; q >= place; --q) emitWholeDigit(q);  // the whole part in full
        } else if (place <= wholeLen) {
          emitWholeDigit(place);
        }
      } else {
        int j = k - info.decimalIndex;
        if (j < parts.decimals.size()) out += QLatin1Char(parts.decimals[j]);
      }
      ++k;
    } else if (ch == '.') {
      if (!pointSeen) {
        pointSeen = true;
        if (info.decimalIndex == 0)
          for (int q = wholeLen; q >= 1; --q) emitWholeDigit(q);
        if (!parts.decimals.isEmpty()) out += loc.DecimalSeparator;
      }
    } else if (ch == ',') {
      // grouping is a property of the whole section
    } else if (info.scientific && !exponentSeen && IsExponentMarker(s, i)) {
      exponentSeen = true;
      bool plus = s[i + 1] == '+';
      out += ch;
      i += 1;
      int zeros = 0;
      while (i + 1 < s.size() && s[i + 1] == '0') {
        ++zeros;
        ++i;
      }
      if (parts.exponent < 0)
        out += '-';
      else if (plus)
        out += '+';
      QString e = QString::number(std::abs(parts.exponent));
      while (e.size() < std::min(zeros, 4)) e.prepend('0');
      out += e;
    } else {
      out += ch;
    }
  }
  return out;
}

// ---- Date masks -------------------------------------------------------------

QString Pad(int value, int width) { return QString::number(value).rightJustified(width, '0'); }

bool StartsWithCI(const QString& s, int i, const char* what) {
  return s.mid(i, static_cast<int>(qstrlen(what))).compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

QChar UpperAsciiChar(QChar c) { return (c >= 'a' && c <= 'z') ? QChar(c.unicode() - 32) : c; }

// Whether the hour token ending before `from` is written on a 12-hour clock:
// the next "a" outside quotes (before another "h") starts an am/pm marker.
bool Uses12HourClock(const QString& s, int from) {
  bool inQuotes = false;
  for (int i = from; i < s.size(); ++i) {
    QChar ch = s[i];
    if (ch == '\'' || ch == '"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes && (ch == 'a' || ch == 'A')) {
      return StartsWithCI(s, i, "am/pm") || StartsWithCI(s, i, "a/p") || StartsWithCI(s, i, "ampm");
    } else if (!inQuotes && (ch == 'h' || ch == 'H')) {
      return false;
    }
  }
  return false;
}

void AppendDateFormat(QString& out, const QString& s, const TDateTimeParts& p, TDateTime value,
                      const TLocaleSettings& loc, int level) {
  if (level > 2) return;  // a locale format naming itself must not loop
  QChar lastToken = ' ';
  int i = 0;
  while (i < s.size()) {
    QChar start = s[i];
    QChar token = UpperAsciiChar(start);
    if (token >= 'A' && token <= 'Z') {
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    int count = 1;
    auto takeRun = [&]() {
      count = 1;
      while (i + count < s.size() && UpperAsciiChar(s[i + count]) == UpperAsciiChar(start)) ++count;
      i += count;
    };
    switch (token.unicode()) {
      case 'Y':
        takeRun();
        out += count <= 2 ? Pad(p.year % 100, 2) : Pad(p.year, 4);
        break;
      case 'M':
        takeRun();
        if (count == 1) out += QString::number(p.month);
        else if (count == 2) out += Pad(p.month, 2);
        else if (count == 3) out += loc.ShortMonthNames.value(p.month - 1);
        else out += loc.LongMonthNames.value(p.month - 1);
        break;
      case 'N':
        takeRun();
        if (UpperAsciiChar(start) == 'M' && count > 2) {  // "mmm" after an hour is still a month name
          out += count == 3 ? loc.ShortMonthNames.value(p.month - 1) : loc.LongMonthNames.value(p.month - 1);
          lastToken = 'M';
        } else {
          out += count == 1 ? QString::number(p.minute) : Pad(p.minute, 2);
        }
        break;
      case 'D':
        takeRun();
        if (count == 1) out += QString::number(p.day);
        else if (count == 2) out += Pad(p.day, 2);
        else if (count == 3) out += loc.ShortDayNames.value(p.dayOfWeek - 1);
        else if (count == 4) out += loc.LongDayNames.value(p.dayOfWeek - 1);
        else if (count == 5) AppendDateFormat(out, loc.ShortDateFormat, p, value, loc, level + 1);
        else AppendDateFormat(out, loc.LongDateFormat, p, value, loc, level + 1);
        break;
      case 'H': {
        takeRun();
        int h = p.hour;
        if (Uses12HourClock(s, i)) {
          h %= 12;
          if (h == 0) h = 12;
        }
        out += count == 1 ? QString::number(h) : Pad(h, 2);
        break;
      }
      case 'S':
        takeRun();
        out += count == 1 ? QString::number(p.second) : Pad(p.second, 2);
        break;
      case 'Z':
        takeRun();
        out += count == 1 ? QString::number(p.msec) : Pad(p.msec, 3);
        break;
      case 'T':
        takeRun();
        AppendDateFormat(out, count == 1 ? loc.ShortTimeFormat : loc.LongTimeFormat, p, value, loc, level + 1);
        break;
      case 'C':
        takeRun();
        AppendDateFormat(out, loc.ShortDateFormat, p, value, loc, level + 1);
        if (p.hour != 0 || p.minute != 0 || p.second != 0 || p.msec != 0) {
          out += ' ';
          AppendDateFormat(out, loc.LongTimeFormat, p, value, loc, level + 1);
        }
        break;
      case 'A':
        if (StartsWithCI(s, i, "am/pm")) {
          out += p.hour >= 12 ? s.mid(i + 3, 2) : s.mid(i, 2);
          i += 5;
        } else if (StartsWithCI(s, i, "a/p")) {
          out += p.hour >= 12 ? s[i + 2] : s[i];
          i += 3;
        } else if (StartsWithCI(s, i, "ampm")) {
          out += p.hour >= 12 ? loc.TimePMString : loc.TimeAMString;
          i += 4;
        } else {
          out += start;
          i += 1;
        }
        break;
      case '/':
        out += loc.DateSeparator;
        i += 1;
        break;
      case ':':
        out += loc.TimeSeparator;
        i += 1;
        break;
      case '\'':
      case '"': {
        int close = s.indexOf(start, i + 1);
        if (close < 0) close = s.size();
        out += s.mid(i + 1, close - i - 1);
        i = close + 1;
        break;
      }
      default:
        out += start;
        i += 1;
        break;
    }
  }
}

}  // namespace

QString FormatFloatEx(const QString& mask, long double value, const TLocaleSettings& loc) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  if (mask.isEmpty()) return FormatGeneral(value, loc);
  QStringList sections = SplitSections(mask);
  while (sections.size() > 3) sections.removeLast();
  auto sectionFor = [&](int index, bool& isFirst) -> QString {
    if (index < sections.size() && !sections[index].isEmpty()) {
      isFirst = index == 0;
      return sections[index];
    }
    isFirst = true;
    return sections[0];
  };
  const bool negative = value < 0;
  int index = value > 0 ? 0 : (negative ? 1 : 2);
  bool isFirst = true;
  QString section = sectionFor(index, isFirst);
  TSectionInfo info = ScanSection(section);
  TNumberParts parts = SplitNumber(std::fabs(value), info);
  if (index != 2 && parts.zero) {
    // A value that rounds to zero at the digits shown is written as zero.
    section = sectionFor(2, isFirst);
    info = ScanSection(section);
    parts = SplitNumber(0, info);
    return ApplySection(section, info, parts, false, loc);
  }
  return ApplySection(section, info, parts, negative && isFirst, loc);
}

QString FormatFloat(const QString& mask, double value, const TLocaleSettings& loc) {
  return FormatFloatEx(mask, static_cast<long double>(value), loc);
}

QString FormatDateTime(const QString& mask, TDateTime dateTime, const TLocaleSettings& loc) {
  QString out;
  TDateTimeParts p = DecodeDateTime(dateTime);
  AppendDateFormat(out, mask.isEmpty() ? QStringLiteral("c") : mask, p, dateTime, loc, 0);
  return out;
}

QString DateTimeToStr(TDateTime value, const TLocaleSettings& loc) {
  return FormatDateTime(QStringLiteral("c"), value, loc);
}

QString FormatGeneral(long double value, const TLocaleSettings& loc) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  TDecimal d = ToDecimal(value, 15);
  if (d.IsZero()) return QStringLiteral("0");
  QString out;
  if (value < 0) out += '-';
  const QString digits = QString::fromLatin1(d.digits);
  if (d.exponent > 15 || d.exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) out += loc.DecimalSeparator + digits.mid(1);
    int e = d.exponent - 1;
    out += 'E';
    if (e < 0) out += '-';
    out += QString::number(std::abs(e));
    return out;
  }
  if (d.exponent <= 0) {
    out += '0';
    out += loc.DecimalSeparator;
    out += QString(-d.exponent, '0');
    out += digits;
  } else if (d.exponent >= digits.size()) {
    out += digits + QString(d.exponent - digits.size(), '0');
  } else {
    out += digits.left(d.exponent) + loc.DecimalSeparator + digits.mid(d.exponent);
  }
  return out;
}

QString FormatWhole(qint64 value) { return QString::number(value); }

QString FormatMoney(double value, const TLocaleSettings& loc) {
  return loc.CurrencyString + FormatFloat(QStringLiteral(" #,##0"), value, loc);
}

QString TextOfValue(const Variant& value, const TLocaleSettings& loc) {
  if (VarIsEmptyOrNull(value)) return QString();
  if (VarIsDate(value)) return DateTimeToStr(VarToDate(value), loc);
  switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return FormatGeneral(value.toDouble(), loc);
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
      return QString::fromLatin1(value.toByteArray());
    default:
      break;
  }
  if (VarIsArray(value)) return QString();
  return value.toString();
}

QString TrimText(const QString& text) {
  int b = 0, e = text.size();
  while (b < e && text[b].unicode() <= 32) ++b;
  while (e > b && text[e - 1].unicode() <= 32) --e;
  return text.mid(b, e - b);
}

QString UpperFull(const QString& text) { return text.toUpper(); }

QString UpperText(const QString& text) { return UpperFull(text); }

QString UpperAscii(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 32);
  return out;
}

QString LowerText(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + 32);
  return out;
}

bool TryStrToFloatEx(const QString& text, long double& out, const TLocaleSettings& loc) {
  QString t = TrimText(text);
  if (t.isEmpty()) return false;
  QByteArray ascii;
  bool digit = false, point = false, exp = false, expDigit = false;
  for (int i = 0; i < t.size(); ++i) {
    QChar c = t[i];
    if (c.isDigit() && c.unicode() < 128) {
      ascii += static_cast<char>(c.unicode());
      (exp ? expDigit : digit) = true;
    } else if ((c == '+' || c == '-') && (i == 0 || (exp && (t[i - 1] == 'e' || t[i - 1] == 'E')))) {
      ascii += static_cast<char>(c.unicode());
    } else if (c == loc.DecimalSeparator && !point && !exp) {
      ascii += '.';
      point = true;
    } else if ((c == 'e' || c == 'E') && digit && !exp) {
      ascii += 'e';
      exp = true;
    } else {
      return false;
    }
  }
  if (!digit || (exp && !expDigit)) return false;
  const char* begin = ascii.constData();
  if (*begin == '+') ++begin;
  long double v = 0;
  auto res = std::from_chars(begin, ascii.constData() + ascii.size(), v);
  if (res.ec != std::errc() || res.ptr != ascii.constData() + ascii.size()) return false;
  out = v;
  return true;
}

long double StrToFloatEx(const QString& text, const TLocaleSettings& loc) {
  long double v = 0;
  if (!TryStrToFloatEx(text, v, loc))
    throw EConvertError(QStringLiteral("'%1' no es un valor de punto flotante válido").arg(text));
  return v;
}

}  // namespace quelvo
