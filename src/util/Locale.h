#pragma once
// Regional settings the number and date masks are written against.
//
// The suite's installations run under Spanish (Colombia) settings; that is
// the default here. Every value can be changed, and tests may replace the
// current settings (TLocaleSettings::Current() = ...) to check another locale;
// each run has settings of its own.
#include <QString>
#include <QStringList>

namespace quelvo {

struct TLocaleSettings {
  QChar DecimalSeparator = QLatin1Char(',');
  QChar ThousandSeparator = QLatin1Char('.');
  QChar DateSeparator = QLatin1Char('/');
  QChar TimeSeparator = QLatin1Char(':');
  // Date and time formats, written in the date-mask language ("ddddd",
  // "dddddd", "t", "tt" and "c" expand to them).
  QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
  QString ShortTimeFormat = QStringLiteral("hh:nn");
  QString LongTimeFormat = QStringLiteral("hh:nn:ss");
  QString TimeAMString = QStringLiteral("a. m.");
  QString TimePMString = QStringLiteral("p. m.");
  QString CurrencyString = QStringLiteral("$");
  int CurrencyDecimals = 2;
  // Sunday first, as the platform numbers the days of the week.
  QStringList ShortDayNames = {QStringLiteral("dom"), QStringLiteral("lun"), QStringLiteral("mar"),
                               QStringLiteral("mié"), QStringLiteral("jue"), QStringLiteral("vie"),
                               QStringLiteral("sáb")};
  QStringList LongDayNames = {QStringLiteral("domingo"), QStringLiteral("lunes"),  QStringLiteral("martes"),
                              QStringLiteral("miércoles"), QStringLiteral("jueves"), QStringLiteral("viernes"),
                              QStringLiteral("sábado")};
  // January first.
  QStringList ShortMonthNames = {QStringLiteral("ene"), QStringLiteral("feb"), QStringLiteral("mar"),
                                 QStringLiteral("abr"), QStringLiteral("may"), QStringLiteral("jun"),
                                 QStringLiteral("jul"), QStringLiteral("ago"), QStringLiteral("sep"),
                                 QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dic")};
  QStringList LongMonthNames = {QStringLiteral("enero"),   QStringLiteral("febrero"),   QStringLiteral("marzo"),
                                QStringLiteral("abril"),   QStringLiteral("mayo"),      QStringLiteral("junio"),
                                QStringLiteral("julio"),   QStringLiteral("agosto"),    QStringLiteral("septiembre"),
                                QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};

  // Spanish (Colombia), the suite's settings.
  static TLocaleSettings SpanishColombia() { return TLocaleSettings(); }

  // The settings in force for the calling thread's run (util/RunContext.h),
  // the process's outside a run. Changeable (tests set another locale and put
  // the default back with SpanishColombia()).
  static TLocaleSettings& Current();
};

}  // namespace quelvo
