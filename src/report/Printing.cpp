#include "report/Printing.h"

#include <QPainter>
#include <QPrinter>

#include "report/PageRenderer.h"
#include "report/ReportCommon.h"

namespace quelvo::report {

void PrintReport(const TPreparedReport& report, QPrinter& printer) {
  if (report.PageCount() == 0) return;
  int from = 1, to = report.PageCount();
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = std::max(1, printer.fromPage());
    to = std::min(report.PageCount(), printer.toPage() > 0 ? printer.toPage() : report.PageCount());
  }
  if (from > to) return;
  auto layoutOf = [](const TPreparedPage& page) {
    return QPageLayout(QPageSize(page.paperMm, QPageSize::Millimeter), page.orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
  };
  printer.setFullPage(true);
  printer.setPageLayout(layoutOf(report.pages[from - 1]));
  QPainter painter;
  if (!painter.begin(&printer)) throw ReportError(QStringLiteral("No se pudo iniciar la impresión."));
  for (int i = from; i <= to; ++i) {
    if (i > from) {
      printer.setPageLayout(layoutOf(report.pages[i - 1]));
      printer.newPage();
    }
    // The page is painted from the paper's corner, whatever the printer's own margins.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF pageRect = printer.pageRect(QPrinter::DevicePixel);
    painter.save();
    painter.translate(paper.left() - pageRect.left(), paper.top() - pageRect.top());
    RenderPage(painter, report.pages[i - 1], printer.resolution() / kUnitsPerInch);
    painter.restore();
  }
  painter.end();
}

}  // namespace quelvo::report
