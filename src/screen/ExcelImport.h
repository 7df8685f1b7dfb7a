#pragma once
// Spreadsheet import of the process screen: the first sheet of a workbook as
// a rich-text table, for the "<<tablaag>>" placeholder of the template merge.
//
// TExcelImport holds what the screen's spreadsheet components hold: the
// connection (its connection text, login prompt and open state), the query
// on it (its statement) and the second data set that only receives a
// connection text. CargueExcel reads the sheet, ConnectToExcel opens the
// workbook, ProcesarExcel writes the table.
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

#include "screen/ExcelWorkbook.h"

namespace quelvo {

// A failure of the spreadsheet import; Message() is the text the user sees,
// Detail() what the reader found wrong.
class EExcelImportError : public std::runtime_error {
 public:
  EExcelImportError(const QString& message, const QString& detail = QString())
      : std::runtime_error(message.toStdString()), mMessage(message), mDetail(detail) {}
  const QString& Message() const { return mMessage; }
  const QString& Detail() const { return mDetail; }

 private:
  QString mMessage;
  QString mDetail;
};

// Connection text of the spreadsheet connection for a workbook path: the
// Jet provider for the extension ".xls" (compared in lower case), the ACE
// provider for any other.
QString ExcelConnectionText(const QString& pStRuta);
// Connection text the second data set receives.
QString ExcelDataSetConnectionText(const QString& pStRuta);

// Rich-text table of a sheet: a header row with the column names in bold,
// then one row per sheet row, column i ending at i x 1000 twips. Values are
// escaped for rich text and every "[" / "]" becomes "(" / ")".
QString ExcelTableText(const screen::TExcelSheet& sheet);

class TExcelImport {
 public:
  TExcelImport();
  ~TExcelImport();

  // The rich-text table of the first sheet of the workbook at pStRuta;
  // empty text when pStRuta is empty. Fails with "No se Puede Realizar la
  // Conexión con Excel " + the reason when the workbook cannot be opened,
  // and with "No se Puede Leer el Archivo" when the first sheet has no data
  // rows or cannot be read.
  QString CargueExcel(const QString& pStRuta);

  // Opens the connection for the workbook and fills the sheet-name list.
  void ConnectToExcel(const QString& pStRuta);

  // The table text of the sheet that the query opened.
  QString ProcesarExcel();

  // ---- State of the components ----------------------------------------------
  bool LoginPrompt() const { return mLoginPrompt; }
  bool Connected() const { return mWorkbook.IsOpen(); }
  const QString& ConnectionString() const { return mConnectionString; }
  const QString& DataSetConnectionString() const { return mDataSetConnectionString; }
  const QString& SQL() const { return mSQL; }              // the query's statement
  bool QueryActive() const { return mQueryActive; }
  // The sheet names listed by the last ConnectToExcel, as the provider names
  // its tables (the sheet name followed by "$").
  const QStringList& SheetNames() const { return mSheetNames; }

  // Bounds within which workbooks are read (tests narrow them).
  void SetLimits(const screen::TExcelLimits& limits) { mWorkbook.SetLimits(limits); }

 private:
  void OpenQuery();
  void CloseQuery();

  bool mLoginPrompt = true;
  QString mConnectionString;
  QString mDataSetConnectionString;
  QString mSQL;
  bool mQueryActive = false;
  QStringList mSheetNames;
  screen::TExcelWorkbook mWorkbook;
  screen::TExcelSheet mSheet;  // the rows of the open query
};

}  // namespace quelvo
