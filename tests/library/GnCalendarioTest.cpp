#include <gtest/gtest.h>

#include <cmath>

#include "library/TDtmGnLibre.h"
#include "util/Errors.h"

using namespace quelvo;

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

double F(int y, int m, int d) { return EncodeDate(y, m, d); }
double FH(int y, int m, int d, int h, int n, int s, int ms = 0) { return EncodeDateTime(y, m, d, h, n, s, ms); }

struct CasoSuma {
  int16_t cantidad;
  char unidad;
  double fecha;
  bool ajuste;
  double esperado;
};

class SumaAFechaTabla : public ::testing::TestWithParam<CasoSuma> {};

TEST_P(SumaAFechaTabla, DaLaFechaEsperada) {
  const CasoSuma& c = GetParam();
  EXPECT_EQ(TDtmGnLibre::SumaAFecha(c.cantidad, QLatin1Char(c.unidad), c.fecha, c.ajuste), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(Tabla, SumaAFechaTabla,
                         ::testing::Values(CasoSuma{1, 'M', F(2014, 1, 31), false, F(2014, 2, 28)},
                                           CasoSuma{1, 'M', F(2014, 1, 31), true, F(2014, 3, 1)},
                                           CasoSuma{-1, 'm', F(2014, 3, 31), false, F(2014, 2, 28)},
                                           CasoSuma{-3, 'M', F(2014, 2, 15), false, F(2013, 11, 15)},
                                           CasoSuma{1, 'A', F(2012, 2, 29), false, F(2013, 2, 28)},
                                           CasoSuma{1, 'y', F(2012, 2, 29), false, F(2013, 2, 28)},
                                           CasoSuma{13, 'M', F(2014, 5, 31), false, F(2015, 6, 30)},
                                           CasoSuma{2, 'S', F(2014, 1, 1), false, F(2014, 1, 15)},
                                           CasoSuma{-15, 'd', F(2014, 3, 10), false, F(2014, 2, 23)},
                                           // Days keep the time of day, months drop it.
                                           CasoSuma{1, 'D', FH(2014, 1, 1, 6, 0, 0), false, FH(2014, 1, 2, 6, 0, 0)},
                                           CasoSuma{1, 'M', FH(2014, 1, 1, 6, 0, 0), false, F(2014, 2, 1)}));

TEST(SumaAFecha, ErroresDeUnidadYDeFecha) {
  try {
    TDtmGnLibre::SumaAFecha(1, QLatin1Char('X'), F(2014, 1, 1), false);
    FAIL();
  } catch (const EGnLibreError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
  }
  EXPECT_THROW(TDtmGnLibre::SumaAFechaComerc(1, QLatin1Char('Q'), F(2014, 1, 1), false, QLatin1Char('C')),
               EGnLibreError);
  // 2100 counts as a leap year, but 29 February 2100 does not exist.
  EXPECT_THROW(TDtmGnLibre::SumaAFecha(1, QLatin1Char('M'), F(2100, 1, 31), false), EDateEncodeError);
  EXPECT_THROW(TDtmGnLibre::EncodeDateC(2014, 1, 0), EDateEncodeError);
}

TEST(EncodeDateC, MesesFueraDeRango) {
  EXPECT_EQ(TDtmGnLibre::EncodeDateC(2014, 0, 15), F(2013, 12, 15));
  EXPECT_EQ(TDtmGnLibre::EncodeDateC(2014, -1, 31), F(2013, 11, 30));
  EXPECT_EQ(TDtmGnLibre::EncodeDateC(2014, 13, 31), F(2015, 1, 31));
  EXPECT_EQ(TDtmGnLibre::EncodeDateC(2016, 2, 31), F(2016, 2, 29));
}

TEST(SumaAFechaComerc, SaltaLosDias31SoloConCalendarioC) {
  EXPECT_EQ(TDtmGnLibre::SumaAFechaComerc(30, QLatin1Char('D'), F(2014, 1, 15), false, QLatin1Char('C')),
            F(2014, 2, 15));
  EXPECT_EQ(TDtmGnLibre::SumaAFechaComerc(30, QLatin1Char('D'), F(2014, 1, 15), false, QLatin1Char('c')),
            F(2014, 2, 14));
  // Days added by the count are not examined again: from 30 March the limit
  // is 31 March (counted), and the extra day lands on 1 April.
  EXPECT_EQ(TDtmGnLibre::SumaAFechaComerc(1, QLatin1Char('d'), F(2014, 3, 30), false, QLatin1Char('C')),
            F(2014, 4, 1));
  EXPECT_EQ(TDtmGnLibre::SumaAFechaComerc(-30, QLatin1Char('D'), F(2014, 2, 14), false, QLatin1Char('C')),
            F(2014, 1, 15));
  EXPECT_EQ(TDtmGnLibre::SumaAFechaComerc(1, QLatin1Char('M'), F(2014, 1, 31), false, QLatin1Char('C')),
            F(2014, 2, 28));
}

struct CasoDias {
  double ini, fin;
  const char* tipo;
  int16_t dias, consol;
};

class DiasEntreTabla : public ::testing::TestWithParam<CasoDias> {};

TEST_P(DiasEntreTabla, CuentaLosDias) {
  const CasoDias& c = GetParam();
  EXPECT_EQ(TDtmGnLibre::DiasEntre(c.ini, c.fin, QString::fromLatin1(c.tipo)), c.dias);
  EXPECT_EQ(TDtmGnLibre::DiasEntreConsol(c.ini, c.fin, QString::fromLatin1(c.tipo)), c.consol);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, DiasEntreTabla,
    ::testing::Values(CasoDias{F(2014, 1, 1), F(2014, 12, 31), "C", 360, 360},
                      CasoDias{F(2014, 2, 1), F(2014, 2, 28), "C", 30, 30},
                      CasoDias{F(2014, 3, 31), F(2014, 4, 30), "C", 31, 31},
                      CasoDias{F(2014, 5, 31), F(2014, 5, 31), "C", 1, 1},
                      CasoDias{F(2015, 2, 28), F(2016, 2, 28), "C", 360, 362},
                      // A February start outside the special case keeps its day.
                      CasoDias{F(2014, 2, 28), F(2014, 3, 31), "C", 33, 33},
                      CasoDias{F(2014, 1, 1), F(2014, 12, 31), "A", 365, 365},
                      CasoDias{F(2014, 12, 31), F(2014, 1, 1), "A", 365, -363},
                      CasoDias{FH(2014, 1, 1, 18, 0, 0), FH(2014, 1, 3, 6, 0, 0), "Actual", 2, 2},
                      CasoDias{F(2014, 1, 1), F(2014, 12, 31), "X", 0, 0},
                      CasoDias{F(2014, 1, 1), F(2014, 12, 31), "", 0, 0},
                      CasoDias{F(2014, 1, 1), F(2014, 12, 31), "c", 0, 0}));

TEST(LimitesDeMes, ReglasDeFinDeMesYBordes) {
  uint16_t y = 2016, m = 2, d = 29;
  TDtmGnLibre::ValidarLimFecCalCom(y, m, d);
  EXPECT_EQ(d, 30);
  d = 28;
  TDtmGnLibre::ValidarLimFecCalCom(y, m, d);
  EXPECT_EQ(d, 28);  // not the last day of a leap February
  y = 2015, d = 28;
  TDtmGnLibre::ValidarLimFecCalComInic(y, m, d);
  EXPECT_EQ(d, 28);
  m = 7, d = 31;
  TDtmGnLibre::ValidarLimFecCalComInic(y, m, d);
  EXPECT_EQ(d, 30);

  EXPECT_EQ(TDtmGnLibre::UltimoDiaDelMes(F(2016, 2, 10)), F(2016, 2, 29));
  EXPECT_EQ(TDtmGnLibre::UltimoDiaDelMes(F(2014, 12, 31)), F(2014, 12, 31));
  EXPECT_EQ(TDtmGnLibre::PrimerDiaDelMes(FH(2014, 7, 19, 10, 0, 0)), F(2014, 7, 1));
  EXPECT_EQ(TDtmGnLibre::EneroPrimero(F(2014, 7, 19)), F(2014, 1, 1));
  EXPECT_EQ(TDtmGnLibre::DiciembreUltimo(F(2014, 7, 19)), F(2014, 12, 31));
  EXPECT_EQ(TDtmGnLibre::Year(F(2014, 7, 19)), 2014);
  EXPECT_EQ(TDtmGnLibre::Month(F(2014, 7, 19)), 7);
  EXPECT_EQ(TDtmGnLibre::Day(F(2014, 7, 19)), 19);
  EXPECT_TRUE(TDtmGnLibre::EsBisiesto(1900));
  EXPECT_TRUE(TDtmGnLibre::EsBisiesto(2100));
  EXPECT_FALSE(TDtmGnLibre::EsBisiesto(2014));
}

TEST(SumaATiempo, SumaYAcarreaSinFecha) {
  const double t = FH(2014, 5, 5, 10, 59, 59, 900);
  EXPECT_EQ(TDtmGnLibre::SumaATiempo(150, QLatin1Char('l'), t), EncodeTime(11, 0, 0, 50));
  EXPECT_EQ(TDtmGnLibre::SumaATiempo(61, QLatin1Char('S'), t), EncodeTime(11, 1, 0, 900));
  EXPECT_EQ(TDtmGnLibre::SumaATiempo(-59, QLatin1Char('m'), t), EncodeTime(10, 0, 59, 900));
  EXPECT_EQ(TDtmGnLibre::SumaATiempo(5, QLatin1Char('Q'), t), EncodeTime(10, 59, 59, 900));
  EXPECT_THROW(TDtmGnLibre::SumaATiempo(14, QLatin1Char('H'), t), EDateEncodeError);
  EXPECT_THROW(TDtmGnLibre::SumaATiempo(-11, QLatin1Char('H'), t), EDateEncodeError);
}

TEST(Cronometro, AccionesYRanuras) {
  TDtmGnLibre::IniciarCronometro(3);
  const double transcurrido = TDtmGnLibre::GetTiempoCronometro(3);
  EXPECT_GE(transcurrido, 0.0);
  EXPECT_LT(transcurrido, 5.0 / 86400);
  try {
    TDtmGnLibre::Cronometro(1, QLatin1Char('X'));
    FAIL();
  } catch (const EGnLibreError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Accion inválida para la función Cronometro"));
  }
  EXPECT_THROW(TDtmGnLibre::Cronometro(1, QLatin1Char('i')), EGnLibreError);  // letters are case-sensitive
  EXPECT_THROW(TDtmGnLibre::Cronometro(6, QLatin1Char('I')), EGnLibreError);
  EXPECT_THROW(TDtmGnLibre::Cronometro(0, QLatin1Char('R')), EGnLibreError);
}

TEST(TimeEllapsed, PartesConSignoYSinMilisegundos) {
  EXPECT_EQ(TDtmGnLibre::TimeEllapsed(FH(2014, 5, 5, 8, 0, 0), FH(2014, 5, 5, 9, 5, 30, 500)),
            QStringLiteral("0D:1H:5M:30S."));
  EXPECT_EQ(TDtmGnLibre::TimeEllapsed(FH(2014, 5, 5, 10, 0, 0), FH(2014, 5, 5, 8, 30, 0)),
            QStringLiteral("0D:-1H:-30M:0S."));
  EXPECT_EQ(TDtmGnLibre::TimeEllapsed(FH(2014, 5, 5, 23, 59, 59), FH(2014, 5, 7, 0, 0, 1, 999)),
            QStringLiteral("1D:0H:0M:2S."));
  EXPECT_EQ(TDtmGnLibre::TimeEllapsed(0, 0), QStringLiteral("0D:0H:0M:0S."));
}

TEST(NombreMes, NombresYAbreviaturas) {
  EXPECT_EQ(TDtmGnLibre::NombreMes(9, QLatin1Char('C')), QStringLiteral("SEPTIEMBRE"));
  EXPECT_EQ(TDtmGnLibre::NombreMes(9, QLatin1Char('c')), QStringLiteral("SEP"));
  EXPECT_EQ(TDtmGnLibre::NombreMes(1, QLatin1Char('C')), QStringLiteral("ENERO"));
  EXPECT_EQ(TDtmGnLibre::NombreMes(12, QLatin1Char('x')), QStringLiteral("DIC"));
  EXPECT_EQ(TDtmGnLibre::NombreMes(13, QLatin1Char('C')), QString());
  EXPECT_EQ(TDtmGnLibre::NombreMes(0, QLatin1Char('C')), QString());
}

TEST(Redondeo, RedondearFloatConPotenciaDe32Bits) {
  EXPECT_EQ(TDtmGnLibre::RedondearFloat(1250, 2), 1300);
  EXPECT_EQ(TDtmGnLibre::RedondearFloat(1234, 2), 1200);
  EXPECT_EQ(TDtmGnLibre::RedondearFloat(-1250, 2), -1200);
  EXPECT_EQ(TDtmGnLibre::RedondearFloat(-2.7L, 0), -2);
  // The power 10^-2 is the 32-bit 0.0099999998, and the results carry it.
  EXPECT_NEAR(static_cast<double>(TDtmGnLibre::RedondearFloat(2.345L, -2)), 2.349999947473407, 1e-15);
  EXPECT_NEAR(static_cast<double>(TDtmGnLibre::RedondearFloat(2.344L, -2)), 2.3399999476969242, 1e-15);
}

TEST(Redondeo, RedondearValorPorMultiplo) {
  EXPECT_EQ(TDtmGnLibre::RedondearValor(1250, 100, trNormal), 1300);
  EXPECT_EQ(TDtmGnLibre::RedondearValor(1249, 100, trNormal), 1200);
  EXPECT_EQ(TDtmGnLibre::RedondearValor(1201, 100, trPorArriba), 1300);
  EXPECT_EQ(TDtmGnLibre::RedondearValor(1299, 100, trPorAbajo), 1200);
  EXPECT_EQ(TDtmGnLibre::RedondearValor(1200, 100, trPorArriba), 1200);
  EXPECT_EQ(TDtmGnLibre::RedondearValor(-1250, 100, trNormal), -1250);
  EXPECT_THROW(TDtmGnLibre::RedondearValor(1250, 0, trNormal), EGnLibreError);
}

TEST(Redondeo, RedondearVenezPorElTercerDecimal) {
  const struct {
    long double x;
    double esperado;
  } casos[] = {{10.2346L, 10.24}, {10.2344L, 10.23}, {10.2360L, 10.24}, {-10.2346L, -10.23}, {10.235L, 10.24},
               {0, 0},           {7, 7}};
  for (const auto& c : casos)
    EXPECT_NEAR(static_cast<double>(TDtmGnLibre::RedondearVenez(c.x)), c.esperado, 1e-12)
        << static_cast<double>(c.x);
}

TEST(CorregirLongitud, RellenoYTruncamiento) {
  const QString abc = QStringLiteral("ABC"), abcd = QStringLiteral("ABCD");
  const QChar D = QLatin1Char('D'), I = QLatin1Char('I'), cero = QLatin1Char('0'), x = QLatin1Char('x');
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(5, abc, x, cero, D), QStringLiteral("00ABC"));
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(5, abc, x, cero, I), QStringLiteral("ABC00"));
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(2, abcd, D, cero, x), QStringLiteral("AB"));
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(2, abcd, I, cero, x), QStringLiteral("CD"));
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(2, abcd, QLatin1Char('d'), cero, D), QString());
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(5, abc, D, cero, QLatin1Char('d')), QString());
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(4, abcd, x, cero, x), abcd);
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(-1, abc, D, cero, D), QString());
}

