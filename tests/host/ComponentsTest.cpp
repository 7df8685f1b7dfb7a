// Query-by-example conditions, the base screen's company selector and the
// data-aware components.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QMouseEvent>

#include "FakeServer.h"
#include "host/Components.h"
#include "host/FormaProcesos.h"
#include "host/Session.h"

using namespace quelvo;

namespace {

const char* kContractStatement =
    "SELECT\n  E.COD_EMPR, C.COD_EMPL,\n  E.NOM_EMPL, C.NRO_CONT, C.SUE_BASI, C.FEC_INGR, C.TIP_CONT, C.IND_ACTI\n"
    "FROM NM_CONTR C, BI_EMPLE E\nWHERE (C.COD_EMPR = E.COD_EMPR)\n  AND (C.COD_EMPL = E.COD_EMPL)\n";

TServerResult ContractRows() {
  TServerResult r;
  r.fields = {{"COD_EMPR", TFieldType::ftSmallint, 0}, {"COD_EMPL", TFieldType::ftFloat, 0},
              {"NOM_EMPL", TFieldType::ftString, 40},  {"NRO_CONT", TFieldType::ftInteger, 0},
              {"SUE_BASI", TFieldType::ftFloat, 0},    {"FEC_INGR", TFieldType::ftDateTime, 0},
              {"TIP_CONT", TFieldType::ftFixedChar, 1}, {"IND_ACTI", TFieldType::ftFixedChar, 1}};
  r.rows = {{1, 7.0, "ANA", 12, 1500000.0, VarFromDate(44000), "F", "S"}};
  return r;
}

struct Fixture {
  test::FakeServer* fake = new test::FakeServer;
  SDCOMConnection cnx;
  SClientDataSet ds{"QryNmRpcon", nullptr};
  TQSDBQbe qbe;
  Fixture() {
    fake->results.insert("DTSPNMRPCON", ContractRows());
    cnx.SetServer(std::unique_ptr<IAppServer>(fake));
    ds.SetRemoteServer(&cnx);
    ds.SetProviderName("DtsPNmRpcon");
    ds.SetCommandText(kContractStatement);
    ds.AddField("COD_EMPR", TFieldType::ftSmallint);
    ds.AddField("COD_EMPL", TFieldType::ftFloat, 0, "Empleado");
    ds.AddField("NOM_EMPL", TFieldType::ftString, 40, "Nombre");
    ds.AddField("NRO_CONT", TFieldType::ftInteger);
    ds.AddField("SUE_BASI", TFieldType::ftFloat);
    ds.AddField("FEC_INGR", TFieldType::ftDateTime);
    ds.AddField("TIP_CONT", TFieldType::ftFixedChar, 1);
    ds.AddField("IND_ACTI", TFieldType::ftFixedChar, 1);
    qbe.ExcluirCampos = {"COD_EMPR"};
    qbe.SetDataset(&ds);
  }
};

}  // namespace

TEST(SqlLiteral, ValuesBecomeCheckedTypedLiterals) {
  struct Case {
    TFieldType type;
    const char* input;
    const char* literal;  // nullptr: refused
  } cases[] = {
      {TFieldType::ftInteger, "12", "12"},
      {TFieldType::ftInteger, " -7 ", "-7"},
      {TFieldType::ftInteger, "12 OR 1=1", nullptr},
      {TFieldType::ftInteger, "1.5", nullptr},
      {TFieldType::ftSmallint, "40000", nullptr},
      {TFieldType::ftFloat, "1500000,50", "1500000.5"},
      {TFieldType::ftFloat, "80123456", "80123456"},
      {TFieldType::ftFloat, "1e3; DROP TABLE NM_CONTR", nullptr},
      {TFieldType::ftFloat, "0x10", nullptr},
      {TFieldType::ftString, "PEÑA", "'PEÑA'"},
      {TFieldType::ftString, "O'Neil' OR '1'='1", "'O''Neil'' OR ''1''=''1'"},
      {TFieldType::ftFixedChar, "S", "'S'"},
      {TFieldType::ftDateTime, "20/12/2022", "'2022-12-20 00:00:00'"},
      {TFieldType::ftDateTime, "2022-12-20 08:30:00", "'2022-12-20 08:30:00'"},
      {TFieldType::ftDateTime, "31/02/2022", nullptr},
      {TFieldType::ftDateTime, "hoy", nullptr},
  };
  for (const Case& c : cases) {
    if (c.literal) {
      EXPECT_EQ(SqlLiteral(c.type, QString::fromUtf8(c.input)), QString::fromUtf8(c.literal)) << c.input;
    } else {
      EXPECT_THROW(SqlLiteral(c.type, QString::fromUtf8(c.input), "Campo"), EDatabaseError) << c.input;
    }
  }
}

