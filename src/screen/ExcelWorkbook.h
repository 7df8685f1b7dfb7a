#pragma once
// Reading of spreadsheet workbooks as tables: the sheet names in the
// workbook's own order, and one sheet as column names (its first row) and
// rows of cell texts.
//
// ".xlsx" workbooks (Office Open XML) are read with QuaZip and
// QXmlStreamReader, ".xls" workbooks (BIFF) with FreeXL in a child process
// (a damaged file can make that parser fail with a memory error); the kind
// is told by the file's content, not its name. Every read is bounded: the uncompressed
// size of each part, the number of shared strings, rows and columns, so that
// a damaged or hostile file fails quickly with a message instead of
// exhausting memory or time.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace quelvo::screen {

// A failure of the workbook reader; Message() says what is wrong, in Spanish.
class EExcelWorkbookError : public std::runtime_error {
 public:
  explicit EExcelWorkbookError(const QString& message)
      : std::runtime_error(message.toStdString()), mMessage(message) {}
  const QString& Message() const { return mMessage; }

 private:
  QString mMessage;
};

// The limits a workbook is read within.
struct TExcelLimits {
  qint64 maxFileBytes = 256ll << 20;     // size of the file itself
  qint64 maxPartBytes = 64ll << 20;      // uncompressed size of one part of an .xlsx
  qint64 maxSharedChars = 32ll << 20;    // characters of all shared strings
  int maxSharedStrings = 1 << 20;
  int maxRows = 65536;                   // rows of a sheet, column names included
  int maxColumns = 256;
  // The table a sheet becomes: its used range (rows times columns, empty
  // cells included) and the characters of its cells. Two cells far apart
  // make a range of millions of cells, nearly all empty, that no document
  // can hold.
  qint64 maxTableCells = 1 << 20;
  qint64 maxTableChars = 32ll << 20;
  int maxXmlDepth = 256;                 // elements nested inside a cell's value or text
};

// One sheet read as a table.
struct TExcelSheet {
  QStringList columns;        // the first row: column names
  QList<QStringList> rows;    // the other rows, each as wide as columns
};

class TExcelWorkbook {
 public:
  TExcelWorkbook();
  ~TExcelWorkbook();
  TExcelWorkbook(const TExcelWorkbook&) = delete;
  TExcelWorkbook& operator=(const TExcelWorkbook&) = delete;

  void SetLimits(const TExcelLimits& limits) { mLimits = limits; }
  const TExcelLimits& Limits() const { return mLimits; }

  // Opens the workbook at path and reads its list of sheets. Raises
  // EExcelWorkbookError when the file does not exist, cannot be read or is
  // not a workbook.
  void Open(const QString& path);
  void Close();
  bool IsOpen() const;

  // The names of the worksheets, in the workbook's order.
  QStringList SheetNames() const;

  // The sheet at index (0 is the first) as a table: the first row gives the
  // column names (an empty name becomes "F" + its column number), every
  // later row up to the last one holding a value is a row of cell texts.
  // Raises EExcelWorkbookError when the sheet cannot be read.
  TExcelSheet ReadSheet(int index) const;

  class Impl;  // one reader per workbook kind

 private:
  std::unique_ptr<Impl> mImpl;
  TExcelLimits mLimits;
};

}  // namespace quelvo::screen
