// The per-contract loader on the demo database: each move loads exactly the
// rows the contract owns, costs one server round trip per query, and a
// failing query stops the load where it failed.
#include <gtest/gtest.h>

#include <QMap>

#include "ContractFixture.h"
#include "contracts/ContractCatalogue.h"

namespace quelvo::test {
namespace {

// The queries of the loader, in its order (the accounts query only for the
// intake sheet).
const QStringList kLoaderQueries = {
    "QryNmPares", "QryNaci",    "QryExpe",    "QryResi",       "QryDatad",    "QryBiFoemp",  "QryGnEmpreUsu",
    "QryNmCuent", "QryBiEmpdo", "QryNmCdtor", "QryAntTipCtor", "QryAntServi", "QryAntVehic", "QryAntGafil"};

using TRows = QStringList;  // one text per row: its values joined

TRows Snapshot(SClientDataSet& ds) {
  if (!ds.Active()) return {QStringLiteral("<cerrado>")};
  TRows rows;
  for (int r = 0; r < ds.RecordCount(); ++r) {
    QStringList values;
    for (int f = 0; f < ds.FieldCount(); ++f) {
      const Variant v = ds.VisibleValue(r, f);
      values << (v.typeId() == QMetaType::QByteArray ? QString::number(v.toByteArray().size()) + "b" : VarToStr(v));
    }
    rows << values.join(QLatin1Char('|'));
  }
  return rows;
}

// What a query returns when it is opened on its own for a contract.
TRows Reference(TDtmNmRpcon& dm, SDCOMConnection* connection, const QString& name, qint16 empresa, double empleado,
                const QString& contrato) {
  SClientDataSet ds;
  BuildCatalogueQuery(ds, *FindCatalogueQuery(name), dm.CdsTipCdtor);
  ds.SetRemoteServer(connection);
  if (name == QLatin1String("QryDatad")) ds.OnCalcFields = [&dm](SClientDataSet& d) { dm.QryDatadCalcFields(d); };
  for (int i = 0; i < ds.Params()->Count(); ++i) {
    TParam* p = ds.Params()->Items(i);
    const QString n = p->Name().toUpper();
    if (n == "P_COD_EMPR") p->SetAsSmallInt(empresa);
    else if (n == "P_COD_EMPL" || n == "P_COD_CTOR") p->SetAsFloat(empleado);
    else if (n == "P_NRO_CONT") p->SetAsString(contrato);
    else if (n == "P_TIP_ENTI") p->SetAsString(QStringLiteral("BAN"));
  }
  ds.Open();
  return Snapshot(ds);
}

struct TContractKey {
  double empleado;
  QString contrato;  // without padding
};

QVector<TContractKey> Contracts(SClientDataSet& list) {
  QVector<TContractKey> keys;
  for (int r = 0; r < list.RecordCount(); ++r) {
    const int e = list.FieldByName("COD_EMPL")->Index();
    const int n = list.FieldByName("NRO_CONT")->Index();
    keys.push_back({VarToDouble(list.VisibleValue(r, e)), VarToStr(list.VisibleValue(r, n)).trimmed()});
  }
  return keys;
}

TEST_F(ContractDataTest, EachMoveLoadsTheRowsTheContractOwns) {
  dm->TipoReporteDefecto = 1;  // intake sheet: the accounts query is loaded too
  QMap<QString, int> filled, empty;
  for (qint16 empresa : {qint16(1), qint16(2)}) {
    Application()->SetTag(empresa);
    OpenContracts();
    ASSERT_GT(dm->QryNmRpcon->RecordCount(), 0) << "company " << empresa;
    const QVector<TContractKey> keys = Contracts(*dm->QryNmRpcon);
    dm->QryNmRpcon->First();
    for (int r = 0; r < keys.size(); ++r) {
      if (r > 0) dm->QryNmRpcon->Next();
      for (const QString& name : kLoaderQueries) {
        SClientDataSet& q = dm->Query(name);
        const TRows got = Snapshot(q);
        const TRows want = Reference(*dm, connection.get(), name, empresa, keys[r].empleado, keys[r].contrato);
        EXPECT_EQ(got, want) << name.toStdString() << " for " << keys[r].empleado << "/"
                             << keys[r].contrato.toStdString();
        (q.RecordCount() > 0 ? filled : empty)[name]++;
      }
    }
  }
  // The demo data gives every related query a contract that fills it and
  // one that leaves it empty.
  for (const QString& name : kLoaderQueries) {
    EXPECT_GT(filled.value(name), 0) << name.toStdString() << " is never filled by the demo data";
    EXPECT_GT(empty.value(name), 0) << name.toStdString() << " is never empty in the demo data";
  }
}

TEST_F(ContractDataTest, OneMoveCostsOneRoundTripPerQuery) {
  OpenContracts();
  ASSERT_GE(dm->QryNmRpcon->RecordCount(), 3);
  qint64 before = server->RoundTrips();
  dm->QryNmRpcon->Next();
  EXPECT_EQ(server->RoundTrips() - before, 13);

  dm->TipoReporteDefecto = 1;
  before = server->RoundTrips();
  dm->QryNmRpcon->Next();
  EXPECT_EQ(server->RoundTrips() - before, 14);

  // The screen's radio group, when bound, decides.
  dm->RdgTipRepo = [] { return 0; };
  before = server->RoundTrips();
  dm->QryNmRpcon->Prior();
  EXPECT_EQ(server->RoundTrips() - before, 13);
}

TEST_F(ContractDataTest, LoaderOrderAndTheCompanyByLevelForm) {
  OpenContracts();
  server->opened.clear();
  dm->QryNmRpcon->Next();
  EXPECT_EQ(server->opened, (QStringList{"DtsPNmPares", "DtsPNaci", "DtsPExpe", "DtsPResi", "DtsPDatad", "DtsPBiFoemp",
                                         "DtsPGnEmpreUsu", "DtsPBiEmpdo", "DtsPNmCdtor", "DtsPAntTipCtor",
                                         "DtsPAntServi", "DtsPAntVehic", "DtsPAntGafil"}));
  // The embedded drivers get the "+" form, and it runs on the server.
  EXPECT_TRUE(dm->QryGnEmpreUsu->CommandText().contains(QStringLiteral("))) + '%')")));
  EXPECT_TRUE(dm->QryGnEmpreUsu->Active());
}

TEST_F(ContractDataTest, LoaderParameterTypes) {
  dm->TipoReporteDefecto = 1;
  OpenContracts();
  const double empleado = dm->QryNmRpcon->FieldByName("COD_EMPL")->AsFloat();
  const QString contrato = dm->QryNmRpcon->FieldByName("NRO_CONT")->AsString().trimmed();
  server->opened.clear();
  server->sent.clear();
  dm->QryNmRpcon->First();
  ASSERT_EQ(server->sent.size(), 14);
  for (int i = 0; i < server->sent.size(); ++i) {
    for (const TServerParam& p : server->sent[i]) {
      const QString n = p.name.toUpper();
      const std::string where = server->opened[i].toStdString() + " " + n.toStdString();
      if (n == "P_COD_EMPR") {
        EXPECT_EQ(p.type, TFieldType::ftSmallint) << where;
        EXPECT_EQ(VarToInt(p.value), company) << where;
      } else if (n == "P_COD_EMPL" || n == "P_COD_CTOR") {
        EXPECT_EQ(p.type, TFieldType::ftFloat) << where;
        EXPECT_EQ(p.value.typeId(), QMetaType::Double) << where;
        EXPECT_EQ(VarToDouble(p.value), empleado) << where;
      } else if (n == "P_NRO_CONT") {
        EXPECT_EQ(p.type, TFieldType::ftString) << where;
        EXPECT_EQ(VarToStr(p.value), contrato) << where << ": the contract number travels without padding";
      } else if (n == "P_TIP_ENTI") {
        EXPECT_EQ(VarToStr(p.value), QStringLiteral("BAN")) << where;
      } else {
        ADD_FAILURE() << "unexpected parameter " << where;
      }
    }
  }
}

TEST(ContractDataModule, CompanyByLevelStatementByDriver) {
  struct {
    const char* driver;
    bool oracle;
  } cases[] = {{"ORA", true}, {"MSSQL", false}, {"SQLITE", false}, {"PGSQL", false}, {"", false}, {"ora", false}};
  for (const auto& c : cases) {
    const QString text = TDtmNmRpcon::SentenciaEmpresaUsuario(QString::fromLatin1(c.driver));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 14) << c.driver;
    for (const QString& line : lines) EXPECT_EQ(line.size(), 91) << c.driver;
    EXPECT_EQ(lines[9].contains(QStringLiteral("|| '%'")), c.oracle) << c.driver;
    EXPECT_EQ(lines[9].contains(QStringLiteral(" + '%'")), !c.oracle) << c.driver;
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral(" SELECT")));
    EXPECT_TRUE(lines[13].startsWith(QStringLiteral("   AND (CT.NRO_CONT = :P_NRO_CONT)")));
  }
}

