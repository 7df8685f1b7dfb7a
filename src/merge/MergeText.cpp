#include "merge/MergeText.h"

namespace quelvo::merge {

QString ReplaceAll(const QString& text, const QString& placeholder, const QString& value) {
  if (placeholder.isEmpty()) return text;
  QString result = text;
  result.replace(placeholder, value, Qt::CaseInsensitive);
  return result;
}

namespace {

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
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
  for (qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive); at >= 0;
       at = text.indexOf(placeholder, from, Qt::CaseInsensitive)) {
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
  auto raise = [](QString s) {
    for (QChar& c : s)
      if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return s;
  };
  return raise(text).contains(raise(placeholder), Qt::CaseSensitive);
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
