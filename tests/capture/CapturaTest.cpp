// The capture and lookup form on the demo database, driven as a user does:
// the list opens with its columns first (" AND 1=0" / " WHERE 1=0"), the
// picked row's values come back, titles label the columns, the searches
// move the list, and the lookup button hands its lookups to the form.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "GuiSupport.h"
#include "capture/Captura.h"
#include "common/ForwardingServer.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "TestDatabase.h"
#include "server/EmbeddedServer.h"

using namespace quelvo;
using test::AlAbrirModal;

namespace {

// Forwards to the demo server and records the statements of DtsPTemporal.
class Recorder : public test::TForwardingServer {
 public:
  using TForwardingServer::TForwardingServer;
  QStringList commands;
  TServerResult OpenProvider(const QString& p, const QString& c, const TServerParams& params) override {
    if (p == QLatin1String("DtsPTemporal")) commands << c;
    return TForwardingServer::OpenProvider(p, c, params);
  }
};

const QString kConWhere = " SELECT COD_TREP, NOM_TREP, TIP_REPO  FROM NM_PACNT  WHERE (COD_EMPR = 2) ";
const QString kSinWhere = "SELECT COD_TREP, NOM_TREP FROM NM_PACNT";

class CapturaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sServer = CreateEmbeddedServer(test::FreshServerSettings(test::NewTempDir("captura-demo"), true)).release();
  }
  static void TearDownTestSuite() {
    delete sServer;
    sServer = nullptr;
  }
  void SetUp() override {
    recorder = std::make_unique<Recorder>(sServer);
    cnx.SetSharedServer(recorder.get());
    form.Mensaje = [this](const QString& m) { messages << m; };
  }

  // Runs a lookup, acting on the form once it lists its rows.
  bool Lookup(const QString& sql, QStringList& values, std::function<void(TCaptura*)> act,
              QStringList titles = {"Código", "Nombre", "Tipo"}) {
    AlAbrirModal<TCaptura>([act](TCaptura* f) {
      // The rows arrive once the form is on screen.
      QTimer::singleShot(30, f, [f, act]() { act(f); });
    });
    return form.EjecutarCaptura(&cnx, sql.split('\n'), {"COD_TREP", "NOM_TREP"}, " Lista", titles, values);
  }

  static inline IAppServer* sServer = nullptr;
  std::unique_ptr<Recorder> recorder;
  SDCOMConnection cnx;
  TCaptura form;
  QStringList messages;
};

TEST_F(CapturaTest, ListOpensWithItsColumnsFirstThenItsRowsAndReturnsThePickedRow) {
  struct Case {
    QString sql;
    QString probe;
  } cases[] = {{kConWhere, kConWhere + " AND 1=0"}, {kSinWhere, kSinWhere + " WHERE 1=0"}};
  for (const Case& c : cases) {
    recorder->commands.clear();
    QStringList values{"antes"};
    int rows = 0;
    const bool picked = Lookup(c.sql, values, [&](TCaptura* f) {
      rows = f->CdsTmp->RecordCount();
      f->CdsTmp->SetRecNo(2);
      QTest::mouseClick(f->BitBtnAceptar, Qt::LeftButton);
    });
    ASSERT_GE(recorder->commands.size(), 2);
    EXPECT_EQ(recorder->commands[0], c.probe);
    EXPECT_EQ(recorder->commands[1], c.sql);  // then every row, no extra condition
    EXPECT_GE(rows, 2);
    if (c.sql == kConWhere) {
      EXPECT_TRUE(picked);
      EXPECT_EQ(values, (QStringList{"2", "CONSTANCIA DE TRABAJO"}));
    }
    EXPECT_FALSE(form.CdsTmp->Active());  // closed after each lookup
  }
  EXPECT_EQ(form.QSDBQbe1->Tag, 0);  // the last statement had no WHERE
}

TEST_F(CapturaTest, TitlesLabelTheColumnsOrAreReportedOnceWhenTheyDoNotMatch) {
  QStringList values;
  QStringList labels;
  Lookup(kConWhere, values, [&](TCaptura* f) {
    for (int i = 0; i < f->DBGrid1->ColumnCount(); ++i)
      labels << f->DBGrid1->model()->headerData(i, Qt::Horizontal).toString();
    test::GuardarCaptura(f, "lista-plantillas.png");
    f->reject();
  });
  EXPECT_EQ(labels, (QStringList{"Código", "Nombre", "Tipo"}));
  EXPECT_TRUE(messages.isEmpty());

  labels.clear();
  Lookup(kConWhere, values, [&](TCaptura* f) {
    for (int i = 0; i < f->DBGrid1->ColumnCount(); ++i)
      labels << f->DBGrid1->model()->headerData(i, Qt::Horizontal).toString();
    f->reject();
  }, {"Código", "Nombre"});
  EXPECT_EQ(labels, (QStringList{"COD_TREP", "NOM_TREP", "TIP_REPO"}));
  EXPECT_EQ(messages, QStringList{"[Error en TITULOS][Falta definicion de titulos]"});
}

