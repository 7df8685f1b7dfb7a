// Date arithmetic of the merge, taken from the general library.
#include "merge/MergeValues.h"
#include "library/GnCalendario.h"

namespace quelvo::merge {

double AddToDate(int count, char unit, double day) {
  return TGnCalendario::SumaAFecha(int16_t(count), QLatin1Char(unit), day, false);
}

}  // namespace quelvo::merge
