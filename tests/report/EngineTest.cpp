// Layout rules of the engine: margins of a named page, groups and their page
// counter, conditional pages and bands, expressions, rich text that is never
// expanded, and splitting text across pages without losing or repeating a line.
#include <gtest/gtest.h>

#include <QDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QRegularExpression>

#include "ReportTestSupport.h"
#include "common/TestSupport.h"
#include "report/Expressions.h"
#include "report/PageRenderer.h"
#include "report/PdfExport.h"
#include "report/Report.h"
#include "report/RichContent.h"

using namespace quelvo::report;
using quelvo::report::test::HaveTool;
using quelvo::report::test::RunTool;

namespace {

QString ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ReportError& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

// Texts of the page's text runs, in order.
QStringList Runs(const TPreparedPage& page) {
  QStringList out;
  for (const auto& item : page.items)
    if (const auto* r = std::get_if<TTextRun>(&item)) out << r->text;
  return out;
}

struct TVariables {
  QHash<QString, QVariant> values;
  QStringList asked;
  TGetValue Handler() {
    return [this](const QString& name, QVariant& value) {
      asked << name;
      if (!values.contains(name)) return false;
      value = values.value(name);
      return true;
    };
  }
};

}  // namespace

TEST(AjustarMargen, TemplateCentimetresOrDefaults) {
  struct Case {
    QVariant l, r, t, b;
    double left, right, top, bottom;
  } cases[] = {
      {2.5, QVariant::fromValue(nullptr), QVariant(), QVariant(), 25, 20, 20, 20},
      {1, 1.5, 2, 3, 10, 15, 20, 30},
      {QString(" "), QString("1.2"), 0, QVariant::fromValue(nullptr), 20, 12, 0, 20},
  };
  for (const Case& c : cases) {
    TReport report;
    report.AddPage("Page1");
    report.AddPage("Page2");
    const double width = AjustarMargen(report, "Page1", c.l, c.r, c.t, c.b, 20, 20, 20, 20);
    TReportPage* p = report.FindPage("Page1");
    EXPECT_DOUBLE_EQ(p->leftMargin, c.left);
    EXPECT_DOUBLE_EQ(p->rightMargin, c.right);
    EXPECT_DOUBLE_EQ(p->topMargin, c.top);
    EXPECT_DOUBLE_EQ(p->bottomMargin, c.bottom);
    EXPECT_NEAR(width, (215.9 - c.left - c.right) * 37.79530372639102 / 10 - 15, 1e-9);
    // Only the named page changes.
    EXPECT_DOUBLE_EQ(report.FindPage("Page2")->leftMargin, 10);
  }
  TReport report;
  report.AddPage("Page1");
  EXPECT_EQ(ErrorOf([&] { AjustarMargen(report, "Page7", 1, 1, 1, 1, 20, 20, 20, 20); }),
            "La página \"Page7\" no existe en el reporte.");

  // A template whose margins leave no room is refused when the report is prepared.
  for (QVariant left : {QVariant(11.0), QVariant(-1.0)}) {
    AjustarMargen(report, "Page1", left, 10, 2, 2, 20, 20, 20, 20);
    EXPECT_TRUE(ErrorOf([&] { report.Prepare(); }).startsWith("Los márgenes de la página \"Page1\" no dejan espacio"));
  }
  // So is a header and footer that fill the page.
  AjustarMargen(report, "Page1", 2, 2, 2, 2, 20, 20, 20, 20);
  report.FindPage("Page1")->AddBand(TBandKind::PageHeader, "Cab", MmToUnits(120));
  report.FindPage("Page1")->AddBand(TBandKind::PageFooter, "Pie", MmToUnits(120));
  EXPECT_EQ(ErrorOf([&] { report.Prepare(); }),
            "El encabezado y el pie de la página \"Page1\" no dejan espacio para el contenido.");
}

