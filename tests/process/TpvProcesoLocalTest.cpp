// The local process runner on the demo database through the embedded
// server: a job that succeeds, one that fails, cancellation at the first and
// at a later progress point, and the next run after a cancelled one.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>

#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "process/TpvProcesoLocal.h"
#include "server/ServerFixture.h"
#include "util/Errors.h"

using namespace quelvo;
using quelvo::test::DemoServerTest;

namespace {

constexpr qint32 kSesion = 4711;

class TpvProcesoLocalTest : public DemoServerTest {
 protected:
  void SetUp() override {
    gStNombProg = "QNMRPCON";
    gStCodiUsua = "ADMIN";
    gInSessionID = kSesion;
    gStDriver = "SQLITE";
    Application()->SetTag(1);
    mConexion.SetSharedServer(&Server());
    mRunner = std::make_unique<TpvProcesoLocal>();
    mRunner->SetConexion(&mConexion);
    mRunner->OnTerminate = [this](TpvProcesoLocal&, bool error, bool cancelado) {
      mTerminado.push_back({error, cancelado});
    };
  }

  // Init, bar and Procesar, as the process screen runs a job.
  void Correr(qint32 total) {
    mRunner->Init().setBarraProgreso(&mBarra, total, &mInfo, &mTiempo, &mItem, &mSub);
    mRunner->Procesar();
  }

  // A job over `total` items that stops when told to; `antes(i)` runs before
  // the progress point of item i.
  void Trabajo(qint32 total, std::function<void(int)> antes = {}) {
    mHechos = 0;
    mRunner->OnProcesar = [this, total, antes](TpvProcesoLocal& p) {
      for (int i = 1; i <= total; ++i) {
        if (antes) antes(i);
        ++mHechos;
        if (p.SetProgreso(nullptr, 1000.0 + i, "EMPLEADO", "Enviando", total) == TpvEstadoCiclo::ecCancelado) break;
      }
    };
  }

  int Filas(const QString& tabla) {
    return Server()
        .OpenProvider("DtsPTemporal", "SELECT COUNT(*) FROM " + tabla + " WHERE " +
                                          (tabla == "GN_RGPRO" ? "RMT_IPRO" : "RMT_LOGP") + " = :P",
                      {{"P", kSesion, TFieldType::ftInteger}})
        .rows[0][0]
        .toInt();
  }
  QStringList TextosLog() {
    const TServerResult r = Server().OpenProvider("DtsPGnDloge", "", {{"PSM_COD_EMPR", 1, TFieldType::ftSmallint},
                                                                      {"PIN_RMT_LOGP", kSesion, TFieldType::ftInteger},
                                                                      {"PST_COD_PROG", "QNMRPCON", TFieldType::ftString}});
    QStringList out;
    for (const auto& row : r.rows) out << VarToStr(row[r.FieldIndex("TXT_ERRO")]);
    return out;
  }

