// Spreadsheet import: workbooks written by other programs, the connection
// texts, the rich-text table read back through the RTF reader, and damaged
// or hostile workbooks that must fail quickly with a message.
#include <gtest/gtest.h>

#include <QFile>
#include <QTextDocument>
#include <QTextTable>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "TestSupport.h"
#include "richtext/RtfDocument.h"
#include "richtext/RtfReader.h"
#include "screen/ExcelImport.h"

using namespace quelvo;
using quelvo::test::CorpusPath;
using quelvo::test::NewTempDir;

namespace {

// The \\n in these literals leaves a backslash followed by the letter n in the text, not a line
// feed, so the expected table has no real line breaks. A row states its cell edges again, ends in
// \row and runs straight into the next \trowd. Header cells are bold; data cells are plain with a
// space before \cell.
const QString kItemsTable = QStringLiteral(
    "\\trowd\\n\\cellx1000\\n\\cellx2000\\n"
    "\\intbl \\b Item \\b0\\cell\\n\\intbl \\b Valor \\b0\\cell\\n\\row"
    "\\trowd\\n\\cellx1000\\n\\cellx2000\\n"
    "\\intbl Casco (blanco) \\cell\\n\\intbl 1 \\cell\\n\\row"
    "\\trowd\\n\\cellx1000\\n\\cellx2000\\n"
    "\\intbl Botas de seguridad \\cell\\n\\intbl 2 \\cell\\n\\row");

// Copies a sample workbook under another name, so a test can vary the extension while the bytes
// stay the same. QFile::copy refuses to overwrite, hence the new folder. The check is an EXPECT
// because gtest's ASSERT macros return without a value and cannot be used in a function that
// returns a QString.
QString CopyTo(const QString& source, const QString& name) {
  const QString target = NewTempDir("sheet") + "/" + name;
  EXPECT_TRUE(QFile::copy(source, target));
  return target;
}

// Writes a zip with the given parts, in the given order.
void WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& parts) {
  QuaZip zip(path);
  // A failed ASSERT leaves just this function: the caller goes on and would hand an incomplete zip
  // to the import, so look at the first failure reported.
  ASSERT_TRUE(zip.open(QuaZip::mdCreate));
  for (const auto& [name, data] : parts) {
    QuaZipFile f(&zip);
    // No password, deflate at level 1. Compression matters for the oversized sheet below, whose 80
    // MB of spaces shrink to a small file on disk.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, 1));
    ASSERT_EQ(f.write(data), data.size());
    // QuaZip writes one entry at a time, so this one must be closed before the next loop turn
    // opens another on the same archive.
    f.close();
  }
  // Closing writes the zip's central directory. Without it the file could not be opened as an
  // archive.
  zip.close();
}

// Puts the given rows into a minimal worksheet without checking or escaping them. Tests rely on
// this to pass broken XML, such as a row element left open, and callers must escape their own
// text.
QByteArray SheetXml(const QByteArray& sheetData) {
  return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData>" + sheetData + "</sheetData></worksheet>";
}

