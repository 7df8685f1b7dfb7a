/*
 * Prepares document runs with TReportRun on the data module that RunFixture opens, and checks what
 * they leave in the body datasets, the page flags, the laid-out pages and the PDFs. The suite
 * set-up first adds templates 40 and 41 and two twins of contract 0815 to the shared demo
 * database, so the tests can rely on those rows. A test fills its inputs through Inputs, calls
 * Preparar, and then reads the merged notices from CdsCuepoRpt2 or lays out the report it got
 * back. The merge clock is fixed by the fixture, and hooks that a test installs globally are taken
 * out again at its end.
 */
#include <algorithm>
// The run's preparation on the demo database: the layout each template kind
// gets, one document per contract, the expiry notices, the addressee of a
// certificate, and the runs that must stop with a clear message.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "RunFixture.h"
#include "merge/MergeStepsRecords.h"
#include "documents/ContractSelection.h"
#include "documents/PdfDocuments.h"
#include "documents/ReportRun.h"
#include "report/Report.h"
#include "util/Paths.h"

namespace quelvo::test {
namespace {

using namespace documents;

class RunTest : public RunFixture {
 protected:
  // Statements on the test database beside the server (new rows for a test).
  static void ExecSql(const QStringList& statements) {
  // The inner block makes the query and database objects go before removeDatabase, since Qt
  // complains about a connection removed while still in use. Once removed, the name is free for
  // the next call.
  const QString name = QStringLiteral("run-test-sql");
  {
    QSqlDatabase db = OpenFixtureDatabase(*sSettings, name);
    ASSERT_TRUE(db.isOpen());
    // All statements of one call run on one connection, so a temporary table made by the first is
    // visible to the later ones and vanishes with the connection.
    for (const QString& sql : statements) {
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
  }
  QSqlDatabase::removeDatabase(name);
}

  // Hides the fixture's function of the same name, so it must call that one first: sSettings and
  // the database exist only after it.
  static void SetUpTestSuite() {
    RunFixture::SetUpTestSuite();
    // A copy of the expiry-notice template without pictures, whose text shows
    // the replacements as they are written; one of an unknown kind letter;
    // and contract numbers that only quoting tells apart.
    const QString copy = QStringLiteral(
        "INSERT INTO NM_PACNT (COD_EMPR, COD_TREP, NOM_TREP, TIP_REPO, TEX_REPO, IMP_LOGO, IMG_LOGO, IMG_FIR1, "
        "IMG_MARC, TAB_LARP, IMG_CABE, IMG_PIEP) SELECT COD_EMPR, %1, NOM_TREP, '%2', %3, 'N', 'N', 'N', 'N', 'N', "
        "'N', 'N' FROM NM_PACNT WHERE COD_EMPR = 1 AND COD_TREP = 7");
    // Template 40 separates its placeholders with bars, so a merged notice splits into ten pieces:
    // 3 is the address, 4 the telephone, 6 and 7 the notice date, 8 the reply date, 9 the contract
    // number with the closing brace. Template 41 keeps the text of template 7 and changes just the
    // kind letter.
    ExecSql({copy.arg(40).arg("V").arg(
        "'{\\rtf1\\ansi <<nomempl>> <<apeempl>>|<<codempl>>|<<nomcarn>>|<<dirempr>>|TEL <<telempr>>|FIN|"
        "<<FECEVEC>>|<<fecevec>>|<<fecrvec>>|<<nrocont>>}'"),
             copy.arg(41).arg("Z").arg("TEX_REPO")});
    // Each pass copies contract 0815 under another number. Read as numbers, 815 and 0815 would be
    // equal, and C-01 would be no number at all.
    for (const char* nro : {"815", "C-01"})
      ExecSql({"CREATE TEMP TABLE T AS SELECT * FROM NM_CONTR WHERE COD_EMPR = 1 AND NRO_CONT = '0815'",
               QStringLiteral("UPDATE T SET NRO_CONT = '%1'").arg(nro), "INSERT INTO NM_CONTR SELECT * FROM T"});
  }

  // The kind and the number of notices keep their defaults here; tests that need others set them
  // on the returned inputs.
  TReportRunInputs Inputs(int templateCode, const QStringList& contracts) const {
    TReportRunInputs in;
    in.company = 1;
    in.templateCode = templateCode;
    in.contractStatement = SentenciaContratos(1, contracts);
    in.workFolder = work;
    return in;
  }

  // Moves the cursor of CdsCuepoRpt2 to the row, counted from 1, and leaves it there; n picks the
  // column CUE_REPT1 to CUE_REPT9.
  QString Notice(int row, int n) {
    dm->CdsCuepoRpt2->SetRecNo(row);
    return dm->CdsCuepoRpt2->FieldByName(QStringLiteral("CUE_REPT%1").arg(n))->AsString();
  }
};

TEST_F(RunTest, EachTemplateKindGetsItsLayoutAndOneDocumentPerContract) {
  struct TCase {
    int templateCode;  // 0: the intake sheet
    TReportId id;
  };
  const TCase cases[] = {
      {1, TReportId::Contrato2},     {12, TReportId::General},          {3, TReportId::General},
      {4, TReportId::General},       {5, TReportId::General},           {6, TReportId::GnralSinLogo},
      {8, TReportId::ItemsImplementos}, {9, TReportId::ItemsImplementos}, {10, TReportId::Certificacion},
      {11, TReportId::CertificacionDest}, {0, TReportId::FchIngreso},
  };
  // The process screen's spreadsheet import stands behind "<<tablaag>>".
  merge::SetCargueExcel([](const QString&) { return QStringLiteral("{\\b TABLA}"); });
  const QStringList contracts = {"1005", "1019"};
  const QStringList surnames = {"OSORIO", "MORENO FERRER"};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.templateCode);
    TReportRunInputs in = Inputs(c.templateCode, contracts);
    if (c.templateCode == 0) in.kind = kTipoFichaIngreso;
    int bodies = 0;
    {
      // The run lives in this block alone, because the checks after it look at the state left once
      // it has been destroyed.
      TReportRun run(*dm);
      report::TReport& report = run.Preparar(in);
      EXPECT_EQ(run.ReportId(), c.id);
      // Compares addresses: the run hands out the module's own report object, not a copy.
      EXPECT_EQ(&report, &Reports(*dm).Report(c.id));
      EXPECT_EQ(dm->gBoEjecutandoPlantilla, c.templateCode != 0);
      // The callback is copied before it is replaced, so the counter can pass every call on to the
      // real body builder.
      auto inner = dm->GenerarCuerpoRpt;
      dm->GenerarCuerpoRpt = [&](TDtmNmRpcon& m) {
        ++bodies;
        inner(m);
      };
      const report::TPreparedReport& prepared = report.Prepare();
      QString all;
      for (const report::TPreparedPage& page : prepared.pages) {
        const QString text = page.PlainText().toUpper();
        all += text;
        // Each contract's document starts on a page of its own.
        EXPECT_FALSE(text.contains(surnames[0]) && text.contains(surnames[1]));
      }
      for (const QString& s : surnames) EXPECT_TRUE(all.contains(s)) << s.toStdString();
      EXPECT_GE(prepared.PageCount(), 2);
    }
    EXPECT_FALSE(dm->gBoEjecutandoPlantilla);
    // Two contracts need at least two merged bodies, while the intake sheet is laid out without
    // calling the body builder.
    if (c.templateCode != 0) EXPECT_GE(bodies, 2);
    else EXPECT_EQ(bodies, 0);
    EXPECT_FALSE(QFile::exists(work + "/Reporte.Rtf"));
    EXPECT_FALSE(QFile::exists(work + "/ReporteAux.Rtf"));
  }
  // The hook is global to the program, so it is removed before other tests run.
  merge::SetCargueExcel(nullptr);
}

// The notice date is the end date less one month and one day, moved back to Friday when it falls
// on a weekend. For 31/03/2027 the month step is clamped to 28/02, the day step gives Saturday
// 27/02, and the result is Friday 26/02.
TEST_F(RunTest, NoticeDatesGoBackToFridayAndStepByTheContractsMonths) {
  // 14/01/2027 - 1 month - 1 day is Sunday 13/12/2026; 31/03/2027 gives
  // Saturday 27/02/2027; 31/01/2027 gives Wednesday 30/12/2026.
  EXPECT_EQ(FechaAviso(EncodeDate(2027, 1, 14)), EncodeDate(2026, 12, 11));
  EXPECT_EQ(FechaAviso(EncodeDate(2027, 3, 31)), EncodeDate(2027, 2, 26));
  EXPECT_EQ(FechaAviso(EncodeDate(2027, 1, 31)), EncodeDate(2026, 12, 30));
  const double start = EncodeDate(2026, 1, 1);
  // The step is the number of whole months between the dates plus one, in either order. Twenty
  // days hold no whole month and give 1; six months of 30.4375 days plus a day give 7.
  EXPECT_EQ(PasoMesesAviso(start + 20, start), 1);
  EXPECT_EQ(PasoMesesAviso(start + 6 * 30.4375 + 1, start), 7);
  EXPECT_EQ(PasoMesesAviso(start, start + 6 * 30.4375 + 1), 7);
}

TEST_F(RunTest, ExpiryNoticeRunWritesEachNoticeAndItsPageFlag) {
  TReportRunInputs in = Inputs(40, {"1006", "1021", "1005"});
  in.notices = 3;
  TReportRun run(*dm);
  run.Preparar(in);
  EXPECT_EQ(run.ReportId(), TReportId::Vencimiento);
  EXPECT_TRUE(dm->gBoPage2);
  EXPECT_TRUE(dm->gBoPage3);
  for (int n = 4; n <= 9; ++n) EXPECT_FALSE(dm->gBoPage(n)) << n;
  ASSERT_EQ(dm->CdsCuepoRpt2->RecordCount(), 3);
  // A filter left on would make the row numbers used below count fewer rows.
  EXPECT_FALSE(dm->CdsCuepoRpt2->Filtered());

  // The second pair of dates is the first moved on by the step: for 1006, 11/12/2026 plus 37
  // months is 11/01/2030. It is not moved back to Friday again, as 26/03/2028 for 1021 is a
  // Sunday.
  struct TExpected {
    QString nro, aviso1, respuesta1, aviso2, respuesta2;
  };
  // Months between notices, from the signing date FEC_CONT to the end: 1006 36 whole months,
  // step 37; 1021 12, step 13 (the reply date clamped to 30 April); 1005 24,
  // step 25 (clamped to 28 February).
  const TExpected expected[] = {
      {"1006", "11/12/2026", "14/01/2027", "11/01/2030", "14/02/2030"},
      {"1021", "26/02/2027", "31/03/2027", "26/03/2028", "30/04/2028"},
      {"1005", "30/12/2026", "31/01/2027", "30/01/2029", "28/02/2029"},
  };
  for (int row = 1; row <= 3; ++row) {
    dm->CdsCuepoRpt2->SetRecNo(row);
    const QString nro = dm->CdsCuepoRpt2->FieldByName("NRO_CONT")->AsString();
    const TExpected* e = nullptr;
    // Rows are matched by contract number, so the test does not depend on the order in which the
    // run lists them.
    for (const TExpected& x : expected)
      if (x.nro == nro) e = &x;
    ASSERT_NE(e, nullptr) << nro.toStdString();
    const QStringList first = Notice(row, 1).split('|');
    const QStringList second = Notice(row, 2).split('|');
    ASSERT_EQ(first.size(), 10) << Notice(row, 1).toStdString();
    // Upper-case placeholders are replaced too, but the notice date only when
    // it is written in small letters somewhere.
    EXPECT_EQ(first[6], e->aviso1);
    EXPECT_EQ(first[7], e->aviso1);
    EXPECT_EQ(first[8], e->respuesta1);
    EXPECT_EQ(second[7], e->aviso2);
    EXPECT_EQ(second[8], e->respuesta2);
    EXPECT_TRUE(first[9].startsWith(nro)) << first[9].toStdString();
    // With three notices asked for, the third column is filled and the fourth stays empty, in step
    // with the page flags.
    EXPECT_FALSE(Notice(row, 3).isEmpty());
    EXPECT_TRUE(Notice(row, 4).isEmpty());
  }
  // Company 1's address and telephone; no paragraph marks on the first notice.
  const QStringList first = Notice(1, 1).split('|');
  EXPECT_EQ(first[3], "CARRERA 7 No. 71-21 PISO 12");
  EXPECT_FALSE(first[4].contains("\\par"));
}

TEST_F(RunTest, TelephoneOfLaterNoticesEndsInFiveOrSixParagraphs) {
  TReportRunInputs in = Inputs(40, {"1006"});
  in.notices = 9;
  TReportRun run(*dm);
  run.Preparar(in);
  for (int n = 2; n <= 9; ++n) EXPECT_TRUE(dm->gBoPage(n)) << n;
  for (int n = 1; n <= 9; ++n) {
    const QString tel = Notice(1, n).split(QLatin1Char('|')).value(4);
    const int marks = tel.count("\\par");
    EXPECT_EQ(marks, n == 1 ? 0 : n <= 4 ? 5 : 6) << n << " " << tel.toStdString();
  }
}

TEST_F(RunTest, ContractNumbersAreQuotedInTheNoticeFilter) {
  // The employee goes in as a bare number and the contract as quoted text with inner apostrophes
  // doubled.
  EXPECT_EQ(FiltroAviso(80123789, "C-01"), "COD_EMPL = 80123789 AND NRO_CONT = 'C-01'");
  EXPECT_EQ(FiltroAviso(1, "O'1"), "COD_EMPL = 1 AND NRO_CONT = 'O''1'");
  TReportRunInputs in = Inputs(40, {"0815", "815", "C-01"});
  in.notices = 2;
  TReportRun run(*dm);
  run.Preparar(in);
  ASSERT_EQ(dm->CdsCuepoRpt2->RecordCount(), 3);
  for (int row = 1; row <= 3; ++row) {
    dm->CdsCuepoRpt2->SetRecNo(row);
    const QString nro = dm->CdsCuepoRpt2->FieldByName("NRO_CONT")->AsString();
    // The closing brace after the number shows that the whole number was matched, not just its
    // beginning.
    for (int n = 1; n <= 2; ++n)
      EXPECT_TRUE(Notice(row, n).split('|').value(9).startsWith(nro + "}")) << nro.toStdString() << " " << n;
  }
}

TEST_F(RunTest, CertificateWithAddresseeTakesTheDialogsText) {
  struct TCase {
    std::optional<QString> answer;
    QString expected;
  };
  // Without an answer the run still goes on with an empty addressee, and the page then shows two
  // blanks between "A" and "QUE:".
  for (const TCase& c : {TCase{QStringLiteral("BANCO DE BOGOTÁ"), QStringLiteral("BANCO DE BOGOTÁ")},
                         TCase{std::nullopt, QString()}}) {
    TReportRunInputs in = Inputs(11, {"1005"});
    int asked = 0;
    in.askAddressee = [&] {
      ++asked;
      return c.answer;
    };
    TReportRun run(*dm);
    report::TReport& report = run.Preparar(in);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dm->gStDestinatario, c.expected);
    QString all;
    for (const auto& page : report.Prepare().pages) all += page.PlainText();
    EXPECT_TRUE(all.contains("CERTIFICA A " + c.expected + " QUE:")) << all.left(400).toStdString();
  }
}

