// RTF writer: walks the document's frames, blocks, fragments and tables and
// writes what the reader reads back (see RtfDocument.h for the units).
#include "richtext/RtfWriter.h"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <array>
#include <cstring>

#include "richtext/Pictures.h"
#include "richtext/RtfCodec.h"
#include "richtext/RtfDocument.h"

namespace quelvo::richtext {

namespace {

constexpr int kDefaultTableWidth = 9360;  // twips: a letter page less one-inch margins

class Writer {
 public:
  explicit Writer(const QTextDocument& doc) : doc_(doc) {}
  QByteArray Write();

 private:
  void CollectTables();
  int FontIndex(const QTextCharFormat& f);
  int ColorIndex(const QColor& c);
  QString Family(const QTextCharFormat& f) const;
  void WriteItems(QTextFrame::iterator it, QTextFrame::iterator end, int level);
  void WriteBlock(const QTextBlock& block, int level, const char* mark);
  void WriteCharProps(const QTextCharFormat& f);
  void WriteText(const QString& text);
  void WriteImage(const QTextImageFormat& f);
  void WriteMetafile(const QTextImageFormat& f, const QByteArray& bytes, const QByteArray& kind);
  void WriteHex(const QByteArray& bytes);
  void WriteTable(QTextTable* table, int level);
  QByteArray RowDefinition(QTextTable* table, int row, const std::vector<int>& edges);
  void Number(const char* word, qint64 value);

  const QTextDocument& doc_;
  QByteArray out_;
  QStringList fonts_;
  QList<QColor> colors_;  // index 0 is "auto"
  bool breakNext_ = false;
};

QString Writer::Family(const QTextCharFormat& f) const {
  const QStringList families = f.fontFamilies().toStringList();
  if (!families.isEmpty() && !families.front().isEmpty()) return families.front();
  return doc_.defaultFont().family();
}

int Writer::FontIndex(const QTextCharFormat& f) {
  const QString family = Family(f);
  int i = int(fonts_.indexOf(family));
  if (i < 0) {
    fonts_.append(family);
    i = int(fonts_.size()) - 1;
  }
  return i;
}

int Writer::ColorIndex(const QColor& c) {
  const QColor rgb = c.toRgb();
  for (int i = 1; i < colors_.size(); ++i)
    if (colors_[i].red() == rgb.red() && colors_[i].green() == rgb.green() && colors_[i].blue() == rgb.blue())
      return i;
  colors_.append(rgb);
  return int(colors_.size()) - 1;
}

void Writer::CollectTables() {
  colors_.append(QColor());
  fonts_.append(doc_.defaultFont().family());
  for (const QTextFormat& f : doc_.allFormats()) {
    if (f.isCharFormat()) {
      const QTextCharFormat cf = f.toCharFormat();
      if (cf.isImageFormat()) continue;
      FontIndex(cf);
      if (cf.foreground().style() != Qt::NoBrush) ColorIndex(cf.foreground().color());
      if (cf.background().style() != Qt::NoBrush) ColorIndex(cf.background().color());
    }
  }
}

void Writer::Number(const char* word, qint64 value) {
  out_ += '\\';
  out_ += word;
  out_ += QByteArray::number(value);
}

QByteArray Writer::Write() {
  CollectTables();
  // The body first: it may add colours (borders, shading) to the tables.
  out_.reserve(4096);
  QTextFrame* root = doc_.rootFrame();
  WriteItems(root->begin(), root->end(), 0);
  if (breakNext_) out_ += "\\page\n";
  const QByteArray body = std::move(out_);
  out_.clear();
  out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  for (int i = 0; i < fonts_.size(); ++i) {
    out_ += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
    for (QChar ch : fonts_[i]) {
      const char16_t c = ch.unicode();
      if (c == '\\' || c == '{' || c == '}' || c == ';') continue;
      const int b = detail::UnicodeToCp1252(c);
      if (b < 0) out_ += '?';
      else if (b < 0x80) out_ += char(b);
      else out_ += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
    }
    out_ += ";}";
  }
  out_ += "}\n{\\colortbl;";
  for (int i = 1; i < colors_.size(); ++i) {
    Number("red", colors_[i].red());
    Number("green", colors_[i].green());
    Number("blue", colors_[i].blue());
    out_ += ';';
  }
  out_ += "}\n";
  out_ += body;
  out_ += "}\n";
  return out_;
}

void Writer::WriteItems(QTextFrame::iterator it, QTextFrame::iterator end, int level) {
  while (it != end) {
    QTextFrame::iterator next = it;
    ++next;
    if (QTextFrame* frame = it.currentFrame()) {
      if (auto* table = qobject_cast<QTextTable*>(frame)) WriteTable(table, level + 1);
      else WriteItems(frame->begin(), frame->end(), level);
    } else if (it.currentBlock().isValid()) {
      const bool last = next == end;
      const char* mark = !last || level == 0 ? "\\par" : level == 1 ? "\\cell" : "\\nestcell";
      WriteBlock(it.currentBlock(), level, mark);
    }
    it = next;
  }
}

void Writer::WriteBlock(const QTextBlock& block, int level, const char* mark) {
  const QTextBlockFormat bf = block.blockFormat();
  out_ += "\\pard\\plain";
  if (level > 0) out_ += "\\intbl";
  if (level > 1) Number("itap", level);
  const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
  if (align & Qt::AlignJustify) out_ += "\\qj";
  else if (align & Qt::AlignHCenter) out_ += "\\qc";
  else if (align & Qt::AlignRight) out_ += "\\qr";
  else out_ += "\\ql";
  if (bf.leftMargin() != 0) Number("li", PixelsToTwips(bf.leftMargin()));
  if (bf.rightMargin() != 0) Number("ri", PixelsToTwips(bf.rightMargin()));
  if (bf.textIndent() != 0) Number("fi", PixelsToTwips(bf.textIndent()));
  if (bf.topMargin() != 0) Number("sb", PixelsToTwips(bf.topMargin()));
  if (bf.bottomMargin() != 0) Number("sa", PixelsToTwips(bf.bottomMargin()));
  switch (bf.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
      if (bf.lineHeight() != 100) {
        Number("sl", qRound(bf.lineHeight() * 240.0 / 100.0));
        out_ += "\\slmult1";
      }
      break;
    case QTextBlockFormat::MinimumHeight:
      Number("sl", PixelsToTwips(bf.lineHeight()));
      out_ += "\\slmult0";
      break;
    case QTextBlockFormat::FixedHeight:
      Number("sl", -PixelsToTwips(bf.lineHeight()));
      out_ += "\\slmult0";
      break;
    default:
      break;
  }
  for (const QTextOption::Tab& tab : bf.tabPositions()) {
    if (tab.type == QTextOption::CenterTab) out_ += "\\tqc";
    else if (tab.type == QTextOption::RightTab) out_ += "\\tqr";
    else if (tab.type == QTextOption::DelimiterTab) out_ += "\\tqdec";
    Number("tx", PixelsToTwips(tab.position + bf.leftMargin() + bf.textIndent()));
  }
  if (level == 0) {
    if ((bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) || breakNext_) out_ += "\\pagebb";
    breakNext_ = bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter;
  }
  // The paragraph mark takes the block's character format.
  WriteCharProps(block.charFormat());
  out_ += ' ';
  for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid()) continue;
    const QTextCharFormat cf = fragment.charFormat();
    if (cf.isImageFormat()) {
      const QString text = fragment.text();
      for (QChar c : text)
        if (c == QChar::ObjectReplacementCharacter) WriteImage(cf.toImageFormat());
      continue;
    }
    out_ += "{\\plain";
    WriteCharProps(cf);
    out_ += ' ';
    WriteText(fragment.text());
    out_ += '}';
  }
  out_ += mark;
  out_ += '\n';
}