// A workbook with the sheets in the given order (each its name and sheet
// xml), shared strings and styles as given.
QString MakeXlsx(const QList<QPair<QString, QByteArray>>& sheets, const QByteArray& shared = QByteArray(),
                 const QByteArray& styles = QByteArray(), const QString& name = "libro.xlsx") {
  // The parts are collected in memory first, because the workbook and its relationships are
  // complete only after the sheet loop has run. Sheet names go into the XML unescaped, so they
  // must not hold markup characters.
  const QString path = NewTempDir("xlsx") + "/" + name;
  QByteArray workbook =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
  QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  QList<QPair<QString, QByteArray>> parts;
  for (int i = 0; i < sheets.size(); ++i) {
    // One number ties a sheet's three entries together: the first sheet gets sheetId 1,
    // relationship rId1 and the part xl/worksheets/sheet1.xml. If they drifted apart the workbook
    // would point at the wrong part.
    const QByteArray n = QByteArray::number(i + 1);
    workbook += "<sheet name=\"" + sheets[i].first.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    parts << qMakePair("xl/worksheets/sheet" + QString::number(i + 1) + ".xml", sheets[i].second);
  }
  // The test is isNull, not isEmpty: the default argument leaves the part and its relationship
  // out, while an empty but non-null array would still write an empty part.
  if (!shared.isNull()) {
    rels += "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    parts << qMakePair(QStringLiteral("xl/sharedStrings.xml"), shared);
  }
  if (!styles.isNull()) {
    rels += "<Relationship Id=\"rIdT\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "styles\" Target=\"styles.xml\"/>";
    parts << qMakePair(QStringLiteral("xl/styles.xml"), styles);
  }
  workbook += "</sheets></workbook>";
  rels += "</Relationships>";
  // Three prepends in reverse order put _rels/.rels first, then xl/workbook.xml, then its
  // relationships, ahead of the sheets, shared strings and styles. No content types part is
  // written, and the tests still expect such workbooks to be read, so the reader has to find its
  // parts through the relationships.
  parts.prepend(qMakePair(QStringLiteral("xl/_rels/workbook.xml.rels"), rels));
  parts.prepend(qMakePair(QStringLiteral("xl/workbook.xml"), workbook));
  parts.prepend(qMakePair(
      QStringLiteral("_rels/.rels"),
      QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                 "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")));
  WriteZip(path, parts);
  return path;
}

// Runs CargueExcel and returns the message it failed with ("" when it did
// not); detail receives what the reader found wrong.
QString FailureOf(TExcelImport& import, const QString& path, QString* detail = nullptr) {
  // Just the import's own exception becomes a message. Another exception type passes through and
  // fails the test. When nothing is thrown, detail keeps whatever the caller had in it and the
  // returned table is dropped.
  try {
    import.CargueExcel(path);
  } catch (const EExcelImportError& e) {
    if (detail) *detail = e.Detail();
    return e.Message();
  }
  return QString();
}

}  // namespace

// Both file formats must give the identical text, so the one constant serves as the expected
// result for the .xlsx and the .xls sample.
TEST(ExcelImport, WorkbooksWrittenByOtherProgramsGiveTheSameTable) {
  for (const QString& name : {QStringLiteral("items.xlsx"), QStringLiteral("items.xls")}) {
    SCOPED_TRACE(name.toStdString());
    TExcelImport import;
    EXPECT_EQ(import.CargueExcel(CorpusPath("sheets/" + name)), kItemsTable);
    EXPECT_EQ(import.SQL(), QStringLiteral("SELECT * FROM [Hoja1$]"));
    // The prompt starts out true, as the empty path test shows, so false here proves that the
    // import switched it off for the read.
    EXPECT_FALSE(import.LoginPrompt());
    EXPECT_FALSE(import.Connected());  // closed after the read
    EXPECT_TRUE(import.SheetNames().isEmpty());  // the list lives for one call
  }
}