TEST_F(CapturaTest, SearchesMoveTheListAndAWrongTypeKeepsThePreviousText) {
  QStringList values;
  const bool picked = Lookup(kConWhere, values, [&](TCaptura* f) {
    // Column "Nombre": a partial, case-blind match moves the list.
    f->CmbCampos->setCurrentIndex(1);
    QTest::keyClicks(f->edtBusqueda, "prea");
    EXPECT_EQ(f->CdsTmp->FieldByName("COD_TREP")->AsInteger(), 4);
    // Column "Código" is numeric: letters are refused, the text stays.
    f->CmbCampos->setCurrentIndex(0);
    f->edtBusqueda->clear();
    QTest::keyClicks(f->edtBusqueda, "3");
    EXPECT_EQ(f->CdsTmp->FieldByName("COD_TREP")->AsInteger(), 3);
    QTest::keyClicks(f->edtBusqueda, "x");
    EXPECT_EQ(f->edtBusqueda->text(), "3");
    // The search by value.
    f->edtValor->setText("1");
    QTest::mouseClick(f->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(f->CdsTmp->FieldByName("COD_TREP")->AsInteger(), 1);
    // A double click on a row picks it, as "Aceptar" does.
    f->DBGrid1DblClick();
  });
  EXPECT_TRUE(picked);
  EXPECT_EQ(values, (QStringList{"1", "CONTRATO DE TRABAJO A TIEMPO DETERMINADO"}));
}

TEST_F(CapturaTest, CancelAndAnEmptyListLeaveTheValuesAlone) {
  QStringList values{"7", "PREVIO"};
  EXPECT_FALSE(Lookup(kConWhere, values, [](TCaptura* f) { QTest::mouseClick(f->BitBtn2, Qt::LeftButton); }));
  EXPECT_EQ(values, (QStringList{"7", "PREVIO"}));

  bool aceptarEnabled = true;
  EXPECT_FALSE(Lookup(" SELECT COD_TREP, NOM_TREP, TIP_REPO  FROM NM_PACNT  WHERE (COD_EMPR = 99) ", values,
                      [&](TCaptura* f) {
                        aceptarEnabled = f->BitBtnAceptar->isEnabled();
                        f->DBGrid1DblClick();  // nothing to pick
                        QTimer::singleShot(0, f, [f]() { QTest::keyClick(f, Qt::Key_Escape); });
                      }));
  EXPECT_FALSE(aceptarEnabled);
  EXPECT_EQ(values, (QStringList{"7", "PREVIO"}));
}

TEST_F(CapturaTest, AnEmptyVariableLineStopsTheValuesButConfirms) {
  QStringList values;
  AlAbrirModal<TCaptura>([](TCaptura* f) {
    QTimer::singleShot(30, f, [f]() { QTest::mouseClick(f->BitBtnAceptar, Qt::LeftButton); });
  });
  EXPECT_TRUE(form.EjecutarCaptura(&cnx, kConWhere.split('\n'), {" cod_trep ", " ", "NOM_TREP"}, "Lista", {}, values));
  EXPECT_EQ(values, QStringList{"1"});
  EXPECT_EQ(messages, QStringList{"[Error en VARIABLES][Linea (2) vacia ]"});
  EXPECT_EQ(form.FVariables.value(0), "COD_TREP");
}

TEST_F(CapturaTest, LookupButtonHandsItsLookupToTheInstalledForm) {
  auto* owned = new TCaptura;
  owned->InstalarComoCaptura();
  TQPField field;
  field.Connection = &cnx;
  field.Sql = kConWhere;
  field.Variables = {"COD_TREP", "NOM_TREP"};
  field.Valores = {"COD_TREP", "NOM_TREP"};
  field.Titulos = {"Código", "Nombre", "Tipo"};
  field.Tag = 1;  // conditions first: the query-by-example dialog opens over the form
  AlAbrirModal<QDialog>([](QDialog* qbe) {
    qbe->findChild<QComboBox*>("CmbCampo")->setCurrentIndex(
        qbe->findChild<QComboBox*>("CmbCampo")->findData("TIP_REPO"));
    qbe->findChild<QLineEdit*>("EdtValor")->setText("V");
    QTest::mouseClick(qbe->findChildren<QPushButton*>().at(0), Qt::LeftButton);  // "A&gregar"
    qbe->accept();
    AlAbrirModal<TCaptura>([](TCaptura* f) {
      EXPECT_EQ(f->CdsTmp->RecordCount(), 1);
      QTest::mouseClick(f->BitBtnAceptar, Qt::LeftButton);
    });
  }, "DlgQbe");
  ASSERT_TRUE(field.Ejecutar());
  EXPECT_EQ(field.Valores, (QStringList{"4", "PREAVISO DE VENCIMIENTO"}));
  EXPECT_TRUE(recorder->commands.last().contains("TIP_REPO = 'V'")) << recorder->commands.last().toStdString();
  delete owned;
  EXPECT_FALSE(TQPField::HayEjecutorCaptura());
}

}  // namespace
