#pragma once
// Small shared operations on texts, date-times and variants. None keeps
// state; all run on the caller's thread.
#include <QString>
#include <QStringList>

#include "util/DateTime.h"
#include "util/Variant.h"

namespace quelvo {

// Longest text the database error log keeps (longer texts are cut with
// RecortarTexto, the last three characters becoming "...").
constexpr int kLongitudMaximaLog = 4000;

// Date and time as text. With the date: year, month and day (separated by
// "-" when `separadores`); then the time, always: hours, minutes and seconds
// as two digits each (":" between them when `separadores`, and a blank before
// them when there is a date before and `separadores`). Milliseconds are
// dropped, never rounded up into the seconds.
//   (5 Mar 2024 08:07:06) -> "2024-03-05 08:07:06", "08:07:06", "20240305080706"
QString TextoFechaHora(TDateTime valor, bool separadores, bool conFecha);

// The time of day of (fin - inicio), whole days dropped: "h:mm:ss" with the
// hours unpadded; an empty text when both are equal. 10:00 -> 11:02:03 gives
// "1:02:03"; 26 hours give "2:00:00".
QString TiempoTranscurrido(TDateTime inicio, TDateTime fin);

// The text preceded by "0"s up to the length; a longer text is unchanged.
QString RellenarCeros(const QString& texto, int longitud);

// The fill character `longitud` times followed by the text, of which only
// the last `longitud` characters remain ("12345", 3, '0' -> "345"); a length
// of 0 or less gives an empty text.
QString RellenarIzquierda(const QString& texto, int longitud, QChar relleno);

// A text longer than `maximo` is cut to `maximo` characters, the last three
// replaced by "..."; a shorter one is returned as it is. Below 3 the text is
// only cut (there is no room for the dots). A cut never leaves half of a
// surrogate pair behind.
QString RecortarTexto(const QString& texto, int maximo);

// RecortarTexto(texto, 4000): the form texts take on their way to the
// database error log.
QString RecortarTextoLog(const QString& texto);

// Empty, Null, or a clear object reference.
bool EsVacio(const Variant& valor);

// Element count of an array value (a variant array or a byte array); 0 for
// Empty, Null and anything that is not an array.
int LongitudArreglo(const Variant& valor);
bool TieneElementos(const Variant& valor);

// Whether the list holds the text, both trimmed of blanks and control
// characters, compared without regard to letter case.
bool TextoEnLista(const QString& texto, const QStringList& lista);

}  // namespace quelvo