TEST(ExcelImport, ConnectionTextsFollowTheExtensionInLowerCase) {
  // source is the sample to copy and name the file name it gets; jet tells which of the two
  // providers the extension should select.
  struct Case {
    QString source, name;
    bool jet;
  };
  const QList<Case> cases = {{"items.xls", "ITEMS.XLS", true},
                             {"items.xls", "items.Xls", true},
                             {"items.xlsx", "ITEMS.XLSX", false},
                             {"items.xlsx", "items.xlsx", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // The path goes into the connection text as it was given. For ITEMS.XLS the extension is
    // compared in lower case, yet Data Source must still end in ITEMS.XLS.
    const QString path = CopyTo(CorpusPath("sheets/" + c.source), c.name);
    TExcelImport import;
    EXPECT_EQ(import.CargueExcel(path), kItemsTable);
    if (c.jet) {
      EXPECT_EQ(import.ConnectionString(), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
                                               ";Extended Properties=Excel 8.0;");
      EXPECT_EQ(import.DataSetConnectionString(), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
                                                      ";Extended Properties=Excel 8.0;");
    } else {
      // For the .xls provider both texts are equal, but here they differ: the data set's text adds
      // HDR=Yes. Its extended properties are quoted because they contain a semicolon, which would
      // otherwise end the value.
      EXPECT_EQ(import.ConnectionString(), "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + path +
                                               ";Extended Properties=Excel 12.0 xml;");
      EXPECT_EQ(import.DataSetConnectionString(), "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + path +
                                                      ";Extended Properties='Excel 12.0 Xml;HDR=Yes'");
    }
  }
  // A name without an extension, or a dot only in a folder name, takes the
  // second provider.
  EXPECT_TRUE(ExcelConnectionText("/datos.xls/libro").startsWith("Provider=Microsoft.ACE.OLEDB.12.0;"));
}

// An empty path is not an error: the call returns an empty text without throwing and leaves the
// object as constructed. The early return therefore has to come before the login prompt, the
// connection texts and the SQL are set. A null and an empty QString compare equal, so either
// result passes.
TEST(ExcelImport, EmptyPathTouchesNothing) {
  TExcelImport import;
  EXPECT_EQ(import.CargueExcel(QString()), QString());
  EXPECT_TRUE(import.LoginPrompt());
  EXPECT_TRUE(import.ConnectionString().isEmpty());
  EXPECT_TRUE(import.DataSetConnectionString().isEmpty());
  EXPECT_TRUE(import.SQL().isEmpty());
}

TEST(ExcelImport, SheetWithoutDataRowsAndMissingFileFail) {
  // One import object goes through two failures and then a good read, so state left behind by a
  // failed call would show up in the last check.
  TExcelImport import;
  // A sheet with a header and no data opens correctly but gives no table, so it is reported as a
  // read failure and not as a connection failure.
  EXPECT_EQ(FailureOf(import, CorpusPath("sheets/solo-encabezado.xlsx")), "No se Puede Leer el Archivo");
  const QString missing = NewTempDir("missing") + "/no-existe.xlsx";
  const QString message = FailureOf(import, missing);
  EXPECT_TRUE(message.startsWith("No se Puede Realizar la Conexión con Excel ")) << message.toStdString();
  EXPECT_TRUE(message.contains("no existe")) << message.toStdString();
  // After a failure the import works again.
  EXPECT_EQ(import.CargueExcel(CorpusPath("sheets/items.xlsx")), kItemsTable);
}

TEST(ExcelImport, TableReadsBackAsATableWithTheCellEdges) {
  TExcelImport import;
  const QString table = import.CargueExcel(CorpusPath("sheets/items.xlsx"));
  QTextDocument doc;
  // The table text is a fragment, not a document. It is wrapped in an RTF group with a font table,
  // and the closing \pard\par ends the table with an ordinary paragraph.
  richtext::ReadRtf(("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard " + table + "\\pard\\par}").toUtf8(), &doc);
  QTextTable* t = nullptr;
  // The cast sets t back to null for a frame that is not a table, so after the loop t is either
  // the first table found or null.
  for (QTextFrame* f : doc.rootFrame()->childFrames())
    if ((t = qobject_cast<QTextTable*>(f))) break;
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->rows(), 3);
  ASSERT_EQ(t->columns(), 2);
  const QList<QTextLength> widths = t->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 2);
  // The edges are positions from the left, not widths: cells ending at 1000 and 2000 twips are
  // both 1000 wide.
  for (const QTextLength& w : widths) EXPECT_DOUBLE_EQ(w.rawValue(), richtext::TwipsToPixels(1000));
  // Trimming is needed because the table text has a space after the value, before \b0 or \cell.
  auto cellText = [&](int r, int c) { return t->cellAt(r, c).firstCursorPosition().block().text().trimmed(); };
  EXPECT_EQ(cellText(0, 0), "Item");
  EXPECT_EQ(cellText(0, 1), "Valor");
  EXPECT_EQ(cellText(1, 0), "Casco (blanco)");
  EXPECT_EQ(cellText(2, 1), "2");
  QTextCursor header = t->cellAt(0, 1).firstCursorPosition();
  // charFormat describes the character before the cursor, so the cursor has to step over the first
  // letter. At the very start of the cell it would not report that letter's format.
  header.movePosition(QTextCursor::NextCharacter);
  EXPECT_GE(header.charFormat().fontWeight(), QFont::Bold);
  QTextCursor value = t->cellAt(1, 0).firstCursorPosition();
  value.movePosition(QTextCursor::NextCharacter);
  EXPECT_LT(value.charFormat().fontWeight(), QFont::Bold);
}

