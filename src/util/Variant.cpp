#include "util/Variant.h"

#include "util/DateTime.h"
#include "util/Masks.h"

#include <QDateTime>
#include <cmath>

namespace quelvo {

namespace {

[[noreturn]] void Fail(const Variant& v, const char* target) {
  throw EVariantError(QStringLiteral("No se puede convertir el valor de tipo %1 a %2")
                          .arg(QString::fromLatin1(v.typeName() ? v.typeName() : "Empty"),
                               QString::fromLatin1(target))
                          .toStdString());
}

bool ParseNumberText(QString text, double& out) {
  text = text.trimmed();
  if (text.isEmpty()) return false;
  bool ok = false;
  out = text.toDouble(&ok);  // "12.5", "1e3"
  if (ok) return true;
  QString swapped = text;
  swapped.remove('.');
  swapped.replace(',', '.');  // "1.234,5" in the suite's Spanish locale
  out = swapped.toDouble(&ok);
  return ok;
}

}  // namespace

Variant VarEmpty() { return QVariant(); }
Variant VarNull() {
  // Copied from one made once: the value is held in the variant itself, so a
  // copy shares nothing between threads.
  static const Variant null = QVariant::fromValue(nullptr);
  return null;
}
Variant VarFromDate(double days) { return QVariant::fromValue(TDateTimeValue{days}); }
Variant VarFromArray(const VariantArray& items) { return QVariant(items); }

bool VarIsEmpty(const Variant& v) { return !v.isValid(); }
bool VarIsNull(const Variant& v) { return v.isValid() && v.metaType().id() == QMetaType::Nullptr; }
bool VarIsEmptyOrNull(const Variant& v) { return VarIsEmpty(v) || VarIsNull(v); }
bool VarIsDate(const Variant& v) {
  return v.metaType() == QMetaType::fromType<TDateTimeValue>() || v.metaType().id() == QMetaType::QDateTime ||
         v.metaType().id() == QMetaType::QDate;
}
bool VarIsArray(const Variant& v) { return v.metaType().id() == QMetaType::QVariantList; }
bool VarIsText(const Variant& v) { return v.metaType().id() == QMetaType::QString; }
bool VarIsNumeric(const Variant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char: case QMetaType::UChar:
    case QMetaType::SChar:
      return true;
    default:
      return false;
  }
}

double VarToDouble(const Variant& v) {
  if (VarIsEmpty(v)) return 0.0;
  if (VarIsNull(v)) Fail(v, "número");
  if (v.metaType() == QMetaType::fromType<TDateTimeValue>()) return v.value<TDateTimeValue>().days;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? -1.0 : 0.0;
  if (VarIsNumeric(v)) return v.toDouble();
  if (VarIsDate(v)) return VarToDate(v);
  if (VarIsText(v)) {
    double d = 0;
    if (ParseNumberText(v.toString(), d)) return d;
  }
  Fail(v, "número");
}

qint64 VarToInt64(const Variant& v) {
  if (v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::Int) return v.toLongLong();
  double d = VarToDouble(v);
  // Banker's rounding, as the suite's variant-to-integer conversion does.
  return static_cast<qint64>(std::nearbyint(d));
}

int VarToInt(const Variant& v) { return static_cast<int>(VarToInt64(v)); }

bool VarToBool(const Variant& v) {
  if (VarIsEmpty(v)) return false;
  if (VarIsNull(v)) Fail(v, "lógico");
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  if (VarIsText(v)) {
    QString t = v.toString().trimmed();
    if (t.compare("true", Qt::CaseInsensitive) == 0) return true;
    if (t.compare("false", Qt::CaseInsensitive) == 0) return false;
    double d = 0;
    if (ParseNumberText(t, d)) return d != 0.0;
    Fail(v, "lógico");
  }
  return VarToDouble(v) != 0.0;
}

double VarToDate(const Variant& v) {
  if (VarIsEmpty(v)) return 0.0;
  if (VarIsNull(v)) Fail(v, "fecha");
  if (v.metaType() == QMetaType::fromType<TDateTimeValue>()) return v.value<TDateTimeValue>().days;
  static const QDateTime kEpoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  if (v.metaType().id() == QMetaType::QDate) return kEpoch.date().daysTo(v.toDate());
  if (v.metaType().id() == QMetaType::QDateTime) {
    QDateTime dt = v.toDateTime();
    QDateTime asUtc(dt.date(), dt.time(), Qt::UTC);
    return kEpoch.msecsTo(asUtc) / 86400000.0;
  }
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? -1.0 : 0.0;
  if (VarIsNumeric(v)) return v.toDouble();
  if (VarIsText(v)) {
    double days = 0;
    if (TryStrToDateTime(v.toString(), days)) return days;
  }
  Fail(v, "fecha");
}

QString VarToStr(const Variant& v) {
  if (VarIsEmptyOrNull(v)) return QString();
  // Dates and reals are written as the platform writes them under the
  // current locale: the short date (with the long time unless midnight) and
  // the general number form.
  if (VarIsDate(v)) return DateTimeToStr(VarToDate(v));
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
    return FormatGeneral(v.toDouble());
  if (VarIsArray(v)) Fail(v, "texto");
  return v.toString();
}

VariantArray VarToArray(const Variant& v) {
  if (VarIsArray(v)) return v.toList();
  if (VarIsEmpty(v)) return {};
  return {v};
}

}  // namespace quelvo
