#pragma once
// Calendar, date-text and number operations of the general library.
//
// Stateless apart from the stopwatch table: every operation is a static
// member, so TDtmGnLibre (and anything else) can offer them by inheriting
// this class. Date-times are the suite's day count (days since 30 December
// 1899, the fraction is the time of day). "Extended" values are long double,
// as the suite's 80-bit reals are.
#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "util/DateTime.h"
#include "util/Errors.h"
#include "util/Variant.h"

namespace quelvo {

// A failure of a library operation (bad unit or action letter, missing
// server date format, ...). Dates that do not exist raise EDateEncodeError
// and texts that are no number EConvertError (util/Errors.h).
class EGnLibreError : public EQuelvoError {
 public:
  using EQuelvoError::EQuelvoError;
};

enum TTipoRedondeo { trNormal, trPorArriba, trPorAbajo };

// Range bounds: element 0 the left bound, element 1 the right bound.
using TArrayVar = std::array<Variant, 2>;
// The words of a phrase.
using TArrayPalabras = QStringList;

class TGnCalendario {
 public:
  // --- Date arithmetic ------------------------------------------------------
  // Units (any case): D days, S weeks, M months, A or Y years. Months and
  // years end on the last valid day of the target month and drop the time.
  static double SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, double pTDFecha, bool pBoAjusteUnDia);
  // As SumaAFecha; with calendar type 'C', days also skip every day 31 met.
  static double SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, double pTDFecha, bool pBoAjusteUnDia,
                                 QChar pChTipoCalen);
  // Year, month and day with months outside 1..12 carried into the year and
  // the day clamped to the month (leap years: every fourth year).
  static double EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia);
  // Commercial month end: the last day of a month becomes day 30.
  static void ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay);
  // Start-of-period form: only day 31 becomes 30.
  static void ValidarLimFecCalComInic(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay);
  // Days counted in the actual ('A') or commercial 30/360 ('C') calendar,
  // both ends included; any other type gives 0. 'A' counts the whole days
  // between the two moments, to the millisecond the date-times carry.
  static int16_t DiasEntre(double pDTFechaIni, double pDTFechaFin, const QString& pStTipoDeCalentario);
  // As DiasEntre, but 'A' is signed and 'C' adjusts the start only for day 31.
  static int16_t DiasEntreConsol(double pDTFechaIni, double pDTFechaFin, const QString& pStTipoDeCalentario);

  static double EneroPrimero(double pDTFecha);
  static double DiciembreUltimo(double pDTFecha);
  static double PrimerDiaDelMes(double pDTFecha);
  static double UltimoDiaDelMes(double pDTFecha);
  static uint16_t Year(double pTDFecha);
  static uint16_t Month(double pTDFecha);
  static uint16_t Day(double pTDFecha);
  // Every year divisible by 4 (no century exception).
  static bool EsBisiesto(uint16_t Year);

  // Adds to a time of day (H hours, M minutes, S seconds, L milliseconds;
  // any other letter adds nothing). The date part is dropped. A result
  // outside 00:00:00.000 to 23:59:59.999 raises EDateEncodeError.
  static double SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, double pTDTiempo);

  // --- Stopwatches (slots 1 to 5, shared by the whole module) ---------------
  // 'I' starts the stopwatch and returns the start time, 'R' returns the time
  // elapsed since its start.
  static double Cronometro(uint8_t pByCronometro, QChar pChAccion);
  static void IniciarCronometro(uint8_t pByCronometro);
  static double GetTiempoCronometro(uint8_t pByCronometro);

  // "nD:nH:nM:nS." between two date-times (negative parts when the end is
  // before the start).
  static QString TimeEllapsed(double pDtHorInic, double pDtHorFina);
  // Full name with 'C', otherwise the three-letter abbreviation; empty outside 1..12.
  static QString NombreMes(int16_t pSmMes, QChar pChTipo);

  // --- Rounding ---------------------------------------------------------------
  // Written with the number mask and read back as a number.
  static long double FormatearFloat(const QString& pStFormato, long double pExNumero);
  // Half up to 10^pSmPotenciaDiez (the power held as a 32-bit float).
  static long double RedondearFloat(long double pExNumero, int16_t pSmPotenciaDiez);
  // To a multiple of pNumeroDeRedondeo; negative values come back unrounded.
  static long double RedondearValor(long double pNumeroARedondear, int32_t pNumeroDeRedondeo,
                                    TTipoRedondeo pTipoRedondeo);
  // To cents, decided by the third decimal after rounding the rest into it.
  static long double RedondearVenez(long double pExNumero);

  // --- Texts ------------------------------------------------------------------
  // The general number form with a point as decimal separator.
  static QString FStFormatearFlotante(long double PExValFlot);
  // The date mask lower-cased, then applied.
  static QString FormatearFecha(double pTDFecha, const QString& pStFormato);
  // Rounded to pSmDecimales decimals, written as whole part, separator and
  // exactly pSmDecimales digits.
  static QString FormatearNumero(long double pExNumero, const QString& pStSeparador, int16_t pSmDecimales);
  static QString FormatFloatDef(const QString& Format, const Variant& Value, long double Default);
  // Fixed width: truncation 'D' keeps the left, 'I' the right; justification
  // 'D' fills on the left, 'I' on the right; any other letter gives "".
  static QString CorregirLongitud(int16_t pSmLongitud, const QString& pStCadena, QChar pChTruncamiento,
                                  QChar pChRelleno, QChar pChJustificacion);

  // --- Variants ------------------------------------------------------------------
  static bool EsFecha(const Variant& pVrFecha);
  static bool EsNumero(const Variant& pVrNumero);
  // Intersection of two ranges, or (Null, Null) when they do not meet.
  static TArrayVar IntersecRangNum(const Variant& pVrRango1Izq, const Variant& pVrRango1Der,
                                   const Variant& pVrRango2Izq, const Variant& pVrRango2Der);
  // Words separated by blanks (tabs stay inside words).
  static TArrayPalabras SepararPalabras(const QString& pStFrase);

  // --- Settings file ---------------------------------------------------------------
  // The date written with the server date mask of the settings file
  // ([FormatoFechaServidor] Formato); raises when no mask is configured.
  static QString FechaServidor(double pDTFecha);
  // [VERSION] MSSQL of the settings file, 65 when absent or not a number.
  static int16_t VersionMSSQL();
};

}  // namespace quelvo
