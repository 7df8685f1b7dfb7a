// The program's own query-by-example texts, the base screen's report list
// and busy state, and the lookup button's hand-over to a lookup form.
#include <gtest/gtest.h>

#include "FakeServer.h"
#include "host/Components.h"
#include "host/DCOMConnection.h"
#include "host/FormaProcesos.h"

using namespace quelvo;

// The text is inserted exactly as given, with its own AND or WHERE and its leading blank, which
// explains the double blanks in the results. A text of blanks leaves the statement unchanged.
TEST(AppendRawCondition, ProgramTextGoesBeforeOrderOrAtTheEnd) {
  struct Case {
    const char* statement;
    const char* text;
    const char* result;
  } cases[] = {
      {"SELECT A FROM T WHERE (B = 1) ", " AND 1=0", "SELECT A FROM T WHERE (B = 1)  AND 1=0"},
      {"SELECT A FROM T", " WHERE 1=0", "SELECT A FROM T WHERE 1=0"},
      {"SELECT A FROM T WHERE B = 1 ORDER BY A", " AND 1=0", "SELECT A FROM T WHERE B = 1  AND 1=0\nORDER BY A"},
      {"SELECT A FROM T", "   ", "SELECT A FROM T"},
  };
  for (const Case& c : cases) EXPECT_EQ(AppendRawCondition(c.statement, c.text), QString(c.result)) << c.statement;
}

TEST(QueryByExample, ProgramTextsAreUsedOnceAndAnEmptyTextReopensTheBase) {
  // The connection takes ownership below; the plain pointer is kept to read lastCommand and stays
  // valid as long as cnx lives.
  auto* fake = new test::FakeServer;
  TServerResult rows;
  rows.fields = {{"COD_TREP", TFieldType::ftSmallint, 0}, {"NOM_TREP", TFieldType::ftString, 40}};
  rows.rows = {{1, "CONTRATO"}};
  fake->results.insert("DTSPTEMPORAL", rows);
  SDCOMConnection cnx;
  cnx.SetServer(std::unique_ptr<IAppServer>(fake));
  SClientDataSet ds("CdsTmp", nullptr);
  ds.SetRemoteServer(&cnx);
  ds.SetProviderName("DtsPTemporal");
  ds.SetCommandText("SELECT COD_TREP, NOM_TREP FROM NM_PACNT WHERE (COD_EMPR = 1)");
  TQSDBQbe qbe;
  qbe.SetDataset(&ds);
  qbe.Inicializar(false);
  qbe.Qquery(" AND 1=0");
  EXPECT_EQ(fake->lastCommand, "SELECT COD_TREP, NOM_TREP FROM NM_PACNT WHERE (COD_EMPR = 1) AND 1=0");
  // The text of the previous call is not stored, so an empty one brings back the bare statement
  // and the condition list is still empty.
  qbe.Qquery("");
  EXPECT_EQ(fake->lastCommand, "SELECT COD_TREP, NOM_TREP FROM NM_PACNT WHERE (COD_EMPR = 1)");
  EXPECT_TRUE(qbe.Condiciones().isEmpty());
  // The user's condition stays; the program's text does not.
  qbe.AgregarCondicion("NOM_TREP", "=", "CONTRATO");
  qbe.Qquery(" AND 1=0");
  EXPECT_EQ(fake->lastCommand, "SELECT COD_TREP, NOM_TREP FROM NM_PACNT WHERE (COD_EMPR = 1)\n  AND (NOM_TREP = "
                               "'CONTRATO')\n AND 1=0");
  // Aplicar rebuilds the statement from the user's conditions, without the text of the last
  // Qquery.
  qbe.Aplicar();
  EXPECT_FALSE(fake->lastCommand.contains("1=0"));
}

TEST(QueryByExample, DatesInTheButtonsOwnFormat) {
  SClientDataSet ds("Qry", nullptr);
  ds.AddField("FEC_INGR", TFieldType::ftDateTime);
  TQSDBQbe qbe;
  qbe.SetDataset(&ds);
  qbe.FormatoFecha = "dd/MM/yyyy";
  qbe.UsarFormatoFecha = true;
  // Day and month are told apart by the format: 05/03/2024 is 5 March, written year first with
  // midnight as its time.
  EXPECT_EQ(qbe.ConstruirCondicion("FEC_INGR", ">=", "05/03/2024"), "FEC_INGR >= '2024-03-05 00:00:00'");
  // Text that is no date raises an error and does not reach the statement.
  EXPECT_THROW(qbe.ConstruirCondicion("FEC_INGR", ">=", "ayer"), EDatabaseError);
}

TEST(BaseScreen, ReportModulesJoinTheListAndABusyScreenSaysSo) {
  TFrmFormaProcesos screen;
  QObject a, b;
  screen.PvAsignarRptPreview({&a});
  // A module already in the list is not added twice and keeps its first place.
  screen.PvAsignarRptPreview({&b, &a});
  EXPECT_EQ(screen.ReportModules(), (QList<QObject*>{&a, &b}));
  {
    // This module is destroyed at the end of the block and must leave the list by then, or the
    // screen would hold a dangling pointer.
    QObject gone;
    screen.PvAsignarRptPreview({&gone});
  }
  EXPECT_EQ(screen.ReportModules(), (QList<QObject*>{&a, &b}));

  QList<bool> spy;
  QObject::connect(&screen, &TFrmFormaProcesos::EnProcesoCambiado, [&spy](bool running) { spy << running; });
  // Starts are counted: after two of them one stop leaves the screen busy. The signal fires on the
  // first start and the last stop, hence just two entries in spy.
  screen.IniciarProceso();
  screen.IniciarProceso();
  EXPECT_TRUE(screen.EnProceso());
  screen.TerminarProceso();
  EXPECT_TRUE(screen.EnProceso());
  screen.TerminarProceso();
  screen.TerminarProceso();  // one too many: nothing
  EXPECT_FALSE(screen.EnProceso());
  EXPECT_EQ(spy, (QList<bool>{true, false}));
}

TEST(LookupButton, AnInstalledLookupFormOwnsTheLookup) {
  SDCOMConnection cnx;
  cnx.SetServer(std::make_unique<test::FakeServer>());
  TQPField field;
  field.Connection = &cnx;
  field.Valores = {"COD_TREP"};
  int asked = 0;
  // The installed form gets the button's own field by reference, so the values it writes are what
  // the caller reads afterwards; its return value becomes the result of Ejecutar.
  TQPField::SetEjecutorCaptura([&](TQPField& f) {
    ++asked;
    f.Valores = {"9"};
    return true;
  });
  EXPECT_TRUE(TQPField::HayEjecutorCaptura());
  EXPECT_TRUE(field.Ejecutar());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(field.Valores, QStringList{"9"});
  // The handler is static, shared by all lookup buttons, and refers to the local counter, so it
  // has to go before the test ends.
  TQPField::SetEjecutorCaptura(nullptr);
  EXPECT_FALSE(TQPField::HayEjecutorCaptura());
}
