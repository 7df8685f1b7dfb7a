#include "merge/MergeText.h"

#include <algorithm>

namespace quelvo::merge {

namespace {

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The next occurrence of a placeholder from position from, in any letter
// case (Qt's case folding, as QString::indexOf with Qt::CaseInsensitive).
// A placeholder that opens with an ASCII character other than a letter
// ("<<...>>") can only start where that very character stands, since no
// other character folds to it: the search jumps from one such character to
// the next and compares there, instead of folding the whole text.
qsizetype FindAnyCase(const QString& text, const QString& placeholder, qsizetype from) {
  // Characters of the placeholder outside the basic plane fold as pairs:
  // those go to Qt's own search.
  const QChar first = placeholder.front();
  const bool plain = std::none_of(placeholder.begin(), placeholder.end(), [](QChar c) { return c.isSurrogate(); });
  if (!plain || first.unicode() >= 0x80 || IsAsciiLetter(first))
    return text.indexOf(placeholder, from, Qt::CaseInsensitive);
  const qsizetype n = placeholder.size();
  for (qsizetype at = text.indexOf(first, from); at >= 0 && at + n <= text.size(); at = text.indexOf(first, at + 1)) {
    qsizetype k = 1;
    while (k < n && (text[at + k] == placeholder[k] || text[at + k].toCaseFolded() == placeholder[k].toCaseFolded())) ++k;
    if (k == n) return at;
  }
  return -1;
}

}  // namespace

QString ReplaceAll(const QString& text, const QString& placeholder, const QString& value) {
  if (placeholder.isEmpty()) return text;
  qsizetype at = FindAnyCase(text, placeholder, 0);
  if (at < 0) return text;
  QString result;
  qsizetype from = 0;
  for (; at >= 0; at = FindAnyCase(text, placeholder, from)) {
    result += QStringView(text).mid(from, at - from);
    result += value;
    from = at + placeholder.size();
  }
  result += QStringView(text).mid(from);
  return result;
}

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

}  // namespace

QString ReplaceAllRtf(const QString& text, const QString& placeholder, const QString& value) {
  if (placeholder.isEmpty()) return text;
  QString result;
  qsizetype from = 0;
  for (qsizetype at = FindAnyCase(text, placeholder, 0); at >= 0; at = FindAnyCase(text, placeholder, from)) {
    result += QStringView(text).mid(from, at - from);
    if (FollowsControlWord(text, at)) result += u' ';
    result += value;
    from = at + placeholder.size();
  }
  if (from == 0) return text;
  result += QStringView(text).mid(from);
  return result;
}

bool Contains(const QString& text, const QString& placeholder) {
  return text.contains(placeholder, Qt::CaseSensitive);
}

bool ContainsAnyCase(const QString& text, const QString& placeholder) {
  // Only the letters a-z are raised on both sides, so accented text in the
  // template cannot make a false match.
  // Compared in place, character by character, without a raised copy of
  // the whole text.
  if (placeholder.isEmpty()) return true;
  auto raise = [](QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c; };
  const QChar first = raise(placeholder.front());
  const qsizetype last = text.size() - placeholder.size();
  for (qsizetype at = 0; at <= last; ++at) {
    if (raise(text[at]) != first) continue;
    qsizetype k = 1;
    while (k < placeholder.size() && raise(text[at + k]) == raise(placeholder[k])) ++k;
    if (k == placeholder.size()) return true;
  }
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

QString ReplaceValue(const QString& text, const QString& placeholder, const QString& plainValue, TTextKind kind) {
  if (!kind.rich) return ReplaceAll(text, placeholder, plainValue);
  return ReplaceAllRtf(text, placeholder, richtext::PlainToRtf(plainValue, kind.codepage));
}

QString ReplaceFragment(const QString& text, const QString& placeholder, const QString& fragment, TTextKind kind) {
  if (!kind.rich) return ReplaceAll(text, placeholder, fragment);
  return ReplaceAllRtf(text, placeholder, richtext::SevenBitRtf(fragment, kind.codepage));
}

}  // namespace quelvo::merge
