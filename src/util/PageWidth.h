#pragma once
// The page rule shared by the report layouts and the template merge: a
// template keeps its margins in centimetres, a page in millimetres, and the
// rich-text tables of a merged document are as wide as the page's usable
// width in report units less 15 (gExPaperWidth of the contract data module).
#include <QVariant>

namespace quelvo {

// Width of the letter paper every layout of the module prints on, portrait.
inline constexpr double kLetterPaperWidthMm = 215.9;

// A page margin in millimetres: the template's centimetre value times 10, or
// defaultMm when the template leaves it null, empty or blank.
double TemplateMarginMm(const QVariant& templateCm, double defaultMm);

// The usable width of a page in report units (37.79530372639102 a
// centimetre) less 15: (paper width - left - right) * 37.79530372639102 / 10 - 15.
double UsablePaperWidth(double paperWidthMm, double leftMarginMm, double rightMarginMm);

}  // namespace quelvo
