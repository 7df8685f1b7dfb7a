// Value forms and code names of the template merge, and the shape of the
// merge sequence itself.
#include <gtest/gtest.h>

#include <QSet>

#include "contracts/DNmRpcon.h"
#include "merge/MergeEngine.h"
#include "merge/MergeRun.h"
#include "merge/MergeValues.h"
#include "util/DateTime.h"

using namespace quelvo;
using namespace quelvo::merge;

// Fixed inputs and expected texts pin the value functions of the merge, which turn codes, dates
// and amounts into the exact words a template receives. The structural tests then walk the rows of
// MergeSequence, checking step numbers and placeholder names, and open several TMergeRun objects
// in a row to check that state kept by a step starts afresh in each. The tests share no variables,
// so they can run in any order.
TEST(MergeValues, ContractTypeNames) {
  struct Case {
    const char* t;
    const char* f;
    const char* name;
  } cases[] = {
      {"", "F", ""},
      {"C", "", "CATEDRÁTICO"},
      {"I", "L", "INDEFINIDO"},
      {"P", "", "PENSIONADO"},
      {"X", "F", ""},
      {"F", "A", "APRENDICES"},
      {"S", "A", "APRENDICES"},
      {"F", "F", "TERMINO FIJO"},
      {"F", "H", "HONORARIOS"},
      {"F", "L", "OBRA O LABOR CONTRATADA"},
      {"S", "S", "PRESTACIÓN DE SERVICIOS"},
      {"F", "U", "UNIVERSITARIO"},
      {"F", "Z", ""},
      {"F", "", "TERMINO FIJO"},
      {"S", "", ""},
  };
  // Both codes are printed because the second one decides within a type: F with an empty second
  // code reads like F/F, but F/Z is empty rather than falling back to the fixed-term name.
  for (const Case& c : cases)
    EXPECT_EQ(NomTipoContrato(c.t, c.f), QString::fromUtf8(c.name)) << c.t << "/" << c.f;
}

TEST(MergeValues, FixedTermSubtypeNames) {
  const char* table[][2] = {{"A", "Aprendices"},   {"E", "Enrolamiento"},        {"F", "Termino fijo"},
                            {"G", "Gross Up"},     {"H", "Honorarios"},          {"J", "Fijo Honorarios"},
                            {"L", "Obra o labor"}, {"M", "En misión"},           {"P", "Profesor extranjero"},
                            {"S", "Prestación de servicios"}, {"U", "Universitario"},
                            {"X", "Extranjero no residente"}, {"Q", ""},          {"", ""}};
  for (const auto& row : table) EXPECT_EQ(Tip_contr_term_fijo(row[0]), QString::fromUtf8(row[1])) << row[0];
}

TEST(MergeValues, IdentityDocumentNamesFollowTheAccentFlag) {
  // True selects the spelling without accents, false the accented one. A code that is not known
  // gives empty text under either setting.
  EXPECT_EQ(IdentityDocumentName("C", true), QString("Cedula de Ciudadania"));
  EXPECT_EQ(IdentityDocumentName("C", false), QString::fromUtf8("Cédula de Ciudadanía"));
  EXPECT_EQ(IdentityDocumentName("D", false), QString::fromUtf8("Carnet Diplomático"));
  EXPECT_EQ(IdentityDocumentName("E", false), QString::fromUtf8("Cédula de Extranjeria"));
  EXPECT_EQ(IdentityDocumentName("P", true), QString("Pasaporte"));
  EXPECT_EQ(IdentityDocumentName("V", false), QString("Permiso Especial"));
  EXPECT_EQ(IdentityDocumentName("", false), QString());
  EXPECT_EQ(IdentityDocumentName("Z", true), QString());
  EXPECT_EQ(CivilStatusName("U"), QString::fromUtf8("Unión Libre"));
  EXPECT_EQ(CivilStatusName("S"), QString("Soltero"));
  EXPECT_EQ(CivilStatusName(""), QString());
}

TEST(MergeValues, DateForms) {
  // A one-digit day and month show which forms pad: DateFormA writes "05", DateLongWords writes
  // "5" and also capitalises the month.
  const double march5 = EncodeDate(2024, 3, 5);
  EXPECT_EQ(DateFormA(march5), QString("05 de marzo de 2024"));
  EXPECT_EQ(DateFormB(march5), QString::fromUtf8("05 días del mes de marzo de 2024"));
  EXPECT_EQ(DateIso(march5), QString("2024-03-05"));
  EXPECT_EQ(DateTimeText(march5), QString("05/03/2024"));
  EXPECT_EQ(DateLongWords(march5), QString("5 de Marzo de 2024"));
  EXPECT_EQ(Upper(DateFormB(march5)), QString::fromUtf8("05 DÍAS DEL MES DE MARZO DE 2024"));
  // The comparison is exact, so the two spaces after "(21)" belong to the expected text.
  EXPECT_EQ(SpelledOutDate(EncodeDate(2024, 5, 21)),
            QString::fromUtf8("veintiún (21)  del mes de mayo del año dos mil veinticuatro (2024)"));
  // A missing date is empty text, never 30 December 1899.
  EXPECT_EQ(DateFormA(0), QString());
  EXPECT_EQ(DateFormB(0), QString());
  EXPECT_EQ(DateLongWords(0), QString());
}

TEST(MergeValues, UpperRaisesAccentedLettersAndEnye) {
  EXPECT_EQ(Upper(QString::fromUtf8("Peña")), QString::fromUtf8("PEÑA"));
  EXPECT_EQ(Money(1500000), QString("$ 1.500.000"));
  EXPECT_EQ(Money(0), QString("$ 0"));
  EXPECT_EQ(GroupedWholeNumber(79123456), QString("79.123.456"));
  // In the pattern the comma and the point only mark grouping and decimals; the output uses the
  // opposite characters, so 150000 becomes "150.000,00".
  EXPECT_EQ(FormatNumber("$ #,##0.00", 150000), QString("$ 150.000,00"));
  EXPECT_EQ(FormatNumber("$ #,##0.00", 0), QString("$ 0,00"));
}

TEST(MergeSequence, HoldsTheTwoHundredThirtyStepsInOrder) {
  // Number the next counted row must carry. Lookup rows are skipped before the increment, so they
  // neither use up a number nor have theirs checked.
  int expected = 1;
  QSet<QString> names;
  for (const TMergeRow& row : MergeSequence()) {
    if (row.when == TWhen::Lookup) continue;
    EXPECT_EQ(row.step, expected) << QString::fromUtf16(row.placeholder).toStdString();
    ++expected;
    const QString ph = QString::fromUtf16(row.placeholder);
    EXPECT_TRUE(ph.startsWith("<<")) << ph.toStdString();
    // Lower-cased first, so two placeholders that differ only in case would collapse into one
    // entry and leave the set smaller than the step count.
    names.insert(ph.toLower());
  }
  EXPECT_EQ(expected - 1, 230);
  EXPECT_EQ(names.size(), 230);  // no placeholder twice
}

TEST(MergeRun, StepStateBelongsToOneMerge) {
  struct TGroupState {
    int seen = 0;
  };
  TDtmNmRpcon dm;
  for (int merge = 0; merge < 3; ++merge) {
    // The run is destroyed at the end of each round. State stored outside it and found by its
    // address would read 5 in the second round instead of 0.
    TMergeRun r(dm, QStringLiteral("texto"));  // same place on the stack every round
    EXPECT_EQ(r.State<TGroupState>().seen, 0);
    r.State<TGroupState>().seen += 5;
    EXPECT_EQ(r.State<TGroupState>().seen, 5);
  }
}
