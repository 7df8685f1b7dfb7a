// The developer trace log: lines only in debug mode, their stamps and
// indentation, rules, the debug request file and the saved UTF-8 file.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "TestSupport.h"
#include "process/TpvDevLog.h"
#include "util/Paths.h"

using namespace quelvo;

namespace {

TEST(TpvDevLog, WithoutDebugModeNothingIsWrittenButAddNearStillAppends) {
  TpvDevLog log;
  log.Add("uno").AddBreak("=", 0, true).AttachLog("bloque").AddBreak(2);
  EXPECT_FALSE(log.HayLog());
  log.SetDebugMode(true).Add("dos");
  log.SetDebugMode(false).AddNear(" y tres").Add("cuatro");
  ASSERT_EQ(log.Lineas().size(), 2);
  EXPECT_TRUE(log.Lineas()[1].endsWith("]dos y tres"));
}

TEST(TpvDevLog, LinesCarryTheTierStampAndTheDepth) {
  struct Caso {
    TTipoEntorno entorno;
    const char* encabezado;
    const char* linea;
  };
  for (const Caso& c : {Caso{TTipoEntorno::teCliente, R"(^\[CLI\] \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)",
                             R"(^\[CLI \d\d:\d\d:\d\d\]   Generando contrato$)"},
                        Caso{TTipoEntorno::teServidor, R"(^\[SRV\] \d{4}-)", R"(^\[SRV \d\d:\d\d:\d\d\]   Generando)"},
                        Caso{TTipoEntorno::teNoDefinido, R"(^\d{4}-\d\d-\d\d \d\d)", R"(^\[\d\d:\d\d:\d\d\]  Generando)"}}) {
    TpvDevLog log;
    log.SetEntorno(c.entorno).SetDebugMode(true).SetProfundidad(1).Add("Generando contrato");
    ASSERT_EQ(log.Lineas().size(), 2);
    EXPECT_TRUE(QRegularExpression(c.encabezado).match(log.Lineas()[0]).hasMatch()) << log.Lineas()[0].toStdString();
    EXPECT_TRUE(QRegularExpression(c.linea).match(log.Lineas()[1]).hasMatch()) << log.Lineas()[1].toStdString();
  }
  TpvDevLog log;
  log.SetDebugMode(true).SubirProfundidad(2);
  EXPECT_EQ(log.getCarcaterProfundidad(), "    ");
  EXPECT_EQ(log.BajarProfundidad(5).Profundidad(), 0);
  log.SetEntorno(TTipoEntorno::teCliente).Add("Total", 1234.567).Sale("");
  EXPECT_TRUE(log.Lineas()[1].endsWith("] Total = 1.234,57"));
  EXPECT_TRUE(log.Lineas()[2].endsWith("] Sale de: [<Módulo no Especificado>]"));
  EXPECT_TRUE(log.GetLog().endsWith("]\r\n"));
}

TEST(TpvDevLog, RuleFramesTheLastLineAfterItsStamp) {
  TpvDevLog log;
  log.SetEntorno(TTipoEntorno::teCliente).SetDebugMode(true).Add("123456789012345");  // 15 + 15 characters
  ASSERT_EQ(log.Lineas().last().size(), 30);
  log.AddBreak("-", 0, true);
  const QString regla = QString(15, ' ') + QString(15, '-');
  ASSERT_EQ(log.Lineas().size(), 4);
  EXPECT_EQ(log.Lineas()[1], regla);
  EXPECT_EQ(log.Lineas()[3], regla);
}

TEST(TpvDevLog, DebugRequestFileIsConsumedOnceAndTheTraceSavedAsUtf8) {
  const QString solicitud = CarpetaTrabajoLog() + "QNMRPCON.bgr";
  test::WriteFileBytes(solicitud, {});
  TpvDevLog sinRuta;
  sinRuta.CheckDebugRequest();  // no file name yet: the request stays
  EXPECT_FALSE(sinRuta.DebugMode());
  EXPECT_TRUE(QFile::exists(solicitud));

  TpvDevLog log;
  log.SetEntorno(TTipoEntorno::teCliente).setRutaArchivo(" QNMRPCON ");
  EXPECT_EQ(log.Archivo(), CarpetaTrabajoLog() + "QNMRPCON.log");
  log.CheckDebugRequest();
  EXPECT_TRUE(log.DebugMode());
  EXPECT_FALSE(QFile::exists(solicitud));
  TpvDevLog otro;
  otro.setRutaArchivo("QNMRPCON").CheckDebugRequest();
  EXPECT_FALSE(otro.DebugMode());

  log.Add("Módulo de contratación, año 2026").GuardarLog("QNMRPCON");
  const QByteArray bytes = test::ReadFileBytes(CarpetaTrabajoLog() + "QNMRPCON.log");
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(QString::fromUtf8(bytes.mid(3)).contains("] Módulo de contratación, año 2026\r\n"));
}

TEST(TpvDevLog, ErrorsGoToTheOwnedListAndItsLineToTheTrace) {
  TpvDevLog log;
  log.SetEntorno(TTipoEntorno::teCliente).SetDebugMode(true).AddError("No existe contrato", "1234");
  EXPECT_TRUE(log.HayErrores());
  EXPECT_TRUE(log.Lineas().last().endsWith("] ERROR: (1234) No existe contrato"));
  log.LogErrores().Tabla().First();
  EXPECT_EQ(log.LogErrores().Tabla().FieldByName("Entorno")->AsString(), "CLI");
  log.ClearLog();
  EXPECT_FALSE(log.HayLog());
  EXPECT_FALSE(log.HayErrorOAviso());
}

}  // namespace
