#include "merge/MergeText.h"

#include <algorithm>
#include <functional>

namespace quelvo::merge {

namespace {

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Whether the placeholder stands at position at of text, its letters in any
// case: character by character with Qt's case folding (the rule of
// QString::indexOf with Qt::CaseInsensitive for characters of the basic
// plane). The first character is compared as it stands: a placeholder opens
// with an ASCII character other than a letter ("<<...>>"), and no other
// character folds to it.
// A character under Qt's case folding; an ASCII character folds as A-Z to
// a-z only, so it is folded without the look-up.
char16_t Folded(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80) return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
  return c.toCaseFolded().unicode();
}

// Two characters alike under Qt's case folding.
bool SameFolded(QChar a, QChar b) { return a == b || Folded(a) == Folded(b); }

bool StandsAt(const QString& text, const QString& placeholder, qsizetype at) {
  const qsizetype n = placeholder.size();
  if (at < 0 || at + n > text.size() || text[at] != placeholder[0]) return false;
  qsizetype k = 1;
  while (k < n && SameFolded(text[at + k], placeholder[k])) ++k;
  return k == n;
}

// Placeholders that StandsAt compares: an ASCII first character that is no
// letter, nothing outside the basic plane (those fold as pairs).
bool JumpSearchable(const QString& placeholder) {
  const QChar first = placeholder.front();
  const bool plain = std::none_of(placeholder.begin(), placeholder.end(), [](QChar c) { return c.isSurrogate(); });
  return plain && first.unicode() < 0x80 && !IsAsciiLetter(first);
}

// The next occurrence of a placeholder from position from, in any letter
// case (Qt's case folding, as QString::indexOf with Qt::CaseInsensitive).
// A placeholder that opens with an ASCII character other than a letter
// can only start where that very character stands: the search jumps from
// one such character to the next and compares there, instead of folding the
// whole text.
qsizetype FindAnyCase(const QString& text, const QString& placeholder, qsizetype from) {
  if (!JumpSearchable(placeholder)) return text.indexOf(placeholder, from, Qt::CaseInsensitive);
  const QChar first = placeholder.front();
  const qsizetype n = placeholder.size();
  for (qsizetype at = text.indexOf(first, from); at >= 0 && at + n <= text.size(); at = text.indexOf(first, at + 1))
    if (StandsAt(text, placeholder, at)) return at;
  return -1;
}

}  // namespace

namespace {

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether the text just before position at ends with a control word: a
// backslash that is not itself escaped, ASCII letters, and an optional
// numeric parameter with its sign.
bool FollowsControlWord(const QString& text, qsizetype at) {
  qsizetype i = at;
  const qsizetype digitsEnd = i;
  while (i > 0 && IsAsciiDigit(text[i - 1])) --i;
  if (i < digitsEnd && i > 0 && text[i - 1] == u'-') --i;
  const qsizetype lettersEnd = i;
  while (i > 0 && IsAsciiLetter(text[i - 1])) --i;
  if (i == lettersEnd) return false;
  qsizetype backslashes = 0;
  while (i - backslashes > 0 && text[i - backslashes - 1] == u'\\') ++backslashes;
  return backslashes % 2 == 1;
}

// The text with the placeholder's occurrences at the given positions (left
// to right, not overlapping) replaced by value; into rich text with a blank
// after a control word, as ReplaceAllRtf says.
QString Spliced(const QString& text, const QVector<qsizetype>& at, qsizetype length, const QString& value, bool rich) {
  if (at.isEmpty()) return text;
  QString result;
  result.reserve(text.size() + at.size() * (value.size() + 1 - length));
  qsizetype from = 0;
  for (const qsizetype p : at) {
    result += QStringView(text).mid(from, p - from);
    // After a control word the "<" was its delimiter: a blank takes its place.
    if (rich && FollowsControlWord(text, p)) result += u' ';
    result += value;
    from = p + length;
  }
  result += QStringView(text).mid(from);
  return result;
}


}  // namespace