void Writer::WriteCharProps(const QTextCharFormat& f) {
  Number("f", FontIndex(f));
  double size = f.fontPointSize();
  if (size <= 0) size = doc_.defaultFont().pointSizeF() > 0 ? doc_.defaultFont().pointSizeF() : 12;
  Number("fs", qRound(size * 2));
  if (f.fontWeight() >= QFont::DemiBold) out_ += "\\b";
  if (f.fontItalic()) out_ += "\\i";
  if (f.fontUnderline()) out_ += "\\ul";
  if (f.fontStrikeOut()) out_ += "\\strike";
  if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) out_ += "\\super";
  if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) out_ += "\\sub";
  if (f.fontCapitalization() == QFont::AllUppercase) out_ += "\\caps";
  if (f.fontCapitalization() == QFont::SmallCaps) out_ += "\\scaps";
  if (f.foreground().style() != Qt::NoBrush) Number("cf", ColorIndex(f.foreground().color()));
  if (f.background().style() != Qt::NoBrush) Number("chcbpat", ColorIndex(f.background().color()));
}

void Writer::WriteText(const QString& text) {
  for (QChar ch : text) {
    const char16_t c = ch.unicode();
    switch (c) {
      case '\\': out_ += "\\\\"; continue;
      case '{': out_ += "\\{"; continue;
      case '}': out_ += "\\}"; continue;
      case '\t': out_ += "\\tab "; continue;
      case 0x2028: case 0x2029: case '\n': out_ += "\\line "; continue;
      case 0x00A0: out_ += "\\~"; continue;
      case 0x00AD: out_ += "\\-"; continue;
      case 0x2011: out_ += "\\_"; continue;
      case 0xFFFC: continue;
      default: break;
    }
    if (c < 0x20) continue;
    if (c < 0x80) {
      out_ += char(c);
      continue;
    }
    Number("u", c > 32767 ? int(c) - 65536 : int(c));
    const int b = detail::UnicodeToCp1252(c);
    if (b >= 0x80) out_ += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
    else out_ += '?';
  }
}

