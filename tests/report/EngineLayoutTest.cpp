// What the contract layouts need from the engine beyond the basic bands: the
// layout's own rich text naming report variables, views as wide as the band
// after the margins changed, boxed rows that grow together, a new page for
// each data row, and the same report prepared again over a narrowed dataset
// (one PDF per contract).
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>

#include "ReportTestSupport.h"
#include "common/TestSupport.h"
#include "report/PageRenderer.h"
#include "report/PdfExport.h"
#include "report/Report.h"
#include "util/DateTime.h"
#include "util/Locale.h"
#include "util/Variant.h"

using namespace quelvo::report;

namespace {

QStringList Runs(const TPreparedPage& page) {
  QStringList out;
  for (const auto& item : page.items)
    if (const auto* r = std::get_if<TTextRun>(&item)) out << r->text;
  return out;
}

TGetValue Handler(const QHash<QString, QVariant>& values) {
  return [values](const QString& name, QVariant& value) {
    if (!values.contains(name)) return false;
    value = values.value(name);
    return true;
  };
}

const TRichFragment* FirstRich(const TPreparedPage& page) {
  for (const auto& item : page.items)
    if (const auto* f = std::get_if<TRichFragment>(&item)) return f;
  return nullptr;
}

}  // namespace

// "SALARIO:" in bold followed by a variable: the variable's value comes in as
// plain text in the format of the bracket, never as rich text of its own.
TEST(RichVariables, OwnContentNamesVariablesBodyFromFieldDoesNot) {
  struct TCase {
    QByteArray content;
    bool expand;
    QString expected;
  };
  const QByteArray rtf = "{\\rtf1\\ansi {\\b SALARIO:}  [gStSalario] [gStNoExiste][Page] [QryNmRpcon.\"NOM_EMPL\"]\\par}";
  const std::vector<TCase> cases = {
      {rtf, true, "SALARIO:  UN MILLÓN {\\b x} [Page] [QryNmRpcon.\"NOM_EMPL\"]"},
      {rtf, false, "SALARIO:  [gStSalario] [gStNoExiste][Page] [QryNmRpcon.\"NOM_EMPL\"]"},
      {"<p><b>DURACIÓN:</b> [gStDuracion]</p>", true, "DURACIÓN: 2 MESES y 15 DIAS"},
  };
  for (const auto& c : cases) {
    TReport report;
    report.OnGetValue = Handler({{"gStSalario", "UN MILLÓN {\\b x}"}, {"gStDuracion", "2 MESES y 15 DIAS"}});
    TBand& band = report.AddPage("Page1").AddBand(TBandKind::MasterData, "Fila5", 10);
    auto& rich = band.Add<TRichView>("RchSalario", QRectF(0, 0, 400, 10));
    rich.content = c.content;
    rich.expandVariables = c.expand;
    const TPreparedReport& r = report.Prepare();
    ASSERT_EQ(r.PageCount(), 1);
    const TRichFragment* f = FirstRich(r.pages[0]);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->document->toPlainText().trimmed(), c.expected);
    if (c.expand && c.content == rtf) {
      // The label stays bold; the value takes the format of its bracket (not bold).
      QTextCursor label(const_cast<QTextDocument*>(f->document.get()));
      label.setPosition(1);
      EXPECT_EQ(label.charFormat().fontWeight(), QFont::Bold);
      const int at = f->document->toPlainText().indexOf("UN MILL");
      QTextCursor value(const_cast<QTextDocument*>(f->document.get()));
      value.setPosition(at + 1);
      EXPECT_NE(value.charFormat().fontWeight(), QFont::Bold);
    }
  }
  // The merged body from a field is printed as written even with expansion set.
  TMemoryDataSet ds({"CUE_REPT"});
  ds.AddRow({QByteArray("{\\rtf1\\ansi Cuerpo [gStSalario]\\par}")});
  TReport report;
  report.SetDataSet("CdsCuerpoRpt", &ds);
  report.OnGetValue = Handler({{"gStSalario", "NO"}});
  TBand& band = report.AddPage("Page1").AddBand(TBandKind::MasterData, "Cuerpo", 10);
  auto& body = band.Add<TRichView>("RchCuerpo", QRectF(0, 0, 400, 10));
  body.dataSetAlias = "CdsCuerpoRpt";
  body.dataField = "CUE_REPT";
  body.expandVariables = true;
  EXPECT_TRUE(report.Prepare().pages[0].PlainText().contains("Cuerpo [gStSalario]"));
}

