// Client datasets saved and loaded as XML data packets:
//
//   <?xml version="1.0" standalone="yes"?>
//   <DATAPACKET Version="2.0">
//     <METADATA><FIELDS>
//       <FIELD attrname="COD_EMPL" fieldtype="r8"/>
//       <FIELD attrname="NOM_EMPL" fieldtype="string" WIDTH="40"/>
//       <FIELD attrname="TIP_DATO" fieldtype="string" WIDTH="1" SUBTYPE="FixedChar"/>
//       <FIELD attrname="CUE_REPT" fieldtype="bin.hex" SUBTYPE="Text" WIDTH="8"/>
//     </FIELDS><PARAMS/></METADATA>
//     <ROWDATA><ROW COD_EMPL="7" NOM_EMPL="ANA" .../></ROWDATA>
//   </DATAPACKET>
//
// A null value is an absent attribute. Dates are written "yyyymmdd", date-times
// "yyyymmddThh:nn:sszzz"; memos and blobs are base64 (memo text as UTF-8 for
// "Text", UTF-16LE for "WideText"). Packets saved by the suite on Windows carry
// no encoding declaration and 8-bit text in the Windows code page; they are
// read as such when they are not valid UTF-8.
#include <QDate>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QTime>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QRegularExpression>
#include <limits>
#include <cmath>

#include "host/ClientDataSet.h"
#include "util/BoundedRead.h"
#include "util/Errors.h"
#include "util/WholeFile.h"

