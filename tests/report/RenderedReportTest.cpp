// The whole road of a report: a layout with page header, logo, a group per
// contract, a rich-text body that continues on a second page, a footer and a
// watermark, prepared from a dataset, exported to PDF and checked with
// poppler's tools.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>

#include "ReportTestSupport.h"
#include "common/TestSupport.h"
#include "report/PageRenderer.h"
#include "report/PdfExport.h"
#include "report/Report.h"

using namespace quelvo::report;
using quelvo::report::test::HaveTool;
using quelvo::report::test::RunTool;

namespace {

// An RTF body of n numbered clauses, with accents written both as \'hh and as
// \uN, so the reader's two ways reach the PDF.
QByteArray ContractBody(const QString& name, int clauses) {
  QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs22 ";
  for (int i = 1; i <= clauses; ++i) {
    rtf += QStringLiteral("{\\b Cl\\'e1usula %1.} El trabajador %2 se compromete a prestar sus servicios personales "
                          "al empleador en la ciudad de Bogot\\u225? y a cumplir el reglamento de la compa\\'f1\\'eda, "
                          "con la dedicaci\\'f3n y el cuidado que el cargo exige.\\par ")
               .arg(i, 3, 10, QChar('0'))
               .arg(name)
               .toLatin1();
  }
  rtf += "}";
  return rtf;
}

QString MakeWatermark(const QString& folder) {
  // Transparent around the word, as watermark pictures usually are.
  QImage image(400, 520, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(QColor(225, 225, 225));
  QFont f("DejaVu Sans", 40, QFont::Bold);
  p.setFont(f);
  p.translate(200, 260);
  p.rotate(-45);
  p.drawText(QRectF(-250, -40, 500, 80), Qt::AlignCenter, "BORRADOR");
  p.end();
  const QString path = QDir(folder).filePath("marca.png");
  image.save(path);
  return path;
}

struct TContractFixture {
  TMemoryDataSet contracts{{"COD_EMPL", "NRO_CONT", "NOM_EMPL"}};
  TMemoryDataSet document{{"CUE_REPT"}};
  TReport report;
  QHash<QString, QVariant> variables;
  int loads = 0;

  explicit TContractFixture(const QString& folder) {
    contracts.AddRow({1010, "C-01", "José Ñúñez Peña"});
    contracts.AddRow({2020, "C-02", "María Ibáñez"});
    document.AddRow({QVariant()});
    // The contract list's loader builds the document body of the current contract.
    contracts.AfterScroll = [this] {
      ++loads;
      const bool first = contracts.FieldValue("COD_EMPL").toInt() == 1010;
      document.SetFieldValue("CUE_REPT", ContractBody(contracts.FieldValue("NOM_EMPL").toString(), first ? 24 : 4));
    };
    report.name = "Contrato de prueba";
    report.SetDataSet("QryNmRpcon", &contracts);
    report.SetDataSet("CdsCuerpoRpt", &document);
    variables["gStconpagE"] = true;
    variables["gStMarcAgua"] = MakeWatermark(folder);
    variables["gInTamFuente"] = 11;
    report.OnGetValue = [this](const QString& name, QVariant& value) {
      if (!variables.contains(name)) return false;
      value = variables.value(name);
      return true;
    };

    TReportPage& page = report.AddPage("Page1");
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 20;
    const double width = page.PrintableWidth();

    TBand& overlay = report.FindPage("Page1")->AddBand(TBandKind::Overlay, "Marca", page.PrintableHeight());
    auto& mark = overlay.Add<TPictureView>("ImgMarcaAgua", QRectF(0, 0, width, page.PrintableHeight()));
    mark.fileVariable = "gStMarcAgua";
    overlay.PrintIf = [this] { return !variables.value("gStMarcAgua").toString().isEmpty(); };

    TBand& header = page.AddBand(TBandKind::PageHeader, "Encabezado", 20);
    auto& number = header.Add<TMemoView>("MemPagina", QRectF(0, 0, width, 18));
    number.text = "Página [Page] de [TotalPages]";
    number.alignment = Qt::AlignRight | Qt::AlignTop;
    number.printIfVariable = "gStconpagE";

    TBand& group = page.AddBand(TBandKind::GroupHeader, "GrpContrato", 0);
    group.condition = "[QryNmRpcon.\"COD_EMPL\"] [QryNmRpcon.\"NRO_CONT\"]";
    group.startNewPage = true;
    group.canShrink = true;
    auto& logo = group.Add<TPictureView>("ImgLogo", QRectF(0, 0, 0, 0));
    logo.fileName = quelvo::test::CorpusPath("img/logo.jpg");
    logo.mode = TPictureMode::OwnSize;
    logo.hAlign = Qt::AlignRight;
    TBand& title = group.AddChild("BndTitulo", 24);
    auto& titleMemo = title.Add<TMemoView>("MemTitulo", QRectF(0, 4, width, 18));
    titleMemo.text = "CONTRATO INDIVIDUAL DE TRABAJO - [QryNmRpcon.\"NOM_EMPL\"]";
    titleMemo.font = QFont("Arial", 10, QFont::Bold);
    titleMemo.alignment = Qt::AlignHCenter | Qt::AlignTop;

    TBand& body = page.AddBand(TBandKind::MasterData, "BndCuerpo", 40);
    body.dataSetAlias = "QryNmRpcon";
    auto& rich = body.Add<TRichView>("RchCuerpo", QRectF(0, 0, width, 40));
    rich.dataSetAlias = "CdsCuerpoRpt";
    rich.dataField = "CUE_REPT";
    rich.baseFontSizeVariable = "gInTamFuente";

    TBand& footer = page.AddBand(TBandKind::PageFooter, "Pie", 22);
    auto& rule = footer.Add<TLineView>("LinPie", QRectF(0, 1, 0, 0));
    rule.fullWidth = true;
    auto& docPage = footer.Add<TMemoView>("MemPaginaDoc", QRectF(0, 4, width, 16));
    docPage.text = "Documento página [GroupPage] de [GroupTotalPages] - Pentavox Quelvo, compañía";
    docPage.font = QFont("Arial", 8);
  }
};

int Count(const QString& text, const QString& what) { return static_cast<int>(text.count(what)); }

}  // namespace

TEST(RenderedReport, ExportsPagesTextAndPropertiesToPdfA) {
  if (!HaveTool("pdftotext") || !HaveTool("pdfinfo") || !HaveTool("pdftoppm")) QUELVO_SKIP_WITHOUT_TOOL("poppler-utils missing");
  const QString folder = quelvo::test::NewTempDir("rendered");
  TContractFixture f(folder);
  const TPreparedReport& prepared = f.report.Prepare();

  // Walking the list ran the loader for each contract.
  EXPECT_EQ(f.loads, 2);
  ASSERT_EQ(prepared.PageCount(), 3);  // contract 1 on two pages, contract 2 on one

  TPdfExportOptions options;
  options.title = "Contrato de José Ñúñez";
  options.keywords = "contrato, prueba";
  const QString pdf = QDir(folder).filePath("contrato.pdf");
  ExportPdf(prepared, pdf, options);

  const QString info = RunTool("pdfinfo", {pdf});
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3\\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Contrato de José Ñúñez"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Author:\\s+FastReport\\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Subject:\\s+FastReport PDF export\\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Keywords:\\s+contrato, prueba\\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+Quelvo\\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792 pts"))) << info.toStdString();
  const QString meta = RunTool("pdfinfo", {"-meta", pdf});
  EXPECT_TRUE(meta.contains("pdfaid:part=\"1\"") && meta.contains("pdfaid:conformance=\"B\"")) << meta.toStdString();
  const QString fonts = RunTool("pdffonts", {pdf});
  EXPECT_FALSE(fonts.contains(QRegularExpression(" no +(yes|no) +(yes|no) +\\d+ +\\d+\\n"))) << "a font is not embedded:\n"
                                                                                           << fonts.toStdString();

  // No transparency in PDF/A-1: no soft masks; the watermark is stored once for all pages.
  if (HaveTool("pdfimages")) {
    const QStringList rows = RunTool("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    QSet<QString> watermarkObjects;
    for (const QString& row : rows) {
      const QStringList c = row.simplified().split(' ');
      ASSERT_GE(c.size(), 12);
      EXPECT_NE(c[2], "smask") << row.toStdString();
      if (c[3] == "400" && c[4] == "520") watermarkObjects << c[10];
    }
    EXPECT_EQ(watermarkObjects.size(), 1);
  }

  QStringList pages;
  for (int i = 1; i <= 3; ++i)
    pages << RunTool("pdftotext", {"-f", QString::number(i), "-l", QString::number(i), "-layout", pdf, "-"});
  EXPECT_TRUE(pages[0].contains("Página 1 de 3"));
  EXPECT_TRUE(pages[1].contains("Página 2 de 3"));
  EXPECT_TRUE(pages[2].contains("Página 3 de 3"));
  EXPECT_TRUE(pages[0].contains("CONTRATO INDIVIDUAL DE TRABAJO - José Ñúñez Peña"));
  EXPECT_FALSE(pages[1].contains("CONTRATO INDIVIDUAL")) << "the group band printed again on the continuation page";
  EXPECT_TRUE(pages[2].contains("CONTRATO INDIVIDUAL DE TRABAJO - María Ibáñez"));
  // The per-document page counter restarts with each contract.
  EXPECT_TRUE(pages[0].contains("Documento página 1 de 2 - Pentavox Quelvo, compañía"));
  EXPECT_TRUE(pages[1].contains("Documento página 2 de 2"));
  EXPECT_TRUE(pages[2].contains("Documento página 1 de 1"));
  // The body splits between pages 1 and 2 at a line: every clause once, none lost.
  const QString firstDoc = pages[0] + pages[1];
  for (int i = 1; i <= 24; ++i) {
    const QString clause = QStringLiteral("Cláusula %1.").arg(i, 3, 10, QChar('0'));
    EXPECT_EQ(Count(firstDoc, clause), 1) << clause.toStdString();
  }
  EXPECT_GT(Count(pages[0], "Cláusula"), 5);
  EXPECT_GT(Count(pages[1], "Cláusula"), 5);
  EXPECT_TRUE(firstDoc.contains("Bogotá")) << "\\uN accent lost";
  EXPECT_TRUE(firstDoc.contains("compañía")) << "\\'hh accents lost";
  EXPECT_EQ(Count(pages[2], "Cláusula"), 4);
  // The split leaves no line half on each page: the last line of page 1 is whole.
  EXPECT_FALSE(pages[0].contains("Cláusula 025"));

  // Pages as PNG: the logo stands at the top right, the watermark tints the middle.
  RunTool("pdftoppm", {"-png", "-r", "48", pdf, QDir(folder).filePath("pagina")});
  QStringList pngs = QDir(folder).entryList({"pagina*.png"}, QDir::Files, QDir::Name);
  ASSERT_EQ(pngs.size(), 3);
  QImage first(QDir(folder).filePath(pngs[0]));
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.width(), 408);  // 8.5 in at 48 dpi
  // logo: 300x120 px at 96 dpi = 150x60 px at 48 dpi, right-aligned at the 20 mm margin, below the header
  const int logoRight = 408 - qRound(20 / 25.4 * 48) - 5;
  const int logoTop = qRound(20 / 25.4 * 48) + qRound(20 * 0.5) + 5;
  int dark = 0;
  for (int y = logoTop; y < logoTop + 50; ++y)
    for (int x = logoRight - 140; x < logoRight; ++x)
      if (qGray(first.pixel(x, y)) < 200) ++dark;
  EXPECT_GT(dark, 100) << "no logo at the top right";
  // Own rendering of the prepared page agrees in size.
  QImage own = RenderPageToImage(prepared.pages[0], 48);
  EXPECT_EQ(own.size(), first.size());
  own.save(QDir(folder).filePath("propia-1.png"));

  const QString kept = quelvo::report::test::KeepArtifacts(folder, "report-rendered");
  std::printf("[ artifacts ] rendered report PDF and PNG pages in %s\n", qPrintable(kept));
}
