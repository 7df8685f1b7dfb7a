// The wording subcommands of nmrpcon, run as support staff run them.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Salida {
  int estado = -1;
  std::string salida, errores;
};

Salida Nmrpcon(const QStringList& args) {
  const QString programa = QStringLiteral(QUELVO_BINARY_DIR "/bin/nmrpcon");
  Salida r;
  if (!QFileInfo(programa).isExecutable()) {
    ADD_FAILURE() << "nmrpcon is not built: " << programa.toStdString();
    return r;
  }
  // A private runtime folder keeps Qt's start-up warnings off standard error.
  static QTemporaryDir runtime;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(programa, args);
  if (!p.waitForFinished(30000)) {
    ADD_FAILURE() << "nmrpcon did not finish";
    return r;
  }
  r.estado = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.salida = p.readAllStandardOutput().toStdString();
  r.errores = p.readAllStandardError().toStdString();
  return r;
}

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
    const Salida r = Nmrpcon(c.args);
    EXPECT_EQ(r.estado, 0) << c.args.join(' ').toStdString() << ": " << r.errores;
    EXPECT_EQ(r.salida, std::string(c.linea) + "\n");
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
    const Salida r = Nmrpcon(c.args);
    EXPECT_EQ(r.estado, 1) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.salida, "");
    EXPECT_NE(r.errores.find(c.mensaje), std::string::npos) << r.errores;
  }
}

}  // namespace
