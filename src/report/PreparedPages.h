#pragma once
// Prepared pages: what preparation produces and what the renderer, the
// preview, printing and the PDF export consume. A page is its paper size and a
// list of positioned primitives in report units, from the page's top-left
// corner, in painting order.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextDocument>
#include <QVector>
#include <memory>
#include <variant>

namespace quelvo::report {

struct TTextRun {
  QRectF rect;
  QString text;
  QFont font;
  QColor color = Qt::black;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
  bool wordWrap = true;
  double padding = 2.0;  // inner space on each side, units
};

// A slice of a rich-text document: the document's band [docTop, docTop+height)
// painted at rect. Slices of one body that splits over pages share the document.
struct TRichFragment {
  QRectF rect;
  std::shared_ptr<const QTextDocument> document;
  double docTop = 0.0;
  // A block at or before the first block that reaches into the slice:
  // painting and reading the slice start there instead of at the document's
  // first block, so a body of many pages is painted in linear time.
  int firstBlock = 0;
};

struct TPictureItem {
  QRectF rect;
  QImage image;
};

struct TLineItem {
  QPointF from;
  QPointF to;
  QColor color = Qt::black;
  double width = 1.0;
};

struct TFrameItem {
  QRectF rect;
  QColor color = Qt::black;
  double width = 1.0;
  QColor fill;  // invalid: no fill
  bool left = true, top = true, right = true, bottom = true;
};

using TPrimitive = std::variant<TTextRun, TRichFragment, TPictureItem, TLineItem, TFrameItem>;

struct TPreparedPage {
  QString designPage;       // name of the design page that produced it
  QSizeF paperMm{215.9, 279.4};
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QVector<TPrimitive> items;

  QSizeF SizeMm() const;     // paper size as printed (orientation applied)
  QSizeF SizeUnits() const;
  QString PlainText() const; // the text runs and rich text of the page, in order (for tests and search)
};

struct TPreparedReport {
  QString name;
  QVector<TPreparedPage> pages;
  int PageCount() const { return static_cast<int>(pages.size()); }
};

}  // namespace quelvo::report
