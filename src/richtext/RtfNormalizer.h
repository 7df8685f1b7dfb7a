#pragma once
// The word-processor pass of the document assembly: opens a merged rich-text
// document, writes it again as RTF and gives every embedded picture the
// display size a rich-text view needs (the merge writes "\picw10\pich10"
// whatever the picture's size; the pass sizes each picture from its own
// pixels).
#include <QByteArray>
#include <QString>

namespace quelvo::richtext {

// Reads rtf and writes it again. Raises ERtfError when rtf is not RTF. A
// picture group of the merge's own form that needs more memory decoded than
// the image reader allows by default keeps its place: the limit is raised
// for the pass (up to 1 GB) and restored after it.
QByteArray NormalizeRtf(const QByteArray& rtf);

// The file form: opens the RTF file at inPath ("Reporte.Rtf") and saves the
// normalised document as outPath ("ReporteAux.Rtf"). Raises ERtfError when a
// file cannot be read or written, or is not RTF.
void NormalizeRtfFile(const QString& inPath, const QString& outPath);

// The whole pass as the document assembly runs it on a merged body: writes
// the body (UTF-8) to workFolder + "Reporte.Rtf", normalises it into
// workFolder + "ReporteAux.Rtf", reads that back as the new body and deletes
// "ReporteAux.Rtf", then "Reporte.Rtf". workFolder defaults to
// CarpetaTrabajoModulo(). On failure the error (ERtfError) reaches the caller
// and the work files may remain, as they would after a failed word processor.
QString NormalizeRtfBody(const QString& body, const QString& workFolder = QString());

}  // namespace quelvo::richtext
