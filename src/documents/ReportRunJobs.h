#pragma once
// A batch run on several cores: the contracts of a prepared run split among
// workers that make one document each (a PDF, an assembled body). Each
// worker is a run of its own in its own thread (util/RunContext.h): its own
// connection and server, data module, layouts, company, clock and work
// folder. What the workers make is handed back on the calling thread in the
// contracts' order, so a batch of N workers writes the same files in the
// same order, and reports the same progress, as one worker.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

#include "documents/PdfDocuments.h"
#include "documents/ReportRun.h"

namespace quelvo::documents {

// The contract list of a data module, in its order (the list is left on its
// last row, with that contract's detail queries open).
QList<TContratoLote> ContratosDeLista(TDtmNmRpcon& dm);

// The selection narrowed to some of its contracts, each matched by employee
// and contract number.
QString SentenciaLote(const QString& statement, const QList<TContratoLote>& contratos);

// The batch sizes of a parallel PDF run. porLote is a worker's usual batch
// size. The workers' last batches end together, and their files are what
// the disk still has to take when the run ends: a batch is written at its
// usual size while many contracts remain to be handed out (quedan, among
// workers), at a size that shrinks with them towards the end, never below
// kLoteMinimo (a batch's fonts cost about as much as its first document),
// and never above porLote.
inline constexpr int kLoteMinimo = 4;
int TamanoLote(int porLote, qint64 quedan, int workers);
// A worker's first batch: the workers start together, and batches of one
// size would end together, every worker's files going to the disk at once
// and the workers writing them waiting for it; so the first batches range
// from half the usual size (worker 0) to nearly all of it; a lone
// worker's is of the usual size.
int TamanoPrimerLote(int porLote, int worker, int workers);

class TReportRunJobs {
 public:
  // inputs: the run's inputs, contractStatement the whole selection. prepared:
  // the calling thread's run on that selection, whose run-wide values (the
  // notices' default dates) the workers take over. jobs: the number of
  // workers, at least 1; never more than there are contracts.
  TReportRunJobs(const TReportRunInputs& inputs, const TReportRun& prepared, int jobs);

  // One PDF per contract in folder, named as the mail run names them; each
  // worker makes its contracts' PDFs in batches (GenerarPdfsContratos). Each
  // is handed to written (on the calling thread, in the contracts' order)
  // once it lies in folder whole.
  void PdfPorContrato(const QList<TContratoLote>& contratos, const QString& folder,
                      const std::function<void(const QString& path)>& written);
  // Each contract's assembled body: its index in contratos, its file name
  // ("QNmRpcon_..." without ".pdf") and its text, handed over in the
  // contracts' order.
  void CuerpoPorContrato(const QList<TContratoLote>& contratos,
                         const std::function<void(int index, const QString& name, const QString& body)>& body);
  int Jobs() const { return mJobs; }

 private:
  struct TPieza;
  using TEntrega = std::function<void(int index, TPieza piece)>;
  // A worker's share: worker is its number; siguiente hands it the index in
  // contratos of each contract it is to make, one at a time (-1: no more,
  // -2: the batch has stopped), lleno whether its PDF batch of that many
  // contracts is to be written; each piece is handed to give once made.
  using TTrabajo = std::function<void(TDtmNmRpcon& dm, TReportRun& run, report::TReport& report, const QString& statement,
                                      int worker, const std::function<int()>& siguiente,
                                      const std::function<bool(int count)>& lleno, const TEntrega& give)>;
  // The contracts are handed out to the workers one at a time, in order, as
  // each is free for the next, and each worker prepares its run on its first
  // contract; or, for a run that prepares every contract of its list (the
  // expiry notices), each worker prepares its run on a fixed part of them,
  // consecutive ones. Each makes its pieces by work. The pieces are handed to take on
  // this thread in the contracts' order, those that lie ready together
  // (first: the index of the first of them). The first failure in that
  // order stops the workers and is raised here, after the pieces before it
  // were taken.
  void Correr(const QList<TContratoLote>& contratos, const TTrabajo& work,
              const std::function<void(int first, QList<TPieza>& pieces)>& take);

  TReportRunInputs mInputs;
  QString mFecevec, mFecrvec;
  int mJobs;
  bool mPorPartes;  // each worker makes a fixed part of the contracts
};

}  // namespace quelvo::documents