TEST(Expressions, VariablesFieldsAndErrors) {
  TMemoryDataSet ds({"NOM_EMPL", "SUE_BASI", "NOM EMPL"});
  ds.AddRow({"Peña", 1500000, "Ana"});
  ds.First();
  TVariables vars;
  vars.values["gStNombre"] = "Ñandú";
  vars.values["gBoSi"] = true;
  TReport report;
  report.SetDataSet("QryNmRpcon", &ds);
  report.OnGetValue = vars.Handler();
  struct Case {
    QString text, expected;
  } cases[] = {
      {"Hola [gStNombre].", "Hola Ñandú."},
      {"[QryNmRpcon.\"NOM_EMPL\"] gana [qrynmrpcon.\"SUE_BASI\"]", "Peña gana 1500000"},
      {"[gStDesconocida]|", "|"},
      {"[[literal] y [gStNombre]", "[literal] y Ñandú"},
      {"sin cierre [gStNombre", "sin cierre [gStNombre"},
      {"[QryNmRpcon.\"NOM EMPL\"]-[QryNmRpcon.NOM_EMPL]", "Ana-Peña"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandExpressions(c.text, report), c.expected) << c.text.toStdString();
  EXPECT_EQ(ErrorOf([&] { ExpandExpressions("[QryOtra.\"X\"]", report); }),
            "El conjunto de datos \"QryOtra\" no está asociado al reporte.");
  EXPECT_EQ(ErrorOf([&] { ExpandExpressions("[QryNmRpcon.\"NADA\"]", report); }),
            "El campo \"NADA\" no existe en el conjunto de datos \"QryNmRpcon\".");
}

// One employee group per employee, a new page for each, a page counter per
// group, a band and a view printed only when a flag says, and a second design
// page printed only when its flag is set.
TEST(Engine, GroupsCountersAndConditions) {
  TMemoryDataSet ds({"COD_EMPL", "NRO_CONT"});
  ds.AddRow({1, "A"});
  ds.AddRow({1, "B"});
  ds.AddRow({2, "C"});
  int scrolls = 0;
  ds.AfterScroll = [&] { ++scrolls; };
  for (bool page2 : {false, true}) {
    TVariables vars;
    vars.values["gBoPage2"] = page2;
    vars.values["gStSello"] = "N";
    vars.values["gStconpagE"] = "S";
    TReport report;
    report.SetDataSet("QryNmRpcon", &ds);
    report.OnGetValue = vars.Handler();
    for (const QString& name : {QString("Page1"), QString("Page2")}) {
      TReportPage& page = report.AddPage(name);
      if (name == "Page2") page.printIfVariable = "gBoPage2";
      TBand& header = page.AddBand(TBandKind::PageHeader, "Cab", 20);
      header.Add<TMemoView>("MemPag", QRectF(0, 0, 300, 18)).text = name + " p[Page]/[TotalPages] g[GroupPage]/[GroupTotalPages]";
      header.views.back()->printIfVariable = "gStconpagE";
      TBand& group = page.AddBand(TBandKind::GroupHeader, "Grp", 20);
      group.condition = "[QryNmRpcon.\"COD_EMPL\"]";
      group.startNewPage = true;
      group.Add<TMemoView>("MemEmp", QRectF(0, 0, 300, 18)).text = "Empleado [QryNmRpcon.\"COD_EMPL\"]";
      TBand& data = page.AddBand(TBandKind::MasterData, "Datos", 20);
      data.dataSetAlias = "QryNmRpcon";
      data.Add<TMemoView>("MemCon", QRectF(0, 0, 300, 18)).text = "Contrato [QryNmRpcon.\"NRO_CONT\"]";
      TBand& seal = page.AddBand(TBandKind::PageFooter, "Pie", 20);
      seal.printIfVariable = "gStSello";
      seal.Add<TMemoView>("MemSello", QRectF(0, 0, 300, 18)).text = "VIGILADO SUPERTRANSPORTE";
    }
    scrolls = 0;
    const TPreparedReport& r = report.Prepare();
    const int expectedPages = page2 ? 4 : 2;
    ASSERT_EQ(r.PageCount(), expectedPages);
    EXPECT_EQ(scrolls, page2 ? 6 : 3);  // the cursor visits each row on each printed page
    const QString total = QString::number(expectedPages);
    EXPECT_EQ(Runs(r.pages[0]), QStringList({"Page1 p1/" + total + " g1/1", "Empleado 1", "Contrato A", "Contrato B"}));
    EXPECT_EQ(Runs(r.pages[1]), QStringList({"Page1 p2/" + total + " g1/1", "Empleado 2", "Contrato C"}));
    if (page2) EXPECT_EQ(r.pages[2].designPage, "Page2");
    for (const auto& p : r.pages) EXPECT_FALSE(p.PlainText().contains("VIGILADO"));
    EXPECT_FALSE(vars.asked.contains("gBoPage1"));
  }
}

// A group whose document runs over several pages counts them per group.
TEST(Engine, GroupPageCounterOverLongDocuments) {
  TMemoryDataSet ds({"COD_EMPL", "LINEAS"});
  ds.AddRow({1, 70});
  ds.AddRow({2, 10});
  TReport report;
  report.SetDataSet("Q", &ds);
  TReportPage& page = report.AddPage("Page1");
  TBand& group = page.AddBand(TBandKind::GroupHeader, "Grp", 0);
  group.condition = "[Q.\"COD_EMPL\"]";
  group.startNewPage = true;
  TBand& data = page.AddBand(TBandKind::MasterData, "Datos", 20);
  data.dataSetAlias = "Q";
  data.BeforePrint = [&](TBand& band) {
    QString text;
    for (int i = 0; i < ds.FieldValue("LINEAS").toInt(); ++i) text += QStringLiteral("Línea %1 del empleado %2\n").arg(i).arg(ds.FieldValue("COD_EMPL").toInt());
    static_cast<TRichView*>(band.FindView("Rch"))->content = text.toUtf8();
  };
  data.Add<TRichView>("Rch", QRectF(0, 0, 400, 20));
  TBand& footer = page.AddBand(TBandKind::PageFooter, "Pie", 20);
  footer.Add<TMemoView>("MemPie", QRectF(0, 0, 300, 18)).text = "[GroupPage] de [GroupTotalPages] ([Page])";
  const TPreparedReport& r = report.Prepare();
  ASSERT_GE(r.PageCount(), 3);
  QStringList footers;
  for (const auto& p : r.pages) footers << Runs(p).last();
  const int first = r.PageCount() - 1;
  for (int i = 0; i < first; ++i) EXPECT_EQ(footers[i], QStringLiteral("%1 de %2 (%3)").arg(i + 1).arg(first).arg(i + 1));
  EXPECT_EQ(footers.last(), QStringLiteral("1 de 1 (%1)").arg(r.PageCount()));
  // Every line once, in order, across the pages of the first document.
  QString all;
  for (int i = 0; i < first; ++i) all += r.pages[i].PlainText();
  for (int i = 0; i < 70; ++i) EXPECT_EQ(all.count(QStringLiteral("Línea %1 del empleado 1\n").arg(i)), 1) << i;
}

// The merged body is printed as it stands: brackets in it are text, whatever
// variable or field they name. The layout's own memo still expands.
TEST(Engine, NoExpansionInsideRichBody) {
  const QByteArray rtfBody = "{\\rtf1\\ansi Cl\\'e1usula con [gStSecreto] y [QryNmRpcon.\"NOM_EMPL\"] y [Page].\\par}";
  const QByteArray htmlBody = "<p>Texto con <b>[gStSecreto]</b> y [QryNmRpcon.\"NOM_EMPL\"] y [Page].</p>";
  for (const QByteArray& body : {rtfBody, htmlBody}) {
    TMemoryDataSet ds({"NOM_EMPL", "CUE_REPT"});
    ds.AddRow({"Ana", body});
    TVariables vars;
    vars.values["gStSecreto"] = "NO DEBE APARECER";
    vars.values["gStVisible"] = "sí";
    TReport report;
    report.SetDataSet("QryNmRpcon", &ds);
    report.OnGetValue = vars.Handler();
    TReportPage& page = report.AddPage("Page1");
    TBand& data = page.AddBand(TBandKind::MasterData, "Datos", 20);
    data.dataSetAlias = "QryNmRpcon";
    auto& rich = data.Add<TRichView>("Rch", QRectF(0, 0, 500, 20));
    rich.dataSetAlias = "QryNmRpcon";
    rich.dataField = "CUE_REPT";
    data.Add<TMemoView>("Mem", QRectF(0, 30, 300, 18)).text = "Memo [gStVisible] [QryNmRpcon.\"NOM_EMPL\"]";
    const TPreparedReport& r = report.Prepare();
    ASSERT_EQ(r.PageCount(), 1);
    const QString text = r.pages[0].PlainText();
    EXPECT_TRUE(text.contains("[gStSecreto] y [QryNmRpcon.\"NOM_EMPL\"] y [Page].")) << text.toStdString();
    EXPECT_FALSE(text.contains("NO DEBE APARECER"));
    EXPECT_TRUE(text.contains("Memo sí Ana"));
    EXPECT_FALSE(vars.asked.contains("gStSecreto"));
  }
}

// A single paragraph longer than a page is cut between its lines; a forced
// page break starts a new page; nothing is lost or printed twice in the PDF.
TEST(Engine, SplitsParagraphsAndHonoursPageBreaks) {
  if (!HaveTool("pdftotext")) QUELVO_SKIP_WITHOUT_TOOL("poppler-utils missing");
  QString html = "<p>";
  for (int i = 0; i < 400; ++i) html += QStringLiteral("Frase %1 con eñe. ").arg(i, 3, 10, QChar('0'));
  html += "</p><p style=\"page-break-before: always\">DESPUÉS DEL SALTO</p>";
  TReport report;
  report.name = "Partido";
  TReportPage& page = report.AddPage("Page1");
  TBand& data = page.AddBand(TBandKind::MasterData, "Datos", 10);
  data.Add<TMemoView>("MemAntes", QRectF(0, 0, 300, 18)).text = "ANTES DEL CUERPO";
  auto& rich = data.Add<TRichView>("Rch", QRectF(0, 20, page.PrintableWidth(), 10));
  rich.content = html.toUtf8();
  data.Add<TMemoView>("MemDespues", QRectF(0, 40, 300, 18)).text = "DEBAJO DEL CUERPO";
  const TPreparedReport& r = report.Prepare();
  ASSERT_GE(r.PageCount(), 3);
  const QString folder = quelvo::test::NewTempDir("split");
  const QString pdf = QDir(folder).filePath("partido.pdf");
  ExportPdf(r, pdf);
  const QString text = RunTool("pdftotext", {pdf, "-"}).simplified();
  for (int i = 0; i < 400; ++i)
    EXPECT_EQ(text.count(QStringLiteral("Frase %1 con eñe.").arg(i, 3, 10, QChar('0'))), 1) << i;
  const QString last = RunTool("pdftotext", {"-f", QString::number(r.PageCount()), "-l", QString::number(r.PageCount()), pdf, "-"});
  EXPECT_TRUE(last.contains("DESPUÉS DEL SALTO"));
  EXPECT_FALSE(last.contains("Frase")) << "the forced break did not start a new page";
  // The memo above prints with the first piece, the one below after the last.
  EXPECT_TRUE(r.pages.first().PlainText().contains("ANTES DEL CUERPO"));
  EXPECT_TRUE(Runs(r.pages.last()).contains("DEBAJO DEL CUERPO"));
  EXPECT_EQ(text.count("DEBAJO DEL CUERPO"), 1);
}

TEST(Engine, BandTallerThanPageAndEmptyData) {
  TMemoryDataSet empty({"X"});
  TReport report;
  report.SetDataSet("Q", &empty);
  TReportPage& page = report.AddPage("Page1");
  page.AddBand(TBandKind::PageHeader, "Cab", 20).Add<TMemoView>("M", QRectF(0, 0, 200, 18)).text = "Cabecera";
  TBand& data = page.AddBand(TBandKind::MasterData, "Datos", 20);
  data.dataSetAlias = "Q";
  data.Add<TMemoView>("M", QRectF(0, 0, 200, 18)).text = "[Q.\"X\"]";
  EXPECT_EQ(report.Prepare().PageCount(), 1);  // an empty list still gives its page

  // A band taller than a page prints once, on its own page, without looping.
  empty.AddRow({"x"});
  TBand& tall = page.AddBand(TBandKind::DetailData, "Alta", 3000);
  tall.Add<TMemoView>("M", QRectF(0, 0, 200, 18)).text = "ALTA";
  const TPreparedReport& r = report.Prepare();
  EXPECT_EQ(r.PageCount(), 2);
  EXPECT_TRUE(r.pages[1].PlainText().contains("ALTA"));

  // A detail band on the master's own data is refused instead of looping.
  tall.dataSetAlias = "Q";
  EXPECT_EQ(ErrorOf([&] { report.Prepare(); }),
            "La banda de detalle \"Alta\" recorre el mismo conjunto de datos que la banda maestra.");
}

TEST(Engine, PicturesOwnSizeAlignmentAndErrors) {
  QImage logo(300, 120, QImage::Format_RGB32);
  logo.fill(Qt::blue);
  TReport report;
  TReportPage& page = report.AddPage("Page1");
  page.leftMargin = page.rightMargin = 20;
  TBand& band = page.AddBand(TBandKind::ReportTitle, "Logo", 0);
  band.canShrink = true;
  auto& pic = band.Add<TPictureView>("Img", QRectF(0, 0, 0, 0));
  pic.image = logo;
  pic.mode = TPictureMode::OwnSize;
  pic.hAlign = Qt::AlignRight;
  auto first = [&] { return std::get<TPictureItem>(report.Prepare().pages[0].items[0]).rect; };
  const QRectF r = first();
  EXPECT_NEAR(r.width(), 300, 0.01);
  EXPECT_NEAR(r.height(), 120, 0.01);
  EXPECT_NEAR(r.right(), MmToUnits(215.9 - 20), 0.01);
  pic.hAlign = Qt::AlignLeft;
  EXPECT_NEAR(first().left(), MmToUnits(20), 0.01);

  // The path may come from a field (RUT_CABE of the header/footer table); an empty one prints nothing.
  const QString folder = quelvo::test::NewTempDir("pic");
  logo.save(QDir(folder).filePath("cabecera.png"));
  TMemoryDataSet cabPie({"RUT_CABE"});
  cabPie.AddRow({QDir(folder).filePath("cabecera.png")});
  cabPie.First();
  report.SetDataSet("CdsCabPie", &cabPie);
  pic.image = QImage();
  pic.dataSetAlias = "CdsCabPie";
  pic.dataField = "RUT_CABE";
  pic.fieldHoldsPath = true;
  EXPECT_NEAR(first().width(), 300, 0.01);
  cabPie.SetFieldValue("RUT_CABE", "");
  EXPECT_EQ(report.Prepare().pages[0].items.size(), 0);
  pic.dataSetAlias.clear();
  pic.fileName = QDir(folder).filePath("no-existe.png");
  EXPECT_EQ(ErrorOf([&] { report.Prepare(); }), QStringLiteral("No se puede leer la imagen \"%1\".").arg(pic.fileName));
}

TEST(Rendering, PageImageHasPaperSize) {
  TReport report;
  report.AddPage("Page1").AddBand(TBandKind::ReportTitle, "T", 20).Add<TMemoView>("M", QRectF(0, 0, 200, 20)).text = "Hola";
  TReportPage& land = report.AddPage("Page2");
  land.orientation = QPageLayout::Landscape;
  land.AddBand(TBandKind::MasterData, "D", 20);
  const TPreparedReport& r = report.Prepare();
  ASSERT_EQ(r.PageCount(), 2);
  EXPECT_EQ(RenderPageToImage(r.pages[0]).size(), QSize(816, 1056));
  EXPECT_EQ(RenderPageToImage(r.pages[0], 48).size(), QSize(408, 528));
  EXPECT_EQ(RenderPageToImage(r.pages[1]).size(), QSize(1056, 816));
  const QImage img = RenderPageToImage(r.pages[0]);
  int dark = 0;  // "Hola" at the top-left margin
  for (int y = 38; y < 60; ++y)
    for (int x = 38; x < 90; ++x) dark += qGray(img.pixel(x, y)) < 128;
  EXPECT_GT(dark, 20);
}

// Memo alignment, growing and the views below it moving down, read back from
// the rendered page.
TEST(Engine, MemoAlignmentGrowAndShift) {
  struct Case {
    Qt::Alignment alignment;
    double minX, maxX;  // where the ink's centre must lie, as a fraction of the memo's width
  } cases[] = {{Qt::AlignLeft, 0.0, 0.25}, {Qt::AlignHCenter, 0.4, 0.6}, {Qt::AlignRight, 0.75, 1.0}};
  for (const Case& c : cases) {
    TReport report;
    TReportPage& page = report.AddPage("Page1");
    page.leftMargin = page.topMargin = 0;
    TBand& band = page.AddBand(TBandKind::ReportTitle, "T", 30);
    auto& memo = band.Add<TMemoView>("M", QRectF(0, 0, 600, 30));
    memo.text = "MMMM";
    memo.font = QFont("Arial", 14);
    memo.alignment = c.alignment | Qt::AlignVCenter;
    const QImage img = RenderPageToImage(report.Prepare().pages[0]);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 600; ++x)
        if (qGray(img.pixel(x, y)) < 128) {
          sum += x;
          ++n;
        }
    ASSERT_GT(n, 50);
    EXPECT_GE(sum / n / 600, c.minX);
    EXPECT_LE(sum / n / 600, c.maxX);
  }

  TReport report;
  TReportPage& page = report.AddPage("Page1");
  TBand& band = page.AddBand(TBandKind::ReportTitle, "T", 40);
  auto& memo = band.Add<TMemoView>("M", QRectF(0, 0, 200, 18));
  memo.text = QString("palabra ").repeated(60);
  memo.canGrow = true;
  memo.frame = TFrame::All();
  band.Add<TMemoView>("Debajo", QRectF(0, 20, 200, 18)).text = "DEBAJO";
  band.Add<TMemoView>("Al lado", QRectF(210, 0, 100, 18)).text = "AL LADO";
  page.AddBand(TBandKind::ReportTitle, "T2", 18).Add<TMemoView>("M2", QRectF(0, 0, 200, 18)).text = "SIGUIENTE";
  const TPreparedPage& p = report.Prepare().pages[0];
  QHash<QString, QRectF> rects;
  QRectF frame;
  for (const auto& item : p.items) {
    if (const auto* r = std::get_if<TTextRun>(&item)) rects[r->text.left(9)] = r->rect;
    if (const auto* f = std::get_if<TFrameItem>(&item)) frame = f->rect;
  }
  const QRectF grown = rects.value("palabra p");
  EXPECT_GT(grown.height(), 100);
  EXPECT_EQ(frame, grown);  // the frame follows the grown memo
  EXPECT_NEAR(rects.value("DEBAJO").top(), grown.bottom() + 2, 0.01);
  EXPECT_NEAR(rects.value("AL LADO").top(), MmToUnits(10), 0.01);
  EXPECT_NEAR(rects.value("SIGUIENTE").top(), rects.value("DEBAJO").bottom(), 0.01);
}

