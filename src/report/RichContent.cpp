#include "report/RichContent.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include "report/PreparedPages.h"
#include "report/ReportCommon.h"

#if defined(QUELVO_HAVE_RICHTEXT) && __has_include("richtext/RtfReader.h")
#include "richtext/RtfReader.h"
#define QUELVO_REPORT_RTF_READER 1
#endif
#if defined(QUELVO_HAVE_RICHTEXT) && __has_include("richtext/Fonts.h")
#include "richtext/Fonts.h"
#define QUELVO_REPORT_FONTS 1
#endif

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
  static bool done = false;
  if (done) return;
  done = true;
#ifdef QUELVO_REPORT_FONTS
  quelvo::richtext::InstallFontSubstitutions();
#else
  const QStringList families = QFontDatabase::families();
  auto substitute = [&](const QString& name, const QStringList& candidates) {
    if (families.contains(name, Qt::CaseInsensitive)) return;
    for (const QString& c : candidates)
      if (families.contains(c, Qt::CaseInsensitive)) {
        QFont::insertSubstitution(name, c);
        return;
      }
  };
  substitute(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  substitute(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
  substitute(QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
  substitute(QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
#endif
}

void ReadRtfInto(const QByteArray& rtf, QTextDocument* document) {
#ifdef QUELVO_REPORT_RTF_READER
  try {
    quelvo::richtext::ReadRtf(rtf, document);
  } catch (const std::exception& e) {
    throw ReportError(QStringLiteral("El texto enriquecido no se puede leer: %1").arg(QString::fromUtf8(e.what())));
  }
#else
  // Without the RTF reader the text is kept readable: groups of control words
  // are dropped and the plain text between them is shown.
  QString text;
  int depth = 0, skipDepth = -1;
  for (int i = 0; i < rtf.size(); ++i) {
    char c = rtf[i];
    if (c == '{') { ++depth; if (i + 2 < rtf.size() && rtf[i + 1] == '\\' && rtf[i + 2] == '*' && skipDepth < 0) skipDepth = depth; continue; }
    if (c == '}') { if (depth == skipDepth) skipDepth = -1; --depth; continue; }
    if (c == '\\') {
      int j = i + 1;
      if (j < rtf.size() && rtf[j] == '\'' && j + 2 < rtf.size()) {
        if (skipDepth < 0) text += QChar(QByteArray::fromHex(rtf.mid(j + 1, 2)).value(0) & 0xFF);
        i = j + 2;
        continue;
      }
      QByteArray word;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) word += rtf[j++];
      while (j < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[j])) || rtf[j] == '-')) ++j;
      if (j < rtf.size() && rtf[j] == ' ') ++j;
      if (word.isEmpty() && j < rtf.size()) {
        if (skipDepth < 0 && (rtf[j] == '\\' || rtf[j] == '{' || rtf[j] == '}')) text += QChar(rtf[j]);
        ++j;
      }
      if (skipDepth < 0 && (word == "par" || word == "line" || word == "page")) text += '\n';
      if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict")
        skipDepth = depth;
      i = j - 1;
      continue;
    }
    if (skipDepth < 0 && c != '\r' && c != '\n') text += QChar(static_cast<unsigned char>(c));
  }
  document->setPlainText(text);
#endif
}

std::shared_ptr<QTextDocument> NewRichDocument(const QVariant& content, const QFont& baseFont, double width) {
  auto doc = std::make_shared<QTextDocument>();
  doc->documentLayout()->setPaintDevice(ReferenceDevice());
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
    ReadRtfInto(bytes, doc.get());
  } else {
    if (text.isNull()) text = QString::fromUtf8(bytes);
    if (Qt::mightBeRichText(text))
      doc->setHtml(text);
    else
      doc->setPlainText(text);
  }
  doc->setTextWidth(width);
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
