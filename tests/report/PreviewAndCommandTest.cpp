// The preview window's controls and the `nmrpcon rtf` command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QSpinBox>

#include "ReportTestSupport.h"
#include "common/TestSupport.h"
#include <QPrinter>
#include <QRegularExpression>

#include "report/Printing.h"
#include "report/PreviewWindow.h"
#include "report/Report.h"

using namespace quelvo::report;
using quelvo::report::test::HaveTool;
using quelvo::report::test::RunTool;
using quelvo::test::RunNmrpcon;
using quelvo::test::TNmrpconRun;

TEST(PreviewWindow, NavigatesZoomsAndExports) {
  TReport report;
  report.name = "Vista";
  TReportPage& page = report.AddPage("Page1");
  TBand& b = page.AddBand(TBandKind::MasterData, "D", 20);
  QString text;
  for (int i = 0; i < 200; ++i) text += QStringLiteral("Renglón %1\n").arg(i);
  b.Add<TRichView>("R", QRectF(0, 0, 400, 20)).content = text.toUtf8();
  TPreviewWindow w(report.Prepare());
  ASSERT_GE(w.Report().PageCount(), 3);
  auto* next = w.findChild<QPushButton*>("BtnSiguiente");
  auto* last = w.findChild<QPushButton*>("BtnUltima");
  auto* first = w.findChild<QPushButton*>("BtnPrimera");
  auto* prior = w.findChild<QPushButton*>("BtnAnterior");
  auto* pageBox = w.findChild<QSpinBox*>("SpnPagina");
  auto* zoomBox = w.findChild<QComboBox*>("CmbZoom");
  for (const char* name : {"BtnImprimir", "BtnExportarPdf", "BtnAcercar", "BtnAlejar", "BtnCerrar"})
    EXPECT_NE(w.findChild<QPushButton*>(name), nullptr) << name;
  ASSERT_TRUE(next && last && first && prior && pageBox && zoomBox);
  EXPECT_EQ(w.findChild<QPushButton*>("BtnImprimir")->text(), "Imprimir");
  EXPECT_FALSE(prior->isEnabled());
  next->click();
  EXPECT_EQ(w.CurrentPage(), 1);
  EXPECT_EQ(pageBox->value(), 2);
  last->click();
  EXPECT_EQ(w.CurrentPage(), w.Report().PageCount() - 1);
  EXPECT_FALSE(next->isEnabled());
  pageBox->setValue(1);
  EXPECT_EQ(w.CurrentPage(), 0);
  EXPECT_EQ(w.findChild<QLabel*>("LblPaginas")->text(), QStringLiteral("de %1").arg(w.Report().PageCount()));
  w.findChild<QPushButton*>("BtnAcercar")->click();
  EXPECT_DOUBLE_EQ(w.Zoom(), 1.25);
  QWidget* pageWidget = w.findChild<QWidget*>("PnlPagina");
  ASSERT_TRUE(pageWidget);
  EXPECT_EQ(pageWidget->width(), qRound(816 * 1.25 * pageWidget->logicalDpiX() / 96.0));
  auto key = [&](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(&w, &press);
  };
  key(Qt::Key_PageDown);
  EXPECT_EQ(w.CurrentPage(), 1);
  key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(w.CurrentPage(), w.Report().PageCount() - 1);
  key(Qt::Key_PageUp);
  EXPECT_EQ(w.CurrentPage(), w.Report().PageCount() - 2);
  const QString pdf = QDir(quelvo::test::NewTempDir("preview")).filePath("vista.pdf");
  w.ExportPdfTo(pdf);
  EXPECT_TRUE(QFile(pdf).size() > 1000);
}

