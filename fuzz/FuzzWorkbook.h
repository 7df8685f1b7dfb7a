#pragma once
// Reads a workbook file the way the spreadsheet import does (its sheets,
// each as a table), with limits small enough to keep each run short: a
// workbook is refused with a Spanish error or read.
#include "FuzzSupport.h"
#include "screen/ExcelWorkbook.h"

namespace quelvo::fuzz {

inline void ReadWorkbook(const QString& path) {
  screen::TExcelLimits limits;
  limits.maxPartBytes = 4 << 20;
  limits.maxSharedChars = 1 << 20;
  limits.maxSharedStrings = 1 << 16;
  limits.maxTableCells = 1 << 16;
  limits.maxTableChars = 1 << 20;
  screen::TExcelWorkbook workbook;
  workbook.SetLimits(limits);
  try {
    workbook.Open(path);
    const int sheets = int(workbook.SheetNames().size());
    for (int i = 0; i < sheets && i < 4; ++i) {
      const screen::TExcelSheet sheet = workbook.ReadSheet(i);
      for (const QStringList& row : sheet.rows)
        if (row.size() != sheet.columns.size()) Finding("a row of the table is not as wide as its columns");
    }
  } catch (const screen::EExcelWorkbookError&) {
    // refused with its message
  }
}

}  // namespace quelvo::fuzz
