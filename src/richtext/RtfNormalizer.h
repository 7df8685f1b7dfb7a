#pragma once
// The word-processor pass of the document assembly: opens a merged rich-text
// document, writes it again as RTF and gives every embedded picture the
// display size a rich-text view needs (the merge writes "\picw10\pich10"
// whatever the picture's size; the pass sizes each picture from its own
// pixels).
#include <QByteArray>
#include <QString>

namespace quelvo::richtext {

// Reads rtf and writes it again. Raises ERtfError when rtf is not RTF.
QByteArray NormalizeRtf(const QByteArray& rtf);

// The file form: opens the RTF file at inPath ("Reporte.Rtf") and saves the
// normalised document as outPath ("ReporteAux.Rtf"). Raises ERtfError when a
// file cannot be read or written, or is not RTF.
void NormalizeRtfFile(const QString& inPath, const QString& outPath);

}  // namespace quelvo::richtext
