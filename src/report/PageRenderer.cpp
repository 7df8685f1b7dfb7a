#include "report/PageRenderer.h"

#include "report/PdfPictures.h"

#include <QDir>
#include <QHash>
#include <QAbstractTextDocumentLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextList>

#include "report/ReportCommon.h"
#include <QFontMetricsF>
#include "report/RichContent.h"

namespace quelvo::report {

QSizeF TPreparedPage::SizeMm() const {
  return orientation == QPageLayout::Landscape ? paperMm.transposed() : paperMm;
}

QSizeF TPreparedPage::SizeUnits() const {
  const QSizeF mm = SizeMm();
  return QSizeF(MmToUnits(mm.width()), MmToUnits(mm.height()));
}

namespace {

// Where reading or painting a slice starts: the block its preparation named.
QTextBlock FirstBlock(const TRichFragment& f) {
  const QTextBlock block = f.document->findBlockByNumber(f.firstBlock);
  return block.isValid() ? block : f.document->begin();
}

// The text of the lines that lie inside a slice of a rich document.
QString FragmentText(const TRichFragment& f) {
  QString out;
  if (!f.document) return out;
  const QTextDocument* doc = f.document.get();
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  const double top = f.docTop, bottom = f.docTop + f.rect.height();
  for (QTextBlock block = FirstBlock(f); block.isValid(); block = block.next()) {
    const QTextLayout* tl = block.layout();
    if (!tl) continue;
    const double origin = layout->blockBoundingRect(block).top();
    // Blocks of the body itself come in order down the page, and every block
    // after one (a table's too) lies below it.
    if (origin >= bottom && doc->frameAt(block.position()) == doc->rootFrame()) break;
    bool any = false;
    for (int i = 0; i < tl->lineCount(); ++i) {
      const QTextLine line = tl->lineAt(i);
      const double mid = origin + line.y() + line.height() / 2;
      if (mid < top || mid >= bottom) continue;
      out += block.text().mid(line.textStart(), line.textLength());
      any = true;
    }
    if (any) out += '\n';
  }
  return out;
}

}  // namespace

QString TPreparedPage::PlainText() const {
  QStringList parts;
  for (const auto& item : items) {
    if (const auto* run = std::get_if<TTextRun>(&item)) {
      parts << run->text;
    } else if (const auto* rich = std::get_if<TRichFragment>(&item)) {
      parts << FragmentText(*rich);
    }
  }
  return parts.join('\n');
}

namespace {

// The marker of a list item whose first line is painted line by line (the
// document paints markers only with whole blocks); drawn as the document
// draws it: a shape for bullets, the item's text for numbers.
void DrawListMarker(QPainter& p, const QTextBlock& block, const QPointF& origin, const QTextLine& first) {
  const QTextListFormat::Style style = block.textList()->format().style();
  const QFont font = block.charFormat().font();
  const QFontMetricsF fm(font, ReferenceDevice());
  const QPointF pos = origin + first.position();
  const double space = fm.horizontalAdvance(QLatin1Char(' '));
  p.save();
  const QBrush brush = block.charFormat().foreground().style() != Qt::NoBrush ? block.charFormat().foreground() : QBrush(Qt::black);
  if (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle || style == QTextListFormat::ListSquare) {
    const double size = fm.lineSpacing() / 3;
    QRectF r(pos, QSizeF(size, size));
    r.translate(-space - size, fm.height() / 2 - size / 2);
    p.setPen(QPen(brush, 0));
    if (style == QTextListFormat::ListDisc) {
      p.setBrush(brush);
      p.drawEllipse(r);
    } else if (style == QTextListFormat::ListCircle) {
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(r);
    } else {
      p.fillRect(r, brush);
    }
  } else {
    const QString marker = block.textList()->itemText(block);
    QTextLayout markerLayout(marker, font, ReferenceDevice());
    markerLayout.beginLayout();
    QTextLine line = markerLayout.createLine();
    line.setLineWidth(1000);
    markerLayout.endLayout();
    p.setPen(QPen(brush, 0));
    markerLayout.draw(&p, QPointF(pos.x() - space - line.naturalTextWidth(), pos.y() + first.ascent() - line.ascent()));
  }
  p.restore();
}

// A paragraph cut between pages has its lines painted one by one, so that
// each line is in the PDF exactly once; the rest of the slice is painted by
// the document itself, restricted to the blocks that lie wholly inside it.
void DrawRichFragment(QPainter& p, const TRichFragment& f, TPdfPictures* pictures) {
  if (f.rect.height() <= 0 || !f.document) return;
  auto* doc = const_cast<QTextDocument*>(f.document.get());  // painting does not change the document
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  const double top = f.docTop;
  const double bottom = f.docTop + f.rect.height();
  const TStandInPictures standIns(*doc, FirstBlock(f), bottom, pictures);
  constexpr double eps = 0.01;
  double middleTop = top, middleBottom = bottom;
  std::vector<QTextBlock> cut;
  for (QTextBlock block = FirstBlock(f); block.isValid(); block = block.next()) {
    const QRectF br = layout->blockBoundingRect(block);
    if (br.bottom() <= top + eps) continue;
    if (br.top() >= bottom - eps) break;
    const bool crossesTop = br.top() < top - eps;
    const bool crossesBottom = br.bottom() > bottom + eps;
    if (!crossesTop && !crossesBottom) continue;
    if (doc->frameAt(block.position()) != doc->rootFrame()) continue;  // table cells are painted by their table
    cut.push_back(block);
    if (crossesTop) middleTop = std::max(middleTop, br.bottom());
    if (crossesBottom) middleBottom = std::min(middleBottom, br.top());
  }
  p.save();
  p.setClipRect(f.rect, Qt::IntersectClip);
  p.translate(f.rect.left(), f.rect.top() - top);
  p.setPen(Qt::black);
  // The document paints every block that touches the rectangle, so a block
  // that merely begins where the slice ends is kept out by a small inset.
  constexpr double inset = 0.5;
  if (middleBottom - middleTop > 2 * inset)
    doc->drawContents(&p, QRectF(0, middleTop + inset, f.rect.width(), middleBottom - middleTop - 2 * inset));
  for (const QTextBlock& block : cut) {
    const QTextLayout* tl = block.layout();
    const QPointF origin = layout->blockBoundingRect(block).topLeft();
    for (int i = 0; i < tl->lineCount(); ++i) {
      const QTextLine line = tl->lineAt(i);
      const double y = origin.y() + line.y();
      if (y < top - eps || y + line.height() > bottom + eps) continue;
      line.draw(&p, origin);
      if (i == 0 && block.textList()) DrawListMarker(p, block, origin, line);
    }
  }
  p.restore();
}

// A picture with transparency laid on white. The same picture (a watermark
// on every page) gives the same flattened image, so the PDF holds it once.
QImage Flattened(const QImage& image) {
  thread_local QHash<qint64, QImage> cache;
  auto it = cache.constFind(image.cacheKey());
  if (it != cache.constEnd()) return *it;
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter(&flat).drawImage(0, 0, image);
  if (cache.size() > 16) cache.clear();
  cache.insert(image.cacheKey(), flat);
  return flat;
}

struct TPainterVisitor {
  QPainter& p;
  TMemoLayouts* layouts;
  TPdfPictures* pictures;

