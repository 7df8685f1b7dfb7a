#pragma once
// The [expressions] of a memo's text.
#include <QString>

namespace quelvo::report {

class TReport;

// Page numbers are known only once every page is laid out: expansion leaves
// these markers in the text and the engine replaces them at the end.
inline constexpr QChar kMarkPage = QChar(0xE000);
inline constexpr QChar kMarkTotalPages = QChar(0xE001);
inline constexpr QChar kMarkGroupPage = QChar(0xE002);
inline constexpr QChar kMarkGroupTotalPages = QChar(0xE003);

// Replaces each [name] by the variable's value and each [Alias."FIELD"] by the
// field of the dataset bound to that alias (its current row). "[[" writes a
// literal "[". Unknown variables print empty; an unknown alias or field
// raises ReportError.
QString ExpandExpressions(const QString& text, const TReport& report);

// The text form in which a value is printed.
QString ValueText(const QVariant& value);

}  // namespace quelvo::report
