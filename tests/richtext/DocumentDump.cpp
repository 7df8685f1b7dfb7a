#include "DocumentDump.h"

#include <QCryptographicHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "richtext/RtfDocument.h"
#include "richtext/RtfReader.h"

namespace quelvo::test {

namespace {

QString Num(double v) { return QString::number(qRound(v * 100) / 100.0); }

QString Brush(const QBrush& b) { return b.style() == Qt::NoBrush ? QStringLiteral("-") : b.color().name(); }

void DumpFrame(const QTextDocument& doc, QTextFrame::iterator it, QTextFrame::iterator end, QString& out, int depth);

void DumpBlock(const QTextDocument& doc, const QTextBlock& block, QString& out, int depth) {
  const QTextBlockFormat f = block.blockFormat();
  const QString indent(depth * 2, QLatin1Char(' '));
  int align = int(f.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute);
  if (align == 0) align = Qt::AlignLeft;
  out += indent + QStringLiteral("P align=%1 l=%2 r=%3 fi=%4 t=%5 b=%6 lh=%7/%8 pb=%9 tabs=")
                      .arg(align)
                      .arg(Num(f.leftMargin()), Num(f.rightMargin()), Num(f.textIndent()), Num(f.topMargin()),
                           Num(f.bottomMargin()))
                      .arg(f.lineHeightType())
                      .arg(Num(f.lineHeightType() == 0 ? 0 : f.lineHeight()))
                      .arg(int(f.pageBreakPolicy()));
  for (const auto& tab : f.tabPositions()) out += Num(tab.position) + QLatin1Char(':') + QString::number(tab.type) + ' ';
  out += '\n';
  for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fr = it.fragment();
    const QTextCharFormat c = fr.charFormat();
    if (c.isImageFormat()) {
      const QTextImageFormat img = c.toImageFormat();
      const QImage image = richtext::PictureImage(doc, img);
      const QByteArray digest =
          QCryptographicHash::hash(QByteArrayView(image.convertToFormat(QImage::Format_ARGB32).constBits(),
                                                  image.isNull() ? 0 : image.sizeInBytes()),
                                   QCryptographicHash::Md5)
              .toHex()
              .left(12);
      out += indent + QStringLiteral("  IMG x%1 %2x%3 px=%4x%5 %6\n")
                          .arg(fr.length())
                          .arg(Num(img.width()), Num(img.height()))
                          .arg(image.width())
                          .arg(image.height())
                          .arg(QString::fromLatin1(digest));
      continue;
    }
    QStringList families = c.fontFamilies().toStringList();
    out += indent + QStringLiteral("  T[%1 %2 w%3%4%5%6 v%7 fg%8 bg%9] ")
                        .arg(families.value(0), Num(c.fontPointSize()))
                        .arg(c.fontWeight())
                        .arg(c.fontItalic() ? "i" : "", c.fontUnderline() ? "u" : "", c.fontStrikeOut() ? "s" : "")
                        .arg(int(c.verticalAlignment()))
                        .arg(Brush(c.foreground()), Brush(c.background())) +
           fr.text() + QLatin1Char('\n');
  }
}

void DumpTable(const QTextDocument& doc, QTextTable* t, QString& out, int depth) {
  const QString indent(depth * 2, QLatin1Char(' '));
  const QTextTableFormat tf = t->format();
  out += indent + QStringLiteral("TABLE %1x%2 widths=").arg(t->rows()).arg(t->columns());
  for (const QTextLength& l : tf.columnWidthConstraints()) out += Num(l.rawValue()) + QLatin1Char(' ');
  out += QStringLiteral("left=%1\n").arg(Num(tf.leftMargin()));
  for (int r = 0; r < t->rows(); ++r)
    for (int c = 0; c < t->columns(); ++c) {
      const QTextTableCell cell = t->cellAt(r, c);
      if (cell.row() != r || cell.column() != c) continue;
      const QTextTableCellFormat cf = cell.format().toTableCellFormat();
      out += indent + QStringLiteral(" CELL %1,%2 span %3x%4 border %5/%6 %7/%8 %9/%10 %11/%12 bg %13\n")
                          .arg(r)
                          .arg(c)
                          .arg(cell.rowSpan())
                          .arg(cell.columnSpan())
                          .arg(Num(cf.topBorder()))
                          .arg(cf.topBorderStyle())
                          .arg(Num(cf.leftBorder()))
                          .arg(cf.leftBorderStyle())
                          .arg(Num(cf.bottomBorder()))
                          .arg(cf.bottomBorderStyle())
                          .arg(Num(cf.rightBorder()))
                          .arg(cf.rightBorderStyle())
                          .arg(Brush(cf.background()));
      DumpFrame(doc, cell.begin(), cell.end(), out, depth + 2);
    }
}

void DumpFrame(const QTextDocument& doc, QTextFrame::iterator it, QTextFrame::iterator end, QString& out, int depth) {
  for (; it != end; ++it) {
    if (QTextFrame* f = it.currentFrame()) {
      if (auto* t = qobject_cast<QTextTable*>(f)) DumpTable(doc, t, out, depth);
      else DumpFrame(doc, f->begin(), f->end(), out, depth + 1);
    } else {
      DumpBlock(doc, it.currentBlock(), out, depth);
    }
  }
}

void TextOf(QTextFrame::iterator it, QTextFrame::iterator end, QString& out) {
  for (; it != end; ++it) {
    if (QTextFrame* f = it.currentFrame()) {
      if (auto* t = qobject_cast<QTextTable*>(f)) {
        for (int r = 0; r < t->rows(); ++r) {
          for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() != r || cell.column() != c) continue;
            QString s;
            TextOf(cell.begin(), cell.end(), s);
            out += s.trimmed() + QLatin1Char('|');
          }
          out += QLatin1Char('\n');
        }
      }
    } else {
      out += it.currentBlock().text() + QLatin1Char('\n');
    }
  }
}

}  // namespace

QString DumpDocument(const QTextDocument& doc) {
  QString out;
  DumpFrame(doc, doc.rootFrame()->begin(), doc.rootFrame()->end(), out, 0);
  return out;
}

QString DocumentText(const QTextDocument& doc) {
  QString out;
  TextOf(doc.rootFrame()->begin(), doc.rootFrame()->end(), out);
  return out;
}

int CountPictures(const QTextDocument& doc) {
  int n = 0;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) n += it.fragment().length();
  return n;
}

std::unique_ptr<QTextDocument> ReadDocument(const QByteArray& rtf) {
  auto doc = std::make_unique<QTextDocument>();
  richtext::ReadRtf(rtf, doc.get());
  return doc;
}

}  // namespace quelvo::test