TEST(ExcelImport, ValuesAreEscapedAndReadInTheirFormsFirstSheetInWorkbookOrder) {
  // Index 0 carries brackets, which a column name turns into parentheses. Index 1 is split into
  // two runs that must be joined, plus a phonetic text that must be left out, giving
  // C:\\ruta\\{campo} with single backslashes in the sheet. Both also exercise the RTF escapes.
  const QByteArray shared =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<si><t>Código [x]</t></si>"
      "<si><r><t>C:\\ruta\\</t></r><r><t>{campo}</t></r><rPh><t>fonetica</t></rPh></si>"
      "<si><t>Peña</t></si></sst>";
  // Style 1 reaches a date format through the custom number format 164, and style 2 through the
  // built-in format 14, which has no entry in numFmts. Both have to be recognised as dates.
  const QByteArray styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
  // The first sheet in the workbook is "Zeta", although "Alfa" sorts first.
  const QByteArray zeta = SheetXml(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>Fecha</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>2.5</v></c><c r=\"C2\" s=\"1\"><v>45356</v></c></row>"
      "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>2</v></c><c r=\"B4\" t=\"b\"><v>1</v></c><c r=\"C4\" s=\"2\"><v>1</v></c></row>");
  // This sheet is readable on its own, with a header and a data row. If the reader chose it by
  // name, the import would succeed with a different table and the comparison would catch it.
  const QByteArray alfa = SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Otra</t></is></c></row>"
                                   "<row r=\"2\"><c r=\"A2\"><v>9</v></c></row>");
  const QString path = MakeXlsx({{"Zeta", zeta}, {"Alfa", alfa}}, shared, styles);
  TExcelImport import;
  const QString table = import.CargueExcel(path);
  EXPECT_EQ(import.SQL(), "SELECT * FROM [Zeta$]");
  // Three edges, because the cells reach column C. B1 is missing from the sheet, so the second
  // column is named F2 after its position.
  const QString edges = "\\trowd\\n\\cellx1000\\n\\cellx2000\\n\\cellx3000\\n";
  // Traced from the sheet: 2.5 is written 2,5; serial 45356 with style 1 becomes 05/03/2024; the
  // boolean 1 becomes True; serial 1 with style 2 becomes 01/01/1900. Row 3 does not exist in the
  // XML but still takes its place as a row of empty cells.
  EXPECT_EQ(table,
            edges + "\\intbl \\b Código (x) \\b0\\cell\\n\\intbl \\b F2 \\b0\\cell\\n\\intbl \\b Fecha \\b0\\cell\\n\\row" +
                edges + "\\intbl C:\\\\ruta\\\\\\{campo\\} \\cell\\n\\intbl 2,5 \\cell\\n\\intbl 05/03/2024 \\cell\\n\\row" +
                edges + "\\intbl  \\cell\\n\\intbl  \\cell\\n\\intbl  \\cell\\n\\row" +  // the empty row 3
                edges + "\\intbl Peña \\cell\\n\\intbl True \\cell\\n\\intbl 01/01/1900 \\cell\\n\\row");
  // The escaped value reads back as the sheet's text.
  QTextDocument doc;
  // Checks the escapes from the other side: an escape that matched the expected string but was
  // wrong RTF would not come back as the original text.
  richtext::ReadRtf(("{\\rtf1\\ansi " + table + "\\pard\\par}").toUtf8(), &doc);
  EXPECT_TRUE(doc.toPlainText().contains("C:\\ruta\\{campo}")) << doc.toPlainText().toStdString();
}

