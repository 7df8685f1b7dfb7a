// Writer and normaliser: reading what the writer wrote gives the same document.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <memory>

#include "DocumentDump.h"
#include "common/TestSupport.h"
#include "richtext/RtfDocument.h"
#include "richtext/RtfNormalizer.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

using namespace quelvo::richtext;
using quelvo::test::CorpusPath;
using quelvo::test::CountPictures;
using quelvo::test::DumpDocument;
using quelvo::test::ImageFileBytes;
using quelvo::test::ReadDocument;
using quelvo::test::ReadFileBytes;

namespace {

QByteArray ImageBytes(int w, int h, const char* format, QColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  image.setPixelColor(0, 0, Qt::black);
  return ImageFileBytes(image, format);
}

QTextCharFormat Char(const QString& family, double size, bool bold = false, bool italic = false) {
  QTextCharFormat f;
  f.setFontFamilies({family});
  f.setFontPointSize(size);
  f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(italic);
  f.setFontUnderline(false);
  f.setFontStrikeOut(false);
  return f;
}

}  // namespace

class CorpusRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusRoundTrip, WriterOutputReadsBackTheSame) {
  const auto first = ReadDocument(ReadFileBytes(CorpusPath(QStringLiteral("rtf/") + GetParam())));
  const QByteArray written = WriteRtf(*first);
  const auto second = ReadDocument(written);
  EXPECT_EQ(DumpDocument(*second).toStdString(), DumpDocument(*first).toStdString());
  EXPECT_EQ(CountPictures(*second), 2);
  // Writing again gives the same bytes: the normaliser is stable.
  EXPECT_EQ(WriteRtf(*second), written);
}

INSTANTIATE_TEST_SUITE_P(WriterFiles, CorpusRoundTrip,
                         ::testing::Values("contrato-writer-from-docx.rtf", "contrato-writer-from-html.rtf"));

