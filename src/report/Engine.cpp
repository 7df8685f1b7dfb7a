#include "report/Engine.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <optional>

#include "report/Expressions.h"
#include "report/Report.h"
#include "report/RichContent.h"
#include "richtext/Pictures.h"

namespace quelvo::report {

namespace {

constexpr double kEpsilon = 0.01;
constexpr double kMinimumPrintableMm = 10.0;  // the least body a page must leave
constexpr int kMaximumPages = 100000;          // a layout that never ends is stopped here

// A view measured for printing: its rect after growing and shifting, and what
// it prints.
struct TPlacedView {
  const TView* view = nullptr;
  QRectF designRect;
  QRectF rect;
  QVector<TPrimitive> items;  // relative to the band (not for a rich view)
  std::shared_ptr<QTextDocument> document;  // rich view
  double docHeight = 0;
  bool splittable = false;
};

struct TMeasuredBand {
  const TBand* band = nullptr;
  double height = 0;
  std::vector<TPlacedView> views;
};

// Spans (top, bottom) of a document sorted by bottom, with the lowest top of
// each suffix, so that whether any span crosses a position is one binary
// search: the spans that end below it are a suffix, and one of them crosses
// it when that suffix starts above it.
class TSpans {
 public:
  void Add(double top, double bottom) { mSpans.emplace_back(top, bottom); }
  bool Empty() const { return mSpans.empty(); }

  void Finish() {
    std::sort(mSpans.begin(), mSpans.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    mLowestTop.assign(mSpans.size(), 0);
    double lowest = 1e300;
    for (size_t i = mSpans.size(); i-- > 0;) {
      lowest = std::min(lowest, mSpans[i].first);
      mLowestTop[i] = lowest;
    }
  }

  // Whether a span begins above c and ends below it.
  bool Crosses(double c) const {
    const auto it = std::upper_bound(mSpans.begin(), mSpans.end(), c + kEpsilon,
                                     [](double value, const auto& span) { return value < span.second; });
    return it != mSpans.end() && mLowestTop[size_t(it - mSpans.begin())] < c - kEpsilon;
  }

  const std::vector<std::pair<double, double>>& All() const { return mSpans; }

 private:
  std::vector<std::pair<double, double>> mSpans;
  std::vector<double> mLowestTop;
};

// Where a rich document may be cut: line extents and forced page breaks.
// Built once per document; every look-up is a binary search, so that laying
// out a document of many pages takes time in proportion to its length.
struct TCutMap {
  TSpans lines;                    // line extents
  TSpans rows;                     // table rows, kept whole where they fit
  std::vector<double> breaks;      // sorted
  std::vector<double> candidates;  // where a cut may fall: line ends, row edges; sorted

  // The first forced break after position, or -1.
  double BreakAfter(double position) const {
    const auto it = std::upper_bound(breaks.begin(), breaks.end(), position + kEpsilon);
    return it == breaks.end() ? -1 : *it;
  }
};

void CollectTableRows(const QTextDocument& doc, QTextFrame* frame, TSpans& rows) {
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) {
      for (int r = 0; r < table->rows(); ++r) {
        double top = 1e300, bottom = -1e300;
        for (int c = 0; c < table->columns(); ++c) {
          const QTextTableCell cell = table->cellAt(r, c);
          if (!cell.isValid() || cell.row() != r) continue;  // a cell spanning from a row above
          for (QTextBlock b = doc.findBlock(cell.firstPosition()); b.isValid() && b.position() <= cell.lastPosition();
               b = b.next()) {
            const QRectF br = layout->blockBoundingRect(b);
            top = std::min(top, br.top());
            bottom = std::max(bottom, br.bottom());
          }
        }
        if (bottom > top) rows.Add(top, bottom);
      }
    }
    CollectTableRows(doc, child, rows);
  }
}

TCutMap BuildCutMap(const QTextDocument& doc) {
  TCutMap map;
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextLayout* tl = block.layout();
    if (!tl) continue;
    const QRectF br = layout->blockBoundingRect(block);
    const double base = br.top();
    for (int i = 0; i < tl->lineCount(); ++i) {
      QTextLine line = tl->lineAt(i);
      map.lines.Add(base + line.y(), base + line.y() + line.height());
      map.candidates.push_back(base + line.y() + line.height());
    }
    const auto policy = block.blockFormat().pageBreakPolicy();
    if (policy & QTextFormat::PageBreak_AlwaysBefore) map.breaks.push_back(br.top());
    if (policy & QTextFormat::PageBreak_AlwaysAfter) map.breaks.push_back(br.bottom());
  }
  CollectTableRows(doc, doc.rootFrame(), map.rows);
  for (const auto& r : map.rows.All()) {
    map.candidates.push_back(r.first);
    map.candidates.push_back(r.second);
  }
  std::sort(map.candidates.begin(), map.candidates.end());
  map.lines.Finish();
  map.rows.Finish();
  std::sort(map.breaks.begin(), map.breaks.end());
  return map;
}

