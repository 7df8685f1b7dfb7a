#pragma once
// The process error log of the general library: what went wrong while a
// process ran, kept for the user's error report and for the administrator.
//
//  - the database error log: one GN_DLOGE row per company, run, user,
//    program and thread, whose text grows with every message, under a
//    GN_LOGPR header row of the run; written directly (each message at once)
//    or through a buffer of up to 50 rows. The log reaches the database
//    through the application server (the module has no database connection
//    of its own);
//  - the local error list CdsRptErrores, for what stays on the client;
//  - the cleanup of a run's log and progress registry on the server;
//  - the flags log (GN_DLOGF plus a text file) on a direct connection;
//  - the values of the error report.
//
// Texts that go to the database log are cut to 4,000 characters, the last
// three becoming "..." (RecortarTextoLog); the local list keeps its column of
// 1,024 characters.
//
// TGnLogErrores is one of the bases of TDtmGnLibre.
#include <QFile>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

#include "util/Errors.h"
#include "util/Variant.h"

class QSqlDatabase;

namespace quelvo {

class SClientDataSet;
class SDCOMConnection;

// A failure of the error log; Message() is the Spanish text.
class EGnLogError : public EQuelvoError {
 public:
  using EQuelvoError::EQuelvoError;
};

// What the error report shows.
struct TDatosRptError {
  QString titulo;      // gStTituloReporte
  QString definicion;  // gStRptDefinicion
  QString usuario;     // gStCodUsua
  QString programa;    // gStNomProg
  QString nomEmpr, nitEmpr;
  Variant paiEmpr;
  QByteArray logo;     // BMP_REPO
  // The body, one text per band ("<b>...</b>" marks bold): the local list
  // first, then the run's database log.
  QStringList textos;
};

// Shows a prepared error report (the module installs one built on its report
// engine and preview).
using TVisorRptError = std::function<void(const TDatosRptError&)>;

class TGnLogErrores {
 public:
  static constexpr int kAnchoListaLocal = 1024;  // TXT_ERRO of the local list
  static constexpr int kFilasLogCache = 50;      // a buffer this full is written

  TGnLogErrores();
  virtual ~TGnLogErrores();  // writes what a buffered log still holds (failures ignored)
  TGnLogErrores(const TGnLogErrores&) = delete;
  TGnLogErrores& operator=(const TGnLogErrores&) = delete;

  // ---- State of the log ------------------------------------------------------
  bool gBoCacheLogErrores = false;  // the database log is buffered
  qint16 gSmCodigoEmpresa = 0;
  QString gTxArcErro;               // error text file written by GrabarTitulo
  QString gTxArcBand;               // flags text file
  bool gBoBanderasAbierto = false;
  bool gBoIndErro = false;          // an error was recorded since the log started
  QString gStCodUsua, gStCodProg;
  QString gStRptDefinicion, gStTituloRpt;
  double gDtFecProc = 0;
  qint32 gInRmtLogP = 0;            // the run number
  qint32 gInRmtThrd = 0;            // the thread within the run
  Variant gDataIB;                  // key of the flags sequence

  // The local error list (one text column TXT_ERRO of 1,024 characters).
  SClientDataSet* CdsRptErrores() const { return mCdsRptErrores.get(); }

  // ---- Starting --------------------------------------------------------------
  // The local list only: buffering off, no error recorded, list emptied.
  void InicLog();
  // A database log of the run (company, session, user, program, thread) on
  // the server that pDataBase reaches. The program is looked up in GN_PROGR
  // (its stored code is kept; an unknown code is kept as given, so the rows
  // stay findable by the program that wrote them). Statements follow the
  // session's dialect (gStDriver).
  void InicLog(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID, SDCOMConnection* pDataBase,
               const QString& pStCodUsua, double pDtFecProc, const QString& pStSqlQbe = QString(),
               qint32 pInThreadID = 0);
  // The same log, buffered: each message becomes a pending row; 50 pending
  // rows, AplicarLogCache or CerrarLog write them.
  void InicLogCache(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID,
                    SDCOMConnection* pDataBase, const QString& pStCodUsua, double pDtFecProc,
                    const QString& pStSqlQbe = QString(), qint32 pInThreadID = 0);
  bool LogIniciado() const { return !mConexion.isNull(); }

