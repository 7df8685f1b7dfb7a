// Boundary rules of the calendar and rounding operations: month ends,
// February in leap and common years (every fourth year counts), day 31,
// extended and 32-bit intermediates.
#include <gtest/gtest.h>

#include "library/TDtmGnLibre.h"
#include "util/Errors.h"

using namespace quelvo;

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

double F(int y, int m, int d) { return EncodeDate(y, m, d); }
double FH(int y, int m, int d, int h, int n, int s, int ms = 0) { return EncodeDateTime(y, m, d, h, n, s, ms); }

TEST(EncodeDateCBordes, MesesQueCruzanVariosAniosYFebrero) {
  EXPECT_EQ(TDtmGnLibre::EncodeDateC(2014, 25, 31), F(2016, 1, 31));
  EXPECT_EQ(TDtmGnLibre::EncodeDateC(2014, -12, 31), F(2012, 12, 31));
  EXPECT_EQ(TDtmGnLibre::EncodeDateC(2014, -1, 15), F(2013, 11, 15));
  EXPECT_EQ(TDtmGnLibre::EncodeDateC(2015, 2, 29), F(2015, 2, 28));
  EXPECT_EQ(TDtmGnLibre::EncodeDateC(2000, 2, 30), F(2000, 2, 29));
  EXPECT_EQ(TDtmGnLibre::EncodeDateC(2014, 9, 31), F(2014, 9, 30));
  // Only 29 to 31 are clamped; 32 and 0 stay invalid, and 1900 counts as
  // leap although 29 February 1900 does not exist.
  EXPECT_THROW(TDtmGnLibre::EncodeDateC(2014, 2, 32), EDateEncodeError);
  EXPECT_THROW(TDtmGnLibre::EncodeDateC(2014, 5, 32), EDateEncodeError);
  EXPECT_THROW(TDtmGnLibre::EncodeDateC(1900, 2, 30), EDateEncodeError);
}

