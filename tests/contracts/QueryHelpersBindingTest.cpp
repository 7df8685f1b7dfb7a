// Query helpers: how re-run values are bound by the parameter's type, and the
// geography lookups' fixed field lists.
#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "library/QueryHelpers.h"

namespace quelvo::test {
namespace {

class QueryHelpersBindingTest : public ContractDataTest {};

// A whole number too wide for a 16-bit parameter is bound whole: cut to 16
// bits, 65593 would be country 57 and return that country's row.
TEST_F(QueryHelpersBindingTest, ValuesWiderThanTheDeclaredTypeAreNotCut) {
  SClientDataSet* q = dm->QryGnPaise;
  TGnQueryHelpers::ReConsultar(q, {57});
  ASSERT_EQ(q->RecordCount(), 1) << "the demo data holds country 57";
  // SQLite finds no row; PostgreSQL refuses the value for its smallint
  // column ("out of range"): on neither does the cut value find country 57.
  auto reopen = [&](qlonglong value) {
    try {
      TGnQueryHelpers::ReConsultar(q, {value});
    } catch (const std::exception& e) {
      EXPECT_TRUE(OnPostgres() && QString::fromUtf8(e.what()).contains("out of range")) << e.what();
      return;
    }
    EXPECT_EQ(q->RecordCount(), 0);
  };
  reopen(65536 + 57);
  EXPECT_EQ(VarToInt64(q->ParamByName("P_COD_PAIS")->Value()), 65536 + 57);
  // Wider than 32 bits, the client keeps the whole value too.
  reopen(qlonglong(4294967296LL) + 57);
  EXPECT_EQ(VarToInt64(q->ParamByName("P_COD_PAIS")->Value()), 4294967296LL + 57);
}

// Untyped parameters take the value's own kind: 32- and 64-bit integers keep
// their value, the narrow integer kinds go as 32-bit integers, text as text.
TEST_F(QueryHelpersBindingTest, UntypedParametersFollowTheValuesKind) {
  SClientDataSet* q = dm->QryNmHejec;
  struct {
    Variant value;
    TFieldType type;
  } cases[] = {
      {Variant(qlonglong(10000000000LL)), TFieldType::ftLargeint},
      {Variant(int(79123456)), TFieldType::ftInteger},
      {Variant::fromValue<ushort>(7), TFieldType::ftInteger},
      {Variant::fromValue<uchar>(7), TFieldType::ftInteger},
      {Variant::fromValue<short>(7), TFieldType::ftSmallint},
      {Variant(2.5), TFieldType::ftFloat},
      {Variant(QStringLiteral("79123456")), TFieldType::ftString},
  };
  for (const auto& c : cases) {
    TGnQueryHelpers::ReConsultar(q, {company, c.value}, true);
    const TParam* p = q->ParamByName("PCODEMPL");
    EXPECT_EQ(p->DataType(), c.type) << VarToStr(c.value).toStdString();
    if (VarIsText(c.value))
      EXPECT_EQ(VarToStr(p->Value()), VarToStr(c.value));
    else
      EXPECT_EQ(VarToDouble(p->Value()), c.value.toDouble()) << VarToStr(c.value).toStdString();
    EXPECT_TRUE(q->Active());
  }
}

TEST_F(QueryHelpersBindingTest, GeographyLookupsCarryTheirFieldsAndLabels) {
  TGnQueryHelpers helpers;
  QString nomPais, nomDpto, nomMpio, nomLoca;
  helpers.LocalQuerys(connection.get(), 57, 5, 1, VarNull(), nomPais, nomDpto, nomMpio, nomLoca);
  SClientDataSet* pais = helpers.QryPais();
  ASSERT_TRUE(pais->Active());
  const QStringList paisFields = {"cod_pais", "nom_pais", "abr_pais", "ind_pais",
                                  "cod_mone", "act_usua", "act_hora", "act_esta"};
  ASSERT_EQ(pais->FieldCount(), paisFields.size());
  for (int i = 0; i < paisFields.size(); ++i) EXPECT_EQ(pais->Fields(i)->FieldName(), paisFields[i]);
  EXPECT_EQ(pais->FieldByName("cod_pais")->DisplayLabel(), QStringLiteral("Pais"));
  EXPECT_EQ(pais->FieldByName("nom_pais")->DisplayLabel(), QStringLiteral("Nombre Pais"));
  EXPECT_EQ(pais->FieldByName("nom_pais")->Size(), 40);
  SClientDataSet* dpto = helpers.QryDpto();
  ASSERT_EQ(dpto->FieldCount(), 3);
  EXPECT_EQ(dpto->Fields(0)->FieldName(), QStringLiteral("cod_dpto"));
  EXPECT_EQ(dpto->FieldByName("nom_mpio")->DisplayLabel(), QStringLiteral("Nombre Departamento"));
  EXPECT_EQ(dpto->Fields(2)->FieldName(), QStringLiteral("cod_pais"));
  SClientDataSet* mpio = helpers.QryMpio();
  ASSERT_EQ(mpio->FieldCount(), 4);
  EXPECT_EQ(mpio->Fields(3)->FieldName(), QStringLiteral("nom_mpio"));
  EXPECT_FALSE(nomPais.isEmpty());
  EXPECT_NE(nomPais, QStringLiteral("NO EXISTE"));
  EXPECT_TRUE(nomLoca.isEmpty()) << "a Null locality gives no name";
}

}  // namespace
}  // namespace quelvo::test
