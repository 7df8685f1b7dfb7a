#pragma once
// Export of prepared pages to PDF/A-1b, fonts embedded, with the document
// properties of the exporter.
#include <QByteArray>
#include <QString>

#include "report/PreparedPages.h"

namespace quelvo::report {

struct TPdfExportOptions {
  QString title;      // empty: the report's name
  QString author = QStringLiteral("FastReport");
  QString subject = QStringLiteral("FastReport PDF export");
  QString keywords;
  QString creator = QStringLiteral("Quelvo");
  int resolution = 1200;  // device units per inch inside the PDF
};

// The PDF bytes of the prepared pages. A report without pages is refused
// (ReportError), so nothing passes a blank page off as a document.
QByteArray ExportPdfBytes(const TPreparedReport& report, const TPdfExportOptions& options = {});

// Writes the PDF to path, replacing the file only when the whole document was
// written. Raises ReportError with the reason otherwise.
void ExportPdf(const TPreparedReport& report, const QString& path, const TPdfExportOptions& options = {});

}  // namespace quelvo::report