TEST(ExcelImport, DamagedAndHostileWorkbooksFailQuickly) {
  const QString dir = NewTempDir("hostile");
  const QString text = dir + "/texto.xlsx";
  quelvo::test::WriteFileBytes(text, "Item;Valor\nCasco;1\n");
  const QString fakeXls = dir + "/falso.xls";
  quelvo::test::WriteFileBytes(fakeXls, QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(600, '\x01'));
  const QString truncated = dir + "/cortado.xlsx";
  // A zip keeps its directory at the end, so the first 700 bytes of the workbook cannot be opened
  // as an archive.
  quelvo::test::WriteFileBytes(truncated, quelvo::test::ReadFileBytes(CorpusPath("sheets/items.xlsx")).left(700));
  const QString truncatedXls = dir + "/cortado.xls";
  quelvo::test::WriteFileBytes(truncatedXls, quelvo::test::ReadFileBytes(CorpusPath("sheets/items.xls")).left(3000));
  // Three damaged bytes on which the BIFF parser frees an invalid pointer:
  // the reading child dies, and that is said (it was reported as a plain
  // damaged file, and under a sanitizer every .xls was).
  const QString parserCrash = dir + "/dañado.xls";
  // The three offsets belong to this particular items.xls. If the sample is ever regenerated, new
  // positions that reproduce the crash have to be found, or this case no longer tests it.
  QByteArray xls = quelvo::test::ReadFileBytes(CorpusPath("sheets/items.xls"));
  xls[1637] = char(0x83);
  xls[2234] = char(0x16);
  xls[4767] = char(0x3e);
  quelvo::test::WriteFileBytes(parserCrash, xls);
  const QString emptyZip = dir + "/vacio.xlsx";
  // A sound zip with no workbook inside, so the failure comes from the missing parts and not from
  // the archive.
  WriteZip(emptyZip, {{"readme.txt", "nada"}});
  // The container and the first row are fine, but the last row element is never closed. The
  // workbook opens and its sheet then fails to parse, which gives the read message instead of the
  // connection one.
  const QString badXml = MakeXlsx({{"Hoja1", SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>X</t></is></c></row><row>")}});

  // A sheet part that expands far beyond what a sheet holds.
  QByteArray bomb = SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c></row>"
                             "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>");
  // Spaces between elements are legal XML and the sheet has a header and a data row, so nothing
  // but its size can make the import refuse it.
  bomb.insert(bomb.indexOf("<sheetData>"), QByteArray(80 << 20, ' '));
  const QString bombPath = MakeXlsx({{"Hoja1", bomb}});
  // A million rows, and one row far down the sheet.
  QByteArray million;
  // A data row takes 26 bytes, so a million need about 26 million. Reserving 27 << 20, or
  // 28311552, avoids growing the array again and again in the loop.
  million.reserve(27 << 20);
  million += "<row><c t=\"inlineStr\"><is><t>N</t></is></c></row>";
  for (int i = 0; i < 1000000; ++i) million += "<row><c><v>1</v></c></row>";
  const QString millionPath = MakeXlsx({{"Hoja1", SheetXml(million)}});
  // Two cells in a tiny file, but missing rows are filled in, so the table would need 1048576
  // rows. The limit has to look at the row number and not at how many rows the XML holds.
  const QString farRow = MakeXlsx({{"Hoja1", SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                      "<row r=\"1048576\"><c r=\"A1048576\"><v>2</v></c></row>")}});
  // XFD is column 16384. The sheet has no data row either, which is a read failure too, so the
  // detail text is what proves that the width was refused.
  const QString farColumn = MakeXlsx({{"Hoja1", SheetXml("<row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row>")}});
  // A cell at A1 and one at IV65536 in a 1 KB workbook became a table of 16
  // million cells: a 480 MB rich text and 1.4 GB of memory.
  const QString farCorner = MakeXlsx({{"Hoja1", SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                         "<row r=\"65536\"><c r=\"IV65536\"><v>2</v></c></row>")}});
  // One long shared text in forty cells: forty copies in the table.
  QByteArray forty = "<row r=\"1\">";
  // The cells have no reference and so take consecutive columns, all pointing at shared text 0. A
  // text of 1048576 characters stored once becomes 41943040 characters in the table, so the limit
  // must count the copies written out.
  for (int c = 0; c < 40; ++c) forty += "<c t=\"s\"><v>0</v></c>";
  forty += "</row><row r=\"2\"><c><v>1</v></c></row>";
  const QString repeatedText =
      MakeXlsx({{"Hoja1", SheetXml(forty)}},
               "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
                   QByteArray(1 << 20, 'x') + "</t></si></sst>");
  // Elements nested 100000 deep inside a value or a shared text overflowed
  // the stack (the XML reader's readElementText recurses once per level).
  const QByteArray deep = QByteArray("<b>").repeated(100000) + "1" + QByteArray("</b>").repeated(100000);
  const QString deepValue = MakeXlsx({{"Hoja1", SheetXml("<row r=\"1\"><c r=\"A1\"><v>" + deep + "</v></c></row>")}});
  const QString deepShared =
      MakeXlsx({{"Hoja1", SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}},
               "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" + deep + "</t></si></sst>");

  // detail defaults to an empty text, which any string contains, so cases without one check the
  // message alone.
  struct Case {
    QString path;
    QString message;  // the message starts with this
    QString detail = QString();   // and the reader's detail holds this
  };
  // The two messages mark how far the import got: the first when the file cannot be opened as a
  // workbook, the second when it opens but its sheet cannot be turned into a table.
  const QString connect = "No se Puede Realizar la Conexión con Excel ";
  const QString read = "No se Puede Leer el Archivo";
  // dir is a folder passed as a workbook. farCorner expects a different detail from farRow and
  // farColumn because 65536 rows and 256 columns are not refused separately; it is their product,
  // 16777216 cells, that is too large.
  const QList<Case> cases = {{text, connect},      {fakeXls, connect},      {truncated, connect},
                             {emptyZip, connect},  {dir, connect},          {truncatedXls, connect},
                             {parserCrash, connect, "El lector de libros .xls terminó"}, {badXml, read},
                             {bombPath, read, "demasiado grande"},     {millionPath, read, "supera"},
                             {farRow, read, "supera"},  {farColumn, read, "supera"},
                             {farCorner, read, "como tabla"},      {repeatedText, read, "demasiado texto"},
                             {deepValue, read, "anidan"},          {deepShared, read, "anidan"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    TExcelImport import;
    QString detail;
    // An import that wrongly succeeds returns an empty message here, which fails the prefix check
    // below, so a missing failure is caught as well.
    const QString message = FailureOf(import, c.path, &detail);
    EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
    EXPECT_TRUE(detail.contains(c.detail)) << detail.toStdString();
    EXPECT_FALSE(import.Connected());
  }
}

TEST(ExcelImport, AStyleOutsideTheStyleListReadsAsNoStyle) {
  // A negative style index read outside the style list (segfault).
  const QByteArray styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
  // The first bad index is negative and the second does not fit in 32 bits. Both cells must come
  // out as the plain numbers 3 and 4. The last row uses a valid index, which proves that the style
  // list was really loaded.
  const QString path = MakeXlsx({{"Hoja1", SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>N</t></is></c></row>"
                                                    "<row r=\"2\"><c r=\"A2\" s=\"-100000000\"><v>3</v></c></row>"
                                                    "<row r=\"3\"><c r=\"A3\" s=\"99999999999\"><v>4</v></c></row>"
                                                    "<row r=\"4\"><c r=\"A4\" s=\"1\"><v>5</v></c></row>")}},
                                QByteArray(), styles);
  TExcelImport import;
  const QString table = import.CargueExcel(path);
  EXPECT_TRUE(table.contains("\\intbl 3 \\cell")) << table.toStdString();
  EXPECT_TRUE(table.contains("\\intbl 4 \\cell")) << table.toStdString();
  EXPECT_TRUE(table.contains("\\intbl 05/01/1900 \\cell")) << table.toStdString();  // style 1 is a date
}