TEST_F(ContractDataTest, PlantillaKeepsTheAccountsQueryAsItWas) {
  OpenContracts();
  dm->TipoReporteDefecto = 1;
  dm->QryNmRpcon->First();  // loads the accounts of the first contract
  const TRows accounts = Snapshot(*dm->QryNmCuent);
  dm->TipoReporteDefecto = 0;
  dm->QryNmRpcon->Next();
  EXPECT_EQ(Snapshot(*dm->QryNmCuent), accounts);
  EXPECT_TRUE(dm->QryNmCuent->Active());
}

TEST_F(ContractDataTest, ServerErrorStopsTheLoaderAtThatQuery) {
  OpenContracts();
  const QVector<TContractKey> keys = Contracts(*dm->QryNmRpcon);
  ASSERT_GE(keys.size(), 2);
  // Two contracts whose rows differ both before and after the failing query.
  const QStringList before = {"QryNmPares", "QryNaci", "QryExpe", "QryResi"};
  const QStringList after = {"QryBiFoemp", "QryGnEmpreUsu", "QryBiEmpdo", "QryNmCdtor",
                             "QryAntTipCtor", "QryAntServi", "QryAntVehic", "QryAntGafil"};
  int a = -1, b = -1;
  for (int i = 0; i < keys.size() && a < 0; ++i)
    for (int j = 0; j < keys.size() && a < 0; ++j) {
      if (i == j) continue;
      bool diffBefore = false, diffAfter = false;
      for (const QString& n : before)
        diffBefore |= Reference(*dm, connection.get(), n, company, keys[i].empleado, keys[i].contrato) !=
                      Reference(*dm, connection.get(), n, company, keys[j].empleado, keys[j].contrato);
      for (const QString& n : after)
        diffAfter |= Reference(*dm, connection.get(), n, company, keys[i].empleado, keys[i].contrato) !=
                     Reference(*dm, connection.get(), n, company, keys[j].empleado, keys[j].contrato);
      if (diffBefore && diffAfter) a = i, b = j;
    }
  ASSERT_GE(a, 0) << "the demo data has no two contracts that differ on both sides";

  ASSERT_TRUE(GoTo(keys[a].empleado, keys[a].contrato));
  QMap<QString, TRows> previous;
  for (const QString& n : after) previous[n] = Snapshot(dm->Query(n));

  server->failOn.insert(QStringLiteral("DTSPDATAD"));
  server->failMessage = QStringLiteral("Tabla BI_DATAD bloqueada");
  try {
    GoTo(keys[b].empleado, keys[b].contrato);
    FAIL() << "the move did not fail";
  } catch (const EServerError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Tabla BI_DATAD bloqueada"));
  }
  for (const QString& n : before)
    EXPECT_EQ(Snapshot(dm->Query(n)), Reference(*dm, connection.get(), n, company, keys[b].empleado, keys[b].contrato))
        << n.toStdString();
  EXPECT_FALSE(dm->QryDatad->Active());
  for (const QString& n : after) EXPECT_EQ(Snapshot(dm->Query(n)), previous[n]) << n.toStdString();
}

