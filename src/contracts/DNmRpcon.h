#pragma once
// TDtmNmRpcon: the contract data module. It owns every dataset of the
// module for the module's whole life: the contract list and the mailing list,
// the template, company, parameter and flag queries, the related-data queries
// of a contract, the scratch query and the four in-memory tables. Other code
// reaches data through it.
//
// Every move of the contract list reloads the current contract's related
// data (QryNmRpconAfterScroll); while a template run is active the same move
// rebuilds the document body through the GenerarCuerpoRpt hook, which the
// document assembly fills.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

#include "host/ClientDataSet.h"
#include "util/Variant.h"

namespace quelvo {
namespace report {
class TReport;  // the report engine's report
}

class SDCOMConnection;

// A failure of the data module's own operations (a flag read); what() is
// the Spanish message.
class EDtmNmRpconError : public std::runtime_error {
 public:
  explicit EDtmNmRpconError(const QString& message)
      : std::runtime_error(message.toStdString()), mMessage(message) {}
  const QString& Message() const { return mMessage; }

 private:
  QString mMessage;
};

// Subject, greeting and body of the mail of a mail run.
struct TCorreo {
  QString lStSaludo;
  QString lStAsunto;
  QString lStMensaje;
};


class TDtmNmRpcon : public QObject {
  Q_OBJECT

 public:
  // connection: the server link every remote query uses; nullptr makes the
  // data module own a connection of its own (the session's default server).
  explicit TDtmNmRpcon(SDCOMConnection* connection = nullptr, QObject* owner = nullptr);
  ~TDtmNmRpcon() override;

  SDCOMConnection* Connection() const { return mConnection; }
  // Points every remote query (closed first) at another server link: the
  // process screen's connection once the screen exists; nullptr returns to
  // a connection of the data module's own.
  void UsarConexion(SDCOMConnection* connection);

  // ---- Remote queries ---------------------------------------------------------
  SClientDataSet* QryNmRpcon = nullptr;   // contract list
  SClientDataSet* QryNmRpcon2 = nullptr;  // mailing list
  SClientDataSet* QryNmPacnt = nullptr;
  SClientDataSet* QryNmDpacn = nullptr;
  SClientDataSet* QryGnEmpre = nullptr;
  SClientDataSet* QryGnEmpreUsu = nullptr;
  SClientDataSet* QryNmParam = nullptr;
  SClientDataSet* QryGnDigif = nullptr;
  SClientDataSet* QryGnDigif2 = nullptr;
  // opened by the per-contract loader
  SClientDataSet* QryNmPares = nullptr;
  SClientDataSet* QryNaci = nullptr;
  SClientDataSet* QryExpe = nullptr;
  SClientDataSet* QryResi = nullptr;
  SClientDataSet* QryDatad = nullptr;
  SClientDataSet* QryBiFoemp = nullptr;
  SClientDataSet* QryNmCuent = nullptr;
  SClientDataSet* QryBiEmpdo = nullptr;
  SClientDataSet* QryNmCdtor = nullptr;
  SClientDataSet* QryAntTipCtor = nullptr;
  SClientDataSet* QryAntServi = nullptr;
  SClientDataSet* QryAntVehic = nullptr;
  SClientDataSet* QryAntGafil = nullptr;
  // opened by the template merge and the runs
  SClientDataSet* QryNmContr = nullptr;
  SClientDataSet* QryNmContr2 = nullptr;
  SClientDataSet* QryBiEmple2 = nullptr;
  SClientDataSet* QryBiEmple = nullptr;
  SClientDataSet* QryBiEdfor = nullptr;
  SClientDataSet* QryNmProrr = nullptr;
  SClientDataSet* QryNmCentp2 = nullptr;
  SClientDataSet* QryGnDivip2 = nullptr;
  SClientDataSet* QryGnPaise = nullptr;
  SClientDataSet* QryGnDivip = nullptr;
  SClientDataSet* QryGnAnive = nullptr;
  SClientDataSet* QryGnNivel = nullptr;
  SClientDataSet* QrySoAreas = nullptr;
  SClientDataSet* QryNmCuent2 = nullptr;
  SClientDataSet* QryNmEntid = nullptr;
  SClientDataSet* QryBiDocum = nullptr;
  SClientDataSet* QryBiTexcr = nullptr;
  SClientDataSet* QryNmHicar = nullptr;
  SClientDataSet* QryNmVacac = nullptr;
  SClientDataSet* QryDiaHabil = nullptr;
  SClientDataSet* QrySueVariable = nullptr;
  SClientDataSet* QryMaxFecAcum = nullptr;
  SClientDataSet* QryNmDecon = nullptr;
  SClientDataSet* QryNmProto = nullptr;
  SClientDataSet* QryNmNoved = nullptr;
  SClientDataSet* QryNmContrMd = nullptr;
  SClientDataSet* QryNmMdeja = nullptr;
  SClientDataSet* QryTemporal = nullptr;
  SClientDataSet* QryNmContrVenc = nullptr;
  SClientDataSet* QryHistoricoCont = nullptr;
  SClientDataSet* QryNmHejec = nullptr;
  SClientDataSet* QryPeConfi = nullptr;

