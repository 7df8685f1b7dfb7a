#pragma once
// Text rules of the template merge: how a placeholder is found and replaced,
// how a coded marker ("<<docadic 15>>") is read, and how a value is made safe
// for the rich-text source it is inserted into.
#include <QString>
#include <QVector>
#include <functional>
#include <optional>
#include <vector>

#include "richtext/RtfEscape.h"

namespace quelvo::merge {

// Replaces every occurrence of placeholder in text by value, letters matched
// without regard to case, left to right; an inserted value is not scanned
// again by this replacement.
QString ReplaceAll(const QString& text, const QString& placeholder, const QString& value);

// ReplaceAll for a rich-text source. Where an occurrence directly follows a
// control word ("\b<<nomempl>>", "\par<<fecsist>>"), the "<" of the
// placeholder was that word's delimiter; a blank is put before the value so
// that a value starting with a letter, a digit or a blank (or an empty value
// followed by one) cannot join the control word and change the document
// ("\bJOSE" or "\par05" would be other control words). The blank is
// the delimiter itself and shows nothing.
QString ReplaceAllRtf(const QString& text, const QString& placeholder, const QString& value);

// Exact, case-sensitive presence test of a placeholder as written.
bool Contains(const QString& text, const QString& placeholder);

// Presence test that compares both sides in capitals (the average-salary
// placeholders accept any capitals).
bool ContainsAnyCase(const QString& text, const QString& placeholder);

// The code of the first coded marker of kind namePart ("<<ProPago",
// "<<docadic", ...): found case-sensitively, the code starts after the name
// part and its one separator character and runs up to the next ">".
// Returns nothing when the name part does not occur, and also for a
// malformed marker (no ">" after its code): such a marker is left in the
// document as written, where the reader sees it, instead of taking the rest
// of the document as its code.
std::optional<QString> ReadCodedMarker(const QString& text, const QString& namePart);

// The whole marker of a code: name part, a blank, the code and ">>".
QString CodedMarker(const QString& namePart, const QString& code);

// Number of occurrences of searchFor in searchIn (case-sensitive; each new
// search starts one character after the start of the previous find, so
// overlapping occurrences count).
int CountStr(const QString& searchFor, const QString& searchIn);

// Whether a template text is rich text (starts with "{\rtf", leading blanks
// allowed). Plain-text templates take plain values unchanged.
bool IsRichText(const QString& text);

// How text goes into one template: rich text in its code page, or plain.
struct TTextKind {
  bool rich = false;
  int codepage = richtext::kDefaultCodepage;
  static TTextKind Of(const QString& text);  // IsRichText and DocumentCodepage of the text
};

// The one way a value is inserted into a template, for the merge and every
// other inserter (the expiry-notice replacements, the document assembly).
// ReplaceValue: a plain value; into rich text it goes escaped, its line breaks
// as "\line", every character above 127 as an escape of the template's code
// page (richtext::PlainToRtf), after a control word with ReplaceAllRtf's
// blank; into a plain-text template unchanged, line breaks included.
// ReplaceFragment: rich-text source built on purpose (tables, "\par"), only
// made 7-bit. Letters of the placeholder match without regard to case, as
// ReplaceAll.
QString ReplaceValue(const QString& text, const QString& placeholder, const QString& plainValue, TTextKind kind);
QString ReplaceFragment(const QString& text, const QString& placeholder, const QString& fragment, TTextKind kind);
inline QString ReplaceValue(const QString& text, const QString& placeholder, const QString& plainValue) {
  return ReplaceValue(text, placeholder, plainValue, TTextKind::Of(text));
}
inline QString ReplaceFragment(const QString& text, const QString& placeholder, const QString& fragment) {
  return ReplaceFragment(text, placeholder, fragment, TTextKind::Of(text));
}

// A template text being merged, with an index of where "<<" stands in it,
// so that the presence tests and replacements of the merge's placeholders
// compare only there instead of searching the whole text at every step.
// Each operation means exactly what the free functions above mean on the
// current text (Contains, ContainsAnyCase, ReplaceValue, ReplaceFragment
// with the kind of the text it was made from): a value inserted by one
// replacement is found by later ones, never by the same one. The index
// follows each replacement (positions after it shift, the inserted text and
// its seams are searched again).
class TMergeText {
 public:
  explicit TMergeText(const QString& text);
  const QString& Text() const { return mText; }
  TTextKind Kind() const { return mKind; }
  bool Contains(const QString& placeholder) const;
  bool ContainsAnyCase(const QString& placeholder) const;
  void ReplaceValue(const QString& placeholder, const QString& plainValue);
  void ReplaceFragment(const QString& placeholder, const QString& fragment);

 private:
  // inserted gives the text to insert; asked only when the placeholder occurs.
  void Replace(const QString& placeholder, const std::function<QString()>& inserted);
  QVector<qsizetype> Occurrences(const QString& placeholder) const;
  void Reindex();

  QString mText;
  TTextKind mKind;
  std::vector<qsizetype> mMarks;  // positions of "<<", ascending
  // For each mark, a hash of the text from it to the first ">>" after it,
  // letters folded as the placeholder search folds them (0: no ">>" within
  // reach). A placeholder "<<...>>" can only stand where its own hash does,
  // so the search compares only there.
  std::vector<quint64> mKeys;
};

// A plain value made safe for a rich-text source (see richtext/RtfEscape.h).
using richtext::EscapeRtf;

}  // namespace quelvo::merge