TEST_F(ContractDataTest, TemplateRunRebuildsTheBodyThroughTheHook) {
  OpenContracts();
  QStringList built;
  dm->GenerarCuerpoRpt = [&built](TDtmNmRpcon& m) {
    // The related data of the new contract is already loaded.
    EXPECT_TRUE(m.QryAntGafil->Active());
    built << m.QryNmRpcon->FieldByName("NRO_CONT")->AsString().trimmed();
  };
  dm->QryNmRpcon->Next();
  EXPECT_TRUE(built.isEmpty());
  EXPECT_FALSE(dm->gBoCuerpoGenerado);

  dm->gBoEjecutandoPlantilla = true;
  dm->QryNmRpcon->First();
  dm->QryNmRpcon->Next();
  EXPECT_EQ(built.size(), 2);
  EXPECT_TRUE(dm->gBoCuerpoGenerado);

  // A failing assembly reaches the caller.
  dm->GenerarCuerpoRpt = [](TDtmNmRpcon&) { throw EDtmNmRpconError(QStringLiteral("fallo del ensamblado")); };
  EXPECT_THROW(dm->QryNmRpcon->Next(), EDtmNmRpconError);
}

TEST_F(ContractDataTest, CaptionFollowsOpenAndClose) {
  QStringList shown;
  dm->OnNroRegistros = [&shown](const QString& c) { shown << c; };
  OpenContracts(QStringLiteral("(C.COD_EMPL = -1)"));
  EXPECT_EQ(dm->LblNroReg, QStringLiteral("Nro. Registros ( 0 )"));
  OpenContracts();
  EXPECT_EQ(dm->LblNroReg, QStringLiteral("Nro. Registros ( %1 )").arg(dm->QryNmRpcon->RecordCount()));
  dm->QryNmRpcon->Close();
  EXPECT_EQ(dm->LblNroReg, QStringLiteral("Nro. Registros ( 0 )"));
  EXPECT_EQ(shown.last(), QStringLiteral("Nro. Registros ( 0 )"));
}

