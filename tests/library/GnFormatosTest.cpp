#include <gtest/gtest.h>

#include <QFile>

#include "common/TestSupport.h"
#include "library/TDtmGnLibre.h"
#include "util/Errors.h"
#include "util/IniFile.h"
#include "util/Locale.h"

using namespace quelvo;

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

TEST(FormatearNumero, SeparadorElegidoYDecimalesExactos) {
  const QString coma = QStringLiteral(","), punto = QStringLiteral(".");
  EXPECT_EQ(TDtmGnLibre::FormatearNumero(5.05L, coma, 2), QStringLiteral("5,05"));
  EXPECT_EQ(TDtmGnLibre::FormatearNumero(2.75L, punto, 2), QStringLiteral("2.75"));
  EXPECT_EQ(TDtmGnLibre::FormatearNumero(5, coma, 2), QStringLiteral("5,00"));
  EXPECT_EQ(TDtmGnLibre::FormatearNumero(-2.25L, coma, 2), QStringLiteral("-2,25"));
  EXPECT_EQ(TDtmGnLibre::FormatearNumero(2.125L, QString(), 2), QStringLiteral("213"));
  EXPECT_EQ(TDtmGnLibre::FormatearNumero(1234567.891L, coma, 1), QStringLiteral("1234567,9"));
  // The sign of a value whose whole part is 0 is kept.
  EXPECT_EQ(TDtmGnLibre::FormatearNumero(-0.25L, coma, 2), QStringLiteral("-0,25"));
  EXPECT_EQ(TDtmGnLibre::FormatearNumero(2.5L, coma, 0), QStringLiteral("3"));
}

TEST(FormatearNumero, NoDependeDelSeparadorDelLocale) {
  TLocaleSettings& locale = TLocaleSettings::Current();
  locale.DecimalSeparator = QLatin1Char('.');
  locale.ThousandSeparator = QLatin1Char(',');
  EXPECT_EQ(TDtmGnLibre::FormatearNumero(5.05L, QStringLiteral(","), 2), QStringLiteral("5,05"));
  EXPECT_EQ(TDtmGnLibre::FStFormatearFlotante(2.5L), QStringLiteral("2.5"));
  locale = TLocaleSettings::SpanishColombia();
}

TEST(TextosDeNumeros, FlotanteConPuntoYMascaras) {
  EXPECT_EQ(TDtmGnLibre::FStFormatearFlotante(2.5L), QStringLiteral("2.5"));
  EXPECT_EQ(TDtmGnLibre::FStFormatearFlotante(-1234567.125L), QStringLiteral("-1234567.125"));
  EXPECT_EQ(TDtmGnLibre::FStFormatearFlotante(100), QStringLiteral("100"));
  EXPECT_EQ(static_cast<double>(TDtmGnLibre::FormatearFloat(QStringLiteral("0.00"), 2.345L)), 2.35);
  EXPECT_EQ(static_cast<double>(TDtmGnLibre::FormatearFloat(QStringLiteral("0"), -2.5L)), -3.0);
  EXPECT_THROW(TDtmGnLibre::FormatearFloat(QStringLiteral("#,##0"), 1234567), EConvertError);
  EXPECT_THROW(TDtmGnLibre::FormatearFloat(QStringLiteral("'$' 0"), 12), EConvertError);
  EXPECT_EQ(TDtmGnLibre::FormatFloatDef(QStringLiteral("#,##0.00"), QStringLiteral("1234,5"), 0),
            QStringLiteral("1.234,50"));
  EXPECT_EQ(TDtmGnLibre::FormatFloatDef(QStringLiteral("0.0"), VarNull(), 7), QStringLiteral("7,0"));
  EXPECT_EQ(TDtmGnLibre::FormatFloatDef(QStringLiteral("0.0"), QStringLiteral("n/a"), -1), QStringLiteral("-1,0"));
}

TEST(FormatearFecha, LaMascaraSeLeeEnMinusculas) {
  const double fecha = EncodeDateTime(2014, 3, 5, 15, 7, 9);
  EXPECT_EQ(TDtmGnLibre::FormatearFecha(fecha, QStringLiteral("DD/MM/YYYY")), QStringLiteral("05/03/2014"));
  EXPECT_EQ(TDtmGnLibre::FormatearFecha(fecha, QStringLiteral("hh:NN AM/PM 'Del' mmmm")),
            QStringLiteral("03:07 pm del marzo"));
}

// The settings file of the suite, written for one test and removed after it.
class ArchivoDeTextos : public ::testing::Test {
 protected:
  void Escribir(const QByteArray& contenido) { test::WriteFileBytes(TIniFile::SettingsFilePath(), contenido); }
  void TearDown() override { QFile::remove(TIniFile::SettingsFilePath()); }
};

TEST_F(ArchivoDeTextos, FechaServidorUsaLaMascaraSinCambiarla) {
  const double fecha = EncodeDateTime(2014, 3, 5, 15, 7, 9);
  try {
    TDtmGnLibre::FechaServidor(fecha);
    FAIL();
  } catch (const EGnLibreError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No se ha configurado un formato para fecha de servidor"));
  }
  Escribir("[formatofechaservidor]\nFORMATO=yyyy-mm-dd hh:nn 'H'\n");
  EXPECT_EQ(TDtmGnLibre::FechaServidor(fecha), QStringLiteral("2014-03-05 15:07 H"));
  Escribir("[FormatoFechaServidor]\nFormato=\n");
  EXPECT_THROW(TDtmGnLibre::FechaServidor(fecha), EGnLibreError);
}

TEST_F(ArchivoDeTextos, VersionMSSQL) {
  EXPECT_EQ(TDtmGnLibre::VersionMSSQL(), 65);
  Escribir("[version]\nmssql=2019\n");
  EXPECT_EQ(TDtmGnLibre::VersionMSSQL(), 2019);
  Escribir("[VERSION]\nMSSQL=dosmil\n");
  EXPECT_EQ(TDtmGnLibre::VersionMSSQL(), 65);
  Escribir("[VERSION]\nMSSQL=70000\n");
  EXPECT_EQ(TDtmGnLibre::VersionMSSQL(), 65);
}

}  // namespace
