// The layouts prepared on the demo database: which pages a family prints,
// what stands on each page, and the same pages as a PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <set>

#include "merge/DemoMergeFixture.h"
#include "documents/ContractSelection.h"
#include "documents/ReportCatalogue.h"
#include "documents/ReportRules.h"
#include "host/ClientDataSet.h"
#include "report/PdfExport.h"
#include "report/Report.h"
#include "report/ReportTestSupport.h"

namespace quelvo::documents {
namespace {

using report::TPictureItem;
using report::TPreparedPage;
using report::TPreparedReport;
using report::TTextRun;
using report::test::HaveTool;
using report::test::KeepArtifacts;
using report::test::RunTool;

// Pictures of distinct sizes (96 dots per inch, so a pixel is a report unit),
// so that each can be told apart on a prepared page.
const QSize kLogo(180, 60);
const QSize kHeader(520, 40);
const QSize kFooter(480, 30);
const QSize kWatermark(300, 300);

QImage Picture(QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  // 3780 dots per metre is 96 per inch (3780 × 0.0254 = 96.01). At another resolution the pictures
  // would take a different size on the page, and the position checks below would not hold.
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  return image;
}

QByteArray Png(QSize size, QColor color) { return test::ImageFileBytes(Picture(size, color), "PNG"); }

// A rich-text body of numbered paragraphs, each naming the document.
QString Body(const QString& label, int paragraphs) {
  QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ");
  // Paragraphs are numbered from one up to the total, so a test can look for the last one to show
  // that a document was printed to its end.
  for (int i = 1; i <= paragraphs; ++i)
    rtf += QStringLiteral("%1 parrafo %2 de %3, texto de relleno para ocupar la linea completa del documento.\\par ")
               .arg(label)
               .arg(i)
               .arg(paragraphs);
  return rtf + QLatin1Char('}');
}

// Gives an empty text for a closed or empty dataset, a missing field and a Null alike. The field
// pointer is tested before IsNull(), so an unknown name does not crash the test.
QString FieldText(const SClientDataSet* ds, const char* field) {
  const TField* f = ds->FindField(QString::fromLatin1(field));
  return !ds->Active() || ds->IsEmpty() || !f || f->IsNull() ? QString() : f->AsString();
}
QString Trimmed(const SClientDataSet* ds, const char* field) { return FieldText(ds, field).trimmed(); }

// Recognises a picture by its pixel size alone, so the test pictures must keep different sizes.
int CountPictures(const TPreparedPage& page, QSize size) {
  int n = 0;
  for (const auto& item : page.items)
    if (const auto* p = std::get_if<TPictureItem>(&item); p && p->image.size() == size) ++n;
  return n;
}

// Returns the first match, or null when the page has none. The pointer refers into the page's own
// items and lasts no longer than they do.
const TPictureItem* FindPicture(const TPreparedPage& page, QSize size) {
  for (const auto& item : page.items)
    if (const auto* p = std::get_if<TPictureItem>(&item); p && p->image.size() == size) return p;
  return nullptr;
}

// Compares a whole text run, apart from outer blanks. "1" therefore matches a printed page number
// and not a piece of "1004"; a search in the page's plain text could not tell them apart.
bool HasText(const TPreparedPage& page, const QString& text) {
  for (const auto& item : page.items)
    if (const auto* run = std::get_if<TTextRun>(&item); run && run->text.trimmed() == text.trimmed()) return true;
  return false;
}

// Counts occurrences, not pages: a text printed twice on one page adds two.
int CountIn(const TPreparedReport& r, const QString& what) {
  int n = 0;
  for (const auto& page : r.pages) n += int(page.PlainText().count(what));
  return n;
}

// The documents (labels "DOCUMENTO <contract>") whose text stands on a page.
std::set<QString> DocumentsOn(const TPreparedPage& page) {
  // Captures the word between "DOCUMENTO" and "parrafo", which is the contract number in bodies
  // written by BodyPerContract. The result is a set, so many paragraphs of one document count
  // once, and a size above one means the page mixes documents.
  static const QRegularExpression label(QStringLiteral("DOCUMENTO (\\S+) parrafo"));
  std::set<QString> found;
  auto it = label.globalMatch(page.PlainText());
  while (it.hasNext()) found.insert(it.next().captured(1));
  return found;
}

// The usual order in a test is Position, SetTemplate, FillTables, List, BodyPerContract and then
// Prepare. The steps change the data module that sDm points to, which the report handlers read
// while the pages are made.
class LayoutStructureTest : public test::DemoMergeFixture {
 protected:
  TDtmNmRpcon& dm() { return *sDm; }
  TReportCatalogue& reports() { return Reports(*sDm); }

  void TearDown() override {
    dm().gBoEjecutandoPlantilla = false;
    // A handler left in place would go on rewriting the document body in a later test that moves
    // the contract list.
    dm().GenerarCuerpoRpt = nullptr;
    dm().TipoReporteDefecto = 0;
    // Flags run from 2 to 9 because the first page has none.
    for (int n = 2; n <= 9; ++n) dm().gBoPage(n) = false;
    dm().gStconpagE.clear();
    dm().gStconpagP.clear();
    dm().gStDestinatario.clear();
    dm().gInTamFuente = 10;
  }

