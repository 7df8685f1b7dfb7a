#pragma once
// A canonical text form of a QTextDocument for comparing documents in tests:
// structure (blocks, tables, cells with spans), paragraph and character
// formats, and pictures (display size, pixel size and a digest of the pixels).
#include <QString>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class QTextDocument;

namespace quelvo::test {

QString DumpDocument(const QTextDocument& doc);

// Only the text, paragraphs separated by "\n" and cells by "|".
QString DocumentText(const QTextDocument& doc);

int CountPictures(const QTextDocument& doc);

}  // namespace quelvo::test
