// The wording subcommands of nmrpcon, run as support staff run them.
#include <gtest/gtest.h>

#include "common/TestSupport.h"

using quelvo::test::RunNmrpcon;
using quelvo::test::TNmrpconRun;

namespace {

TEST(NmrpconWords, MontosNumerosYAnios) {
  const struct {
    QStringList args;
    const char* linea;
  } casos[] = {
      {{"words", "1100"}, "UN MIL CIEN PESOS  MCTE *****"},
      {{"words", "--", "-35.20"}, "MENOS TREINTA Y CINCO PESOS CON VEINTE CENTAVOS  MCTE *****"},
      {{"words", "0"}, "CERO PESOS MCTE"},
      {{"words", "2500000.75"}, "DOS MILLONES QUINIENTOS MIL PESOS CON SETENTA Y CINCO CENTAVOS  MCTE *****"},
      {{"words", "--cents-format", "U/100", "1250.50"},
       "UN MIL DOSCIENTOS CINCUENTA PESOS CON 50/100 CENTAVOS  MCTE *****"},
      {{"words", "3.25", "--unit", "DÓLARES", "--cents", "CENTAVOS DE DÓLAR", "--closing=USD"},
       "TRES DÓLARES CON VEINTICINCO CENTAVOS DE DÓLAR  USD *****"},
      {{"number", "1000000"}, "UN MILLON DE "},
      {{"number", "0"}, ""},
      {{"year", "2021"}, "DOS MIL VEINTIUNO "},
      {{"year", "1999"}, "UNO MIL NOVECIENTOS NOVENTA Y NUEVE "},
  };
  for (const auto& c : casos) {
    const TNmrpconRun r = RunNmrpcon(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString() << ": " << r.errors.toStdString();
    EXPECT_EQ(r.output.toStdString(), std::string(c.linea) + "\n");
  }
}

TEST(NmrpconWords, ErroresEnEspanolConEstado1) {
  const struct {
    QStringList args;
    const char* mensaje;
  } casos[] = {
      {{"words", "1e15"}, "no se puede escribir en letras"},
      {{"words", "mil"}, "'mil' no es un número válido"},
      {{"number", "12a"}, "'12a' no es un número entero válido"},
      {{"year", "20245"}, "tiene más de 4 dígitos"},
  };
  for (const auto& c : casos) {
    const TNmrpconRun r = RunNmrpcon(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.output.toStdString(), "");
    EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.mensaje))) << r.errors.toStdString();
  }
}

}  // namespace