  // ---- In-memory tables ---------------------------------------------------------
  SClientDataSet* CdsCuepoRpt = nullptr;   // the document of the current contract
  SClientDataSet* CdsCabPie = nullptr;     // header, footer and watermark pictures
  SClientDataSet* CdsCuepoRpt2 = nullptr;  // expiry notices, one row per contract
  SClientDataSet* CdsTipCdtor = nullptr;   // driver types

  // A dataset of the module by component name (exact); raises EDatabaseError
  // for an unknown name.
  SClientDataSet& Query(const QString& name) const;
  SClientDataSet* FindDataSet(const QString& name) const;  // nullptr when unknown
  // Every remote query, in catalogue order.
  const std::vector<SClientDataSet*>& RemoteQueries() const { return mRemote; }

  // ---- Report data sets -------------------------------------------------------------
  // The aliases the report layouts use, and the dataset of each. Closing a
  // report never closes these datasets.
  static const QStringList& ReportAliases();
  SClientDataSet* DataSetByAlias(const QString& alias) const;  // nullptr when unknown

  // ---- State of the data module ---------------------------------------------------
  QString gStDestinatario;
  double gExPaperWidth = 0;
  QString gStDigiQ0000084;
  QString gStDigiQ0000230;
  bool gBoDigiQ0000084 = false;
  QString gStfecevec;
  QString gStfecrvec;
  report::TReport* gReporte = nullptr;  // the report chosen by a mail run
  QString gStLogEmail;
  TCorreo gCorreo;

  // Page-marker flags of the reports.
  QString gStconpagE;
  QString gStconpagP;
  // Base font size of the document body, chosen on the screen for the run.
  int gInTamFuente = 10;
  // Notice page N (2 to 9) of an expiry-notice run is filled.
  bool gBoPage2 = false, gBoPage3 = false, gBoPage4 = false, gBoPage5 = false;
  bool gBoPage6 = false, gBoPage7 = false, gBoPage8 = false, gBoPage9 = false;
  // The flag of notice page n (2 to 9); raises std::out_of_range otherwise.
  bool& gBoPage(int n);
  // Set by the report run while a template run is active; read only by the
  // per-contract loader.
  bool gBoEjecutandoPlantilla = false;
  // Set by the loader each time it rebuilds the document body; the run clears
  // it at the start of a template run.
  bool gBoCuerpoGenerado = false;

