#pragma once
// Preparation: walks a report's pages, bands and bound data and lays them out
// into prepared pages. Reached through TReport::Prepare().
#include "report/PreparedPages.h"

namespace quelvo::report {

class TReport;

TPreparedReport PrepareReport(TReport& report);

}  // namespace quelvo::report