// A boxed summary row: the left value grows with its text, the right half, its
// frame and the dividing line follow the row's height; views set as wide as
// the band follow margins changed after the layout was built.
TEST(BandGeometry, StretchToBandAndFullWidthAfterMargins) {
  TReport report;
  TReportPage& page = report.AddPage("Page1");
  TBand& row = page.AddBand(TBandKind::MasterData, "Fila1", 30);
  auto& left = row.Add<TMemoView>("MemIzq", QRectF(0, 0, 200, 30));
  left.text = QString("NOMBRE DEL EMPLEADOR: ") + QString("EMPRESA DE TRANSPORTES ").repeated(12);
  left.canGrow = true;
  auto& right = row.Add<TMemoView>("MemDer", QRectF(210, 0, 200, 30));
  right.text = "DOMICILIO";
  right.frame = TFrame::All();
  right.stretchToBand = true;
  auto& divider = row.Add<TLineView>("LinMitad", QRectF(205, 0, 0, 30));
  divider.stretchToBand = true;
  auto& box = row.Add<TMemoView>("MemCaja", QRectF(0, 0, 10, 30));
  box.frame = TFrame::All();
  box.fullWidth = true;
  box.stretchToBand = true;
  auto& rule = row.Add<TLineView>("LinRegla", QRectF(0, 29, 0, 0));
  rule.fullWidth = true;

  const double gExPaperWidth = AjustarMargen(report, "Page1", 2.5, 3.0, QVariant(), QVariant(), 20, 20, 20, 20);
  const double bandWidth = page.PrintableWidth();
  EXPECT_NEAR(gExPaperWidth, bandWidth - 15, 1e-6);

  const TPreparedReport& r = report.Prepare();
  ASSERT_EQ(r.PageCount(), 1);
  const double x0 = MmToUnits(25), y0 = MmToUnits(20);
  double leftBottom = 0;
  QVector<TFrameItem> frames;
  QVector<TLineItem> lines;
  for (const auto& item : r.pages[0].items) {
    if (const auto* t = std::get_if<TTextRun>(&item); t && t->text.startsWith("NOMBRE")) leftBottom = t->rect.bottom();
    if (const auto* f = std::get_if<TFrameItem>(&item)) frames << *f;
    if (const auto* l = std::get_if<TLineItem>(&item)) lines << *l;
  }
  ASSERT_GT(leftBottom - y0, 60);  // the long text grew the row
  ASSERT_EQ(frames.size(), 2);
  for (const auto& f : frames) EXPECT_NEAR(f.rect.bottom(), leftBottom, 0.01);
  EXPECT_NEAR(frames[1].rect.left(), x0, 0.01);
  EXPECT_NEAR(frames[1].rect.width(), bandWidth, 0.01);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_NEAR(lines[0].to.y(), leftBottom, 0.01);  // the divider reaches the row's bottom
  EXPECT_NEAR(lines[1].to.x() - lines[1].from.x(), bandWidth, 0.01);  // the rule spans the new width
  EXPECT_NEAR(lines[1].from.y(), y0 + 29, 0.01);  // a horizontal line is not stretched
}

