// Lays out and exports a long rich text: one body of N paragraphs (and a
// table in the middle) over hundreds of pages. The time per paragraph must
// stay the same as N grows (compare the rates of the sizes); a layout that
// walks the body from its start on each page grows with N squared.
//
//   bench_long_rich_text [benchmark options]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>

#include "report/PdfExport.h"
#include "report/Report.h"

using namespace quelvo::report;

namespace {

QByteArray LongBody(int paragraphs) {
  QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\n";
  for (int i = 0; i < paragraphs; ++i) {
    r += "P\\'e1rrafo " + QByteArray::number(i) + " del documento largo, con texto que llena un rengl\\'f3n.\\par\n";
    if (i == paragraphs / 2) {
      for (int row = 0; row < 50; ++row)
        r += "\\trowd\\cellx3000\\cellx6000\\intbl Fila " + QByteArray::number(row) + "\\cell Valor\\cell\\row\n";
      r += "\\pard ";
    }
  }
  return r + "}";
}

void LayOut(benchmark::State& state, bool exportPdf) {
  const QByteArray body = LongBody(int(state.range(0)));
  for (auto _ : state) {
    TReport report;
    TReportPage& page = report.AddPage("Page1");
    page.AddBand(TBandKind::MasterData, "BndCuerpo", 1)
        .Add<TRichView>("RchCuerpo", QRectF(0, 0, page.PrintableWidth(), 1))
        .content = body;
    const TPreparedReport& prepared = report.Prepare();
    benchmark::DoNotOptimize(prepared.PageCount());
    if (exportPdf) benchmark::DoNotOptimize(ExportPdfBytes(prepared).size());
    state.counters["pages"] = prepared.PageCount();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));  // paragraphs per second
}

void BM_PrepareLongRichText(benchmark::State& state) { LayOut(state, false); }
void BM_PrepareAndExportLongRichText(benchmark::State& state) { LayOut(state, true); }

}  // namespace

BENCHMARK(BM_PrepareLongRichText)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareAndExportLongRichText)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
