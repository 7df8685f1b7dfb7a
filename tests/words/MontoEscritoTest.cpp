#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include "common/TestSupport.h"

#include "util/Errors.h"
#include "util/IniFile.h"
#include "words/MontoEscrito.h"

using namespace quelvo;

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

struct CasoMonto {
  double monto;
  const char* texto;
};

class MontoConTextosPorDefecto : public ::testing::TestWithParam<CasoMonto> {};

TEST_P(MontoConTextosPorDefecto, EscribeElMontoEnLetras) {
  EXPECT_EQ(EscribirMontoConTextos(TTextosMonto::PorDefecto(), GetParam().monto), QString::fromUtf8(GetParam().texto));
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, MontoConTextosPorDefecto,
    ::testing::Values(CasoMonto{1100, "UN MIL CIEN PESOS  MCTE *****"},
                      CasoMonto{21, "VEINTIUN PESOS  MCTE *****"},
                      CasoMonto{1, "UN PESOS  MCTE *****"},
                      CasoMonto{1000000, "UN MILLON DE PESOS  MCTE *****"},
                      CasoMonto{10000000, "DIEZ MILLONES DE PESOS  MCTE *****"},
                      CasoMonto{1000001, "UN MILLON UN PESOS  MCTE *****"},
                      CasoMonto{0.50, "PESOS CON CINCUENTA CENTAVOS  MCTE *****"},
                      CasoMonto{0, "CERO PESOS MCTE"},
                      CasoMonto{-35.20, "MENOS TREINTA Y CINCO PESOS CON VEINTE CENTAVOS  MCTE *****"},
                      CasoMonto{101, "CIENTO  UN PESOS  MCTE *****"},
                      CasoMonto{111111, "CIENTO  ONCE MIL CIENTO  ONCE PESOS  MCTE *****"},
                      CasoMonto{2500000.75, "DOS MILLONES QUINIENTOS MIL PESOS CON SETENTA Y CINCO CENTAVOS  MCTE *****"},
                      CasoMonto{5000000000.0, "CINCO MIL MILLONES DE PESOS  MCTE *****"},
                      CasoMonto{10000000000.0, "DIEZ MIL MILLONES DE PESOS  MCTE *****"},
                      CasoMonto{100000000000.0, "CIEN MIL MILLONES DE PESOS  MCTE *****"},
                      CasoMonto{1.999, "UN PESOS CON CIEN CENTAVOS  MCTE *****"},
                      CasoMonto{1.125, "UN PESOS CON DOCE CENTAVOS  MCTE *****"},
                      CasoMonto{1.375, "UN PESOS CON TREINTA Y OCHO CENTAVOS  MCTE *****"},
                      CasoMonto{1001000, "UN MILLON UN MIL PESOS  MCTE *****"},
                      CasoMonto{23, "VEINTITRES PESOS  MCTE *****"},
                      CasoMonto{999999, "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE PESOS  MCTE *****"}));

TEST(EscribirMonto, FormatoDeCentavosConYSinU) {
  TTextosMonto textos = TTextosMonto::PorDefecto();
  textos.FormatoCentavo = QStringLiteral("U/100");
  EXPECT_EQ(EscribirMontoConTextos(textos, 1250.50),
            QStringLiteral("UN MIL DOSCIENTOS CINCUENTA PESOS CON 50/100 CENTAVOS  MCTE *****"));
  EXPECT_EQ(textos.FormatoCentavo, QStringLiteral("U/100"));  // the configured format is not changed
  textos.FormatoCentavo = QStringLiteral("x/100");
  EXPECT_EQ(EscribirMontoConTextos(textos, 1250.50),
            QStringLiteral("UN MIL DOSCIENTOS CINCUENTA PESOS CON 50CENTAVOS  MCTE *****"));
}