TEST(ExcelImport, DamagedCopiesOfRealWorkbooksFailWithAMessage) {
  // Deterministic byte damage to the sample workbooks: each damaged copy
  // either still reads or fails with one of the import's two messages.
  const QString dir = NewTempDir("damaged");
  // A fixed seed gives the same damage on each run, so a failing round can be repeated. The
  // unsigned arithmetic wraps by definition, and the shift drops the lowest bits, which repeat
  // quickly in this kind of generator.
  quint32 seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (const QString& name : {QStringLiteral("items.xlsx"), QStringLiteral("items.xls")}) {
    const QByteArray original = quelvo::test::ReadFileBytes(CorpusPath("sheets/" + name));
    for (int round = 0; round < 150; ++round) {
      QByteArray damaged = original;
      // Between one and eight bytes are changed. A byte may be hit twice or get the value it
      // already had, so a copy can still be readable and success has to be accepted.
      const int changes = 1 + int(next() % 8);
      // Since C++17 the right side of an assignment is evaluated first, so the new value is drawn
      // before the position. Splitting or reordering this line changes the damage produced by the
      // seed.
      for (int k = 0; k < changes; ++k) damaged[int(next() % damaged.size())] = char(next() & 0xff);
      // The round comes first in the name so that the extension stays at the end, where it selects
      // the reader for .xlsx or .xls.
      const QString path = dir + "/" + QString::number(round) + "-" + name;
      quelvo::test::WriteFileBytes(path, damaged);
      TExcelImport import;
      // Reading without an exception is a pass. Another exception type escapes and fails the test,
      // and a crash ends the whole test program.
      try {
        import.CargueExcel(path);
      } catch (const EExcelImportError& e) {
        EXPECT_TRUE(e.Message().startsWith("No se Puede")) << e.Message().toStdString();
      }
    }
  }
}

