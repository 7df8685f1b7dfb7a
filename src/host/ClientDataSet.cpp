// The client dataset: fields, parameters, cursor, editing, events and the
// remote open. Filters are in DataSetFilter.cpp, data packets in
// DataPacket.cpp.
#include "host/ClientDataSet.h"

#include <QDate>
#include <QHash>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <limits>

#include "host/DCOMConnection.h"
#include "host/DataSetFilter.h"

namespace quelvo {

// ---- helpers ------------------------------------------------------------------

QString FormatDayCount(double days) {
  // Day 0 is 30 December 1899. Flooring, not truncating, keeps the time part from 0 up to 1 for
  // negative counts too: -1.25 splits into day -2 and 0.75, and gives "28/12/1899 18:00:00".
  QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)));
  double frac = days - std::floor(days);
  qint64 ms = std::llround(frac * 86400000.0);
  QString text = d.toString(QStringLiteral("dd/MM/yyyy"));
  // Midnight shows the date alone: 1.0 gives "31/12/1899", 1.5 gives "31/12/1899 12:00:00". QTime
  // has no time for a full 86400000 ms, to which a fraction just below 1 can round.
  if (ms != 0 && ms < 86400000)
    text += QLatin1Char(' ') + QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)).toString(QStringLiteral("HH:mm:ss"));
  return text;
}

static bool IsTextType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftMemo;
}

