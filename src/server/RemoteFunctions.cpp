// Remote functions of the embedded server (ExecRemoteFunction).
#include <QDate>
#include <QFile>
#include <QFileInfo>

#include "server/EmbeddedServerImpl.h"
#include "server/MailJournal.h"
#include "server/MailOutbox.h"
#include "server/MailSettings.h"
#include "server/SmtpSender.h"
#include "util/DateTime.h"

namespace quelvo {

namespace {

Variant Arg(const VariantArray& a, int i) { return i < a.size() ? a[i] : VarEmpty(); }

int CompanyArg(const VariantArray& a, int i) {
  const Variant v = Arg(a, i);
  if (VarIsEmptyOrNull(v)) throw EServerError(QStringLiteral("No se ha indicado la empresa"));
  return VarToInt(v);
}

Variant First(const TServerResult& r, int column = 0) {
  if (r.rows.isEmpty() || column >= r.rows[0].size()) return VarNull();
  return r.rows[0][column];
}

double DateOr(const Variant& v, double fallback) {
  if (VarIsEmptyOrNull(v)) return fallback;
  const double d = VarToDate(v);
  return d > 0 ? d : fallback;
}

}  // namespace

double DaysBetween360(double from, double to) {
  const QDate a = ToQDate(std::floor(from)), b = ToQDate(std::floor(to));
  if (b < a) return 0;
  // A first day counts as itself (the 31st as the 30th); a last day at the
  // end of its month counts as the 30th, February included.
  const int da = std::min(a.day(), 30);
  const int db = b.day() == b.daysInMonth() ? 30 : std::min(b.day(), 30);
  const int days = (b.year() - a.year()) * 360 + (b.month() - a.month()) * 30 + (db - da) + 1;
  return std::max(days, 0);
}

double CommercialDaysWorked(double start, double end) {
  if (end < start) return 0;
  return std::min(DaysBetween360(start, end), 360.0);
}

int TEmbeddedServer::ExecRemoteFunction(const QString& name, const VariantArray& input, VariantArray& output,
                                        QString& error) {
  error.clear();
  try {
    output.clear();
    if (name.compare("LeerArchivoIni", Qt::CaseInsensitive) == 0) LeerArchivoIni(input, output);
    else if (name.compare("GuardarArchivoIni", Qt::CaseInsensitive) == 0) GuardarArchivoIni(input);
    else if (name.compare("CalcularSueldoPromedio2", Qt::CaseInsensitive) == 0) CalcularSueldoPromedio2(input, output);
    else if (name.compare("EnvioCorreo", Qt::CaseInsensitive) == 0) EnvioCorreo(input);
    else throw EServerError(QStringLiteral("Función remota desconocida: %1").arg(name));
    return 0;
  } catch (const EServerError& e) {
    error = e.Message();
  } catch (const EVariantError& e) {
    error = QString::fromUtf8(e.what());
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  return 1;
}

void TEmbeddedServer::LeerArchivoIni(const VariantArray& input, VariantArray& output) {
  const int company = CompanyArg(input, 0);
  const TServerResult r = mSession->Select(
      QStringLiteral("SELECT INI_CORR, MEN_CORR FROM SV_CORRE WHERE COD_EMPR = :P_COD_EMPR"),
      {{"P_COD_EMPR", company, TFieldType::ftSmallint}});
  output = {VarToStr(First(r, 0)), VarToStr(First(r, 1))};
}

void TEmbeddedServer::GuardarArchivoIni(const VariantArray& input) {
  const int company = CompanyArg(input, 0);
  const TServerResult known = mSession->Select(
      QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE WHERE COD_EMPR = :P_COD_EMPR"),
      {{"P_COD_EMPR", company, TFieldType::ftSmallint}});
  if (known.rows.isEmpty()) throw EServerError(QStringLiteral("La empresa %1 no existe").arg(company));
  const TServerParams params{{"P_COD_EMPR", company, TFieldType::ftSmallint},
                             {"P_INI_CORR", VarToStr(Arg(input, 1)), TFieldType::ftMemo},
                             {"P_MEN_CORR", VarToStr(Arg(input, 2)), TFieldType::ftMemo},
                             {"P_ACT_HORA", VarFromDate(Now()), TFieldType::ftDateTime}};
  mSession->Begin();
  try {
    const int n = mSession->Execute(
        QStringLiteral("UPDATE SV_CORRE SET INI_CORR = :P_INI_CORR, MEN_CORR = :P_MEN_CORR, "
                       "ACT_USUA = 'SERVIDOR', ACT_HORA = :P_ACT_HORA, ACT_ESTA = 'A' WHERE COD_EMPR = :P_COD_EMPR"),
        params);
    if (n == 0)
      mSession->Execute(QStringLiteral("INSERT INTO SV_CORRE (COD_EMPR, INI_CORR, MEN_CORR, ACT_USUA, ACT_HORA, ACT_ESTA) "
                                       "VALUES (:P_COD_EMPR, :P_INI_CORR, :P_MEN_CORR, 'SERVIDOR', :P_ACT_HORA, 'A')"),
                        params);
    mSession->Commit();
  } catch (...) {
    mSession->Rollback();
    throw;
  }
}

// The monthly average pay of a contract over the year that ends on its last
// accrual: every income concept (TIP_CONC "I") accrued in that year except
// the transport and food allowances (they are not salary), divided
// by the commercial days worked in it and multiplied by 30. A contract
// without accruals earns its fixed monthly pay (basic salary plus fixed
// concept 1).
void TEmbeddedServer::CalcularSueldoPromedio2(const VariantArray& input, VariantArray& output) {
  const int company = CompanyArg(input, 0);
  const double employee = VarToDouble(Arg(input, 1));
  const QString contract = VarToStr(Arg(input, 2)).trimmed();
  const TServerParams key{{"P_COD_EMPR", company, TFieldType::ftSmallint},
                          {"P_COD_EMPL", employee, TFieldType::ftFloat},
                          {"P_NRO_CONT", contract, TFieldType::ftString}};
  const TServerResult c = mSession->Select(
      QStringLiteral("SELECT SUE_BASI, CON_FIJ1, FEC_INGR, FEC_DEJA FROM NM_CONTR "
                     "WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT"),
      key);
  if (c.rows.isEmpty())
    throw EServerError(QStringLiteral("No existe el contrato %1 del empleado %2 en la empresa %3")
                           .arg(contract, QString::number(employee, 'f', 0))
                           .arg(company));
  const auto& row = c.rows[0];
  const double fixedPay = (VarIsNull(row[0]) ? 0 : VarToDouble(row[0])) + (VarIsNull(row[1]) ? 0 : VarToDouble(row[1]));
  const TServerResult last = mSession->Select(
      QStringLiteral("SELECT MAX(FEC_ACUM) AS FEC_ACUM FROM NM_ACUMU "
                     "WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT"),
      key);
  const double cutoff = DateOr(First(last), 0);
  if (cutoff <= 0) {
    output = {fixedPay};
    return;
  }
  const double yearStart = FromQDate(ToQDate(cutoff).addYears(-1).addDays(1));
  TServerParams span = key;
  span.push_back({"P_FEC_INIC", VarFromDate(yearStart), TFieldType::ftDateTime});
  span.push_back({"P_FEC_FINA", VarFromDate(std::floor(cutoff) + 0.99998), TFieldType::ftDateTime});
  const TServerResult total = mSession->Select(
      QStringLiteral("SELECT SUM(A.VAL_ACUM) AS VAL_ACUM FROM NM_ACUMU A "
                     "JOIN NM_CONCE C ON A.COD_EMPR = C.COD_EMPR AND A.COD_CONC = C.COD_CONC "
                     "LEFT JOIN NM_PARCO P ON P.COD_EMPR = A.COD_EMPR "
                     "WHERE C.TIP_CONC = 'I' "
                     "AND (P.COD_TRAN IS NULL OR A.COD_CONC <> P.COD_TRAN) "
                     "AND (P.COD_ALIM IS NULL OR A.COD_CONC <> P.COD_ALIM) "
                     "AND A.COD_EMPR = :P_COD_EMPR AND A.COD_EMPL = :P_COD_EMPL AND A.NRO_CONT = :P_NRO_CONT "
                     "AND A.FEC_ACUM >= :P_FEC_INIC AND A.FEC_ACUM <= :P_FEC_FINA"),
      span);
  const double sum = VarIsNull(First(total)) ? 0 : VarToDouble(First(total));
  const double start = std::max(yearStart, std::floor(DateOr(row[2], yearStart)));
  double end = std::floor(cutoff);
  const double left = DateOr(row[3], 0);
  if (left > 0 && left < end) end = std::floor(left);
  const double days = CommercialDaysWorked(start, end);
  output = {days > 0 ? sum / days * 30.0 : fixedPay};
}

// Mails the employee's PDF (received before through Generic "PutFile") to
// the employee's addresses: through the SMTP server of the server's mail
// setting, or, without one, as an .eml file in the outbox. The request's
// elements are those of MailJournal.h; every message handed on is journaled
// there. The received PDF is deleted only once the message holds it (sent,
// or written whole); a refusal leaves it in place.
void TEmbeddedServer::EnvioCorreo(const VariantArray& input) {
  constexpr int kMaxSubject = 4000, kMaxBody = 1000000;
  TMailJournalEntry journal;
  journal.company = CompanyArg(input, 0);
  journal.user = VarToStr(Arg(input, 1)).trimmed();
  const QString greeting = VarToStr(Arg(input, 2));
  const QString subject = VarToStr(Arg(input, 3));
  const QString message = VarToStr(Arg(input, 4));
  const QString pdfName = VarToStr(Arg(input, 7)).trimmed();
  if (subject.size() > kMaxSubject)
    throw EServerError(QStringLiteral("El asunto del correo es demasiado largo (más de %1 caracteres)").arg(kMaxSubject));
  if (greeting.size() + message.size() > kMaxBody)
    throw EServerError(QStringLiteral("El mensaje del correo es demasiado largo (más de %1 caracteres)").arg(kMaxBody));

  QStringList to;
  for (int i : {5, 6}) {
    const QString address = VarToStr(Arg(input, i)).trimmed();
    if (address.isEmpty()) continue;
    if (!IsValidMailAddress(address))
      throw EServerError(QStringLiteral("La dirección de correo \"%1\" no es válida: debe ser una sola dirección simple "
                                        "(sin espacios, saltos de línea, acentos ni <>)")
                             .arg(ShownAddress(address)));
    bool dup = false;
    for (const QString& t : to) dup = dup || t.compare(address, Qt::CaseInsensitive) == 0;
    if (!dup) to << address;
  }
  if (to.isEmpty()) throw EServerError(QStringLiteral("El empleado no tiene dirección de correo electrónico"));
  if (pdfName.isEmpty()) throw EServerError(QStringLiteral("No se ha indicado el archivo PDF del correo"));
  if (pdfName.contains('/') || pdfName.contains('\\') || pdfName.contains(':') || pdfName == "..")
    throw EServerError(QStringLiteral("El nombre de archivo \"%1\" no es válido: no debe contener carpetas").arg(pdfName));
  ReadJournalKeys(input, journal);

  const QString serverPath = TFileStore::ReceivedFolder() + '\\' + pdfName;
  QByteArray pdf;
  try {
    pdf = mFileStore.Get(serverPath);
  } catch (const EServerError&) {
    throw EServerError(QStringLiteral("El archivo PDF \"%1\" no ha sido recibido por el servidor").arg(pdfName));
  }

  const TServerResult sender = mSession->Select(
      QStringLiteral("SELECT E.NOM_EMPR, S.REM_CORR FROM GN_EMPRE E LEFT JOIN SV_CORRE S ON S.COD_EMPR = E.COD_EMPR "
                     "WHERE E.COD_EMPR = :P_COD_EMPR"),
      {{"P_COD_EMPR", journal.company, TFieldType::ftSmallint}});
  if (sender.rows.isEmpty()) throw EServerError(QStringLiteral("La empresa %1 no existe").arg(journal.company));
  const QString companyAddress = VarToStr(sender.rows[0][1]).trimmed();
  const std::optional<TSmtpSettings> smtp = ReadSmtpSettings(mSettings.mailSettingsFile);

  TMailMessage mail;
  mail.fromName = VarToStr(sender.rows[0][0]).trimmed();
  if (smtp) {
    // The SMTP server sends in the name of its own sender; the company's
    // address, when it has one, receives the answers.
    mail.fromAddress = smtp->sender;
    if (IsValidMailAddress(companyAddress) && companyAddress.compare(smtp->sender, Qt::CaseInsensitive) != 0)
      mail.replyTo = companyAddress;
  } else {
    mail.fromAddress = IsValidMailAddress(companyAddress) ? companyAddress : QStringLiteral("no-responder@localhost");
  }
  mail.to = to;
  mail.subject = subject;
  mail.body = greeting.isEmpty() ? message : greeting + "\r\n\r\n" + message;
  mail.attachmentName = pdfName;
  mail.attachment = pdf;
  const QByteArray mime = ComposeMime(mail);
  if (smtp) SendSmtp(*smtp, to, mime);
  else WriteToOutbox(mSettings.outboxDir, mime, pdfName);
  // The message now carries the document; the received copy is not kept.
  // It is removed through the store's link-safe walk. The mail has gone out
  // by now, so a copy that cannot be removed is only warned about.
  try {
    mFileStore.Remove(serverPath);
  } catch (const std::exception& e) {
    qWarning("%s", e.what());
  }

  journal.addresses = to;
  journal.pdfName = pdfName;
  journal.sentBySmtp = smtp.has_value();
  // The database server's clock, the one BuscarFechaServidor gives every
  // workstation, so that a later query "since" compares like with like.
  try {
    journal.sentAt = VarToDate(BuscarFechaServidor());
    RecordMail(*mSession, journal);
  } catch (const EServerError& e) {
    throw EServerError(QStringLiteral("El correo fue %1, pero no se pudo anotar en el registro de correos: %2")
                           .arg(smtp ? QStringLiteral("enviado") : QStringLiteral("dejado en la carpeta de salida"), e.Message()));
  }
}

}  // namespace quelvo