TEST(ExcelImport, ChartSheetsAreNotTables) {
  const QString path = NewTempDir("chart") + "/grafico.xlsx";
  // Built by hand because MakeXlsx gives each sheet a worksheet relationship, while this test
  // needs a chart sheet listed first.
  const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
  const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The relationship type tells the two sheets apart, as both are plain sheet entries in the
  // workbook. The ids c1 and w1 and the leading slash in the first target also check that neither
  // rId names nor relative targets are taken for granted.
  WriteZip(path,
           {{"_rels/.rels", "<Relationships " + ns + "><Relationship Id=\"r\" Type=\"" + rel +
                                "officeDocument\" Target=\"/xl/workbook.xml\"/></Relationships>"},
            {"xl/workbook.xml",
             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
             "<sheet name=\"Gráfico\" sheetId=\"1\" r:id=\"c1\"/><sheet name=\"Datos\" sheetId=\"2\" r:id=\"w1\"/>"
             "</sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships " + ns + "><Relationship Id=\"c1\" Type=\"" + rel +
                 "chartsheet\" Target=\"chartsheets/sheet1.xml\"/><Relationship Id=\"w1\" Type=\"" + rel +
                 "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
            {"xl/chartsheets/sheet1.xml", "<chartsheet/>"},
            {"xl/worksheets/sheet1.xml",
             SheetXml("<row><c t=\"inlineStr\"><is><t>Item</t></is></c></row><row><c><v>7</v></c></row>")}});
  TExcelImport import;
  EXPECT_EQ(import.CargueExcel(path),
            "\\trowd\\n\\cellx1000\\n\\intbl \\b Item \\b0\\cell\\n\\row\\trowd\\n\\cellx1000\\n\\intbl 7 \\cell\\n\\row");
  EXPECT_EQ(import.SQL(), "SELECT * FROM [Datos$]");
}

TEST(ExcelImport, LineBreaksInACellBecomeLineBreaksOfTheCell) {
  // The sheet is built directly and passed to ExcelTableText, so the conversion is tested without
  // a file or a reader.
  screen::TExcelSheet sheet;
  sheet.columns = {QStringLiteral("Nota")};
  // The first value holds the three kinds of line break. The pair \\r\\n must give one \\line and
  // not two. The second value has a break at each end, and both must survive.
  sheet.rows = {{QStringLiteral("a\r\nb\rc\nd{e}\\")}, {QStringLiteral("\nfin\n")}};
  // The space after \line ends the control word and is not part of the text. That explains the two
  // spaces after the last \line: one is this delimiter, the other the usual space before \cell.
  EXPECT_EQ(ExcelTableText(sheet),
            QStringLiteral("\\trowd\\n\\cellx1000\\n\\intbl \\b Nota \\b0\\cell\\n\\row"
                           "\\trowd\\n\\cellx1000\\n\\intbl a\\line b\\line c\\line d\\{e\\}\\\\ \\cell\\n\\row"
                           "\\trowd\\n\\cellx1000\\n\\intbl \\line fin\\line  \\cell\\n\\row"));
}

TEST(ExcelImport, TwelveColumnsEndAtTwelveThousandTwipsAndReadBackAsTwelveCells) {
  screen::TExcelSheet sheet;
  QStringList row;
  for (int i = 1; i <= 12; ++i) {
    // The brackets turn into parentheses in the header, so [C1] is expected as (C1).
    sheet.columns << QStringLiteral("[C%1]").arg(i);
    row << QString::number(i);
  }
  sheet.rows = {row};
  const QString table = ExcelTableText(sheet);
  QString edges = QStringLiteral("\\trowd\\n");
  // The number is joined on instead of using a pattern with %1000, because arg would read that as
  // marker %10 followed by two zeros.
  for (int i = 1; i <= 12; ++i) edges += QStringLiteral("\\cellx") + QString::number(i) + QStringLiteral("000\\n");
  EXPECT_TRUE(table.startsWith(edges + QStringLiteral("\\intbl \\b (C1) \\b0\\cell\\n"))) << table.toStdString();
  EXPECT_TRUE(table.contains(QStringLiteral("\\cellx10000\\n\\cellx11000\\n\\cellx12000\\n\\intbl \\b (C1)")));
  EXPECT_TRUE(table.endsWith(QStringLiteral("\\intbl 12 \\cell\\n\\row")));
  // One \row for the header and one for the data row. The search does not match \trowd, where the
  // backslash is followed by a t.
  EXPECT_EQ(table.count(QStringLiteral("\\row")), 2);
  EXPECT_FALSE(table.contains(u'[') || table.contains(u']'));

  QTextDocument doc;
  richtext::ReadRtf(("{\\rtf1\\ansi\\pard " + table + "\\pard\\par}").toUtf8(), &doc);
  QTextTable* t = nullptr;
  for (QTextFrame* f : doc.rootFrame()->childFrames())
    if ((t = qobject_cast<QTextTable*>(f))) break;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rows(), 2);
  // Twelve columns show that edges from 10000 on, with a digit more, are still read as separate
  // cells.
  ASSERT_EQ(t->columns(), 12);
  for (const QTextLength& w : t->format().columnWidthConstraints())
    EXPECT_DOUBLE_EQ(w.rawValue(), richtext::TwipsToPixels(1000));
  EXPECT_EQ(t->cellAt(0, 11).firstCursorPosition().block().text().trimmed(), QStringLiteral("(C12)"));
  EXPECT_EQ(t->cellAt(1, 11).firstCursorPosition().block().text().trimmed(), QStringLiteral("12"));
}
