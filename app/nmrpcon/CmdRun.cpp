// nmrpcon run: a report run of the demo or a given database without the
// screen, through the same preparation, assembly, layouts and export as
// Accept: the documents of a template or the intake sheet for every
// contract of a company (or the contracts and employees named), as one PDF
// per contract, one PDF for the whole run, each contract's assembled body,
// or the preview window; or the mail run in batch form (--mail): each
// contract's PDF mailed through the server, the mail log printed, --dry-run
// writing the messages into a folder instead, --resume leaving out what the
// server's mail journal shows as already mailed by the same template.
// --jobs N makes the PDFs or bodies in N workers (every core by default),
// each with its own connection and data module; the files, their order and
// the progress lines are those of one worker.
#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <optional>

#include <unistd.h>

#include "Commands.h"
#include "contracts/DNmRpcon.h"
#include "documents/ContractSelection.h"
#include "documents/MailDelivery.h"
#include "documents/PdfDocuments.h"
#include "documents/ReportRun.h"
#include "documents/ReportRunJobs.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "process/TpvProcesoLocal.h"
#include "report/PdfExport.h"
#include "report/PreviewWindow.h"
#include "report/Report.h"
#include "screen/UMensaje.h"
#include "server/EmbeddedServer.h"
#include "server/MailJournal.h"
#include "server/MailOutbox.h"
#include "util/DateTime.h"
#include "util/Masks.h"
#include "util/Paths.h"
#include "util/WholeFile.h"

namespace {

using namespace quelvo;
using namespace quelvo::documents;

[[noreturn]] void Usage(const QString& message) { throw nmrpcon::UsageError(message.toStdString()); }

// The options of a run; --contract and --employee may be repeated.
struct TRunOptions {
  QHash<QString, QString> single;
  QStringList contracts;
  QStringList employees;
  bool ficha = false;
  bool preview = false;
  bool mail = false;
  std::optional<QString> resume;  // --resume, with its time text (empty: today)
};

TRunOptions Parse(const QStringList& raw) {
  static const QStringList valued = {"template", "company", "contract", "employee", "font-size", "notices",
                                     "addressee", "pdf", "pdf-all", "rtf", "database", "subject", "greeting",
                                     "message", "dry-run", "jobs"};
  TRunOptions o;
  for (int i = 0; i < raw.size(); ++i) {
    const QString& a = raw[i];
    if (!a.startsWith(QLatin1String("--"))) Usage(QStringLiteral("Argumento inesperado: %1").arg(a));
    QString name = a.mid(2);
    std::optional<QString> value;
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    if (eq >= 0) {
      value = name.mid(eq + 1);
      name = name.left(eq);
    }
    if (name == QLatin1String("ficha") || name == QLatin1String("preview") || name == QLatin1String("mail")) {
      if (value) Usage(QStringLiteral("La opción --%1 no lleva valor").arg(name));
      (name == QLatin1String("ficha") ? o.ficha : name == QLatin1String("preview") ? o.preview : o.mail) = true;
      continue;
    }
    if (name == QLatin1String("resume")) {
      // The time is optional: a next argument that is not an option is it.
      if (o.resume) Usage(QStringLiteral("La opción --resume se dio más de una vez"));
      if (!value && i + 1 < raw.size() && !raw[i + 1].startsWith(QLatin1String("--"))) value = raw[++i];
      o.resume = value.value_or(QString());
      continue;
    }
    if (!valued.contains(name)) Usage(QStringLiteral("Opción desconocida: --%1").arg(name));
    if (!value) {
      if (i + 1 >= raw.size()) Usage(QStringLiteral("Falta el valor de la opción --%1").arg(name));
      value = raw[++i];
    }
    if (name == QLatin1String("contract")) o.contracts << *value;
    else if (name == QLatin1String("employee")) o.employees << *value;
    else if (o.single.contains(name)) Usage(QStringLiteral("La opción --%1 se dio más de una vez").arg(name));
    else o.single.insert(name, *value);
  }
  return o;
}

int WholeNumber(const QString& text, const QString& what, int low, int high) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok);
  if (!ok || v < low || v > high)
    Usage(QStringLiteral("%1 inválido: \"%2\" (debe ser un número entero entre %3 y %4)").arg(what, text).arg(low).arg(high));
  return int(v);
}