// The lowest position in (from, limit] where no line is cut, and no table
// row either when one can be kept whole; from when there is none. A forced
// break inside the range wins.
double FindCut(const TCutMap& map, double from, double limit) {
  if (const double b = map.BreakAfter(from); b >= 0 && b <= limit + kEpsilon) return b;
  // The candidates in (from, limit], highest first: only those of one page
  // are looked at.
  const auto end = std::upper_bound(map.candidates.begin(), map.candidates.end(), limit + kEpsilon);
  for (bool keepRows : {true, false}) {
    for (auto it = end; it != map.candidates.begin();) {
      const double c = *--it;
      if (c <= from + kEpsilon) break;
      if (map.lines.Crosses(c) || (keepRows && map.rows.Crosses(c))) continue;
      return c;
    }
    if (map.rows.Empty()) break;
  }
  return from;
}

QVector<TPrimitive> FrameItems(const TFrame& frame, const QRectF& rect) {
  QVector<TPrimitive> items;
  if (frame.Any()) {
    TFrameItem f;
    f.rect = rect;
    f.color = frame.color;
    f.width = frame.width;
    f.left = frame.left;
    f.top = frame.top;
    f.right = frame.right;
    f.bottom = frame.bottom;
    items.push_back(f);
  }
  return items;
}

TPrimitive Moved(TPrimitive item, double dx, double dy) {
  std::visit(
      [&](auto& p) {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, TLineItem>) {
          p.from += QPointF(dx, dy);
          p.to += QPointF(dx, dy);
        } else {
          p.rect.translate(dx, dy);
        }
      },
      item);
  return item;
}

class TEngine {
 public:
  explicit TEngine(TReport& report) : mReport(report) {}

  TPreparedReport Run() {
    mOut.name = mReport.name;
    for (const auto& page : mReport.pages) {
      if (!PagePrints(*page)) continue;
      PrintDesignPage(*page);
    }
    ResolvePageMarkers();
    return std::move(mOut);
  }

 private:
  struct TPageInfo {
    int groupSerial = 0;
    int groupPage = 1;
  };

  bool VariableTrue(const QString& name) const {
    QVariant v;
    if (!mReport.GetVariable(name, v)) return false;
    return IsTrueValue(v);
  }

  bool PagePrints(const TReportPage& page) const {
    if (!page.visible) return false;
    if (!page.printIfVariable.isEmpty() && !VariableTrue(page.printIfVariable)) return false;
    if (page.PrintIf && !page.PrintIf()) return false;
    return true;
  }

  // ---- pages ----

