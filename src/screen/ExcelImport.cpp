#include "screen/ExcelImport.h"

#include "richtext/RtfEscape.h"

namespace quelvo {
namespace {

const QString kNoSePuedeLeer = QStringLiteral("No se Puede Leer el Archivo");
const QString kNoSePuedeConectar = QStringLiteral("No se Puede Realizar la Conexión con Excel ");

// The extension of a path as the platform gives it: from the last "." of
// the file name, the dot included; empty when the name has none.
QString ExtensionOf(const QString& path) {
  const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  const qsizetype dot = path.lastIndexOf(u'.');
  return dot > slash ? path.mid(dot) : QString();
}

bool IsXls(const QString& path) { return ExtensionOf(path).toLower() == QLatin1String(".xls"); }

// A cell value as rich-text source: escaped as every plain value is ("\",
// "{", "}"; a line break inside a cell becomes a line break of the cell),
// so a cell can never change the table's or the document's structure. The
// merge makes the table 7-bit in the document's code page when it inserts
// it. The "[" / "]" replacement runs afterwards over the whole table text.
QString CellRtf(const QString& value) { return richtext::EscapeRtf(value); }

}  // namespace

QString ExcelConnectionText(const QString& pStRuta) {
  if (IsXls(pStRuta))
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + pStRuta + QStringLiteral(";") +
           QStringLiteral("Extended Properties=Excel 8.0;");
  return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + pStRuta + QStringLiteral(";") +
         QStringLiteral("Extended Properties=Excel 12.0 xml;");
}

QString ExcelDataSetConnectionText(const QString& pStRuta) {
  if (IsXls(pStRuta))
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + pStRuta +
           QStringLiteral(";Extended Properties=Excel 8.0;");
  return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + pStRuta +
         QStringLiteral(";Extended Properties='Excel 12.0 Xml;HDR=Yes'");
}

QString ExcelTableText(const screen::TExcelSheet& sheet) {
  const int columns = int(sheet.columns.size());
  QString edges;
  for (int i = 1; i <= columns; ++i) edges += QStringLiteral("\\cellx") + QString::number(i) + QStringLiteral("000\\n");

  QString text = QStringLiteral("\\trowd\\n") + edges;
  for (const QString& name : sheet.columns)
    text += QStringLiteral("\\intbl \\b ") + CellRtf(name) + QStringLiteral(" \\b0\\cell\\n");
  text += QStringLiteral("\\row");
  for (const QStringList& row : sheet.rows) {
    text += QStringLiteral("\\trowd\\n") + edges;
    for (int i = 0; i < columns; ++i)
      text += QStringLiteral("\\intbl ") + CellRtf(i < row.size() ? row[i] : QString()) + QStringLiteral(" \\cell\\n");
    text += QStringLiteral("\\row");
  }
  text.replace(u'[', u'(');
  text.replace(u']', u')');
  return text;
}

TExcelImport::TExcelImport() = default;
TExcelImport::~TExcelImport() = default;

QString TExcelImport::CargueExcel(const QString& pStRuta) {
  if (pStRuta.isEmpty()) return QString();
  // The sheet-name list lives for this call only.
  struct SheetList {
    QStringList& list;
    ~SheetList() { list.clear(); }
  } sheetList{mSheetNames};
  (void)sheetList;

  mLoginPrompt = false;
  mDataSetConnectionString = ExcelDataSetConnectionText(pStRuta);
  // The connection is closed whatever the outcome, so the workbook file is
  // never left open.
  struct Closer {
    TExcelImport& self;
    ~Closer() {
      self.CloseQuery();
      self.mWorkbook.Close();
    }
  } closer{*this};

  ConnectToExcel(pStRuta);
  CloseQuery();
  mSQL = QStringLiteral("SELECT * FROM [") + (mSheetNames.isEmpty() ? QString() : mSheetNames.first()) +
         QStringLiteral("]");
  try {
    OpenQuery();
  } catch (const screen::EExcelWorkbookError& e) {
    throw EExcelImportError(kNoSePuedeLeer, e.Message());
  }
  if (mSheet.rows.isEmpty())
    throw EExcelImportError(kNoSePuedeLeer, QStringLiteral("La hoja no tiene filas de datos."));
  return ProcesarExcel();
}

void TExcelImport::ConnectToExcel(const QString& pStRuta) {
  const QString text = ExcelConnectionText(pStRuta);
  CloseQuery();
  mWorkbook.Close();
  mConnectionString = text;
  try {
    mWorkbook.Open(pStRuta);
  } catch (const screen::EExcelWorkbookError& e) {
    throw EExcelImportError(kNoSePuedeConectar + e.Message(), e.Message());
  }
  mSheetNames.clear();
  for (const QString& name : mWorkbook.SheetNames()) mSheetNames << name + QLatin1Char('$');
}

QString TExcelImport::ProcesarExcel() { return mQueryActive ? ExcelTableText(mSheet) : QString(); }

void TExcelImport::OpenQuery() {
  CloseQuery();
  if (mSheetNames.isEmpty()) throw screen::EExcelWorkbookError(QStringLiteral("El libro no tiene hojas."));
  mSheet = mWorkbook.ReadSheet(0);
  mQueryActive = true;
}

void TExcelImport::CloseQuery() {
  mQueryActive = false;
  mSheet = screen::TExcelSheet();
}

}  // namespace quelvo
