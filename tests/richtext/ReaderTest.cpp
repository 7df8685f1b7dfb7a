// The RTF reader against word-processor files and the fragments the merge builds.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <memory>

#include "DocumentDump.h"
#include "common/TestSupport.h"
#include "richtext/Fonts.h"
#include "richtext/RtfDocument.h"
#include "richtext/RtfReader.h"

using namespace quelvo::richtext;
using quelvo::test::CorpusPath;
using quelvo::test::CountPictures;
using quelvo::test::DocumentText;
using quelvo::test::ImageFileBytes;
using quelvo::test::ReadDocument;
using quelvo::test::ReadFileBytes;

namespace {

QTextTable* FirstTable(QTextFrame* frame) {
  for (QTextFrame* child : frame->childFrames())
    if (auto* t = qobject_cast<QTextTable*>(child)) return t;
  return nullptr;
}

QString CellText(QTextTable* t, int r, int c) {
  const QTextTableCell cell = t->cellAt(r, c);
  QString s;
  for (QTextFrame::iterator it = cell.begin(); it != cell.end(); ++it)
    if (!it.currentFrame()) s += (s.isEmpty() ? QString() : QStringLiteral("\n")) + it.currentBlock().text();
  return s;
}

// The formats of the first fragment holding `text`.
QTextCharFormat FormatOf(const QTextDocument& doc, const QString& text) {
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().text().contains(text)) return it.fragment().charFormat();
  ADD_FAILURE() << "no fragment holds " << text.toStdString();
  return {};
}

QTextBlockFormat BlockOf(const QTextDocument& doc, const QString& text) {
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    if (b.text().contains(text)) return b.blockFormat();
  ADD_FAILURE() << "no block holds " << text.toStdString();
  return {};
}

QByteArray PngBytes(int w, int h, QColor color = Qt::red) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return ImageFileBytes(image, "PNG");
}

}  // namespace

// --- word-processor files --------------------------------------------------

class CorpusTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusTest, KeepsTextPicturesAndTable) {
  const auto doc = ReadDocument(ReadFileBytes(CorpusPath(QStringLiteral("rtf/") + GetParam())));
  const QString text = DocumentText(*doc);
  for (const char* expected :
       {"CONTRATO INDIVIDUAL DE TRABAJO A TÉRMINO FIJO", "Entre los suscritos, <<nomempr>>, sociedad identificada",
        "cédula de ciudadanía N° <<codempl>> expedida en <<mpiexpe>>", "pagará un salario mensual de <<suebasi>>",
        "Auxilio de transporte: <<subtran>>", "Concepto fijo: <<confij1>>",
        "Año: año, niño, pingüino, €uro.", "Para constancia se firma en <<nommpto>> el <<fecfirm>>.",
        "EL EMPLEADOR _______________ \u00a0\u00a0\u00a0 EL TRABAJADOR _______________"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  // Lists keep their labels; the Symbol-font bullet becomes a real bullet.
  EXPECT_TRUE(text.contains(QString::fromUtf8("•\tAuxilio de transporte"))) << text.toStdString();
  // No fallback text of \nonshppict, no field instructions, no style names.
  EXPECT_FALSE(text.contains(QStringLiteral("Text Body")));
  EXPECT_FALSE(text.contains(QStringLiteral("wzDescription")));
  EXPECT_FALSE(text.contains(QChar('?')));

  // Two pictures (the PNGs of \shppict, not the metafiles of \nonshppict).
  EXPECT_EQ(CountPictures(*doc), 2);

  // The table: a header row and a data row of three cells.
  QTextTable* t = FirstTable(doc->rootFrame());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rows(), 2);
  EXPECT_EQ(t->columns(), 3);
  EXPECT_EQ(CellText(t, 0, 0), QStringLiteral("Fecha de ingreso"));
  EXPECT_EQ(CellText(t, 0, 2), QString::fromUtf8("Duración"));
  EXPECT_EQ(CellText(t, 1, 0), QStringLiteral("<<fecingr>>"));
  EXPECT_EQ(CellText(t, 1, 2), QString::fromUtf8("Un (1) año"));
  EXPECT_EQ(t->format().columnWidthConstraints().size(), 3);
  EXPECT_NEAR(t->format().columnWidthConstraints()[0].rawValue(), (1760 - 1) / 15.0, 0.5);
  const QTextTableCellFormat cf = t->cellAt(0, 0).format().toTableCellFormat();
  EXPECT_EQ(cf.topBorderStyle(), QTextFrameFormat::BorderStyle_Double);
  EXPECT_EQ(t->cellAt(0, 0).firstCursorPosition().charFormat().fontWeight(), QFont::Bold);

  // Formats: bold placeholder, underlined id, justified body, centred title, page break.
  EXPECT_EQ(FormatOf(*doc, QStringLiteral("<<nomempr>>")).fontWeight(), QFont::Bold);
  EXPECT_TRUE(FormatOf(*doc, QStringLiteral("<<codempl>>")).fontUnderline());
  EXPECT_TRUE(FormatOf(*doc, QStringLiteral("<<nomcarg>>")).fontItalic());
  EXPECT_EQ(FormatOf(*doc, QStringLiteral("Entre los")).fontPointSize(), 10.0);
  EXPECT_EQ(FormatOf(*doc, QStringLiteral("Entre los")).fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
  EXPECT_EQ(BlockOf(*doc, QStringLiteral("Entre los")).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
  EXPECT_EQ(BlockOf(*doc, QStringLiteral("CONTRATO INDIVIDUAL")).alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
  EXPECT_EQ(BlockOf(*doc, QStringLiteral("Para constancia")).pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
  EXPECT_EQ(BlockOf(*doc, QStringLiteral("Entre los")).pageBreakPolicy(), QTextFormat::PageBreak_Auto);
  const QTextBlockFormat item = BlockOf(*doc, QStringLiteral("Auxilio"));
  EXPECT_NEAR(item.leftMargin(), 709 / 15.0, 0.01);
  EXPECT_NEAR(item.textIndent(), -283 / 15.0, 0.01);
  ASSERT_EQ(item.tabPositions().size(), 1);
  // From where the first line starts: the label's tab reaches the text indent.
  EXPECT_NEAR(item.tabPositions()[0].position, (709 - 426) / 15.0, 0.01);
  EXPECT_NEAR(BlockOf(*doc, QStringLiteral("Entre los")).bottomMargin(), 140 / 15.0, 0.01);
  EXPECT_EQ(BlockOf(*doc, QStringLiteral("Entre los")).lineHeightType(), QTextBlockFormat::ProportionalHeight);
  EXPECT_NEAR(BlockOf(*doc, QStringLiteral("Entre los")).lineHeight(), 115, 0.01);
}

INSTANTIATE_TEST_SUITE_P(WriterFiles, CorpusTest,
                         ::testing::Values("contrato-writer-from-docx.rtf", "contrato-writer-from-html.rtf"));

TEST(ReaderPictures, CorpusPicturesHaveTheirGoalSizeAndScale) {
  const auto doc = ReadDocument(ReadFileBytes(CorpusPath(QStringLiteral("rtf/contrato-writer-from-docx.rtf"))));
  std::vector<QTextImageFormat> images;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) images.push_back(it.fragment().charFormat().toImageFormat());
  ASSERT_EQ(images.size(), 2u);
  // \picwgoal1800\pichgoal600 at 100 %: 120 x 40 pixels.
  EXPECT_NEAR(images[0].width(), 120, 0.01);
  EXPECT_NEAR(images[0].height(), 40, 0.01);
  // \picwgoal3000\pichgoal900 at 80 % x 83 %.
  EXPECT_NEAR(images[1].width(), 3000 * 0.8 / 15, 0.01);
  EXPECT_NEAR(images[1].height(), 900 * 0.83 / 15, 0.01);
  const QImage first = PictureImage(*doc, images[0]);
  EXPECT_EQ(first.size(), QSize(120, 40));
  QByteArray kind;
  EXPECT_TRUE(PictureBytes(*doc, images[0], &kind).startsWith("\x89PNG"));
  EXPECT_EQ(kind, QByteArray("png"));
}

TEST(ReaderPictures, ModulePictureGroupWithoutGoalTakesThePixelSize) {
  // What the merge writes: \picw10\pich10 whatever the size, CR-separated hex.
  const QByteArray hex = PngBytes(64, 32).toHex().toUpper();
  QByteArray group = "{\\pict{\\*\\picprop}\\pngblip\\picw10\\pich10\r";
  for (qsizetype i = 0; i < hex.size(); i += 32) group += hex.mid(i, 32) + "\r";
  group += "}";
  const auto doc = ReadDocument("{\\rtf1\\ansi antes " + group + " despues\\par}");
  EXPECT_EQ(CountPictures(*doc), 1);
  const QTextBlock b = doc->begin();
  QTextImageFormat img;
  for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
    if (it.fragment().charFormat().isImageFormat()) img = it.fragment().charFormat().toImageFormat();
  EXPECT_EQ(img.width(), 64);
  EXPECT_EQ(img.height(), 32);
  EXPECT_EQ(b.text(), QStringLiteral("antes \uFFFC despues"));
}

TEST(ReaderPictures, JpegAndBinaryDataAndUndecodableData) {
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::blue);
  const QByteArray jpeg = ImageFileBytes(image, "JPEG");
  const QByteArray png = PngBytes(5, 5);
  const QByteArray rtf = "{\\rtf1 {\\pict\\jpegblip\\picwgoal600 " + jpeg.toHex() + "}{\\pict\\pngblip\\bin" +
                         QByteArray::number(png.size()) + " " + png + "}{\\pict\\pngblip 0102030405}{\\pict\\wmetafil8 " +
                         "0100090000}x\\par}";
  const auto doc = ReadDocument(rtf);
  EXPECT_EQ(CountPictures(*doc), 2);  // the JPEG and the binary PNG; the broken and the metafile are left out
  EXPECT_EQ(doc->begin().text(), QStringLiteral("\uFFFC\uFFFCx"));
  QTextBlock::iterator it = doc->begin().begin();
  const QTextImageFormat j = it.fragment().charFormat().toImageFormat();
  EXPECT_NEAR(j.width(), 40, 0.01);  // 600 twips
  EXPECT_NEAR(j.height(), 20, 0.01);  // kept in proportion
  QByteArray kind;
  EXPECT_EQ(PictureBytes(*doc, j, &kind), jpeg);
  EXPECT_EQ(kind, QByteArray("jpeg"));
}

// --- characters ------------------------------------------------------------

struct TextCase {
  const char* name;
  QByteArray rtf;
  const char* text;  // UTF-8
};

class ReaderText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReaderText, ReadsTheText) {
  const auto doc = ReadDocument(GetParam().rtf);
  EXPECT_EQ(doc->toRawText().replace(QChar::ParagraphSeparator, QChar('\n')), QString::fromUtf8(GetParam().text))
      << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderText,
    ::testing::Values(
        TextCase{"cp1252_hex", "{\\rtf1\\ansi\\ansicpg1252 Pe\\'f1a \\'e1\\'c9\\'80\\'93x\\'94}", "Peña áÉ€“x”"},
        TextCase{"unicode_fallback", "{\\rtf1 \\u241\\'f1o \\u8364?}", "ño €"},
        TextCase{"uc0", "{\\rtf1\\uc0 \\u241 o}", "ño"},
        TextCase{"uc2_skips_two", "{\\rtf1\\uc2 \\u241\\'6e\\'79o}", "ño"},
        TextCase{"uc_skip_counts_control_words", "{\\rtf1\\uc2 \\u241\\tab\\'6eo}", "ño"},
        TextCase{"uc_skip_stops_at_group", "{\\rtf1\\uc3 {\\u241}abc}", "ñabc"},
        TextCase{"uc_scoped_by_group", "{\\rtf1 {\\uc2 \\u241 xy}\\u243 zb}", "ñób"},
        TextCase{"negative_unicode", "{\\rtf1 \\u-3913?}", "•"},  // U+F0B7, the Symbol bullet
        // Characters the document uses for its own structure never come from text.
        TextCase{"structure_characters_dropped", "{\\rtf1 a\\u-4?b\\u-560?\\u-559?c\\u8233?d\\'0a\\u13?e}", "abc d  e"},
        TextCase{"surrogate_pair", "{\\rtf1 \\u-10179?\\u-8704?}", "\xf0\x9f\x98\x80"},
        TextCase{"raw_utf8", "{\\rtf1\\ansi PE\xc3\x91" "A Jos\xc3\xa9}", "PEÑA José"},
        TextCase{"raw_cp1252", "{\\rtf1\\ansi PE\xd1" "A Jos\xe9 \x80}", "PEÑA José €"},
        TextCase{"raw_mixed", "{\\rtf1 \xc3\xb1 \xf1 \xc3}", "ñ ñ Ã"},
        TextCase{"symbols", "{\\rtf1 a\\~b\\-c\\_d\\{\\}\\\\ \\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote}",
                 "a\xc2\xa0" "b\xc2\xad" "c\xe2\x80\x91" "d{}\\ —–‘’“”"},
        TextCase{"tab_and_line", "{\\rtf1 a\\tab b\\line c}", "a\tb\xe2\x80\xa8" "c"},
        TextCase{"newlines_ignored", "{\\rtf1 uno\r\ndos\ntres}", "unodostres"},
        TextCase{"par_and_backslash_newline", "{\\rtf1 uno\\par dos\\\ntres}", "uno\ndos\ntres"},
        TextCase{"field_result_kept", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt enlace}} fin}",
                 "enlace fin"},
        TextCase{"field_instruction_without_star", "{\\rtf1 {\\field{\\fldinst PAGE}{\\fldrslt 1}}}", "1"},
        TextCase{"unknown_destination_skipped", "{\\rtf1 a{\\*\\foo b{c}d}e}", "ae"},
        TextCase{"unknown_word_ignored", "{\\rtf1 a\\foo b\\n c}", "abc"},
        TextCase{"header_info_skipped", "{\\rtf1{\\info{\\title T}}{\\header H}x}", "x"},
        TextCase{"hidden_text", "{\\rtf1 a{\\v oculto}b}", "ab"},
        TextCase{"listtext_kept", "{\\rtf1 {\\listtext 1.\\tab}Uno}", "1.\tUno"},
        TextCase{"pntext_kept", "{\\rtf1 {\\*\\pn\\pnlvlblt{\\pntxtb X}}{\\pntext \\bullet\\tab}Uno}", "•\tUno"},
        TextCase{"symbol_font_bullet", "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\f1\\'b7}}", "•"},
        TextCase{"greek_charset", "{\\rtf1{\\fonttbl{\\f1\\fcharset161 Arial Greek;}}{\\f1\\'e1}}", "α"},
        TextCase{"leading_blanks", "\r\n  {\\rtf1 x}", "x"},
        TextCase{"control_word_long_number", "{\\rtf1 \\fs99999999999999999 x}", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderText, NotRtfIsAnError) {
  QTextDocument doc;
  for (const QByteArray& input : {QByteArray(), QByteArray("hola"), QByteArray("{\\rt"), QByteArray("\x89PNG")}) {
    try {
      ReadRtf(input, &doc);
      ADD_FAILURE() << "no error for " << input.toStdString();
    } catch (const ERtfError& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("RTF"))) << e.what();
    }
  }
}

