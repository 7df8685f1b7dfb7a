// nmrpcon rtf: support staff check that a rich-text template reads and
// renders before it goes to a run.
//   rtf normalize IN.rtf OUT.rtf   the word-processor pass on a file
//   rtf pdf IN.rtf OUT.pdf [--margins L,R,T,B]   letter pages, margins in millimetres
#include <QFileInfo>

#include "Commands.h"
#include "report/PdfExport.h"
#include "report/Report.h"
#include "util/BoundedRead.h"
#include "util/WholeFile.h"

#include "richtext/RtfNormalizer.h"

namespace {

// The largest document these commands read: templates with their pictures
// are a few megabytes.
constexpr qint64 kMaxInputBytes = qint64(64) << 20;

// Only a regular file within the bound is read: a device such as /dev/zero
// would be read until memory runs out, and a named pipe would wait forever.
QByteArray ReadInput(const QString& path) { return quelvo::ReadRegularFile(path, kMaxInputBytes); }

// The old file stays whole if writing fails (a full disk included).
void WriteOutput(const QString& path, const QByteArray& bytes) { quelvo::WriteFileWhole(path, bytes); }

// Four margins in millimetres, "L,R,T,B".
QList<double> ParseMargins(const QString& text) {
  const QStringList parts = text.split(',');
  QList<double> values;
  for (const QString& p : parts) {
    bool ok = false;
    const double v = p.trimmed().toDouble(&ok);
    if (!ok || v < 0 || v > 100) {
      values.clear();
      break;
    }
    values << v;
  }
  if (values.size() != 4)
    throw nmrpcon::UsageError(
        QStringLiteral("Márgenes inválidos: \"%1\". Se esperan cuatro valores en milímetros: izquierdo,derecho,superior,inferior")
            .arg(text)
            .toStdString());
  return values;
}

int Normalize(const nmrpcon::Args& args) {
  if (args.positional.size() != 3) throw nmrpcon::UsageError("Faltan los archivos de entrada y de salida");
  const QByteArray in = ReadInput(args.positional[1]);
  const QByteArray out = quelvo::richtext::NormalizeRtf(in);
  WriteOutput(args.positional[2], out);
  nmrpcon::PrintLine(QStringLiteral("Documento normalizado: %1").arg(args.positional[2]));
  return 0;
}

int Pdf(const nmrpcon::Args& args) {
  using namespace quelvo::report;
  if (args.positional.size() != 3) throw nmrpcon::UsageError("Faltan los archivos de entrada y de salida");
  const QList<double> m = ParseMargins(args.Option("margins", "20,20,20,20"));
  const QByteArray rtf = ReadInput(args.positional[1]);
  if (!rtf.trimmed().startsWith("{\\rtf"))
    throw std::runtime_error(QStringLiteral("El archivo \"%1\" no es un documento RTF").arg(args.positional[1]).toStdString());

  TReport report;
  report.name = QFileInfo(args.positional[1]).completeBaseName();
  TReportPage& page = report.AddPage("Page1");
  page.leftMargin = m[0];
  page.rightMargin = m[1];
  page.topMargin = m[2];
  page.bottomMargin = m[3];
  if (page.PrintableWidth() < 10 || page.PrintableHeight() < 10)
    throw nmrpcon::UsageError("Los márgenes no dejan espacio en la página");
  TBand& body = page.AddBand(TBandKind::MasterData, "BndCuerpo", 1);
  auto& rich = body.Add<TRichView>("RchCuerpo", QRectF(0, 0, page.PrintableWidth(), 1));
  rich.content = rtf;
  const TPreparedReport& prepared = report.Prepare();
  ExportPdf(prepared, args.positional[2]);
  nmrpcon::PrintLine(QStringLiteral("PDF generado: %1 (%2 páginas)").arg(args.positional[2]).arg(prepared.PageCount()));
  return 0;
}

int RunRtf(const QStringList& raw) {
  const nmrpcon::Args args = nmrpcon::ParseArgs(raw, {"margins"}, {});
  const QString action = args.positional.value(0);
  if (action == "normalize") return Normalize(args);
  if (action == "pdf") return Pdf(args);
  throw nmrpcon::UsageError(action.isEmpty() ? "Falta la acción: normalize o pdf"
                                             : QStringLiteral("Acción desconocida: %1").arg(action).toStdString());
}

}  // namespace

NMRPCON_COMMAND("rtf", "rtf normalize IN.rtf OUT.rtf | rtf pdf IN.rtf OUT.pdf [--margins L,R,T,B]", RunRtf);