TEST(EscribirMonto, ParteEnteraDeQuinceDigitosOMasFalla) {
  EXPECT_NO_THROW(EscribirMontoConTextos(TTextosMonto::PorDefecto(), 999999999999999.0));
  EXPECT_THROW(EscribirMontoConTextos(TTextosMonto::PorDefecto(), 1e15), EConvertError);
  EXPECT_THROW(EscribirMontoConTextos(TTextosMonto::PorDefecto(), -1e15), EConvertError);
}

TEST(EscribirNumero, CeroVacioYTextosQueNoSonNumeros) {
  EXPECT_EQ(EscribirNumero(QStringLiteral("0")), QString());
  EXPECT_EQ(EscribirNumero(QStringLiteral("15")), QStringLiteral("QUINCE "));
  EXPECT_EQ(EscribirNumero(QStringLiteral("1000000000000")), QStringLiteral("UN BILLON DE "));
  EXPECT_THROW(EscribirNumero(QStringLiteral("12a")), EConvertError);
  EXPECT_THROW(EscribirNumero(QStringLiteral("-5")), EConvertError);
  EXPECT_THROW(EscribirNumero(QStringLiteral("1234567890123456")), EConvertError);
}

TEST(EscribirAnio, AniosEnLetras) {
  const QMap<QString, QString> casos = {
      {"2024", "DOS MIL VEINTICUATRO "}, {"2021", "DOS MIL VEINTIUNO "},
      {"2000", "DOS MIL "},              {"1999", "UNO MIL NOVECIENTOS NOVENTA Y NUEVE "},
      {"2001", "DOS MIL UNO "},          {"1900", "UNO MIL NOVECIENTOS "},
      {"21", "VEINTIUNO "},              {"2015", "DOS MIL QUINCE "},
      {"1000", "UNO MIL "}};
  for (auto it = casos.begin(); it != casos.end(); ++it) EXPECT_EQ(EscribirAnio(it.key()), it.value()) << it.key().toStdString();
  EXPECT_THROW(EscribirAnio(QStringLiteral("20245")), EConvertError);
}

// A company dataset standing in for the caller's query: records the
// statement it was given and serves one row.
struct EmpresaFalsa {
  QString sentencia;
  QMap<QString, Variant> fila;
  bool falla = false;
  TConsultaMonto Consulta() {
    return [this](const QString& sql) -> TLectorCampo {
      sentencia = sql;
      if (falla) throw std::runtime_error("error de la consulta");
      return [this](const QString& campo) -> Variant {
        if (!fila.contains(campo)) throw std::runtime_error("Campo No Asignado");
        return fila.value(campo);
      };
    };
  }
};

class MontoConEstado : public ::testing::Test {
 protected:
  void SetUp() override { LimpiarEstadoMonto(); }
  void TearDown() override { LimpiarEstadoMonto(); }
};

TEST_F(MontoConEstado, SinEmpresaNiArchivoUsaTextosVacios) {
  EXPECT_EQ(EscribirMonto(100), QStringLiteral("CIEN    *****"));
}

TEST_F(MontoConEstado, TextosDeLaEmpresaConNulosPorDefecto) {
  EmpresaFalsa empresa;
  empresa.fila = {{"UNI_DADE", QStringLiteral("DÓLAR")},
                  {"UNI_DADS", QStringLiteral("DÓLARES")},
                  {"CEN_TAVO", VarNull()},
                  {"TER_MINA", QStringLiteral("USD")},
                  {"FOR_CTVO", QStringLiteral("U/100")}};
  EXPECT_EQ(EscribirMonto(7, empresa.Consulta(), 3.25), QStringLiteral("TRES DÓLARES CON 25/100 CENTAVOS  USD *****"));
  EXPECT_EQ(empresa.sentencia,
            QStringLiteral("SELECT UNI_DADE, UNI_DADS, CEN_TAVO, TER_MINA, FOR_CTVO  FROM GN_EMPRE WHERE COD_EMPR = 7"));
  // The words stay in force for the form without company while no file exists.
  EXPECT_EQ(EscribirMonto(2), QStringLiteral("DOS DÓLARES  USD *****"));
}