// Each row on a page of its own: the general report's contracts (no group
// header), and the intake sheet's form blocks, where the employee's band
// shares the page with the first block only. A hidden row makes no empty page.
TEST(Engine, MasterRowsStartNewPages) {
  TMemoryDataSet ds({"COD_EMPL", "NRO_CONT", "IMPRIME"});
  ds.AddRow({7, "A", true});
  ds.AddRow({7, "B", false});
  ds.AddRow({7, "C", true});
  ds.AddRow({8, "D", true});
  for (bool grouped : {false, true}) {
    TReport report;
    report.SetDataSet("QryNmRpcon", &ds);
    TReportPage& page = report.AddPage("Page1");
    page.AddBand(TBandKind::PageHeader, "Cab", 20).Add<TMemoView>("MemPag", QRectF(0, 0, 100, 18)).text = "[Page]";
    if (grouped) {
      TBand& group = page.AddBand(TBandKind::GroupHeader, "GrpEmpleado", 20);
      group.condition = "[QryNmRpcon.\"COD_EMPL\"]";
      group.startNewPage = true;
      group.Add<TMemoView>("MemEmp", QRectF(0, 0, 300, 18)).text = "FICHA [QryNmRpcon.\"COD_EMPL\"]";
    }
    TBand& data = page.AddBand(TBandKind::MasterData, "Datos", 20);
    data.dataSetAlias = "QryNmRpcon";
    data.startNewPage = true;
    data.PrintIf = [&] { return ds.FieldValue("IMPRIME").toBool(); };
    data.Add<TMemoView>("MemCon", QRectF(0, 0, 300, 18)).text = "Contrato [QryNmRpcon.\"NRO_CONT\"]";
    const TPreparedReport& r = report.Prepare();
    ASSERT_EQ(r.PageCount(), 3);
    if (grouped) {
      EXPECT_EQ(Runs(r.pages[0]), QStringList({"1", "FICHA 7", "Contrato A"}));
      EXPECT_EQ(Runs(r.pages[1]), QStringList({"2", "Contrato C"}));
      EXPECT_EQ(Runs(r.pages[2]), QStringList({"3", "FICHA 8", "Contrato D"}));
    } else {
      EXPECT_EQ(Runs(r.pages[0]), QStringList({"1", "Contrato A"}));
      EXPECT_EQ(Runs(r.pages[1]), QStringList({"2", "Contrato C"}));
      EXPECT_EQ(Runs(r.pages[2]), QStringList({"3", "Contrato D"}));
    }
  }
}

// The mail run prepares the same report once per contract with the contract
// list narrowed to that contract: each preparation starts afresh (pages,
// totals, group counters) and walks the narrowed rows, reloading each.
TEST(Engine, PreparesAgainOverNarrowedDataset) {
  TMemoryDataSet all({"COD_EMPL", "NRO_CONT"});
  all.AddRow({1, "A"});
  all.AddRow({2, "B"});
  all.AddRow({3, "C"});
  TMemoryDataSet one({"COD_EMPL", "NRO_CONT"});
  one.AddRow({2, "B"});
  QStringList loaded;
  all.AfterScroll = [&] { loaded << all.FieldValue("NRO_CONT").toString(); };
  one.AfterScroll = [&] { loaded << one.FieldValue("NRO_CONT").toString(); };
  TReport report;
  report.name = "frxRptGeneral";
  report.SetDataSet("QryNmRpcon", &all);
  TReportPage& page = report.AddPage("Page1");
  page.AddBand(TBandKind::PageHeader, "Cab", 20).Add<TMemoView>("MemPag", QRectF(0, 0, 300, 18)).text =
      "[Page] de [TotalPages] doc [GroupPage]";
  TBand& group = page.AddBand(TBandKind::GroupHeader, "Grp", 10);
  group.condition = "[QryNmRpcon.\"COD_EMPL\"] [QryNmRpcon.\"NRO_CONT\"]";
  group.startNewPage = true;
  TBand& data = page.AddBand(TBandKind::MasterData, "Datos", 20);
  data.dataSetAlias = "QryNmRpcon";
  data.Add<TMemoView>("MemCon", QRectF(0, 0, 300, 18)).text = "Contrato [QryNmRpcon.\"NRO_CONT\"]";

  EXPECT_EQ(report.Prepare().PageCount(), 3);
  report.SetDataSet("QryNmRpcon", &one);
  loaded.clear();
  const TPreparedReport& r = report.Prepare();
  ASSERT_EQ(r.PageCount(), 1);
  EXPECT_EQ(Runs(r.pages[0]), QStringList({"1 de 1 doc 1", "Contrato B"}));
  EXPECT_TRUE(loaded.contains("B"));
  EXPECT_FALSE(loaded.contains("A"));
  const QByteArray pdf = ExportPdfBytes(r);
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
}

