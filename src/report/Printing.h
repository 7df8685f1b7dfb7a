#pragma once
// Printing prepared pages on a QPrinter.
#include "report/PreparedPages.h"

class QPrinter;

namespace quelvo::report {

// Prints the pages in the printer's page range (all when none is set). Each
// page keeps its own paper size and orientation. Raises ReportError when the
// printer cannot be started.
void PrintReport(const TPreparedReport& report, QPrinter& printer);

}  // namespace quelvo::report
