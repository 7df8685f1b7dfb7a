// Calculated fields of the contract list and the personal-data query, and
// the digital-flag reader.
#include <gtest/gtest.h>

#include "ContractFixture.h"

namespace quelvo::test {
namespace {

TEST(ContractDataModule, ContractTypeName) {
  struct {
    Variant t, f;
    const char* want;
  } cases[] = {
      {QStringLiteral("I"), VarNull(), "INDEFINIDO"},
      {QStringLiteral("C"), QStringLiteral("A"), "CATEDRÁTICO"},
      {QStringLiteral("P"), VarNull(), "PENSIONADO"},
      {QStringLiteral("X"), QStringLiteral("F"), ""},
      {VarNull(), QStringLiteral("F"), ""},
      {QStringLiteral(" "), QStringLiteral("F"), ""},
      {QStringLiteral("F"), QStringLiteral("L"), "OBRA O LABOR CONTRATADA"},
      {QStringLiteral("F"), QStringLiteral("F"), "TERMINO FIJO"},
      {QStringLiteral("S"), VarNull(), ""},
      {QStringLiteral("S"), QStringLiteral("S"), "PRESTACIÓN DE SERVICIOS"},
      {QStringLiteral("F"), QStringLiteral("A"), "APRENDICES"},
      {QStringLiteral("F"), QStringLiteral("H"), "HONORARIOS"},
      {QStringLiteral("F"), QStringLiteral("U"), "UNIVERSITARIO"},
      {QStringLiteral("F"), QStringLiteral("Z"), ""},
      // Only the whole type "F" or "S" is a fixed-term kind; a longer type is
      // named by its first letter like any other.
      {QStringLiteral("FA"), QStringLiteral("L"), ""},
      {QStringLiteral("SX"), QStringLiteral("S"), ""},
      {QStringLiteral("IX"), VarNull(), "INDEFINIDO"},
      {QStringLiteral("F "), QStringLiteral("L"), "OBRA O LABOR CONTRATADA"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TDtmNmRpcon::DescripcionTipoContrato(c.t, c.f), QString::fromUtf8(c.want))
        << VarToStr(c.t).toStdString() << "/" << VarToStr(c.f).toStdString();
}

TEST_F(ContractDataTest, ContractListCarriesTheTypeName) {
  OpenContracts();
  int named = 0;
  for (dm->QryNmRpcon->First(); !dm->QryNmRpcon->Eof(); dm->QryNmRpcon->Next()) {
    TField* name = dm->QryNmRpcon->FieldByName("DtfTipCont");
    EXPECT_EQ(name->AsString(), TDtmNmRpcon::DescripcionTipoContrato(dm->QryNmRpcon->FieldByName("TIP_CONT")->Value(),
                                                                      dm->QryNmRpcon->FieldByName("TIP_CNFJ")->Value()));
    named += name->AsString().isEmpty() ? 0 : 1;
  }
  EXPECT_GT(named, 0);
}

TEST_F(ContractDataTest, PersonalDataTexts) {
  struct {
    Variant sex, civil, factor, card;
    const char *wantSex, *wantCivil, *wantFactor, *wantCard;
  } cases[] = {
      {QStringLiteral("F"), VarNull(), QStringLiteral("O+"), QStringLiteral("P"), "FEMENINO", "OTRO", "POSITIVO", "PRIMERA"},
      {QStringLiteral("M"), QStringLiteral("X"), QStringLiteral("AB-"), QStringLiteral("S"), "MASCULINO", "", "NEGATIVO", "SEGUNDA"},
      {QStringLiteral("X"), QStringLiteral("C"), QStringLiteral("+-"), QStringLiteral("T"), "", "CASADO", "NEGATIVO", ""},
      {VarNull(), QStringLiteral("U"), VarNull(), VarNull(), "", "UNION LIBRE", "", ""},
      {QStringLiteral("F"), QStringLiteral("V"), QStringLiteral("RH"), VarNull(), "FEMENINO", "VIUDO", "", ""},
      {QStringLiteral("F"), QStringLiteral("D"), VarNull(), VarNull(), "FEMENINO", "DIVORCIO", "", ""},
      {QStringLiteral("F"), QStringLiteral("S"), VarNull(), VarNull(), "FEMENINO", "SOLTERO", "", ""},
      {QStringLiteral("F"), QStringLiteral("O"), VarNull(), VarNull(), "FEMENINO", "OTRO", "", ""},
  };
  TServerResult result;
  SClientDataSet* q = dm->QryDatad;
  for (int i = 0; i < q->FieldCount(); ++i)
    if (!q->Fields(i)->Calculated())
      result.fields.push_back({q->Fields(i)->FieldName(), q->Fields(i)->DataType(), q->Fields(i)->Size()});
  for (const auto& c : cases) {
    QVector<Variant> row(result.fields.size(), VarNull());
    row[result.FieldIndex("SEX_EMPL")] = c.sex;
    row[result.FieldIndex("EST_CIVI")] = c.civil;
    row[result.FieldIndex("FAC_SANG")] = c.factor;
    row[result.FieldIndex("CLA_LMIL")] = c.card;
    result.rows.push_back(row);
  }
  q->OpenWithResult(result);
  int r = 0;
  for (q->First(); !q->Eof(); q->Next(), ++r) {
    const auto& c = cases[r];
    EXPECT_EQ(q->FieldByName("DtfSexEmpl")->AsString(), QString::fromUtf8(c.wantSex)) << r;
    EXPECT_EQ(q->FieldByName("DtfEstCivi")->AsString(), QString::fromUtf8(c.wantCivil)) << r;
    EXPECT_EQ(q->FieldByName("DtfFacSang")->AsString(), QString::fromUtf8(c.wantFactor)) << r;
    EXPECT_EQ(q->FieldByName("DtfClaLmil")->AsString(), QString::fromUtf8(c.wantCard)) << r;
  }
  EXPECT_EQ(r, int(std::size(cases)));
}

TEST_F(ContractDataTest, DriverTypeLookup) {
  SClientDataSet* q = dm->QryAntTipCtor;
  TServerResult result;
  result.fields.push_back({QStringLiteral("TIP_CTOR"), TFieldType::ftFixedChar, 1});
  for (const char* t : {"3", "7"}) result.rows.push_back({QString::fromLatin1(t)});
  q->OpenWithResult(result);
  q->First();
  EXPECT_EQ(q->FieldByName("DtfNmbTcdr")->AsString(), QStringLiteral("RELEVADOR"));
  q->Next();
  EXPECT_EQ(q->FieldByName("DtfNmbTcdr")->AsString(), QString());
}

// ---- Digital flags ------------------------------------------------------------------------

class DigitalFlagTest : public ContractDataTest {
 protected:
  static void SetUpTestSuite() {
    // Flags of the test, beside the demo's own: one for company 1 only
    // (stored with trailing blanks) and one for every company and country.
    ExecDemoSql(QStringLiteral("DELETE FROM GN_DIGIF WHERE COD_VARI IN ('TQ000001', 'TQ000002')"));
    ExecDemoSql(QStringLiteral("INSERT INTO GN_DIGIF (PAI_VARI, EMP_VARI, COD_VARI, VAL_VARI, TIP_DATO) "
                               "SELECT PAI_EMPR, COD_EMPR, 'TQ000001', 'S  ', 'C' FROM GN_EMPRE WHERE COD_EMPR = 1"));
    ExecDemoSql(QStringLiteral("INSERT INTO GN_DIGIF (PAI_VARI, EMP_VARI, COD_VARI, VAL_VARI, TIP_DATO) "
                               "VALUES (0, 0, 'TQ000002', 'N', 'C')"));
  }
};

TEST_F(DigitalFlagTest, ReadsTheCurrentCompanysFlags) {
  Application()->SetTag(1);
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("TQ000001")), QStringLiteral("S"));
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("TQ000002")), QStringLiteral("N"));
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("TQ999999")), QStringLiteral("0"));
  // The same company reads from the open queries.
  const qint64 before = server->RoundTrips();
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("TQ000001")), QStringLiteral("S"));
  EXPECT_EQ(server->RoundTrips(), before);
  // The company is read at the moment of use: switching reopens both.
  Application()->SetTag(2);
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("TQ000001")), QStringLiteral("0"));
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("TQ000002")), QStringLiteral("N"));
  EXPECT_EQ(dm->QryGnEmpre->FieldByName("COD_EMPR")->AsInteger(), 2);
  // A filter left on the flag query hides nothing.
  dm->QryGnDigif->SetFilter("COD_VARI = 'XXXXXXXX'");
  dm->QryGnDigif->SetFiltered(true);
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("TQ000002")), QStringLiteral("N"));
}

