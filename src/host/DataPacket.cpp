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
#include <QStringDecoder>
#include <QTime>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

#include "host/ClientDataSet.h"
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

QString DateTimeText(double days, bool dateOnly) {
  const double whole = std::floor(days);
  QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
  qint64 ms = std::llround((days - whole) * 86400000.0);
  if (ms >= 86400000) {
    d = d.addDays(1);
    ms -= 86400000;
  }
  QString text = d.toString(QStringLiteral("yyyyMMdd"));
  if (dateOnly) return text;
  QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
  return text + QLatin1Char('T') + t.toString(QStringLiteral("HH:mm:ss")) +
         QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
}

// "20140131", "20140131T10:11:12000", "20140131T10:11:12", "10:11:12000" (time only).
bool ParseDateTimeText(const QString& text, double& days) {
  static const QDate kEpoch(1899, 12, 30);
  QString s = text.trimmed();
  QString datePart = s, timePart;
  const int tpos = int(s.indexOf(QLatin1Char('T')));
  if (tpos >= 0) {
    datePart = s.left(tpos);
    timePart = s.mid(tpos + 1);
  } else if (s.contains(QLatin1Char(':'))) {
    datePart.clear();
    timePart = s;
  }
  double result = 0;
  if (!datePart.isEmpty()) {
    QDate d = QDate::fromString(datePart, QStringLiteral("yyyyMMdd"));
    if (!d.isValid()) d = QDate::fromString(datePart, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return false;
    result = double(kEpoch.daysTo(d));
  }
  if (!timePart.isEmpty()) {
    QStringList parts = timePart.split(QLatin1Char(':'));
    if (parts.size() < 2) return false;
    bool ok1 = false, ok2 = false, ok3 = true;
    const int h = parts[0].toInt(&ok1);
    const int m = parts[1].toInt(&ok2);
    int sec = 0, msec = 0;
    if (parts.size() > 2) {
      QString sp = parts[2];
      sec = sp.left(2).toInt(&ok3);
      if (sp.size() > 2) {
        QString frac = sp.mid(2);
        if (frac.startsWith(QLatin1Char('.'))) frac = frac.mid(1);
        msec = frac.left(3).leftJustified(3, QLatin1Char('0')).toInt();
      }
    }
    if (!ok1 || !ok2 || !ok3) return false;
    result += (h * 3600000.0 + m * 60000.0 + sec * 1000.0 + msec) / 86400000.0;
  }
  days = result;
  return true;
}

struct PacketField {
  QString name;
  TFieldType type = TFieldType::ftString;
  int size = 0;
  bool required = false;
  bool dateOnly = false;
  bool wide = false;  // memo stored as UTF-16
  bool timeOnly = false;
};

bool ParseType(const QString& fieldtype, const QString& subtype, int width, PacketField& f) {
  const QString t = fieldtype.toLower();
  const QString st = subtype.toLower();
  f.size = 0;
  if (t == QLatin1String("i1") || t == QLatin1String("ui1") || t == QLatin1String("i2") || t == QLatin1String("ui2")) {
    f.type = TFieldType::ftSmallint;
  } else if (t == QLatin1String("i4") || t == QLatin1String("ui4")) {
    f.type = st == QLatin1String("autoinc") ? TFieldType::ftInteger : TFieldType::ftInteger;
  } else if (t == QLatin1String("i8") || t == QLatin1String("ui8")) {
    f.type = TFieldType::ftLargeint;
  } else if (t == QLatin1String("r8") || t == QLatin1String("r4") || t == QLatin1String("fixed") ||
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
    case TFieldType::ftInteger: {
      int v = text.trimmed().toInt(&ok);
      return v;
    }
    case TFieldType::ftLargeint: {
      qint64 v = text.trimmed().toLongLong(&ok);
      return QVariant::fromValue<qint64>(v);
    }
    case TFieldType::ftFloat: {
      QString t = text.trimmed();
      double v = t.toDouble(&ok);
      if (!ok) v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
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

QString ValueText(const TField& f, const Variant& v) {
  switch (f.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
      return QString::number(VarToInt64(v));
    case TFieldType::ftFloat:
      return QString::number(VarToDouble(v), 'g', 17);
    case TFieldType::ftDateTime:
      return DateTimeText(VarToDate(v), false);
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

// Decodes packet bytes: the declared encoding when there is one, else UTF-8,
// else the Windows code page of the suite's installations.
QString DecodePacket(const QByteArray& bytes) {
  const QByteArray head = bytes.left(200).toLower();
  if (head.contains("encoding=")) return QString();  // let the XML reader honour it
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
    if (f->DataType() == TFieldType::ftString || f->DataType() == TFieldType::ftFixedChar)
      w.writeAttribute(QStringLiteral("WIDTH"), QString::number(f->Size() > 0 ? f->Size() : 255));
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
      w.writeAttribute(f->FieldName(), ValueText(*f, v));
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
  QVector<QVector<Variant>> rows;
  bool sawPacket = false, inFields = false, inRows = false;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      const QString tag = r.name().toString().toUpper();
      if (tag == QLatin1String("DATAPACKET")) sawPacket = true;
      else if (tag == QLatin1String("FIELDS")) inFields = true;
      else if (tag == QLatin1String("ROWDATA")) inRows = true;
      else if (tag == QLatin1String("FIELD") && inFields) {
        PacketField f;
        const auto a = r.attributes();
        f.name = a.value(QStringLiteral("attrname")).toString();
        if (f.name.isEmpty()) Fail(QStringLiteral("Paquete de datos inválido: un campo no tiene nombre"));
        QString width;
        QString subtype;
        for (const QXmlStreamAttribute& at : a) {
          const QString n = at.name().toString();
          if (n.compare(QLatin1String("WIDTH"), Qt::CaseInsensitive) == 0) width = at.value().toString();
          else if (n.compare(QLatin1String("SUBTYPE"), Qt::CaseInsensitive) == 0) subtype = at.value().toString();
          else if (n.compare(QLatin1String("required"), Qt::CaseInsensitive) == 0)
            f.required = at.value().toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        }
        const QString type = a.value(QStringLiteral("fieldtype")).toString();
        if (!ParseType(type, subtype, width.toInt(), f))
          Fail(QStringLiteral("Paquete de datos inválido: tipo '%1' desconocido en el campo '%2'").arg(type, f.name));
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
          int idx = -1;
          for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(n, Qt::CaseInsensitive) == 0) idx = i;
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

  // Nothing has changed so far: a bad packet leaves the dataset as it was.
  if (Active()) Close();
  TServerResult result;
  for (const PacketField& pf : fields) {
    TServerField sf;
    sf.name = pf.name;
    sf.type = pf.type;
    sf.size = pf.size;
    result.fields << sf;
  }
  result.rows = rows;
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
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    Fail(QStringLiteral("No se pudo leer el archivo %1: %2").arg(fileName, file.errorString()));
  const QByteArray bytes = file.readAll();
  QString text = DecodePacket(bytes);
  if (text.isNull()) {
    // A declared encoding: decode by it.
    const QByteArray head = bytes.left(200).toLower();
    int e = int(head.indexOf("encoding="));
    QByteArray enc;
    if (e >= 0) {
      int q1 = e + 9;
      char quote = head.at(q1);
      int q2 = int(head.indexOf(quote, q1 + 1));
      enc = bytes.mid(q1 + 1, q2 - q1 - 1);
    }
    QStringDecoder named(enc.constData());
    text = named.isValid() ? named.decode(bytes) : QString::fromUtf8(bytes);
    // The declaration no longer matches the decoded text; drop it.
    const qsizetype end = text.indexOf(QLatin1String("?>"));
    if (text.startsWith(QLatin1String("<?xml")) && end > 0) text = text.mid(end + 2);
  }
  SetXMLData(text);
}

}  // namespace quelvo
