// Renders a realistic two-page contract to PDF: the contract layout's common
// elements (page number, logo, title, a boxed summary of the contract's
// terms, the merged body over two pages, footer, watermark) prepared from a
// dataset and exported as PDF/A. Reports pages per second.
//
//   bench_report [--write-documents=FOLDER] [benchmark options]
// --write-documents saves the contract body as RTF files there (for
// bench/libreoffice-ratio.sh) and the rendered PDF for a look.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "report/PdfBatch.h"
#include "report/PdfExport.h"
#include "report/Report.h"

using namespace quelvo::report;

namespace {

// About two letter pages of contract text in RTF as the merge writes it:
// headings, bold labels, accents as \'hh, a small table of conditions.
QByteArray ContractBody() {
  // The group opened here is closed only by the last brace of the signature text below, so new
  // content has to go in before that brace. \fs counts half points, so \fs20 is 10-point text, and
  // the \'hh escapes are read as Windows-1252 bytes.
  QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
                 "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue128;}\\f0\\fs20\n";
  // The inner braces confine bold and 12-point size to the heading; centring is a paragraph
  // property, so it takes the following \pard\qj to end it.
  r += "\\pard\\qc{\\b\\fs24 CONTRATO INDIVIDUAL DE TRABAJO A T\\'c9RMINO FIJO}\\par\\pard\\qj\\par\n";
  r += "Entre los suscritos, {\\b EMPRESA DE TRANSPORTES LA MONTA\\'d1A S.A.S.}, sociedad con domicilio en Bogot\\'e1 D.C., "
       "representada legalmente por {\\b MAR\\'cdA FERNANDA G\\'d3MEZ PE\\'d1A}, quien en adelante se denominar\\'e1 EL EMPLEADOR, "
       "y {\\b JOS\\'c9 ANTONIO \\'d1\\'da\\'d1EZ CASTA\\'d1EDA}, identificado con c\\'e9dula de ciudadan\\'eda n\\'famero 1.234.567 "
       "de Medell\\'edn, quien en adelante se denominar\\'e1 EL TRABAJADOR, se ha celebrado el presente contrato individual de "
       "trabajo, regido por las siguientes cl\\'e1usulas:\\par\\par\n";
  // These go into the RTF unescaped, so an accented letter has to be written as \'hh here.
  const char* topics[] = {"OBJETO", "FUNCIONES", "JORNADA", "SALARIO", "DURACI\\'d3N", "PERIODO DE PRUEBA", "LUGAR",
                          "OBLIGACIONES", "PROHIBICIONES", "TERMINACI\\'d3N", "CONFIDENCIALIDAD", "PROPIEDAD INTELECTUAL"};
  int n = 1;
  // Numbers the clauses from 1, giving "1. OBJETO." up to "12. PROPIEDAD INTELECTUAL.". Each topic
  // adds the same long paragraph, so the length of this list largely decides how many pages the
  // body fills.
  for (const char* t : topics) {
    r += "{\\b " + QByteArray::number(n++) + ". " + t + ".} ";
    r += "EL TRABAJADOR se obliga a poner al servicio de EL EMPLEADOR toda su capacidad normal de trabajo en el desempe\\'f1o "
         "de las funciones propias del oficio mencionado y en las labores anexas y complementarias del mismo, de conformidad "
         "con las \\'f3rdenes e instrucciones que le imparta EL EMPLEADOR o sus representantes, y a no prestar directa ni "
         "indirectamente servicios laborales a otros empleadores mientras dure la vigencia de este contrato.\\par\\par\n";
  }
  // \cellx gives the right edge of each cell in twips, so 3000, 6000 and 9000 make three columns
  // of 150 points. The data rows repeat the same edges to line up with this heading row.
  r += "\\trowd\\cellx3000\\cellx6000\\cellx9000 \\intbl{\\b Concepto}\\cell{\\b Valor}\\cell{\\b Periodicidad}\\cell\\row\n";
  const char* rows[][3] = {{"Salario b\\'e1sico", "$ 1.300.000", "Mensual"},
                           {"Auxilio de transporte", "$ 140.606", "Mensual"},
                           {"Bonificaci\\'f3n", "$ 200.000", "Trimestral"}};
  // Starting from a QByteArray makes each + a concatenation; two plain char pointers could not be
  // added.
  for (auto& row : rows)
    r += QByteArray("\\trowd\\cellx3000\\cellx6000\\cellx9000 \\intbl ") + row[0] + "\\cell " + row[1] + "\\cell " + row[2] +
         "\\cell\\row\n";
  // \pard clears the \intbl paragraph property, so the closing text stands outside the table. The
  // final brace ends the document group.
  r += "\\pard\\qj\\par Para constancia se firma en Bogot\\'e1 D.C., a los quince d\\'edas del mes de marzo de 2021.\\par\\par\\par"
       "_____________________________          _____________________________\\par"
       "EL EMPLEADOR                                         EL TRABAJADOR\\par}";
  return r;
}

QString gFolder;

// Dataset and report layout shared by the contract benchmarks and WriteDocuments. The report is
// given the address of contracts, so contracts is declared first: it is built before the report
// and destroyed after it.
struct TBenchReport {
  TMemoryDataSet contracts{{"COD_EMPL", "NRO_CONT", "NOM_EMPL", "APE_EMPL", "NOM_CARG", "CUE_REPT"}};
  TReport report;

