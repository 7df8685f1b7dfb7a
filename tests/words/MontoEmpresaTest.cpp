// The company form of the amount wording against a real database: the
// company row is read through a remote dataset, as the merge reads it
// through its scratch query.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "host/ClientDataSet.h"
#include "host/DCOMConnection.h"
#include "server/EmbeddedServer.h"
#include "words/MontoEscrito.h"

using namespace quelvo;

namespace {

class MontoEmpresaEnBaseDeDatos : public ::testing::Test {
 protected:
  void SetUp() override {
    LimpiarEstadoMonto();
    TServerSettings settings;
    const QString dir = test::NewTempDir(QStringLiteral("monto"));
    settings.databasePath = dir + "/quelvo.db";
    settings.fileStoreRoot = dir + "/store";
    settings.outboxDir = dir + "/outbox";
    settings.createSchema = true;
    server = CreateEmbeddedServer(settings);
    Ejecutar(
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, PAI_EMPR, UNI_DADE, UNI_DADS, CEN_TAVO, TER_MINA, FOR_CTVO) "
        "VALUES (5, 'EXPORTADORA', 1, 'DOLAR', 'DOLARES', NULL, 'USD', 'U/100')");
    Ejecutar("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, PAI_EMPR) VALUES (6, 'SIN TEXTOS', 57)");
    conexion.SetSharedServer(server.get());
    temporal.SetRemoteServer(&conexion);
    temporal.SetProviderName(QStringLiteral("DtsPTemporal"));
  }
  void TearDown() override { LimpiarEstadoMonto(); }

  void Ejecutar(const char* sql) {
    Variant salida;
    QString error;
    ASSERT_EQ(VarToInt(server->EjecutarSQL(VarFromArray({QString::fromUtf8(sql)}), salida, error)), 1)
        << error.toStdString();
  }

  // The caller's dataset handed to the wording.
  TConsultaMonto Consulta() {
    return [this](const QString& sentencia) -> TLectorCampo {
      temporal.Close();
      temporal.SetCommandText(sentencia);
      temporal.Open();
      return [this](const QString& campo) { return temporal.FieldByName(campo)->Value(); };
    };
  }

  std::unique_ptr<IAppServer> server;
  SDCOMConnection conexion;
  SClientDataSet temporal;
};

TEST_F(MontoEmpresaEnBaseDeDatos, UsaLosTextosDeLaEmpresaYLosNulosPorDefecto) {
  EXPECT_EQ(EscribirMonto(5, Consulta(), 1250.5),
            QStringLiteral("UN MIL DOSCIENTOS CINCUENTA DOLARES CON 50/100 CENTAVOS  USD *****"));
  EXPECT_EQ(EscribirMonto(6, Consulta(), 1250.5),
            QStringLiteral("UN MIL DOSCIENTOS CINCUENTA PESOS CON CINCUENTA CENTAVOS  MCTE *****"));
}

TEST_F(MontoEmpresaEnBaseDeDatos, EmpresaInexistenteUsaLosTextosPorDefecto) {
  EXPECT_EQ(EscribirMonto(77, Consulta(), 21), QStringLiteral("VEINTIUN PESOS  MCTE *****"));
}

}  // namespace
