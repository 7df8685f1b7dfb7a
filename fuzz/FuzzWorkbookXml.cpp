// The .xlsx reader on its XML parts: the input is cut at each line "#PARTE"
// into the sheet, the shared strings, the styles and (when given) the
// workbook part, which are put into a well-formed zip beside fixed
// relationships, so that every run reaches the XML readers.
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <cstdint>

#include "FuzzWorkbook.h"

namespace {

const QByteArray kRootRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
const QByteArray kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "styles\" Target=\"styles.xml\"/></Relationships>";
const QByteArray kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quelvo::fuzz::StartQt(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
  QByteArray pieces[4];
  int at = 0;
  for (const QByteArray& line : parts) {
    if (line == "#PARTE") {
      if (++at == 4) break;
      continue;
    }
    pieces[at] += line + '\n';
  }
  const QString path = quelvo::fuzz::InputFile(QByteArray(), QStringLiteral("partes.xlsx"));
  {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate)) quelvo::fuzz::Finding("cannot write the zip");
    const QList<QPair<QString, QByteArray>> entries = {
        {QStringLiteral("_rels/.rels"), kRootRels},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), kWorkbookRels},
        {QStringLiteral("xl/workbook.xml"), pieces[3].isEmpty() ? kWorkbook : pieces[3]},
        {QStringLiteral("xl/worksheets/sheet1.xml"), pieces[0]},
        {QStringLiteral("xl/sharedStrings.xml"), pieces[1]},
        {QStringLiteral("xl/styles.xml"), pieces[2]},
    };
    for (const auto& [name, bytes] : entries) {
      QuaZipFile file(&zip);
      if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, 0, 0) || file.write(bytes) != bytes.size())
        quelvo::fuzz::Finding("cannot write the zip");
      file.close();
    }
    zip.close();
  }
  quelvo::fuzz::ReadWorkbook(path);
  return 0;
}