  TBenchReport() {
    // The values follow the column order given to contracts above, with the RTF body last for
    // CUE_REPT. A single row means a single contract per Prepare.
    contracts.AddRow({1234567, "C-2021-01", "JOSÉ ANTONIO", "ÑÚÑEZ CASTAÑEDA", "CONDUCTOR", ContractBody()});
    // A QImage of a given size starts with undefined pixels, so both images are filled before use.
    QImage logo(300, 120, QImage::Format_RGB32);
    logo.fill(QColor(20, 60, 140));
    QImage mark(400, 520, QImage::Format_RGB32);
    mark.fill(QColor(245, 245, 245));
    report.name = "Contrato";
    report.SetDataSet("QryNmRpcon", &contracts);
    // Answers the three variables the layout below refers to: the page number's print condition,
    // the body's base font size and the title text. It returns true only for a name it has set a
    // value for, and false for any other.
    report.OnGetValue = [](const QString& name, QVariant& value) {
      if (name == "gStconpagE") value = true;
      else if (name == "gInTamFuente") value = 10;
      else if (name == "gStTipCont") value = "CONTRATO A TERMINO FIJO";
      else return false;
      return true;
    };
    TReportPage& page = report.AddPage("Page1");
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 20;
    // Read after the margins are set, because every width below derives from this one value. A
    // later margin change would not reach the elements already placed.
    const double w = page.PrintableWidth();
    // The overlay band and its picture both take the full printable height, so the watermark spans
    // the whole area inside the margins.
    TBand& overlay = page.AddBand(TBandKind::Overlay, "Marca", page.PrintableHeight());
    overlay.Add<TPictureView>("ImgMarca", QRectF(0, 0, w, page.PrintableHeight())).image = mark;
    TBand& header = page.AddBand(TBandKind::PageHeader, "Encabezado", 18);
    auto& num = header.Add<TMemoView>("MemPagina", QRectF(0, 0, w, 16));
    num.text = "[Page]";
    num.alignment = Qt::AlignRight;
    num.printIfVariable = "gStconpagE";
    TBand& group = page.AddBand(TBandKind::GroupHeader, "GrpContrato", 0);
    // Employee and contract number together form the group key, so two contracts of one employee
    // would count as separate groups.
    group.condition = "[QryNmRpcon.\"COD_EMPL\"] [QryNmRpcon.\"NRO_CONT\"]";
    group.startNewPage = true;
    // The rectangle is empty because OwnSize leaves the extent to the image rather than to the
    // layout.
    auto& pic = group.Add<TPictureView>("ImgLogo", QRectF(0, 0, 0, 0));
    pic.image = logo;
    pic.mode = TPictureMode::OwnSize;
    pic.hAlign = Qt::AlignRight;
    TBand& title = group.AddChild("BndTitulo", 22);
    auto& t = title.Add<TMemoView>("MemTitulo", QRectF(10, 2, w - 20, 18));
    t.text = "[gStTipCont]";
    t.font = QFont("Arial", 10, QFont::Bold);
    t.alignment = Qt::AlignHCenter;
    // The boxed summary: seven rows of two halves, label above value.
    const char* labels[][2] = {{"NOMBRE DEL EMPLEADOR:", "DOMICILIO"},
                               {"NOMBRE DEL TRABAJADOR", "DOCUMENTO DE IDENTIDAD"},
                               {"LUGAR, FECHA DE NACIMIENTO", "NACIONALIDAD"},
                               {"DOMICILIO Y TELÉFONO DEL TRABAJADOR", "CARGO"},
                               {"SALARIO:", "PERIODO DE PAGO"},
                               {"DURACIÓN:", "FECHA DE TERMINACION"},
                               {"EMPRESA USUARIA", "FECHA DE INICIO"}};
    const char* values[][2] = {{"EMPRESA DE TRANSPORTES LA MONTAÑA S.A.S.", "CALLE 100 # 15-20, BOGOTÁ"},
                               {"[QryNmRpcon.\"NOM_EMPL\"] [QryNmRpcon.\"APE_EMPL\"]", "CC. [QryNmRpcon.\"COD_EMPL\"] DE MEDELLÍN"},
                               {"MEDELLÍN, 05 DE MARZO DE 1985", "COLOMBIANO"},
                               {"CARRERA 7 # 45-10 - 3001234567", "[QryNmRpcon.\"NOM_CARG\"]"},
                               {"$ 1.300.000", "MENSUAL"},
                               {"3 MESES y 0 DIAS", "14 DE JUNIO DE 2021"},
                               {"LOGÍSTICA ANDINA LTDA.", "15 DE MARZO DE 2021"}};
    // Builds the chain title, BndFila1, BndFila2 and so on to BndFila7. The bound of 7 has to
    // match the number of rows in both labels and values.
    for (int i = 0; i < 7; ++i) {
      TBand& row = title.child ? *title.child : title;
      // A band has a single child link, so each new row hangs from the last band of the chain.
      // With i = 0 the title has no child and takes the row itself; with i = 2 the walk goes from
      // BndFila1 to BndFila2 and adds BndFila3 there.
      TBand* band = &row;
      while (band->child) band = band->child.get();
      TBand& b = band->AddChild(QStringLiteral("BndFila%1").arg(i + 1), 30);
      TFrame frame = TFrame::All(1);
      // This memo has no text and serves only as the frame. It is as high as its band, so the
      // boxes of consecutive rows meet without a gap.
      auto& box = b.Add<TMemoView>("MemCaja", QRectF(0, 0, w, 30));
      box.frame = frame;
      // A rectangle of zero width and height 30 makes a vertical line down the middle; width is
      // its stroke.
      auto& line = b.Add<TLineView>("LinMitad", QRectF(w / 2, 0, 0, 30));
      line.width = 1;
      for (int side = 0; side < 2; ++side) {
        // With w = 700 the left texts run from 4 to 334 and the right ones from 360 to 690, clear
        // of the dividing line at 350. The label takes heights 1 to 14 and the value 14 to 28 of
        // the 30 available.
        const double x = side == 0 ? 4 : w / 2 + 10;
        auto& l = b.Add<TMemoView>("MemEtiqueta", QRectF(x, 1, w / 2 - 20, 13));
        l.text = QString::fromUtf8(labels[i][side]);
        l.font = QFont("Arial", 8, QFont::Bold);
        auto& v = b.Add<TMemoView>("MemValor", QRectF(x, 14, w / 2 - 20, 14));
        v.text = QString::fromUtf8(values[i][side]);
        v.font = QFont("Arial", 8);
      }
    }
    // The heights of 10 here and in the rich view are only starting sizes, as the body text runs
    // over about two pages.
    TBand& body = page.AddBand(TBandKind::MasterData, "BndCuerpo", 10);
    // The alias has to be the one registered with SetDataSet above; the rich view repeats it to
    // fetch CUE_REPT from the same row.
    body.dataSetAlias = "QryNmRpcon";
    auto& rich = body.Add<TRichView>("RchCuerpo", QRectF(0, 6, w, 10));
    rich.dataSetAlias = "QryNmRpcon";
    rich.dataField = "CUE_REPT";
    rich.baseFontSizeVariable = "gInTamFuente";
    TBand& footer = page.AddBand(TBandKind::PageFooter, "Pie", 20);
    footer.Add<TLineView>("LinPie", QRectF(0, 2, 0, 0)).fullWidth = true;
    auto& f = footer.Add<TMemoView>("MemPie", QRectF(0, 4, w, 14));
    // The total is known only when the last page of the group has been laid out, so this text
    // depends on the whole contract being prepared.
    f.text = "Página [GroupPage] de [GroupTotalPages]";
    f.font = QFont("Arial", 8);
    f.alignment = Qt::AlignHCenter;
  }
};

// Times layout alone. The difference from BM_ContractToPdf is therefore the cost of the PDF
// export. The fixture is built before the loop and stays out of the timing.
void BM_PrepareContract(benchmark::State& state) {
  TBenchReport b;
  int pages = 0;
  for (auto _ : state) {
    const TPreparedReport& p = b.report.Prepare();
    pages += p.PageCount();
    benchmark::DoNotOptimize(p.pages.data());
  }
  // pages is the sum over all iterations, and kIsRate divides it by the measured time: 100
  // iterations of a two-page contract in 0.5 s give 400.
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrepareContract)->Unit(benchmark::kMillisecond);

void BM_ContractToPdf(benchmark::State& state) {
  TBenchReport b;
  int pages = 0;
  qsizetype bytes = 0;
  for (auto _ : state) {
    const TPreparedReport& p = b.report.Prepare();
    const QByteArray pdf = ExportPdfBytes(p);
    pages += p.PageCount();
    // Overwritten, not added up, so that the counter shows the size of one file.
    bytes = pdf.size();
  }
  state.counters["pages"] = b.report.Prepared().PageCount();
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ContractToPdf)->Unit(benchmark::kMillisecond);

// The same contract exported in batches of range(0) documents through one
// PDF writer, split into one file per document.
void BM_ContractToPdfBatched(benchmark::State& state) {
  TBenchReport b;
  const int perBatch = int(state.range(0));
  int pages = 0;
  qsizetype bytes = 0;
  for (auto _ : state) {
    // A new batch for each iteration, so the time includes setting up the writer and splitting the
    // files in Finish. One iteration covers perBatch documents: compare the sizes by
    // pages_per_second, not by milliseconds.
    TPdfBatch batch;
    for (int i = 0; i < perBatch; ++i) {
      const TPreparedReport& p = b.report.Prepare();
      batch.Add(p);
      pages += p.PageCount();
    }
    const QList<QByteArray> files = batch.Finish();
    // first() needs a non-empty list; the registered batch sizes all add at least one document.
    bytes = files.first().size();
  }
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
// The batch of one is the baseline that shows what sharing the writer gains at 16 and 32.
BENCHMARK(BM_ContractToPdfBatched)->Arg(1)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

// A contract template saved by a word processor (pictures, table, list, page
// break), laid out as `nmrpcon rtf pdf` lays it out.
void BM_WriterTemplateToPdf(benchmark::State& state) {
  // QUELVO_SAMPLE_FILES_DIR has to be defined as a string literal for the build, since it is
  // joined to the path by literal concatenation.
  QFile file(QStringLiteral(QUELVO_SAMPLE_FILES_DIR "/rtf/contrato-writer-from-docx.rtf"));
  if (!file.open(QIODevice::ReadOnly)) {
    // Marks just this benchmark as failed; returning before the state loop lets the others still
    // run.
    state.SkipWithError("corpus file missing");
    return;
  }
  const QByteArray rtf = file.readAll();
  TReport report;
  TReportPage& page = report.AddPage("Page1");
  page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 20;
  // The text is set directly as content, so this report needs neither a dataset nor a variable
  // handler.
  page.AddBand(TBandKind::MasterData, "BndCuerpo", 1).Add<TRichView>("RchCuerpo", QRectF(0, 0, page.PrintableWidth(), 1)).content = rtf;
  int pages = 0;
  for (auto _ : state) {
    const TPreparedReport& p = report.Prepare();
    benchmark::DoNotOptimize(ExportPdfBytes(p).size());
    pages += p.PageCount();
  }
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriterTemplateToPdf)->Unit(benchmark::kMillisecond);

// Saves the same ContractBody text that the report's dataset row holds, so the RTF and the PDF can
// be compared with each other.
void WriteDocuments(const QString& folder) {
  QDir().mkpath(folder);
  TBenchReport b;
  QFile rtf(QDir(folder).filePath("contrato.rtf"));
  if (rtf.open(QIODevice::WriteOnly)) rtf.write(ContractBody());
  ExportPdf(b.report.Prepare(), QDir(folder).filePath("contrato-quelvo.pdf"));
  std::printf("documents written to %s (%d pages)\n", qPrintable(folder), b.report.Prepared().PageCount());
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication, whose constructor loads the platform plugin. A platform
  // already chosen in the environment is kept; otherwise offscreen lets the bench run without a
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a.startsWith("--write-documents=")) {
      // 18 is the length of "--write-documents=", so "--write-documents=/tmp/out" gives
      // "/tmp/out". The program then ends without running a benchmark.
      WriteDocuments(QString::fromLocal8Bit(a.mid(18)));
      return 0;
    }
    rest.push_back(argv[i]);
  }
  // Initialize takes out the options it recognises and lowers the count, hence the separate
  // variable.
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
