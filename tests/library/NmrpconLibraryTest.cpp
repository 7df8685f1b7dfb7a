// The calendar and number subcommands of nmrpcon, run as support staff run
// them.
#include <gtest/gtest.h>

#include "NmrpconCases.h"

using ::testing::TestWithParam;

using quelvo::test::Caso;
using quelvo::test::ExpectFails;
using quelvo::test::ExpectPrints;

namespace {

class NmrpconCalendario : public TestWithParam<Caso> {};

TEST_P(NmrpconCalendario, ImprimeElTextoDeLaFuncion) {
  ExpectPrints(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, NmrpconCalendario,
    ::testing::Values(Caso{"date|add|1|M|2014-01-31", "2014-02-28"},
                      Caso{"date|add|1|M|2014-01-31|--plus-one-day", "2014-03-01"},
                      Caso{"date|add|--|-1|m|2014-03-31", "2014-02-28"},
                      Caso{"date|add|13|M|2014-05-31", "2015-06-30"},
                      Caso{"date|--calendar|C|add|30|D|2014-01-15", "2014-02-15"},
                      Caso{"date|add|30|D|2014-01-15|--calendar|c", "2014-02-14"},
                      Caso{"date|add|1|d|2014-01-01T06:30:00.250", "2014-01-02T06:30:00.250"},
                      Caso{"date|days|2015-02-28|2016-02-28|C", "360"},
                      Caso{"date|days|2015-02-28|2016-02-28|C|--consol", "362"},
                      Caso{"date|days|2014-12-31|2014-01-01|A|--consol", "-363"},
                      Caso{"date|days|2014-01-01|2014-12-31|", "0"},
                      Caso{"date|elapsed|2014-05-05T10:00:00|2014-05-05T08:30:00", "0D:-1H:-30M:0S."},
                      Caso{"format|number|#,##0.00;(#,##0.00)|--|-1234.5", "(1.234,50)"},
                      Caso{"format|number|0.0E+00|12345", "1,2E+04"},
                      Caso{"format|date|dddd d 'de' mmmm 'de' yyyy h:nn am/pm|2014-03-05T15:07:00",
                           "miércoles 5 de marzo de 2014 3:07 pm"},
                      Caso{"round|float|2.345|--|-2", "2.34999994747341"},
                      Caso{"round|float|--|-1250|2", "-1200"},
                      Caso{"round|value|1201|100|up", "1300"},
                      Caso{"round|value|--|-1250|100|normal", "-1250"},
                      Caso{"round|venez|10.2346", "10.24"},
                      Caso{"round|venez|--|-10.2346", "-10.23"},
                      Caso{"pad|5|ABC|x|0|D", "00ABC"},
                      Caso{"pad|2|ABCD|I| |I", "CD"}));

TEST(NmrpconCalendario, ErroresEnEspanolConEstado1) {
  struct {
    const char* args;
    const char* mensaje;
  } casos[] = {
      {"date|add|1|X|2014-01-31", "Unidad de Tiempo inválida para la función SumaAFecha"},
      {"date|add|1|M|2100-01-31", "Argumento no válido para codificar la fecha"},
      {"date|add|1|M|31/01/2014", "Fecha inválida: '31/01/2014'"},
      {"date|add|40000|D|2014-01-31", "no es un número entero entre -32768 y 32767"},
      {"round|value|1250|0|normal", "División por cero"},
      {"round|value|1250|100|half", "Tipo de redondeo inválido"},
      {"round|venez|10,23", "'10,23' no es un número válido"},
  };
  for (const auto& c : casos) ExpectFails(c.args, c.mensaje);
}

}  // namespace
