#pragma once
// The variant type of the module.
//
// Values travel as QVariant. The conventions below give QVariant the kinds the
// suite's variants have:
//   Empty      an invalid QVariant (QVariant())
//   Null       a QVariant holding std::nullptr_t
//   boolean, 16/32/64-bit integers, double, text (QString), bytes (QByteArray)
//   date-time  a QVariant holding TDateTimeValue (the day count of the
//              suite: days since 30 December 1899, fraction = time of day)
//   array      a QVariant holding QVariantList (index 0 first)
// Conversions follow the suite's variant rules and raise EVariantError when
// a value cannot be converted.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <stdexcept>

namespace quelvo {

using Variant = QVariant;
using VariantArray = QVariantList;

struct TDateTimeValue {
  double days = 0.0;
  friend bool operator==(const TDateTimeValue& a, const TDateTimeValue& b) { return a.days == b.days; }
};

// A variant conversion that cannot be made.
class EVariantError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Variant VarEmpty();
Variant VarNull();
Variant VarFromDate(double days);
Variant VarFromArray(const VariantArray& items);

bool VarIsEmpty(const Variant& v);
bool VarIsNull(const Variant& v);
bool VarIsEmptyOrNull(const Variant& v);
bool VarIsDate(const Variant& v);
bool VarIsArray(const Variant& v);
bool VarIsNumeric(const Variant& v);  // integer or real kinds (not text)
bool VarIsText(const Variant& v);

// Conversions under the variant rules. Empty converts to 0 / "" / false;
// Null raises EVariantError (as the suite's variants do), except VarToStr,
// which gives "" for Null.
double VarToDouble(const Variant& v);
qint64 VarToInt64(const Variant& v);
int VarToInt(const Variant& v);
bool VarToBool(const Variant& v);
double VarToDate(const Variant& v);  // day count
QString VarToStr(const Variant& v);
VariantArray VarToArray(const Variant& v);  // a non-array gives a one-element list

}  // namespace quelvo

Q_DECLARE_METATYPE(quelvo::TDateTimeValue)