namespace quelvo {

namespace {

QString TypeName(TFieldType t) {
  switch (t) {
    case TFieldType::ftSmallint: return QStringLiteral("i2");
    case TFieldType::ftInteger: return QStringLiteral("i4");
    case TFieldType::ftLargeint: return QStringLiteral("i8");
    case TFieldType::ftFloat: return QStringLiteral("r8");
    case TFieldType::ftDateTime: return QStringLiteral("dateTime");
    case TFieldType::ftString:
    case TFieldType::ftFixedChar: return QStringLiteral("string");
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: return QStringLiteral("bin.hex");
    case TFieldType::ftBoolean: return QStringLiteral("boolean");
  }
  return QStringLiteral("string");
}

// Days of the first and the day after the last date a packet can carry
// (1 January 0001 to 31 December 9999).
constexpr double kFirstPacketDay = -693593.0;
constexpr double kEndPacketDay = 2958466.0;

// The text of a date-time, or a null text when the value lies outside the
// dates a packet can carry (such a value could be written but never read).
QString DateTimeText(double days, bool dateOnly) {
  if (!std::isfinite(days) || days < kFirstPacketDay || days >= kEndPacketDay) return QString();
  const double whole = std::floor(days);
  QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
  qint64 ms = std::llround((days - whole) * 86400000.0);
  if (ms >= 86400000) {
    d = d.addDays(1);
    ms -= 86400000;
  }
  if (!d.isValid() || d.year() < 1 || d.year() > 9999) return QString();
  QString text = d.toString(QStringLiteral("yyyyMMdd"));
  if (dateOnly) return text;
  QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
  return text + QLatin1Char('T') + t.toString(QStringLiteral("HH:mm:ss")) +
         QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
}

// "20140131", "20140131T10:11:12000", "20140131T10:11:12", "10:11:12000"
// (time only), "2014-01-31". Every part must lie in its range: an hour of
// 2147483647 is a damaged value, not a date far in the future.
bool ParseDateTimeText(const QString& text, double& days) {
  static const QDate kEpoch(1899, 12, 30);
  // hours:minutes[:seconds[[.]fraction]]; the fraction's first three digits
  // are the milliseconds.
  static const QRegularExpression timeForm(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.?(\\d{1,9}))?)?$"));
  QString s = text.trimmed();
  QString datePart = s, timePart;
  const int tpos = int(s.indexOf(QLatin1Char('T')));
  if (tpos >= 0) {
    datePart = s.left(tpos);
    timePart = s.mid(tpos + 1);
    if (datePart.isEmpty() || timePart.isEmpty()) return false;
  } else if (s.contains(QLatin1Char(':'))) {
    datePart.clear();
    timePart = s;
  }
  if (datePart.isEmpty() && timePart.isEmpty()) return false;
  double result = 0;
  if (!datePart.isEmpty()) {
    QDate d = QDate::fromString(datePart, QStringLiteral("yyyyMMdd"));
    if (!d.isValid()) d = QDate::fromString(datePart, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) return false;
    result = double(kEpoch.daysTo(d));
  }
  if (!timePart.isEmpty()) {
    const QRegularExpressionMatch m = timeForm.match(timePart);
    if (!m.hasMatch()) return false;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    const int sec = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const int msec = m.captured(4).isEmpty() ? 0 : m.captured(4).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    if (h > 23 || min > 59 || sec > 59) return false;
    result += (h * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / 86400000.0;
  }
  days = result;
  return true;
}

// The widest text field a packet may declare, in characters.
constexpr int kMaxPacketWidth = 32767;

// The largest packet file that is read.
constexpr qint64 kMaxPacketBytes = qint64(128) << 20;

struct PacketField {
  QString name;
  TFieldType type = TFieldType::ftString;
  int size = 0;
  bool required = false;
  bool dateOnly = false;
  bool wide = false;  // memo stored as UTF-16
  bool timeOnly = false;
  qint64 minimum = 0, maximum = 0;  // the range of an integer type
};

bool ParseType(const QString& fieldtype, const QString& subtype, int width, PacketField& f) {
  const QString t = fieldtype.toLower();
  const QString st = subtype.toLower();
  f.size = 0;
  // Each integer type holds only its own range: a value outside it is a
  // damaged packet, never a number cut to fit.
  struct IntegerType {
    const char* name;
    TFieldType type;
    qint64 minimum, maximum;
  };
  static const IntegerType kIntegers[] = {
      {"i1", TFieldType::ftSmallint, -128, 127},
      {"ui1", TFieldType::ftSmallint, 0, 255},
      {"i2", TFieldType::ftSmallint, -32768, 32767},
      {"ui2", TFieldType::ftInteger, 0, 65535},  // wider than a 16-bit field

      {"i4", TFieldType::ftInteger, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()},
      {"ui4", TFieldType::ftLargeint, 0, std::numeric_limits<quint32>::max()},
      {"i8", TFieldType::ftLargeint, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()},
      {"ui8", TFieldType::ftLargeint, 0, std::numeric_limits<qint64>::max()},
  };
  for (const IntegerType& it : kIntegers) {
    if (t == QLatin1String(it.name)) {
      f.type = it.type;
      f.minimum = it.minimum;
      f.maximum = it.maximum;
      return true;
    }
  }
  if (t == QLatin1String("r8") || t == QLatin1String("r4") || t == QLatin1String("fixed") ||
      t == QLatin1String("fixedfmt") || t == QLatin1String("bcd")) {
    f.type = TFieldType::ftFloat;
  } else if (t == QLatin1String("datetime") || t == QLatin1String("sqldatetime")) {
    f.type = TFieldType::ftDateTime;
  } else if (t == QLatin1String("date")) {
    f.type = TFieldType::ftDateTime;
    f.dateOnly = true;
  } else if (t == QLatin1String("time")) {
    f.type = TFieldType::ftDateTime;
    f.timeOnly = true;
  } else if (t == QLatin1String("boolean")) {
    f.type = TFieldType::ftBoolean;
  } else if (t == QLatin1String("string") || t == QLatin1String("string.uni")) {
    f.type = st == QLatin1String("fixedchar") || st == QLatin1String("fixedwidechar") ? TFieldType::ftFixedChar
                                                                                       : TFieldType::ftString;
    f.size = t == QLatin1String("string.uni") ? width / 2 : width;
  } else if (t == QLatin1String("bin.hex")) {
    if (st == QLatin1String("text") || st == QLatin1String("widetext") || st == QLatin1String("fmtmemo")) {
      f.type = TFieldType::ftMemo;
      f.wide = st == QLatin1String("widetext");
    } else {
      f.type = TFieldType::ftBlob;
    }
  } else {
    return false;
  }
  return true;
}

Variant ParseValue(const PacketField& f, const QString& text, bool& ok) {
  ok = true;
  switch (f.type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
      const qint64 v = text.trimmed().toLongLong(&ok);
      ok = ok && v >= f.minimum && v <= f.maximum;
      if (f.type == TFieldType::ftLargeint) return QVariant::fromValue<qint64>(v);
      return int(ok ? v : 0);
    }
    case TFieldType::ftFloat: {
      QString t = text.trimmed();
      double v = t.toDouble(&ok);
      if (!ok) v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
      ok = ok && std::isfinite(v);  // a packet carries no infinity or NaN
      return v;
    }
    case TFieldType::ftDateTime: {
      double days = 0;
      ok = ParseDateTimeText(text, days);
      return VarFromDate(days);
    }
    case TFieldType::ftBoolean: {
      QString t = text.trimmed().toUpper();
      if (t == QLatin1String("TRUE") || t == QLatin1String("1")) return true;
      if (t == QLatin1String("FALSE") || t == QLatin1String("0")) return false;
      ok = false;
      return false;
    }
    case TFieldType::ftString:
      return text;
    case TFieldType::ftFixedChar:
      return f.size > 0 && text.size() < f.size ? text.leftJustified(f.size, QLatin1Char(' ')) : text;
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: {
      auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      QByteArray bytes;
      if (decoded) bytes = *decoded;
      else bytes = text.toUtf8();  // a hand-written packet may carry the text itself
      if (f.type == TFieldType::ftBlob) return bytes;
      if (!decoded) return text;
      if (f.wide) return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      QString s = utf8.decode(bytes);
      if (utf8.hasError()) s = QStringDecoder(QStringDecoder::System).decode(bytes);
      return s;
    }
  }
  return text;
}

// The text of a value as a packet stores it; ok is false for a value that a
// packet cannot carry (a date outside the years 1 to 9999, an infinite number).
QString ValueText(const TField& f, const Variant& v, bool& ok) {
  ok = true;
  switch (f.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
      return QString::number(VarToInt64(v));
    case TFieldType::ftFloat: {
      const double d = VarToDouble(v);
      ok = std::isfinite(d);
      return QString::number(d, 'g', 17);
    }
    case TFieldType::ftDateTime: {
      const QString text = DateTimeText(VarToDate(v), false);
      ok = !text.isNull();
      return text;
    }
    case TFieldType::ftBoolean:
      return VarToBool(v) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
      return VarToStr(v);
    case TFieldType::ftMemo:
      return QString::fromLatin1(VarToStr(v).toUtf8().toBase64());
    case TFieldType::ftBlob:
      return QString::fromLatin1(v.toByteArray().toBase64());
  }
  return VarToStr(v);
}

// The text of packet bytes: decoded by the encoding the XML declaration
// names when there is one (UTF-8 when the name is unknown; the declaration is
// then dropped, as it no longer matches the decoded text), else as UTF-8,
// else in the Windows code page of the suite's installations, in which
// packets saved by the suite on Windows carry their 8-bit text.
QString PacketText(const QByteArray& bytes) {
  static const QRegularExpression declared(QStringLiteral("encoding\\s*=\\s*([\"'])([A-Za-z0-9._:-]{1,40})\\1"),
                                           QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = declared.match(QString::fromLatin1(bytes.left(200)));
  if (m.hasMatch()) {
    QStringDecoder named(m.captured(2).toLatin1().constData());
    QString text = named.isValid() ? named.decode(bytes) : QString::fromUtf8(bytes);
    const qsizetype end = text.indexOf(QLatin1String("?>"));
    if (text.startsWith(QLatin1String("<?xml")) && end > 0) text = text.mid(end + 2);
    return text;
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8.decode(bytes);
  if (!utf8.hasError()) return s;
  QStringDecoder cp1252("windows-1252");
  if (cp1252.isValid()) return cp1252.decode(bytes);
  return QString::fromLatin1(bytes);
}

}  // namespace

QString SClientDataSet::XMLData() const {
  CheckActive();
  QString out;
  QXmlStreamWriter w(&out);
  w.writeStartDocument(QStringLiteral("1.0"), true);
  w.writeStartElement(QStringLiteral("DATAPACKET"));
  w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
  w.writeStartElement(QStringLiteral("METADATA"));
  w.writeStartElement(QStringLiteral("FIELDS"));
  QList<const TField*> stored;
  for (const auto& f : mFields) {
    if (f->FieldKind() != TFieldKind::fkData) continue;  // calculated and lookup values are not stored
    stored << f.get();
    w.writeEmptyElement(QStringLiteral("FIELD"));
    w.writeAttribute(QStringLiteral("attrname"), f->FieldName());
    w.writeAttribute(QStringLiteral("fieldtype"), TypeName(f->DataType()));
    if (f->Required()) w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    // A text of no stated width is written 255 wide; a fixed-width one keeps
    // its own width, none included: 255 would pad its values on the next load.
    if (f->DataType() == TFieldType::ftString)
      w.writeAttribute(QStringLiteral("WIDTH"), QString::number(f->Size() > 0 ? f->Size() : 255));
    if (f->DataType() == TFieldType::ftFixedChar && f->Size() > 0)
      w.writeAttribute(QStringLiteral("WIDTH"), QString::number(f->Size()));
    if (f->DataType() == TFieldType::ftFixedChar) w.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("FixedChar"));
    if (f->DataType() == TFieldType::ftMemo) {
      w.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Text"));
      w.writeAttribute(QStringLiteral("WIDTH"), QStringLiteral("8"));
    }
    if (f->DataType() == TFieldType::ftBlob) {
      w.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Binary"));
      w.writeAttribute(QStringLiteral("WIDTH"), QStringLiteral("8"));
    }
  }
  w.writeEndElement();  // FIELDS
  w.writeEmptyElement(QStringLiteral("PARAMS"));
  w.writeEndElement();  // METADATA
  w.writeStartElement(QStringLiteral("ROWDATA"));
  for (const Row& row : mRows) {
    w.writeEmptyElement(QStringLiteral("ROW"));
    for (const TField* f : stored) {
      const Variant& v = row.values.value(f->Index());
      if (VarIsEmptyOrNull(v)) continue;
      bool ok = true;
      const QString text = ValueText(*f, v, ok);
      // Written as it stands, such a value would make a packet that never
      // loads again.
      if (!ok)
        Fail(QStringLiteral("El valor del campo '%1' no se puede guardar en un paquete de datos: %2")
                 .arg(f->FieldName(), VarToStr(v)));
      w.writeAttribute(f->FieldName(), text);
    }
  }
  w.writeEndElement();  // ROWDATA
  w.writeEndElement();  // DATAPACKET
  w.writeEndDocument();
  return out;
}

void SClientDataSet::SetXMLData(const QString& xml) {
  QXmlStreamReader r(xml);
  QVector<PacketField> fields;
  QHash<QString, int> fieldIndex;  // case-folded name -> index in fields
  QVector<QVector<Variant>> rows;
  // The field list comes once, before the rows: every row is as wide as the
  // list, and a list that grew after a row would leave that row too short.
  bool sawPacket = false, inFields = false, inRows = false, sawFields = false, sawRows = false;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      const QString tag = r.name().toString().toUpper();
      if (tag == QLatin1String("DATAPACKET")) {
        sawPacket = true;
      } else if (tag == QLatin1String("FIELDS")) {
        if (sawFields) Fail(QStringLiteral("Paquete de datos inválido: tiene más de una lista de campos"));
        if (sawRows) Fail(QStringLiteral("Paquete de datos inválido: la lista de campos está después de las filas"));
        inFields = sawFields = true;
      } else if (tag == QLatin1String("ROWDATA")) {
        inRows = sawRows = true;
      } else if (tag == QLatin1String("FIELD") && inFields) {
        PacketField f;
        const auto a = r.attributes();
        f.name = a.value(QStringLiteral("attrname")).toString();
        if (f.name.isEmpty()) Fail(QStringLiteral("Paquete de datos inválido: un campo no tiene nombre"));
        if (fieldIndex.contains(f.name.toCaseFolded()))
          Fail(QStringLiteral("Paquete de datos inválido: el campo '%1' está repetido").arg(f.name));
        QString width;
        QString subtype;
        for (const QXmlStreamAttribute& at : a) {
          const QString n = at.name().toString();
          if (n.compare(QLatin1String("WIDTH"), Qt::CaseInsensitive) == 0) width = at.value().toString();
          else if (n.compare(QLatin1String("SUBTYPE"), Qt::CaseInsensitive) == 0) subtype = at.value().toString();
          else if (n.compare(QLatin1String("required"), Qt::CaseInsensitive) == 0)
            f.required = at.value().toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        }
        bool widthOk = true;
        const int widthValue = width.isEmpty() ? 0 : width.trimmed().toInt(&widthOk);
        if (!widthOk || widthValue < 0 || widthValue > kMaxPacketWidth)
          Fail(QStringLiteral("Paquete de datos inválido: ancho '%1' del campo '%2'").arg(width, f.name));
        const QString type = a.value(QStringLiteral("fieldtype")).toString();
        if (!ParseType(type, subtype, widthValue, f))
          Fail(QStringLiteral("Paquete de datos inválido: tipo '%1' desconocido en el campo '%2'").arg(type, f.name));
        fieldIndex.insert(f.name.toCaseFolded(), int(fields.size()));
        fields << f;
      } else if (tag == QLatin1String("ROW") && inRows) {
        const auto a = r.attributes();
        int rowState = 0;
        QVector<Variant> values(fields.size(), VarNull());
        QVector<bool> present(fields.size(), false);
        for (const QXmlStreamAttribute& at : a) {
          const QString n = at.name().toString();
          if (n.compare(QLatin1String("RowState"), Qt::CaseInsensitive) == 0) {
            rowState = at.value().toInt();
            continue;
          }
          const int idx = fieldIndex.value(n.toCaseFolded(), -1);
          if (idx < 0) continue;
          bool ok = true;
          values[idx] = ParseValue(fields[idx], at.value().toString(), ok);
          present[idx] = true;
          if (!ok)
            Fail(QStringLiteral("Paquete de datos inválido: valor '%1' del campo '%2'")
                     .arg(at.value().toString(), fields[idx].name));
        }
        // Change-log rows: a modification (8) updates the row before it; a
        // deleted row (2) is left out.
        if ((rowState & 8) && !rows.isEmpty()) {
          for (int i = 0; i < fields.size(); ++i)
            if (present[i]) rows.last()[i] = values[i];
        } else if (!(rowState & 2)) {
          rows << values;
        }
      }
    } else if (r.isEndElement()) {
      const QString tag = r.name().toString().toUpper();
      if (tag == QLatin1String("FIELDS")) inFields = false;
      else if (tag == QLatin1String("ROWDATA")) inRows = false;
    }
  }
  if (r.hasError()) Fail(QStringLiteral("Paquete de datos inválido: %1 (línea %2)").arg(r.errorString()).arg(r.lineNumber()));
  if (!sawPacket) Fail(QStringLiteral("Paquete de datos inválido: falta DATAPACKET"));

  TServerResult result;
  for (const PacketField& pf : fields) {
    TServerField sf;
    sf.name = pf.name;
    sf.type = pf.type;
    sf.size = pf.size;
    result.fields << sf;
  }
  result.rows = std::move(rows);
  // A dataset with its own field list takes only a packet that holds each of
  // its data fields.
  if (mDefinedFields)
    for (const auto& f : mFields)
      if (f->FieldKind() == TFieldKind::fkData && result.FieldIndex(f->FieldName()) < 0)
        Fail(QStringLiteral("Paquete de datos inválido: falta el campo '%1'").arg(f->FieldName()));

  // Nothing has changed so far: a bad packet leaves the dataset as it was.
  if (Active()) Close();
  const bool hadList = mDefinedFields;
  OpenWithResult(result);
  if (!hadList) {
    for (const PacketField& pf : fields)
      if (pf.required)
        if (TField* f = FindField(pf.name)) f->SetRequired(true);
  }
}

void SClientDataSet::SaveToFile(const QString& fileName) const {
  const QByteArray bytes = XMLData().toUtf8();
  try {
    WriteFileWhole(fileName, bytes);
  } catch (const EFileError& e) {
    Fail(e.Message());
  }
}

void SClientDataSet::LoadFromFile(const QString& fileName) {
  QByteArray bytes;
  try {
    bytes = ReadRegularFile(fileName, kMaxPacketBytes);
  } catch (const EFileError& e) {
    Fail(e.Message());
  }
  SetXMLData(PacketText(bytes));
}

}  // namespace quelvo
