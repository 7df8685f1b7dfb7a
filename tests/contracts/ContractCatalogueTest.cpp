// The query catalogue against itself, the server's provider registry and the
// demo database: every query's parameters are the ones its statement uses,
// and every provider opens with them and returns the fields the query lists.
#include <gtest/gtest.h>

#include <QSet>

#include "ContractFixture.h"
#include "contracts/ContractCatalogue.h"
#include "server/ProviderRegistry.h"

namespace quelvo::test {
namespace {

QSet<QString> Upper(const QStringList& names) {
  QSet<QString> s;
  for (const QString& n : names) s.insert(n.toUpper());
  return s;
}

QSet<QString> DeclaredParams(const TCatQuery& q) {
  QSet<QString> s;
  for (const TCatParam& p : q.params) s.insert(QString::fromUtf16(p.name).toUpper());
  return s;
}

TEST(ContractCatalogue, StatementsUseExactlyTheDeclaredParameters) {
  for (const TCatQuery& q : ContractQueryCatalogue()) {
    if (q.Name() == QLatin1String("QryTemporal")) continue;
    QString statement = q.Statement();
    if (statement.isEmpty()) statement = ServerStatement(q.Provider());
    if (q.Name() == QLatin1String("QryNmRpcon2")) statement = MailingListStatement();
    ASSERT_FALSE(statement.isEmpty()) << q.Name().toStdString() << " has no statement on either side";
    EXPECT_EQ(Upper(ParseStatementParams(statement)), DeclaredParams(q)) << q.Name().toStdString();
  }
}

TEST(ContractCatalogue, EveryProviderIsKnownToTheServer) {
  for (const TCatQuery& q : ContractQueryCatalogue())
    EXPECT_TRUE(IsKnownProvider(q.Provider())) << q.Provider().toStdString();
}

TEST(ContractCatalogue, ContractListAndMailingList) {
  const TCatQuery* list = FindCatalogueQuery(QStringLiteral("QryNmRpcon"));
  const TCatQuery* mail = FindCatalogueQuery(QStringLiteral("QryNmRpcon2"));
  ASSERT_TRUE(list && mail);
  ASSERT_EQ(list->fields.size(), 42u);
  ASSERT_EQ(mail->fields.size(), 40u);
  EXPECT_EQ(QString::fromUtf16(list->fields[10].label), QStringLiteral("Concepto Fijo 1 "));
  EXPECT_TRUE(MailingListStatement().contains(QStringLiteral("E.EEE_MAIL\n")));
  EXPECT_FALSE(MailingListStatement().contains(QStringLiteral("REL_EMPL")));
  for (const TCatField& f : mail->fields) {
    const QString n = QString::fromUtf16(f.name);
    EXPECT_EQ(f.label, nullptr) << n.toStdString();
    const bool required = n == "COD_EMPR" || n == "COD_EMPL" || n == "NRO_CONT" || n == "NOM_CCOS";
    EXPECT_EQ(bool(f.flags & ffRequired), required) << n.toStdString();
    if (n == "NOM_EMPL") EXPECT_EQ(f.size, 40);
    if (n == "APE_EMPL" || n == "DIR_RESI") EXPECT_EQ(f.type, TFieldType::ftString);
  }
}

TEST(ContractCatalogue, MixedCaseContractRecord) {
  const TCatQuery* upper = FindCatalogueQuery(QStringLiteral("QryNmContr"));
  for (const char* name : {"QryNmContr2", "QryNmContrVenc"}) {
    const TCatQuery* mixed = FindCatalogueQuery(QString::fromLatin1(name));
    ASSERT_EQ(mixed->fields.size(), upper->fields.size());
    EXPECT_EQ(QString::fromUtf16(mixed->fields.front().name), QStringLiteral("cod_empr"));
    bool lower = true;
    for (size_t i = 0; i < upper->fields.size(); ++i) {
      const QString u = QString::fromUtf16(upper->fields[i].name);
      if (u == "RMT_PLAN") lower = false;
      EXPECT_EQ(QString::fromUtf16(mixed->fields[i].name), lower ? u.toLower() : u);
      EXPECT_EQ(mixed->fields[i].flags, upper->fields[i].flags);
    }
  }
}

// Parameter values that find nothing in particular but are well typed.
Variant SampleValue(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
      return 1;
    case TFieldType::ftFloat:
      return 1.0;
    case TFieldType::ftDateTime:
      return VarFromDate(46000);
    default:
      return QStringLiteral("1");
  }
}

TEST_F(ContractDataTest, EveryQueryOpensOnTheDemoDatabaseWithItsFields) {
  for (SClientDataSet* q : dm->RemoteQueries()) {
    if (q->Name() == QLatin1String("QryTemporal")) continue;
    const TCatQuery* entry = FindCatalogueQuery(q->Name());
    ASSERT_TRUE(entry);
    for (const TCatParam& p : entry->params)
      q->ParamByName(QString::fromUtf16(p.name))->SetValue(SampleValue(p.type));
    try {
      q->Open();
    } catch (const std::exception& e) {
      ADD_FAILURE() << q->Name().toStdString() << ": " << e.what();
      continue;
    }
    EXPECT_TRUE(q->Active()) << q->Name().toStdString();
    EXPECT_EQ(q->FieldCount(), int(entry->fields.size())) << q->Name().toStdString();
    q->Close();
  }
  // The scratch query takes any statement and its fields follow it.
  dm->QryTemporal->SetCommandText(QStringLiteral("SELECT COD_PAIS, NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = :P_COD_PAIS"));
  dm->QryTemporal->ParamByName(QStringLiteral("P_COD_PAIS"))->SetAsSmallInt(57);
  dm->QryTemporal->Open();
  EXPECT_EQ(dm->QryTemporal->FieldCount(), 2);
}

TEST(ContractCatalogue, EveryServerSideStatementRunsOnTheDemoDatabase) {
  int checked = 0;
  for (const QString& provider : KnownProviderNames()) {
    const QString statement = ServerStatement(provider);
    if (statement.isEmpty()) continue;
    TServerParams params;
    // Dates go as dates (PostgreSQL compares no number with a date column).
    for (const QString& name : ParseStatementParams(statement))
      params.push_back(name.contains(QLatin1String("FEC_"), Qt::CaseInsensitive)
                           ? TServerParam{name, VarFromDate(46000), TFieldType::ftDateTime}
                           : TServerParam{name, 1, TFieldType::ftInteger});
    try {
      DemoServer().OpenProvider(provider, QString(), params);
      ++checked;
    } catch (const EServerError& e) {
      ADD_FAILURE() << provider.toStdString() << ": " << e.what();
    }
  }
  EXPECT_GE(checked, 17);
}

TEST_F(ContractDataTest, StartUpState) {
  ASSERT_EQ(dm->CdsTipCdtor->RecordCount(), 5);
  dm->CdsTipCdtor->First();
  EXPECT_EQ(dm->CdsTipCdtor->FieldByName("NOM_TCDR")->AsString(), QStringLiteral("TITULAR GRUPO"));
  dm->CdsTipCdtor->Last();
  EXPECT_EQ(dm->CdsTipCdtor->FieldByName("TIP_CTOR")->AsString(), QStringLiteral("5"));
  for (SClientDataSet* q : dm->RemoteQueries()) EXPECT_FALSE(q->Active()) << q->Name().toStdString();
  for (SClientDataSet* t : {dm->CdsCuepoRpt, dm->CdsCabPie, dm->CdsCuepoRpt2}) {
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->RecordCount(), 0);
  }
  EXPECT_FALSE(dm->gBoEjecutandoPlantilla);
  EXPECT_FALSE(dm->gBoCuerpoGenerado);
  EXPECT_EQ(dm->gDoLeftVenc, 30);
  EXPECT_EQ(dm->gDoBottomCerD, 20);
  EXPECT_EQ(dm->gDoTopCont, 10);
  // Every report alias names a dataset; two aliases share the template query.
  for (const QString& alias : TDtmNmRpcon::ReportAliases()) EXPECT_NE(dm->DataSetByAlias(alias), nullptr);
  EXPECT_EQ(dm->DataSetByAlias("QryNmPacnt2"), dm->QryNmPacnt);
  EXPECT_EQ(dm->DataSetByAlias("CdsCuerpoRpt"), dm->CdsCuepoRpt);
  EXPECT_EQ(TDtmNmRpcon::ReportAliases().size(), 19);
}

}  // namespace
}  // namespace quelvo::test