TEST(Variantes, EsFechaYEsNumero) {
  EXPECT_TRUE(TDtmGnLibre::EsFecha(VarFromDate(41640)));
  EXPECT_TRUE(TDtmGnLibre::EsFecha(QStringLiteral("31/01/2014")));
  EXPECT_TRUE(TDtmGnLibre::EsFecha(41640.5));
  EXPECT_FALSE(TDtmGnLibre::EsFecha(QStringLiteral("mañana")));
  EXPECT_FALSE(TDtmGnLibre::EsFecha(VarNull()));
  EXPECT_TRUE(TDtmGnLibre::EsNumero(QStringLiteral("12,5")));
  EXPECT_TRUE(TDtmGnLibre::EsNumero(7));
  EXPECT_FALSE(TDtmGnLibre::EsNumero(QStringLiteral("doce")));
  EXPECT_FALSE(TDtmGnLibre::EsNumero(VarNull()));
}

TEST(Variantes, IntersecRangNum) {
  TArrayVar r = TDtmGnLibre::IntersecRangNum(1, 10, 5, 20);
  EXPECT_EQ(VarToDouble(r[0]), 5);
  EXPECT_EQ(VarToDouble(r[1]), 10);
  r = TDtmGnLibre::IntersecRangNum(1, 4, 5, 20);
  EXPECT_TRUE(VarIsNull(r[0]));
  EXPECT_TRUE(VarIsNull(r[1]));
  r = TDtmGnLibre::IntersecRangNum(VarFromDate(F(2014, 1, 1)), VarFromDate(F(2014, 6, 30)), VarFromDate(F(2014, 3, 1)),
                                   VarFromDate(F(2014, 12, 31)));
  EXPECT_EQ(VarToDate(r[0]), F(2014, 3, 1));
  EXPECT_EQ(VarToDate(r[1]), F(2014, 6, 30));
  r = TDtmGnLibre::IntersecRangNum(QStringLiteral("B"), QStringLiteral("M"), QStringLiteral("A"), QStringLiteral("K"));
  EXPECT_EQ(r[0].toString(), QStringLiteral("B"));
  EXPECT_EQ(r[1].toString(), QStringLiteral("K"));
}

TEST(SepararPalabras, SoloLosBlancosSeparan) {
  EXPECT_EQ(TDtmGnLibre::SepararPalabras(QStringLiteral("  uno   dos ")), (QStringList{"uno", "dos"}));
  EXPECT_EQ(TDtmGnLibre::SepararPalabras(QStringLiteral("a\tb c")), (QStringList{"a\tb", "c"}));
  EXPECT_EQ(TDtmGnLibre::SepararPalabras(QStringLiteral(" \t ")), QStringList());
  EXPECT_EQ(TDtmGnLibre::SepararPalabras(QString(32768, QLatin1Char('a'))), QStringList());
  EXPECT_EQ(TDtmGnLibre::SepararPalabras(QString(32767, QLatin1Char('a'))).size(), 1);
}

}  // namespace
