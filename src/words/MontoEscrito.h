#pragma once
// Amounts and numbers in Spanish words, in the upper-case form of legal
// documents and cheques: "DOS MILLONES QUINIENTOS MIL PESOS CON SETENTA Y
// CINCO CENTAVOS  MCTE *****".
//
// The currency words (unit, cents, closing word, cents format) come from the
// company row (GN_EMPRE) or from the settings file (section "MONTO" or
// "MONTO" + the wording country). They and the wording country are the run's
// state (util/RunContext.h): they persist between calls of the same run until
// LimpiarEstadoMonto(), and runs in other threads have their own.
#include <QString>
#include <cstdint>
#include <functional>

#include "util/Variant.h"

namespace quelvo {

struct TTextosMonto {
  QString Unidades;        // unit name (plural), GN_EMPRE.UNI_DADS, key "unidades"
  QString Centavos;        // cents name, CEN_TAVO, key "Centavos"
  QString Terminal;        // closing word, TER_MINA, key "terminal"
  QString FormatoCentavo;  // cents format, FOR_CTVO, key "formato_centavo"

  // "PESOS", "CENTAVOS", "MCTE", "$U".
  static TTextosMonto PorDefecto();
};

// The dataset through which the company form reads the company row.
//
// TConsultaMonto is called with a statement text: it closes the caller's
// dataset, gives it that statement, opens it, and returns a reader of the
// current row's fields by name. The reader returns Null for a null value (and
// for every field when the result has no rows) and raises when the result has
// no field of that name. Any exception from either is taken as "the company
// row cannot be read". A host dataset fits in a few lines:
//   [&qry](const QString& sql) { qry.Close(); qry.SetCommandText(sql); qry.Open();
//                                return [&qry](const QString& f) { return qry.FieldByName(f).Value(); }; }
using TLectorCampo = std::function<Variant(const QString& campo)>;
using TConsultaMonto = std::function<TLectorCampo(const QString& sentencia)>;

// The amount in words with the currency words of the settings file.
QString EscribirMonto(double pMonto);
// The amount in words with the currency words of company pCodEmpresa, read
// through pConsulta (the settings file when that fails).
QString EscribirMonto(int pCodEmpresa, const TConsultaMonto& pConsulta, double pMonto);
// The amount in words with the given currency words (no refresh, no state).
QString EscribirMontoConTextos(const TTextosMonto& pTextos, double pMonto);

// The words of a whole number given as up to 15 decimal digits; a non-empty
// result ends in a blank and "0" gives "". Raises EConvertError for a text
// that is not such a number.
QString EscribirNumero(const QString& pStNumero);
// The words of a year of one to four digits ("DOS MIL VEINTIUNO ").
QString EscribirAnio(const QString& pStAnio);

// Refreshes the currency words: from the company row when pConsulta is given
// and the row can be read, otherwise from the settings file when it exists;
// otherwise the words of the previous refresh stay.
void CargarTextosMonto(int pCodEmpresa, const TConsultaMonto& pConsulta);
// The currency words in force (empty before the first successful refresh).
TTextosMonto TextosMonto();

// The wording country (the company's PAI_EMPR), 0 until set.
void AsignarPaisMonto(int16_t pSmPais);
int16_t PaisMonto();
// The settings-file section of the wording country: "MONTO" for country 1,
// else "MONTO" + the country code ("MONTO57").
QString SeccionMonto();

// Clears the currency words and the wording country (module unload).
void LimpiarEstadoMonto();

}  // namespace quelvo