QString ReplaceAll(const QString& text, const QString& placeholder, const QString& value) {
  if (placeholder.isEmpty()) return text;
  QVector<qsizetype> at;
  for (qsizetype p = FindAnyCase(text, placeholder, 0); p >= 0; p = FindAnyCase(text, placeholder, p + placeholder.size()))
    at << p;
  return Spliced(text, at, placeholder.size(), value, false);
}

QString ReplaceAllRtf(const QString& text, const QString& placeholder, const QString& value) {
  if (placeholder.isEmpty()) return text;
  QVector<qsizetype> at;
  for (qsizetype p = FindAnyCase(text, placeholder, 0); p >= 0; p = FindAnyCase(text, placeholder, p + placeholder.size()))
    at << p;
  return Spliced(text, at, placeholder.size(), value, true);
}

bool Contains(const QString& text, const QString& placeholder) {
  return text.contains(placeholder, Qt::CaseSensitive);
}

namespace {

QChar RaiseAsciiLetter(QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c; }

// Whether the placeholder stands at position at, both sides compared with
// only the letters a-z raised.
bool StandsAtRaised(const QString& text, const QString& placeholder, qsizetype at) {
  const qsizetype n = placeholder.size();
  if (at < 0 || at + n > text.size()) return false;
  for (qsizetype k = 0; k < n; ++k)
    if (RaiseAsciiLetter(text[at + k]) != RaiseAsciiLetter(placeholder[k])) return false;
  return true;
}

}  // namespace

bool ContainsAnyCase(const QString& text, const QString& placeholder) {
  // Only the letters a-z are raised on both sides, so accented text in the
  // template cannot make a false match.
  // Compared in place, character by character, without a raised copy of
  // the whole text.
  if (placeholder.isEmpty()) return true;
  const QChar first = RaiseAsciiLetter(placeholder.front());
  const qsizetype last = text.size() - placeholder.size();
  for (qsizetype at = 0; at <= last; ++at)
    if (RaiseAsciiLetter(text[at]) == first && StandsAtRaised(text, placeholder, at)) return true;
  return false;
}

std::optional<QString> ReadCodedMarker(const QString& text, const QString& namePart) {
  const qsizetype start = text.indexOf(namePart, 0, Qt::CaseSensitive);
  if (start < 0) return std::nullopt;
  const qsizetype codeStart = start + namePart.size() + 1;  // name part and its separator
  if (codeStart > text.size()) return std::nullopt;  // the text ends inside the name part's separator
  const qsizetype end = text.indexOf(u'>', codeStart);
  if (end < 0) return std::nullopt;  // malformed: no ">" closes the code
  return text.mid(codeStart, end - codeStart);
}

QString CodedMarker(const QString& namePart, const QString& code) {
  return namePart + u' ' + code + QStringLiteral(">>");
}

int CountStr(const QString& searchFor, const QString& searchIn) {
  if (searchFor.isEmpty()) return 0;
  int count = 0;
  qsizetype at = searchIn.indexOf(searchFor, 0, Qt::CaseSensitive);
  while (at >= 0) {
    ++count;
    at = searchIn.indexOf(searchFor, at + 1, Qt::CaseSensitive);
  }
  return count;
}

bool IsRichText(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  return text.mid(i, 5) == QStringLiteral("{\\rtf");
}

TTextKind TTextKind::Of(const QString& text) {
  TTextKind kind;
  kind.rich = IsRichText(text);
  if (kind.rich) kind.codepage = richtext::DocumentCodepage(text);
  return kind;
}

namespace {

// The form a value takes in a template of that kind.
QString InsertedValue(const QString& plainValue, TTextKind kind) {
  return kind.rich ? richtext::PlainToRtf(plainValue, kind.codepage) : plainValue;
}

QString InsertedFragment(const QString& fragment, TTextKind kind) {
  return kind.rich ? richtext::SevenBitRtf(fragment, kind.codepage) : fragment;
}

}  // namespace