  void NewPage() {
    FinishPage();
    if (mOut.PageCount() >= kMaximumPages)
      throw ReportError(QStringLiteral("El reporte supera el máximo de %1 páginas.").arg(kMaximumPages));
    const TReportPage& d = *mDesign;
    TPreparedPage page;
    page.designPage = d.name;
    page.paperMm = d.paperMm;
    page.orientation = d.orientation;
    mOut.pages.push_back(page);
    TPageInfo info;
    info.groupSerial = mGroupSerial;
    if (mInfos.size() > 0 && mInfos.back().groupSerial == mGroupSerial) info.groupPage = mInfos.back().groupPage + 1;
    mInfos.push_back(info);
    mPageOpen = true;
    mBodyPrinted = false;
    mRowPrinted = false;
    mLeft = MmToUnits(d.leftMargin);
    mTop = MmToUnits(d.topMargin);
    mPageBottom = MmToUnits(d.PaperHeightMm() - d.bottomMargin);
    mY = mTop;

    // The overlay lies under everything else on the page.
    for (const TBand* b : mOverlays)
      if (auto m = Measure(*b)) PlaceWhole(*m, mTop, false);
    // The footer's height is reserved now and the footer placed when the page ends.
    mFooterItems.clear();
    double footer = 0;
    for (const TBand* b : mFooters)
      for (const TBand* x = b; x; x = x->child.get()) {
        auto m = Measure(*x);
        if (!m) break;
        for (const auto& v : m->views) {
          for (const auto& it : v.items) mFooterItems.push_back(Moved(it, mLeft, footer));
          if (v.document) mFooterItems.push_back(RichItem(v, 0, v.docHeight, mLeft, footer));
        }
        footer += m->height;
      }
    mFooterHeight = footer;
    mBottom = mPageBottom - footer;

    for (const TBand* b : mHeaders) PrintChain(*b, false);
    if (mBottom - mY < MmToUnits(kMinimumPrintableMm))
      throw ReportError(QStringLiteral("El encabezado y el pie de la página \"%1\" no dejan espacio para el contenido.")
                            .arg(d.name));
    // The report title follows the first page's header, so that a title long
    // enough to continue on the next page finds that page already set up.
    if (!mTitlePrinted) {
      mTitlePrinted = true;
      for (const TBand* b : mTitles) PrintChain(*b, true);
    }
    mBodyPrinted = false;
  }

  void FinishPage() {
    if (!mPageOpen) return;
    mPageOpen = false;
    const double top = mPageBottom - mFooterHeight;
    for (const auto& it : mFooterItems) CurrentPage().items.push_back(Moved(it, 0, top));
    mFooterItems.clear();
  }

  TPreparedPage& CurrentPage() { return mOut.pages.back(); }

  // ---- design pages and data ----

  // Margins come from templates: a page whose margins leave no room to print
  // is refused, rather than laid out as endless slivers.
  static void CheckPrintableArea(const TReportPage& page) {
    const bool negative = page.leftMargin < 0 || page.rightMargin < 0 || page.topMargin < 0 || page.bottomMargin < 0;
    if (negative || page.PrintableWidth() < MmToUnits(kMinimumPrintableMm) ||
        page.PrintableHeight() < MmToUnits(kMinimumPrintableMm))
      throw ReportError(QStringLiteral("Los márgenes de la página \"%1\" no dejan espacio para imprimir "
                                       "(izquierdo %2, derecho %3, superior %4, inferior %5 mm).")
                            .arg(page.name)
                            .arg(page.leftMargin)
                            .arg(page.rightMargin)
                            .arg(page.topMargin)
                            .arg(page.bottomMargin));
  }

  void PrintDesignPage(const TReportPage& page) {
    CheckPrintableArea(page);
    mDesign = &page;
    mTitles.clear();
    mHeaders.clear();
    mFooters.clear();
    mOverlays.clear();
    std::vector<const TBand*> groups, details;
    const TBand* master = nullptr;
    for (const auto& b : page.bands) {
      switch (b->kind) {
        case TBandKind::ReportTitle: mTitles.push_back(b.get()); break;
        case TBandKind::PageHeader: mHeaders.push_back(b.get()); break;
        case TBandKind::PageFooter: mFooters.push_back(b.get()); break;
        case TBandKind::Overlay: mOverlays.push_back(b.get()); break;
        case TBandKind::GroupHeader: groups.push_back(b.get()); break;
        case TBandKind::MasterData:
          if (!master) master = b.get();
          break;
        case TBandKind::DetailData: details.push_back(b.get()); break;
      }
    }
    IReportDataSet* ds = nullptr;
    if (master && !master->dataSetAlias.isEmpty()) ds = BoundDataSet(master->dataSetAlias);
    // A detail band walking the master's own data would rewind it for ever.
    for (const TBand* d : details)
      if (ds && !d->dataSetAlias.isEmpty() && BoundDataSet(d->dataSetAlias) == ds)
        throw ReportError(QStringLiteral("La banda de detalle \"%1\" recorre el mismo conjunto de datos que la banda maestra.")
                              .arg(d->name));
    NewPage();
    if (ds) {
      std::vector<QString> last(groups.size());
      bool first = true;
      for (ds->First(); !ds->Eof(); ds->Next()) {
        size_t changed = groups.size();
        std::vector<QString> values(groups.size());
        for (size_t i = 0; i < groups.size(); ++i) values[i] = GroupValue(*groups[i]);
        for (size_t i = 0; i < groups.size(); ++i)
          if (first || values[i] != last[i]) {
            changed = i;
            break;
          }
        for (size_t i = changed; i < groups.size(); ++i) {
          last[i] = values[i];
          StartGroup(*groups[i]);
        }
        first = false;
        PrintRecord(master, details);
      }
    } else {
      for (const TBand* g : groups) StartGroup(*g);
      PrintRecord(master, details);
    }
    FinishPage();
  }

