// The mail run's job: one PDF per contract, sent and mailed through the
// application server.
#include "documents/MailDelivery.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "contracts/DNmRpcon.h"
#include "documents/ContractSelection.h"
#include "documents/PdfDocuments.h"
#include "documents/ReportRun.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "process/TpvProcesoLocal.h"
#include "report/KeptShapes.h"
#include "report/Report.h"
#include "util/FileTransfer.h"
#include "util/IniFile.h"
#include "util/Paths.h"

namespace quelvo::documents {

namespace {

QString Text(SClientDataSet& ds, const QString& field) {
  TField* f = ds.FieldByName(field);
  return f->IsNull() ? QString() : f->AsString();
}

// A fixed-width column's value without the padding the database adds.
QString Unpadded(QString t) {
  while (!t.isEmpty() && t.back() == QLatin1Char(' ')) t.chop(1);
  return t;
}

QString MessageOf(const std::exception& e) {
  if (const auto* q = dynamic_cast<const EQuelvoError*>(&e)) return q->Message();
  return QString::fromUtf8(e.what());
}

// The mailing list gets the contract list's statement and parameter values.
void CopiarSeleccion(SClientDataSet& lista, SClientDataSet& correo, const QString& statement) {
  correo.Close();
  correo.SetCommandText(statement);
  for (int i = 0; i < lista.Params()->Count(); ++i) {
    const TParam* p = lista.Params()->Items(i);
    if (TParam* q = correo.Params()->FindParam(p->Name())) q->SetValue(p->Value());
  }
  correo.Open();
  correo.First();
}

// Sets the contract list back on the whole selection when the run ends,
// whatever the outcome, and writes the mail log of the contracts handled.
class TCierreEnvio {
 public:
  TCierreEnvio(TDtmNmRpcon& dm, QString statement) : mDm(dm), mStatement(std::move(statement)) {}
  ~TCierreEnvio() {
    QString log;
    for (const QString& line : lines) log += line + QStringLiteral("\r\n");
    mDm.gStLogEmail = log;
    SClientDataSet& lista = *mDm.QryNmRpcon;
    try {
      lista.Close();
      lista.SetCommandText(mStatement);
      // The list back on its first contract: no document body is needed
      // for it any more.
      const TSinCuerpo sinCuerpo(mDm);
      lista.Open();
    } catch (...) {
      // A list that cannot be reopened stays closed on the whole selection;
      // the run's own outcome is what the user needs to see.
    }
  }
  TCierreEnvio(const TCierreEnvio&) = delete;
  TCierreEnvio& operator=(const TCierreEnvio&) = delete;

  QStringList lines;