// Progress on standard error: a bar on a terminal, one line per document otherwise.
class TProgreso {
 public:
  explicit TProgreso(int total) : mTotal(total), mTerminal(isatty(STDERR_FILENO) == 1) {}
  ~TProgreso() {
    if (mTerminal && mShown) Write("\n");
  }
  void Step(int done, const QString& what) {
    mShown = true;
    if (mTerminal) {
      const int width = 30;
      const int filled = mTotal > 0 ? done * width / mTotal : width;
      Write(QStringLiteral("\r[%1%2] %3/%4 %5\x1b[K")
                .arg(QString(filled, QLatin1Char('#')), QString(width - filled, QLatin1Char(' ')))
                .arg(done)
                .arg(mTotal)
                .arg(what));
    } else {
      Write(QStringLiteral("Documento %1 de %2: %3\n").arg(done).arg(mTotal).arg(what));
    }
  }

 private:
  static void Write(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
  }
  int mTotal;
  bool mTerminal;
  bool mShown = false;
};

QString Folder(const QString& path) {
  QDir dir(path);
  if (!dir.exists() && !QDir().mkpath(path))
    throw std::runtime_error(QStringLiteral("No se puede crear la carpeta \"%1\"").arg(path).toStdString());
  return QFileInfo(path).absoluteFilePath() + QLatin1Char('/');
}

QString Plural(int n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

// A time of --resume: "2026-12-24", "2026-12-24 08:30[:00]" (or with "T"),
// "24/12/2026", "24/12/2026 08:30[:00]".
double TiempoReanudar(const QString& text) {
  const QString t = text.trimmed();
  for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm",
                        "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm"}) {
    const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
    if (dt.isValid()) return FromQDateTime(dt);
  }
  for (const char* f : {"yyyy-MM-dd", "dd/MM/yyyy"}) {
    const QDate d = QDate::fromString(t, QString::fromLatin1(f));
    if (d.isValid()) return FromQDate(d);
  }
  Usage(QStringLiteral("Hora de --resume inválida: \"%1\" (use AAAA-MM-DD [HH:MM[:SS]] o DD/MM/AAAA [HH:MM[:SS]])").arg(text));
}

QString ClaveContrato(double codEmpl, const QString& nroCont) {
  return LiteralEntero(codEmpl) + QLatin1Char('|') + nroCont.trimmed();
}

// The message as the server would compose it, written into a folder instead
// of being sent.
bool EscribirMensaje(const QString& folder, const QString& empresa, const QString& ruta, const VariantArray& solicitud,
                     QString& error) {
  TMailMessage mail;
  mail.fromName = empresa;
  mail.fromAddress = QStringLiteral("no-responder@localhost");
  for (int i : {5, 6}) {
    const QString address = VarToStr(solicitud.value(i)).trimmed();
    if (address.isEmpty()) continue;
    if (!IsValidMailAddress(address)) {
      error = QStringLiteral("La dirección de correo \"%1\" no es válida").arg(ShownAddress(address));
      return false;
    }
    if (!mail.to.contains(address, Qt::CaseInsensitive)) mail.to << address;
  }
  if (mail.to.isEmpty()) {
    error = QStringLiteral("El empleado no tiene dirección de correo electrónico");
    return false;
  }
  const QString greeting = VarToStr(solicitud.value(2));
  mail.subject = VarToStr(solicitud.value(3));
  mail.body = greeting.isEmpty() ? VarToStr(solicitud.value(4)) : greeting + "\r\n\r\n" + VarToStr(solicitud.value(4));
  mail.attachmentName = VarToStr(solicitud.value(7));
  QFile pdf(ruta);
  if (!pdf.open(QIODevice::ReadOnly)) throw EFileError(QStringLiteral("No se puede leer el archivo %1").arg(ruta));
  mail.attachment = pdf.readAll();
  WriteToOutbox(folder, ComposeMime(mail), mail.attachmentName);
  return true;
}