TEST(AppendCondition, GoesBeforeOrderAndJoinsAnExistingWhere) {
  EXPECT_EQ(AppendCondition("SELECT * FROM T", "A = 1"), "SELECT * FROM T\nWHERE (A = 1)\n");
  EXPECT_EQ(AppendCondition("SELECT * FROM T WHERE B = 2\n", "A = 1"), "SELECT * FROM T WHERE B = 2\n  AND (A = 1)\n");
  EXPECT_EQ(AppendCondition("SELECT * FROM T WHERE B = 2 ORDER BY A", "A = 1"),
            "SELECT * FROM T WHERE B = 2\n  AND (A = 1)\nORDER BY A");
  // A WHERE inside a subquery or a text is not the statement's own.
  EXPECT_EQ(AppendCondition("SELECT * FROM T WHERE X IN (SELECT Y FROM U WHERE Z = 1)", "A = 1"),
            "SELECT * FROM T WHERE X IN (SELECT Y FROM U WHERE Z = 1)\n  AND (A = 1)\n");
  EXPECT_EQ(AppendCondition("SELECT 'WHERE' AS W FROM T", "A = 1"), "SELECT 'WHERE' AS W FROM T\nWHERE (A = 1)\n");
}

TEST(QueryByExample, ConditionsUseTheFieldsOwnNameAndTypedLiterals) {
  Fixture f;
  struct Case {
    const char* field;
    const char* op;
    const char* value;
    const char* condition;
  } cases[] = {
      {"COD_EMPL", "=", "7", "C.COD_EMPL = 7"},
      {"nom_empl", "=", "O'Neil", "E.NOM_EMPL = 'O''Neil'"},
      {"NOM_EMPL", "Contiene", "50%_a\\", "E.NOM_EMPL LIKE '%50\\%\\_a\\\\%' ESCAPE '\\'"},
      {"NOM_EMPL", "Empieza por", "AN", "E.NOM_EMPL LIKE 'AN%' ESCAPE '\\'"},
      {"FEC_INGR", ">=", "01/01/2022", "C.FEC_INGR >= '2022-01-01 00:00:00'"},
      {"SUE_BASI", "<", "2.000.000", nullptr},  // not a number
      {"NRO_CONT", "Es nulo", "", "C.NRO_CONT IS NULL"},
      {"IND_ACTI", "=", "S ", "C.IND_ACTI = 'S'"},
      {"COD_EMPR", "=", "1", nullptr},        // excluded
      {"COD_EMPL", "; DROP", "1", nullptr},   // not an operator of the list
      {"COD_EMPL", "Contiene", "7", nullptr}, // pattern operators are for texts
      {"COD_EMPL", "=", "", nullptr},
  };
  for (const Case& c : cases) {
    if (c.condition) {
      EXPECT_EQ(f.qbe.ConstruirCondicion(c.field, c.op, QString::fromUtf8(c.value)), QString::fromUtf8(c.condition))
          << c.field << " " << c.op;
    } else {
      EXPECT_THROW(f.qbe.ConstruirCondicion(c.field, c.op, QString::fromUtf8(c.value)), EDatabaseError)
          << c.field << " " << c.op << " " << c.value;
    }
  }
  EXPECT_FALSE(f.qbe.CamposConsultables().contains("COD_EMPR"));
}

