#pragma once
// Reader of Rich Text Format into a QTextDocument.
//
// Reads what word processors write and the fragments the merge builds: font,
// colour and style tables, code page 1252, \uN with its fallback, raw
// non-ASCII bytes (UTF-8 when they form valid UTF-8, otherwise cp1252),
// paragraph and character formatting, page breaks, tables (scaled to the
// page when their edges lie beyond it), pictures (\pict with \pngblip,
// \jpegblip, \dibitmap, and the metafiles \emfblip and \wmetafile drawn;
// a picture that cannot be drawn keeps its place as an empty frame, with a
// warning), fields as their result. Unknown destinations
// are skipped. Damaged input gives the best document that can be read from it;
// only input that is not RTF at all raises ERtfError.
#include <QByteArray>
#include <QStringList>

#include "richtext/RtfError.h"

class QTextDocument;

namespace quelvo::richtext {

// Replaces the content of doc by the document read from rtf.
// Raises ERtfError when rtf does not start with "{\rtf" (blanks allowed before it).
void ReadRtf(const QByteArray& rtf, QTextDocument* doc);

// What the last ReadRtf into doc could not show as written (a picture that
// cannot be drawn, named by its number and kind), in Spanish.
QStringList ReadWarnings(const QTextDocument& doc);

}  // namespace quelvo::richtext
