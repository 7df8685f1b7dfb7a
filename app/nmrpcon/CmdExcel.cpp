// nmrpcon excel: the spreadsheet import of the process screen on its own,
// and the spreadsheet loader the command line's merges use in the screen's
// place.
#include <QFile>
#include <QTextStream>

#include "Commands.h"
#include "merge/MergeStepsRecords.h"
#include "screen/ExcelImport.h"

namespace {

// The command line stands in for the process screen: "<<tablaag>>" in a
// merge reads the document row's spreadsheet through the same import.
const bool kLoaderInstalled = [] {
  quelvo::merge::SetCargueExcel([](const QString& path) {
    quelvo::TExcelImport import;
    return import.CargueExcel(path);
  });
  return true;
}();

int Excel(const QStringList& raw) {
  const nmrpcon::Args args = nmrpcon::ParseArgs(raw, {}, {"conexion", "rtf"});
  if (args.positional.size() != 1) throw nmrpcon::UsageError("Indique el archivo de Excel.");
  const QString path = args.positional.first();
  quelvo::TExcelImport import;
  QString table;
  try {
    table = import.CargueExcel(path);
  } catch (const quelvo::EExcelImportError& e) {
    QString message = e.Message();
    if (!e.Detail().isEmpty() && !message.contains(e.Detail())) message += QStringLiteral(" (") + e.Detail() + ')';
    throw std::runtime_error(message.toStdString());
  }
  if (args.Has("conexion")) {
    nmrpcon::PrintLine(import.ConnectionString());
    nmrpcon::PrintLine(import.DataSetConnectionString());
    nmrpcon::PrintLine(import.SQL());
  }
  // --rtf: a whole document that a word processor opens, for a look at the table.
  nmrpcon::PrintLine(args.Has("rtf") ? QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard ") + table +
                                           QStringLiteral("\\pard\\par}")
                                     : table);
  return 0;
}

}  // namespace

NMRPCON_COMMAND("excel", "excel ARCHIVO [--conexion] [--rtf]   primera hoja del libro como tabla RTF", Excel);
