#pragma once
// The seal of the transport supervisory authority that the footers of the
// transport companies' documents carry: the words VIGILADO
// SUPERTRANSPORTE in a frame, drawn by the report itself (text and frame),
// so it prints sharp at any resolution and reads as text in a PDF.
#include <QSizeF>
#include <QString>

namespace quelvo::report {
class TBand;
class TMemoView;
}  // namespace quelvo::report

namespace quelvo::documents {

enum class TSealSize {
  Page,   // the document footers: about 29 by 23 millimetres
  Sheet,  // the intake sheet's footer: about 29 by 8 millimetres
};

QSizeF SealSizeMm(TSealSize size);

// Adds the seal to a band with its top-left corner at (x, y), report units;
// the caller decides when it prints.
report::TMemoView& AddSeal(report::TBand& band, const QString& viewName, double x, double y, TSealSize size);

}  // namespace quelvo::documents