  IReportDataSet* BoundDataSet(const QString& alias) const {
    IReportDataSet* ds = mReport.DataSet(alias);
    if (!ds) throw ReportError(QStringLiteral("El conjunto de datos \"%1\" no está asociado al reporte.").arg(alias));
    return ds;
  }

  QString GroupValue(const TBand& group) const {
    if (group.ConditionFn) return group.ConditionFn();
    return ExpandExpressions(group.condition, mReport);
  }

  void StartGroup(const TBand& group) {
    if (group.startNewPage && mBodyPrinted) NewPage();
    if (group.resetGroupPageCounter) {
      ++mGroupSerial;
      mInfos.back().groupSerial = mGroupSerial;
      mInfos.back().groupPage = 1;
    }
    PrintChain(group, true);
  }

  void PrintRecord(const TBand* master, const std::vector<const TBand*>& details) {
    // A row that starts a new page shares its page with the group headers
    // above it, never with an earlier row.
    if (master && master->startNewPage && mRowPrinted && BandPrints(*master)) NewPage();
    if (master) PrintChain(*master, true);
    for (const TBand* d : details) {
      if (d->dataSetAlias.isEmpty()) {
        PrintChain(*d, true);
        continue;
      }
      IReportDataSet* ds = BoundDataSet(d->dataSetAlias);
      for (ds->First(); !ds->Eof(); ds->Next()) PrintChain(*d, true);
    }
    mRowPrinted = true;
  }

  // A band and its children; a child prints only after its band printed.
  void PrintChain(const TBand& band, bool body) {
    for (const TBand* b = &band; b; b = b->child.get()) {
      auto m = Measure(*b);
      if (!m) return;
      Place(*m);
      if (body) mBodyPrinted = true;
    }
  }

  // ---- measuring ----

  // Whether a band prints at all (its handlers not run).
  bool BandPrints(const TBand& band) const {
    if (!band.visible) return false;
    if (!band.printIfVariable.isEmpty() && !VariableTrue(band.printIfVariable)) return false;
    if (band.PrintIf && !band.PrintIf()) return false;
    return true;
  }