// "A; B;" gives A and B: blanks around a name and empty pieces are dropped. A text of separators
// alone gives an empty list, which KeyIndexes refuses.
static QStringList SplitNames(const QString& names) {
  QStringList out;
  for (const QString& n : names.split(QLatin1Char(';'))) {
    QString t = n.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

namespace {

// An ASCII character as the field index keys it: a-z raised.
char16_t RaisedAscii(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// A field name as the field index keys it (in capitals). Names are nearly
// always ASCII, and mostly written in capitals already: those need no copy.
QString IndexedName(const QString& name) {
  bool lower = false;
  for (const QChar c : name) {
    // One character outside ASCII sends the whole name through Qt's upper-casing. NewField and
    // both FindField forms must arrive at the same key for a name, or a defined field would not be
    // found.
    if (c.unicode() >= 0x80) return name.toUpper();
    lower = lower || RaisedAscii(c.unicode()) != c.unicode();
  }
  if (!lower) return name;
  QString upper = name;
  for (QChar& c : upper) c = QChar(RaisedAscii(c.unicode()));
  return upper;
}

}  // namespace

// Scans the statement once and returns its parameter names without the colon, in order of first
// appearance. A name repeated in another case counts once, in its first spelling: "A = :P_X AND B
// = ':N' AND C = :p_x" gives only P_X.
QStringList ParseStatementParams(const QString& s) {
  QStringList names;
  const int n = int(s.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = s[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {  // quoted text or name
      const QChar q = c;
      // Ends on the closing quote, which the loop's own step then passes. A doubled quote inside a
      // text reads as one text ending and another starting, so the same characters are skipped. An
      // unclosed quote skips to the end of the statement.
      ++i;
      while (i < n && s[i] != q) ++i;
      continue;
    }
    if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {  // line comment
      while (i < n && s[i] != QLatin1Char('\n')) ++i;
      continue;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {  // block comment
      i += 2;
      while (i + 1 < n && !(s[i] == QLatin1Char('*') && s[i + 1] == QLatin1Char('/'))) ++i;
      ++i;
      continue;
    }
    if (c == QLatin1Char(':')) {
      if (i + 1 < n && s[i + 1] == QLatin1Char(':')) {  // "::" cast, not a parameter
        // Passes the second colon as well; otherwise "X::date" would yield a parameter named date.
        ++i;
        continue;
      }
      int j = i + 1;
      while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_'))) ++j;
      if (j > i + 1) {
        const QString name = s.mid(i + 1, j - i - 1);
        bool known = false;
        for (const QString& k : names)
          if (SameName(k, name)) known = true;
        if (!known) names << name;
      }
      // j is the first character after the name, and the loop's step moves on to it. After a colon
      // with no name behind it j is i + 1, so i stays where it is and nothing is added.
      i = j - 1;
    }
  }
  return names;
}

// ---- TParam / TParams --------------------------------------------------------------

void TParam::SetValue(const Variant& value) {
  mValue = value;
  // A declared type is kept whatever value arrives. Without one the type follows the value, and a
  // Null leaves the type of the last value, as it carries none of its own.
  if (mDeclared || VarIsEmptyOrNull(value)) return;
  switch (value.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
      mType = TFieldType::ftInteger;
      break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      mType = TFieldType::ftLargeint;
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      mType = TFieldType::ftFloat;
      break;
    case QMetaType::Bool:
      mType = TFieldType::ftBoolean;
      break;
    case QMetaType::QByteArray:
      mType = TFieldType::ftBlob;
      break;
    default:
      mType = VarIsDate(value) ? TFieldType::ftDateTime : TFieldType::ftString;
  }
}

qint32 TParam::AsInteger() const { return IsNull() ? 0 : VarToInt(mValue); }
double TParam::AsFloat() const { return IsNull() ? 0.0 : VarToDouble(mValue); }
double TParam::AsDateTime() const { return IsNull() ? 0.0 : VarToDate(mValue); }

void TParam::SetAsString(const QString& value) {
  if (!mDeclared) mType = TFieldType::ftString;
  mValue = value;
}
void TParam::SetAsSmallInt(qint16 value) {
  if (!mDeclared) mType = TFieldType::ftSmallint;
  // The variant holds a plain int; the small size is told by the type alone.
  mValue = QVariant::fromValue<int>(value);
}
void TParam::SetAsInteger(qint32 value) {
  if (!mDeclared) mType = TFieldType::ftInteger;
  mValue = QVariant::fromValue<int>(value);
}
void TParam::SetAsFloat(double value) {
  if (!mDeclared) mType = TFieldType::ftFloat;
  mValue = value;
}
void TParam::SetAsDateTime(double days) {
  if (!mDeclared) mType = TFieldType::ftDateTime;
  mValue = VarFromDate(days);
}

TParam* TParams::FindParam(const QString& name) {
  for (auto& p : mItems)
    if (SameName(p->mName, name)) return p.get();
  return nullptr;
}
const TParam* TParams::FindParam(const QString& name) const {
  return const_cast<TParams*>(this)->FindParam(name);
}

TParam* TParams::ParamByName(const QString& name) {
  // The leading colon is optional here and in CreateParam, as names are stored without it.
  QString clean = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
  if (TParam* p = FindParam(clean)) return p;
  throw EDatabaseError(QStringLiteral("No se encontró el parámetro '%1'").arg(clean));
}

TParam* TParams::CreateParam(const QString& name, TFieldType type) {
  TParam* p = CreateParam(name);
  p->SetDataType(type);
  return p;
}

// Asking for a name that exists returns the existing parameter with its value, so repeated calls
// make no duplicates.
TParam* TParams::CreateParam(const QString& name) {
  QString clean = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
  if (TParam* p = FindParam(clean)) return p;
  // Each parameter is an object of its own on the heap, so pointers handed out earlier stay valid
  // when the list grows.
  auto p = std::make_unique<TParam>();
  p->mName = clean;
  mItems.push_back(std::move(p));
  return mItems.back().get();
}

// Makes the list match a new statement's names, in their order. A name that stays keeps its
// object, value and type: going from A, B to B, C keeps B as it was set, destroys A, and adds C
// with no value. Pointers to dropped parameters die with them.
void TParams::Rebuild(const QStringList& names) {
  std::vector<std::unique_ptr<TParam>> next;
  for (const QString& name : names) {
    std::unique_ptr<TParam> found;
    // Entries already moved to the new list are null, hence the test of p.
    for (auto& p : mItems)
      if (p && SameName(p->mName, name)) found = std::move(p);
    if (!found) {
      found = std::make_unique<TParam>();
      found->mName = name;
    }
    next.push_back(std::move(found));
  }
  mItems = std::move(next);
}

TServerParams TParams::ToServerParams() const {
  TServerParams out;
  out.reserve(qsizetype(mItems.size()));
  for (const auto& p : mItems) out.push_back({p->mName, VarIsEmpty(p->mValue) ? VarNull() : p->mValue, p->mType});
  return out;
}

// ---- TField ------------------------------------------------------------------------

void TField::SetLookup(SClientDataSet* lookupDataSet, const QString& keyFields, const QString& lookupKeyFields,
                       const QString& lookupResultField) {
  mLookupDataSet = lookupDataSet;
  mKeyFields = keyFields;
  mLookupKeyFields = lookupKeyFields;
  mLookupResultField = lookupResultField;
}

bool TField::IsNull() const { return VarIsEmptyOrNull(Value()); }

Variant TField::Value() const {
  Variant v = mDataSet->CurrentValue(*this);
  // An unset value becomes Null here, so the typed readers below need to test for Null only.
  return VarIsEmpty(v) ? VarNull() : v;
}

// Null reads as an empty string, so a caller that must tell it from an empty text has to ask
// IsNull. Dates take the form of FormatDayCount, and booleans read as the fixed words True and
// False.
QString TField::AsString() const {
  Variant v = Value();
  if (VarIsNull(v)) return QString();
  switch (mType) {
    case TFieldType::ftDateTime:
      return FormatDayCount(VarToDate(v));
    case TFieldType::ftBlob:
      return QString::fromUtf8(v.toByteArray());
    case TFieldType::ftBoolean:
      return VarToBool(v) ? QStringLiteral("True") : QStringLiteral("False");
    default:
      return VarToStr(v);
  }
}

static QString FieldFail(const TField& f, const Variant& v, const char* kind) {
  // An array has no single text to show, so a fixed word stands for it in the message.
  return QStringLiteral("El valor '%1' del campo '%2' no es %3").arg(VarIsArray(v) ? QStringLiteral("(arreglo)") : VarToStr(v), f.FieldName(), QString::fromUtf8(kind));
}

qint32 TField::AsInteger() const {
  Variant v = Value();
  if (VarIsNull(v)) return 0;
  qint64 n = 0;
  try {
    // Read at 64 bits first, so that 3000000000 reaches the range test below whole and is reported
    // there.
    n = VarToInt64(v);
  } catch (const EVariantError&) {
    throw EDatabaseError(FieldFail(*this, v, "un número entero válido"));
  }
  // An identification number beyond 32 bits is read with AsLargeInt or AsFloat.
  if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
    throw EDatabaseError(QStringLiteral("El valor %1 del campo '%2' no cabe en un entero de 32 bits").arg(n).arg(mName));
  return static_cast<qint32>(n);
}

qint64 TField::AsLargeInt() const {
  Variant v = Value();
  if (VarIsNull(v)) return 0;
  try {
    return VarToInt64(v);
  } catch (const EVariantError&) {
    throw EDatabaseError(FieldFail(*this, v, "un número entero válido"));
  }
}

double TField::AsFloat() const {
  Variant v = Value();
  if (VarIsNull(v)) return 0.0;
  try {
    return VarToDouble(v);
  } catch (const EVariantError&) {
    throw EDatabaseError(FieldFail(*this, v, "un número válido"));
  }
}

double TField::AsDateTime() const {
  Variant v = Value();
  // Null gives day 0, the same as a stored 30/12/1899; IsNull tells them apart.
  if (VarIsNull(v)) return 0.0;
  try {
    return VarToDate(v);
  } catch (const EVariantError&) {
    throw EDatabaseError(FieldFail(*this, v, "una fecha válida"));
  }
}

bool TField::AsBoolean() const {
  Variant v = Value();
  if (VarIsNull(v)) return false;
  try {
    return VarToBool(v);
  } catch (const EVariantError&) {
    throw EDatabaseError(FieldFail(*this, v, "un valor lógico válido"));
  }
}

// Only a value held as bytes comes back unchanged; other kinds give the UTF-8 bytes of their text.
QByteArray TField::AsBytes() const {
  Variant v = Value();
  if (VarIsNull(v)) return QByteArray();
  if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray();
  return VarToStr(v).toUtf8();
}

// Brings a value into the form this field's type stores, for assignments and for most values
// arriving from the server. It only computes, so a refused value changes nothing in the dataset.
// Conversion failures are raised again as database errors that name the field.
Variant TField::Convert(const Variant& value) const {
  if (VarIsEmptyOrNull(value)) return VarNull();
  const bool isText = VarIsText(value);
  const QString text = isText ? value.toString() : QString();
  // An empty text clears a non-text field, as typing nothing does.
  if (isText && !IsTextType(mType) && mType != TFieldType::ftBlob && text.trimmed().isEmpty()) return VarNull();
  try {
    switch (mType) {
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger:
      case TFieldType::ftLargeint: {
        double d = VarToDouble(value);
        // A text with a fraction is refused, while a number with one is rounded: the text "2.5"
        // raises, the number 2.5 becomes 2 and 3.5 becomes 4, as the default rounding mode takes
        // halves to the even neighbour.
        if (std::isnan(d) || d != std::floor(d)) {
          if (isText) throw EDatabaseError(FieldFail(*this, value, "un número entero válido"));
          d = std::nearbyint(d);
        }
        const double lo = mType == TFieldType::ftSmallint ? -32768.0
                          : mType == TFieldType::ftInteger ? -2147483648.0
                                                           : -9.2233720368547758e18;
        const double hi = mType == TFieldType::ftSmallint ? 32767.0
                          : mType == TFieldType::ftInteger ? 2147483647.0
                                                           : 9.2233720368547758e18;
        // The range is tested after rounding: for a small integer field 32767.4 has become 32767
        // and passes, 32767.6 has become 32768 and raises.
        if (d < lo || d > hi)
          throw EDatabaseError(QStringLiteral("El valor %1 está fuera del rango del campo '%2'").arg(VarToStr(value), mName));
        if (mType == TFieldType::ftLargeint) return QVariant::fromValue<qint64>(static_cast<qint64>(d));
        // Small integers are held as int as well, the way TParam holds them.
        return QVariant::fromValue<int>(static_cast<int>(d));
      }
      case TFieldType::ftFloat: {
        double d = VarToDouble(value);
        return d;
      }
      case TFieldType::ftDateTime:
        return VarFromDate(VarToDate(value));
      case TFieldType::ftBoolean:
        if (isText) {
          QString t = text.trimmed();
          // The single capitals S and N are settled here; other texts, a small s among them, are
          // left to VarToBool.
          if (t == QLatin1String("S")) return true;
          if (t == QLatin1String("N")) return false;
        }
        return VarToBool(value);
      case TFieldType::ftBlob:
        if (value.metaType().id() == QMetaType::QByteArray) return value.toByteArray();
        return VarToStr(value).toUtf8();
      case TFieldType::ftMemo:
        if (value.metaType().id() == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
        return VarToStr(value);
      case TFieldType::ftString:
      case TFieldType::ftFixedChar: {
        // Bytes are taken as UTF-8, and a date is written as AsString would show it.
        QString t = value.metaType().id() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                    : VarIsDate(value) ? FormatDayCount(VarToDate(value))
                                       : VarToStr(value);
        // A longer text is cut to the field's size without an error, and size 0 means no limit. A
        // fixed-width field is then filled up: "AB" in a field of 4 becomes "AB" and two blanks.
        if (mSize > 0 && t.size() > mSize) t.truncate(mSize);
        if (mType == TFieldType::ftFixedChar && mSize > 0 && t.size() < mSize) t = t.leftJustified(mSize, QLatin1Char(' '));
        return t;
      }
    }
  } catch (const EVariantError&) {
    const char* kind = mType == TFieldType::ftDateTime ? "una fecha válida"
                       : mType == TFieldType::ftBoolean ? "un valor lógico válido"
                       : mType == TFieldType::ftFloat   ? "un número válido"
                                                        : "un número entero válido";
    throw EDatabaseError(FieldFail(*this, value, kind));
  }
  return value;
}

// The conversion runs before the store, so a value that raises leaves the edit buffer as it was.
// The typed setters below all pass through here.
void TField::SetValue(const Variant& value) { mDataSet->SetCurrentValue(*this, Convert(value)); }
void TField::SetAsString(const QString& value) { SetValue(value); }
void TField::SetAsInteger(qint64 value) { SetValue(QVariant::fromValue<qint64>(value)); }
void TField::SetAsFloat(double value) { SetValue(value); }
void TField::SetAsDateTime(double days) { SetValue(VarFromDate(days)); }
void TField::SetAsBoolean(bool value) { SetValue(value); }
void TField::SetAsBytes(const QByteArray& value) { SetValue(value); }
void TField::Clear() { mDataSet->SetCurrentValue(*this, VarNull()); }

// ---- SClientDataSet: set-up ----------------------------------------------------------

SClientDataSet::SClientDataSet(QObject* parent) : QObject(parent) {}

SClientDataSet::SClientDataSet(const QString& name, QObject* parent) : QObject(parent) { setObjectName(name); }

SClientDataSet::~SClientDataSet() = default;

QString SClientDataSet::Describe() const {
  return objectName().isEmpty() ? QStringLiteral("(sin nombre)") : objectName();
}

// Always throws, so code after a call to it is not reached, such as the null return in
// FieldByName. The dataset's name goes first in the message.
void SClientDataSet::Fail(const QString& message) const {
  throw EDatabaseError(Describe() + QStringLiteral(": ") + message);
}

void SClientDataSet::SetCommandText(const QString& text) {
  // The same text again (a query given its statement before every open)
  // names the same parameters: nothing to parse.
  if (text == mCommandText && !text.trimmed().isEmpty()) return;
  mCommandText = text;
  // A blank text leaves the parameters alone: the provider then runs its own statement, whose
  // parameters cannot be read from here and have to survive.
  if (!text.trimmed().isEmpty()) mParams.Rebuild(StatementParams(text));
}

const QStringList& SClientDataSet::StatementParams(const QString& text) {
  // One dataset given many statements in turn (a merge's lookups) parses
  // each of them once per thread.
  thread_local QHash<QString, QStringList> parsed;
  const auto found = parsed.constFind(text);
  if (found != parsed.constEnd()) return *found;
  // At 512 statements the whole table is emptied, which bounds its memory. Clearing or inserting
  // can end references returned earlier, so a caller uses the result before the next call on the
  // same thread.
  if (parsed.size() >= 512) parsed.clear();
  return *parsed.insert(text, ParseStatementParams(text));
}

// Creates the fields for defined lists and for server results alike. The dataset must be closed,
// because stored rows are sized to the field list. Names are unique without regard to case, and
// when both flags are given lookup wins over calculated.
TField* SClientDataSet::NewField(const QString& name, TFieldType type, int size, const QString& label,
                                 unsigned flags) {
  if (Active()) Fail(QStringLiteral("no se pueden definir campos con el conjunto de datos abierto"));
  if (name.trimmed().isEmpty()) Fail(QStringLiteral("un campo necesita nombre"));
  if (FindField(name)) Fail(QStringLiteral("el campo '%1' ya está definido").arg(name));
  auto f = std::unique_ptr<TField>(new TField());
  f->mName = name;
  f->mType = type;
  f->mSize = size;
  f->mLabel = label;
  f->mRequired = (flags & ffRequired) != 0;
  f->mVisible = (flags & ffHidden) == 0;
  f->mKind = (flags & ffLookup)       ? TFieldKind::fkLookup
             : (flags & ffCalculated) ? TFieldKind::fkCalculated
                                      : TFieldKind::fkData;
  f->mDataSet = this;
  // The index is also the position of the field's value in each row, so fields are only added at
  // the end and removed all together.
  f->mIndex = int(mFields.size());
  mFieldIndex.insert(IndexedName(name), int(mFields.size()));
  mFields.push_back(std::move(f));
  mColumnNames.clear();  // the column map belongs to the old field list
  return mFields.back().get();
}

TField* SClientDataSet::AddField(const QString& name, TFieldType type, int size, const QString& displayLabel,
                                 unsigned flags) {
  if (mFieldsFromData) {  // a defined list replaces the fields of an earlier result
    mFields.clear();
    mFieldIndex.clear();
    mFieldsFromData = false;
  }
  TField* f = NewField(name, type, size, displayLabel, flags);
  // From now on an open matches the result's columns to this list by name, instead of taking its
  // fields from the result.
  mDefinedFields = true;
  return f;
}

TField* SClientDataSet::AddLookupField(const QString& name, TFieldType type, int size, SClientDataSet* lookupDataSet,
                                       const QString& keyFields, const QString& lookupKeyFields,
                                       const QString& lookupResultField, const QString& displayLabel) {
  TField* f = AddField(name, type, size, displayLabel, ffLookup);
  f->SetLookup(lookupDataSet, keyFields, lookupKeyFields, lookupResultField);
  return f;
}

// Destroys the field objects, so pointers to them end here. The next open takes its fields from
// the result unless new ones are defined first.
void SClientDataSet::ClearFields() {
  if (Active()) Fail(QStringLiteral("no se pueden quitar campos con el conjunto de datos abierto"));
  mFields.clear();
  mFieldIndex.clear();
  mColumnNames.clear();
  mDefinedFields = false;
  mFieldsFromData = false;
}

TField* SClientDataSet::FindField(const QString& name) const {
  const auto it = mFieldIndex.constFind(IndexedName(name));
  return it == mFieldIndex.constEnd() ? nullptr : mFields[size_t(it.value())].get();
}

TField* SClientDataSet::FindField(QLatin1StringView name) const {
  // The index's key (IndexedName) of an ASCII name, written into a buffer
  // that a string refers to without a copy; any other name takes the
  // general look-up.
  constexpr qsizetype kLongest = 64;
  char16_t key[kLongest];
  // A name longer than the buffer goes through the general look-up, with the same answer.
  if (name.size() > kLongest) return FindField(QString(name));
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = char16_t(static_cast<unsigned char>(name[i].toLatin1()));
    if (c >= 0x80) return FindField(QString(name));
    key[i] = RaisedAscii(c);
  }
  // This string points into the local buffer, so it may serve for the look-up but must not be
  // stored.
  const auto it = mFieldIndex.constFind(QString::fromRawData(reinterpret_cast<const QChar*>(key), name.size()));
  return it == mFieldIndex.constEnd() ? nullptr : mFields[size_t(it.value())].get();
}

TField* SClientDataSet::FieldByName(QLatin1StringView name) const {
  if (TField* f = FindField(name)) return f;
  // Repeats the failed search through the other overload, which raises the error. A name that is
  // found never costs a QString.
  return FieldByName(QString(name));
}

TField* SClientDataSet::FieldByName(const QString& name) const {
  if (TField* f = FindField(name)) return f;
  Fail(QStringLiteral("No se encontró el campo '%1'").arg(name));
  return nullptr;
}

QStringList SClientDataSet::FieldNames() const {
  QStringList out;
  for (const auto& f : mFields) out << f->mName;
  return out;
}

// One name gives the plain value, several give an array in the order of the names. Locate and
// Lookup take their key values in the same two shapes.
Variant SClientDataSet::FieldValues(const QString& fieldNames) const {
  QStringList names = SplitNames(fieldNames);
  if (names.size() == 1) return FieldByName(names[0])->Value();
  VariantArray values;
  for (const QString& n : names) values << FieldByName(n)->Value();
  return VarFromArray(values);
}

QList<int> SClientDataSet::KeyIndexes(const QString& keyFields) const {
  QList<int> out;
  for (const QString& n : SplitNames(keyFields)) out << FieldByName(n)->mIndex;
  // An empty key list has nothing to compare, so the first row would pass as a match.
  if (out.isEmpty()) Fail(QStringLiteral("no se indicaron campos de búsqueda"));
  return out;
}

// ---- values ---------------------------------------------------------------------------------

const SClientDataSet::Row* SClientDataSet::CurrentRow() const {
  // The row being calculated comes first: CalcRow runs for rows the cursor is not on, and its
  // handler must read that row's values.
  if (mCalcTarget) return mCalcTarget;
  // Reads during an edit see the buffer, with the changes not yet posted; the stored row stays as
  // it was until Post.
  if (mState == TDataSetState::dsEdit || mState == TDataSetState::dsInsert) return &mEditBuffer;
  if (mCursor < 0 || mCursor >= mVisible.size()) return nullptr;
  return &mRows[mVisible[mCursor]];
}

Variant SClientDataSet::LookupValue(const TField& field, const Row& row) const {
  SClientDataSet* other = field.mLookupDataSet;
  if (!other || !other->Active()) return VarNull();
  QStringList keys = SplitNames(field.mKeyFields);
  QStringList otherKeys = SplitNames(field.mLookupKeyFields);
  // The two key lists pair up by position, so lists of different lengths give Null.
  if (keys.isEmpty() || keys.size() != otherKeys.size()) return VarNull();
  VariantArray values;
  for (const QString& k : keys) {
    TField* kf = FindField(k);
    if (!kf) return VarNull();
    // A key may be a lookup field itself and is then resolved first, for the same row. Lookup
    // fields must therefore not be keyed on one another in a ring.
    Variant v = kf->mKind == TFieldKind::fkLookup ? LookupValue(*kf, row) : row.values.value(kf->mIndex);
    // Stops before the search, because KeyEquals takes two Nulls as equal: an empty key would
    // otherwise find a row whose key is empty too.
    if (VarIsEmptyOrNull(v)) return VarNull();
    values << v;
  }
  // Lookup leaves the other dataset's cursor alone, so reading a field here fires no scroll events
  // there.
  return other->Lookup(otherKeys.join(QLatin1Char(';')), values.size() == 1 ? values[0] : VarFromArray(values),
                       field.mLookupResultField);
}

Variant SClientDataSet::CurrentValue(const TField& field) const {
  const Row* row = CurrentRow();
  if (!row) return VarNull();
  // A lookup value is worked out at each read and not stored, so it follows the other dataset's
  // current rows.
  if (field.mKind == TFieldKind::fkLookup) return LookupValue(field, *row);
  return row->values.value(field.mIndex);
}

void SClientDataSet::SetCurrentValue(const TField& field, const Variant& value) {
  if (mCalcTarget) {
    // While a row is calculated its data fields are read-only. What the handler sets goes straight
    // into that row, and observers are not told field by field.
    if (field.mKind == TFieldKind::fkData)
      Fail(QStringLiteral("el campo '%1' no se puede modificar al calcular campos").arg(field.mName));
    mCalcTarget->values[field.mIndex] = value;
    return;
  }
  if (mState != TDataSetState::dsEdit && mState != TDataSetState::dsInsert)
    Fail(QStringLiteral("El conjunto de datos no está en modo de edición o inserción"));
  if (field.mKind == TFieldKind::fkLookup)
    Fail(QStringLiteral("el campo de búsqueda '%1' no se puede modificar").arg(field.mName));
  mEditBuffer.values[field.mIndex] = value;
  Notify(TDataEvent::deRecordChanged);
}

// Reads a stored row by its place among the visible ones, without moving the cursor. Changes still
// in the edit buffer do not show here, and places out of range give Null.
Variant SClientDataSet::VisibleValue(int visibleRow, int fieldIndex) const {
  if (visibleRow < 0 || visibleRow >= mVisible.size() || fieldIndex < 0 || fieldIndex >= int(mFields.size()))
    return VarNull();
  const Row& row = mRows[mVisible[visibleRow]];
  const TField& f = *mFields[fieldIndex];
  if (f.mKind == TFieldKind::fkLookup) return LookupValue(f, row);
  return row.values.value(fieldIndex);
}

void SClientDataSet::CalcRow(Row& row) {
  bool hasCalc = false;
  for (const auto& f : mFields)
    if (f->mKind == TFieldKind::fkCalculated) {
      // Cleared first, so a field the handler skips ends as Null and not with its last result.
      row.values[f->mIndex] = VarNull();
      hasCalc = true;
    }
  if (!hasCalc || !OnCalcFields) return;
  // Both are put back afterwards: Post calls this in the middle of an edit or insert and then
  // reads mState to tell which of the two it is.
  Row* saved = mCalcTarget;
  TDataSetState savedState = mState;
  mCalcTarget = &row;
  mState = TDataSetState::dsCalcFields;
  try {
    OnCalcFields(*this);
  } catch (...) {
    // Restored on failure too; otherwise later reads would go on using a row that may no longer
    // exist.
    mCalcTarget = saved;
    mState = savedState;
    throw;
  }
  mCalcTarget = saved;
  mState = savedState;
}

void SClientDataSet::RefreshCalcFields() {
  CheckActive();
  // All rows are calculated again, including those the filter hides. The filter itself is not
  // applied again, so the set of visible rows stays the same.
  for (Row& r : mRows) CalcRow(r);
  Notify(TDataEvent::deDataSetChanged);
}

// ---- open / close ------------------------------------------------------------------------

void SClientDataSet::CheckActive() const {
  if (!Active()) Fail(QStringLiteral("El conjunto de datos está cerrado"));
}

// The reset shared by opening, closing and emptying. With no rows the cursor stands at both ends
// at once. mNextId is left to run on, so a bookmark from before does not match a row loaded later.
void SClientDataSet::BeginFetch() {
  mRows.clear();
  mVisible.clear();
  mCursor = -1;
  mEof = mBof = true;
}

void SClientDataSet::Open() {
  if (Active()) return;
  // Runs before the statement and the parameters are read, so a handler can still set them.
  if (BeforeOpen) BeforeOpen(*this);
  // Without a provider the dataset lives in memory only: it opens empty on its defined fields.
  if (mProviderName.isEmpty()) {
    if (mFields.empty()) Fail(QStringLiteral("Falta el proveedor de datos o el paquete de datos"));
    CreateDataSet();
    return;
  }
  if (!mRemoteServer) Fail(QStringLiteral("Falta la conexión con el servidor remoto"));
  IAppServer* server = mRemoteServer->Server();
  // Missing parameter values travel as Null; the server binds them so.
  TServerResult result = server->OpenProvider(mProviderName, mCommandText, mParams.ToServerParams());
  // Nothing has been changed up to here, so an error from the server leaves the dataset closed.
  OpenWithResult(result);
}

QVector<int> SClientDataSet::DefinedColumns(const TServerResult& result) {
  // A query reopened for the next contract gets a result of the same
  // columns: the names are compared with those of the last result in order,
  // and the map built then is used again. A result of other columns gets a
  // map built once through a hash of its names.
  bool same = mColumnNames.size() == result.fields.size();
  // This comparison is exact; a difference in case alone only means that the map is built again.
  for (int i = 0; same && i < result.fields.size(); ++i) same = mColumnNames[i] == result.fields[i].name;
  if (same) return mColumnMap;
  QHash<QString, int> byName;
  byName.reserve(result.fields.size());
  // The first column of a name wins, as a search from the left finds it.
  for (int i = result.fields.size() - 1; i >= 0; --i) byName.insert(result.fields[i].name.toUpper(), i);
  QVector<int> columnOf;
  columnOf.reserve(int(mFields.size()));
  for (const auto& f : mFields) {
    // -1 stands for a lookup or calculated field, which has no column. A data field missing from
    // the result raises, while extra columns in the result are ignored.
    int col = -1;
    if (f->mKind == TFieldKind::fkData) {
      col = byName.value(f->mName.toUpper(), -1);
      if (col < 0) Fail(QStringLiteral("No se encontró el campo '%1' en el resultado del proveedor %2").arg(f->mName, mProviderName));
    }
    columnOf << col;
  }
  // Remembered only once every data field has found its column, so a result that failed above is
  // not taken for a known one later.
  mColumnNames.clear();
  mColumnNames.reserve(result.fields.size());
  for (const TServerField& f : result.fields) mColumnNames << f.name;
  mColumnMap = columnOf;
  return columnOf;
}

void SClientDataSet::OpenWithResult(const TServerResult& result) {
  if (Active()) Close();
  // Map each data field of the list to its column; without a list, the
  // result's columns become the fields.
  QVector<int> columnOf;
  if (mDefinedFields) {
    columnOf = DefinedColumns(result);
  } else {
    // The same columns as the last result keep their field objects, so that
    // a reopen leaves the callers' field references valid.
    bool same = mFieldsFromData && int(mFields.size()) == result.fields.size();
    for (int i = 0; same && i < result.fields.size(); ++i)
      same = SameName(mFields[size_t(i)]->mName, result.fields[i].name) &&
             mFields[size_t(i)]->mType == result.fields[i].type && mFields[size_t(i)]->mSize == result.fields[i].size;
    if (!same) {
      mFields.clear();
      mFieldIndex.clear();
      for (const TServerField& sf : result.fields) {
        // A repeated column name (two tables' COD_EMPR) gets a suffix.
        QString name = sf.name.isEmpty() ? QStringLiteral("COLUMN") : sf.name;
        // Counts up until the name is free: three columns COD_EMPR become COD_EMPR, COD_EMPR_1 and
        // COD_EMPR_2.
        for (int n = 1; FindField(name); ++n) name = sf.name + QStringLiteral("_%1").arg(n);
        NewField(name, sf.type, sf.size, QString(), ffNone);
      }
    }
    for (int i = 0; i < result.fields.size(); ++i) columnOf << i;
    mFieldsFromData = true;
  }
  BeginFetch();
  // Rows are built aside and taken over only when all of them have converted: a value that fails
  // leaves the dataset closed and empty, not half loaded.
  QVector<Row> rows;
  rows.reserve(result.rows.size());
  for (const QVector<Variant>& src : result.rows) {
    Row row;
    row.id = mNextId++;
    row.values.resize(int(mFields.size()));
    for (int i = 0; i < int(mFields.size()); ++i) {
      const int col = columnOf[i];
      // Lookup and calculated fields have no column, and a row may be shorter than the column
      // list: both give Null.
      if (col < 0 || col >= src.size()) {
        row.values[i] = VarNull();
        continue;
      }
      const TField& f = *mFields[i];
      const Variant& v = src[col];
      try {
        // Text from the server keeps its full length; char n is padded.
        if (f.mType == TFieldType::ftString && VarIsText(v)) row.values[i] = v.toString();
        else if (f.mType == TFieldType::ftFixedChar && VarIsText(v)) {
          QString t = v.toString();
          row.values[i] = f.mSize > 0 && t.size() < f.mSize ? t.leftJustified(f.mSize, QLatin1Char(' ')) : t;
        } else
          row.values[i] = f.Convert(v);
      } catch (const EDatabaseError& e) {
        // Raised again through Fail, which puts the dataset's name before the field's message.
        Fail(e.Message());
      }
    }
    rows.push_back(std::move(row));
  }
  mRows = std::move(rows);
  // Must be set before the rows are calculated, because CalcRow puts back the state it finds.
  mState = TDataSetState::dsBrowse;
  // Calculated before the filter is applied, since a filter may test calculated fields.
  for (Row& r : mRows) CalcRow(r);
  RebuildVisible();
  mCursor = mVisible.isEmpty() ? -1 : 0;
  mBof = true;
  mEof = mVisible.isEmpty();
  Notify(TDataEvent::deOpened);
  if (AfterOpen) AfterOpen(*this);
  // The first row counts as a move, so AfterScroll runs after AfterOpen; an empty result fires
  // none. Visibility is tested here again because AfterOpen may have changed the rows.
  if (!mVisible.isEmpty()) FireScroll();
}

// Opens with no rows, so there is no current row and no scroll event follows.
void SClientDataSet::CreateDataSet() {
  if (Active()) Close();
  if (mFields.empty()) Fail(QStringLiteral("no hay campos definidos"));
  BeginFetch();
  mState = TDataSetState::dsBrowse;
  RebuildVisible();
  Notify(TDataEvent::deOpened);
  if (AfterOpen) AfterOpen(*this);
}

void SClientDataSet::Close() {
  if (!Active()) return;
  // The handler still sees the rows, and this is the last chance to save: an edit that is pending
  // when it returns is dropped, not posted.
  if (BeforeClose) BeforeClose(*this);
  mState = TDataSetState::dsInactive;
  mEditBuffer = Row();
  mInsertAt = -1;
  BeginFetch();
  Notify(TDataEvent::deClosed);
  if (AfterClose) AfterClose(*this);
}

void SClientDataSet::Refresh() {
  CheckActive();
  const int recNo = RecNo();
  Close();
  Open();
  // The place is kept by row number, not by the row's identity: from row 8 a result of 5 rows
  // leads to row 5. Row 1 needs no move, as Open already stands there.
  if (recNo > 1 && !mVisible.isEmpty()) GoToVisible(std::min(recNo, int(mVisible.size())) - 1, true);
}

// ---- cursor -----------------------------------------------------------------------------

bool SClientDataSet::RowMatches(const Row& row) const {
  if (!mFiltered || !mFilter) return true;
  // The filter asks for values by name, and they come from the row under test, not from the
  // cursor's. found tells it an unknown field from an empty one.
  return mFilter->Matches([this, &row](const QString& name, bool& found) -> Variant {
    TField* f = FindField(name);
    found = f != nullptr;
    if (!f) return VarNull();
    if (f->mKind == TFieldKind::fkLookup) return LookupValue(*f, row);
    return row.values.value(f->mIndex);
  });
}

void SClientDataSet::RebuildVisible() {
  // Built aside: a filter that fails on a row leaves the cursor as it was.
  QVector<int> visible;
  // mVisible holds positions in mRows in rising order. Inserting or removing a row shifts the
  // positions after it, so each such change is followed by a rebuild, and Post relies on the
  // rising order.
  visible.reserve(mRows.size());
  for (int i = 0; i < mRows.size(); ++i)
    if (RowMatches(mRows[i])) visible << i;
  mVisible = std::move(visible);
}

int SClientDataSet::RecordCount() const { return Active() ? int(mVisible.size()) : 0; }

int SClientDataSet::RecNo() const {
  // Counts from 1; 0 means there is no numbered row: closed, empty, or a new record not posted
  // yet.
  if (!Active() || mState == TDataSetState::dsInsert || mCursor < 0) return 0;
  return mCursor + 1;
}

void SClientDataSet::FireScroll() {
  Notify(TDataEvent::deScrolled);
  if (AfterScroll) AfterScroll(*this);
}

void SClientDataSet::CheckBrowse(const char* operation) {
  CheckActive();
  // Moving away saves the pending record. If Post raises, the move does not take place and the
  // record stays in edit.
  if (mState == TDataSetState::dsEdit || mState == TDataSetState::dsInsert) Post();
  Q_UNUSED(operation);
}

// Moves the cursor without checking index, which callers have brought into range. It clears both
// end flags, so First, Last and MoveBy set theirs after the call.
void SClientDataSet::GoToVisible(int index, bool fireScroll) {
  if (BeforeScroll) BeforeScroll(*this);
  mCursor = index;
  mBof = mEof = false;
  if (fireScroll) FireScroll();
}

void SClientDataSet::First() {
  CheckBrowse("First");
  if (mVisible.isEmpty()) {
    mCursor = -1;
    mBof = mEof = true;
    return;
  }
  GoToVisible(0, true);
  mBof = true;
}

void SClientDataSet::Last() {
  CheckBrowse("Last");
  if (mVisible.isEmpty()) {
    mCursor = -1;
    mBof = mEof = true;
    return;
  }
  GoToVisible(int(mVisible.size()) - 1, true);
  mEof = true;
}

void SClientDataSet::Next() { MoveBy(1); }
void SClientDataSet::Prior() { MoveBy(-1); }

int SClientDataSet::MoveBy(int distance) {
  CheckBrowse("MoveBy");
  if (mVisible.isEmpty()) {
    mBof = mEof = true;
    return 0;
  }
  // Even a move by 0 has posted a pending record by now.
  if (distance == 0) return 0;
  int target = mCursor + distance;
  const int last = int(mVisible.size()) - 1;
  bool hitEnd = false, hitStart = false;
  if (target > last) {
    target = last;
    hitEnd = true;
  }
  if (target < 0) {
    target = 0;
    hitStart = true;
  }
  const int moved = target - mCursor;
  // With no real move there are no scroll events: on the last row Next changes nothing but the end
  // flag.
  if (moved != 0) GoToVisible(target, true);
  // Eof comes from trying to pass the last row, not from reaching it. With three rows the second
  // Next stands on row 3 with Eof false and the third sets it, so a loop until Eof visits the last
  // row too.
  mEof = hitEnd;
  mBof = hitStart;
  // The rows really moved, with their sign: from row 2 of 3, MoveBy(5) returns 1.
  return moved;
}

void SClientDataSet::SetRecNo(int recNo) {
  CheckBrowse("RecNo");
  if (recNo < 1 || recNo > mVisible.size()) Fail(QStringLiteral("Número de registro fuera de rango: %1").arg(recNo));
  GoToVisible(recNo - 1, true);
}

// ---- editing -------------------------------------------------------------------------------

void SClientDataSet::Append() { Insert(); }

void SClientDataSet::Insert() {
  CheckActive();
  // A record still in edit is saved before the new one begins; if that raises, it stays in edit.
  if (mState == TDataSetState::dsEdit || mState == TDataSetState::dsInsert) Post();
  mEditBuffer = Row();
  mEditBuffer.id = mNextId++;
  // Each field starts as Null. OnNewRecord runs below with the insert state already set, so it can
  // assign default values.
  mEditBuffer.values.fill(VarNull(), int(mFields.size()));
  // New records go to the end of the rows. The cursor stays where it was, so Cancel returns to
  // that row.
  mInsertAt = int(mRows.size());
  mState = TDataSetState::dsInsert;
  Notify(TDataEvent::deStateChanged);
  if (OnNewRecord) OnNewRecord(*this);
}

void SClientDataSet::Edit() {
  CheckActive();
  if (mState == TDataSetState::dsEdit || mState == TDataSetState::dsInsert) return;
  if (mCursor < 0 || mVisible.isEmpty()) {  // editing an empty table appends, as the platform does
    Insert();
    return;
  }
  // Changes are made on a copy, so Cancel only has to drop it.
  mEditBuffer = mRows[mVisible[mCursor]];
  mState = TDataSetState::dsEdit;
  Notify(TDataEvent::deStateChanged);
}

void SClientDataSet::Post() {
  CheckActive();
  if (mState != TDataSetState::dsEdit && mState != TDataSetState::dsInsert) return;
  // Runs while the record can still be changed, so a handler may fill in required fields before
  // the test below. When that test fails the edit stays open for correction.
  if (BeforePost) BeforePost(*this);
  for (const auto& f : mFields)
    if (f->mKind == TFieldKind::fkData && f->mRequired && VarIsEmptyOrNull(mEditBuffer.values.value(f->mIndex)))
      Fail(QStringLiteral("El campo '%1' debe tener un valor").arg(f->DisplayLabel()));
  // The calculation works on a copy, so an error in its handler leaves the buffer and the stored
  // rows as they were.
  Row row = mEditBuffer;
  CalcRow(row);
  int rowIndex;
  if (mState == TDataSetState::dsInsert) {
    rowIndex = std::clamp(mInsertAt, 0, int(mRows.size()));
    mRows.insert(rowIndex, row);
  } else {
    rowIndex = mVisible[mCursor];
    mRows[rowIndex] = row;
  }
  mState = TDataSetState::dsBrowse;
  mEditBuffer = Row();
  mInsertAt = -1;
  RebuildVisible();
  // Stay on the posted row when the filter lets it through, else on its neighbour.
  int pos = int(mVisible.indexOf(rowIndex));
  if (pos < 0) {
    // Looks for the first visible row after the posted one, or else the last one. With rows 0, 2
    // and 5 visible, hiding row 2 leads to row 5 and hiding row 5 leads to row 2; with nothing
    // left pos ends at -1.
    pos = 0;
    while (pos < mVisible.size() && mVisible[pos] < rowIndex) ++pos;
    if (pos >= mVisible.size()) pos = int(mVisible.size()) - 1;
  }
  mCursor = pos;
  mBof = mEof = mVisible.isEmpty();
  Notify(TDataEvent::deDataSetChanged);
  if (AfterPost) AfterPost(*this);
}

void SClientDataSet::Cancel() {
  // Does nothing outside an edit, which lets EmptyDataSet and AppendRecord call it without a test.
  if (mState != TDataSetState::dsEdit && mState != TDataSetState::dsInsert) return;
  mState = TDataSetState::dsBrowse;
  mEditBuffer = Row();
  mInsertAt = -1;
  Notify(TDataEvent::deDataSetChanged);
}

void SClientDataSet::Delete() {
  CheckActive();
  // A new record is not among the rows yet, so deleting it only drops it, without the delete
  // events.
  if (mState == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (mState == TDataSetState::dsEdit) Cancel();
  if (mCursor < 0 || mVisible.isEmpty()) Fail(QStringLiteral("No hay registros para borrar"));
  if (BeforeDelete) BeforeDelete(*this);
  const int pos = mCursor;
  mRows.removeAt(mVisible[pos]);
  RebuildVisible();
  // The same place now holds the following row. After deleting the last of three, place 2 becomes
  // 1, the new last row.
  mCursor = mVisible.isEmpty() ? -1 : std::min(pos, int(mVisible.size()) - 1);
  mBof = mEof = mVisible.isEmpty();
  Notify(TDataEvent::deDataSetChanged);
  if (AfterDelete) AfterDelete(*this);
  if (!mVisible.isEmpty()) FireScroll();
}

void SClientDataSet::EmptyDataSet() {
  CheckActive();
  Cancel();
  // The rows go all at once, without delete events, and the dataset stays open.
  BeginFetch();
  Notify(TDataEvent::deDataSetChanged);
}

void SClientDataSet::AppendRecord(const VariantArray& values) {
  // Outside the try on purpose of its effect: when posting an earlier pending record raises here,
  // that record is not cancelled.
  Append();
  try {
    int i = 0;
    for (const auto& f : mFields) {
      // Values go to the data fields alone, in the order of the list. Missing values leave fields
      // as the new record set them, and surplus ones are ignored.
      if (f->mKind != TFieldKind::fkData) continue;
      if (i >= values.size()) break;
      f->SetValue(values[i++]);
    }
    Post();
  } catch (...) {
    // Drops the half-filled record, so a failure does not leave the dataset in insert.
    Cancel();
    throw;
  }
}

// ---- filters ----------------------------------------------------------------------------------

void SClientDataSet::SetFilter(const QString& expression) {
  // Parse first: a bad expression leaves the dataset as it was.
  std::shared_ptr<TFilterExpression> parsed;
  if (!expression.trimmed().isEmpty()) {
    try {
      parsed = TFilterExpression::Parse(expression);
    } catch (const EDatabaseError& e) {
      Fail(e.Message());
    }
  }
  // The pending record is saved while the old filter still holds, before the visible rows and the
  // cursor are set anew.
  if (Active() && mFiltered && (mState == TDataSetState::dsEdit || mState == TDataSetState::dsInsert)) Post();
  const QString oldText = mFilterText;
  const std::shared_ptr<TFilterExpression> oldFilter = mFilter;
  // Kept even when the dataset is closed or not filtered; it then takes effect at the next open or
  // when filtering is switched on.
  mFilterText = expression;
  mFilter = parsed;
  if (Active() && mFiltered) {
    try {
      RebuildVisible();
    } catch (...) {  // e.g. a field the table does not have: keep the old filter
      // RebuildVisible changes nothing when it raises, so putting back the text and the filter
      // restores everything.
      mFilterText = oldText;
      mFilter = oldFilter;
      throw;
    }
    // A new filter starts on its first row and does not look for the row that was current.
    mCursor = mVisible.isEmpty() ? -1 : 0;
    mBof = true;
    mEof = mVisible.isEmpty();
    Notify(TDataEvent::deDataSetChanged);
    if (!mVisible.isEmpty()) FireScroll();
  }
}

void SClientDataSet::SetFiltered(bool filtered) {
  if (filtered == mFiltered) return;
  if (Active() && (mState == TDataSetState::dsEdit || mState == TDataSetState::dsInsert)) Post();
  TBookmark keep = Active() ? GetBookmark() : 0;
  // Set before the rebuild, because RowMatches reads it, and turned back below if the filter
  // raises.
  mFiltered = filtered;
  if (!Active()) return;
  try {
    RebuildVisible();
  } catch (...) {
    mFiltered = !filtered;
    throw;
  }
  // Switching the filter on goes to the first match. When it is lifted, the loop below finds the
  // former row again by its identity, as its place has changed.
  mCursor = mVisible.isEmpty() ? -1 : 0;
  if (!filtered && keep) {  // lifting a filter keeps the current row
    for (int i = 0; i < mVisible.size(); ++i)
      if (mRows[mVisible[i]].id == keep) mCursor = i;
  }
  mBof = mCursor <= 0;
  mEof = mVisible.isEmpty();
  Notify(TDataEvent::deDataSetChanged);
  if (!mVisible.isEmpty()) FireScroll();
}

// ---- search ------------------------------------------------------------------------------------

static bool KeyEquals(const Variant& have, const Variant& want, unsigned options) {
  // Two empty values are equal, and an empty one never equals a value.
  if (VarIsEmptyOrNull(have) || VarIsEmptyOrNull(want)) return VarIsEmptyOrNull(have) && VarIsEmptyOrNull(want);
  if (VarIsText(have) || VarIsText(want)) {
    if (!VarIsText(have) || !VarIsText(want)) {
      // A number against a text: compare as numbers when the text is one.
      try {
        // The text "7" matches the number 7, and so does "7.0" if it converts; a text that is no
        // number matches none.
        return VarToDouble(have) == VarToDouble(want);
      } catch (const EVariantError&) {
        return false;
      }
    }
    QString a = have.toString(), b = want.toString();
    // Fixed-width values carry trailing blanks; they do not make a difference.
    while (a.endsWith(QLatin1Char(' '))) a.chop(1);
    while (b.endsWith(QLatin1Char(' '))) b.chop(1);
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Trailing blanks are gone from both by now, so a wanted text of blanks alone is a prefix of
    // every text.
    if (options & loPartialKey) return a.startsWith(b, cs);
    return a.compare(b, cs) == 0;
  }
  try {
    // Compared as reals, so an integer 5 equals a float 5.0 whatever their types.
    return VarToDouble(have) == VarToDouble(want);
  } catch (const EVariantError&) {
    return false;
  }
}

// Goes to the first visible row, from the top, whose key fields all match. When none does the
// cursor stays, though a pending record has been posted by then.
bool SClientDataSet::Locate(const QString& keyFields, const Variant& values, unsigned options) {
  CheckBrowse("Locate");
  QList<int> keys = KeyIndexes(keyFields);
  // For a single key both a bare value and a one-element array are accepted.
  VariantArray want = keys.size() == 1 ? VariantArray{VarIsArray(values) ? VarToArray(values).value(0) : values}
                                       : VarToArray(values);
  if (want.size() != keys.size()) Fail(QStringLiteral("el número de valores no coincide con los campos de búsqueda"));
  for (int i = 0; i < mVisible.size(); ++i) {
    const Row& row = mRows[mVisible[i]];
    bool ok = true;
    for (int k = 0; k < keys.size() && ok; ++k) {
      const TField& f = *mFields[keys[k]];
      // Lookup fields can be searched as well; their value is worked out for each row tested.
      Variant have = f.mKind == TFieldKind::fkLookup ? LookupValue(f, row) : row.values.value(keys[k]);
      ok = KeyEquals(have, want[k], options);
    }
    if (ok) {
      GoToVisible(i, true);
      return true;
    }
  }
  return false;
}

// Finds values without moving the cursor, posting or firing events, so it can be used in the
// middle of another operation. It sees only the visible rows; a closed dataset or no match gives
// Null.
Variant SClientDataSet::Lookup(const QString& keyFields, const Variant& values, const QString& resultFields) const {
  if (!Active()) return VarNull();
  QList<int> keys = KeyIndexes(keyFields);
  VariantArray want = keys.size() == 1 ? VariantArray{VarIsArray(values) ? VarToArray(values).value(0) : values}
                                       : VarToArray(values);
  if (want.size() != keys.size()) Fail(QStringLiteral("el número de valores no coincide con los campos de búsqueda"));
  QList<int> results = KeyIndexes(resultFields);
  for (int i = 0; i < mVisible.size(); ++i) {
    const Row& row = mRows[mVisible[i]];
    bool ok = true;
    // Takes the values as stored, without resolving lookup fields as Locate does, so the names
    // given should be data or calculated fields.
    for (int k = 0; k < keys.size() && ok; ++k) ok = KeyEquals(row.values.value(keys[k]), want[k], loNone);
    if (!ok) continue;
    if (results.size() == 1) return row.values.value(results[0]);
    VariantArray out;
    for (int r : results) out << row.values.value(r);
    return VarFromArray(out);
  }
  return VarNull();
}

// ---- bookmarks -----------------------------------------------------------------------------

TBookmark SClientDataSet::GetBookmark() const {
  // A bookmark is the row's id and not its place, so it still fits after other rows are deleted or
  // filtered. 0 means there was no stored row to mark.
  if (!Active() || mState == TDataSetState::dsInsert || mCursor < 0 || mCursor >= mVisible.size()) return 0;
  return mRows[mVisible[mCursor]].id;
}

// A row hidden by the filter counts as invalid, just as GotoBookmark would not find it.
bool SClientDataSet::BookmarkValid(TBookmark bookmark) const {
  if (!Active() || bookmark == 0) return false;
  for (int i : mVisible)
    if (mRows[i].id == bookmark) return true;
  return false;
}

void SClientDataSet::GotoBookmark(TBookmark bookmark) {
  // Comes before the search, because posting a pending record can change which rows are visible.
  CheckBrowse("GotoBookmark");
  for (int i = 0; i < mVisible.size(); ++i)
    if (mRows[mVisible[i]].id == bookmark) {
      GoToVisible(i, true);
      return;
    }
  Fail(QStringLiteral("Registro no encontrado"));
}

// ---- controls ------------------------------------------------------------------------------

void SClientDataSet::EnableControls() {
  // Calls are counted, so nested pairs work: only the last one notifies, with one event in place
  // of all those held back in between. A call too many does nothing.
  if (mControlsDisabled > 0 && --mControlsDisabled == 0) Notify(TDataEvent::deDataSetChanged);
}

int SClientDataSet::AddObserver(std::function<void(TDataEvent)> observer) {
  // Numbers are not used twice, so an old id cannot remove a later observer.
  const int id = mNextObserver++;
  mObservers.insert(id, std::move(observer));
  return id;
}

void SClientDataSet::RemoveObserver(int id) { mObservers.remove(id); }

void SClientDataSet::Notify(TDataEvent event) {
  if (mControlsDisabled > 0 || mObservers.isEmpty()) return;
  // An observer removed by another during this round is still called once more, from the copy.
  const auto observers = mObservers;  // an observer may remove itself
  for (const auto& o : observers)
    if (o) o(event);
}

}  // namespace quelvo
