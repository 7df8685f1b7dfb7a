#include "documents/PdfDocuments.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>

#include "contracts/DNmRpcon.h"
#include "merge/MergeEngine.h"
#include "documents/ContractSelection.h"
#include "documents/ReportRun.h"
#include "report/KeptShapes.h"
#include "report/PdfBatch.h"
#include "report/Report.h"
#include "report/ReportCommon.h"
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

namespace {

// Prepares report for the contract on which the contract list stands; for
// the expiry-notice layout the notice table is narrowed to that contract
// meanwhile. The pages are the report's until its next preparation.
const report::TPreparedReport& PrepararContrato(TDtmNmRpcon& dm, report::TReport& report, TReportId id) {
  // One visit to the contract: its body's merge and its salary text's read
  // its data once.
  const TContractVisit visit(dm);
  std::optional<TAvisosDeContrato> avisos;
  if (id == TReportId::Vencimiento)
    avisos.emplace(*dm.CdsCuepoRpt2, dm.QryNmRpcon->FieldByName(QStringLiteral("COD_EMPL"))->AsFloat(),
                   CurrentContract(dm));
  return report.Prepare();
}

// The contract list narrowed to one contract of statement; returns the path
// of its PDF in folder (empty: the per-contract PDF folder).
QString ListaEnContrato(TDtmNmRpcon& dm, const QString& statement, double codEmpl, const QString& nroCont,
                        const QString& folder) {
  SClientDataSet& lista = *dm.QryNmRpcon;
  lista.Close();
  AcotarAContrato(lista, statement, codEmpl, nroCont);
  {
    // The preparation's first move loads the contract and builds its body:
    // loading it on opening as well would only be thrown away. The file's
    // name needs only the list's own row.
    const TSinCargaDeContrato sinCarga(dm);
    lista.Open();
  }
  if (lista.IsEmpty())
    throw EReportRunError(QStringLiteral("El contrato %1 del empleado %2 no está en la selección.")
                              .arg(Unpadded(nroCont), LiteralEntero(codEmpl)));
  if (folder.isEmpty()) return RutaPdfContrato(dm);
  QString path = folder;
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path + NombrePdfContrato(dm);
}

}  // namespace

int ExportarPdfContrato(TDtmNmRpcon& dm, report::TReport& report, TReportId id, const QString& path) {
  const report::TPreparedReport& prepared = PrepararContrato(dm, report, id);
  WriteFileWhole(path, report::ExportPdfBytes(prepared, OpcionesExportadorPdf()), 0600);
  return prepared.PageCount();
}

QString GenerarPdfContrato(TDtmNmRpcon& dm, report::TReport& report, TReportId id, const QString& statement,
                           double codEmpl, const QString& nroCont, const QString& folder) {
  const QString path = ListaEnContrato(dm, statement, codEmpl, nroCont, folder);
  ExportarPdfContrato(dm, report, id, path);
  return path;
}

void GenerarPdfsContratos(TDtmNmRpcon& dm, report::TReport& report, TReportId id, const QString& statement,
                          const QList<TContratoLote>& contratos, const QString& folder,
                          const std::function<void(int index, const QString& path)>& written,
                          const std::function<bool()>& stop, int porLote, bool sincronizar) {
  // As few batches as porLote allows, of even sizes: a short last batch
  // would pay for a whole batch's fonts and pictures.
  const int total = int(contratos.size());
  const int tope = std::max(1, porLote);
  const int lotes = std::max(1, (total + tope - 1) / tope);
  int siguiente = 0;
  GenerarPdfsContratos(
      dm, report, id, statement, contratos,
      [&] {
        if (stop && stop()) return kContratosParados;
        return siguiente < total ? siguiente++ : kSinMasContratos;
      },
      [porEste = std::max(1, (total + lotes - 1) / lotes)](int count) { return count >= porEste; },
      folder, written, sincronizar);
}

void GenerarPdfsContratos(TDtmNmRpcon& dm, report::TReport& report, TReportId id, const QString& statement,
                          const QList<TContratoLote>& contratos, const std::function<int()>& siguiente,
                          const std::function<bool(int count)>& lleno, const QString& folder,
                          const std::function<void(int index, const QString& path)>& written, bool sincronizar) {
  // The contracts' documents repeat the same paragraphs and labels: each run
  // of text is shaped once for all of them.
  const report::TKeptShapes shapes;
  report::TPdfBatch lote;
  QList<std::pair<int, QString>> pendientes;  // the batch's contracts: index and path
  auto escribir = [&] {
    const QList<std::pair<int, QString>> contratosLote = std::exchange(pendientes, {});
    if (contratosLote.isEmpty()) {
      lote.Finish([](qsizetype, QByteArray) {});
      return;
    }
    // The batch's files, all in one folder (folder, or else the per-contract
    // PDF folder), are synced to the disk together; each is written as the
    // split makes it.
    TFilesWhole files(
        QFileInfo(contratosLote.front().second).absolutePath(), 0600,
        [&](qsizetype j, const QString&) { written(contratosLote[j].first, contratosLote[j].second); }, sincronizar);
    auto noUnoPorContrato = [] {
      return report::ReportError(QStringLiteral("El lote PDF no dio un archivo por contrato."));
    };
    qsizetype given = 0;
    try {
      // The files come in the contracts' order.
      lote.Finish([&](qsizetype, QByteArray file) {
        if (given >= contratosLote.size()) throw noUnoPorContrato();
        files.Write(QFileInfo(contratosLote[given++].second).fileName(), file);
      });
    } catch (...) {
      // The files written before the error are put in place all the same.
      files.PlaceAfterError();
      throw;
    }
    if (given != contratosLote.size()) throw noUnoPorContrato();
    files.Place();
  };
  int i = siguiente();
  for (; i >= 0; i = siguiente()) {
    try {
      const QString path = ListaEnContrato(dm, statement, contratos[i].codEmpl, contratos[i].nroCont, folder);
      lote.Add(PrepararContrato(dm, report, id), OpcionesExportadorPdf());
      pendientes.append({i, path});
    } catch (...) {
      // The contracts before this one are written first; an error of
      // theirs comes before this one's.
      escribir();
      throw;
    }
    if (lleno(int(lote.Count()))) escribir();
  }
  if (i != kContratosParados) escribir();
}

}  // namespace quelvo::documents