  std::optional<TMeasuredBand> Measure(const TBand& band) {
    if (band.BeforePrint) band.BeforePrint(const_cast<TBand&>(band));
    if (!band.visible) return std::nullopt;
    if (!band.printIfVariable.isEmpty() && !VariableTrue(band.printIfVariable)) return std::nullopt;
    if (band.PrintIf && !band.PrintIf()) return std::nullopt;

    const double bandWidth = mDesign->PrintableWidth();
    TMeasuredBand m;
    m.band = &band;
    for (const auto& vp : band.views) {
      const TView& v = *vp;
      if (!v.visible) continue;
      if (!v.printIfVariable.isEmpty() && !VariableTrue(v.printIfVariable)) continue;
      if (v.PrintIf && !v.PrintIf()) continue;
      TPlacedView p;
      p.view = &v;
      p.designRect = v.rect;
      if (v.fullWidth) p.designRect = QRectF(0, v.rect.top(), bandWidth, v.rect.height());
      p.rect = p.designRect;
      switch (v.Kind()) {
        case TViewKind::Memo: MeasureMemo(static_cast<const TMemoView&>(v), p); break;
        case TViewKind::Rich: MeasureRich(static_cast<const TRichView&>(v), p); break;
        case TViewKind::Picture: MeasurePicture(static_cast<const TPictureView&>(v), p, bandWidth); break;
        case TViewKind::Line: MeasureLine(static_cast<const TLineView&>(v), p, bandWidth); break;
      }
      m.views.push_back(std::move(p));
    }
    // A view that lies wholly below a grown view moves down by that growth.
    std::vector<size_t> order(m.views.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return m.views[a].designRect.top() < m.views[b].designRect.top(); });
    for (size_t oi = 0; oi < order.size(); ++oi) {
      TPlacedView& cur = m.views[order[oi]];
      double shift = 0;
      for (size_t oj = 0; oj < oi; ++oj) {
        const TPlacedView& above = m.views[order[oj]];
        if (above.designRect.bottom() <= cur.designRect.top() + kEpsilon)
          shift = std::max(shift, above.rect.bottom() - above.designRect.bottom());
      }
      if (shift != 0) {
        cur.rect.translate(0, shift);
        for (auto& it : cur.items) it = Moved(it, 0, shift);
      }
    }
    double extent = 0;
    for (const auto& p : m.views) extent = std::max(extent, p.rect.bottom());
    double h = band.height;
    if (band.canGrow) h = std::max(h, extent);
    if (band.canShrink) h = std::min(h, extent);
    m.height = std::max(0.0, h);
    for (auto& p : m.views)
      if (p.view->stretchToBand && !p.document) StretchToBand(p, m.height);
    return m;
  }

  // A view's rect and what it prints reach down to the band's bottom: text
  // runs, fills and frames take the new height; a vertical line is lengthened.
  static void StretchToBand(TPlacedView& p, double bandHeight) {
    const double bottom = std::max(bandHeight, p.rect.top());
    const QRectF old = p.rect;
    p.rect.setBottom(bottom);
    for (auto& item : p.items) {
      std::visit(
          [&](auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, TLineItem>) {
              if (qAbs(it.from.x() - it.to.x()) < kEpsilon) it.to.setY(std::max(it.from.y(), bottom));
            } else if constexpr (std::is_same_v<T, TTextRun> || std::is_same_v<T, TFrameItem>) {
              if (qAbs(it.rect.top() - old.top()) < kEpsilon && qAbs(it.rect.bottom() - old.bottom()) < kEpsilon)
                it.rect.setBottom(bottom);
            } else if constexpr (std::is_same_v<T, TPictureItem>) {
              // a picture keeps its size; only its frame follows the band
            }
          },
          item);
    }
  }

  void MeasureMemo(const TMemoView& v, TPlacedView& p) {
    const QRectF design = p.rect;
    // Made with the view's font: a default font would be made from the
    // application's, under a lock every worker shares.
    TTextRun run{QRectF(), v.expandExpressions ? ExpandExpressions(v.text, mReport, v.displayFormat) : v.text, v.font};
    run.color = v.color;
    run.alignment = v.alignment;
    run.wordWrap = v.wordWrap;
    run.padding = v.padding;
    if (v.canGrow || v.canShrink) {
      const double need = MemoTextHeight(run.text, run.font, design.width() - 2 * v.padding, v.wordWrap,
                                         &mReport.MeasuredMemos()) +
                          (run.text.isEmpty() ? 0 : 2 * v.padding);
      double h = design.height();
      if (v.canGrow) h = std::max(h, need);
      if (v.canShrink) h = std::min(h, need);
      p.rect.setHeight(h);
    }
    run.rect = p.rect;
    if (v.fill.isValid()) {
      TFrameItem f;
      f.rect = p.rect;
      f.fill = v.fill;
      f.left = f.top = f.right = f.bottom = false;
      p.items.push_back(f);
    }
    p.items.push_back(run);
    p.items += FrameItems(v.frame, p.rect);
  }

  void MeasureRich(const TRichView& v, TPlacedView& p) {
    const QRectF design = p.rect;
    bool ownContent = false;
    QVariant content;
    if (!v.dataSetAlias.isEmpty() && !v.dataField.isEmpty()) {
      IReportDataSet* ds = BoundDataSet(v.dataSetAlias);
      if (!ds->HasField(v.dataField))
        throw ReportError(
            QStringLiteral("El campo \"%1\" no existe en el conjunto de datos \"%2\".").arg(v.dataField, v.dataSetAlias));
      content = ds->FieldValue(v.dataField);
    } else if (!v.variable.isEmpty()) {
      mReport.GetVariable(v.variable, content);
    } else {
      content = v.content;
      ownContent = true;
    }
    QFont base(QStringLiteral("Arial"), 10);
    double size = v.baseFontSize;
    if (!v.baseFontSizeVariable.isEmpty()) {
      QVariant s;
      if (mReport.GetVariable(v.baseFontSizeVariable, s) && s.toDouble() > 0) size = s.toDouble();
    }
    if (size > 0) base.setPointSizeF(size);
    if (content.typeId() == QMetaType::QString || content.typeId() == QMetaType::QByteArray) {
      // Variables are expanded before the layout, which then lays out their values once.
      std::function<void(QTextDocument&)> expand;
      if (ownContent && v.expandVariables) expand = [this](QTextDocument& doc) { ExpandRichVariables(doc); };
      p.document = NewRichDocument(content, base, design.width(), expand);
      p.docHeight = p.document->size().height();
    }
    if (v.canGrow)
      p.rect.setHeight(std::max(design.height(), p.docHeight));
    else
      p.docHeight = std::min(p.docHeight, design.height());  // a fixed view shows what fits
    p.splittable = v.allowSplit && v.canGrow && p.document;
  }

  // Replaces each [name] of the document's text by the value of that report
  // variable, inserted as plain text (so a value can never add formatting or
  // structure) in the format of the bracket it replaces. Names of fields and
  // page numbers are left as written.
  void ExpandRichVariables(QTextDocument& doc) const {
    static const QRegularExpression ref(QStringLiteral("\\[([^\\[\\]\"]+)\\]"));
    QTextCursor at(&doc);
    for (;;) {
      // Case-sensitive: the pattern has no letters, and Qt would otherwise
      // compile a case-insensitive copy of it at every call.
      QTextCursor found = doc.find(ref, at, QTextDocument::FindCaseSensitively);
      if (found.isNull()) break;
      const QString name = found.selectedText().mid(1, found.selectedText().size() - 2).trimmed();
      const QString key = name.toLower();
      const bool pageNumber = key.startsWith(QLatin1String("page")) || key.startsWith(QLatin1String("totalpages")) ||
                              key.startsWith(QLatin1String("grouppage")) || key.startsWith(QLatin1String("grouptotalpages"));
      if (name.contains('.') || pageNumber) {
        at.setPosition(found.selectionEnd());
        continue;
      }
      QVariant value;
      const QString text = mReport.GetVariable(name, value) ? ValueText(value) : QString();
      QTextCursor first(&doc);
      first.setPosition(found.selectionStart());
      first.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
      const QTextCharFormat format = first.charFormat();
      found.insertText(text, format);
      at = found;
      at.clearSelection();
    }
  }

  // Pictures come from the process-wide decoded-picture cache: the logo and
  // the watermark of every contract of a run are decoded once.
  QImage LoadFileImage(const QString& path) {
    const QImage image = richtext::DecodedPictureFile(path);
    if (image.isNull()) throw ReportError(QStringLiteral("No se puede leer la imagen \"%1\".").arg(path));
    return image;
  }

  void MeasurePicture(const TPictureView& v, TPlacedView& p, double bandWidth) {
    QImage image = v.image;
    if (!v.dataSetAlias.isEmpty() && !v.dataField.isEmpty()) {
      IReportDataSet* ds = BoundDataSet(v.dataSetAlias);
      if (!ds->HasField(v.dataField))
        throw ReportError(
            QStringLiteral("El campo \"%1\" no existe en el conjunto de datos \"%2\".").arg(v.dataField, v.dataSetAlias));
      const QVariant value = ds->FieldValue(v.dataField);
      if (!v.fieldHoldsPath)
        image = richtext::DecodedPicture(value.toByteArray());
      else if (!ValueText(value).trimmed().isEmpty())
        image = LoadFileImage(ValueText(value).trimmed());
    } else if (!v.fileVariable.isEmpty()) {
      QVariant path;
      mReport.GetVariable(v.fileVariable, path);
      // A path from a fixed-width column carries trailing blanks, as a path read from a field does.
      const QString file = ValueText(path).trimmed();
      if (!file.isEmpty()) image = LoadFileImage(file);
    } else if (!v.fileName.isEmpty()) {
      image = LoadFileImage(v.fileName);
    }
    if (image.isNull()) {
      if (v.mode == TPictureMode::OwnSize) p.rect.setSize(QSizeF(0, 0));
      return;
    }
    QRectF target = p.rect;
    if (v.mode == TPictureMode::OwnSize) {
      // Whole dots per inch, as the picture's own header states them.
      const double dpiX = image.dotsPerMeterX() > 0 ? qRound(image.dotsPerMeterX() * 0.0254) : kUnitsPerInch;
      const double dpiY = image.dotsPerMeterY() > 0 ? qRound(image.dotsPerMeterY() * 0.0254) : kUnitsPerInch;
      const QSizeF size(image.width() * kUnitsPerInch / dpiX, image.height() * kUnitsPerInch / dpiY);
      double x = p.rect.left();
      if (v.hAlign & Qt::AlignRight)
        x = bandWidth - size.width();
      else if (v.hAlign & Qt::AlignHCenter)
        x = (bandWidth - size.width()) / 2;
      p.rect = QRectF(QPointF(x, p.rect.top()), size);
      target = p.rect;
    } else if (v.mode == TPictureMode::Fit) {
      QSizeF size = QSizeF(image.size()).scaled(p.rect.size(), Qt::KeepAspectRatio);
      target = QRectF(p.rect.topLeft(), size);
      if (v.center) target.moveCenter(p.rect.center());
    }
    p.items.push_back(TPictureItem{target, image});
    p.items += FrameItems(v.frame, p.rect);
  }

  void MeasureLine(const TLineView& v, TPlacedView& p, double bandWidth) {
    QRectF r = v.rect;
    if (v.fullWidth) r = QRectF(0, r.top(), bandWidth, r.height());
    p.rect = r;
    TLineItem line;
    line.from = r.topLeft();
    line.to = r.bottomRight();
    line.color = v.color;
    line.width = v.width;
    p.items.push_back(line);
  }

  // ---- placing ----

  // firstBlock: the number of a block at or before the first one that
  // reaches into the slice, where painting the slice starts looking.
  TPrimitive RichItem(const TPlacedView& v, double docTop, double height, double x, double y,
                      int firstBlock = 0) const {
    TRichFragment f;
    f.rect = QRectF(x + v.rect.left(), y + v.rect.top(), v.rect.width(), height);
    f.document = v.document;
    f.docTop = docTop;
    f.firstBlock = firstBlock;
    return f;
  }

  void PlaceWhole(const TMeasuredBand& m, double y, bool advance) {
    auto& items = CurrentPage().items;
    for (const auto& v : m.views) {
      for (const auto& it : v.items) items.push_back(Moved(it, mLeft, y));
      if (v.document) {
        items.push_back(RichItem(v, 0, v.docHeight, mLeft, y));
        auto frame = FrameItems(static_cast<const TRichView*>(v.view)->frame, v.rect.translated(mLeft, y));
        items += frame;
      }
    }
    if (advance) mY = y + m.height;
  }

  void Place(const TMeasuredBand& m) {
    bool forcedBreak = false;
    for (const auto& v : m.views)
      if (v.splittable && HasForcedBreak(*v.document)) forcedBreak = true;
    if (!forcedBreak && mY + m.height <= mBottom + kEpsilon) {
      PlaceWhole(m, mY, true);
      return;
    }
    const TPlacedView* split = nullptr;
    for (const auto& v : m.views)
      if (v.splittable && v.docHeight > 0) {
        split = &v;
        break;
      }
    if (!split) {
      if (mBodyPrinted) NewPage();
      PlaceWhole(m, mY, true);  // a band taller than a page prints as it is
      return;
    }
    PlaceSplit(m, *split);
  }

  static bool HasForcedBreak(const QTextDocument& doc) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
      if (block.blockFormat().pageBreakPolicy() != QTextFormat::PageBreak_Auto) return true;
    return false;
  }

  // Prints a band whose rich view continues on following pages: the views
  // beside and above the rich view print with its first piece, those below it
  // follow its last piece.
  void PlaceSplit(const TMeasuredBand& m, const TPlacedView& s) {
    const TCutMap map = BuildCutMap(*s.document);
    const double tail = m.height - s.rect.bottom();
    const double bodyHeight = s.rect.height();  // at least the document's height
    double pos = 0;
    bool firstPiece = true;
    bool moved = false;
    // A cursor into the document that moves forward with the pieces: each
    // piece names the block where its painting starts, so that no page
    // walks the document from its first block.
    QAbstractTextDocumentLayout* layout = s.document->documentLayout();
    QTextBlock cursor = s.document->begin();
    auto firstBlockAt = [&](double top) {
      for (QTextBlock next = cursor; next.isValid() && layout->blockBoundingRect(next).bottom() < top - 1.0;
           next = next.next())
        cursor = next;
      return cursor.isValid() ? cursor.blockNumber() : 0;
    };
    for (;;) {
      const double offset = firstPiece ? s.rect.top() : 0;
      const double avail = mBottom - mY - offset;
      const double remaining = bodyHeight - pos;
      const double yr = mY + offset;  // where this piece of the rich view starts
      double nextBreak = map.BreakAfter(pos);
      if (nextBreak >= bodyHeight - kEpsilon) nextBreak = -1;
      if (nextBreak < 0 && remaining + tail <= avail + kEpsilon) {
        if (firstPiece) PlaceViews(m, s, mY, false);
        CurrentPage().items.push_back(RichItem(s, pos, remaining, mLeft, yr - s.rect.top(), firstBlockAt(pos)));
        PlaceViews(m, s, yr + remaining - s.rect.bottom(), true);
        mY = yr + remaining + tail;
        mBodyPrinted = true;
        return;
      }
      double limit = std::min(pos + avail, bodyHeight);
      if (nextBreak >= 0) limit = std::min(limit, nextBreak);
      double cut = avail > 0 ? FindCut(map, pos, limit) : pos;
      if (cut <= pos + kEpsilon) {
        if (mBodyPrinted && !moved) {  // try again at the top of a new page
          NewPage();
          moved = true;
          continue;
        }
        cut = pos + std::max(avail, 1.0);  // not even one line fits on a page: cut through it
      }
      if (firstPiece) PlaceViews(m, s, mY, false);
      CurrentPage().items.push_back(RichItem(s, pos, cut - pos, mLeft, yr - s.rect.top(), firstBlockAt(pos)));
      mBodyPrinted = true;
      pos = cut;
      firstPiece = false;
      moved = true;  // the next piece starts on a page of its own
      NewPage();
    }
  }

  // The views of a split band other than the rich view: those below it
  // (below == true) or the others, with the band's origin at bandY.
  void PlaceViews(const TMeasuredBand& m, const TPlacedView& s, double bandY, bool below) {
    auto& items = CurrentPage().items;
    for (const auto& v : m.views) {
      if (&v == &s) continue;
      const bool isBelow = v.designRect.top() >= s.designRect.bottom() - kEpsilon;
      if (isBelow != below) continue;
      for (const auto& it : v.items) items.push_back(Moved(it, mLeft, bandY));
      if (v.document) items.push_back(RichItem(v, 0, v.docHeight, mLeft, bandY));
    }
  }

  void ResolvePageMarkers() {
    const int total = mOut.PageCount();
    QHash<int, int> groupTotals;
    for (const auto& info : mInfos) groupTotals[info.groupSerial] = std::max(groupTotals.value(info.groupSerial), info.groupPage);
    for (int i = 0; i < total; ++i) {
      const QString page = QString::number(i + 1);
      const QString totalText = QString::number(total);
      const QString groupPage = QString::number(mInfos[i].groupPage);
      const QString groupTotal = QString::number(groupTotals.value(mInfos[i].groupSerial));
      for (auto& item : mOut.pages[i].items) {
        if (auto* run = std::get_if<TTextRun>(&item)) {
          if (!run->text.contains(QChar(0xE000)) && !run->text.contains(QChar(0xE001)) &&
              !run->text.contains(QChar(0xE002)) && !run->text.contains(QChar(0xE003)))
            continue;
          run->text.replace(kMarkPage, page);
          run->text.replace(kMarkTotalPages, totalText);
          run->text.replace(kMarkGroupPage, groupPage);
          run->text.replace(kMarkGroupTotalPages, groupTotal);
        }
      }
    }
  }

  TReport& mReport;
  TPreparedReport mOut;
  std::vector<TPageInfo> mInfos;
  const TReportPage* mDesign = nullptr;
  std::vector<const TBand*> mTitles, mHeaders, mFooters, mOverlays;
  QVector<TPrimitive> mFooterItems;
  double mFooterHeight = 0;
  double mLeft = 0, mTop = 0, mY = 0, mBottom = 0, mPageBottom = 0;
  int mGroupSerial = 0;
  bool mPageOpen = false;
  bool mBodyPrinted = false;
  bool mRowPrinted = false;  // a master row has printed on the current page
  bool mTitlePrinted = false;
};

}  // namespace

TPreparedReport PrepareReport(TReport& report) { return TEngine(report).Run(); }

}  // namespace quelvo::report