  // ---- Writing ---------------------------------------------------------------
  // Database log, with a key ("<b>key:</b>  message") or without. A direct
  // failure raises EGnLogError "Error GrabarLog: " + the cause.
  void GrabarLog(const Variant& pVaCodigo, const QString& pStMenErro);
  void GrabarLogQ2(const QString& pStMenErro);
  // Local list, with a key or without.
  void GrabarLogCli(const Variant& pVaCodigo, const QString& pStMenErro);
  void GrabarLogQ2Cli(const QString& pStMenErro);
  // Writes every pending row in one statement, so the rows go in together
  // or not at all: after a failure they all stay pending for the next
  // attempt (none is written twice) and EGnLogError is raised.
  void AplicarLogCache();
  int PendientesLogCache() const { return int(mPendientes.size()); }
  // Appends pStMenErro + " " as a line to gTxArcErro.
  void GrabarTitulo(const QString& pStMenErro);
  // Writes what the buffer still holds, closes the run's header with its end
  // time and sets pDtHorFina to now.
  void CerrarLog(double pDtHorInic, double& pDtHorFina);
  // The texts of an XML data packet (rows with the memo TEX_EROR) appended to
  // the local list.
  void CopiarErrores(const QString& pStErrores);

  // ---- Cleanup on the server -------------------------------------------------
  // Deletes the run's GN_DLOGE rows, then its GN_LOGPR header.
  static void LimpiarLogErrores(SDCOMConnection* pDcomCnction, qint16 pSmCodEmpr, qint32 pInSessionID,
                                const QString& pStCodUsua, const QString& pStCodProg);
  // Deletes the run's progress registry rows (GN_RGPRO).
  static void LimpiarRegistroProc(SDCOMConnection* pDcomCnction, qint16 pSmCodEmpr, qint32 pInSessionID,
                                  const QString& pStCodUsua, const QString& pStCodProg);

  // ---- Flags log ---------------------------------------------------------------
  // Opens the flags file anew (folder created) and keeps the connection the
  // GN_DLOGF rows go to; numbers come from the company's GN_CORMT sequence.
  void InicBanderas(const QString& pStArchivoBanderas, QSqlDatabase& pDataBase, const QString& pStCodUsua,
                    double pDtFecProc);
  void GenerarBandera(const QString& pStMenBand);
  void CerrarBanderas(double pDtHorInic = 0, double pDtHorFina = 0);

  // ---- Error report --------------------------------------------------------------
  // Report variables: gStCodUsua, gStNomProg, gStTituloReporte ("Reporte
  // Errores" for a title of one blank), gStRptDefinicion. False for any other.
  bool RptErroresGetValue(const QString& VarName, Variant& Value) const;
  // The report's body texts: the local list, then the run's database log
  // (read through the server's "DtsPGnDloge" provider).
  QStringList TextosRptError(SDCOMConnection* pDcomCnction, qint32 pInSessionID) const;
  // Gathers the report (company data from pQryGnEmpre's current row, the
  // database log through pQryGnEmpre's server connection) and shows it
  // through the installed viewer; without one, the report is written as a
  // text file in the suite's Tmp folder and opened in the text editor.
  TDatosRptError GenerarRptError(qint32 pInSessionID, SClientDataSet* pQryGnEmpre, bool pBoCliente = false);
  static void SetVisorRptError(TVisorRptError visor);

  // ---- Rules shared by the writers -------------------------------------------------
  // Removes the driver tags ("[Microsoft]", "[SQL Server]", "dbo.", ...).
  static QString LimpiarMensaje(const QString& pStMensaje);
  // "<b>" + key + ":</b>  " + message; a numeric key as a plain whole number.
  static QString EntradaConClave(const Variant& pVaCodigo, const QString& pStMensaje);
  static QString TextoClave(const Variant& pVaCodigo);

 private:
  struct TFilaLog {
    double hora = 0;
    QString texto;
  };
  void Iniciar(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID, SDCOMConnection* pDataBase,
               const QString& pStCodUsua, double pDtFecProc, qint32 pInThreadID);
  void EscribirBaseDatos(const QString& entrada);
  void AsegurarEncabezado();
  void ReiniciarListaLocal();
  void AgregarListaLocal(const QString& texto);
  VariantArray ClaveLog() const;  // company, run, user, program (trimmed, upper-cased)

  std::unique_ptr<SClientDataSet> mCdsRptErrores;
  QPointer<SDCOMConnection> mConexion;
  QString mDriver;
  bool mEncabezado = false;  // the run's GN_LOGPR row exists
  QVector<TFilaLog> mPendientes;
  QFile mArchivoBanderas;
  QSqlDatabase* mBaseBanderas = nullptr;
};

}  // namespace quelvo
