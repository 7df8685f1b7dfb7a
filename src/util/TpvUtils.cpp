#include "util/TpvUtils.h"

#include <QObject>

#include "util/Masks.h"

namespace quelvo {

namespace {
QString Two(int n) { return RellenarCeros(QString::number(n), 2); }
}  // namespace

QString TextoFechaHora(TDateTime valor, bool separadores, bool conFecha) {
  TDateTimeParts p = DecodeDateTime(valor);
  QString texto;
  if (conFecha) {
    texto += QString::number(p.year);
    if (separadores) texto += '-';
    texto += Two(p.month);
    if (separadores) texto += '-';
    texto += Two(p.day);
  }
  if (!texto.isEmpty() && separadores) texto += ' ';
  texto += Two(p.hour);
  if (separadores) texto += ':';
  texto += Two(p.minute);
  if (separadores) texto += ':';
  texto += Two(p.second);
  return texto;
}

QString TiempoTranscurrido(TDateTime inicio, TDateTime fin) {
  TDateTime d = fin - inicio;
  if (d == 0) return QString();
  TDateTimeParts p = DecodeDateTime(d);
  return QString::number(p.hour) + ':' + Two(p.minute) + ':' + Two(p.second);
}

QString RellenarCeros(const QString& texto, int longitud) {
  if (texto.size() >= longitud) return texto;
  return QString(longitud - texto.size(), '0') + texto;
}

QString RellenarIzquierda(const QString& texto, int longitud, QChar relleno) {
  if (longitud <= 0) return QString();
  return (QString(longitud, relleno) + texto).right(longitud);
}

QString RecortarTexto(const QString& texto, int maximo) {
  if (texto.size() <= maximo) return texto;
  if (maximo <= 0) return QString();
  if (maximo < 3) return texto.left(maximo);
  QString cabeza = texto.left(maximo - 3);
  if (!cabeza.isEmpty() && cabeza.back().isHighSurrogate()) cabeza.chop(1);
  return cabeza + QStringLiteral("...");
}

QString RecortarTextoLog(const QString& texto) { return RecortarTexto(texto, kLongitudMaximaLog); }

bool EsVacio(const Variant& valor) {
  if (VarIsEmptyOrNull(valor)) return true;
  if (valor.metaType().flags() & QMetaType::PointerToQObject) return valor.value<QObject*>() == nullptr;
  return false;
}

int LongitudArreglo(const Variant& valor) {
  if (VarIsEmptyOrNull(valor)) return 0;
  switch (valor.metaType().id()) {
    case QMetaType::QVariantList:
      return static_cast<int>(valor.toList().size());
    case QMetaType::QByteArray:
      return static_cast<int>(valor.toByteArray().size());
    case QMetaType::QStringList:
      return static_cast<int>(valor.toStringList().size());
    default:
      return 0;
  }
}

bool TieneElementos(const Variant& valor) { return LongitudArreglo(valor) > 0; }

bool TextoEnLista(const QString& texto, const QStringList& lista) {
  const QString buscado = TrimText(texto);
  for (const QString& elemento : lista)
    if (TrimText(elemento).compare(buscado, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace quelvo