TEST(SumaAFechaBordes, AjusteDeUnDiaYUnidades) {
  // The extra day comes before the months are added.
  EXPECT_EQ(TDtmGnLibre::SumaAFecha(1, QLatin1Char('m'), F(2014, 2, 28), true), F(2014, 4, 1));
  EXPECT_EQ(TDtmGnLibre::SumaAFecha(1, QLatin1Char('a'), F(2015, 2, 28), true), F(2016, 3, 1));
  EXPECT_EQ(TDtmGnLibre::SumaAFecha(1, QLatin1Char('Y'), F(2015, 2, 28), false), F(2016, 2, 28));
  EXPECT_EQ(TDtmGnLibre::SumaAFecha(-1, QLatin1Char('s'), FH(2014, 1, 1, 8, 0, 0), false),
            FH(2013, 12, 25, 8, 0, 0));
  EXPECT_EQ(TDtmGnLibre::SumaAFecha(0, QLatin1Char('M'), FH(2014, 1, 31, 8, 0, 0), false), F(2014, 1, 31));
  for (char unidad : {'X', 'h', ' ', '1'}) {
    try {
      TDtmGnLibre::SumaAFechaComerc(1, QLatin1Char(unidad), F(2014, 1, 1), false, QLatin1Char('C'));
      ADD_FAILURE() << unidad;
    } catch (const EGnLibreError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
  }
}

TEST(SumaAFechaComercBordes, LosDias31DelTramoSeCuentanUnaVez) {
  const QChar C = QLatin1Char('C');
  // The extra day moves the start before the count.
  EXPECT_EQ(TDtmGnLibre::SumaAFechaComerc(30, QLatin1Char('D'), F(2014, 1, 14), true, C), F(2014, 2, 15));
  // Start and limit included: zero days from a day 31 land on the next day.
  EXPECT_EQ(TDtmGnLibre::SumaAFechaComerc(0, QLatin1Char('D'), F(2014, 1, 31), false, C), F(2014, 2, 1));
  // Two day 31 in the span (31 July and 31 August).
  EXPECT_EQ(TDtmGnLibre::SumaAFechaComerc(60, QLatin1Char('D'), F(2014, 7, 10), false, C), F(2014, 9, 10));
  // A negative amount counts nothing.
  EXPECT_EQ(TDtmGnLibre::SumaAFechaComerc(-1, QLatin1Char('D'), F(2014, 2, 1), false, C), F(2014, 1, 31));
  // Weeks never depend on the calendar type.
  EXPECT_EQ(TDtmGnLibre::SumaAFechaComerc(5, QLatin1Char('S'), F(2014, 1, 15), false, C), F(2014, 2, 19));
}

TEST(ValidarLimFecCalComBordes, FebreroConLaReglaDeCadaCuatroAnios) {
  struct {
    uint16_t y, m, d, comercial, inicio;
  } casos[] = {{2015, 2, 28, 30, 28}, {2016, 2, 28, 28, 28}, {2016, 2, 29, 30, 29}, {2100, 2, 28, 28, 28},
               {1900, 2, 28, 28, 28}, {2014, 4, 30, 30, 30}, {2014, 12, 31, 30, 30}, {2014, 1, 30, 30, 30},
               {2014, 3, 15, 15, 15}};
  for (const auto& c : casos) {
    uint16_t y = c.y, m = c.m, d = c.d;
    TDtmGnLibre::ValidarLimFecCalCom(y, m, d);
    EXPECT_EQ(d, c.comercial) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    d = c.d;
    TDtmGnLibre::ValidarLimFecCalComInic(y, m, d);
    EXPECT_EQ(d, c.inicio) << c.y << "-" << c.m << "-" << c.d;
  }
}

struct CasoDias {
  double ini, fin;
  const char* tipo;
  int16_t dias, consol;
};

class DiasEntreBordes : public ::testing::TestWithParam<CasoDias> {};

TEST_P(DiasEntreBordes, CuentaComercialYReal) {
  const CasoDias& c = GetParam();
  EXPECT_EQ(TDtmGnLibre::DiasEntre(c.ini, c.fin, QString::fromLatin1(c.tipo)), c.dias);
  EXPECT_EQ(TDtmGnLibre::DiasEntreConsol(c.ini, c.fin, QString::fromLatin1(c.tipo)), c.consol);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, DiasEntreBordes,
    ::testing::Values(
        // Leap February start outside the special case keeps its day 29.
        CasoDias{F(2016, 2, 29), F(2016, 3, 31), "C", 32, 32},
        // Special February case: start on the last day, end on the day before the last.
        CasoDias{F(2016, 2, 29), F(2016, 2, 28), "C", 0, 1},
        CasoDias{F(2015, 2, 28), F(2015, 2, 27), "C", 0, 2},
        // End on a leap 29 February becomes day 30.
        CasoDias{F(2016, 2, 1), F(2016, 2, 29), "C", 30, 30},
        CasoDias{F(2016, 2, 1), F(2016, 2, 28), "C", 28, 28},
        // Day 31 at both ends.
        CasoDias{F(2014, 1, 31), F(2014, 3, 31), "C", 61, 61},
        CasoDias{F(2014, 1, 31), F(2014, 1, 31), "C", 1, 1},
        // 30 April to 31 May: the end becomes 30, so one month and one day.
        CasoDias{F(2014, 4, 30), F(2014, 5, 31), "C", 31, 31},
        // A start after the end in the commercial calendar is signed in both.
        CasoDias{F(2014, 3, 1), F(2014, 2, 1), "C", -29, -29},
        // The actual calendar drops the fractions of a day.
        CasoDias{FH(2014, 1, 1, 23, 0, 0), FH(2014, 1, 2, 1, 0, 0), "A", 1, 1},
        CasoDias{FH(2014, 1, 2, 1, 0, 0), FH(2014, 1, 1, 23, 0, 0), "A", 1, 1},
        CasoDias{FH(2014, 1, 3, 12, 0, 0), FH(2014, 1, 1, 0, 0, 0), "A", 3, -1},
        // Only the first character counts, and it is case-sensitive.
        CasoDias{F(2014, 1, 1), F(2014, 1, 31), "Comercial", 30, 30},
        CasoDias{F(2014, 1, 1), F(2014, 1, 31), "a", 0, 0}));

TEST(DiasEntreBordes, MomentosConHoraCuentanDiasEnteros) {
  // Whole days between moments of the same time of day, whichever the year:
  // the subtraction of two day counts with a fraction is a hair off the
  // whole number of days (16 to 19 September 1989 at 07:00 comes out as
  // 2,99999999999), which must not cost a day.
  for (int y : {1900, 1989, 2000, 2079, 2100}) {
    for (int h : {0, 7, 8, 13, 16, 23}) {
      const double ini = FH(y, 9, 16, h, 0, 0), fin = FH(y, 9, 19, h, 0, 0);
      EXPECT_EQ(TDtmGnLibre::DiasEntre(ini, fin, QStringLiteral("A")), 4) << y << " " << h;
      EXPECT_EQ(TDtmGnLibre::DiasEntreConsol(ini, fin, QStringLiteral("A")), 4) << y << " " << h;
      EXPECT_EQ(TDtmGnLibre::DiasEntreConsol(fin, ini, QStringLiteral("A")), -2) << y << " " << h;
    }
  }
}

TEST(LimitesDeMesBordes, FebreroYFinDeAnio) {
  EXPECT_EQ(TDtmGnLibre::UltimoDiaDelMes(F(2015, 2, 10)), F(2015, 2, 28));
  EXPECT_EQ(TDtmGnLibre::UltimoDiaDelMes(FH(2014, 1, 31, 10, 0, 0)), F(2014, 1, 31));
  EXPECT_EQ(TDtmGnLibre::UltimoDiaDelMes(F(2014, 4, 30)), F(2014, 4, 30));
  // 31 January 2100 plus one month asks for 29 February 2100.
  EXPECT_THROW(TDtmGnLibre::UltimoDiaDelMes(F(2100, 1, 31)), EDateEncodeError);
  EXPECT_EQ(TDtmGnLibre::UltimoDiaDelMes(F(2100, 1, 15)), F(2100, 1, 31));
  EXPECT_EQ(TDtmGnLibre::DiciembreUltimo(FH(2014, 7, 19, 10, 0, 0)), F(2014, 12, 31));
  EXPECT_EQ(TDtmGnLibre::EneroPrimero(FH(2014, 7, 19, 10, 0, 0)), F(2014, 1, 1));
}

TEST(SumaATiempoBordes, AcarreoHastaLaHoraYFallaEnLas24) {
  const double t = FH(2014, 5, 5, 22, 45, 30, 500);
  EXPECT_EQ(TDtmGnLibre::SumaATiempo(1, QLatin1Char('h'), t), EncodeTime(23, 45, 30, 500));
  EXPECT_EQ(TDtmGnLibre::SumaATiempo(74, QLatin1Char('M'), t), EncodeTime(23, 59, 30, 500));
  EXPECT_EQ(TDtmGnLibre::SumaATiempo(3600, QLatin1Char('s'), t), EncodeTime(23, 45, 30, 500));
  EXPECT_EQ(TDtmGnLibre::SumaATiempo(1500, QLatin1Char('L'), t), EncodeTime(22, 45, 32, 0));
  EXPECT_THROW(TDtmGnLibre::SumaATiempo(75, QLatin1Char('M'), t), EDateEncodeError);
  EXPECT_THROW(TDtmGnLibre::SumaATiempo(2, QLatin1Char('H'), t), EDateEncodeError);
}

TEST(TimeEllapsedBordes, DiasYSegundosTruncados) {
  EXPECT_EQ(TDtmGnLibre::TimeEllapsed(0, 1.5), QStringLiteral("1D:12H:0M:0S."));
  EXPECT_EQ(TDtmGnLibre::TimeEllapsed(FH(2014, 5, 5, 8, 0, 0), FH(2014, 5, 5, 8, 0, 0, 999)),
            QStringLiteral("0D:0H:0M:0S."));
  EXPECT_EQ(TDtmGnLibre::TimeEllapsed(FH(2014, 5, 7, 9, 0, 0), FH(2014, 5, 5, 8, 0, 0)),
            QStringLiteral("-2D:-1H:0M:0S."));
}

TEST(RedondeoBordes, RedondearFloat) {
  EXPECT_EQ(TDtmGnLibre::RedondearFloat(2.5L, 0), 3);
  EXPECT_EQ(TDtmGnLibre::RedondearFloat(-2.5L, 0), -2);
  EXPECT_EQ(TDtmGnLibre::RedondearFloat(1249.999L, 2), 1200);
  EXPECT_EQ(TDtmGnLibre::RedondearFloat(15, 1), 20);
  // 10^-1 as a 32-bit value is a hair above 0,1, so 2,25 divides to just
  // below 22,5 and is rounded down.
  const long double p = static_cast<long double>(0.1f);
  EXPECT_EQ(TDtmGnLibre::RedondearFloat(2.25L, -1), 22 * p);
  EXPECT_EQ(TDtmGnLibre::RedondearFloat(-2.25L, -1), -22 * p);
  EXPECT_EQ(TDtmGnLibre::RedondearFloat(2.36L, -1), 24 * p);
}

TEST(RedondeoBordes, RedondearValorCocienteEnDoble) {
  EXPECT_EQ(TDtmGnLibre::RedondearValor(1250.5L, 1, trPorAbajo), 1250);
  EXPECT_EQ(TDtmGnLibre::RedondearValor(1250.5L, 1, trNormal), 1251);
  EXPECT_EQ(TDtmGnLibre::RedondearValor(1250.4L, 1, trPorArriba), 1251);
  EXPECT_EQ(TDtmGnLibre::RedondearValor(1250, 1000, trPorArriba), 2000);
  EXPECT_NEAR(static_cast<double>(TDtmGnLibre::RedondearValor(-1299, 100, trPorAbajo)), -1299, 1e-9);
  EXPECT_EQ(TDtmGnLibre::RedondearValor(0, 100, trPorArriba), 0);
}

TEST(RedondeoBordes, RedondearVenez) {
  const struct {
    long double x;
    double esperado;
  } casos[] = {{10.2355L, 10.24}, {10.2349L, 10.24}, {10.2340L, 10.23}, {10.995L, 11.0}, {10.9951L, 11.0},
               {-10.2355L, -10.24}, {-10.2349L, -10.23}, {0.005L, 0.01}, {0.0049L, 0.01}, {0.0044L, 0.0}};
  for (const auto& c : casos)
    EXPECT_NEAR(static_cast<double>(TDtmGnLibre::RedondearVenez(c.x)), c.esperado, 1e-12)
        << static_cast<double>(c.x);
}

TEST(CorregirLongitudBordes, LongitudCeroYRellenoDeBlancos) {
  const QChar D = QLatin1Char('D'), I = QLatin1Char('I'), blanco = QLatin1Char(' ');
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(0, QStringLiteral("ABC"), D, blanco, D), QString());
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(0, QString(), QLatin1Char('x'), blanco, QLatin1Char('x')), QString());
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(6, QStringLiteral("Peña"), I, blanco, I), QStringLiteral("Peña  "));
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(3, QStringLiteral("Peña"), I, blanco, I), QStringLiteral("eña"));
  EXPECT_EQ(TDtmGnLibre::CorregirLongitud(3, QStringLiteral("Peña"), QLatin1Char('i'), blanco, I), QString());
}

}  // namespace