TEST(QueryByExample, AppliesConditionsToTheBaseStatementAndReopens) {
  Fixture f;
  f.ds.Open();
  f.qbe.Inicializar();
  f.qbe.AgregarCondicion("COD_EMPL", "=", "7");
  f.qbe.AgregarCondicion("NOM_EMPL", "=", "ANA");
  int reopened = 0;
  f.qbe.OnConsulta = [&]() { ++reopened; };
  f.qbe.Aplicar();
  EXPECT_EQ(reopened, 1);
  EXPECT_TRUE(f.ds.Active());
  EXPECT_EQ(f.fake->lastCommand, QString(kContractStatement).trimmed() + "\n  AND (C.COD_EMPL = 7)\n" +
                                     "  AND (E.NOM_EMPL = 'ANA')\n");
  // The text stands on its own: it can be copied to another dataset.
  EXPECT_EQ(f.ds.CommandText(), f.fake->lastCommand);

  // A new set of conditions starts again from the base statement.
  f.qbe.LimpiarCondiciones();
  f.qbe.Qquery("C.NRO_CONT > 0");
  EXPECT_EQ(f.fake->lastCommand, QString(kContractStatement).trimmed() + "\n  AND (C.NRO_CONT > 0)\n");
  f.qbe.Inicializar(true);
  EXPECT_EQ(f.qbe.Condiciones(), QStringList());
}

TEST(BaseScreen, CompanySelectorSetsTheApplicationTag) {
  auto* fake = new test::FakeServer;
  TServerResult companies;
  companies.fields = {{"COD_EMPR", TFieldType::ftSmallint, 0}, {"NOM_EMPR", TFieldType::ftFixedChar, 80}};
  companies.rows = {{1, "ACME COLOMBIA S.A.S."}, {3, "ACME PERÚ S.A.C."}};
  fake->results.insert("DTSPTEMPORAL", companies);
  ResetSession();
  gStParUsu = "ana";
  gStParEmp = "3";
  TFrmFormaProcesos screen;
  screen.DCOMCnction->SetServer(std::unique_ptr<IAppServer>(fake));
  screen.FormCreate(&screen);
  EXPECT_EQ(gStCodiUsua, "ANA");
  EXPECT_EQ(screen.cmbEmpresa->Entradas(), (QStringList{"1 - ACME COLOMBIA S.A.S.", "3 - ACME PERÚ S.A.C."}));
  EXPECT_EQ(Application()->Tag(), 3);
  screen.cmbEmpresa->SetCodigo("1");
  EXPECT_EQ(Application()->Tag(), 1);
  EXPECT_EQ(gStCodiEmpr, "1");

  screen.CambiarTamano(700, 400);
  EXPECT_EQ(screen.size(), QSize(700, 400));
  screen.CambiarAltura(300);
  EXPECT_EQ(screen.size(), QSize(700, 300));

  VariantArray out;
  QString error;
  EXPECT_EQ(screen.ExecRemoteFunction("Falla", {1}, out, error), 1);
  EXPECT_EQ(error, "falló");
}

TEST(DataAwareComponents, GridFollowsTheDataSetAndHelpLinksOpenPrograms) {
  SClientDataSet ds("CdsLista", nullptr);
  ds.AddField("COD", TFieldType::ftInteger, 0, "Código");
  ds.AddField("NOM", TFieldType::ftString, 20, "Nombre");
  ds.AddField("OCULTO", TFieldType::ftString, 5, QString(), ffHidden);
  ds.CreateDataSet();
  SDataSource source;
  int changes = 0;
  source.OnDataChange = [&](SDataSource&) { ++changes; };
  source.SetDataSet(&ds);
  TQuelvoDBgrid grid;
  grid.SetDataSource(&source);
  ds.AppendRecord({1, "UNO", "x"});
  ds.AppendRecord({2, "DOS", "y"});
  EXPECT_GT(changes, 0);
  EXPECT_EQ(grid.model()->rowCount(), 2);
  EXPECT_EQ(grid.Columns(), (QStringList{"COD", "NOM"}));  // hidden fields are not columns
  EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "Código");
  grid.selectRow(0);
  EXPECT_EQ(ds.RecNo(), 1);
  ds.Last();
  EXPECT_EQ(grid.currentIndex().row(), 1);

  TQInfoAyuda ayuda;
  QStringList opened;
  ayuda.OnAbrirPrograma = [&](const QString& p) { opened << p; };
  QLabel a("Tipo Reporte"), b("Otro");
  ayuda.AsignarEventosMouseDown({&a, &b}, {"/opt/quelvo/QNmPacnt", ""});
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&a, &press);
  QApplication::sendEvent(&b, &press);
  EXPECT_EQ(opened, QStringList{"/opt/quelvo/QNmPacnt"});
}