TEST(Engine, PicturesFromBlobFitAndStretch) {
  QImage wide(200, 50, QImage::Format_RGB32);
  wide.fill(Qt::red);
  const QByteArray png = quelvo::test::ImageFileBytes(wide, "PNG");
  TMemoryDataSet ds({"BMP_REPO"});
  ds.AddRow({png});
  ds.AddRow({QByteArray()});
  struct Case {
    TPictureMode mode;
    QRectF expected;  // within the view's rect (0, 0, 100, 100)
  } cases[] = {{TPictureMode::Fit, QRectF(0, 37.5, 100, 25)}, {TPictureMode::Stretch, QRectF(0, 0, 100, 100)}};
  for (const Case& c : cases) {
    TReport report;
    report.SetDataSet("QryGnEmpre", &ds);
    TReportPage& page = report.AddPage("Page1");
    page.leftMargin = page.topMargin = 0;
    TBand& band = page.AddBand(TBandKind::MasterData, "D", 100);
    band.dataSetAlias = "QryGnEmpre";
    auto& pic = band.Add<TPictureView>("Img", QRectF(0, 0, 100, 100));
    pic.dataSetAlias = "QryGnEmpre";
    pic.dataField = "BMP_REPO";
    pic.mode = c.mode;
    const TPreparedPage& p = report.Prepare().pages[0];
    QVector<QRectF> pictures;
    for (const auto& item : p.items)
      if (const auto* r = std::get_if<TPictureItem>(&item)) pictures << r->rect;
    ASSERT_EQ(pictures.size(), 1);  // the empty blob of the second row prints nothing
    EXPECT_EQ(pictures[0], c.expected);
  }
}

