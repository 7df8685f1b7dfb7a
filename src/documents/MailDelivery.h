#pragma once
// The mail run's job: for each contract of the selection, its document
// exported to PDF, sent to the application server and mailed by the server
// to the employee's two addresses, with a progress report per contract on
// the process runner (where a cancellation is taken), and a mail log of one
// line per contract handled.
//
// What the run guarantees in every outcome (mailed, refused, cancelled,
// failed): the contract list is set back to the whole selection, the mail
// log gStLogEmail holds the contracts handled so far, and no PDF of an
// employee is left in the local folder. Each refusal of the server is also
// an error of the run, so the run ends "con errores" and its error report
// lists it.
#include <QString>
#include <functional>
#include <optional>

#include "documents/ReportCatalogue.h"
#include "util/Variant.h"

namespace quelvo {
class TDtmNmRpcon;
class TpvProcesoLocal;
class SDCOMConnection;
struct TCorreo;
namespace report {
class TReport;
}
}  // namespace quelvo

namespace quelvo::documents {

// The progress description of each contract.
inline const QString kDescEnvioCorreo = QStringLiteral("Genernado Reporte y Enviando Email...");
// The error that ends the run when a contract's PDF cannot be made.
inline const QString kErrorGenerandoPdf = QStringLiteral("Error generando PDF.");
// The start of the error that ends the run when the server refuses the PDF.
inline const QString kErrorEnviandoPdf = QStringLiteral("Error al enviar el PDF al servidor: ");

// One line of the mail log (without its line end): "Empleado: 43567890
// Contrato: 1001 : correo enviado con éxito." when accepted, else the
// server's text after " : ".
QString LineaBitacoraCorreo(double codEmpl, const QString& nroCont, bool aceptado, const QString& errorServidor);

// The EnvioCorreo request: company (host tag now), user, greeting, subject,
// message, BOX_MAIL trimmed, EEE_MAIL as read, the PDF's file name, and the
// journal's keys: template code (null when the run has none), employee,
// contract number.
VariantArray SolicitudCorreo(const TCorreo& correo, const QString& boxMail, const QString& eeeMail,
                             const QString& nombrePdf, std::optional<int> codigoPlantilla, double codEmpl,
                             const QString& nroCont);

// Hands one contract's message on. True when it was accepted; false with the
// refusal's text in error (the run goes on). An error raised ends the run.
using TEnviarMensaje = std::function<bool(const QString& rutaPdf, const VariantArray& solicitud, QString& error)>;

// The server's way: SubirArchivo of the PDF (a refusal raises kErrorEnviandoPdf
// + the transfer's text), then the remote function EnvioCorreo.
bool EnviarPorServidor(SDCOMConnection& conexion, const QString& rutaPdf, const VariantArray& solicitud,
                       QString& error);

struct TEnvioCorreo {
  TReportId reportId = TReportId::General;
  std::optional<int> codigoPlantilla;  // COD_TREP of the run; none for the intake sheet
  // Contracts the run leaves out, unmailed and unlogged (a resumed batch run
  // skips what the journal shows as mailed); empty: none.
  std::function<bool(double codEmpl, const QString& nroCont)> omitir;
  // How each message is handed on; empty: EnviarPorServidor over the data
  // module's connection.
  TEnviarMensaje enviar;
};

// The mail run over the contract list's selection with gCorreo's texts,
// reporting on proceso. Ends with an error ("Error generando PDF.", whose
// cause is recorded beside it in the run's errors; "Error al enviar el PDF al
// servidor: ..."), or normally after the last contract or a cancellation.
void EnviarEmail(TDtmNmRpcon& dm, TpvProcesoLocal& proceso, report::TReport& Report, const TEnvioCorreo& envio);

// The job of a mail run on the runner: the parameters "pStSaludo",
// "pStAsunto" and "pStMensaje" into gCorreo, then EnviarEmail. A failure is
// recorded on the runner as "Error General del proceso: " + its message.
void ProcesarEnvioCorreo(TDtmNmRpcon& dm, TpvProcesoLocal& proceso, report::TReport& Report, const TEnvioCorreo& envio);

// Writes the mail log whole as "Tmp/QNmRpcon/MailLog.txt" under the suite's
// local folder (replacing the last one) and returns its path.
QString GuardarBitacoraCorreo(const QString& gStLogEmail);

// The company's stored mail settings: the greeting's position in the
// greeting list (-1 for none) and the subject, from section "CORREO" of the
// settings text, and the message body beside it.
struct TAjustesCorreo {
  int saludo = -1;
  QString asunto;
  QString mensaje;
};
// LeerArchivoIni for the company. A refusal raises EReportRunError with
// "No se pudo leer la configuración de correo de la empresa: " + the server's text.
TAjustesCorreo LeerAjustesCorreo(SDCOMConnection& conexion, qint16 company);
// The settings text read back from an INI text (keys in any letter case).
TAjustesCorreo LeerTextoAjustes(const QString& texto, const QString& mensaje);
// The settings text of section "CORREO" with "Saludo" and "Asunto".
QString TextoAjustesCorreo(int saludo, const QString& asunto);
// GuardarArchivoIni for the company with the settings text and the body;
// true when the server took them.
bool GuardarAjustesCorreo(SDCOMConnection& conexion, qint16 company, int saludo, const QString& asunto,
                          const QString& mensaje);

}  // namespace quelvo::documents
