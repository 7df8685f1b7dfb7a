#pragma once
// PDF documents of a run: the exporter's settings, the per-contract PDF's
// name and path, and the export of one contract's document, as the mail run
// does it for each contract and the command line for a folder of PDFs.
#include <QList>
#include <QString>
#include <functional>

#include "documents/ReportCatalogue.h"
#include "report/PdfExport.h"

namespace quelvo {
class TDtmNmRpcon;
}

namespace quelvo::documents {

// One contract of the selection, as the contract list holds it.
struct TContratoLote {
  double codEmpl = 0;
  QString nroCont;  // without the column's padding
};

// At most this many consecutive contracts are laid out through one PDF writer
// by GenerarPdfsContratos. Each batch embeds its fonts and encodes its
// pictures once; a batch's PDF is held in memory until it is split, its files
// one at a time (a 10,000-contract run in 15 workers peaks near 400 MB).
inline constexpr int kPdfPorLote = 64;

// The stored settings of the PDF exporter frxPDFExport1 that this engine
// has: PDF/A output, author "FastReport", subject "FastReport PDF export".
// The others (file cache, progress window, overwrite prompt, permissions,
// viewer preferences, outline and the like) have no counterpart here: the
// export never asks and never shows a window, and writes no outline.
report::TPdfExportOptions OpcionesExportadorPdf();

// "QNmRpcon_" + identification + "_" + contract number + ".pdf", with every
// character but letters, digits, "-", "_" and "." made "_", so that data
// never changes the path. The contract number loses its column padding.
QString NombrePdfContrato(const QString& identificacion, const QString& nroCont);
// The same name for the current contract of the contract list: the
// employee's identification without thousands separators (IdentEmpleado).
QString NombrePdfContrato(TDtmNmRpcon& dm);
// The local path of the current contract's PDF: the folder
// "Tmp/QNmRpcon/Cli/" under the suite's local folder (created when missing)
// and NombrePdfContrato(dm).
QString RutaPdfContrato(TDtmNmRpcon& dm);

// Prepares report for the contract on which the contract list stands and
// writes its pages whole to path as PDF (owner-only, it holds an employee's
// document). For the expiry-notice layout the notice table is narrowed to
// that contract meanwhile, so the PDF holds only its notices. Returns the
// number of pages. Errors of the preparation or the export reach the caller.
int ExportarPdfContrato(TDtmNmRpcon& dm, report::TReport& report, TReportId id, const QString& path);

// The contract list narrowed to one contract of the selection statement
// (AcotarAContrato), then ExportarPdfContrato into folder (empty: the
// per-contract PDF folder) under NombrePdfContrato. Returns the path. The
// caller sets the list back to the selection when its run ends.
QString GenerarPdfContrato(TDtmNmRpcon& dm, report::TReport& report, TReportId id, const QString& statement,
                           double codEmpl, const QString& nroCont, const QString& folder = QString());

// The PDFs of contratos, in their order, each made as GenerarPdfContrato
// makes it into folder (empty: the per-contract PDF folder), with the same
// pages, properties and name. The contracts go in as few batches of at most
// porLote consecutive contracts as they need, of even sizes; each batch is
// laid out through one PDF writer and then split into its files, so fonts
// and pictures are written once per batch (report/PdfBatch.h). written gets
// each contract's index in contratos and its path, in order, once its file
// lies whole in its place. stop, when given, is asked before each contract:
// once it answers true, the contracts not yet written are dropped. When a
// contract fails, the files of the contracts before it are written (and
// handed to written) before its error is raised. The files of a batch are
// synced to the disk together; without sincronizar they are left unsynced,
// for a caller that syncs them before it counts them as written.
void GenerarPdfsContratos(TDtmNmRpcon& dm, report::TReport& report, TReportId id, const QString& statement,
                          const QList<TContratoLote>& contratos, const QString& folder,
                          const std::function<void(int index, const QString& path)>& written,
                          const std::function<bool()>& stop = {}, int porLote = kPdfPorLote, bool sincronizar = true);

// What a source of contracts answers when it has no more, and when the
// batch has stopped.
inline constexpr int kSinMasContratos = -1;
inline constexpr int kContratosParados = -2;

// The same for the contracts of contratos that siguiente hands out, one index
// at a time: a batch is written once lleno says its count of contracts fills
// it, and when siguiente has no more (kSinMasContratos); once it answers
// kContratosParados, the contracts not yet written are dropped. Several
// callers can share one source, each laying out the contracts it is given.
void GenerarPdfsContratos(TDtmNmRpcon& dm, report::TReport& report, TReportId id, const QString& statement,
                          const QList<TContratoLote>& contratos, const std::function<int()>& siguiente,
                          const std::function<bool(int count)>& lleno, const QString& folder,
                          const std::function<void(int index, const QString& path)>& written, bool sincronizar = true);

}  // namespace quelvo::documents