  // Default margins of the report families, millimetres.
  double gDoLeftCont = 0, gDoRightCont = 0, gDoTopCont = 0, gDoBottomCont = 0;
  double gDoLeftGene = 0, gDoRightGene = 0, gDoTopGene = 0, gDoBottomGene = 0;
  double gDoLeftGeSl = 0, gDoRightGeSl = 0, gDoTopGeSl = 0, gDoBottomGeSl = 0;
  double gDoLeftVenc = 0, gDoRightVenc = 0, gDoTopVenc = 0, gDoBottomVenc = 0;
  double gDoLeftImpl = 0, gDoRightImpl = 0, gDoTopImpl = 0, gDoBottomImpl = 0;
  double gDoLeftCert = 0, gDoRightCert = 0, gDoTopCert = 0, gDoBottomCert = 0;
  double gDoLeftCerD = 0, gDoRightCerD = 0, gDoTopCerD = 0, gDoBottomCerD = 0;

  // Country whose words the amount wording uses; set when the company opens.
  qint16 gSmPaisLetras = 0;

  // ---- What the loader asks of the screen and the document assembly ---------------
  // The report type chosen on the screen (RdgTipRepo: 0 template, 1 intake
  // sheet). Without a screen the value of TipoReporteDefecto is used.
  std::function<int()> RdgTipRepo;
  int TipoReporteDefecto = 0;
  int TipoReporte() const { return RdgTipRepo ? RdgTipRepo() : TipoReporteDefecto; }

  // The record-count caption (LblNroReg of the screen): kept here and handed
  // to the screen when it listens.
  QString LblNroReg;
  std::function<void(const QString&)> OnNroRegistros;

  // The document assembly for the current contract, filled by the merge:
  // called by the loader while a template run is active.
  std::function<void(TDtmNmRpcon&)> GenerarCuerpoRpt;

  // ---- Event handlers ---------------------------------------------------------------
  void QryNmRpconAfterScroll(SClientDataSet& dataSet);
  void QryNmRpconCalcFields(SClientDataSet& dataSet);
  void QryNmRpconAfterOpen(SClientDataSet& dataSet);
  void QryNmRpconAfterClose(SClientDataSet& dataSet);
  void QryDatadCalcFields(SClientDataSet& dataSet);
  void QryNmPacntAfterOpen(SClientDataSet& dataSet);
  void QryNmPacntAfterScroll(SClientDataSet& dataSet);
  void QryNmPacntCalcFields(SClientDataSet& dataSet);
  void QryGnEmpreAfterOpen(SClientDataSet& dataSet);

  // ---- Digital flags ------------------------------------------------------------------
  // The value of one flag for the current company, "0" when it is not defined.
  // QryGnEmpre and QryGnDigif stay open and serve the next read of the same
  // company. Every failure becomes EDtmNmRpconError with the message
  // "Error leyendo DIGIFLAG 'code': " + the failure's message.
  Variant ObtValDigiFlag(const QString& pStCodVari);

  // ---- Helpers ----------------------------------------------------------------------
  // Appends one row to an in-memory table, the values to the fields in order.
  static void AgregarRegistro(SClientDataSet& table, const VariantArray& values);

  // The company-by-level statement of QryGnEmpreUsu for a driver name: the
  // "||" form for "ORA", the "+" form for every other name. Fourteen lines,
  // each padded with blanks to 91 characters.
  static QString SentenciaEmpresaUsuario(const QString& driver);

  // Contract-type name of a contract-type letter and a fixed-term letter (the
  // grid column DtfTipCont). Null texts are passed as null variants.
  static QString DescripcionTipoContrato(const Variant& tipCont, const Variant& tipCnfj);

  // The current company code, read from the host application object now.
  static qint16 Empresa();

 private:
  SClientDataSet* NewQuery(const QString& name);
  SClientDataSet* NewTable(const QString& name);
  void StartUp();
  void RecordDefaultMargins();

  SDCOMConnection* mConnection = nullptr;
  SDCOMConnection* mOwnConnection = nullptr;  // made when no link was given
  std::vector<SClientDataSet*> mRemote;
  QHash<QString, SClientDataSet*> mByName;
};

}  // namespace quelvo
