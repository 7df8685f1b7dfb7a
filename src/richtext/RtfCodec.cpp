#include "richtext/RtfCodec.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QStringDecoder>

namespace quelvo::richtext::detail {

namespace {

// 0x80..0x9F of code page 1252; the five unassigned bytes keep their C1 value.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

#if defined(__SSE2__)
// Decodes 16 hexadecimal digits at in into 8 bytes at out, when all 16 are
// digits (in either case); false, writing nothing, when one is not.
bool DecodeSixteenDigits(const unsigned char* in, char* out) {
  const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i lower = _mm_or_si128(chars, _mm_set1_epi8(0x20));
  // Signed comparisons: bytes from 0x80 up are below every digit.
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(chars, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(chars, _mm_set1_epi8('9' + 1)));
  const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                       _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
  if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF) return false;
  // '0'..'9' are 0..9 in their low four bits, 'a'..'f' and 'A'..'F' 1..6 (plus 9).
  const __m128i values = _mm_add_epi8(_mm_and_si128(chars, _mm_set1_epi8(0x0F)),
                                      _mm_and_si128(letter, _mm_set1_epi8(9)));
  // Each pair: the first digit (the low byte of its 16 bits) is the high half.
  const __m128i high = _mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 4);
  const __m128i low = _mm_srli_epi16(values, 8);
  const __m128i bytes = _mm_packus_epi16(_mm_or_si128(high, low), _mm_setzero_si128());
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
  return true;
}
#endif

// Length of the valid UTF-8 sequence at p (2..4), or 0 when there is none.
int Utf8SequenceLength(const unsigned char* p, qsizetype n) {
  const unsigned char b = p[0];
  int len;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) { len = 2; min = 0x80; }
  else if (b >= 0xE0 && b <= 0xEF) { len = 3; min = 0x800; }
  else if (b >= 0xF0 && b <= 0xF4) { len = 4; min = 0x10000; }
  else return 0;
  if (n < len) return 0;
  char32_t cp = b & (0x3F >> (len - 1));
  for (int i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

char16_t Cp1252ToUnicode(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80];
  return b;
}

int UnicodeToCp1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 0x80 + i;
  return -1;
}

QString DecodeCodepage(const QByteArray& bytes, int codepage) {
  if (codepage == 65001) return QString::fromUtf8(bytes);
  if (codepage != 1252 && codepage > 0) {
    const QByteArray name = (codepage == 437 || codepage == 850)
                                ? "IBM" + QByteArray::number(codepage)
                                : "windows-" + QByteArray::number(codepage);
    QStringDecoder decoder(name.constData());
    if (decoder.isValid()) {
      QString s = decoder.decode(bytes);
      if (!decoder.hasError()) return s;
    }
  }
  QString s;
  s.reserve(bytes.size());
  for (char c : bytes) s.append(QChar(Cp1252ToUnicode(static_cast<unsigned char>(c))));
  return s;
}

void AppendRawText(QString& out, const char* text, qsizetype n) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  qsizetype i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      // A run of 7-bit text at once.
      qsizetype end = i + 1;
      while (end < n && p[end] < 0x80) ++end;
      out.append(QLatin1StringView(text + i, end - i));
      i = end;
      continue;
    }
    const int len = Utf8SequenceLength(p + i, n - i);
    if (len > 0) {
      out.append(QString::fromUtf8(text + i, len));
      i += len;
    } else {
      out.append(QChar(Cp1252ToUnicode(b)));
      ++i;
    }
  }
}

int CodepageOfCharset(int charset) {
  switch (charset) {
    case 0: return 1252;
    case 1: return 0;      // default: the document's code page
    case 2: return 42;     // symbol
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    default: return 0;
  }
}

qsizetype AppendHexBytes(const char* data, qsizetype size, QByteArray& out, int& nibble, qsizetype limit) {
  // The value of each byte as a hexadecimal digit, -1 for any other byte.
  static const auto kDigit = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[size_t(c)] = static_cast<signed char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[size_t(c)] = static_cast<signed char>(c - 'A' + 10);
    return t;
  }();
  // Written in place: at most one byte for every two characters.
  const qsizetype start = out.size();
  qsizetype room = size / 2 + 1;
  if (limit >= 0) room = std::min(room, std::max<qsizetype>(limit - start, 0));
  out.resize(start + room);
  char* const base = out.data();
  qsizetype written = start;
  const qsizetype most = limit < 0 ? start + room : std::min(limit, start + room);
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  qsizetype i = 0;
  for (; i < size && written < most; ++i) {
    // A picture's data is mostly whole pairs of digits: two at a time while
    // no half byte waits.
    if (nibble < 0) {
#if defined(__SSE2__)
      // Sixteen at a time along a line of digits.
      while (i + 16 <= size && written + 8 <= most && DecodeSixteenDigits(in + i, base + written)) {
        i += 16;
        written += 8;
      }
#endif
      while (i + 1 < size && written < most) {
        const int high = kDigit[in[i]], low = kDigit[in[i + 1]];
        if ((high | low) < 0) break;
        base[written++] = char(high * 16 + low);
        i += 2;
      }
      if (i >= size || written >= most) break;
    }
    const int v = kDigit[in[i]];
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      base[written++] = char(nibble * 16 + v);
      nibble = -1;
    }
  }
  out.resize(written);
  return i;
}

}  // namespace quelvo::richtext::detail
