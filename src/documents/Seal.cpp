/*
 * Builds a seal as a single text view: the seal's kind picks its size in millimetres, its letter
 * size and its frame width, and the finished view joins the caller's band and is returned for the
 * caller to adjust.
 */
#include "documents/Seal.h"

#include "report/Report.h"

namespace quelvo::documents {

QSizeF SealSizeMm(TSealSize size) { return size == TSealSize::Page ? QSizeF(29, 23) : QSizeF(29, 8); }

report::TMemoView& AddSeal(report::TBand& band, const QString& viewName, double x, double y, TSealSize size) {
  const QSizeF mm = SealSizeMm(size);
  auto& seal = band.Add<report::TMemoView>(
      viewName, QRectF(x, y, report::MmToUnits(mm.width()), report::MmToUnits(mm.height())));
  // Two lines, the authority's name the larger one, centred in a double-weight frame.
  seal.text = QStringLiteral("VIGILADO\nSUPERTRANSPORTE");
  seal.font = QFont(QStringLiteral("Arial"), size == TSealSize::Page ? 7 : 6);
  seal.font.setBold(true);
  seal.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
  seal.wordWrap = false;
  // The words are fixed and hold nothing to evaluate.
  seal.expandExpressions = false;
  seal.frame = report::TFrame::All(size == TSealSize::Page ? 2.0 : 1.5);
  return seal;
}

}  // namespace quelvo::documents
