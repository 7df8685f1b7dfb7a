#pragma once
// Text made safe and 7-bit for insertion into a rich-text source. Every piece
// of text the module inserts into a document (merged values, the tables it
// builds, the spreadsheet table, notice values, picture paths) goes through
// these functions, so that a document the module writes is read the same by
// every word processor.
#include <QString>

namespace quelvo::richtext {

// The code page a document declares with \ansicpg in its header, or 1252
// (the code page of the suite's templates) when it declares none.
inline constexpr int kDefaultCodepage = 1252;
int DocumentCodepage(const QString& rtf);

// A plain value as rich-text source: "\", "{" and "}" are escaped so that data
// can never change the document's structure; a line break (CR LF, CR or LF)
// becomes "\line " and a tab "\tab ", since bare line breaks are ignored by
// rich-text readers. Other characters are kept as they are (SevenBitRtf makes
// them 7-bit).
QString EscapeRtf(const QString& value);

// Rich-text source with every character above 127 written as an escape: "\'hh"
// with the character's byte in codepage when it has one there, otherwise
// "\uN?" (N the UTF-16 unit as a signed 16-bit number, a character outside the
// basic plane as its two surrogates). Text of 7 bits is returned unchanged.
// Only text is touched: a rich-text source never holds a character above 127
// in a control word.
QString SevenBitRtf(const QString& rtf, int codepage = kDefaultCodepage);

// A plain value ready for a document of codepage: EscapeRtf, then SevenBitRtf.
QString PlainToRtf(const QString& value, int codepage = kDefaultCodepage);

}  // namespace quelvo::richtext
