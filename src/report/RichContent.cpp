#include "report/RichContent.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>

#include "report/PreparedPages.h"
#include "report/ReportCommon.h"

#include "richtext/Fonts.h"
#include "richtext/RtfReader.h"

namespace quelvo::report {

QPaintDevice* ReferenceDevice() {
  static QImage* device = [] {
    auto* image = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMeter = qRound(kUnitsPerInch / 0.0254);
    image->setDotsPerMeterX(dotsPerMeter);
    image->setDotsPerMeterY(dotsPerMeter);
    return image;
  }();
  return device;
}

void EnsureFontSubstitutions() {
  // Once per process, also when layouts are prepared in several threads.
  static const bool done = (quelvo::richtext::InstallFontSubstitutions(), true);
  (void)done;
}

void ReadRtfInto(const QByteArray& rtf, QTextDocument* document) {
  try {
    quelvo::richtext::ReadRtf(rtf, document);
  } catch (const std::exception& e) {
    throw ReportError(QStringLiteral("El texto enriquecido no se puede leer: %1").arg(QString::fromUtf8(e.what())));
  }
}

// The merge marks bold passages of a document with the markers "<b>" and
// "</b>", which the body's view shows as bold on and bold off; in rich text
// they become the matching control words, so they never print as text.
static QByteArray WithBoldMarkers(QByteArray rtf) {
  if (!rtf.contains("<b>") && !rtf.contains("</b>")) return rtf;
  rtf.replace("</b>", "\\b0 ");
  rtf.replace("<b>", "\\b ");
  return rtf;
}

std::shared_ptr<QTextDocument> NewRichDocument(const QVariant& content, const QFont& baseFont, double width) {
  // The content is read before the document has a layout: a layout present
  // while the reader inserts would lay the whole text out at the end of the
  // insertion, only to lay it out again at its width below.
  auto doc = std::make_shared<QTextDocument>();
  doc->setDocumentMargin(0);
  doc->setDefaultFont(baseFont);
  doc->setUndoRedoEnabled(false);
  QByteArray bytes;
  QString text;
  if (content.typeId() == QMetaType::QByteArray) {
    bytes = content.toByteArray();
  } else {
    text = content.toString();
    if (text.startsWith(QLatin1String("{\\rtf"))) bytes = text.toUtf8();
  }
  if (bytes.startsWith("{\\rtf")) {
    ReadRtfInto(WithBoldMarkers(bytes), doc.get());
  } else {
    if (text.isNull()) text = QString::fromUtf8(bytes);
    if (Qt::mightBeRichText(text))
      doc->setHtml(text);
    else
      doc->setPlainText(text);
  }
  // Painting draws the glyphs the layout shaped instead of shaping every
  // line again: Qt drops them at the end of each block's layout unless asked
  // to keep them.
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) block.layout()->setCacheEnabled(true);
  doc->documentLayout()->setPaintDevice(ReferenceDevice());
  doc->setTextWidth(width);  // lays the text out anew, at the reference device's metrics
  return doc;
}

namespace {

QTextOption MemoOption(Qt::Alignment alignment, bool wordWrap) {
  QTextOption option(alignment & Qt::AlignHorizontal_Mask);
  option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  return option;
}

// Lays the memo text out line by line; returns the height.
double LayoutLines(QTextLayout& layout, double width) {
  double y = 0;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  return y;
}

QString MemoText(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
  t.replace('\n', QChar::LineSeparator);
  return t;
}

}  // namespace

double MemoTextHeight(const QString& text, const QFont& font, double width, bool wordWrap) {
  if (text.isEmpty()) return 0;
  QTextLayout layout(MemoText(text), font, ReferenceDevice());
  layout.setTextOption(MemoOption(Qt::AlignLeft, wordWrap));
  return LayoutLines(layout, std::max(1.0, width));
}

void DrawTextRun(QPainter& painter, const TTextRun& run) {
  if (run.text.isEmpty()) return;
  const QRectF inner = run.rect.adjusted(run.padding, run.padding, -run.padding, -run.padding);
  QTextLayout layout(MemoText(run.text), run.font, ReferenceDevice());
  layout.setTextOption(MemoOption(run.alignment, run.wordWrap));
  const double height = LayoutLines(layout, std::max(1.0, inner.width()));
  double top = inner.top();
  if (run.alignment & Qt::AlignVCenter)
    top += (inner.height() - height) / 2;
  else if (run.alignment & Qt::AlignBottom)
    top += inner.height() - height;
  painter.save();
  painter.setPen(run.color);
  if (height > inner.height() + 0.5 || !run.wordWrap) painter.setClipRect(run.rect, Qt::IntersectClip);
  layout.draw(&painter, QPointF(inner.left(), top));
  painter.restore();
}

}  // namespace quelvo::report