// A rich view that may not grow shows the whole lines that fit in it, on one page.
TEST(Engine, FixedRichViewShowsWhatFits) {
  QString text;
  for (int i = 0; i < 100; ++i) text += QStringLiteral("Renglón %1\n").arg(i);
  TReport report;
  TReportPage& page = report.AddPage("Page1");
  TBand& band = page.AddBand(TBandKind::MasterData, "D", 100);
  auto& rich = band.Add<TRichView>("R", QRectF(0, 0, 300, 100));
  rich.content = text.toUtf8();
  rich.canGrow = false;
  const TPreparedReport& r = report.Prepare();
  ASSERT_EQ(r.PageCount(), 1);
  const QString shown = r.pages[0].PlainText();
  EXPECT_TRUE(shown.contains("Renglón 0\n"));
  EXPECT_FALSE(shown.contains("Renglón 10\n"));
  const int lines = static_cast<int>(shown.count("Renglón"));
  EXPECT_GE(lines, 4);
  EXPECT_LE(lines, 7);  // about 16 units a line in 100 units
}

// A long table continues on the next page between two rows: no row is cut,
// every cell is printed once.
TEST(Engine, TablesSplitBetweenRows) {
  if (!HaveTool("pdftotext")) QUELVO_SKIP_WITHOUT_TOOL("poppler-utils missing");
  QString html = "<table border=\"1\" cellpadding=\"3\">";
  for (int i = 0; i < 90; ++i)
    html += QStringLiteral("<tr><td>Fila %1</td><td>Concepto de la fila %1 con un texto que ocupa dos renglones en su celda angosta</td></tr>")
                .arg(i, 2, 10, QChar('0'));
  html += "</table>";
  TReport report;
  TReportPage& page = report.AddPage("Page1");
  page.AddBand(TBandKind::MasterData, "D", 10).Add<TRichView>("R", QRectF(0, 0, 300, 10)).content = html.toUtf8();
  const TPreparedReport& r = report.Prepare();
  ASSERT_GE(r.PageCount(), 2);
  const QString pdf = QDir(quelvo::test::NewTempDir("table")).filePath("tabla.pdf");
  ExportPdf(r, pdf);
  const QString text = RunTool("pdftotext", {pdf, "-"}).simplified();
  for (int i = 0; i < 90; ++i) {
    const QString n = QStringLiteral("%1").arg(i, 2, 10, QChar('0'));
    EXPECT_EQ(text.count("Fila " + n + " "), 1) << n.toStdString();
    EXPECT_EQ(text.count("Concepto de la fila " + n + " "), 1) << n.toStdString();
  }
  // Each page ends at a row's edge: the slice of page 1 ends with a whole row.
  const auto& first = std::get<TRichFragment>(r.pages[0].items[0]);
  const QString firstText = r.pages[0].PlainText();
  const QString secondText = r.pages[1].PlainText();
  EXPECT_GT(first.rect.height(), 500);
  for (int i = 0; i < 90; ++i) {
    const QString n = QStringLiteral("fila %1 ").arg(i, 2, 10, QChar('0'));
    EXPECT_FALSE(firstText.contains(n) && secondText.contains(n)) << "row cut: " << n.toStdString();
  }
}