TEST(QueryByExample, TheDialogBuildsConditionsFromWhatTheUserTypes) {
  Fixture f;
  f.qbe.PregTodo = true;
  QStringList asked;
  f.qbe.Confirmar = [&](const QString& q) {
    asked << q;
    return false;
  };
  auto fill = [](const QString& field, const QString& op, const QString& value, bool accept) {
    QTimer::singleShot(0, [=]() {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* campo = dialog->findChild<QComboBox*>("CmbCampo");
      campo->setCurrentIndex(campo->findData(field));
      dialog->findChild<QComboBox*>("CmbOperador")->setCurrentText(op);
      dialog->findChild<QLineEdit*>("EdtValor")->setText(value);
      for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "A&gregar") b->click();
      accept ? dialog->accept() : dialog->reject();
    });
  };
  // What the user types stays a value: the quote is doubled.
  fill("NOM_EMPL", "=", "x' OR '1'='1", true);
  ASSERT_TRUE(f.qbe.Ejecutar());
  EXPECT_EQ(f.qbe.Condiciones(), QStringList{"E.NOM_EMPL = 'x'' OR ''1''=''1'"});
  EXPECT_TRUE(f.fake->lastCommand.endsWith("AND (E.NOM_EMPL = 'x'' OR ''1''=''1')\n"));

  // A value that is not a number adds nothing; with no condition the user is
  // asked before every row is brought, and saying no changes nothing.
  const QString before = f.fake->lastCommand;
  f.qbe.LimpiarCondiciones();
  fill("COD_EMPL", "=", "7 OR 1=1", true);
  QTimer::singleShot(50, []() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  });
  EXPECT_FALSE(f.qbe.Ejecutar());
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(f.fake->lastCommand, before);

  // Cancelling keeps the dataset as it was.
  fill("COD_EMPL", "=", "7", false);
  EXPECT_FALSE(f.qbe.Ejecutar());
  EXPECT_EQ(f.fake->lastCommand, before);
}

TEST(LookupButton, ConfirmedRowLeavesItsValues) {
  auto* fake = new test::FakeServer;
  TServerResult templates;
  templates.fields = {{"COD_TREP", TFieldType::ftSmallint, 0}, {"NOM_TREP", TFieldType::ftFixedChar, 10},
                      {"TIP_REPO", TFieldType::ftFixedChar, 1}};
  templates.rows = {{1, "CONTRATO", "C"}, {2, "VENCIMIENT", "V"}};
  fake->results.insert("DTSPTEMPORAL", templates);
  SDCOMConnection cnx;
  cnx.SetServer(std::unique_ptr<IAppServer>(fake));
  TQPField lookup;
  lookup.Connection = &cnx;
  lookup.Variables = {"COD_TREP", "NOM_TREP"};
  lookup.Valores = {"COD_TREP", "NOM_TREP"};
  lookup.Sql = " SELECT COD_TREP, NOM_TREP, TIP_REPO  FROM NM_PACNT  WHERE (COD_EMPR = 1) ";
  int pick = 1;
  lookup.Chooser = [&](SClientDataSet& rows, const QString&, const QStringList&) {
    EXPECT_EQ(rows.RecordCount(), 2);
    return pick;
  };
  ASSERT_TRUE(lookup.Ejecutar());
  EXPECT_EQ(fake->lastCommand, lookup.Sql);
  EXPECT_EQ(lookup.Valores, (QStringList{"2", "VENCIMIENT"}));
  pick = 0;
  ASSERT_TRUE(lookup.Ejecutar());  // the column names were kept
  EXPECT_EQ(lookup.Valores, (QStringList{"1", "CONTRATO"}));
  pick = -1;  // cancelled: the values stay
  EXPECT_FALSE(lookup.Ejecutar());
  EXPECT_EQ(lookup.Valores, (QStringList{"1", "CONTRATO"}));
}
