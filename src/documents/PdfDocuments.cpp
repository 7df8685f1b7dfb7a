#include "documents/PdfDocuments.h"

#include "contracts/DNmRpcon.h"
#include "merge/MergeEngine.h"
#include "documents/ContractSelection.h"
#include "documents/ReportRun.h"
#include "report/Report.h"
#include "util/Paths.h"
#include "util/WholeFile.h"

namespace quelvo::documents {

namespace {

QString Unpadded(QString t) {
  while (!t.isEmpty() && t.back() == QLatin1Char(' ')) t.chop(1);
  return t;
}

QString CurrentContract(TDtmNmRpcon& dm) {
  TField* f = dm.QryNmRpcon->FieldByName(QStringLiteral("NRO_CONT"));
  return f->IsNull() ? QString() : Unpadded(f->AsString());
}

// Narrows the notice table to one contract while it lives.
class TAvisosDeContrato {
 public:
  TAvisosDeContrato(SClientDataSet& table, double codEmpl, const QString& nroCont) : mTable(table) {
    mTable.SetFiltered(false);
    mTable.SetFilter(FiltroAviso(codEmpl, nroCont));
    mTable.SetFiltered(true);
  }
  ~TAvisosDeContrato() { mTable.SetFiltered(false); }
  TAvisosDeContrato(const TAvisosDeContrato&) = delete;
  TAvisosDeContrato& operator=(const TAvisosDeContrato&) = delete;

 private:
  SClientDataSet& mTable;
};

}  // namespace

report::TPdfExportOptions OpcionesExportadorPdf() {
  report::TPdfExportOptions options;
  options.author = QStringLiteral("FastReport");
  options.subject = QStringLiteral("FastReport PDF export");
  return options;
}

QString NombrePdfContrato(const QString& identificacion, const QString& nroCont) {
  return NombreArchivoSeguro(QStringLiteral("QNmRpcon_") + identificacion + QLatin1Char('_') + Unpadded(nroCont) +
                             QStringLiteral(".pdf"));
}

QString NombrePdfContrato(TDtmNmRpcon& dm) { return NombrePdfContrato(IdentEmpleado(dm, false), CurrentContract(dm)); }

QString RutaPdfContrato(TDtmNmRpcon& dm) {
  const QString prefix = RutaDatosLocales(QStringLiteral("\\Pentavox\\Quelvo\\Tmp\\QNmRpcon\\Cli\\QNmRpcon_"), true);
  // The prefix's folder, then the whole safe name (which starts with the prefix's own file part).
  return prefix.left(prefix.lastIndexOf(QLatin1Char('/')) + 1) + NombrePdfContrato(dm);
}

int ExportarPdfContrato(TDtmNmRpcon& dm, report::TReport& report, TReportId id, const QString& path) {
  std::optional<TAvisosDeContrato> avisos;
  if (id == TReportId::Vencimiento)
    avisos.emplace(*dm.CdsCuepoRpt2, dm.QryNmRpcon->FieldByName(QStringLiteral("COD_EMPL"))->AsFloat(),
                   CurrentContract(dm));
  const report::TPreparedReport& prepared = report.Prepare();
  WriteFileWhole(path, report::ExportPdfBytes(prepared, OpcionesExportadorPdf()), 0600);
  return prepared.PageCount();
}

QString GenerarPdfContrato(TDtmNmRpcon& dm, report::TReport& report, TReportId id, const QString& statement,
                           double codEmpl, const QString& nroCont, const QString& folder) {
  SClientDataSet& lista = *dm.QryNmRpcon;
  lista.Close();
  lista.SetCommandText(SentenciaContrato(statement, codEmpl, nroCont));
  {
    // The preparation's first move loads the contract again and builds its
    // body: building it on opening as well would only be thrown away.
    const bool active = dm.gBoEjecutandoPlantilla;
    dm.gBoEjecutandoPlantilla = false;
    try {
      lista.Open();
    } catch (...) {
      dm.gBoEjecutandoPlantilla = active;
      throw;
    }
    dm.gBoEjecutandoPlantilla = active;
  }
  if (lista.IsEmpty())
    throw EReportRunError(QStringLiteral("El contrato %1 del empleado %2 no está en la selección.")
                              .arg(Unpadded(nroCont), LiteralEntero(codEmpl)));
  QString path;
  if (folder.isEmpty()) {
    path = RutaPdfContrato(dm);
  } else {
    path = folder;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    path += NombrePdfContrato(dm);
  }
  ExportarPdfContrato(dm, report, id, path);
  return path;
}

}  // namespace quelvo::documents