// --- formats ---------------------------------------------------------------

TEST(ReaderFormats, CharacterProperties) {
  const auto doc = ReadDocument(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman{\\*\\panose 02}Times New Roman{\\*\\falt X};}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "normal {\\b negrita}{\\i cursiva}{\\ul subrayado\\ulnone fin}{\\f1\\fs32 grande}{\\cf1 rojo}"
      "{\\highlight2 fondo}{\\strike tachado}{\\super sup}{\\b\\b0 nob}{\\b\\i\\plain llano}}");
  const QTextCharFormat normal = FormatOf(*doc, "normal");
  EXPECT_EQ(normal.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
  EXPECT_EQ(normal.fontPointSize(), 12);
  EXPECT_EQ(normal.fontWeight(), QFont::Normal);
  EXPECT_EQ(FormatOf(*doc, "negrita").fontWeight(), QFont::Bold);
  EXPECT_TRUE(FormatOf(*doc, "cursiva").fontItalic());
  EXPECT_TRUE(FormatOf(*doc, "subrayado").fontUnderline());
  EXPECT_FALSE(FormatOf(*doc, "fin").fontUnderline());
  EXPECT_EQ(FormatOf(*doc, "grande").fontFamilies().toStringList().value(0), QStringLiteral("Times New Roman"));
  EXPECT_EQ(FormatOf(*doc, "grande").fontPointSize(), 16);
  EXPECT_EQ(FormatOf(*doc, "rojo").foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(FormatOf(*doc, "fondo").background().color(), QColor(0, 0, 255));
  EXPECT_TRUE(FormatOf(*doc, "tachado").fontStrikeOut());
  EXPECT_EQ(FormatOf(*doc, "sup").verticalAlignment(), QTextCharFormat::AlignSuperScript);
  EXPECT_EQ(FormatOf(*doc, "nob").fontWeight(), QFont::Normal);
  EXPECT_EQ(FormatOf(*doc, "llano").fontWeight(), QFont::Normal);
  EXPECT_FALSE(FormatOf(*doc, "llano").fontItalic());
  EXPECT_EQ(doc->toPlainText(), QStringLiteral("normal negritacursivasubrayadofingranderojofondotachadosupnobllano"));
}

TEST(ReaderFormats, ParagraphPropertiesAndStyles) {
  const auto doc = ReadDocument(
      "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\qc\\sb240\\b\\fs28 Titulo;}{\\s2\\sbasedon1\\qr Derecha;}}"
      "{\\pard\\s1 Titulo\\par}"
      "\\pard\\s2 Derecha\\par"
      "\\pard\\qj\\li720\\ri360\\fi-360\\sb120\\sa240\\sl-300\\slmult0\\tqr\\tx4320\\tx5000 Cuerpo\\par"
      "\\pard\\sl360\\slmult0 Minimo\\par"
      "\\pard Izquierda\\page Nueva\\par"
      "\\pard\\pagebb Otra\\par}");
  const QTextBlockFormat title = BlockOf(*doc, "Titulo");
  EXPECT_EQ(title.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_NEAR(title.topMargin(), 16, 0.01);
  EXPECT_EQ(FormatOf(*doc, "Titulo").fontWeight(), QFont::Bold);
  EXPECT_EQ(FormatOf(*doc, "Titulo").fontPointSize(), 14);
  EXPECT_EQ(BlockOf(*doc, "Derecha").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_NEAR(BlockOf(*doc, "Derecha").topMargin(), 16, 0.01);  // from the style it is based on
  const QTextBlockFormat body = BlockOf(*doc, "Cuerpo");
  EXPECT_EQ(body.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
  EXPECT_NEAR(body.leftMargin(), 48, 0.01);
  EXPECT_NEAR(body.rightMargin(), 24, 0.01);
  EXPECT_NEAR(body.textIndent(), -24, 0.01);
  EXPECT_NEAR(body.topMargin(), 8, 0.01);
  EXPECT_NEAR(body.bottomMargin(), 16, 0.01);
  EXPECT_EQ(body.lineHeightType(), QTextBlockFormat::FixedHeight);
  EXPECT_NEAR(body.lineHeight(), 20, 0.01);
  // Tab stops count from where the first line starts (720 - 360 twips); the
  // hanging indent is a stop too.
  ASSERT_EQ(body.tabPositions().size(), 3);
  EXPECT_EQ(body.tabPositions()[0].type, QTextOption::LeftTab);
  EXPECT_NEAR(body.tabPositions()[0].position, 24, 0.01);
  EXPECT_EQ(body.tabPositions()[1].type, QTextOption::RightTab);
  EXPECT_NEAR(body.tabPositions()[1].position, (4320 - 360) / 15.0, 0.01);
  EXPECT_EQ(body.tabPositions()[2].type, QTextOption::LeftTab);
  EXPECT_EQ(BlockOf(*doc, "Minimo").lineHeightType(), QTextBlockFormat::MinimumHeight);
  EXPECT_EQ(BlockOf(*doc, "Izquierda").pageBreakPolicy(), QTextFormat::PageBreak_Auto);
  EXPECT_EQ(BlockOf(*doc, "Nueva").pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
  EXPECT_EQ(BlockOf(*doc, "Otra").pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
  EXPECT_EQ(doc->toPlainText(), QStringLiteral("Titulo\nDerecha\nCuerpo\nMinimo\nIzquierda\nNueva\nOtra"));
}

TEST(ReaderFormats, ArialAndTahomaResolveToInstalledMetricFonts) {
  InstallFontSubstitutions();
  EXPECT_EQ(QFont::substitute(QStringLiteral("Arial")).toLower(), QStringLiteral("liberation sans"));
  EXPECT_EQ(QFont::substitute(QStringLiteral("Times New Roman")).toLower(), QStringLiteral("liberation serif"));
  EXPECT_EQ(QFont::substitute(QStringLiteral("Tahoma")).toLower(), QStringLiteral("dejavu sans"));
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSize(10);
  EXPECT_EQ(QFontInfo(arial).family(), QStringLiteral("Liberation Sans"));
  QFont tahoma(QStringLiteral("Tahoma"));
  EXPECT_EQ(QFontInfo(tahoma).family(), QStringLiteral("DejaVu Sans"));
}

// --- tables ----------------------------------------------------------------

TEST(ReaderTables, SpreadsheetTableFragment) {
  // The table the spreadsheet import writes: "\n" is a control word there.
  const QByteArray table =
      "\\trowd\\n\\cellx1000\\n\\cellx2000\\n\\intbl \\b Item \\b0\\cell\\n\\intbl \\b Valor \\b0\\cell\\n\\row"
      "\\trowd\\n\\cellx1000\\n\\cellx2000\\n\\intbl (A) \\cell\\n\\intbl 10 \\cell\\n\\row"
      "\\trowd\\n\\cellx1000\\n\\cellx2000\\n\\intbl B \\cell\\n\\intbl 20 \\cell\\n\\row";
  const auto doc = ReadDocument("{\\rtf1\\ansi Antes\\par " + table + " Despues\\par}");
  QTextTable* t = FirstTable(doc->rootFrame());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rows(), 3);
  EXPECT_EQ(t->columns(), 2);
  EXPECT_EQ(CellText(t, 0, 0), QStringLiteral("Item "));
  EXPECT_EQ(CellText(t, 1, 0), QStringLiteral("(A) "));
  EXPECT_EQ(CellText(t, 2, 1), QStringLiteral("20 "));
  EXPECT_EQ(t->cellAt(0, 1).firstCursorPosition().block().begin().fragment().charFormat().fontWeight(), QFont::Bold);
  EXPECT_NEAR(t->format().columnWidthConstraints()[0].rawValue(), 1000 / 15.0, 0.01);
  EXPECT_NEAR(t->format().columnWidthConstraints()[1].rawValue(), 1000 / 15.0, 0.01);
  const QString text = DocumentText(*doc);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Antes\n")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("Despues\n"))) << text.toStdString();
}

TEST(ReaderTables, ContractHistoryFragmentWithSpans) {
  // The history table: title row across the page, then rows of four and two cells.
  const QByteArray row = "\\trowd\\trgaph30\\trleft-30";
  const QByteArray borders =
      "\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15\\brdrs\\clbrdrb\\brdrw15\\brdrs\\clbrdrr\\brdrw15\\brdrs";
  QByteArray s = "\\par";
  s += row + borders + "\\cellx9180 \\b  CONTRATO N. 7  \\b0  \\cell\\row";
  for (const char* label : {" \\b  FECHA INICIAL  \\b0 ", " 01/02/2020"}) {
    s += row;
    for (int e : {2295, 4590, 6885, 9180}) s += borders + "\\cellx" + QByteArray::number(e);
    for (int i = 0; i < 4; ++i) s += QByteArray(" ") + label + " \\cell";
    s += "\\row";
  }
  s += row + borders + "\\cellx2295" + borders + "\\cellx9180 ESTADO \\cell Activo \\cell\\row";
  s += "\\pard\\f1\\par";
  const auto doc = ReadDocument("{\\rtf1\\ansi " + s + " Fin\\par}");
  QTextTable* t = FirstTable(doc->rootFrame());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rows(), 4);
  EXPECT_EQ(t->columns(), 4);
  EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 4);
  EXPECT_EQ(CellText(t, 0, 0).trimmed(), QStringLiteral("CONTRATO N. 7"));
  EXPECT_EQ(t->cellAt(1, 3).columnSpan(), 1);
  EXPECT_EQ(CellText(t, 2, 2).trimmed(), QStringLiteral("01/02/2020"));
  EXPECT_EQ(t->cellAt(3, 0).columnSpan(), 1);
  EXPECT_EQ(t->cellAt(3, 1).columnSpan(), 3);
  EXPECT_EQ(CellText(t, 3, 1).trimmed(), QStringLiteral("Activo"));
  const QTextTableCellFormat cf = t->cellAt(1, 1).format().toTableCellFormat();
  EXPECT_EQ(cf.leftBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
  EXPECT_NEAR(cf.leftBorder(), 1, 0.01);
  EXPECT_TRUE(DocumentText(*doc).endsWith(QStringLiteral("\nFin\n"))) << DocumentText(*doc).toStdString();
}

TEST(ReaderTables, VerticalMergeNestedTableAndShading) {
  const auto doc = ReadDocument(
      "{\\rtf1{\\colortbl;\\red200\\green200\\blue200;}"
      "\\trowd\\clvmgf\\clcbpat1\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row"
      "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl \\cell C\\cell\\row"
      "\\pard medio\\par"
      "\\trowd\\cellx3000\\pard\\intbl fuera\\par"
      "\\pard\\intbl\\itap2 n1\\nestcell n2\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\cellx1500\\nestrow}"
      "{\\nonesttables\\par}\\pard\\intbl tras\\cell\\row\\pard fin\\par}");
  auto frames = doc->rootFrame()->childFrames();
  ASSERT_EQ(frames.size(), 2);
  auto* t = qobject_cast<QTextTable*>(frames[0]);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rows(), 2);
  EXPECT_EQ(t->cellAt(0, 0).rowSpan(), 2);
  EXPECT_EQ(CellText(t, 0, 0), QStringLiteral("A"));
  EXPECT_EQ(CellText(t, 1, 1), QStringLiteral("C"));
  EXPECT_EQ(t->cellAt(0, 0).format().background().color(), QColor(200, 200, 200));
  auto* outer = qobject_cast<QTextTable*>(frames[1]);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->rows(), 1);
  EXPECT_EQ(outer->columns(), 1);
  QTextTable* nested = FirstTable(outer);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->rows(), 1);
  EXPECT_EQ(nested->columns(), 2);
  EXPECT_EQ(CellText(nested, 0, 1), QStringLiteral("n2"));
  const QString cell = quelvo::test::DocumentText(*doc);
  EXPECT_TRUE(cell.contains(QStringLiteral("fuera"))) << cell.toStdString();
  EXPECT_TRUE(cell.contains(QStringLiteral("tras"))) << cell.toStdString();
  EXPECT_TRUE(cell.endsWith(QStringLiteral("fin\n")));
}

// --- what Word writes --------------------------------------------------------

TEST(ReaderWordFile, WordStyleGroupsTablesAndShapePictures) {
  const QByteArray png = PngBytes(80, 20, Qt::darkBlue).toHex();
  const QByteArray rtf =
      "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\deflang3082\\deflangfe3082"
      "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
      "{\\f37\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604030504040204}Tahoma;}}"
      "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
      "{\\*\\defchp \\f37\\fs22 }{\\*\\defpap \\ql \\li0\\ri0\\sa200\\sl276\\slmult1 }"
      "{\\stylesheet{\\ql \\li0\\ri0\\sa200\\sl276\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto"
      "\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af0\\afs22\\alang1025 \\ltrch\\fcs0 \\f37\\fs22\\lang3082 "
      "\\snext0 \\sqformat \\spriority0 Normal;}{\\*\\cs10 \\additive \\ssemihidden Default Paragraph Font;}"
      "{\\*\\ts11\\tsrowd\\trftsWidthB3\\trpaddl108 \\snext11 \\ssemihidden Normal Table;}}"
      "{\\*\\rsidtbl \\rsid1234567}{\\mmathPr\\mmathFont34}{\\info{\\author Usuario}{\\creatim\\yr2024}}"
      "{\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}"
      "\\paperw12240\\paperh15840\\margl1701\\margr1701 \\viewkind1\\viewscale100 \\fet0{\\*\\wgrffmtfilter 2450}"
      "\\sectd \\ltrsect\\linex0\\headery708\\footery708\\sectdefaultcl\\sftnbj "
      "{\\header \\ltrpar \\pard\\plain Encabezado\\par}"
      "{\\*\\pnseclvl1\\pnucrm\\pnstart1\\pnindent720\\pnhang {\\pntxta .}}"
      "\\pard\\plain \\ltrpar\\qc \\li0\\ri0\\sa200\\sl276\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto"
      "\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af0\\afs22\\alang1025 \\ltrch\\fcs0 \\f37\\fs22\\lang3082 "
      "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\b\\insrsid1234567 CONTRATO DE TRABAJO}{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
      "\\insrsid1234567 \\par }"
      "\\pard \\ltrpar\\qj \\li0\\ri0\\sa200 {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1234567 Se\\'f1or "
      "<<nomempl>> p\\'e1gina }{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1234567  PAGE }}"
      "{\\fldrslt {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\lang1024\\langfe1024\\noproof\\insrsid1234567 1}}}"
      "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1234567 \\par }"
      // A table as Word writes it: the row properties before and after the cells.
      "\\trowd \\irow0\\irowband0\\lastrow \\ltrrow\\ts11\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 "
      "\\trftsWidth1\\tblind0\\tblindtype3 \\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 "
      "\\clbrdrb\\brdrs\\brdrw10 \\clbrdrr\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3\\clwWidth4788\\clshdrawnil "
      "\\cellx4680\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 "
      "\\clbrdrr\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3\\clwWidth4788\\clshdrawnil \\cellx9468"
      "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\widctlpar\\intbl\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright"
      "\\rin0\\lin0 \\rtlch\\fcs1 \\af0\\afs22 \\ltrch\\fcs0 \\f37\\fs22 {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
      "\\insrsid1234567 Cargo}{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1234567 \\cell }{\\rtlch\\fcs1 \\af0 "
      "\\ltrch\\fcs0 \\insrsid1234567 <<nomcarg>>}{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1234567 \\cell }"
      "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa200\\sl276\\slmult1\\widctlpar\\intbl\\wrapdefault\\aspalpha"
      "\\aspnum\\faauto\\adjustright\\rin0\\lin0 \\rtlch\\fcs1 \\af0\\afs22 \\ltrch\\fcs0 \\f37\\fs22 "
      "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1234567 \\trowd \\irow0\\irowband0\\lastrow \\ltrrow\\ts11"
      "\\trgaph108\\trleft-108 \\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\cellx4680\\clvertalt\\clbrdrt\\brdrs\\brdrw10 "
      "\\cellx9468\\row }"
      "\\pard \\ltrpar\\ql \\li0\\ri0\\sa200 {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1234567 "
      "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1200\\shpbottom400{\\sp{\\sn shapeType}{\\sv 75}}"
      "{\\sp{\\sn pib}{\\sv {\\pict\\picscalex100\\picscaley100\\picw2117\\pich529\\picwgoal1200\\pichgoal300"
      "\\pngblip " + png + "}}}}{\\shprslt{\\*\\do\\dobxcolumn\\dobypara\\dodhgt8192\\dppolygon}}}"
      "{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}}\\picscalex100\\picscaley100"
      "\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\picw2117\\pich529\\picwgoal1200\\pichgoal300\\pngblip"
      "\\bliptag-1234567{\\*\\blipuid 0123456789abcdef0123456789abcdef}" + png + "}}{\\nonshppict{\\pict"
      "\\picscalex100\\picscaley100\\picw2117\\pich529\\picwgoal1200\\pichgoal300\\wmetafil8\\bliptag-1 "
      "0100090000035a}}\\par }"
      "{\\*\\themedata 504b030414000600}{\\*\\latentstyles\\lsdstimax371{\\lsdlockedexcept \\lsdqformat1 Normal;}}"
      "{\\*\\datastore 010500000200000018}}";
  const auto doc = ReadDocument(rtf);
  const QString text = DocumentText(*doc);
  EXPECT_EQ(text, QString::fromUtf8("CONTRATO DE TRABAJO\nSeñor <<nomempl>> página 1\nCargo|<<nomcarg>>|\n\uFFFC\n"))
      << text.toStdString();
  EXPECT_EQ(CountPictures(*doc), 1);  // the shape's own picture is inside \shpinst, left out
  EXPECT_EQ(FormatOf(*doc, "CONTRATO").fontWeight(), QFont::Bold);
  EXPECT_EQ(FormatOf(*doc, "CONTRATO").fontFamilies().toStringList().value(0), QStringLiteral("Tahoma"));
  EXPECT_EQ(FormatOf(*doc, "CONTRATO").fontPointSize(), 11);
  QTextTable* t = FirstTable(doc->rootFrame());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rows(), 1);
  EXPECT_EQ(t->columns(), 2);
  EXPECT_NEAR(t->format().columnWidthConstraints()[1].rawValue(), (9468 - 4680) / 15.0, 0.01);
}