// Each slice of a long body names the block where its painting starts, so
// that no page walks the document from its first block (laying out 100000
// paragraphs took minutes). Starting there gives the same page: the same
// text and the same pixels as a walk from the first block.
TEST(Engine, SlicesOfALongBodyStartWhereTheyBeginAndPrintTheSame) {
  QString html = "<p>Inicio</p><p>";
  for (int i = 0; i < 300; ++i) html += QStringLiteral("Frase larga %1 del primer párrafo. ").arg(i);
  html += "</p><table border=\"1\">";
  for (int i = 0; i < 60; ++i)
    html += QStringLiteral("<tr><td>Fila %1</td><td>Texto de la fila %1 que ocupa dos renglones en su celda</td></tr>").arg(i);
  html += "</table>";
  for (int i = 0; i < 200; ++i) html += QStringLiteral("<p>Párrafo %1</p>").arg(i);
  TReport report;
  TReportPage& page = report.AddPage("Page1");
  page.AddBand(TBandKind::MasterData, "D", 10).Add<TRichView>("R", QRectF(0, 0, 300, 10)).content = html.toUtf8();
  const TPreparedReport& r = report.Prepare();
  ASSERT_GE(r.PageCount(), 6);
  int lastFirstBlock = -1;
  for (int i = 0; i < r.PageCount(); ++i) {
    SCOPED_TRACE(i);
    TPreparedPage fromStart = r.pages[i];
    for (auto& item : fromStart.items)
      if (auto* f = std::get_if<TRichFragment>(&item)) {
        EXPECT_GE(f->firstBlock, lastFirstBlock);
        lastFirstBlock = f->firstBlock;
        f->firstBlock = 0;
      }
    EXPECT_EQ(r.pages[i].PlainText(), fromStart.PlainText());
    EXPECT_EQ(RenderPageToImage(r.pages[i], 40), RenderPageToImage(fromStart, 40));
  }
  EXPECT_GT(lastFirstBlock, 300);  // the last page starts far into the body
}