void Writer::WriteImage(const QTextImageFormat& f) {
  QByteArray kind;
  const QByteArray bytes = PictureBytes(doc_, f, &kind);
  if (bytes.isEmpty()) return;
  if (kind == "emf" || kind == "wmf") {
    WriteMetafile(f, bytes, kind);
    return;
  }
  const QSize pixels = PictureSize(bytes);
  if (!pixels.isValid()) return;
  double w = f.width() > 0 ? f.width() : pixels.width();
  double h = f.height() > 0 ? f.height() : pixels.height();
  if (f.width() > 0 && f.height() <= 0) h = w * pixels.height() / std::max(1, pixels.width());
  if (f.height() > 0 && f.width() <= 0) w = h * pixels.width() / std::max(1, pixels.height());
  out_ += "{\\pict\\picscalex100\\picscaley100";
  Number("picw", pixels.width());
  Number("pich", pixels.height());
  Number("picwgoal", PixelsToTwips(w));
  Number("pichgoal", PixelsToTwips(h));
  out_ += kind == "jpeg" ? "\\jpegblip\n" : "\\pngblip\n";
  WriteHex(bytes);
}

// A metafile is written back as it was embedded, at its display size: its
// \picw and \pich are in hundredths of a millimetre.
void Writer::WriteMetafile(const QTextImageFormat& f, const QByteArray& bytes, const QByteArray& kind) {
  const QImage drawn = PictureImage(doc_, f);
  const double w = f.width() > 0 ? f.width() : drawn.width() / 2.0;
  const double h = f.height() > 0 ? f.height() : drawn.height() / 2.0;
  if (w <= 0 || h <= 0) return;
  out_ += "{\\pict\\picscalex100\\picscaley100";
  Number("picw", qRound(w * 2540.0 / 96.0));
  Number("pich", qRound(h * 2540.0 / 96.0));
  Number("picwgoal", PixelsToTwips(w));
  Number("pichgoal", PixelsToTwips(h));
  out_ += kind == "emf" ? "\\emfblip\n" : "\\wmetafile8\n";
  WriteHex(bytes);
}

void Writer::WriteHex(const QByteArray& bytes) {
  // Two lower-case digits for each byte, a line of 128 digits at a time,
  // written in place.
  static const auto kDigits = [] {
    std::array<char, 512> t{};
    const char* digits = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
      t[size_t(2 * b)] = digits[b >> 4];
      t[size_t(2 * b + 1)] = digits[b & 0xF];
    }
    return t;
  }();
  constexpr qsizetype kBytesALine = 64;
  const qsizetype n = bytes.size();
  const qsizetype start = out_.size();
  out_.resize(start + 2 * n + (n + kBytesALine - 1) / kBytesALine + 1);
  char* at = out_.data() + start;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
  for (qsizetype i = 0; i < n; ++i) {
    std::memcpy(at, kDigits.data() + 2 * size_t(in[i]), 2);
    at += 2;
    if ((i + 1) % kBytesALine == 0 || i + 1 == n) *at++ = '\n';
  }
  *at++ = '}';
  out_.resize(at - out_.constData());
}

