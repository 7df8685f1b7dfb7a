// The value rules of the layouts, as tables of cases.
#include <gtest/gtest.h>

#include "documents/ReportCatalogue.h"
#include "documents/ReportRules.h"
#include "report/Report.h"
#include "util/DateTime.h"
#include "util/PageWidth.h"

namespace quelvo::documents {
namespace {

Variant Day(int y, int m, int d) { return VarFromDate(EncodeDate(y, m, d)); }

TEST(LayoutRules, DurationOfFixedTermAndTeachingContracts) {
  struct TCase {
    const char* tipCont;
    Variant from, to;
    const char* expected;
  };
  const TCase cases[] = {
      {"F", Day(2014, 2, 1), Day(2014, 4, 30), "3 MESES y 0 DIAS"},
      {"F", Day(2014, 3, 1), Day(2014, 3, 31), "1 MES y 0 DIAS"},
      {"F", Day(2014, 3, 1), Day(2014, 4, 1), "1 MES y 1 DIA"},
      {"C", Day(2014, 3, 1), Day(2014, 5, 15), "2 MESES y 15 DIAS"},
      {"F", Day(2014, 3, 1), Day(2014, 3, 1), "1 DIA"},
      {"F", Day(2014, 3, 1), Day(2014, 3, 10), "10 DIAS"},
      {"I", Day(2014, 3, 1), Day(2014, 5, 15), ""},
      {"S", Day(2014, 3, 1), Day(2014, 5, 15), ""},
      {"F", Day(2014, 3, 1), VarNull(), ""},  // no end date: no span from the zero date
  };
  for (const auto& c : cases)
    EXPECT_EQ(DuracionContrato(QString::fromLatin1(c.tipCont), c.from, c.to), QString::fromUtf8(c.expected))
        << c.tipCont << " " << c.expected;
}

// Below 30 days the text has days alone; from 30 on it has months and the rest, even a rest of
// zero. Singular forms are pinned too: "0 DIA" alone but "0 DIAS" after months. Division truncates
// toward zero, so -31 gives -1 month and -1 day, both in the plural.
TEST(LayoutRules, DurationTextByMonthsAndDays) {
  const std::pair<int, const char*> cases[] = {
      {0, "0 DIA"}, {1, "1 DIA"}, {2, "2 DIAS"}, {29, "29 DIAS"}, {30, "1 MES y 0 DIAS"}, {31, "1 MES y 1 DIA"},
      {61, "2 MESES y 1 DIA"}, {-5, "-5 DIAS"}, {-31, "-1 MESES y -1 DIAS"},
  };
  for (const auto& [days, expected] : cases) EXPECT_EQ(TextoDuracion(days), QString::fromLatin1(expected)) << days;
}

TEST(LayoutRules, DocumentTitlePositionAndFlags) {
  // The title ends at the first "**" and is trimmed; anything behind a second mark is dropped as
  // well.
  EXPECT_EQ(TituloDocumento("CONTRATO A TERMINO FIJO ** CONDUCTORES"), "CONTRATO A TERMINO FIJO");
  EXPECT_EQ(TituloDocumento("  CERTIFICADO LABORAL  "), "CERTIFICADO LABORAL");
  EXPECT_EQ(TituloDocumento("A ** B ** C"), "A");
  // With true, only the first word of the position is kept, in upper case; with false, the whole
  // name without its outer blanks. Leading blanks go first, or "  GERENTE " would give an empty
  // word.
  EXPECT_EQ(NombreCargo("CONDUCTOR DE BUS     ", true), "CONDUCTOR");
  EXPECT_EQ(NombreCargo("conductor de bus", true), "CONDUCTOR");
  EXPECT_EQ(NombreCargo("CONDUCTOR DE BUS     ", false), "CONDUCTOR DE BUS");
  EXPECT_EQ(NombreCargo("  GERENTE ", true), "GERENTE");
  EXPECT_TRUE(AlineaIzquierda("I"));
  // Just the exact code "I" aligns left; the lower-case letter, an empty code and other codes do
  // not.
  for (const char* code : {"D", "", "C", "i"}) EXPECT_FALSE(AlineaIzquierda(QString::fromLatin1(code))) << code;
}

TEST(LayoutRules, IdentityDocumentAndNationality) {
  const std::pair<const char*, const char*> abbreviations[] = {
      {"C", "CC."}, {"T", "TI."}, {"E", "CE."}, {"R", "RC."}, {"I", "NU."}, {"P", "PA."},
      {"F", "NA."}, {"D", "CD."}, {"S", "SC."}, {"V", "PE."}, {"X", ""},    {"", ""},
  };
  for (const auto& [type, abbreviation] : abbreviations)
    EXPECT_EQ(AbreviaturaDocumento(QString::fromLatin1(type)), QString::fromLatin1(abbreviation)) << type;
  // One after the other, as a report prints two contracts: nothing carries over.
  EXPECT_EQ(DocumentoIdentidad("C", 1234567.0, "BOGOTÁ"), QString::fromUtf8("CC. 1234567 DE BOGOTÁ"));
  // An unknown type leaves its abbreviation empty but keeps the blank behind it, so the text
  // starts with a space.
  EXPECT_EQ(DocumentoIdentidad("X", 1234567.0, "BOGOTÁ"), QString::fromUtf8(" 1234567 DE BOGOTÁ"));

  const std::pair<const char*, const char*> nationalities[] = {
      {"C", "COLOMBIANO"}, {"D", "DOBLE"}, {"E", "EXTRANJERO"}, {"N", "NACIONALIZADO"}, {"X", ""}, {"", ""}};
  for (const auto& [code, text] : nationalities)
    EXPECT_EQ(TextoNacionalidad(QString::fromLatin1(code)), QString::fromLatin1(text)) << code;
}

TEST(LayoutRules, LongDatesAndEndDate) {
  EXPECT_EQ(FechaLarga(EncodeDate(2021, 3, 5)), "05 DE MARZO DE 2021");
  EXPECT_EQ(FechaLarga(EncodeDate(2024, 12, 31)), "31 DE DICIEMBRE DE 2024");
  EXPECT_EQ(FechaTerminacion(Day(2021, 3, 5)), "05 DE MARZO DE 2021");
  EXPECT_EQ(FechaTerminacion(VarNull()), "N/A");
  // Day zero and earlier count as no date, the same as Null, so an unset date does not print as a
  // real one.
  EXPECT_EQ(FechaTerminacion(VarFromDate(0)), "N/A");
  EXPECT_EQ(FechaTerminacion(VarFromDate(-10)), "N/A");
}

TEST(LayoutRules, DurationRowPrintsByContractKindAndFlag) {
  struct TCase {
    const char *tipCont, *tipCnfj, *flag;
    bool prints;
  };
  const TCase cases[] = {
      {"F", "O", "0", true},  {"F", "", "N", true},   {"F", "L", "N", false}, {"F", "L", "S", true},
      {"S", "", "0", true},   {"S", "L", "N", true},  {"I", "O", "S", false}, {"I", "L", "S", true},
      {"I", "L", "N", false}, {"C", "", "S", false},  {"I", "L", "0", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ImprimeFilaDuracion(c.tipCont, c.tipCnfj, c.flag), c.prints) << c.tipCont << c.tipCnfj << c.flag;
}

// The contract number goes into the key as stored, trailing blank included. The blank between the
// parts matters: without it, employee 1 with contract 23 and employee 12 with contract 3 would
// both give "123" and share a group.
TEST(LayoutRules, ContractGroupKey) {
  EXPECT_EQ(LlaveContrato(80123789.0, "0815"), "80123789 0815");
  EXPECT_EQ(LlaveContrato(1020456789.0, "1005 "), "1020456789 1005 ");
  EXPECT_NE(LlaveContrato(1.0, "23"), LlaveContrato(12.0, "3"));
}

// The whole code must match, so "CC" is as unknown as "Z" or an empty text, and none of them falls
// back to a default layout.
TEST(LayoutRules, TemplateKindChoosesLayout) {
  const std::pair<const char*, std::optional<TReportId>> cases[] = {
      {"C", TReportId::Contrato2},          {"T", TReportId::General},       {"A", TReportId::General},
      {"X", TReportId::General},            {"R", TReportId::General},       {"G", TReportId::GnralSinLogo},
      {"V", TReportId::Vencimiento},        {"Q", TReportId::ItemsImplementos}, {"D", TReportId::ItemsImplementos},
      {"L", TReportId::Certificacion},      {"N", TReportId::CertificacionDest}, {"Z", std::nullopt},
      {"", std::nullopt},                   {"CC", std::nullopt},
  };
  for (const auto& [kind, id] : cases) EXPECT_EQ(ReportForTemplateKind(QString::fromLatin1(kind)), id) << kind;
  EXPECT_EQ(AdjustedPages(TReportId::Vencimiento).size(), 9);
  EXPECT_EQ(AdjustedPages(TReportId::Vencimiento).last(), "Page9");
  EXPECT_EQ(AdjustedPages(TReportId::General), QStringList{"Page1"});
  EXPECT_TRUE(AdjustedPages(TReportId::FchIngreso).isEmpty());
}

TEST(LayoutRules, TemplateMarginsOverTheFamilyDefaults) {
  report::TReport r;
  r.AddPage("Page1");
  // A template margin is in centimetres (2.5 gives 25 mm), while the defaults are already in
  // millimetres and stand in for values that are not set. The width returned is what the side
  // margins leave: 215.9 - 45 = 170.9 mm, about 645.92 units, less 15 gives about 630.92.
  const double width = report::AjustarMargen(r, "Page1", 2.5, QVariant(), QVariant(), QVariant(), 20, 20, 20, 20);
  const report::TReportPage& p = *r.FindPage("Page1");
  EXPECT_DOUBLE_EQ(p.leftMargin, 25);
  EXPECT_DOUBLE_EQ(p.rightMargin, 20);
  EXPECT_DOUBLE_EQ(p.topMargin, 20);
  EXPECT_DOUBLE_EQ(p.bottomMargin, 20);
  EXPECT_NEAR(width, (215.9 - 25 - 20) * 37.79530372639102 / 10 - 15, 1e-9);
}

}  // namespace
}  // namespace quelvo::documents