  // The data module on a template and a first contract, as a run leaves it.
  void Position(int templateCode, double employee, const QString& contract, qint16 company = 1) {
    PosicionarContrato(dm(), {company, templateCode, employee, contract});
  }

  // Changes fields of the template row in memory (what the layout reads).
  void SetTemplate(const QList<std::pair<QString, QString>>& values) {
    SClientDataSet& t = *dm().QryNmPacnt;
    t.Edit();
    // Values go in as text, also for numeric columns such as the margins. The row edited is the
    // one that Position chose, so call this after Position.
    for (const auto& [field, value] : values) t.FieldByName(field)->SetAsString(value);
    t.Post();
  }

  // The contract list holding these contracts of the company, in order.
  void List(const QStringList& contracts, qint16 company = 1) {
    SClientDataSet& l = *dm().QryNmRpcon;
    l.Close();
    // Rows come out by employee and then contract, whatever the order of the argument: {0815,
    // 1004, 1001} is walked as 1001, 0815, 1004, since the employee of 1001 has the lower code.
    l.SetCommandText(SentenciaContratos(company, contracts) + QStringLiteral(" ORDER BY C.COD_EMPL, C.NRO_CONT"));
    l.Open();
    // A fatal assertion ends just this helper; the test that called it goes on and fails further
    // down.
    ASSERT_EQ(l.RecordCount(), contracts.size());
  }

  // The document table: a logo, a watermark file; the header/footer table.
  void FillTables(const QString& body = QString()) {
    mark = QDir(test::NewTempDir("marca")).filePath("marca.png");
    // The watermark is the one picture passed as a file path; logo, header and footer are stored
    // as bytes in their rows.
    Picture(kWatermark, QColor(235, 235, 250)).save(mark);
    SClientDataSet& doc = *dm().CdsCuepoRpt;
    // Emptied first, so that the table holds exactly one document row even when an earlier test
    // left its own.
    doc.EmptyDataSet();
    doc.Append();
    doc.FieldByName("CUE_REPT")->SetAsString(body.isEmpty() ? Body("DOCUMENTO BASE", 3) : body);
    doc.FieldByName("RUT_LOGO")->SetAsBytes(Png(kLogo, Qt::darkRed));
    doc.FieldByName("RUT_MARC")->SetAsString(mark);
    doc.Post();
    SClientDataSet& cab = *dm().CdsCabPie;
    cab.EmptyDataSet();
    cab.Append();
    cab.FieldByName("RUT_CABE")->SetAsBytes(Png(kHeader, Qt::darkBlue));
    cab.FieldByName("RUT_PIEP")->SetAsBytes(Png(kFooter, Qt::darkGreen));
    cab.Post();
  }

  // Each move of the contract list writes that contract's own body, as the
  // document assembly does during a template run.
  void BodyPerContract(int paragraphs) {
    dm().gBoEjecutandoPlantilla = true;
    // The paragraph count is captured by value because the handler runs long after this function
    // has returned.
    dm().GenerarCuerpoRpt = [paragraphs](TDtmNmRpcon& d) {
      const QString nro = d.QryNmRpcon->FieldByName("NRO_CONT")->AsString().trimmed();
      // Rewrites the body in the row that FillTables appended, so FillTables has to run before the
      // contract list moves. Logo and watermark in that row stay as they are.
      d.CdsCuepoRpt->Edit();
      d.CdsCuepoRpt->FieldByName("CUE_REPT")->SetAsString(Body("DOCUMENTO " + nro, paragraphs));
      d.CdsCuepoRpt->Post();
    };
  }

  const TPreparedReport& Prepare(TReportId id) {
    // Margins come before the pages are made, since they set the width in which the text is laid
    // out.
    reports().AjustarMargenes(id);
    return reports().Report(id).Prepare();
  }

  // Exports the pages, checks the PDF with poppler and keeps page images.
  void ExportAndCheck(const TPreparedReport& r, const QString& name, const QStringList& mustContain) {
    // Without the poppler tools the PDF part is skipped and does not fail; the checks on the
    // prepared pages have already run by then.
    if (!HaveTool("pdftotext") || !HaveTool("pdfinfo") || !HaveTool("pdftoppm")) return;
    const QString folder = test::NewTempDir("pdf-" + name);
    const QString pdf = QDir(folder).filePath(name + ".pdf");
    report::ExportPdf(r, pdf);
    const QString info = RunTool("pdfinfo", {pdf});
    // The line break in the pattern closes the number, so a count of 1 does not match the start of
    // 12.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(r.PageCount())))) << info.toStdString();
    // Letter paper in points: 215.9 mm is 8.5 inches × 72 = 612, and 279.4 mm is 11 inches × 72 =
    // 792.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792 pts"))) << info.toStdString();
    // Runs of blanks and line breaks shrink to one blank, so an expected phrase is found even
    // where the page wraps it. This is why the seal is looked for as "VIGILADO SUPERTRANSPORTE"
    // here and with a line break on the prepared page.
    const QString text = RunTool("pdftotext", {pdf, "-"}).simplified();
    for (const QString& t : mustContain) EXPECT_TRUE(text.contains(t)) << name.toStdString() << ": " << t.toStdString();
    RunTool("pdftoppm", {"-png", "-r", "60", pdf, QDir(folder).filePath(name)});
    // One image per page is expected; a page that cannot be rendered shows up as a missing file.
    EXPECT_EQ(QDir(folder).entryList({name + "*.png"}, QDir::Files).size(), r.PageCount());
    KeepArtifacts(folder, "layouts/" + name);
  }