TEST_F(ContractDataTest, ANullKeyBindsNullInsteadOfKeepingThePreviousContract) {
  OpenContracts();
  // Load a contract with a birth place, then stand on a row whose key is
  // null: the related queries must come back empty.
  bool found = false;
  for (dm->QryNmRpcon->First(); !dm->QryNmRpcon->Eof(); dm->QryNmRpcon->Next())
    if (dm->QryNaci->RecordCount() > 0) {
      found = true;
      break;
    }
  ASSERT_TRUE(found);
  TServerResult row;
  for (int i = 0; i < dm->QryNmRpcon->FieldCount(); ++i) {
    TField* f = dm->QryNmRpcon->Fields(i);
    if (!f->Calculated()) row.fields.push_back({f->FieldName(), f->DataType(), f->Size()});
  }
  QVector<Variant> values(row.fields.size(), VarNull());
  values[row.FieldIndex("COD_EMPR")] = company;
  row.rows.push_back(values);
  dm->QryNmRpcon->OpenWithResult(row);
  EXPECT_EQ(dm->QryNaci->RecordCount(), 0);
  EXPECT_EQ(dm->QryNmPares->RecordCount(), 0);
  EXPECT_EQ(dm->QryNmCdtor->RecordCount(), 0);
}

TEST_F(ContractDataTest, TemplateItemsFollowTheTemplate) {
  SClientDataSet* t = dm->QryNmPacnt;
  t->ParamByName("P_COD_EMPR")->SetAsSmallInt(company);
  t->ParamByName("P_COD_TREP")->SetAsSmallInt(1);
  t->Open();
  ASSERT_TRUE(dm->QryNmDpacn->Active());
  EXPECT_EQ(dm->QryNmDpacn->ParamByName("P_COD_TREP")->AsInteger(), t->RecordCount() ? 1 : 0);
}

}  // namespace
}  // namespace quelvo::test