  void operator()(const TTextRun& run) const { DrawTextRun(p, run, layouts); }

  void operator()(const TRichFragment& f) const { DrawRichFragment(p, f, pictures); }

  void operator()(const TPictureItem& pic) const {
    if (pic.image.isNull() || pic.rect.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // PDF/A-1 allows no transparency: a picture with an alpha channel goes
    // into a PDF laid on white.
    if (pic.image.hasAlphaChannel() && p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf) {
      p.drawImage(pic.rect, Flattened(pic.image));
    } else {
      p.drawImage(pic.rect, pictures ? pictures->Drawn(pic.image) : pic.image);
    }
    p.restore();
  }

  void operator()(const TLineItem& line) const {
    p.save();
    QPen pen(line.color, line.width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(line.from, line.to);
    p.restore();
  }

  void operator()(const TFrameItem& f) const {
    p.save();
    if (f.fill.isValid()) p.fillRect(f.rect, f.fill);
    QPen pen(f.color, f.width);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    const QRectF r = f.rect;
    if (f.left && f.top && f.right && f.bottom) {
      p.setBrush(Qt::NoBrush);
      p.drawRect(r);
    } else {
      if (f.left) p.drawLine(r.topLeft(), r.bottomLeft());
      if (f.top) p.drawLine(r.topLeft(), r.topRight());
      if (f.right) p.drawLine(r.topRight(), r.bottomRight());
      if (f.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
    }
    p.restore();
  }
};

}  // namespace

void RenderPage(QPainter& painter, const TPreparedPage& page, double scale, TMemoLayouts* layouts,
                TPdfPictures* pictures) {
  painter.save();
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  TPainterVisitor visitor{painter, layouts, pictures};
  for (const auto& item : page.items) std::visit(visitor, item);
  painter.restore();
}

QImage RenderPageToImage(const TPreparedPage& page, double dpi) {
  const double scale = dpi / kUnitsPerInch;
  const QSizeF units = page.SizeUnits();
  QImage image(qRound(units.width() * scale), qRound(units.height() * scale), QImage::Format_ARGB32_Premultiplied);
  // Texts are measured at 96 dpi; the painter's scale gives the resolution.
  const int reference = qRound(kUnitsPerInch / 0.0254);
  image.setDotsPerMeterX(reference);
  image.setDotsPerMeterY(reference);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    RenderPage(painter, page, scale);
  }
  image.setDotsPerMeterX(qRound(dpi / 0.0254));
  image.setDotsPerMeterY(qRound(dpi / 0.0254));
  return image;
}

QStringList RenderPagesToPng(const TPreparedReport& report, const QString& folder, const QString& prefix, double dpi) {
  QDir().mkpath(folder);
  QStringList paths;
  for (int i = 0; i < report.PageCount(); ++i) {
    const QString path = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(prefix).arg(i + 1));
    if (!RenderPageToImage(report.pages[i], dpi).save(path, "PNG"))
      throw ReportError(QStringLiteral("No se pudo guardar la imagen de la página en \"%1\".").arg(path));
    paths << path;
  }
  return paths;
}

}  // namespace quelvo::report
