#include "documents/DocumentAssembly.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>

#include <cerrno>

#include "contracts/DNmRpcon.h"
#include "merge/MergeEngine.h"
#include "host/DCOMConnection.h"
#include "richtext/Pictures.h"
#include "richtext/RtfEscape.h"
#include "richtext/RtfNormalizer.h"
#include "util/FileTransfer.h"
#include "util/Paths.h"
#include "util/WholeFile.h"

namespace quelvo::documents {

namespace {

QString Folder(const QString& workFolder) {
  QString folder = workFolder.isEmpty() ? CarpetaTrabajoModulo() : workFolder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// Blanks and line breaks at both ends of the merged text.
QString TrimBody(const QString& body) {
  qsizetype from = 0, to = body.size();
  auto blank = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; };
  while (from < to && blank(body.at(from))) ++from;
  while (to > from && blank(body.at(to - 1))) --to;
  return body.mid(from, to - from);
}

// The work files of one pass, the work folder held for it, and their
// deletion when the assembly ends, whatever the outcome. Every run of the
// user shares the module's work folder and the files' names: two runs at
// once (the screen and nmrpcon, two nmrpcon) would write and read each
// other's files, one employee's body ending in another's document. So the
// pass holds the folder exclusively (an advisory lock of the folder itself)
// and a run that finds it held waits for its turn.
class TWorkFiles {
 public:
  explicit TWorkFiles(const QString& folder)
      : reporte(folder + kArchivoReporte), reporteAux(folder + kArchivoReporteAux), mFolder(HoldFolder(folder)) {}
  ~TWorkFiles() {
    QFile::remove(reporteAux);
    QFile::remove(reporte);
    if (mFolder >= 0) ::close(mFolder);  // closing releases the lock
  }
  TWorkFiles(const TWorkFiles&) = delete;
  TWorkFiles& operator=(const TWorkFiles&) = delete;
  const QString reporte;
  const QString reporteAux;

 private:
  // A folder that cannot be opened is not held: writing its files then
  // fails with its own message.
  static int HoldFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return fd;
  }
  const int mFolder;
};

// A work file lives only for the pass and is deleted after it, so it is not
// synced to the disk; it is owner-only, as it holds an employee's document,
// and a short write is an error.
void WriteWorkFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      file.write(bytes) != bytes.size() || !file.flush())
    throw EFileError(QStringLiteral("No se puede escribir el archivo %1: %2").arg(path, file.errorString()));
}

// The whole of a work file, read back in the same pass.
QByteArray ReadWorkFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("No se puede abrir el archivo %1: %2").arg(path, file.errorString()));
  return file.readAll();
}

// The body through the RTF normaliser, by the two work files.
QString PasoProcesador(const QString& body, const QString& folder) {
  // In a work folder that goes with its run the work files would be read by
  // this pass alone: the body goes through the normaliser in memory.
  if (InDiscardedWorkFolder(folder)) return QString::fromLatin1(richtext::NormalizeRtf(body.toUtf8()));
  TWorkFiles files(folder);
  WriteWorkFile(files.reporte, body.toUtf8());
  // The normaliser opens the first work file and saves the second, as the
  // word processor would; both are work files, so neither is synced.
  WriteWorkFile(files.reporteAux, richtext::NormalizeRtf(ReadWorkFile(files.reporte)));
  // The normaliser writes plain ASCII: every other character is escaped.
  return QString::fromLatin1(ReadWorkFile(files.reporteAux));
}

QString Text(SClientDataSet& ds, const char* field) {
  TField* f = ds.FieldByName(QString::fromLatin1(field));
  return f->IsNull() ? QString() : f->AsString().trimmed();
}

}  // namespace

bool TieneImagenes(TDtmNmRpcon& dm) {
  SClientDataSet& documento = *dm.CdsCuepoRpt;
  if (!documento.Active() || documento.IsEmpty()) return false;
  TField* logo = documento.FieldByName(QStringLiteral("RUT_LOGO"));
  return (!logo->IsNull() && !logo->AsBytes().isEmpty()) || !Text(documento, "RUT_ADIC").isEmpty() ||
         !Text(documento, "RUT_FIR1").isEmpty() || !Text(documento, "RUT_FIR2").isEmpty();
}

QString ConImagenes(TDtmNmRpcon& dm, QString body, const QString& workFolder) {
  SClientDataSet& plantilla = *dm.QryNmPacnt;
  SClientDataSet& documento = *dm.CdsCuepoRpt;
  for (const char* field : {"RUT_ADIC", "RUT_FIR1", "RUT_FIR2"}) {
    const QString marker = Text(plantilla, field);
    const QString local = Text(documento, field);
    if (marker.isEmpty() || local.isEmpty()) continue;
    // The merge writes a path into rich text escaped; a body merged before
    // that rule may still carry it as typed.
    richtext::ReplaceRTFStringWithJPGOrPNGImage(body, local, richtext::EscapeRtf(marker));
    richtext::ReplaceRTFStringWithJPGOrPNGImage(body, local, marker);
  }
  return PasoProcesador(body, Folder(workFolder));
}

void GenerarCuerpoRpt(TDtmNmRpcon& dm, const QString& workFolder) {
  SClientDataSet& documento = *dm.CdsCuepoRpt;
  const QString body =
      TrimBody(CuerpoReporte(dm, dm.QryNmPacnt->FieldByName(QStringLiteral("TEX_REPO"))->AsString()));
  documento.Edit();
  try {
    TField* cuerpo = documento.FieldByName(QStringLiteral("CUE_REPT"));
    cuerpo->SetAsString(body);
    if (TieneImagenes(dm)) cuerpo->SetAsString(ConImagenes(dm, body, workFolder));
    documento.Post();
  } catch (...) {
    documento.Cancel();
    throw;
  }
}

void InstalarGenerarCuerpoRpt(TDtmNmRpcon& dm, const QString& workFolder) {
  dm.GenerarCuerpoRpt = [workFolder](TDtmNmRpcon& m) { GenerarCuerpoRpt(m, workFolder); };
}

QString RecibeArchivo(TDtmNmRpcon& dm, const QString& gStNomArchivo, const QString& workFolder) {
  SDCOMConnection* connection = dm.Connection();
  const richtext::TBajarArchivo bajar = [connection](const QString& server, const QString& local, QString& error) {
    return BajarArchivo(server, local, *connection->Server(), error);
  };
  return richtext::RecibeArchivo(gStNomArchivo, bajar, workFolder.isEmpty() ? QString() : Folder(workFolder));
}

}  // namespace quelvo::documents
