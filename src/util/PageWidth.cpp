#include "util/PageWidth.h"

#include "util/Variant.h"

namespace quelvo {

double TemplateMarginMm(const QVariant& templateCm, double defaultMm) {
  if (VarIsEmptyOrNull(templateCm)) return defaultMm;
  if (templateCm.typeId() == QMetaType::QString && templateCm.toString().trimmed().isEmpty()) return defaultMm;
  return VarToDouble(templateCm) * 10.0;
}

double UsablePaperWidth(double paperWidthMm, double leftMarginMm, double rightMarginMm) {
  constexpr double kReportUnitsPerCm = 37.79530372639102;
  return (paperWidthMm - leftMarginMm - rightMarginMm) * kReportUnitsPerCm / 10.0 - 15.0;
}

}  // namespace quelvo