TEST_F(MontoConEstado, FallaDeLaEmpresaConservaLosTextosAnteriores) {
  EmpresaFalsa buena;
  buena.fila = {{"UNI_DADS", QStringLiteral("SOLES")}, {"CEN_TAVO", QStringLiteral("CÉNTIMOS")},
                {"TER_MINA", QStringLiteral("PEN")},   {"FOR_CTVO", QStringLiteral("$U")}};
  EscribirMonto(1, buena.Consulta(), 1);
  EmpresaFalsa sinColumna = buena;
  sinColumna.fila.remove("FOR_CTVO");
  EXPECT_EQ(EscribirMonto(1, sinColumna.Consulta(), 1.5), QStringLiteral("UN SOLES CON CINCUENTA CÉNTIMOS  PEN *****"));
  EmpresaFalsa rota;
  rota.falla = true;
  EXPECT_EQ(EscribirMonto(1, rota.Consulta(), 2), QStringLiteral("DOS SOLES  PEN *****"));
}

TEST_F(MontoConEstado, SeccionDelPaisDeRedaccion) {
  EXPECT_EQ(SeccionMonto(), QStringLiteral("MONTO0"));
  AsignarPaisMonto(1);
  EXPECT_EQ(SeccionMonto(), QStringLiteral("MONTO"));
  AsignarPaisMonto(57);
  EXPECT_EQ(SeccionMonto(), QStringLiteral("MONTO57"));
  LimpiarEstadoMonto();
  EXPECT_EQ(PaisMonto(), 0);
}

}  // namespace

namespace {

// The settings file supplies the words when no company row can be read.
class MontoDesdeArchivo : public MontoConEstado {
 protected:
  void Escribir(const QByteArray& contenido) { test::WriteFileBytes(TIniFile::SettingsFilePath(), contenido); }
  void TearDown() override {
    QFile::remove(TIniFile::SettingsFilePath());
    MontoConEstado::TearDown();
  }
};

TEST_F(MontoDesdeArchivo, SeccionDelPaisYClavesAusentesPorDefecto) {
  Escribir(
      "[MONTO]\nunidades=BOLIVARES\n"
      "[monto57]\nUNIDADES=PESOS COLOMBIANOS\nterminal=M/CTE\nFormato_Centavo=U/100\n");
  AsignarPaisMonto(57);
  EXPECT_EQ(EscribirMonto(10.5), QStringLiteral("DIEZ PESOS COLOMBIANOS CON 50/100 CENTAVOS  M/CTE *****"));
  AsignarPaisMonto(1);
  EXPECT_EQ(EscribirMonto(2), QStringLiteral("DOS BOLIVARES  MCTE *****"));
  // A company whose row cannot be read falls back to the file too.
  EmpresaFalsa rota;
  rota.falla = true;
  EXPECT_EQ(EscribirMonto(3, rota.Consulta(), 2), QStringLiteral("DOS BOLIVARES  MCTE *****"));
  // Without the file the last words stay.
  QFile::remove(TIniFile::SettingsFilePath());
  AsignarPaisMonto(57);
  EXPECT_EQ(EscribirMonto(2), QStringLiteral("DOS BOLIVARES  MCTE *****"));
}

TEST_F(MontoDesdeArchivo, LaEmpresaTienePrioridadSobreElArchivo) {
  Escribir("[MONTO0]\nunidades=BOLIVARES\n");
  EmpresaFalsa empresa;
  empresa.fila = {{"UNI_DADS", QStringLiteral("EUROS")}, {"CEN_TAVO", VarNull()},
                  {"TER_MINA", VarNull()},               {"FOR_CTVO", VarNull()}};
  EXPECT_EQ(EscribirMonto(1, empresa.Consulta(), 1), QStringLiteral("UN EUROS  MCTE *****"));
  EXPECT_EQ(EscribirMonto(1), QStringLiteral("UN BOLIVARES  MCTE *****"));
}

}  // namespace