// The mail run of a prepared run: texts from the options or the company's
// saved settings, the runner's job, the mail log printed.
int CorrerEnvio(const TRunOptions& o, TDtmNmRpcon& dm, TReportRun& run, report::TReport& report, TProgreso& progreso) {
  auto has = [&o](const char* n) { return o.single.contains(QString::fromLatin1(n)); };
  auto opt = [&o](const char* n) { return o.single.value(QString::fromLatin1(n)); };
  SDCOMConnection& conexion = *dm.Connection();
  const qint16 company = run.Inputs().company;

  QString asunto = opt("subject"), saludo = opt("greeting"), mensaje = opt("message");
  if (!has("subject") || !has("greeting") || !has("message")) {
    const TAjustesCorreo ajustes = LeerAjustesCorreo(conexion, company);
    const QStringList saludos = TFrmMensaje::Saludos();
    if (!has("subject")) asunto = ajustes.asunto;
    if (!has("greeting"))
      saludo = ajustes.saludo >= 0 && ajustes.saludo < saludos.size() ? saludos[ajustes.saludo] : QStringLiteral("Señor(a)");
    if (!has("message")) mensaje = ajustes.mensaje;
  }
  if (asunto.trimmed().isEmpty())
    Usage(QStringLiteral("La empresa %1 no tiene guardado un asunto de correo: indique --subject").arg(company));
  if (mensaje.trimmed().isEmpty())
    Usage(QStringLiteral("La empresa %1 no tiene guardado un mensaje de correo: indique --message").arg(company));
  if (saludo.trimmed().isEmpty()) saludo = QStringLiteral("Señor(a)");

  TEnvioCorreo envio;
  envio.reportId = run.ReportId();
  if (!o.ficha) envio.codigoPlantilla = run.Inputs().templateCode;

  QSet<QString> enviados;
  if (o.resume) {
    const double since = o.resume->isEmpty() ? std::floor(VarToDate(conexion.Server()->BuscarFechaServidor()))
                                              : TiempoReanudar(*o.resume);
    for (const TMailedContract& c : MailedContracts(*conexion.Server(), company, *envio.codigoPlantilla, since))
      enviados.insert(ClaveContrato(c.employee, c.contract));
  }
  int omitidos = 0;
  if (!enviados.isEmpty())
    envio.omitir = [&enviados, &omitidos](double codEmpl, const QString& nroCont) {
      const bool omitir = enviados.contains(ClaveContrato(codEmpl, nroCont));
      omitidos += omitir ? 1 : 0;
      return omitir;
    };

  QString carpeta;
  if (has("dry-run")) carpeta = Folder(opt("dry-run"));
  const QString empresa = dm.QryGnEmpre->FieldByName(QStringLiteral("NOM_EMPR"))->AsString().trimmed();
  int hechos = 0;
  envio.enviar = [&](const QString& ruta, const VariantArray& solicitud, QString& error) {
    const bool ok = carpeta.isEmpty() ? EnviarPorServidor(conexion, ruta, solicitud, error)
                                      : EscribirMensaje(carpeta, empresa, ruta, solicitud, error);
    progreso.Step(++hechos, QFileInfo(ruta).fileName());
    return ok;
  };

  // The runner records its progress and errors under the session's user and
  // program; a batch run has no login: the system user stands for it.
  if (gStCodiUsua.trimmed().isEmpty()) {
    const QString user = qEnvironmentVariable("USER").trimmed().toUpper().left(8);
    gStCodiUsua = user.isEmpty() ? QStringLiteral("NMRPCON") : user;
  }
  if (gStNombProg.trimmed().isEmpty()) gStNombProg = QStringLiteral("QNmRpcon");
  TpvProcesoLocal proceso;
  proceso.SetConexion(&conexion);
  bool conErrores = false;
  proceso.OnProcesar = [&](TpvProcesoLocal& p) { ProcesarEnvioCorreo(dm, p, report, envio); };
  proceso.OnTerminate = [&conErrores](TpvProcesoLocal&, bool pBoError, bool) { conErrores = pBoError; };
  proceso.Init();
  proceso.setBarraProgreso(nullptr, dm.QryNmRpcon->RecordCount(), nullptr, nullptr, nullptr, nullptr);
  proceso.pvParams()
      .SetParam(QStringLiteral("pStAsunto"), asunto)
      .SetParam(QStringLiteral("pStSaludo"), saludo)
      .SetParam(QStringLiteral("pStMensaje"), mensaje);
  proceso.Procesar();

  const QString bitacora = GuardarBitacoraCorreo(dm.gStLogEmail);
  for (const QString& line : dm.gStLogEmail.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) nmrpcon::PrintLine(line);
  if (omitidos > 0)
    nmrpcon::PrintLine(QStringLiteral("%1 ya enviados antes por esta plantilla, no se repiten")
                           .arg(Plural(omitidos, "contrato", "contratos")));
  if (!carpeta.isEmpty()) nmrpcon::PrintLine(QStringLiteral("Mensajes escritos en %1 (no se envió ninguno)").arg(carpeta));
  nmrpcon::PrintLine(QStringLiteral("Bitácora de correo: %1").arg(bitacora));
  if (!conErrores) {
    nmrpcon::PrintLine(QStringLiteral("Proceso terminado Exitosamente"));
    return 0;
  }
  SClientDataSet& errores = proceso.pvLog().LogErrores().Tabla();
  if (errores.Active())
    for (errores.First(); !errores.Eof(); errores.Next())
      std::fprintf(stderr, "%s\n", errores.FieldByName(QStringLiteral("Mensaje"))->AsString().toUtf8().constData());
  nmrpcon::PrintLine(QStringLiteral("Proceso terminado con errores."));
  return 1;
}