  SDCOMConnection mConexion;
  std::unique_ptr<TpvProcesoLocal> mRunner;
  QProgressBar mBarra;
  QLabel mInfo, mTiempo, mItem, mSub;
  std::vector<std::pair<bool, bool>> mTerminado;
  int mHechos = 0;
};

TEST_F(TpvProcesoLocalTest, ASuccessfulJobShowsItsProgressAndLeavesNothingBehind) {
  Application()->SetTag(2);  // the company is read when used
  int filasDurante = -1;
  Trabajo(3, [&](int i) {
    if (i == 2) {
      filasDurante = int(Server().OpenProvider("DtsPTemporal", "SELECT COUNT(*) FROM GN_RGPRO WHERE RMT_IPRO = :P AND COD_EMPR = 2",
                                               {{"P", kSesion, TFieldType::ftInteger}}).rows[0][0].toInt());
      EXPECT_TRUE(mRunner->EnProceso());
      EXPECT_THROW(mRunner->Procesar(), EQuelvoError);  // no run inside a run
    }
  });
  Correr(3);
  EXPECT_EQ(mHechos, 3);
  EXPECT_EQ(filasDurante, 1);
  ASSERT_EQ(mTerminado.size(), 1u);
  EXPECT_EQ(mTerminado[0], std::make_pair(false, false));
  EXPECT_EQ(mRunner->Resultado(), 0);
  EXPECT_EQ(mRunner->StError(), "");
  EXPECT_FALSE(mRunner->HayError());
  EXPECT_FALSE(mRunner->EnProceso());
  EXPECT_EQ(mItem.text(), "3 de 3");
  EXPECT_EQ(mSub.text(), "Enviando");
  EXPECT_EQ(mBarra.value(), 3);
  EXPECT_EQ(Filas("GN_RGPRO"), 0);
  EXPECT_EQ(Filas("GN_DLOGE"), 0);
  EXPECT_EQ(Filas("GN_LOGPR"), 0);
}

TEST_F(TpvProcesoLocalTest, AFailingJobIsRecordedInTheErrorListAndTheDatabaseLog) {
  const QString largo = QString(5000, 'x');
  mRunner->OnProcesar = [&](TpvProcesoLocal& p) {
    p.GrabarError(79456123.0, "No existe contrato");
    throw EQuelvoError(largo);
  };
  Correr(2);
  ASSERT_EQ(mTerminado.size(), 1u);
  EXPECT_EQ(mTerminado[0], std::make_pair(true, false));
  EXPECT_EQ(mRunner->StError(), "Proceso terminado con errores. Verifique el Log");
  EXPECT_EQ(mRunner->Resultado(), 1);
  EXPECT_TRUE(mRunner->HayError());

  // The error list of the run.
  TpvLogErrores& lista = mRunner->pvLog().LogErrores();
  ASSERT_EQ(lista.Tabla().RecordCount(), 2);
  lista.Tabla().First();
  EXPECT_EQ(lista.Tabla().FieldByName("Clave")->AsString(), "79456123");
  lista.Tabla().Next();
  EXPECT_EQ(lista.Tabla().FieldByName("Tipo")->AsString(), "ERROR");
  EXPECT_TRUE(lista.Tabla().FieldByName("Mensaje")->AsString().startsWith("Error al ejecutar el proceso: xxx"));

  // The database log: one header, one row holding both messages, the long
  // one cut to 4,000 characters with "..." at the end.
  EXPECT_EQ(Filas("GN_LOGPR"), 1);
  const QStringList textos = TextosLog();
  ASSERT_EQ(textos.size(), 1);
  const QStringList partes = textos[0].split("\r\n");
  ASSERT_EQ(partes.size(), 2);
  EXPECT_EQ(partes[0], "<b>79456123:</b>  No existe contrato");
  EXPECT_EQ(partes[1].size(), 4000);
  EXPECT_TRUE(partes[1].startsWith("Error al ejecutar el proceso: xxx"));
  EXPECT_TRUE(partes[1].endsWith("xxx..."));
  EXPECT_EQ(mRunner->gDtmLibre().CdsRptErrores()->RecordCount(), 0);  // nothing needed the local list
  EXPECT_EQ(Filas("GN_RGPRO"), 0);
  EXPECT_FALSE(mRunner->EnProceso());

  // The next run starts from a clean log and ends well.
  Trabajo(2);
  Correr(2);
  ASSERT_EQ(mTerminado.size(), 2u);
  EXPECT_EQ(mTerminado[1], std::make_pair(false, false));
  EXPECT_EQ(Filas("GN_DLOGE"), 0);
  EXPECT_EQ(Filas("GN_LOGPR"), 0);
  EXPECT_FALSE(mRunner->pvLog().HayErrorOAviso());
}

TEST_F(TpvProcesoLocalTest, CancellationIsAnsweredAtTheProgressPointAndNeverCarriedIntoTheNextRun) {
  struct Caso {
    const char* nombre;
    int esperados;  // items the job got through
    std::function<void(TpvProcesoLocal&, int)> antes;
    bool desdeAntesDeProcesar;
  };
  auto encolar = [](TpvProcesoLocal& p) {
    QMetaObject::invokeMethod(&p, [&p] { p.Cancelar(); }, Qt::QueuedConnection);
  };
  const std::vector<Caso> casos{
      {"evento encolado antes del trabajo", 1, {}, true},
      {"llamada directa en el primer punto", 1, [](TpvProcesoLocal& p, int i) { if (i == 1) p.Cancelar(); }, false},
      {"evento encolado en el tercer punto", 3, [encolar](TpvProcesoLocal& p, int i) { if (i == 3) encolar(p); }, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    mTerminado.clear();
    mRunner->SetDebugMode(true);
    mRunner->OnBeforeProceso = c.desdeAntesDeProcesar ? std::function<void(TpvProcesoLocal&)>(encolar)
                                                      : std::function<void(TpvProcesoLocal&)>();
    Trabajo(10, [&](int i) { if (c.antes) c.antes(*mRunner, i); });
    Correr(10);
    EXPECT_EQ(mHechos, c.esperados);
    ASSERT_EQ(mTerminado.size(), 1u);
    EXPECT_EQ(mTerminado[0], std::make_pair(false, true));
    EXPECT_TRUE(mRunner->pvLog().Lineas().last().endsWith("] Proceso Cancelado"));
    EXPECT_EQ(Filas("GN_RGPRO"), 0);

    // A second run, with or without Init, goes through all its items.
    mRunner->OnBeforeProceso = {};
    Trabajo(5);
    mRunner->Procesar();
    EXPECT_EQ(mHechos, 5);
    ASSERT_EQ(mTerminado.size(), 2u);
    EXPECT_EQ(mTerminado[1], std::make_pair(false, false));
    EXPECT_FALSE(mRunner->ProcesoCancelado());
  }
}

TEST_F(TpvProcesoLocalTest, ARunWithoutAJobOnlyTellsItEnded) {
  Correr(4);
  ASSERT_EQ(mTerminado.size(), 1u);
  EXPECT_EQ(mTerminado[0], std::make_pair(false, false));
  EXPECT_EQ(mItem.text(), "");  // the bar was not started
  EXPECT_EQ(mRunner->TimeEllapsed(), "");
  EXPECT_FALSE(mRunner->EnProceso());
}

}  // namespace

namespace {

TEST_F(TpvProcesoLocalTest, RemoteDisplayReadsTheRunsRowFromTheServer) {
  Variant out;
  QString error;
  ASSERT_EQ(VarToInt(Server().EjecutarSQL(
                VarFromArray({"INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, "
                              "RES_RGPR, DES_RGPR, FEC_RGPR, NUM_RGPR) VALUES (:I, 1, 79456123, 'JORGE CARDONA', 7, 'ADMIN', "
                              "'QNMRPCON', 'N', 'En el servidor', :F, 40)",
                              8800, VarFromDate(46380.5)}),
                out, error)),
            1)
      << error.toStdString();
  TEstTimer t;
  t.Inicializar(&mBarra, 10, &mInfo, &mTiempo, &mItem, &mSub, false);
  t.ActualizarEstado(&mConexion, 1, 8800, &mBarra, &mInfo, &mTiempo, &mItem, 0, nullptr, "");
  EXPECT_EQ(mItem.text(), "7 de 40");  // the row's total replaces the display's
  EXPECT_EQ(mBarra.maximum(), 40);
  EXPECT_EQ(mInfo.text(), "79456123 JORGE CARDONA");
  EXPECT_EQ(mSub.text(), "En el servidor");
  EXPECT_TRUE(t.Timer()->isActive());
  t.FinalizarEstado();
  EXPECT_FALSE(t.Timer()->isActive());
  TGnLogErrores::LimpiarRegistroProc(&mConexion, 1, 8800, "ADMIN", "QNMRPCON");
}

}  // namespace
