// Every row of the calendar and rounding table that has a subcommand, run
// through nmrpcon as support staff run it, and wrong calls of those
// subcommands.
#include <gtest/gtest.h>

#include "NmrpconCases.h"

using quelvo::test::Caso;
using quelvo::test::ExpectFails;
using quelvo::test::ExpectPrints;
using quelvo::test::TNmrpconRun;

namespace {

class NmrpconTablaCalendario : public ::testing::TestWithParam<Caso> {};

TEST_P(NmrpconTablaCalendario, ImprimeSoloElTextoDeLaFuncion) {
  ExpectPrints(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, NmrpconTablaCalendario,
    ::testing::Values(Caso{"date|add|--|-3|M|2014-02-15", "2013-11-15"},
                      Caso{"date|add|1|A|2012-02-29", "2013-02-28"},
                      Caso{"date|add|1|y|2012-02-29", "2013-02-28"},
                      Caso{"date|add|2|S|2014-01-01", "2014-01-15"},
                      Caso{"date|days|2014-01-01|2014-12-31|C", "360"},
                      Caso{"date|days|2014-02-01|2014-02-28|C", "30"},
                      Caso{"date|days|2014-03-31|2014-04-30|C", "31"},
                      Caso{"date|days|2014-05-31|2014-05-31|C", "1"},
                      Caso{"date|days|2014-01-01|2014-12-31|A", "365"},
                      Caso{"date|days|2014-12-31|2014-01-01|A", "365"},
                      Caso{"date|days|--consol|2014-01-01|2014-12-31|X", "0"},
                      // Moments with a time of day count whole days.
                      Caso{"date|days|1989-09-16T07:00:00|1989-09-19T07:00:00|A", "4"},
                      Caso{"date|elapsed|2014-05-05T08:00:00|2014-05-05T09:05:30.5", "0D:1H:5M:30S."},
                      Caso{"round|float|1250|2", "1300"},
                      Caso{"round|float|1234|2", "1200"},
                      Caso{"round|float|--|-2.7|0", "-2"},
                      Caso{"round|value|1250|100|normal", "1300"},
                      Caso{"round|value|1299|100|down", "1200"},
                      Caso{"round|value|1200|100|up", "1200"},
                      Caso{"round|venez|10.2344", "10.23"},
                      Caso{"round|venez|10.2360", "10.24"},
                      Caso{"pad|5|ABC|D|0|I", "ABC00"},
                      Caso{"pad|2|ABCD|D|0|D", "AB"},
                      Caso{"pad|2|ABCD|d|0|D", ""},
                      Caso{"pad|5|ABC|D|0|d", ""},
                      Caso{"pad|6|ABC|I| |I", "ABC   "}));

TEST(NmrpconLlamadaInvalida, MensajeConElUsoYEstado1) {
  const struct {
    const char* args;
    const char* mensaje;
  } casos[] = {
      {"date|add|1|M", "Se esperaban 3 argumentos. Uso: nmrpcon date add N UNIDAD FECHA"},
      {"date", "Falta la operación: add, days o elapsed. Uso: nmrpcon date add"},
      {"date|shift|1", "Operación desconocida: shift"},
      {"date|add|1|M|2014-01-31|--consol", "Opción desconocida: --consol"},
      {"date|add|1|M|2014-01-31|--calendar", "Falta el valor de la opción --calendar"},
      {"round|venez", "Se esperaba 1 argumento. Uso: nmrpcon round venez X"},
      {"pad|5|ABC|D|0", "Se esperaban 5 argumentos"},
      {"format|number|0.00", "Se esperaban 2 argumentos"},
  };
  for (const auto& c : casos) {
    const TNmrpconRun r = ExpectFails(c.args, c.mensaje);
    EXPECT_EQ(r.errors.count(QLatin1Char('\n')), 1) << c.args << ": " << r.errors.toStdString();
  }
}

}  // namespace
