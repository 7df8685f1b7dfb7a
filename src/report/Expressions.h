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

// How a memo writes the values of its expressions: numbers through a number
// mask, dates through a date mask (util/Masks.h). A value of another kind,
// and every value when the mask is empty, prints in its default form.
struct TDisplayFormat {
  enum class TKind { None, Number, Date };
  TKind kind = TKind::None;
  QString mask;
  static TDisplayFormat Number(const QString& mask) { return {TKind::Number, mask}; }
  static TDisplayFormat Date(const QString& mask) { return {TKind::Date, mask}; }
};

QString ExpandExpressions(const QString& text, const TReport& report, const TDisplayFormat& format);

// The text of a value under a display format.
QString FormattedValueText(const QVariant& value, const TDisplayFormat& format);

// The text form in which a value is printed.
QString ValueText(const QVariant& value);

}  // namespace quelvo::report