TEST_F(RunTest, RunsThatCannotGoOnStopWithTheirMessageAndClearTheFlags) {
  struct TCase {
    QString kind;
    int templateCode;
    QString message;
  };
  // The last case names template 1, which exists, so its error comes from the empty kind alone.
  const TCase cases[] = {
      {kTipoPlantilla, 27, "La plantilla 27 no existe para la empresa 1."},
      {kTipoPlantilla, 41, "El tipo de plantilla \"Z\" no tiene un reporte asociado."},
      {QString(), 1, "Debe seleccionar un tipo de reporte..."},
  };
  for (const TCase& c : cases) {
    TReportRunInputs in = Inputs(c.templateCode, {"1005"});
    in.kind = c.kind;
    // Declared outside the try block, the run is still alive at the checks below, so the flag must
    // have been cleared by the failing Preparar and not by the destructor.
    TReportRun run(*dm);
    try {
      run.Preparar(in);
      ADD_FAILURE() << "no error for " << c.templateCode;
    } catch (const EReportRunError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_FALSE(dm->gBoEjecutandoPlantilla);
    EXPECT_EQ(dm->CdsCuepoRpt->State(), TDataSetState::dsBrowse);
  }
}

TEST_F(RunTest, AContractsPdfOfExpiryNoticesHoldsOnlyItsOwnNotices) {
  TReportRunInputs in = Inputs(7, {"1006", "1005"});
  in.notices = 2;
  TReportRun run(*dm);
  report::TReport& report = run.Preparar(in);
  // The notices of a rich-text template are 7-bit, as every merged document.
  for (int row = 1; row <= dm->CdsCuepoRpt2->RecordCount(); ++row)
    for (int n = 1; n <= 2; ++n) {
      const QString notice = Notice(row, n);
      EXPECT_TRUE(notice.startsWith("{\\rtf"));
      EXPECT_TRUE(std::all_of(notice.begin(), notice.end(), [](QChar c) { return c.unicode() < 128; })) << row << " " << n;
    }
  // The report was prepared for both contracts; the employee and number given here narrow it to
  // 1006. Its two notices make the two pages expected below.
  const QString path = GenerarPdfContrato(*dm, report, run.ReportId(), in.contractStatement, 1015678234, "1006");
  EXPECT_EQ(path, CarpetaCorreoPdf() + "QNmRpcon_1015678234_1006.pdf");
  const QString text = PdfText(path).toUpper();
  EXPECT_TRUE(text.contains("RAMÍREZ HOYOS"));
  EXPECT_FALSE(text.contains("OSORIO"));
  EXPECT_EQ(PdfPages(path), 2);
  // The PDF is written to the mail folder, not to this test's work folder, so the test removes it
  // itself.
  QFile::remove(path);
}

TEST_F(RunTest, PdfNamesKeepOnlySafeCharacters) {
  // Trailing blanks, as a fixed-width column returns them, are dropped instead of becoming
  // underscores.
  EXPECT_EQ(NombrePdfContrato("79456123", "1002        "), "QNmRpcon_79456123_1002.pdf");
  // Slashes, inner blanks and the star turn into underscores while dots and hyphens stay, so the
  // name remains a single path component.
  EXPECT_EQ(NombrePdfContrato("CE-45/../x", "C 01*"), "QNmRpcon_CE-45_.._x_C_01_.pdf");
  EXPECT_EQ(NombrePdfContrato("PAS-ÑÚ", "V:01\\2"), "QNmRpcon_PAS-ÑÚ_V_01_2.pdf");
}

}  // namespace
}  // namespace quelvo::test
