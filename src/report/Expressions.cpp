#include "report/Expressions.h"

#include <QRegularExpression>

#include "report/Report.h"
#include "util/Masks.h"
#include "util/Variant.h"

namespace quelvo::report {

QString ValueText(const QVariant& value) {
  if (!value.isValid() || VarIsNull(value)) return {};
  try {
    return VarToStr(value);
  } catch (const std::exception&) {
    return value.toString();
  }
}

QString FormattedValueText(const QVariant& value, const TDisplayFormat& format) {
  if (!value.isValid() || VarIsNull(value) || format.mask.isEmpty()) return ValueText(value);
  if (format.kind == TDisplayFormat::TKind::Number && VarIsNumeric(value))
    return FormatFloat(format.mask, VarToDouble(value));
  if (format.kind == TDisplayFormat::TKind::Date && VarIsDate(value))
    return FormatDateTime(format.mask, VarToDate(value));
  return ValueText(value);
}

namespace {

QString Evaluate(const QString& expr, const TReport& report, const TDisplayFormat& format) {
  const QString e = expr.trimmed();
  // Alias."FIELD" (the quotes are optional around a field name without blanks).
  static const QRegularExpression fieldRef(QStringLiteral("^(\\w+)\\.(?:\"([^\"]*)\"|(\\w+))$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
  const QRegularExpressionMatch m = fieldRef.match(e);
  if (m.hasMatch()) {
    const QString alias = m.captured(1);
    const QString field = m.hasCaptured(2) ? m.captured(2) : m.captured(3);
    IReportDataSet* ds = report.DataSet(alias);
    if (!ds) throw ReportError(QStringLiteral("El conjunto de datos \"%1\" no está asociado al reporte.").arg(alias));
    if (!ds->HasField(field))
      throw ReportError(QStringLiteral("El campo \"%1\" no existe en el conjunto de datos \"%2\".").arg(field, alias));
    return FormattedValueText(ds->FieldValue(field), format);
  }
  const QString key = e.toLower();
  if (key == "page" || key == "page#") return QString(kMarkPage);
  if (key == "totalpages" || key == "totalpages#") return QString(kMarkTotalPages);
  if (key == "grouppage" || key == "grouppage#") return QString(kMarkGroupPage);
  if (key == "grouptotalpages" || key == "grouptotalpages#") return QString(kMarkGroupTotalPages);
  QVariant value;
  if (!report.GetVariable(e, value)) return {};
  return FormattedValueText(value, format);
}

}  // namespace

QString ExpandExpressions(const QString& text, const TReport& report) {
  return ExpandExpressions(text, report, TDisplayFormat{});
}

QString ExpandExpressions(const QString& text, const TReport& report, const TDisplayFormat& format) {
  if (!text.contains('[')) return text;
  QString out;
  out.reserve(text.size());
  int i = 0;
  while (i < text.size()) {
    QChar c = text[i];
    if (c == '[' && i + 1 < text.size() && text[i + 1] == '[') {
      out += '[';
      i += 2;
      continue;
    }
    if (c != '[') {
      out += c;
      ++i;
      continue;
    }
    // Find the matching "]", skipping quoted field names that may hold one.
    int j = i + 1;
    bool quoted = false;
    while (j < text.size() && (quoted || text[j] != ']')) {
      if (text[j] == '"') quoted = !quoted;
      ++j;
    }
    if (j >= text.size()) {  // no closing bracket: the rest is plain text
      out += text.mid(i);
      break;
    }
    out += Evaluate(text.mid(i + 1, j - i - 1), report, format);
    i = j + 1;
  }
  return out;
}

}  // namespace quelvo::report
