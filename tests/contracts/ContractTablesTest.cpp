// The data module's in-memory tables as the reports and the run expect them
// at start.
#include <gtest/gtest.h>

#include "ContractFixture.h"

namespace quelvo::test {
namespace {

struct TTableField {
  const char* name;
  TFieldType type;
  int size;
  const char* label;  // nullptr: no label of its own
};

void ExpectFields(const SClientDataSet& table, const std::vector<TTableField>& want) {
  ASSERT_EQ(table.FieldCount(), int(want.size())) << table.Name().toStdString();
  for (int i = 0; i < int(want.size()); ++i) {
    const TField* f = table.Fields(i);
    const std::string where = table.Name().toStdString() + "." + want[size_t(i)].name;
    EXPECT_EQ(f->FieldName(), QString::fromUtf8(want[size_t(i)].name)) << where;
    EXPECT_EQ(f->DataType(), want[size_t(i)].type) << where;
    EXPECT_EQ(f->Size(), want[size_t(i)].size) << where;
    EXPECT_EQ(f->DisplayLabel(), want[size_t(i)].label ? QString::fromUtf8(want[size_t(i)].label) : f->FieldName())
        << where;
  }
}

TEST_F(ContractDataTest, InMemoryTablesHaveTheirStructure) {
  using F = TFieldType;
  ExpectFields(*dm->CdsCuepoRpt, {{"CUE_REPT", F::ftMemo, 0, nullptr},
                                  {"RUT_ADIC", F::ftString, 100, "Adicional"},
                                  {"RUT_LOGO", F::ftBlob, 0, nullptr},
                                  {"RUT_FIR1", F::ftString, 100, "Firma 1"},
                                  {"RUT_FIR2", F::ftString, 100, "Firma 2"},
                                  {"RUT_MARC", F::ftString, 100, "Marca Agua"},
                                  {"RUT_TABL", F::ftString, 100, nullptr}});
  ExpectFields(*dm->CdsCabPie,
               {{"RUT_CABE", F::ftBlob, 0, nullptr}, {"RUT_PIEP", F::ftBlob, 0, nullptr}, {"RUT_MARC", F::ftBlob, 0, nullptr}});
  std::vector<TTableField> notices;
  static const char* const kNames[] = {"CUE_REPT1", "CUE_REPT2", "CUE_REPT3", "CUE_REPT4", "CUE_REPT5",
                                       "CUE_REPT6", "CUE_REPT7", "CUE_REPT8", "CUE_REPT9"};
  for (const char* n : kNames) notices.push_back({n, F::ftMemo, 0, nullptr});
  notices.push_back({"COD_EMPL", F::ftFloat, 0, nullptr});
  notices.push_back({"NRO_CONT", F::ftString, 20, nullptr});
  ExpectFields(*dm->CdsCuepoRpt2, notices);
  ExpectFields(*dm->CdsTipCdtor, {{"TIP_CTOR", F::ftString, 1, nullptr}, {"NOM_TCDR", F::ftString, 128, nullptr}});

  // The five driver types, in their order.
  const char* const types[][2] = {{"1", "TITULAR GRUPO"}, {"2", "TITULAR"}, {"3", "RELEVADOR"},
                                  {"4", "AGENCIA/ADMIN"}, {"5", "RELEVADOR GRUPO"}};
  ASSERT_EQ(dm->CdsTipCdtor->RecordCount(), 5);
  dm->CdsTipCdtor->First();
  for (const auto& t : types) {
    EXPECT_EQ(dm->CdsTipCdtor->FieldByName("TIP_CTOR")->AsString(), QString::fromUtf8(t[0]));
    EXPECT_EQ(dm->CdsTipCdtor->FieldByName("NOM_TCDR")->AsString(), QString::fromUtf8(t[1]));
    dm->CdsTipCdtor->Next();
  }
}

}  // namespace
}  // namespace quelvo::test