namespace quelvo::test {
namespace {

// The first row of a statement run through the scratch query.
VariantArray FirstRow(TDtmNmRpcon& dm, const QString& sql) {
  SClientDataSet* t = dm.QryTemporal;
  t->Close();
  t->SetCommandText(sql);
  t->Open();
  VariantArray row;
  if (t->IsEmpty()) return row;
  t->First();
  for (int i = 0; i < t->FieldCount(); ++i) row << t->Fields(i)->Value();
  return row;
}

TEST_F(ContractDataTest, RelatedQueriesOnTheirEdgeCases) {
  dm->TipoReporteDefecto = 1;
  OpenContracts();
  // Both documents: code 1010 comes first.
  VariantArray both = FirstRow(*dm, "SELECT C.COD_EMPL, C.NRO_CONT FROM NM_CONTR C WHERE C.COD_EMPR = 1 AND "
                                    "(SELECT COUNT(*) FROM BI_EMPDO D WHERE D.COD_EMPR = 1 AND D.COD_EMPL = C.COD_EMPL "
                                    "AND D.COD_DOCU IN (2, 1010)) = 2");
  ASSERT_EQ(both.size(), 2);
  ASSERT_TRUE(GoTo(VarToDouble(both[0]), VarToStr(both[1]).trimmed()));
  ASSERT_EQ(dm->QryBiEmpdo->RecordCount(), 2);
  dm->QryBiEmpdo->First();
  EXPECT_EQ(dm->QryBiEmpdo->FieldByName("COD_DOCU")->AsInteger(), 1010);
  dm->QryBiEmpdo->Next();
  EXPECT_EQ(dm->QryBiEmpdo->FieldByName("COD_DOCU")->AsInteger(), 2);

  // A bank account whose bank exists only as a branch: no account row.
  VariantArray branch = FirstRow(*dm, "SELECT CT.COD_EMPL, CT.NRO_CONT FROM NM_CUENT CT WHERE CT.COD_EMPR = 1 AND "
                                      "CT.TIP_ENTI = 'BAN' AND NOT EXISTS (SELECT 1 FROM NM_ENTID E WHERE "
                                      "E.COD_EMPR = 1 AND E.TIP_ENTI = 'BAN' AND E.COD_ENTI = CT.COD_ENTI AND "
                                      "E.COD_SUCU = 0)");
  ASSERT_EQ(branch.size(), 2);
  ASSERT_TRUE(GoTo(VarToDouble(branch[0]), VarToStr(branch[1]).trimmed()));
  EXPECT_TRUE(dm->QryNmCuent->Active());
  EXPECT_EQ(dm->QryNmCuent->RecordCount(), 0);

  // An employee without a driver record: the five driver queries are open and empty.
  VariantArray walker = FirstRow(*dm, "SELECT C.COD_EMPL, C.NRO_CONT FROM NM_CONTR C WHERE C.COD_EMPR = 1 AND NOT "
                                      "EXISTS (SELECT 1 FROM NM_CDTOR D WHERE D.COD_EMPR = 1 AND D.COD_CTOR = C.COD_EMPL)");
  ASSERT_EQ(walker.size(), 2);
  ASSERT_TRUE(GoTo(VarToDouble(walker[0]), VarToStr(walker[1]).trimmed()));
  for (SClientDataSet* q : {dm->QryNmCdtor, dm->QryAntTipCtor, dm->QryAntServi, dm->QryAntVehic, dm->QryAntGafil}) {
    EXPECT_TRUE(q->Active()) << q->Name().toStdString();
    EXPECT_EQ(q->RecordCount(), 0) << q->Name().toStdString();
  }

  // A driver (the demo's drivers work for the second company): the current
  // record carries the type's name.
  Application()->SetTag(2);
  OpenContracts();
  VariantArray driver = FirstRow(*dm, "SELECT C.COD_EMPL, C.NRO_CONT, D.TIP_CTOR FROM NM_CONTR C, NM_CDTOR D WHERE "
                                      "C.COD_EMPR = 2 AND D.COD_EMPR = 2 AND D.COD_CTOR = C.COD_EMPL");
  ASSERT_EQ(driver.size(), 3);
  ASSERT_TRUE(GoTo(VarToDouble(driver[0]), VarToStr(driver[1]).trimmed()));
  ASSERT_EQ(dm->QryNmCdtor->RecordCount(), 1);
  const QString type = VarToStr(driver[2]).trimmed();
  EXPECT_EQ(dm->QryNmCdtor->FieldByName("DtfNmbTcdr")->AsString(),
            VarToStr(dm->CdsTipCdtor->Lookup("TIP_CTOR", type, "NOM_TCDR")));
}

}  // namespace
}  // namespace quelvo::test
