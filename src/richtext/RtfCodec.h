#pragma once
// Character-set helpers shared by the RTF reader and writer.
#include <QByteArray>
#include <QString>

namespace quelvo::richtext::detail {

// Windows code page 1252: byte -> character, and character -> byte (-1 when
// the character has no byte in the code page).
char16_t Cp1252ToUnicode(unsigned char b);
int UnicodeToCp1252(char16_t c);

// Decodes bytes written in the given Windows code page. 1252 and 65001 are
// decoded here; others through Qt's codecs when available, else as 1252.
QString DecodeCodepage(const QByteArray& bytes, int codepage);

// Decodes raw text bytes: every valid UTF-8 sequence as UTF-8, every other
// byte as code page 1252. Merged documents hold Spanish text inserted
// without escapes, in either encoding.
void AppendRawText(QString& out, const char* p, qsizetype n);

// Decodes the hexadecimal digits of data[0, size) onto out, two digits to a
// byte; any other character (line breaks, blanks) is skipped, as readers of
// a picture's data do. nibble carries a digit left over from the call before
// (-1: none). Stops once out holds limit bytes (no limit when negative) and
// returns how many characters of data it went through.
qsizetype AppendHexBytes(const char* data, qsizetype size, QByteArray& out, int& nibble, qsizetype limit = -1);

// The Windows code page of an RTF \fcharset value (0 when unknown).
int CodepageOfCharset(int charset);

}  // namespace quelvo::richtext::detail
