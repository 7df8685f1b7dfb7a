// A batch run on several cores: workers that are runs of their own, and the
// hand-over of what they make in the contracts' order.
#include "documents/ReportRunJobs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <mutex>
#include <thread>
#include <utility>

#include "contracts/DNmRpcon.h"
#include "documents/ContractSelection.h"
#include "documents/PdfDocuments.h"
#include "host/DCOMConnection.h"
#include "report/FontMatches.h"
#include "report/LockWaits.h"
#include "report/Report.h"
#include "util/Errors.h"
#include "util/FreedMemory.h"
#include "util/Paths.h"
#include "util/WholeFile.h"
#include "util/RunContext.h"

namespace quelvo::documents {

namespace {

QString Unpadded(QString t) {
  while (!t.isEmpty() && t.back() == QLatin1Char(' ')) t.chop(1);
  return t;
}

// Removes the empty folders in folder, and folder: false when one of them
// is not empty (or cannot be removed). Faster than the removal of a folder
// tree, which looks at every entry before removing it.
bool RemoveEmptyFolders(const QString& folder) {
  for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
    if (::rmdir(QFile::encodeName(folder + QLatin1Char('/') + name).constData()) != 0) return false;
  return ::rmdir(QFile::encodeName(folder).constData()) == 0;
}

}  // namespace

int TamanoLote(int porLote, qint64 quedan, int workers) {
  // A batch ends when it holds a worker's share of what is still to hand
  // out: workers in step then take half of what is left in each round of
  // batches, each round half as large as the one before, and the disk takes
  // one round's files while the next is made.
  const qint64 share = (std::max<qint64>(quedan, 0) + workers - 1) / std::max(workers, 1);
  return int(std::min<qint64>(porLote, std::max<qint64>(kLoteMinimo, share)));
}

int TamanoPrimerLote(int porLote, int worker, int workers) {
  if (workers <= 1) return porLote;
  const int size = int(qint64(porLote) * (workers + worker) / (2 * workers));
  return std::min(porLote, std::max(kLoteMinimo, size));
}

QList<TContratoLote> ContratosDeLista(TDtmNmRpcon& dm) {
  // Walking the list only to read its keys: no contract's document is built,
  // and the contracts' detail queries, which the list opens as it moves, are
  // opened once, for the contract the walk ends on.
  const TSinCuerpo sinCuerpo(dm);
  SClientDataSet& lista = *dm.QryNmRpcon;
  QList<TContratoLote> contratos;
  {
    const TSinCargaDeContrato sinCarga(dm);
    for (lista.First(); !lista.Eof(); lista.Next())
      contratos << TContratoLote{lista.FieldByName(QStringLiteral("COD_EMPL"))->AsFloat(),
                                 Unpadded(lista.FieldByName(QStringLiteral("NRO_CONT"))->AsString())};
  }
  if (lista.AfterScroll && !lista.IsEmpty()) lista.AfterScroll(lista);
  return contratos;
}

QString SentenciaLote(const QString& statement, const QList<TContratoLote>& contratos) {
  QStringList pairs;
  for (const TContratoLote& c : contratos)
    pairs << QStringLiteral("(C.COD_EMPL = %1 AND C.NRO_CONT = %2)").arg(LiteralEntero(c.codEmpl), LiteralTexto(c.nroCont));
  QString text = statement;
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  return text + QStringLiteral("AND (") + pairs.join(QStringLiteral("\n  OR ")) + QStringLiteral(")\n");
}

struct TReportRunJobs::TPieza {
  QString path;
  QString name;
  QString body;
  std::exception_ptr error;
};

TReportRunJobs::TReportRunJobs(const TReportRunInputs& inputs, const TReportRun& prepared, int jobs)
    : mInputs(inputs), mJobs(qMax(1, jobs)), mPorPartes(prepared.ReportId() == TReportId::Vencimiento) {
  const TDtmNmRpcon& dm = prepared.DataModule();
  mFecevec = dm.gStfecevec;
  mFecrvec = dm.gStfecrvec;
  // The addressee was asked once, for the whole run.
  mInputs.askAddressee = nullptr;
  mInputs.addressee = dm.gStDestinatario;
}

void TReportRunJobs::Correr(const QList<TContratoLote>& contratos, const TTrabajo& work,
                            const std::function<void(int first, QList<TPieza>& pieces)>& take) {
  const int n = int(contratos.size());
  if (n == 0) return;
  const int workers = qMin(mJobs, n);
  // A worker's batches hold about its share of the contracts (its part), in as few
  // batches as the batch size allows, of even sizes.
  const int share = (n + workers - 1) / workers;
  const int lotes = (share + kPdfPorLote - 1) / kPdfPorLote;
  const int porLote = (share + lotes - 1) / lotes;

  // The work files of each worker lie in a folder of their own, gone with the batch.
  QTemporaryDir trabajo(CarpetaTrabajoModulo() + QStringLiteral("lote-XXXXXX"));
  if (!trabajo.isValid()) throw EFileError(QStringLiteral("No se puede crear la carpeta de trabajo del lote"));

  std::mutex mutex;
  std::condition_variable arrived;
  std::map<int, TPieza> ready;
  std::atomic<bool> stop{false};
  // The workers take the contracts one at a time, in order, as each is free
  // for the next: a worker slowed by the machine makes fewer, instead of
  // making the whole batch wait for its equal share. Contracts from tope on
  // are not handed out: one before them failed.
  std::atomic<int> cursor{0};
  std::atomic<int> tope{n};
  auto siguiente = [&]() -> int {
    if (stop) return kContratosParados;
    const int i = cursor.fetch_add(1);
    return i < tope.load() ? i : kSinMasContratos;
  };
  // A batch is written once it holds its size (TamanoLote), the first of
  // each worker at its own (TamanoPrimerLote).
  auto lleno = [&](int count) { return count >= TamanoLote(porLote, qint64(n) - cursor.load(), workers); };
  // Each worker's context is a copy of the caller's (taken here, where the
  // caller's is the active one), copied again in the worker so that what the
  // worker makes in it (its server) is released in the worker's thread.
  std::vector<std::unique_ptr<TRunContext>> contexts;
  for (int p = 0; p < workers; ++p) {
    auto context = std::make_unique<TRunContext>(TRunContext::Active());
    context->company = mInputs.company;
    context->workFolder = trabajo.path() + QStringLiteral("/%1/").arg(p);
    context->workFolderDiscarded = true;
    contexts.push_back(std::move(context));
  }

  // The expiry notices of a run are prepared with it for every contract of
  // its list: there each worker has a fixed part of the contracts,
  // consecutive ones, and its list is that part.
  const bool porPartes = mPorPartes;

  auto worker = [&](int p) {
    // The contracts handed to this worker and not yet handed over.
    std::set<int> taken;
    const int desde = int(qint64(p) * n / workers), hasta = int(qint64(p + 1) * n / workers);
    int siguienteDeParte = desde;
    auto fuente = [&]() -> int {
      if (!porPartes) return siguiente();
      if (stop) return kContratosParados;
      return siguienteDeParte < hasta ? siguienteDeParte++ : kSinMasContratos;
    };
    auto entregar = [&](int index, TPieza piece) {
      taken.erase(index);
      std::lock_guard<std::mutex> lock(mutex);
      ready.emplace(index, std::move(piece));
      arrived.notify_all();
    };
    auto tomar = [&]() -> int {
      const int i = fuente();
      if (i >= 0) taken.insert(i);
      return i;
    };
    const int first = tomar();
    if (first < 0) return;
    TRunContext own(*contexts[size_t(p)]);
    TRunScope scope(own);
    // The worker's work files go when it ends, beside the other workers'
    // going: left to the end of the run, they were removed one worker after
    // another while every core waited.
    struct TRemoveWorkFolder {
      const QString& folder;
      ~TRemoveWorkFolder() { QDir(folder).removeRecursively(); }
    } const removeWorkFolder{contexts[size_t(p)]->workFolder};
    try {
      SDCOMConnection connection;
      TDtmNmRpcon dm(&connection);
      TReportRun run(dm);
      TReportRunInputs inputs = mInputs;
      // The worker's list: its part, or else its first contract.
      inputs.contractStatement =
          SentenciaLote(mInputs.contractStatement, porPartes ? contratos.mid(desde, hasta - desde) : QList{contratos[first]});
      inputs.workFolder = contexts[size_t(p)]->workFolder;
      report::TReport& report = run.Preparar(inputs);
      // Values of the whole selection, not of this worker's contracts.
      dm.gStfecevec = mFecevec;
      dm.gStfecrvec = mFecrvec;
      // Each contract is narrowed from the whole selection's statement, one
      // statement text for every contract of the batch, parsed and kept once.
      bool firstGiven = false;
      work(dm, run, report, mInputs.contractStatement, p,
           [&]() -> int {
             if (!std::exchange(firstGiven, true)) return first;
             return tomar();
           },
           [&, primero = TamanoPrimerLote(porLote, p, workers)](int count) mutable {
             if (primero == 0) return lleno(count);
             if (count < primero) return false;
             primero = 0;
             return true;
           },
           entregar);
    } catch (...) {
      // The error goes with the first contract of this worker not handed
      // over, so that it is raised in the contracts' order; no contract
      // after it is handed out any more.
      int at = taken.empty() ? tomar() : *taken.begin();
      if (at < 0) return;  // every contract was handed out, none is left to fail
      for (int t = tope.load(); at < t && !tope.compare_exchange_weak(t, at);) {
      }
      TPieza failed;
      failed.error = std::current_exception();
      entregar(at, std::move(failed));
    }
  };

  // The workers make the same fonts: fontconfig works each one out once.
  const report::TSharedFontMatches fontMatches;
  // ... and take Qt's font locks from one another without sleeping on them.
  const report::TBriefLockWaits lockWaits;
  // Each document frees what the next one takes again.
  const TKeepFreedMemory keepFreed;
  std::vector<std::thread> threads;
  auto joinAll = [&] {
    for (std::thread& t : threads)
      if (t.joinable()) t.join();
  };
  try {
    for (int p = 0; p < workers; ++p) threads.emplace_back(worker, p);
    for (int index = 0; index < n;) {
      // The pieces that lie ready from index on are taken together.
      QList<TPieza> pieces;
      {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait(lock, [&] { return ready.count(index) > 0; });
        for (auto it = ready.find(index); it != ready.end() && it->first == index + pieces.size(); it = ready.erase(it))
          pieces << std::move(it->second);
      }
      const auto failed = std::find_if(pieces.begin(), pieces.end(), [](const TPieza& p) { return bool(p.error); });
      if (failed != pieces.end()) {
        // The pieces before a failed one are taken before its error is raised.
        const std::exception_ptr error = failed->error;
        pieces.erase(failed, pieces.end());
        if (!pieces.isEmpty()) take(index, pieces);
        std::rethrow_exception(error);
      }
      take(index, pieces);
      index += int(pieces.size());
    }
  } catch (...) {
    stop = true;
    joinAll();
    throw;
  }
  joinAll();
}

void TReportRunJobs::PdfPorContrato(const QList<TContratoLote>& contratos, const QString& folder,
                                    const std::function<void(const QString& path)>& written) {
  QString target = folder;
  if (!target.endsWith(QLatin1Char('/'))) target += QLatin1Char('/');
  // Each PDF is written whole beside its final place, then renamed into it in
  // the contracts' order.
  QTemporaryDir staging(target + QStringLiteral(".nmrpcon-XXXXXX"));
  if (!staging.isValid()) throw EFileError(QStringLiteral("No se puede escribir en la carpeta \"%1\"").arg(folder));
  const QString stagingFolder = staging.path() + QLatin1Char('/');
  Correr(
      contratos,
      [&](TDtmNmRpcon& dm, TReportRun& run, report::TReport& report, const QString& statement, int worker,
          const std::function<int()>& siguiente, const std::function<bool(int)>& lleno, const TEntrega& give) {
        // Each worker stages in a folder of its own: files made side by side
        // in one folder would queue every worker on that folder's lock.
        const QString own = stagingFolder + QString::number(worker) + QLatin1Char('/');
        if (!QDir().mkpath(own)) throw EFileError(QStringLiteral("No se puede escribir en la carpeta \"%1\"").arg(folder));
        // The files are staged unsynced: the caller's thread syncs them, so
        // that no worker waits for the disk.
        GenerarPdfsContratos(
            dm, report, run.ReportId(), statement, contratos, siguiente, lleno, own,
            [&](int index, const QString& path) {
              TPieza piece;
              piece.path = path;
              give(index, std::move(piece));
            },
            false);
      },
      [&](int, QList<TPieza>& pieces) {
        // The staged files ready are synced to the disk together, then renamed
        // into place in order, and their names synced, before they count as
        // written: a crash never leaves a file in place that is not whole.
        SyncFileSystem(stagingFolder, pieces.front().path);
        QStringList paths;
        QString failed;
        int error = 0;
        for (const TPieza& piece : pieces) {
          const QString path = target + QFileInfo(piece.path).fileName();
          if (std::rename(QFile::encodeName(piece.path).constData(), QFile::encodeName(path).constData()) != 0) {
            error = errno;
            failed = path;
            break;
          }
          paths << path;
        }
        if (!paths.isEmpty()) SyncFileSystem(target, paths.back());
        for (const QString& path : paths) written(path);
        if (error) throw EFileError(QStringLiteral("No se puede escribir el archivo \"%1\": %2").arg(failed, SystemErrorText(error)));
      });
  // Every staged file is in place: the staging folders are empty.
  if (RemoveEmptyFolders(staging.path())) staging.setAutoRemove(false);
}

void TReportRunJobs::CuerpoPorContrato(const QList<TContratoLote>& contratos,
                                       const std::function<void(int index, const QString& name, const QString& body)>& body) {
  Correr(
      contratos,
      [&](TDtmNmRpcon& dm, TReportRun&, report::TReport&, const QString& statement, int,
          const std::function<int()>& siguiente, const std::function<bool(int)>&, const TEntrega& give) {
        SClientDataSet& lista = *dm.QryNmRpcon;
        for (int i = siguiente(); i >= 0; i = siguiente()) {
          // The run being active, the contract's document is built as the list stands on it.
          lista.Close();
          AcotarAContrato(lista, statement, contratos[i].codEmpl, contratos[i].nroCont);
          lista.Open();
          TPieza piece;
          piece.name = NombrePdfContrato(dm);
          piece.name.chop(4);
          piece.body = dm.CdsCuepoRpt->FieldByName(QStringLiteral("CUE_REPT"))->AsString();
          give(i, std::move(piece));
        }
      },
      [&](int first, QList<TPieza>& pieces) {
        for (qsizetype k = 0; k < pieces.size(); ++k) body(first + int(k), pieces[k].name, pieces[k].body);
      });
}

}  // namespace quelvo::documents
