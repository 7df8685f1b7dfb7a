#pragma once
// Writer of Rich Text Format from a QTextDocument: fonts, colours, character
// and paragraph formats, tables, pictures (as \pngblip or \jpegblip with their
// sizes) and page breaks. ReadRtf(WriteRtf(doc)) gives back the same document.
#include <QByteArray>

class QTextDocument;

namespace quelvo::richtext {

QByteArray WriteRtf(const QTextDocument& doc);

}  // namespace quelvo::richtext