// The layouts name Arial and Tahoma; the PDF embeds their metric-compatible stand-ins.
TEST(Fonts, ArialAndTahomaResolveToInstalledFonts) {
  if (!HaveTool("pdffonts")) QUELVO_SKIP_WITHOUT_TOOL("poppler-utils missing");
  TReport report;
  TBand& band = report.AddPage("Page1").AddBand(TBandKind::ReportTitle, "T", 40);
  band.Add<TMemoView>("A", QRectF(0, 0, 300, 18)).font = QFont("Arial", 8);
  static_cast<TMemoView*>(band.views.back().get())->text = "Arial: año";
  band.Add<TMemoView>("T", QRectF(0, 20, 300, 18)).font = QFont("Tahoma", 8);
  static_cast<TMemoView*>(band.views.back().get())->text = "Tahoma: niño";
  const QString pdf = QDir(quelvo::test::NewTempDir("fonts")).filePath("fuentes.pdf");
  ExportPdf(report.Prepare(), pdf);
  const QString fonts = RunTool("pdffonts", {pdf});
  EXPECT_TRUE(fonts.contains("LiberationSans")) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains("DejaVuSans")) << fonts.toStdString();
}

// Used to happen: the merge's bold markers printed as the text "<b>" and
// "</b>" in a merged certificate instead of making the name bold.
TEST(Engine, BoldMarkersOfAMergedBodyPrintAsBold) {
  const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Que <b>CLAUDIA PEREZ</b>, identificada.\\par}";
  const auto doc = NewRichDocument(rtf, QFont(QStringLiteral("Arial"), 10), 600);
  const QString text = doc->toPlainText();
  EXPECT_EQ(text.trimmed(), QStringLiteral("Que CLAUDIA PEREZ, identificada."));
  QTextCursor cursor(doc.get());
  cursor.setPosition(text.indexOf("CLAUDIA") + 1);
  EXPECT_TRUE(cursor.charFormat().font().bold());
  cursor.setPosition(text.indexOf("identificada") + 1);
  EXPECT_FALSE(cursor.charFormat().font().bold());
}