// A summary like the contract report's, rendered: a title, boxed rows whose
// halves are divided by a line reaching the box's bottom, a rich row with a
// bold label and a variable, and the body. The PNG is kept with the artifacts
// ("summary-rendered") for a look.
TEST(BandGeometry, RenderedSummaryBoxes) {
  TReport report;
  report.OnGetValue = Handler({{"gStTipCont", "CONTRATO A TERMINO FIJO"}, {"gStSalario", "$ 1.300.000 MENSUALES"}});
  TReportPage& page = report.AddPage("Page1");
  AjustarMargen(report, "Page1", QVariant(), QVariant(), QVariant(), QVariant(), 20, 20, 20, 20);
  const double w = page.PrintableWidth();
  TBand& title = page.AddBand(TBandKind::ReportTitle, "Titulo", 24);
  auto& t = title.Add<TMemoView>("MemTitulo", QRectF(10, 2, w - 20, 18));
  t.text = "[gStTipCont]";
  t.font = QFont("Arial", 10, QFont::Bold);
  t.alignment = Qt::AlignHCenter | Qt::AlignTop;
  auto addRow = [&](const QString& name, const QString& l1, const QString& v1, const QString& l2, const QString& v2) {
    TBand& row = page.AddBand(TBandKind::ReportTitle, name, 34);
    auto& box = row.Add<TMemoView>("Caja", QRectF(0, 0, 0, 34));
    box.fullWidth = box.stretchToBand = true;
    box.frame = TFrame::All();
    auto& mid = row.Add<TLineView>("Mitad", QRectF(w / 2, 0, 0, 34));
    mid.stretchToBand = true;
    const QString texts[4] = {l1, v1, l2, v2};
    for (int i = 0; i < 4; ++i) {
      const bool label = i % 2 == 0;
      const double x = i < 2 ? 0 : w / 2 + 10;
      auto& m = row.Add<TMemoView>(QString("Mem%1").arg(i), QRectF(x, label ? 0 : 16, w / 2 - 20, 16));
      m.text = texts[i];
      m.font = QFont("Arial", 8, label ? QFont::Bold : QFont::Normal);
      m.canGrow = true;
    }
  };
  addRow("Fila1", "NOMBRE DEL EMPLEADOR:", "TRANSPORTES DEL NORTE Y DEL SUR DE LA REPÚBLICA, SOCIEDAD POR ACCIONES SIMPLIFICADA",
         "DOMICILIO", "CALLE 100 # 19-61");
  addRow("Fila2", "NOMBRE DEL TRABAJADOR", "JOSÉ ÑÚÑEZ PEÑA", "DOCUMENTO DE IDENTIDAD", "CC. 1234567 DE BOGOTÁ");
  TBand& row5 = page.AddBand(TBandKind::ReportTitle, "Fila5", 20);
  auto& box5 = row5.Add<TMemoView>("Caja", QRectF(0, 0, 0, 20));
  box5.fullWidth = box5.stretchToBand = true;
  box5.frame = TFrame::All();
  auto& rich = row5.Add<TRichView>("RchSalario", QRectF(2, 2, w / 2 - 20, 16));
  rich.content = "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs16 {\\b SALARIO:}  [gStSalario]\\par}";
  rich.expandVariables = true;

  const TPreparedReport& r = report.Prepare();
  ASSERT_EQ(r.PageCount(), 1);
  const QString folder = quelvo::test::NewTempDir();
  const QStringList pngs = RenderPagesToPng(r, folder, "resumen", 96);
  quelvo::report::test::KeepArtifacts(folder, "summary-rendered");
  ASSERT_EQ(pngs.size(), 1);
  const QImage image(pngs[0]);
  // Row 1 grew with its long value: the dividing line is dark all the way down to the box's bottom edge.
  const int x = qRound(MmToUnits(20) + w / 2);
  const int top = qRound(MmToUnits(20) + 24), bottom = qRound(MmToUnits(20) + 24 + 34);
  int dark = 0;
  for (int y = top + 1; y < bottom + 8; ++y)
    if (qGray(image.pixel(x, y)) < 128) ++dark;
  EXPECT_GE(dark, bottom - top + 6);
  EXPECT_TRUE(r.pages[0].PlainText().contains("SALARIO:  $ 1.300.000 MENSUALES"));
}