 private:
  TDtmNmRpcon& mDm;
  QString mStatement;
};

// Deletes the contract's PDF when it goes: it holds an employee's document.
struct TPdfTemporal {
  QString path;
  ~TPdfTemporal() {
    if (!path.isEmpty()) QFile::remove(path);
  }
};

}  // namespace

QString LineaBitacoraCorreo(double codEmpl, const QString& nroCont, bool aceptado, const QString& errorServidor) {
  const QString head = QStringLiteral("Empleado: ") + LiteralEntero(codEmpl) + QStringLiteral(" Contrato: ") +
                       Unpadded(nroCont) + QStringLiteral(" : ");
  return head + (aceptado ? QStringLiteral("correo enviado con éxito.") : errorServidor);
}

VariantArray SolicitudCorreo(const TCorreo& correo, const QString& boxMail, const QString& eeeMail,
                             const QString& nombrePdf, std::optional<int> codigoPlantilla, double codEmpl,
                             const QString& nroCont) {
  return {Variant(qint32(Application()->Tag())),
          gStCodiUsua,
          correo.lStSaludo,
          correo.lStAsunto,
          correo.lStMensaje,
          boxMail.trimmed(),
          eeeMail,
          nombrePdf,
          codigoPlantilla ? Variant(qint16(*codigoPlantilla)) : VarNull(),
          codEmpl,
          Unpadded(nroCont)};
}

bool EnviarPorServidor(SDCOMConnection& conexion, const QString& rutaPdf, const VariantArray& solicitud,
                       QString& error) {
  QString transfer;
  if (!SubirArchivo(rutaPdf, QString(), *conexion.Server(), transfer)) throw EReportRunError(kErrorEnviandoPdf + transfer);
  VariantArray output;
  error.clear();
  return conexion.ExecRemoteFunction(QStringLiteral("EnvioCorreo"), solicitud, output, error) == 0;
}

void EnviarEmail(TDtmNmRpcon& dm, TpvProcesoLocal& proceso, report::TReport& Report, const TEnvioCorreo& envio) {
  SClientDataSet& lista = *dm.QryNmRpcon;
  SClientDataSet& correo = *dm.QryNmRpcon2;
  const QString statement = lista.CommandText();
  TCierreEnvio cierre(dm, statement);

  CopiarSeleccion(lista, correo, statement);
  proceso.LimpiarProgreso();
  const qint32 total = correo.RecordCount();
  // The contracts' documents repeat the same paragraphs and labels: each run
  // of text is shaped once for all of them.
  const report::TKeptShapes shapes;
  const TEnviarMensaje enviar =
      envio.enviar ? envio.enviar
                   : TEnviarMensaje([conexion = dm.Connection()](const QString& ruta, const VariantArray& solicitud,
                                                                 QString& error) {
                       return EnviarPorServidor(*conexion, ruta, solicitud, error);
                     });

  for (; !correo.Eof(); correo.Next()) {
    const double codEmpl = correo.FieldByName(QStringLiteral("COD_EMPL"))->AsFloat();
    const QString nroCont = Unpadded(Text(correo, QStringLiteral("NRO_CONT")));
    const QString nombre =
        Text(correo, QStringLiteral("NOM_EMPL")).trimmed() + QLatin1Char(' ') + Text(correo, QStringLiteral("APE_EMPL")).trimmed();
    if (proceso.SetProgreso(&correo, codEmpl, nombre, kDescEnvioCorreo, total) == TpvEstadoCiclo::ecCancelado) break;
    if (envio.omitir && envio.omitir(codEmpl, nroCont)) continue;

    const QString boxMail = Text(correo, QStringLiteral("BOX_MAIL")).trimmed();
    const QString eeeMail = Text(correo, QStringLiteral("EEE_MAIL"));

    // The list narrowed to this contract, its document prepared and
    // exported. What went wrong is kept beside the run's own message.
    TPdfTemporal pdf;
    try {
      pdf.path = GenerarPdfContrato(dm, Report, envio.reportId, statement, codEmpl, nroCont);
    } catch (const std::exception& e) {
      proceso.GrabarError(Variant(codEmpl), kErrorGenerandoPdf + QStringLiteral(" Contrato ") + nroCont +
                                                QStringLiteral(": ") + MessageOf(e));
      throw EReportRunError(kErrorGenerandoPdf);
    }

    const VariantArray solicitud = SolicitudCorreo(dm.gCorreo, boxMail, eeeMail, QFileInfo(pdf.path).fileName(),
                                                   envio.codigoPlantilla, codEmpl, nroCont);
    QString error;
    const bool aceptado = enviar(pdf.path, solicitud, error);
    const QString line = LineaBitacoraCorreo(codEmpl, nroCont, aceptado, error);
    cierre.lines << line;
    // A refusal is an error of the run: the end message, the error report
    // and the mail log agree.
    if (!aceptado) proceso.GrabarError(Variant(codEmpl), line);
  }
}

void ProcesarEnvioCorreo(TDtmNmRpcon& dm, TpvProcesoLocal& proceso, report::TReport& Report, const TEnvioCorreo& envio) {
  try {
    TpvParametros& params = proceso.pvParams();
    dm.gCorreo.lStSaludo = params.GetParametro(QStringLiteral("pStSaludo")).AsString();
    dm.gCorreo.lStAsunto = params.GetParametro(QStringLiteral("pStAsunto")).AsString();
    dm.gCorreo.lStMensaje = params.GetParametro(QStringLiteral("pStMensaje")).AsString();
    EnviarEmail(dm, proceso, Report, envio);
  } catch (const std::exception& e) {
    proceso.GrabarError(QStringLiteral("Error General del proceso: ") + MessageOf(e));
  }
}

QString GuardarBitacoraCorreo(const QString& gStLogEmail) { return GuardarTexto(gStLogEmail, RutaBitacoraCorreo()); }

TAjustesCorreo LeerTextoAjustes(const QString& texto, const QString& mensaje) {
  TAjustesCorreo ajustes;
  ajustes.mensaje = mensaje;
  // The settings text is read by the suite's own INI rules, from a private
  // copy of the text.
  QTemporaryDir dir(CarpetaTemporal() + QStringLiteral("correo-XXXXXX"));
  if (!dir.isValid()) throw EFileError(QStringLiteral("No se puede crear una carpeta temporal en %1").arg(CarpetaTemporal()));
  const QString path = dir.filePath(QStringLiteral("correo.ini"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(texto.toUtf8()) < 0)
    throw EFileError(QStringLiteral("No se puede escribir el archivo %1").arg(path));
  file.close();
  const TIniFile ini(path);
  ajustes.saludo = ini.ReadInteger(QStringLiteral("CORREO"), QStringLiteral("Saludo"), -1);
  ajustes.asunto = ini.ReadString(QStringLiteral("CORREO"), QStringLiteral("Asunto"));
  return ajustes;
}

TAjustesCorreo LeerAjustesCorreo(SDCOMConnection& conexion, qint16 company) {
  VariantArray output;
  QString error;
  if (conexion.ExecRemoteFunction(QStringLiteral("LeerArchivoIni"), {Variant(qint32(company))}, output, error) != 0)
    throw EReportRunError(QStringLiteral("No se pudo leer la configuración de correo de la empresa: ") + error);
  return LeerTextoAjustes(VarToStr(output.value(0)), VarToStr(output.value(1)));
}

QString TextoAjustesCorreo(int saludo, const QString& asunto) {
  // One line per value: a line break typed into the subject cannot add keys.
  QString linea = asunto;
  linea.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return QStringLiteral("[CORREO]\r\nSaludo=%1\r\nAsunto=%2\r\n").arg(saludo).arg(linea);
}

bool GuardarAjustesCorreo(SDCOMConnection& conexion, qint16 company, int saludo, const QString& asunto,
                          const QString& mensaje) {
  const QString texto = TextoAjustesCorreo(saludo, asunto);
  if (texto.isEmpty()) return false;
  VariantArray output;
  QString error;
  return conexion.ExecRemoteFunction(QStringLiteral("GuardarArchivoIni"), {Variant(qint32(company)), texto, mensaje},
                                     output, error) == 0;
}

}  // namespace quelvo::documents