  // Path of the watermark picture that FillTables wrote, kept so that tests can compare it or
  // derive a path that does not exist.
  QString mark;
};

TEST_F(LayoutStructureTest, MarginsOfTheTemplateOverTheFamilyDefaults) {
  Position(3, 80123789, "0815");
  SetTemplate({{"MAR_IZQU", "2.5"}});
  dm().QryNmPacnt->Edit();
  // Cleared to Null, so these three margins must take the family's 20 mm, while the left one, 2.5
  // cm in the template, gives 25 mm.
  for (const char* f : {"MAR_DERE", "MAR_SUPE", "MAR_INFE"}) dm().QryNmPacnt->FieldByName(f)->Clear();
  dm().QryNmPacnt->Post();
  reports().AjustarMargenes(TReportId::General);
  const report::TReportPage& p = *reports().Report(TReportId::General).FindPage("Page1");
  EXPECT_DOUBLE_EQ(p.leftMargin, 25);
  EXPECT_DOUBLE_EQ(p.rightMargin, 20);
  EXPECT_DOUBLE_EQ(p.topMargin, 20);
  EXPECT_DOUBLE_EQ(p.bottomMargin, 20);
  // The data module gets the width left for text: 170.9 mm is about 645.92 units, and less 15
  // about 630.92.
  EXPECT_NEAR(dm().gExPaperWidth, (215.9 - 45) * 37.79530372639102 / 10 - 15, 1e-9);
  // Every page is letter portrait, named as the run adjusts it.
  for (int i = 0; i < 8; ++i) {
    // The loop casts the numbers 0 to 7 to layout ids, so a further layout is not covered until
    // the bound is raised.
    const auto& r = reports().Report(TReportId(i));
    ASSERT_FALSE(r.pages.empty());
    EXPECT_EQ(r.pages.front()->name, "Page1");
    EXPECT_DOUBLE_EQ(r.pages.front()->PaperWidthMm(), 215.9);
    EXPECT_DOUBLE_EQ(r.pages.front()->PaperHeightMm(), 279.4);
  }
  EXPECT_EQ(reports().Report(TReportId::Vencimiento).pages.size(), 9u);
  EXPECT_EQ(&Reports(dm()), &reports());  // one catalogue for the data module's life
}

TEST_F(LayoutStructureTest, GeneralReportLogoHeaderSealAndWatermarkOnEveryPage) {
  Position(3, 80123789, "0815");
  // Logo on and to the left, header picture on and to the right, footer picture off. The opposite
  // sides let the position checks tell one alignment field from the other.
  SetTemplate({{"IMP_LOGO", "S"}, {"ALI_LOGO", "I"}, {"IMG_CABE", "S"}, {"ALI_IMEN", "D"}, {"IMG_PIEP", "N"}});
  dm().gStDigiQ0000084 = "S";
  dm().gStconpagE = "S";
  dm().gStconpagP = "S";
  FillTables();
  List({"0815", "1004", "1001"});
  BodyPerContract(70);  // each document longer than a page
  const TPreparedReport& r = Prepare(TReportId::General);
  // Three documents, each longer than a page, need at least two pages apiece.
  ASSERT_GE(r.PageCount(), 6);

  QStringList order;
  const double left = report::MmToUnits(20);
  for (int i = 0; i < r.PageCount(); ++i) {
    const TPreparedPage& page = r.pages[i];
    const auto docs = DocumentsOn(page);
    ASSERT_EQ(docs.size(), 1u) << "page " << i + 1 << " mixes documents";
    // A label is added whenever the document changes from the previous page. A document whose
    // pages were split by another one would appear twice and fail the comparison of the order.
    if (order.isEmpty() || order.back() != *docs.begin()) {
      order << *docs.begin();
      EXPECT_TRUE(HasText(page, "1")) << "a document starts with its own page 1 at the foot";
    }
    EXPECT_EQ(CountPictures(page, kLogo), 1) << "logo on page " << i + 1;
    EXPECT_EQ(CountPictures(page, kHeader), 1) << "header on page " << i + 1;
    EXPECT_EQ(CountPictures(page, kWatermark), 1) << "watermark on page " << i + 1;
    EXPECT_EQ(CountPictures(page, kFooter), 0);
    EXPECT_TRUE(page.PlainText().contains("VIGILADO\nSUPERTRANSPORTE")) << "seal on page " << i + 1;
    // This is the number over the whole run, beside the document's own count at the foot. On the
    // first page of the second document both must be there: a 1 and the running number.
    EXPECT_TRUE(HasText(page, QString::number(i + 1))) << "page number " << i + 1;
    // Logo left ("I"), header picture right ("D").
    EXPECT_NEAR(FindPicture(page, kLogo)->rect.left(), left, 0.5);
    EXPECT_NEAR(FindPicture(page, kHeader)->rect.right(), report::MmToUnits(215.9 - 20), 0.5);
  }
  // Employee 43567890 with contract 1001 comes before employee 80123789 with 0815 and 1004,
  // although the list was asked for in another order.
  EXPECT_EQ(order, (QStringList{"1001", "0815", "1004"}));
  ExportAndCheck(r, "general", {"DOCUMENTO 0815 parrafo 70", "VIGILADO SUPERTRANSPORTE"});
}

TEST_F(LayoutStructureTest, FooterTakesThePictureOrTheSealOrNothing) {
  Position(3, 80123789, "0815");
  FillTables();
  List({"0815"});
  struct TCase {
    const char *digi, *imgPiep;
    bool seal, footer;
  };
  // The four combinations of seal flag and footer picture show that neither depends on the other:
  // both may print together. An empty flag prints no seal, as "N" does.
  for (const TCase& c : {TCase{"S", "N", true, false}, TCase{"S", "S", true, true}, TCase{"N", "S", false, true},
                         TCase{"", "N", false, false}}) {
    dm().gStDigiQ0000084 = c.digi;
    SetTemplate({{"IMG_PIEP", c.imgPiep}, {"ALI_IMPI", "D"}, {"IMP_LOGO", "N"}, {"IMG_CABE", "N"}});
    const TPreparedReport& r = Prepare(TReportId::General);
    ASSERT_EQ(r.PageCount(), 1);
    const TPreparedPage& page = r.pages[0];
    EXPECT_EQ(page.PlainText().contains("SUPERTRANSPORTE"), c.seal) << c.digi << c.imgPiep;
    EXPECT_EQ(CountPictures(page, kFooter), c.footer ? 1 : 0) << c.digi << c.imgPiep;
    EXPECT_EQ(CountPictures(page, kLogo), 0);
    EXPECT_EQ(CountPictures(page, kHeader), 0);
    if (c.footer) {  // right-aligned at the top of a footer as tall as the taller of picture and seal
      const QRectF rect = FindPicture(page, kFooter)->rect;
      // With the seal the footer is 23 mm high, about 86.9 units, more than the picture's 30. The
      // footer ends 20 mm above the paper's edge, at about 980.4 units, so the picture's top lies
      // near 893.5 with the seal and near 950.4 without it.
      const double footer = c.seal ? report::MmToUnits(23) : kFooter.height();
      EXPECT_NEAR(rect.right(), report::MmToUnits(215.9 - 20), 0.5);
      EXPECT_NEAR(rect.top(), report::MmToUnits(279.4 - 20) - footer, 0.5);
    }
  }
}

// A report asks its handler for a variable by name, and the handler returns whether it knows it.
// The loop checks which handler answers which name; the calls after it check the values that come
// back.
TEST_F(LayoutStructureTest, EachHandlerAnswersItsOwnVariables) {
  Position(1, 80123789, "0815");
  FillTables();
  dm().gStDestinatario = "A QUIEN CORRESPONDA";
  dm().gInTamFuente = 12;
  dm().gStconpagE = "S";
  using THandler = bool (TReportCatalogue::*)(const QString&, QVariant&);
  const THandler contrato = &TReportCatalogue::frxRptContrato2GetValue, general = &TReportCatalogue::frxRptGeneralGetValue,
                 items = &TReportCatalogue::frxRptItemsImplementosGetValue,
                 vencimiento = &TReportCatalogue::frxRptVencimientoGetValue, ficha = &TReportCatalogue::frxRptFchIngresoGetValue;
  const THandler all[] = {contrato, general, items, vencimiento, ficha};
  auto answers = [&](THandler h, const char* name) {
    QVariant v;
    // The handlers are reached through pointers to member functions, so one loop can put the same
    // question to each of the five.
    return (reports().*h)(QString::fromLatin1(name), v);
  };
  const QList<const char*> common = {"gStDigiQ0000084", "gInTamFuente", "gStconpagE", "gStconpagP", "gStMarcAgua"};
  const QList<const char*> templateFlags = {"gStImpLogo", "gStImgCabe", "gStImgPiep", "gStAliLogo", "gStAliImen", "gStAliImpi"};
  for (THandler h : all) {
    for (const char* n : common) EXPECT_TRUE(answers(h, n)) << n;
    for (const char* n : templateFlags) EXPECT_EQ(answers(h, n), h != ficha) << n;
    EXPECT_EQ(answers(h, "gStDestinatario"), h == general);
    EXPECT_EQ(answers(h, "gBoPage2"), h == vencimiento);
    EXPECT_EQ(answers(h, "gStTipCont"), h == contrato);
    EXPECT_EQ(answers(h, "gStEPS"), h == ficha);
    // None of the handlers knows these two names. The first page has no flag to ask for, as it is
    // not optional.
    EXPECT_FALSE(answers(h, "gStFirma"));
    EXPECT_FALSE(answers(h, "gBoPage1"));
  }
  // One variant is reused for the calls below, so each answer has to replace the one before it.
  QVariant v;
  reports().frxRptContrato2GetValue("gInTamFuente", v);
  EXPECT_EQ(v.toInt(), 12);
  reports().frxRptContrato2GetValue("gStconpagE", v);
  EXPECT_TRUE(report::IsTrueValue(v));
  reports().frxRptContrato2GetValue("gStMarcAgua", v);
  EXPECT_EQ(v.toString(), mark);
  reports().frxRptContrato2GetValue("gStDigiFlag", v);
  EXPECT_EQ(v.toString(), "S");  // Q0000298 of company 1
  reports().frxRptContrato2GetValue("gStSalario", v);
  EXPECT_TRUE(v.toString().startsWith("Salario básico de $")) << v.toString().toStdString();
  // No merge mark may be left in the salary text: a "<<" would mean that a field was not replaced.
  EXPECT_FALSE(v.toString().contains("<<"));
  reports().frxRptGeneralGetValue("gStDestinatario", v);
  EXPECT_EQ(v.toString(), "A QUIEN CORRESPONDA");
}

// A watermark path that cannot be read must stop the report and not print pages that lack it. A
// Null path is a different case: no watermark was asked for, and the page prints without one.
TEST_F(LayoutStructureTest, UnreadableWatermarkStopsTheReport) {
  Position(3, 80123789, "0815");
  FillTables();
  List({"0815"});
  dm().CdsCuepoRpt->Edit();
  dm().CdsCuepoRpt->FieldByName("RUT_MARC")->SetAsString(mark + ".no-existe.png");
  dm().CdsCuepoRpt->Post();
  EXPECT_THROW(Prepare(TReportId::General), report::ReportError);
  dm().CdsCuepoRpt->Edit();
  dm().CdsCuepoRpt->FieldByName("RUT_MARC")->Clear();
  dm().CdsCuepoRpt->Post();
  const TPreparedReport& r = Prepare(TReportId::General);
  ASSERT_EQ(r.PageCount(), 1);
  EXPECT_EQ(CountPictures(r.pages[0], kWatermark), 0);
}

TEST_F(LayoutStructureTest, GeneralWithoutLogoNeverPrintsTheLogo) {
  Position(6, 80123789, "0815");
  // The template asks for the logo on purpose. This layout has to leave it out whatever the
  // template says.
  SetTemplate({{"IMP_LOGO", "S"}});
  FillTables();
  List({"0815", "1004", "1001"});
  BodyPerContract(3);
  const TPreparedReport& r = Prepare(TReportId::GnralSinLogo);
  ASSERT_EQ(r.PageCount(), 3);  // a page per contract, also for the same employee
  for (const auto& page : r.pages) {
    EXPECT_EQ(CountPictures(page, kLogo), 0);
    EXPECT_EQ(DocumentsOn(page).size(), 1u);
    EXPECT_EQ(CountPictures(page, kWatermark), 1);
  }
  ExportAndCheck(r, "general-sin-logo", {"DOCUMENTO 1004 parrafo 3"});
}

TEST_F(LayoutStructureTest, CertificateLinesPerContractLogoPerEmployee) {
  Position(10, 80123789, "0815");
  SetTemplate({{"IMP_LOGO", "S"}, {"ALI_LOGO", "D"}});
  FillTables();
  List({"0815", "1004", "1001"});
  BodyPerContract(4);
  const TPreparedReport& r = Prepare(TReportId::Certificacion);
  ASSERT_EQ(r.PageCount(), 3);
  // Two employees: the logo heads each employee's first page only.
  EXPECT_EQ(CountPictures(r.pages[0], kLogo), 1);
  EXPECT_EQ(CountPictures(r.pages[1], kLogo), 1);
  EXPECT_EQ(CountPictures(r.pages[2], kLogo), 0);
  // The margin is read from the adjusted page and not written as a number, because it depends on
  // the template and the family's default.
  const double right = reports().Report(TReportId::Certificacion).FindPage("Page1")->rightMargin;
  EXPECT_NEAR(FindPicture(r.pages[0], kLogo)->rect.right(), report::MmToUnits(215.9 - right), 0.5);
  const QString company = Trimmed(dm().QryGnEmpre, "NOM_EMPR");
  for (const auto& page : r.pages) {
    EXPECT_TRUE(HasText(page, "CERTIFICA A QUIEN INTERESE"));
    EXPECT_TRUE(HasText(page, company));
  }
  EXPECT_EQ(CountIn(r, "NIT. "), 3);
  const QString nit = r.pages[0].PlainText();
  EXPECT_TRUE(nit.contains(QRegularExpression("NIT\\. \\d+ - \\d"))) << nit.toStdString();
  ExportAndCheck(r, "certificado", {"CERTIFICA A QUIEN INTERESE", "DOCUMENTO 0815 parrafo 4"});

  // A second template on the same data: Position moves to another template row, so the template
  // change and the list are made again. The document table and the body handler stay in force from
  // above.
  Position(11, 80123789, "0815");
  SetTemplate({{"IMP_LOGO", "S"}});
  List({"0815", "1004", "1001"});
  dm().gStDestinatario = "BANCO DE BOGOTÁ";
  const TPreparedReport& d = Prepare(TReportId::CertificacionDest);
  ASSERT_EQ(d.PageCount(), 3);
  EXPECT_EQ(CountIn(d, "CERTIFICA A BANCO DE BOGOTÁ QUE:"), 2);  // once per employee
  // The recipient's wording takes the place of the general heading; the two must not appear
  // together.
  EXPECT_EQ(CountIn(d, "CERTIFICA A QUIEN INTERESE"), 0);
  ExportAndCheck(d, "certificado-destinatario", {"CERTIFICA A BANCO DE BOGOTÁ QUE:"});
}

TEST_F(LayoutStructureTest, ItemTableByTemplateKind) {
  for (int code : {8, 9}) {
    Position(code, 80123789, "0815");
    // The template's kind decides which table is expected: "D" has the quantity and size columns,
    // the other kind the columns for documents and compliance.
    const bool dotacion = Trimmed(dm().QryNmPacnt, "TIP_REPO") == "D";
    FillTables();
    List({"0815", "1001"});
    const TPreparedReport& r = Prepare(TReportId::ItemsImplementos);
    ASSERT_EQ(r.PageCount(), 2);
    QStringList names, details;
    // The expected items are read from the dataset itself, so the test follows the demo data. The
    // check below that the list is not empty keeps the loops over it from passing without testing
    // anything.
    for (dm().QryNmDpacn->First(); !dm().QryNmDpacn->Eof(); dm().QryNmDpacn->Next()) {
      names << Trimmed(dm().QryNmDpacn, "NOM_ITEM");
      details << Trimmed(dm().QryNmDpacn, "DET_ALL1");
    }
    ASSERT_FALSE(names.isEmpty());
    for (const auto& page : r.pages) {
      const QStringList header = dotacion ? QStringList{"CONCEPTO", "CANTIDAD", "TALLA"}
                                          : QStringList{"ITEMS", "DOCUMENTOS", "CUMPLIMIENTO", "OBSERVACION"};
      for (const QString& h : header) EXPECT_TRUE(HasText(page, h)) << code << " " << h.toStdString();
      for (const QString& n : names) EXPECT_TRUE(HasText(page, n)) << n.toStdString();
      // Item details belong to the "D" table alone. On the other kind the same text has to be
      // absent, hence the comparison with the flag and not with true.
      for (const QString& d : details) EXPECT_EQ(HasText(page, d), dotacion) << d.toStdString();
      EXPECT_TRUE(page.PlainText().contains("DOCUMENTO BASE parrafo 1"));
    }
    ExportAndCheck(r, dotacion ? "items-dotacion" : "items-documentos", {names.first()});
  }
}

TEST_F(LayoutStructureTest, ExpiryNoticesPrintTheFilledPagesOnly) {
  Position(7, 80123789, "0815");
  SetTemplate({{"IMP_LOGO", "S"}});
  FillTables();
  SClientDataSet& notices = *dm().CdsCuepoRpt2;
  notices.EmptyDataSet();
  for (const auto& [employee, contract] : {std::pair{80123789.0, QString("0815")}, std::pair{43567890.0, QString("1001")}}) {
    notices.Append();
    // Each row carries three notices, one per field, labelled with notice number and contract.
    // "AVISO2-0815" on a page therefore tells both which field and which row it came from.
    for (int n = 1; n <= 3; ++n)
      notices.FieldByName(QStringLiteral("CUE_REPT%1").arg(n))->SetAsString(Body(QStringLiteral("AVISO%1-%2").arg(n).arg(contract), 2));
    notices.FieldByName("COD_EMPL")->SetAsFloat(employee);
    notices.FieldByName("NRO_CONT")->SetAsString(contract);
    notices.Post();
  }
  dm().gBoPage2 = true;  // two notices filled; page 3 has text but no flag
  const TPreparedReport& r = Prepare(TReportId::Vencimiento);
  QStringList designs;
  for (const auto& page : r.pages) designs << page.designPage;
  // Two rows on two printed designs give four pages. The third design is left out by its flag
  // although its text is filled.
  EXPECT_EQ(designs.count("Page1"), 2);  // a page for each row
  EXPECT_EQ(designs.count("Page2"), 2);  // also for the second notices
  for (const auto& page : r.pages) {
    const QString t = page.PlainText();
    // Unequal booleans mean that exactly one of the two contracts is on the page: neither both nor
    // none.
    EXPECT_NE(t.contains("-0815 parrafo"), t.contains("-1001 parrafo")) << "one employee's notice per sheet";
  }
  EXPECT_EQ(designs.count("Page3"), 0);
  EXPECT_TRUE(r.pages[0].PlainText().contains("AVISO1-0815"));
  EXPECT_FALSE(r.pages[0].PlainText().contains("AVISO1-1001"));
  EXPECT_TRUE(r.pages[1].PlainText().contains("AVISO1-1001"));
  EXPECT_EQ(CountIn(r, "AVISO2-"), 4);  // each notice's two paragraphs
  EXPECT_EQ(CountIn(r, "AVISO3-"), 0);
  // The logo heads each contract's notice on every printed page design.
  int logos = 0;
  for (const auto& page : r.pages) logos += CountPictures(page, kLogo);
  // Two contracts on two printed designs, with one logo for each notice.
  EXPECT_EQ(logos, 4);
  ExportAndCheck(r, "vencimiento", {"AVISO1-0815", "AVISO2-1001"});
}

TEST_F(LayoutStructureTest, ContractReportSummaryFields) {
  Position(1, 80123789, "0815");
  SetTemplate({{"IMP_LOGO", "S"}});
  FillTables();
  List({"0815", "1004"});
  BodyPerContract(90);
  dm().gStconpagP = "S";
  const TPreparedReport& r = Prepare(TReportId::Contrato2);
  // Ninety paragraphs do not fit on one page, so two contracts need at least four. Continuation
  // pages are needed to show that the summary and the logo are not repeated on them.
  ASSERT_GE(r.PageCount(), 4);
  const TPreparedPage& first = r.pages[0];
  for (const char* label : {"NOMBRE DEL EMPLEADOR:", "DOMICILIO", "NOMBRE DEL TRABAJADOR", "DOCUMENTO DE IDENTIDAD",
                            "LUGAR, FECHA DE NACIMIENTO", "NACIONALIDAD", "DOMICILIO Y TELÉFONO DEL TRABAJADOR", "CARGO",
                            "PERIODO DE PAGO", "FECHA DE INICIO"})
    EXPECT_TRUE(HasText(first, QString::fromUtf8(label))) << label;
  // The title goes through the same cutting rule as in the layout, so any text after "**" in the
  // template's name is not expected on the page.
  EXPECT_TRUE(HasText(first, TituloDocumento(FieldText(dm().QryNmPacnt, "NOM_TREP"))));
  EXPECT_TRUE(first.PlainText().contains("SALARIO:"));
  // Company 1 keeps flag Q0000084 "N": no user company.
  EXPECT_FALSE(HasText(first, "EMPRESA USUARIA"));
  // Each contract's document starts a page with its own summary and counter.
  int summaries = 0;
  for (int i = 0; i < r.PageCount(); ++i) {
    const bool starts = HasText(r.pages[i], "NOMBRE DEL EMPLEADOR:");
    summaries += starts;
    // Here the logo belongs to the summary at the start of each contract, unlike the general
    // layout, which repeats it on every page.
    EXPECT_EQ(CountPictures(r.pages[i], kLogo), starts ? 1 : 0) << "page " << i + 1;
    if (starts) EXPECT_TRUE(HasText(r.pages[i], "1")) << "page " << i + 1;
    EXPECT_EQ(DocumentsOn(r.pages[i]).size(), 1u) << "page " << i + 1;
  }
  EXPECT_EQ(summaries, 2);
  ExportAndCheck(r, "contrato", {"NOMBRE DEL EMPLEADOR:", "DURACIÓN:", "DOCUMENTO 1004 parrafo 90"});

  // With flag Q0000084 "S" the user company shows.
  dm().gStDigiQ0000084 = "S";
  const TPreparedReport& s = Prepare(TReportId::Contrato2);
  EXPECT_TRUE(HasText(s.pages[0], "EMPRESA USUARIA"));
}

TEST_F(LayoutStructureTest, ContractReportDurationRowAndEndDate) {
  // Each contract of the list: the row prints by its kind; the end date reads
  // N/A without a date.
  Position(1, 80123789, "0815");
  FillTables();
  SClientDataSet& l = *dm().QryNmRpcon;
  l.Close();
  // The helper List cannot be used with an empty list, because it demands as many rows as names
  // were given.
  l.SetCommandText(SentenciaContratos(1, {}) + QStringLiteral(" ORDER BY C.COD_EMPL, C.NRO_CONT"));
  l.Open();
  struct TSeen {
    QString tipCont, tipCnfj;
    Variant fecVenc;
  };
  std::vector<TSeen> contracts;
  // The contract data is collected before the report is prepared, since preparing walks the same
  // dataset and moves its cursor.
  for (l.First(); !l.Eof(); l.Next())
    contracts.push_back({FieldText(&l, "TIP_CONT"), FieldText(&l, "TIP_CNFJ"), l.FieldByName("FEC_VENC")->Value()});
  const QString flag298 = VarToStr(dm().ObtValDigiFlag("Q0000298"));
  const TPreparedReport& r = Prepare(TReportId::Contrato2);
  // First pages of the documents, in printing order. The pointers refer into the prepared report,
  // and equal sizes let entry i stand for contract i in the loop below.
  std::vector<const TPreparedPage*> starts;
  for (const auto& page : r.pages)
    if (HasText(page, "NOMBRE DEL EMPLEADOR:")) starts.push_back(&page);
  ASSERT_EQ(starts.size(), contracts.size());
  int printed = 0;
  for (size_t i = 0; i < contracts.size(); ++i) {
    const TSeen& c = contracts[i];
    // The expectation comes from the rule that LayoutRulesTest checks case by case; this loop
    // shows that the layout applies it to each contract with that contract's own values.
    const bool row6 = ImprimeFilaDuracion(c.tipCont, c.tipCnfj, flag298);
    EXPECT_EQ(HasText(*starts[i], "FECHA DE TERMINACION"), row6) << c.tipCont.toStdString() << c.tipCnfj.toStdString();
    if (!row6) continue;
    ++printed;
    const QString end = FechaTerminacion(c.fecVenc);
    EXPECT_TRUE(HasText(*starts[i], end)) << end.toStdString();
  }
  // Guards the loop above: if hardly any row printed, the checks of the end date would be skipped
  // and the test would pass without them.
  EXPECT_GT(printed, 3);

  // A service contract without an end date: the row prints, with an empty
  // duration and N/A as its end.
  List({"1015"});
  ASSERT_EQ(FieldText(dm().QryNmRpcon, "TIP_CONT"), "S");
  dm().QryNmRpcon->Edit();
  dm().QryNmRpcon->FieldByName("FEC_VENC")->Clear();
  dm().QryNmRpcon->Post();
  const TPreparedReport& s = Prepare(TReportId::Contrato2);
  EXPECT_TRUE(HasText(s.pages[0], "FECHA DE TERMINACION"));
  EXPECT_TRUE(HasText(s.pages[0], "N/A"));
  // The label must be followed by nothing but blanks up to the line's end, which shows that the
  // duration is empty and not merely different.
  EXPECT_TRUE(s.pages[0].PlainText().contains(QRegularExpression("DURACIÓN:\\s*\\n")));
}

TEST_F(LayoutStructureTest, IntakeSheetOneCompanyBandPerEmployeeOneBlockPerContract) {
  dm().TipoReporteDefecto = 1;  // the loader reads the bank account
  Position(1, 80123789, "0815");
  List({"1002", "0815", "1004"});  // 79456123 (with a photo), then 80123789 twice
  // What the sheet must print for 0815: the bank account as the loader
  // leaves it, then the fund names.
  dm().QryNmRpcon->Next();
  ASSERT_EQ(Trimmed(dm().QryNmRpcon, "NRO_CONT"), "0815");
  const QString bank = FieldText(dm().QryNmCuent, "NOM_ENTI");
  const QString account = FieldText(dm().QryNmCuent, "NRO_CUEN");
  ASSERT_FALSE(bank.trimmed().isEmpty());
  QStringList funds;
  // Fund names in the fixed order of the entity types; the index into this list has to agree with
  // the positions in the block's fondos and with gStAFC at index 4.
  for (const char* type : kTiposEntidadFondos) funds << NombreEntidad(dm(), type);
  ASSERT_FALSE(funds[0].trimmed().isEmpty());
  // The bank and this fund must differ, or a sheet that printed one in place of the other would
  // pass unnoticed.
  ASSERT_NE(funds[4].trimmed(), bank.trimmed());

  // Asked in any order and any number of times, the block's values stay the
  // bank account and the fund names.
  dm().QryNmRpcon->First();
  // First and then Next returns to contract 0815, the second row, whose bank and funds were noted
  // above.
  dm().QryNmRpcon->Next();
  QVariant v;
  ASSERT_TRUE(reports().frxRptFchIngresoGetValue("gStAFC", v));
  EXPECT_EQ(v.toString(), funds[4]);
  // A fund is asked for before the block is taken, and the block is then taken twice: bank and
  // account must not change through the reads of the fund names.
  for (int i = 0; i < 2; ++i) {
    const TFichaBloque& f = reports().TomarBloqueFicha();
    EXPECT_EQ(f.banco, bank);
    EXPECT_EQ(f.cuenta, account);
    EXPECT_EQ(f.fondos[0], funds[0]);
  }

  dm().gStDigiQ0000084 = "S";
  const TPreparedReport& r = Prepare(TReportId::FchIngreso);
  ASSERT_EQ(r.PageCount(), 3);
  const QString company = Trimmed(dm().QryGnEmpre, "NOM_EMPR") + " - FICHA DE INGRESO";
  EXPECT_TRUE(HasText(r.pages[0], company));
  EXPECT_TRUE(HasText(r.pages[1], company));
  EXPECT_FALSE(HasText(r.pages[2], company)) << "the second contract of an employee has no company band";
  EXPECT_EQ(CountIn(r, "CÉDULA N°:"), 3);
  EXPECT_TRUE(HasText(r.pages[0], "1002"));
  EXPECT_TRUE(HasText(r.pages[1], "0815"));
  EXPECT_TRUE(HasText(r.pages[2], "1004"));
  EXPECT_TRUE(HasText(r.pages[1], bank)) << bank.toStdString();
  EXPECT_TRUE(HasText(r.pages[1], account));
  for (const QString& f : funds)
    if (!f.trimmed().isEmpty()) EXPECT_TRUE(HasText(r.pages[1], f)) << f.toStdString();
  for (const auto& page : r.pages) EXPECT_TRUE(page.PlainText().contains("VIGILADO\nSUPERTRANSPORTE"));
  // The photo of the first employee; the company logo on the band pages.
  auto pictures = [](const TPreparedPage& page) {
    int n = 0;
    // Counts pictures of any size, because the photo and the company logo come from the demo data
    // and not from the pictures defined above. The first page has both; the third has neither band
    // nor photo.
    for (const auto& item : page.items) n += std::holds_alternative<TPictureItem>(item);
    return n;
  };
  EXPECT_EQ(pictures(r.pages[0]), 2);
  EXPECT_EQ(pictures(r.pages[2]), 0);
  // Preparing has walked the list, so the cursor is put back on 0815 before the employee's name is
  // read for the comparison.
  dm().QryNmRpcon->First();
  dm().QryNmRpcon->Next();
  EXPECT_TRUE(HasText(r.pages[1], Trimmed(dm().QryNmRpcon, "APE_EMPL") + " " + Trimmed(dm().QryNmRpcon, "NOM_EMPL")));

  // Preparing again prints the same.
  const QString again = reports().Report(TReportId::FchIngreso).Prepare().pages[1].PlainText();
  EXPECT_EQ(again, r.pages[1].PlainText());
  ExportAndCheck(reports().Report(TReportId::FchIngreso).Prepared(), "ficha-ingreso",
                 {"MAESTRO GENERAL DE EMPLEADOS", "HISTORIA LABORAL", "NOVEDADES DE FONDOS", "REVISIÓN PARA ACTIVACIÓN"});

  dm().gStDigiQ0000084 = "N";
  const TPreparedReport& n = reports().Report(TReportId::FchIngreso).Prepare();
  for (const auto& page : n.pages) EXPECT_FALSE(page.PlainText().contains("SUPERTRANSPORTE"));
}

}  // namespace
}  // namespace quelvo::documents