int RunRun(const QStringList& raw) {
  const TRunOptions o = Parse(raw);
  auto has = [&o](const char* n) { return o.single.contains(QString::fromLatin1(n)); };
  auto opt = [&o](const char* n) { return o.single.value(QString::fromLatin1(n)); };

  if (has("template") == o.ficha) Usage(QStringLiteral("Indique --template CODIGO o --ficha, no ambas"));
  const int outputs = int(has("pdf")) + int(has("pdf-all")) + int(has("rtf")) + int(o.preview) + int(o.mail);
  if (outputs != 1) Usage(QStringLiteral("Indique una salida: --pdf, --pdf-all, --rtf, --preview o --mail"));
  if (!o.mail && (has("subject") || has("greeting") || has("message") || has("dry-run") || o.resume))
    Usage(QStringLiteral("Las opciones --subject, --greeting, --message, --dry-run y --resume son del envío por correo (--mail)"));
  if (o.resume && o.ficha)
    Usage(QStringLiteral("--resume necesita --template: el registro de correos se lleva por plantilla"));
  if (o.resume && !o.resume->isEmpty()) TiempoReanudar(*o.resume);  // a wrong time is refused before any work
  if (o.ficha && has("rtf")) Usage(QStringLiteral("La ficha de ingreso no tiene cuerpo de documento: use --pdf, --pdf-all o --preview"));

  TReportRunInputs inputs;
  inputs.kind = o.ficha ? kTipoFichaIngreso : kTipoPlantilla;
  if (has("template")) inputs.templateCode = WholeNumber(opt("template"), QStringLiteral("Código de plantilla"), 0, 32767);
  inputs.company = qint16(has("company") ? WholeNumber(opt("company"), QStringLiteral("Código de empresa"), 0, 32767) : 1);
  inputs.fontSize = has("font-size") ? WholeNumber(opt("font-size"), QStringLiteral("Tamaño de la fuente"), 6, 14) : 10;
  inputs.notices = has("notices") ? WholeNumber(opt("notices"), QStringLiteral("Número de fechas de prórroga"), 1, 9) : 1;
  if (has("addressee")) {
    // The addressee dialog's rule: an empty name is refused, every letter is raised.
    if (opt("addressee").isEmpty()) Usage(QStringLiteral("Debe ingresar un nombre de Destinatario válido..."));
    inputs.addressee = UpperText(opt("addressee"));
  }
  QList<double> employees;
  for (const QString& e : o.employees) {
    bool ok = false;
    const double v = e.trimmed().toDouble(&ok);
    if (!ok || v < 0 || v > 999999999999999.0 || v != std::floor(v))
      Usage(QStringLiteral("Identificación de empleado inválida: \"%1\"").arg(e));
    employees << v;
  }
  for (const QString& c : o.contracts)
    if (c.trimmed().isEmpty()) Usage(QStringLiteral("Número de contrato vacío"));
  // Workers of a --pdf or --rtf run, each a run of its own: every core by
  // default. --pdf-all and the preview are one preparation of the whole list
  // (its page counters run over every contract), and the mail run stays one
  // worker: the mail log, the journal that --resume reads and the runner's
  // progress are one sequence of sends.
  const int jobs = has("jobs") ? WholeNumber(opt("jobs"), QStringLiteral("Número de trabajos"), 1, 256)
                               : qMax(1, QThread::idealThreadCount());

  TServerSettings settings = DemoServerSettings();
  if (has("database")) {
    const QFileInfo db(opt("database"));
    if (!db.isFile()) throw std::runtime_error(QStringLiteral("No existe la base de datos %1").arg(opt("database")).toStdString());
    settings.databasePath = db.absoluteFilePath();
    // A database's server files lie beside it, as the demo database's do.
    settings.fileStoreRoot = db.absolutePath() + QStringLiteral("/Archivos");
    settings.createDemoData = false;
  }
  SetSessionServerSettings(settings);
  gStDriver = settings.driver;

  // Outputs are checked before any document is made.
  QString target;
  if (has("pdf")) target = Folder(opt("pdf"));
  if (has("rtf")) target = Folder(opt("rtf"));
  if (has("pdf-all")) {
    target = QFileInfo(opt("pdf-all")).absoluteFilePath();
    Folder(QFileInfo(target).absolutePath());
  }

  int written = 0;
  {
    TDtmNmRpcon dm;
    const QString statement = SentenciaContratos(inputs.company, o.contracts, employees);
    inputs.contractStatement = statement;
    TReportRun run(dm);
    report::TReport& report = run.Preparar(inputs);
    SClientDataSet& lista = *dm.QryNmRpcon;
    if (lista.IsEmpty()) throw std::runtime_error("No hay contratos que cumplan la selección");

    const QList<TContratoLote> contratos = ContratosDeLista(dm);
    TProgreso progreso(int(contratos.size()));

    if (o.mail) {
      const int status = CorrerEnvio(o, dm, run, report, progreso);
      return status;
    }
    TReportRunJobs lote(inputs, run, jobs);
    const bool parallel = jobs > 1 && contratos.size() > 1;
    if (parallel && has("pdf")) {
      lote.PdfPorContrato(contratos, target, [&](const QString& path) { progreso.Step(++written, path); });
    } else if (parallel && has("rtf")) {
      lote.CuerpoPorContrato(contratos, [&](int, const QString& name, const QString& body) {
        const QString path = target + name + QStringLiteral(".rtf");
        WriteFileWhole(path, body.toUtf8(), 0600);
        progreso.Step(++written, path);
      });
    } else if (has("pdf")) {
      GenerarPdfsContratos(dm, report, run.ReportId(), statement, contratos, target,
                           [&](int, const QString& path) { progreso.Step(++written, path); });
    } else if (has("rtf")) {
      for (lista.First(); !lista.Eof(); lista.Next()) {
        QString name = NombrePdfContrato(dm);
        name.chop(4);
        const QString path = target + name + QStringLiteral(".rtf");
        WriteFileWhole(path, dm.CdsCuepoRpt->FieldByName(QStringLiteral("CUE_REPT"))->AsString().toUtf8(), 0600);
        progreso.Step(++written, path);
      }
    } else {
      // The whole run is one preparation: its page counters and groups run
      // over every contract, so it is laid out in one piece.
      const report::TPreparedReport& prepared = report.Prepare();
      written = int(contratos.size());
      if (has("pdf-all")) {
        WriteFileWhole(target, report::ExportPdfBytes(prepared, OpcionesExportadorPdf()), 0600);
        progreso.Step(written, target);
      } else {
        report::TPreviewWindow window(prepared);
        window.pdfOptions = OpcionesExportadorPdf();
        window.setWindowTitle(QStringLiteral("Reportes de Contratación"));
        window.exec();
      }
    }
  }
  SDCOMConnection::ReleaseDefaultServer();

  if (o.preview) nmrpcon::PrintLine(QStringLiteral("%1 en la vista previa").arg(Plural(written, "documento", "documentos")));
  else nmrpcon::PrintLine(QStringLiteral("%1 en %2").arg(Plural(written, "documento escrito", "documentos escritos"), target));
  return 0;
}

}  // namespace

NMRPCON_COMMAND("run", "run (--template CODIGO | --ficha) [--company N] [--contract NRO]... [--employee ID]... "
                       "[--font-size 6-14] [--notices 1-9] [--addressee TEXTO] [--jobs N] "
                       "(--pdf CARPETA | --pdf-all ARCHIVO | --rtf CARPETA | --preview | --mail [--subject TEXTO] "
                       "[--greeting TEXTO] [--message TEXTO] [--dry-run CARPETA] [--resume [HORA]]) [--database RUTA]",
                RunRun);
