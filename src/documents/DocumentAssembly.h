#pragma once
// The document assembly of a template run: the finished rich-text body of
// the contract on which the contract list stands, stored in the document
// table for the layouts to print, and the fetch of a server file into the
// module's work folder.
#include <QString>

namespace quelvo {
class TDtmNmRpcon;
}

namespace quelvo::documents {

// Names of the two work files of the word-processor pass in a work folder.
inline const QString kArchivoReporte = QStringLiteral("Reporte.Rtf");
inline const QString kArchivoReporteAux = QStringLiteral("ReporteAux.Rtf");

// Builds and stores the body of the current contract: merges the template
// text TEX_REPO (trimmed of blanks and line breaks at both ends) into
// CUE_REPT of the document row. When the row names any picture (RUT_LOGO,
// RUT_ADIC, RUT_FIR1, RUT_FIR2), the additional and signature pictures take
// the place of their template paths and the body goes once through the RTF
// normaliser by the work files "Reporte.Rtf" and "ReporteAux.Rtf".
// The work files hold an employee's document: they are deleted in every
// outcome, and a failure cancels the row's edit before it reaches the caller.
// workFolder: empty for the module's work folder (CarpetaTrabajoModulo()).
void GenerarCuerpoRpt(TDtmNmRpcon& dm, const QString& workFolder = QString());

// Whether the document row names any picture (logo bytes, additional or
// signature picture path): the body then goes through the normaliser pass.
bool TieneImagenes(TDtmNmRpcon& dm);
// A merged text with the template's additional and signature pictures in
// place of their paths, through the normaliser by the two work files, which
// are deleted in every outcome.
QString ConImagenes(TDtmNmRpcon& dm, QString body, const QString& workFolder = QString());

// Makes the data module's loader call GenerarCuerpoRpt for each contract
// while a template run is active.
void InstalarGenerarCuerpoRpt(TDtmNmRpcon& dm, const QString& workFolder = QString());

// Copies the server file gStNomArchivo ("\" or "/" separators) into the work
// folder under its own file name, over the data module's server connection,
// and returns the local path. A failed fetch raises "Error al recuperar el
// archivo: " + the transfer's text.
QString RecibeArchivo(TDtmNmRpcon& dm, const QString& gStNomArchivo, const QString& workFolder = QString());

}  // namespace quelvo::documents
