// The amount wording's table of cases through nmrpcon, and the cents format
// and currency-word rules at their edges.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "words/MontoEscrito.h"

using namespace quelvo;
using quelvo::test::RunNmrpcon;
using quelvo::test::TNmrpconRun;

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

TEST(MontoTablaPorNmrpcon, CadaFilaEnUnaLinea) {
  const struct {
    QStringList args;
    const char* linea;
  } casos[] = {
      {{"words", "21"}, "VEINTIUN PESOS  MCTE *****"},
      {{"words", "1"}, "UN PESOS  MCTE *****"},
      {{"words", "1000000"}, "UN MILLON DE PESOS  MCTE *****"},
      {{"words", "10000000"}, "DIEZ MILLONES DE PESOS  MCTE *****"},
      {{"words", "1000001"}, "UN MILLON UN PESOS  MCTE *****"},
      {{"words", "0.50"}, "PESOS CON CINCUENTA CENTAVOS  MCTE *****"},
      {{"words", "101"}, "CIENTO  UN PESOS  MCTE *****"},
      {{"words", "111111"}, "CIENTO  ONCE MIL CIENTO  ONCE PESOS  MCTE *****"},
      {{"words", "5000000000"}, "CINCO MIL MILLONES DE PESOS  MCTE *****"},
      {{"words", "1.999"}, "UN PESOS CON CIEN CENTAVOS  MCTE *****"},
      {{"words", "1.125"}, "UN PESOS CON DOCE CENTAVOS  MCTE *****"},
      {{"words", "1.375"}, "UN PESOS CON TREINTA Y OCHO CENTAVOS  MCTE *****"},
      {{"words", "1250.50", "--cents-format", "CTVS"}, "UN MIL DOSCIENTOS CINCUENTA PESOS CON 50CENTAVOS  MCTE *****"},
      {{"year", "2024"}, "DOS MIL VEINTICUATRO "},
      {{"year", "2000"}, "DOS MIL "},
  };
  for (const auto& c : casos) {
    const TNmrpconRun r = RunNmrpcon(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString() << ": " << r.errors.toStdString();
    EXPECT_EQ(r.output.toStdString(), std::string(c.linea) + "\n") << c.args.join(' ').toStdString();
  }
}

TEST(MontoTablaPorNmrpcon, LlamadaInvalidaConEstado1) {
  for (const QStringList& args : {QStringList{"words"}, QStringList{"words", "5", "--unidad", "X"},
                                  QStringList{"words", "5", "--unit"}, QStringList{"number", "1", "2"}}) {
    const TNmrpconRun r = RunNmrpcon(args);
    EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
    EXPECT_TRUE(r.output.isEmpty());
    EXPECT_TRUE(r.errors.contains(QStringLiteral("Uso: nmrpcon"))) << r.errors.toStdString();
  }
}

TEST(FormatoDeCentavosBordes, LaPrimeraUMayusculaSeReemplaza) {
  TTextosMonto textos = TTextosMonto::PorDefecto();
  const struct {
    const char* formato;
    const char* centavos;
  } casos[] = {
      {"CTVS U", "CON CTVS 50 CENTAVOS "},  // the U need not come first
      {"U/U", "CON 50/U CENTAVOS "},        // only the first U
      {"u/100", "CON 50CENTAVOS "},         // letter case counts: no U
      {"", "CON 50CENTAVOS "},
      {"$u", "CON 50CENTAVOS "},             // only exactly "$U" writes the cents in words
  };
  for (const auto& c : casos) {
    textos.FormatoCentavo = QString::fromUtf8(c.formato);
    EXPECT_EQ(EscribirMontoConTextos(textos, 7.5),
              QStringLiteral("SIETE PESOS ") + QString::fromUtf8(c.centavos) + QStringLiteral(" MCTE *****"))
        << c.formato;
  }
}

TEST(MontoBordes, SignoCentavosYParteEnteraCero) {
  const TTextosMonto textos = TTextosMonto::PorDefecto();
  EXPECT_EQ(EscribirMontoConTextos(textos, -1.999), QStringLiteral("MENOS UN PESOS CON CIEN CENTAVOS  MCTE *****"));
  EXPECT_EQ(EscribirMontoConTextos(textos, 0.004), QStringLiteral("PESOS  MCTE *****"));
  EXPECT_EQ(EscribirMontoConTextos(textos, -0.25), QStringLiteral("MENOS PESOS CON VEINTICINCO CENTAVOS  MCTE *****"));
  EXPECT_EQ(EscribirMontoConTextos(textos, -0.0), QStringLiteral("CERO PESOS MCTE"));
  TTextosMonto otros = textos;
  otros.Unidades = QStringLiteral("BOLIVARES");
  otros.Terminal = QString();
  EXPECT_EQ(EscribirMontoConTextos(otros, 0), QStringLiteral("CERO BOLIVARES "));
}

TEST(MontoBordes, TextosDeLaEmpresaTalComoSeLeen) {
  LimpiarEstadoMonto();
  const TConsultaMonto consulta = [](const QString&) -> TLectorCampo {
    return [](const QString& campo) -> Variant {
      if (campo == QLatin1String("UNI_DADS")) return QStringLiteral("DOLARES  ");
      if (campo == QLatin1String("CEN_TAVO")) return QStringLiteral(" CTVS");
      if (campo == QLatin1String("TER_MINA")) return QString();
      return VarNull();
    };
  };
  // Blanks kept, an empty text is a value (only Null takes the default).
  EXPECT_EQ(EscribirMonto(3, consulta, 2.5), QStringLiteral("DOS DOLARES   CON CINCUENTA  CTVS   *****"));
  LimpiarEstadoMonto();
}

}  // namespace