QString ReplaceValue(const QString& text, const QString& placeholder, const QString& plainValue, TTextKind kind) {
  if (!kind.rich) return ReplaceAll(text, placeholder, plainValue);
  return ReplaceAllRtf(text, placeholder, InsertedValue(plainValue, kind));
}

QString ReplaceFragment(const QString& text, const QString& placeholder, const QString& fragment, TTextKind kind) {
  if (!kind.rich) return ReplaceAll(text, placeholder, fragment);
  return ReplaceAllRtf(text, placeholder, InsertedFragment(fragment, kind));
}

// ---- TMergeText ------------------------------------------------------------------

namespace {

bool OpensWithMarks(const QString& placeholder) {
  return placeholder.size() >= 2 && placeholder[0] == u'<' && placeholder[1] == u'<';
}

// Positions of "<<" in text[from, to), appended to marks.
void AddMarks(const QString& text, qsizetype from, qsizetype to, std::vector<qsizetype>& marks) {
  const qsizetype end = std::min(to, text.size() - 1);
  for (qsizetype p = text.indexOf(u'<', std::max<qsizetype>(from, 0)); p >= 0 && p < end; p = text.indexOf(u'<', p + 1))
    if (text[p + 1] == u'<') marks.push_back(p);
}

// How far from a mark its key may reach: longer placeholders are searched
// by comparing at every mark.
constexpr qsizetype kKeyReach = 64;

// The hash of text[at, end), end just after the first ">>" that starts two
// or more characters after at and lies within kKeyReach; 0 when there is
// none. When placeholder (opening with "<<" and with no other ">>" but its
// last two characters) stands at at, the key there is the placeholder's:
// the characters between compare alike, and only ">" folds to ">".
quint64 KeyAt(const QString& text, qsizetype at, qsizetype* length = nullptr) {
  quint64 h = 1469598103934665603ull;  // FNV-1a
  const qsizetype end = std::min(text.size(), at + kKeyReach);
  for (qsizetype i = at; i < end; ++i) {
    h = (h ^ Folded(text[i])) * 1099511628211ull;
    if (i >= at + 3 && text[i] == u'>' && text[i - 1] == u'>') {
      if (length) *length = i + 1 - at;
      return h | 1;  // never 0
    }
  }
  return 0;
}

// The key a placeholder is found under: it must be the whole placeholder.
quint64 PlaceholderKey(const QString& placeholder) {
  qsizetype length = 0;
  const quint64 key = KeyAt(placeholder, 0, &length);
  return length == placeholder.size() ? key : 0;
}

}  // namespace

TMergeText::TMergeText(const QString& text) : mText(text), mKind(TTextKind::Of(text)) { Reindex(); }

void TMergeText::Reindex() {
  mMarks.clear();
  AddMarks(mText, 0, mText.size(), mMarks);
  mKeys.resize(mMarks.size());
  for (size_t i = 0; i < mMarks.size(); ++i) mKeys[i] = KeyAt(mText, mMarks[i]);
}

bool TMergeText::Contains(const QString& placeholder) const {
  if (!OpensWithMarks(placeholder)) return merge::Contains(mText, placeholder);
  const qsizetype n = placeholder.size();
  for (const qsizetype p : mMarks)
    if (p + n <= mText.size() && QStringView(mText).mid(p, n) == placeholder) return true;
  return false;
}

bool TMergeText::ContainsAnyCase(const QString& placeholder) const {
  if (!OpensWithMarks(placeholder)) return merge::ContainsAnyCase(mText, placeholder);
  for (const qsizetype p : mMarks)
    if (StandsAtRaised(mText, placeholder, p)) return true;
  return false;
}

QVector<qsizetype> TMergeText::Occurrences(const QString& placeholder) const {
  QVector<qsizetype> at;
  qsizetype from = 0;
  const quint64 key = PlaceholderKey(placeholder);
  for (size_t i = 0; i < mMarks.size(); ++i) {
    const qsizetype p = mMarks[i];
    if (key != 0 && mKeys[i] != key) continue;
    if (p >= from && StandsAt(mText, placeholder, p)) {
      at << p;
      from = p + placeholder.size();
    }
  }
  return at;
}