// Printing goes through QPrinter; its PDF output stands in for paper here.
TEST(Printing, PrintsAllPagesOrTheChosenRange) {
  if (!HaveTool("pdftotext") || !HaveTool("pdfinfo")) QUELVO_SKIP_WITHOUT_TOOL("poppler-utils missing");
  TReport report;
  TReportPage& page = report.AddPage("Page1");
  page.AddBand(TBandKind::PageHeader, "H", 20).Add<TMemoView>("M", QRectF(0, 0, 300, 18)).text = "Hoja [Page] de [TotalPages]";
  QString text;
  for (int i = 0; i < 150; ++i) text += QStringLiteral("Renglón %1\n").arg(i);
  page.AddBand(TBandKind::MasterData, "D", 20).Add<TRichView>("R", QRectF(0, 0, 400, 20)).content = text.toUtf8();
  const TPreparedReport& r = report.Prepare();
  ASSERT_EQ(r.PageCount(), 3);
  const QString folder = quelvo::test::NewTempDir("print");
  for (int range : {0, 2}) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString out = QDir(folder).filePath(QStringLiteral("impreso-%1.pdf").arg(range));
    printer.setOutputFileName(out);
    if (range) {
      printer.setPrintRange(QPrinter::PageRange);
      printer.setFromTo(2, 2);
    }
    PrintReport(r, printer);
    const QString info = RunTool("pdfinfo", {out});
    EXPECT_TRUE(info.contains(QRegularExpression(range ? "Pages:\\s+1\\n" : "Pages:\\s+3\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792")));
    const QString t = RunTool("pdftotext", {out, "-"});
    EXPECT_TRUE(t.contains("Hoja 2 de 3"));
    EXPECT_EQ(t.contains("Hoja 1 de 3"), range == 0);
  }
}

namespace {

QString Nmrpcon() { return QStringLiteral(QUELVO_BINARY_DIR "/bin/nmrpcon"); }

}  // namespace

TEST(CommandLine, RtfPdfAndNormalize) {
  if (!QFile::exists(Nmrpcon())) QUELVO_SKIP_WITHOUT_TOOL("nmrpcon not built");
  if (!HaveTool("pdftotext") || !HaveTool("pdfinfo")) QUELVO_SKIP_WITHOUT_TOOL("poppler-utils missing");
  const QString folder = quelvo::test::NewTempDir("cli");
  const QString in = quelvo::test::CorpusPath("rtf/contrato-writer-from-docx.rtf");
  const QString pdf = QDir(folder).filePath("contrato.pdf");
  TNmrpconRun r = RunNmrpcon({"rtf", "pdf", in, pdf, "--margins", "25,20,20,20"});
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  EXPECT_TRUE(r.output.contains("PDF generado"));
  EXPECT_TRUE(RunTool("pdfinfo", {pdf}).contains(QRegularExpression("Page size:\\s+612 x 792")));
  const QString text = RunTool("pdftotext", {pdf, "-"}).simplified();
  EXPECT_TRUE(text.contains("Año: año, niño, pingüino")) << text.toStdString();
  EXPECT_TRUE(text.contains("CONTRATO INDIVIDUAL DE TRABAJO"));

  const QString normalized = QDir(folder).filePath("normalizado.rtf");
  r = RunNmrpcon({"rtf", "normalize", in, normalized});
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  EXPECT_TRUE(quelvo::test::ReadFileBytes(normalized).startsWith("{\\rtf"));
  const QString pdf2 = QDir(folder).filePath("normalizado.pdf");
  ASSERT_EQ(RunNmrpcon({"rtf", "pdf", normalized, pdf2}).exitCode, 0);
  EXPECT_TRUE(RunTool("pdftotext", {pdf2, "-"}).simplified().contains("Año: año, niño, pingüino"));
  quelvo::report::test::KeepArtifacts(folder, "report-cli");

  // Bad calls: a clear message and nothing written.
  struct Case {
    QStringList args;
    int code;
    QString message;
  } cases[] = {
      {{"rtf", "pdf", in, QDir(folder).filePath("a.pdf"), "--margins", "1,2"}, 2, "Márgenes inválidos"},
      {{"rtf", "pdf", in, QDir(folder).filePath("a.pdf"), "--margins", "120,120,10,10"}, 2, "Márgenes inválidos"},
      {{"rtf", "pdf", pdf, QDir(folder).filePath("a.pdf")}, 1, "no es un documento RTF"},
      {{"rtf", "pdf", QDir(folder).filePath("falta.rtf"), QDir(folder).filePath("a.pdf")}, 1, "No se puede leer el archivo"},
      {{"rtf", "convertir", in}, 2, "Acción desconocida"},
  };
  for (const Case& c : cases) {
    r = RunNmrpcon(c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.errors.contains(c.message)) << r.errors.toStdString();
  }
  EXPECT_FALSE(QFile::exists(QDir(folder).filePath("a.pdf")));
}
