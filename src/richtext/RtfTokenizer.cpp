#include "richtext/RtfTokenizer.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelvo::richtext::detail {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where a text run from at ends: at the next backslash or brace, or at n. A
// picture's digits are a run of tens of kilobytes: sixteen bytes are looked
// at a time where the build can.
qsizetype TextEnd(const char* s, qsizetype at, qsizetype n) {
#if defined(__SSE2__)
  const __m128i backslash = _mm_set1_epi8('\\'), open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
  for (; at + 16 <= n; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, backslash), _mm_cmpeq_epi8(chunk, open)),
                                     _mm_cmpeq_epi8(chunk, close));
    if (const int mask = _mm_movemask_epi8(hit)) return at + __builtin_ctz(unsigned(mask));
  }
#endif
  while (at < n && s[at] != '\\' && s[at] != '{' && s[at] != '}') ++at;
  return at;
}

}  // namespace

Token Tokenizer::Next() {
  Token t;
  const qsizetype n = input_.size();
  const char* s = input_.constData();
  if (pos_ >= n) return t;

  const char c = s[pos_];
  if (c == '{') {
    ++pos_;
    t.kind = TokenKind::GroupOpen;
    return t;
  }
  if (c == '}') {
    ++pos_;
    t.kind = TokenKind::GroupClose;
    return t;
  }
  if (c != '\\') {
    const qsizetype start = pos_;
    pos_ = TextEnd(s, pos_, n);
    t.kind = TokenKind::Text;
    t.data = s + start;
    t.size = pos_ - start;
    return t;
  }

  // A backslash.
  ++pos_;
  if (pos_ >= n) return t;  // a lone backslash at the end: nothing more
  const char d = s[pos_];
  if (!IsLetter(d)) {
    ++pos_;
    if (d == '\'') {
      // \'hh; a damaged pair yields what its valid digits say.
      int value = 0, digits = 0;
      while (digits < 2 && pos_ < n && HexValue(s[pos_]) >= 0) {
        value = value * 16 + HexValue(s[pos_]);
        ++pos_;
        ++digits;
      }
      if (digits == 0) return Next();
      t.kind = TokenKind::Hex;
      t.hex = static_cast<unsigned char>(value);
      return t;
    }
    t.kind = TokenKind::Symbol;
    t.symbol = d;
    return t;
  }

  const qsizetype start = pos_;
  while (pos_ < n && IsLetter(s[pos_])) ++pos_;
  t.kind = TokenKind::Word;
  // The name is not copied: most control words are looked up and dropped.
  t.word = QByteArrayView(s + start, pos_ - start);

  bool negative = false;
  if (pos_ + 1 < n && s[pos_] == '-' && IsDigit(s[pos_ + 1])) {
    negative = true;
    ++pos_;
  }
  if (pos_ < n && IsDigit(s[pos_])) {
    int64_t value = 0;
    while (pos_ < n && IsDigit(s[pos_])) {
      if (value < (int64_t(1) << 40)) value = value * 10 + (s[pos_] - '0');
      ++pos_;
    }
    if (negative) value = -value;
    value = std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    t.hasParam = true;
    t.param = static_cast<int>(value);
  }
  if (pos_ < n && s[pos_] == ' ') ++pos_;  // the delimiter belongs to the word

  if (t.word == "bin" && t.hasParam && t.param > 0) {
    const qsizetype len = std::min<qsizetype>(t.param, n - pos_);
    t.kind = TokenKind::Binary;
    t.data = s + pos_;
    t.size = len;
    pos_ += len;
  }
  return t;
}

}  // namespace quelvo::richtext::detail