void TMergeText::ReplaceValue(const QString& placeholder, const QString& plainValue) {
  Replace(placeholder, [&] { return InsertedValue(plainValue, mKind); });
}

void TMergeText::ReplaceFragment(const QString& placeholder, const QString& fragment) {
  Replace(placeholder, [&] { return InsertedFragment(fragment, mKind); });
}

void TMergeText::Replace(const QString& placeholder, const std::function<QString()>& inserted) {
  if (placeholder.isEmpty()) return;
  if (!OpensWithMarks(placeholder) || !JumpSearchable(placeholder)) {
    // Not a placeholder of the templates' form: the text's own search.
    const QString value = inserted();
    mText = mKind.rich ? ReplaceAllRtf(mText, placeholder, value) : ReplaceAll(mText, placeholder, value);
    Reindex();
    return;
  }
  const QVector<qsizetype> at = Occurrences(placeholder);
  if (at.isEmpty()) return;
  const QString value = inserted();
  const QString next = Spliced(mText, at, placeholder.size(), value, mKind.rich);
  // The marks move with the text: those before and after each occurrence
  // are shifted, those the occurrence covered go, and the seams (the
  // character before the occurrence, the inserted value, its last
  // character and the next one) are searched again in the new text.
  std::vector<qsizetype> marks;
  std::vector<quint64> keys;
  marks.reserve(mMarks.size());
  keys.reserve(mMarks.size());
  // A key is kept where the text it was read from is unchanged, and read
  // again from the new text (rekey) where its reach runs into a replacement.
  std::vector<size_t> rekey;
  std::vector<qsizetype> seam;
  const qsizetype n = placeholder.size();
  qsizetype shift = 0;  // how far the old text after the last occurrence has moved
  size_t k = 0;
  // Marks [from, to) of the old text, moved by shift, with their keys.
  auto keep = [&](size_t from, size_t to) {
    const size_t base = marks.size();
    marks.resize(base + (to - from));
    for (size_t i = from; i < to; ++i) marks[base + i - from] = mMarks[i] + shift;
    keys.insert(keys.end(), mKeys.begin() + qsizetype(from), mKeys.begin() + qsizetype(to));
  };
  for (const qsizetype a : at) {
    // Marks wholly before the occurrence (and after the previous one).
    size_t end = k;
    while (end < mMarks.size() && mMarks[end] + 1 < a) ++end;
    const size_t base = marks.size();
    keep(k, end);
    for (size_t i = k; i < end; ++i)
      if (mMarks[i] + kKeyReach > a) rekey.push_back(base + i - k);
    k = end;
    for (; k < mMarks.size() && mMarks[k] < a + n; ++k) {}  // covered by the occurrence or its seam
    const qsizetype start = a + shift;  // where the inserted text begins in the new text
    const qsizetype blank = mKind.rich && FollowsControlWord(mText, a) ? 1 : 0;
    const qsizetype insertedEnd = start + blank + value.size();
    // The seams: from the character before the occurrence to the last
    // inserted character (a mark there spans into the text after).
    seam.clear();
    AddMarks(next, start - 1, insertedEnd, seam);
    // The marks wholly before may end with the one at start - 1 found again.
    for (const qsizetype p : seam)
      if (marks.empty() || p > marks.back()) {
        marks.push_back(p);
        keys.push_back(KeyAt(next, p));
      }
    shift += blank + value.size() - n;
  }
  // Marks after the last occurrence read unchanged text to its end.
  keep(k, mMarks.size());
  for (const size_t i : rekey) keys[i] = KeyAt(next, marks[i]);
  mText = next;
  mMarks = std::move(marks);
  mKeys = std::move(keys);
}

}  // namespace quelvo::merge
