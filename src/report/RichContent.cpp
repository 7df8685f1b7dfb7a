#include "report/RichContent.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextOption>

#include <cstring>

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
static bool HasBoldMarker(const QByteArray& rtf) {
  // One look for "<" over the whole text (most of a body is pictures'
  // digits), then at what follows each.
  const char* at = rtf.constData();
  const char* const end = at + rtf.size();
  while ((at = static_cast<const char*>(std::memchr(at, '<', size_t(end - at))))) {
    const QByteArrayView rest(at, end - at);
    if (rest.startsWith("<b>") || rest.startsWith("</b>")) return true;
    ++at;
  }
  return false;
}

static QByteArray WithBoldMarkers(QByteArray rtf) {
  if (!HasBoldMarker(rtf)) return rtf;
  rtf.replace("</b>", "\\b0 ");
  rtf.replace("<b>", "\\b ");
  return rtf;
}

std::shared_ptr<QTextDocument> NewRichDocument(const QVariant& content, const QFont& baseFont, double width,
                                               const std::function<void(QTextDocument&)>& edit) {
  // The document has its device, width and fonts before any content, so
  // that it is laid out once, at the end of the edit that brings the content.
  auto doc = std::make_shared<QTextDocument>();
  doc->documentLayout()->setPaintDevice(ReferenceDevice());
  doc->setDocumentMargin(0);
  doc->setDefaultFont(baseFont);
  doc->setUndoRedoEnabled(false);
  doc->setTextWidth(width);
  QByteArray bytes;
  QString text;
  if (content.typeId() == QMetaType::QByteArray) {
    bytes = content.toByteArray();
  } else {
    text = content.toString();
    if (text.startsWith(QLatin1String("{\\rtf"))) bytes = text.toUtf8();
  }
  if (bytes.startsWith("{\\rtf")) {
    // The reader's edit within one of ours: its blocks are told to keep the
    // glyphs the layout shapes (painting then draws them instead of shaping
    // every line again; Qt drops them at the end of each block's layout
    // unless asked to keep them) before the edit ends and lays them out.
    QTextCursor outer(doc.get());
    outer.beginEditBlock();
    ReadRtfInto(WithBoldMarkers(bytes), doc.get());
    if (edit) edit(*doc);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) block.layout()->setCacheEnabled(true);
    outer.endEditBlock();
  } else {
    if (text.isNull()) text = QString::fromUtf8(bytes);
    if (Qt::mightBeRichText(text))
      doc->setHtml(text);
    else
      doc->setPlainText(text);
    if (edit) edit(*doc);
  }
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

struct TMemoLayouts::TLaidOut {
  QTextLayout layout;
  double height;
  TLaidOut(const QString& text, const QFont& font, Qt::Alignment alignment, bool wordWrap, double width)
      : layout(MemoText(text), font, ReferenceDevice()) {
    // Painting draws the glyphs this layout shaped instead of shaping them
    // again: Qt drops them at the end of the layout unless asked to keep them.
    layout.setCacheEnabled(true);
    layout.setTextOption(MemoOption(alignment, wordWrap));
    height = LayoutLines(layout, std::max(1.0, width));
  }
};

TMemoLayouts::TMemoLayouts() = default;

TMemoLayouts::~TMemoLayouts() = default;

size_t qHash(const TMemoLayouts::TKey& key, size_t seed) {
  return qHashMulti(seed, key.text, key.font, key.width, key.alignment, key.wordWrap);
}

const TMemoLayouts::TLaidOut& TMemoLayouts::LaidOut(const TTextRun& run, double width) {
  TKey key{run.text, run.font, width, int(run.alignment), run.wordWrap};
  const auto found = mLaidOut.constFind(key);
  if (found != mLaidOut.constEnd()) return **found;
  if (mLaidOut.size() >= 1024) mLaidOut.clear();
  return **mLaidOut.insert(std::move(key),
                           std::make_shared<const TLaidOut>(run.text, run.font, run.alignment, run.wordWrap, width));
}

double TMemoLayouts::Height(const QString& text, const QFont& font, double width, bool wordWrap) {
  TKey key{text, font, width, int(Qt::AlignLeft), wordWrap};
  const auto found = mHeights.constFind(key);
  if (found != mHeights.constEnd()) return *found;
  if (mHeights.size() >= 1024) mHeights.clear();
  const double height = TLaidOut(text, font, Qt::AlignLeft, wordWrap, width).height;
  mHeights.insert(std::move(key), height);
  return height;
}

double MemoTextHeight(const QString& text, const QFont& font, double width, bool wordWrap, TMemoLayouts* layouts) {
  if (text.isEmpty()) return 0;
  if (layouts) return layouts->Height(text, font, width, wordWrap);
  return TMemoLayouts::TLaidOut(text, font, Qt::AlignLeft, wordWrap, width).height;
}

void DrawTextRun(QPainter& painter, const TTextRun& run, TMemoLayouts* layouts) {
  if (run.text.isEmpty()) return;
  const QRectF inner = run.rect.adjusted(run.padding, run.padding, -run.padding, -run.padding);
  TMemoLayouts own;  // without the caller's, laid out for this run alone
  const TMemoLayouts::TLaidOut& laidOut = (layouts ? *layouts : own).LaidOut(run, inner.width());
  double top = inner.top();
  if (run.alignment & Qt::AlignVCenter)
    top += (inner.height() - laidOut.height) / 2;
  else if (run.alignment & Qt::AlignBottom)
    top += inner.height() - laidOut.height;
  painter.save();
  painter.setPen(run.color);
  if (laidOut.height > inner.height() + 0.5 || !run.wordWrap) painter.setClipRect(run.rect, Qt::IntersectClip);
  laidOut.layout.draw(&painter, QPointF(inner.left(), top));
  painter.restore();
}

}  // namespace quelvo::report