// Display formats of memos: the identity number with the pattern whose first
// point is the decimal separator (a whole number prints without separators),
// the salary grouped by thousands, a date by its mask; texts and empty values
// pass unchanged.
TEST(Expressions, DisplayFormatsOfMemoValues) {
  const QChar th = quelvo::TLocaleSettings::Current().ThousandSeparator;
  TMemoryDataSet ds({"COD_EMPL", "SUE_BASI", "FEC_INGR", "NOM_EMPL", "FEC_VENC"});
  ds.AddRow({1234567, 1300000.4, quelvo::VarFromDate(quelvo::EncodeDate(2021, 3, 5)), "Ana", QVariant()});
  struct TCase {
    QString text;
    TDisplayFormat format;
    QString expected;
  };
  const std::vector<TCase> cases = {
      {"CC. [QryNmRpcon.\"COD_EMPL\"] DE", TDisplayFormat::Number("#.###.###"), "CC. 1234567 DE"},
      {"[QryNmRpcon.\"SUE_BASI\"]", TDisplayFormat::Number("$ #,##0"), QString("$ 1") + th + "300" + th + "000"},
      {"[QryNmRpcon.\"FEC_INGR\"]", TDisplayFormat::Date("dd/mm/yyyy"), "05/03/2021"},
      {"[QryNmRpcon.\"NOM_EMPL\"]|[QryNmRpcon.\"FEC_VENC\"]|", TDisplayFormat::Number("#,##0"), "Ana||"},
      {"[QryNmRpcon.\"COD_EMPL\"]", TDisplayFormat{}, "1234567"},
  };
  for (const auto& c : cases) {
    TReport report;
    report.SetDataSet("QryNmRpcon", &ds);
    TBand& band = report.AddPage("Page1").AddBand(TBandKind::ReportTitle, "T", 20);
    auto& memo = band.Add<TMemoView>("Mem", QRectF(0, 0, 300, 18));
    memo.text = c.text;
    memo.displayFormat = c.format;
    EXPECT_EQ(Runs(report.Prepare().pages[0]), QStringList({c.expected})) << c.text.toStdString();
  }
}

// A preparation that printed no page (every page hidden by its flag) is not
// exported as a blank document, and an earlier file of that name is kept.
TEST(PdfExport, RefusesReportWithoutPages) {
  TReport report;
  report.name = "frxRptVencimiento";
  report.OnGetValue = Handler({{"gBoPage2", false}});
  report.AddPage("Page2").printIfVariable = "gBoPage2";
  const TPreparedReport& r = report.Prepare();
  ASSERT_EQ(r.PageCount(), 0);
  const QString path = QDir(quelvo::test::NewTempDir()).filePath("QNmRpcon_1_A.pdf");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("anterior");
  }
  try {
    ExportPdf(r, path);
    ADD_FAILURE() << "a report without pages was exported";
  } catch (const ReportError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "El reporte \"frxRptVencimiento\" no tiene páginas para exportar.");
  }
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "anterior");
}

// The watermark named by a variable: read once for every page, its path taken
// without the blanks of a fixed-width column; a path that names no picture
// stops the report with the engine's error.
TEST(Watermark, PathFromVariable) {
  const QString folder = quelvo::test::NewTempDir();
  const QString mark = QDir(folder).filePath("marca.png");
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(Qt::gray);
  ASSERT_TRUE(image.save(mark));
  struct TCase {
    QString path;
    int pictures;  // on the two pages
    QString error;
  };
  const std::vector<TCase> cases = {
      {mark + "   ", 2, {}},
      {"", 0, {}},
      {QDir(folder).filePath("no-existe.png"),
       0,
       QString("No se puede leer la imagen \"%1\".").arg(QDir(folder).filePath("no-existe.png"))},
  };
  for (const auto& c : cases) {
    TReport report;
    report.OnGetValue = Handler({{"gStMarcAgua", c.path}});
    TReportPage& page = report.AddPage("Page1");
    TBand& overlay = page.AddBand(TBandKind::Overlay, "Marca", 100);
    overlay.Add<TPictureView>("ImgMarca", QRectF(0, 0, 100, 100)).fileVariable = "gStMarcAgua";
    TBand& body = page.AddBand(TBandKind::ReportTitle, "Cuerpo", 10);
    body.Add<TMemoView>("Mem", QRectF(0, 0, 100, 10)).text = "uno";
    body.AddChild("Salto", page.PrintableHeight());  // a second page
    QString error;
    int pictures = 0;
    try {
      for (const auto& p : report.Prepare().pages)
        for (const auto& item : p.items) pictures += std::holds_alternative<TPictureItem>(item) ? 1 : 0;
    } catch (const ReportError& e) {
      error = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(pictures, c.pictures) << c.path.toStdString();
  }
}
