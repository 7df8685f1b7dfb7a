#pragma once
// A canonical text form of a QTextDocument for comparing documents in tests:
// structure (blocks, tables, cells with spans), paragraph and character
// formats, and pictures (display size, pixel size and a digest of the pixels);
// and the reading of RTF bytes into a fresh document that the tests compare.
#include <QByteArray>
#include <QString>
#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class QTextDocument;

namespace quelvo::test {

QString DumpDocument(const QTextDocument& doc);

// Only the text, paragraphs separated by "\n" and cells by "|".
QString DocumentText(const QTextDocument& doc);

int CountPictures(const QTextDocument& doc);

// A new document read from RTF bytes by the RTF reader.
std::unique_ptr<QTextDocument> ReadDocument(const QByteArray& rtf);

}  // namespace quelvo::test
