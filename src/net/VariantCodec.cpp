/*
 * Translates values between the program's Variant and the protobuf messages red::Valor and
 * red::Parametro, in both directions. Encode tests for empty, null and date first and then picks a
 * field of the message by metatype; Decode switches on the field that is set and rebuilds the
 * value. Both recurse for arrays, and the parameter functions use them for the values they carry.
 * Nothing is kept between calls.
 */
#include "net/VariantCodec.h"

namespace quelvo::net {

// Empty, null and date are tested before the metatype switch, which has no case for them: past
// these tests a value of an unlisted kind is written as text.
void Encode(const Variant& value, red::Valor* out) {
  if (VarIsEmpty(value)) {
    out->set_vacio(true);
    return;
  }
  if (VarIsNull(value)) {
    out->set_nulo(true);
    return;
  }
  if (VarIsDate(value)) {
    out->set_fecha(VarToDate(value));
    return;
  }
  switch (value.metaType().id()) {
    case QMetaType::Bool: out->set_booleano(value.toBool()); return;
    // The kinds below one int share entero16, which Decode hands back as a short.
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char: out->set_entero16(value.toInt()); return;
    case QMetaType::Int: out->set_entero32(value.toInt()); return;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: out->set_entero64(value.toLongLong()); return;
    case QMetaType::Float:
    case QMetaType::Double: out->set_real(value.toDouble()); return;
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      // The length is passed explicitly, so zero bytes inside the data are kept.
      out->set_binario(bytes.constData(), size_t(bytes.size()));
      return;
    }
    case QMetaType::QVariantList: {
      // Taking the mutable field selects the array even when the list has no items, so an empty
      // list comes back as an empty array and not as an empty value.
      red::Arreglo* array = out->mutable_arreglo();
      for (const Variant& item : value.toList()) Encode(item, array->add_elementos());
      return;
    }
    default: out->set_texto(value.toString().toStdString()); return;
  }
}

Variant Decode(const red::Valor& value) {
  switch (value.tipo_case()) {
    case red::Valor::kNulo: return VarNull();
    case red::Valor::kBooleano: return Variant(value.booleano());
    // Protobuf has no 16-bit integer; without the cast the Variant would hold an int and encode as
    // entero32 the next time.
    case red::Valor::kEntero16: return Variant(static_cast<short>(value.entero16()));
    case red::Valor::kEntero32: return Variant(static_cast<int>(value.entero32()));
    case red::Valor::kEntero64: return Variant(static_cast<qlonglong>(value.entero64()));
    case red::Valor::kReal: return Variant(value.real());
    case red::Valor::kTexto: return Variant(QString::fromStdString(value.texto()));
    case red::Valor::kBinario: return Variant(QByteArray(value.binario().data(), qsizetype(value.binario().size())));
    case red::Valor::kFecha: return VarFromDate(value.fecha());
    case red::Valor::kArreglo: {
      VariantArray items;
      items.reserve(value.arreglo().elementos_size());
      for (const red::Valor& item : value.arreglo().elementos()) items << Decode(item);
      return VarFromArray(items);
    }
    case red::Valor::kVacio:
    // A message with no field set reads as an empty value, the same as vacio.
    case red::Valor::TIPO_NOT_SET: break;
  }
  return VarEmpty();
}

void EncodeParams(const TServerParams& params, google::protobuf::RepeatedPtrField<red::Parametro>* out) {
  for (const TServerParam& p : params) {
    // Appends to whatever out already holds; the order of the parameters is kept.
    red::Parametro* m = out->Add();
    m->set_nombre(p.name.toStdString());
    Encode(p.value, m->mutable_valor());
    m->set_tipo(static_cast<int>(p.type));
  }
}

TServerParams DecodeParams(const google::protobuf::RepeatedPtrField<red::Parametro>& params) {
  TServerParams out;
  out.reserve(params.size());
  for (const red::Parametro& m : params) {
    TServerParam p;
    p.name = QString::fromStdString(m.nombre());
    p.value = Decode(m.valor());
    const int type = m.tipo();
    // The type arrives as a plain integer, so it is checked before the cast: -1, or a number above
    // ftBoolean, becomes ftString.
    p.type = type >= 0 && type <= static_cast<int>(TFieldType::ftBoolean) ? static_cast<TFieldType>(type)
                                                                          : TFieldType::ftString;
    out << p;
  }
  return out;
}

size_t EncodedSize(const red::Valor& value) { return value.ByteSizeLong(); }

}  // namespace quelvo::net