TEST_F(DigitalFlagTest, TheCompanysOwnRowComesBeforeTheGeneralOne) {
  // The demo holds "Q0000084" for every company ("N") and for company 2 ("S").
  Application()->SetTag(2);
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("Q0000084")), QStringLiteral("S"));
  Application()->SetTag(1);
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("Q0000084")), QStringLiteral("N"));
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("Q0000298")), QStringLiteral("S"));
}

TEST_F(DigitalFlagTest, TwoCompaniesOfOneCountryReadTheirOwnFlags) {
  // Companies 1 and 3 share their country; only company 1 holds TQ000001.
  Application()->SetTag(1);
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("TQ000001")), QStringLiteral("S"));
  Application()->SetTag(3);
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("TQ000001")), QStringLiteral("0"));
  EXPECT_EQ(dm->QryGnEmpre->FieldByName("COD_EMPR")->AsInteger(), 3);
  Application()->SetTag(1);
  EXPECT_EQ(VarToStr(dm->ObtValDigiFlag("TQ000001")), QStringLiteral("S"));
}

TEST_F(DigitalFlagTest, FailuresCarryTheFlagCode) {
  server->failOn.insert("DTSPGNDIGIF");
  server->failMessage = QStringLiteral("sin conexión");
  try {
    dm->ObtValDigiFlag("Q'84");
    FAIL();
  } catch (const EDtmNmRpconError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Error leyendo DIGIFLAG 'Q''84': sin conexión"));
  }
}

TEST_F(DigitalFlagTest, CompanyOpensTheWordingCountry) {
  dm->QryGnEmpre->ParamByName("P_COD_EMPR")->SetAsSmallInt(2);
  dm->QryGnEmpre->Open();
  ASSERT_EQ(dm->QryGnEmpre->RecordCount(), 1);
  EXPECT_EQ(dm->gSmPaisLetras, dm->QryGnEmpre->FieldByName("PAI_EMPR")->AsInteger());
  EXPECT_NE(dm->gSmPaisLetras, 0);
}

}  // namespace
}  // namespace quelvo::test