TEST(WriterRoundTrip, BuiltDocumentWithEveryKindOfContent) {
  QTextDocument doc;
  QTextCursor c(&doc);
  QTextBlockFormat title;
  title.setAlignment(Qt::AlignHCenter);
  title.setBottomMargin(12);
  c.setBlockFormat(title);
  QTextCharFormat big = Char("Arial", 16, true);
  big.setForeground(QColor(200, 0, 0));
  c.setBlockCharFormat(big);
  c.insertText(QString::fromUtf8("CONTRATO DE TRABAJO — AÑO 2024"), big);

  QTextBlockFormat body;
  body.setAlignment(Qt::AlignJustify);
  body.setLeftMargin(48);
  body.setRightMargin(12);
  body.setTextIndent(-24);
  body.setTopMargin(4);
  body.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
  // The first stop is the hanging indent's, which RTF readers add by themselves.
  body.setTabPositions({QTextOption::Tab(24, QTextOption::LeftTab), QTextOption::Tab(96, QTextOption::LeftTab),
                        QTextOption::Tab(300, QTextOption::RightTab)});
  c.insertBlock(body, Char("Times New Roman", 11));
  c.insertText(QString::fromUtf8("Señor {nombre} \\ ruta\tcon tab, "), Char("Times New Roman", 11));
  QTextCharFormat mark = Char("Times New Roman", 11, false, true);
  mark.setFontUnderline(true);
  mark.setBackground(QColor(255, 255, 0));
  c.insertText(QString::fromUtf8("subrayado \u20ac \u4e2d \U0001F600"), mark);
  c.insertText(QString(QChar::LineSeparator) + QStringLiteral("segunda linea\u00a0fin"), Char("Tahoma", 9));

  // Pictures: a PNG at its own size and a JPEG at a display size.
  const QByteArray png = ImageBytes(30, 20, "PNG", Qt::green);
  const QByteArray jpg = ImageBytes(40, 16, "JPEG", Qt::blue);
  doc.addResource(QTextDocument::ImageResource, QUrl("mem:a.png"), QImage::fromData(png));
  doc.addResource(QTextDocument::UserResource, QUrl("mem:a.png"), png);
  doc.addResource(QTextDocument::ImageResource, QUrl("mem:b.jpg"), QImage::fromData(jpg));
  doc.addResource(QTextDocument::UserResource, QUrl("mem:b.jpg"), jpg);
  QTextBlockFormat pictures;
  pictures.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  c.insertBlock(pictures, Char("Arial", 10));
  QTextImageFormat a;
  a.setName("mem:a.png");
  a.setWidth(30);
  a.setHeight(20);
  c.insertImage(a);
  c.insertText(QStringLiteral(" y "), Char("Arial", 10));
  QTextImageFormat b;
  b.setName("mem:b.jpg");
  b.setWidth(80);
  b.setHeight(32);
  c.insertImage(b);

  // A table with a cell across two columns, borders, shading and a nested table.
  c.insertBlock(QTextBlockFormat(), Char("Arial", 10));
  c.insertText(QStringLiteral("Tabla:"), Char("Arial", 10));
  QTextTableFormat tf;
  tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 60),
                                QTextLength(QTextLength::FixedLength, 80)});
  tf.setBorder(1);
  tf.setBorderCollapse(true);
  tf.setCellSpacing(0);
  tf.setCellPadding(2);
  QTextTable* t = c.insertTable(3, 3, tf);
  t->mergeCells(0, 0, 1, 3);
  t->mergeCells(1, 0, 2, 1);
  const char* texts[3][3] = {{"Titulo", "", ""}, {"Alto", "b", "c"}, {"", "e", "f"}};
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) {
      QTextTableCell cell = t->cellAt(r, col);
      if (cell.row() != r || cell.column() != col) continue;
      QTextCursor cc = cell.firstCursorPosition();
      cc.insertText(QString::fromLatin1(texts[r][col]), Char("Arial", 10, r == 0));
    }
  QTextTableCell shaded = t->cellAt(1, 2);
  QTextTableCellFormat sf = shaded.format().toTableCellFormat();
  sf.setBackground(QColor(220, 220, 220));
  sf.setTopBorder(2);
  sf.setTopBorderStyle(QTextFrameFormat::BorderStyle_Double);
  sf.setTopBorderBrush(QColor(0, 0, 255));
  shaded.setFormat(sf);
  QTextCursor inCell = t->cellAt(2, 2).lastCursorPosition();
  QTextTableFormat nf;
  nf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 30), QTextLength(QTextLength::FixedLength, 40)});
  QTextTable* nested = inCell.insertTable(1, 2, nf);
  nested->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("n1"), Char("Arial", 8));
  nested->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("n2"), Char("Arial", 8));

  QTextCursor end(&doc);
  end.movePosition(QTextCursor::End);
  end.insertBlock(QTextBlockFormat(), Char("Arial", 10));
  end.insertText(QStringLiteral("Fin."), Char("Arial", 10));

  const auto back = ReadDocument(WriteRtf(doc));
  const QString expected = DumpDocument(doc);
  const QString actual = DumpDocument(*back);
  // The built document lets some properties default; compare what both state.
  EXPECT_EQ(actual.toStdString(), DumpDocument(*ReadDocument(WriteRtf(*back))).toStdString());
  EXPECT_EQ(back->toRawText(), doc.toRawText());
  EXPECT_EQ(CountPictures(*back), 2);

  auto* bt = qobject_cast<QTextTable*>(back->rootFrame()->childFrames().value(0));
  ASSERT_NE(bt, nullptr);
  EXPECT_EQ(bt->rows(), 3);
  EXPECT_EQ(bt->columns(), 3);
  EXPECT_EQ(bt->cellAt(0, 0).columnSpan(), 3);
  EXPECT_EQ(bt->cellAt(1, 0).rowSpan(), 2);
  EXPECT_EQ(bt->cellAt(1, 2).format().background().color(), QColor(220, 220, 220));
  EXPECT_EQ(bt->cellAt(1, 2).format().toTableCellFormat().topBorderStyle(), QTextFrameFormat::BorderStyle_Double);
  EXPECT_EQ(bt->cellAt(1, 2).format().toTableCellFormat().topBorderBrush().color(), QColor(0, 0, 255));
  EXPECT_EQ(bt->cellAt(1, 1).format().toTableCellFormat().leftBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
  auto* bn = qobject_cast<QTextTable*>(bt->childFrames().value(0));
  ASSERT_NE(bn, nullptr);
  EXPECT_EQ(bn->columns(), 2);
  EXPECT_NEAR(bn->format().columnWidthConstraints().value(1).rawValue(), 40, 0.01);

  // Blocks and fragments outside the table match the original one by one.
  // Everything but the borders is the same; the table's own border is written
  // as each cell's border (checked above), which draws the same lines.
  static const QRegularExpression borders(QStringLiteral(" border [^b]*bg"));
  EXPECT_EQ(QString(actual).replace(borders, QStringLiteral(" bg")).toStdString(),
            QString(expected).replace(borders, QStringLiteral(" bg")).toStdString());

  // Pictures keep their bytes and their display sizes.
  QTextBlock pictureBlock = back->begin().next().next();
  QTextBlock::iterator it = pictureBlock.begin();
  const QTextImageFormat ia = it.fragment().charFormat().toImageFormat();
  ++it;
  ++it;
  const QTextImageFormat ib = it.fragment().charFormat().toImageFormat();
  QByteArray kind;
  EXPECT_EQ(PictureBytes(*back, ia, &kind), png);
  EXPECT_EQ(kind, QByteArray("png"));
  EXPECT_EQ(PictureBytes(*back, ib, &kind), jpg);
  EXPECT_EQ(kind, QByteArray("jpeg"));
  EXPECT_NEAR(ib.width(), 80, 0.01);
  EXPECT_NEAR(ib.height(), 32, 0.01);
  EXPECT_EQ(pictureBlock.blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
}

TEST(WriterRoundTrip, ImageResourceWithoutFileBytesIsWrittenAsPng) {
  QTextDocument doc;
  QImage image(12, 6, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  doc.addResource(QTextDocument::ImageResource, QUrl("mem:x"), image);
  QTextCursor c(&doc);
  QTextImageFormat f;
  f.setName("mem:x");
  c.insertImage(f);
  const QByteArray rtf = WriteRtf(doc);
  EXPECT_TRUE(rtf.contains("\\pngblip")) << rtf.constData();
  EXPECT_TRUE(rtf.contains("\\picw12\\pich6\\picwgoal180\\pichgoal90")) << rtf.constData();
  const auto back = ReadDocument(rtf);
  EXPECT_EQ(CountPictures(*back), 1);
}

// --- the word-processor pass -----------------------------------------------

TEST(Normalizer, GivesModulePicturesTheirPixelSize) {
  // A merged body as the document assembly leaves it: two picture groups with
  // the fixed 10 x 10 size, raw Spanish text, a table fragment.
  const QByteArray png = ImageBytes(150, 50, "PNG", Qt::red);
  const QByteArray jpg = ImageBytes(64, 48, "JPEG", Qt::gray);
  auto group = [](const QByteArray& bytes, const char* kw) {
    QByteArray g = QByteArray("{\\pict{\\*\\picprop}") + kw + "\\picw10\\pich10\r";
    const QByteArray hex = bytes.toHex().toUpper();
    for (qsizetype i = 0; i < hex.size(); i += 32) g += hex.mid(i, 32) + "\r";
    return g + "}";
  };
  const QByteArray merged = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Firma: " +
                            group(png, "\\pngblip") + "\\par Sello: " + group(jpg, "\\jpegblip") +
                            "\\par JOS\xc3\x89 PE\xc3\x91" "A\\par"
                            "\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard fin\\par}";
  const QByteArray out = NormalizeRtf(merged);
  EXPECT_TRUE(out.contains("\\picw150\\pich50\\picwgoal2250\\pichgoal750\\pngblip")) << out.left(600).constData();
  EXPECT_TRUE(out.contains("\\picw64\\pich48\\picwgoal960\\pichgoal720\\jpegblip"));
  EXPECT_FALSE(out.contains("\\picw10\\pich10"));
  EXPECT_TRUE(out.contains("JOS\\u201\\'c9 PE\\u209\\'d1A"));
  const auto doc = ReadDocument(out);
  EXPECT_EQ(CountPictures(*doc), 2);
  auto* t = qobject_cast<QTextTable*>(doc->rootFrame()->childFrames().value(0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->columns(), 2);
  // The picture bytes are kept exactly.
  EXPECT_TRUE(out.contains(png.toHex().left(128)));
  EXPECT_TRUE(out.contains(jpg.toHex().left(128)));
}

TEST(Normalizer, FileFormReadsReporteAndWritesReporteAux) {
  const QString dir = quelvo::test::NewTempDir(QStringLiteral("norm"));
  const QString in = dir + QStringLiteral("/Reporte.Rtf");
  const QString out = dir + QStringLiteral("/ReporteAux.Rtf");
  quelvo::test::WriteFileBytes(in, "{\\rtf1 Hola \\b mundo\\b0\\par}");
  NormalizeRtfFile(in, out);
  const auto doc = ReadDocument(ReadFileBytes(out));
  EXPECT_EQ(doc->toPlainText(), QStringLiteral("Hola mundo"));
  EXPECT_TRUE(QFile::exists(in));

  EXPECT_THROW(NormalizeRtfFile(dir + QStringLiteral("/no-existe.rtf"), out), ERtfError);
  quelvo::test::WriteFileBytes(in, "no es rtf");
  EXPECT_THROW(NormalizeRtfFile(in, out), ERtfError);
  // A failed pass leaves the earlier output alone.
  EXPECT_EQ(ReadDocument(ReadFileBytes(out))->toPlainText(), QStringLiteral("Hola mundo"));
  quelvo::test::WriteFileBytes(in, "{\\rtf1 x}");
  EXPECT_THROW(NormalizeRtfFile(in, dir + QStringLiteral("/no/hay/carpeta.rtf")), ERtfError);
}

TEST(Normalizer, BodyPassUsesAndRemovesTheWorkFiles) {
  const QString dir = quelvo::test::NewTempDir(QStringLiteral("body"));
  const QString body = QString::fromUtf8("{\\rtf1\\ansi JOSÉ PEÑA {\\b firma}\\par}");
  const QString out = NormalizeRtfBody(body, dir);
  EXPECT_TRUE(out.startsWith(QStringLiteral("{\\rtf1")));
  EXPECT_EQ(ReadDocument(out.toLatin1())->toPlainText(), QString::fromUtf8("JOSÉ PEÑA firma"));
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/Reporte.Rtf")));
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/ReporteAux.Rtf")));
  EXPECT_THROW(NormalizeRtfBody(QStringLiteral("sin formato"), dir), ERtfError);
}
