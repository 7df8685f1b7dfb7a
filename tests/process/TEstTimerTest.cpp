// The progress display on offscreen widgets: counter, time, gauge and its
// colour for small totals, an empty run and a run of 40,000 items.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <cmath>

#include "host/ClientDataSet.h"
#include "process/TEstTimer.h"
#include "util/DateTime.h"

using namespace quelvo;

namespace {

struct Pantalla {
  QProgressBar barra;
  QLabel info, tiempo, item, descripcion;
};

void Reportar(TEstTimer& t, qint32 hechos, qint32 total = 0, const QString& desc = "Generando") {
  t.RegistrarProceso("ADMIN", "QNMRPCON", 77, 1, 79456123.0, "JORGE CARDONA ", hechos, "N", desc, Now(), total);
}

TEST(TEstTimer, StartsEmptyGreenAndTurnsYellowAtTheHalfAndRedAtTheEnd) {
  Pantalla p;
  TEstTimer t;
  t.Inicializar(&p.barra, 10, &p.info, &p.tiempo, &p.item, nullptr, true);
  EXPECT_EQ(p.item.text(), "0 de 10");
  EXPECT_EQ(p.tiempo.text(), "0D:0H:0M:0S");
  EXPECT_EQ(p.barra.value(), 0);
  EXPECT_EQ(t.ColorVerde(), 255);
  EXPECT_EQ(t.ColorRojo(), 0);
  Reportar(t, 0);  // nothing done yet: nothing changes
  EXPECT_EQ(p.item.text(), "0 de 10");
  for (int i = 1; i <= 5; ++i) Reportar(t, i);
  EXPECT_EQ(t.ColorRojo(), 255);
  EXPECT_EQ(t.ColorVerde(), 255);
  Reportar(t, 3);
  EXPECT_EQ(TEstTimer::TextoPorcentaje(&p.barra), "30%");
  for (int i = 6; i <= 10; ++i) Reportar(t, i);
  EXPECT_EQ(t.ColorVerde(), 0);
  EXPECT_EQ(p.item.text(), "10 de 10");
  EXPECT_EQ(p.info.text(), "79456123 JORGE CARDONA");
  EXPECT_TRUE(p.tiempo.text().startsWith("0D:0H:0M:"));
  // A new total in the row resets the gauge's maximum.
  Reportar(t, 4, 20);
  EXPECT_EQ(p.barra.maximum(), 20);
  EXPECT_EQ(p.item.text(), "4 de 20");
}

TEST(TEstTimer, SmallTotalsNeverDivideByZero) {
  for (qint32 total : {0, 1, 2}) {
    Pantalla p;
    TEstTimer t;
    t.Inicializar(&p.barra, total, &p.info, &p.tiempo, &p.item, &p.descripcion, true);
    EXPECT_TRUE(std::isfinite(t.PasosDeColor())) << total;
    EXPECT_EQ(p.item.text(), QString("0 de %1").arg(total));
    EXPECT_EQ(p.descripcion.text(), "Procesando...");
    EXPECT_EQ(TEstTimer::TextoPorcentaje(&p.barra), "0%");
    for (qint32 i = 1; i <= std::max(total, 1); ++i) Reportar(t, i, 0, "   ");
    EXPECT_EQ(p.descripcion.text(), "Procesando...");  // a blank description leaves it
    EXPECT_EQ(p.item.text(), QString("%1 de %2").arg(std::max(total, 1)).arg(total));
    EXPECT_GE(t.ColorRojo(), 0);
    EXPECT_LE(t.ColorRojo(), 255);
    EXPECT_GE(t.ColorVerde(), 0);
    EXPECT_LE(t.ColorVerde(), 255);
    EXPECT_EQ(TEstTimer::TextoPorcentaje(&p.barra), "100%") << total;
  }
}

TEST(TEstTimer, FortyThousandItemsCountRight) {
  Pantalla p;
  TEstTimer t;
  t.Inicializar(&p.barra, 40000, &p.info, &p.tiempo, &p.item, &p.descripcion, true);
  for (qint32 i = 1; i <= 40000; ++i) {
    Reportar(t, i);
    if (i == 32768) {
      EXPECT_EQ(p.item.text(), "32768 de 40000");
      EXPECT_EQ(p.barra.value(), 32768);
    }
  }
  EXPECT_EQ(p.item.text(), "40000 de 40000");
  EXPECT_EQ(p.barra.value(), 40000);
  EXPECT_EQ(TEstTimer::TextoPorcentaje(&p.barra), "100%");
  EXPECT_EQ(t.ColorRojo(), 255);
  EXPECT_EQ(t.ColorVerde(), 0);
  EXPECT_EQ(t.Registro()->RecordCount(), 1);
  EXPECT_EQ(t.Registro()->FieldByName("NRO_REGI")->AsInteger(), 40000);
  EXPECT_FALSE(t.Timer()->isActive());  // local mode repaints at each report only
}

}  // namespace