QByteArray Writer::RowDefinition(QTextTable* table, int row, const std::vector<int>& edges) {
  const QTextTableFormat tf = table->format();
  QByteArray def = "\\trowd\\trgaph" + QByteArray::number(PixelsToTwips(tf.cellPadding())) + "\\trleft" +
                   QByteArray::number(edges.front());
  const Qt::Alignment align = tf.alignment() & Qt::AlignHorizontal_Mask;
  if (align & Qt::AlignHCenter) def += "\\trqc";
  else if (align & Qt::AlignRight) def += "\\trqr";
  for (int c = 0; c < table->columns();) {
    const QTextTableCell cell = table->cellAt(row, c);
    const int span = std::max(1, cell.columnSpan());
    if (cell.column() != c) {  // covered by a cell on its left: cannot start here
      ++c;
      continue;
    }
    const QTextTableCellFormat cf = cell.format().toTableCellFormat();
    if (cell.row() != row) def += "\\clvmrg";
    else if (cell.rowSpan() > 1) def += "\\clvmgf";
    if (cf.verticalAlignment() == QTextCharFormat::AlignMiddle) def += "\\clvertalc";
    else if (cf.verticalAlignment() == QTextCharFormat::AlignBottom) def += "\\clvertalb";
    struct Side {
      const char* word;
      int widthProp, styleProp, brushProp;
    };
    static const Side kSides[] = {
        {"\\clbrdrt", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
         QTextFormat::TableCellTopBorderBrush},
        {"\\clbrdrl", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
         QTextFormat::TableCellLeftBorderBrush},
        {"\\clbrdrb", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
         QTextFormat::TableCellBottomBorderBrush},
        {"\\clbrdrr", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
         QTextFormat::TableCellRightBorderBrush}};
    for (const Side& side : kSides) {
      double width;
      int style;
      QBrush brush;
      if (cf.hasProperty(side.widthProp) || cf.hasProperty(side.styleProp)) {
        width = cf.doubleProperty(side.widthProp);
        style = cf.hasProperty(side.styleProp) ? cf.intProperty(side.styleProp) : QTextFrameFormat::BorderStyle_Solid;
        brush = cf.brushProperty(side.brushProp);
      } else {
        width = tf.border();
        style = tf.borderStyle();
        brush = tf.borderBrush();
      }
      if (width <= 0 || style == QTextFrameFormat::BorderStyle_None) continue;
      def += side.word;
      switch (style) {
        case QTextFrameFormat::BorderStyle_Double: def += "\\brdrdb"; break;
        case QTextFrameFormat::BorderStyle_Dotted: def += "\\brdrdot"; break;
        case QTextFrameFormat::BorderStyle_Dashed: def += "\\brdrdash"; break;
        default: def += "\\brdrs"; break;
      }
      def += "\\brdrw" + QByteArray::number(std::clamp(PixelsToTwips(width), 1, 255));
      if (brush.style() != Qt::NoBrush) def += "\\brdrcf" + QByteArray::number(ColorIndex(brush.color()));
    }
    if (cf.background().style() != Qt::NoBrush)
      def += "\\clcbpat" + QByteArray::number(ColorIndex(cf.background().color()));
    def += "\\cellx" + QByteArray::number(edges[std::min<size_t>(c + span, edges.size() - 1)]);
    c += span;
  }
  return def;
}

void Writer::WriteTable(QTextTable* table, int level) {
  const QTextTableFormat tf = table->format();
  const int cols = table->columns();
  if (cols <= 0 || table->rows() <= 0) return;
  // Cell edges in twips from the column widths.
  const QList<QTextLength> widths = tf.columnWidthConstraints();
  std::vector<int> edges{PixelsToTwips(tf.leftMargin())};
  double fixed = 0;
  int variable = 0;
  for (int c = 0; c < cols; ++c) {
    if (c < widths.size() && widths[c].type() == QTextLength::FixedLength) fixed += PixelsToTwips(widths[c].rawValue());
    else if (c < widths.size() && widths[c].type() == QTextLength::PercentageLength)
      fixed += widths[c].rawValue() * kDefaultTableWidth / 100.0;
    else ++variable;
  }
  const double rest = variable > 0 ? std::max(720.0, (kDefaultTableWidth - fixed) / variable) : 0;
  double x = edges.front();
  for (int c = 0; c < cols; ++c) {
    if (c < widths.size() && widths[c].type() == QTextLength::FixedLength) x += PixelsToTwips(widths[c].rawValue());
    else if (c < widths.size() && widths[c].type() == QTextLength::PercentageLength)
      x += widths[c].rawValue() * kDefaultTableWidth / 100.0;
    else x += rest;
    edges.push_back(qRound(x));
  }

  for (int r = 0; r < table->rows(); ++r) {
    const QByteArray def = RowDefinition(table, r, edges);
    if (level == 1) out_ += def + '\n';
    for (int c = 0; c < cols;) {
      const QTextTableCell cell = table->cellAt(r, c);
      const int span = std::max(1, cell.columnSpan());
      if (cell.column() != c) {
        ++c;
        continue;
      }
      if (cell.row() != r) {
        // Covered by the merged cell above: an empty cell marked as merged.
        out_ += "\\pard\\plain\\intbl";
        if (level > 1) Number("itap", level);
        out_ += level == 1 ? "\\cell\n" : "\\nestcell\n";
      } else {
        WriteItems(cell.begin(), cell.end(), level);
      }
      c += span;
    }
    if (level == 1) out_ += "\\row\n";
    else out_ += "{\\*\\nesttableprops" + def + "\\nestrow}\n";
  }
}

}  // namespace

QByteArray WriteRtf(const QTextDocument& doc) {
  Writer writer(doc);
  return writer.Write();
}

}  // namespace quelvo::richtext
