#pragma once
// Value forms of the template merge: the text of a field, names of codes,
// money and words, and the date forms the documents use. Each form is one
// function, built on the shared utilities.
#include <QString>
#include <functional>

#include "util/Variant.h"

namespace quelvo {

class TDtmNmRpcon;
class TField;

namespace merge {

class TMergeRun;

// The text of a field value: a date as the short date (with the time when it
// is not midnight), a number in general form, a null as empty text; texts as
// stored (fixed-width columns keep their trailing blanks).
QString TextOf(const Variant& value);

QString Trim(const QString& s);       // blanks and control characters at both ends
QString Upper(const QString& s);      // every letter raised, accented ones and ñ too
QString Lower(const QString& s);      // A-Z lowered

QString GeneralNumber(double v);      // up to 15 significant digits, no grouping
QString WholeNumber(qint64 v);
// A whole number with the locale's thousands separators (79.123.456).
QString GroupedWholeNumber(double v);

// Reads a code written in a template as a whole number; anything else is
// the conversion error.
int WholeNumberOf(const QString& code);
// v written with a number mask.
QString FormatNumber(const QString& mask, double v);
// The locale's currency symbol and v with the mask " #,##0".
QString Money(double v);
// The amount in words with the company's currency words.
QString Words(TMergeRun& r, double v);
// The amount in words with the default currency words.
QString Words0(double v);

// Number read from a variant: null and empty count as 0.
double Number(const Variant& v);
// Day count of a variant: null and empty give the zero date.
double DayCount(const Variant& v);

// Date forms.
QString DateFormA(double day);        // 05 de marzo de 2024
QString DateFormB(double day);        // 05 días del mes de marzo de 2024
QString DateIso(double day);          // 2024-03-05
QString DateTimeText(double day);     // short date, long time when not midnight
QString DateLongWords(double day);    // 5 de Marzo de 2024
QString SpelledOutDate(double day);   // veintiún (21)  del mes de mayo del año ...(2024)
double Today();                       // today's date, no time
// The library's date arithmetic (SumaAFecha): count units of unit ("D",
// "M", "A") added to day, no one-day adjustment.
double AddToDate(int count, char unit, double day);
double Now();                         // today's date and time
// The clock the merge reads today from: the computer's clock unless set
// (tests and reproducible runs fix it); nullptr restores the computer's.
// The clock is the calling thread's run's (util/RunContext.h).
void SetMergeClock(std::function<double()> now);

// Names of codes.
QString IdentityDocumentName(const QString& tipDocu, bool withoutAccents);
QString CivilStatusName(const QString& estCivi);

}  // namespace merge
}  // namespace quelvo
