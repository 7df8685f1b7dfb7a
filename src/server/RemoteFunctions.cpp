// Remote functions of the embedded server (ExecRemoteFunction).
#include <QDate>
#include <QFile>
#include <QFileInfo>

#include "server/EmbeddedServerImpl.h"
#include "server/MailOutbox.h"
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

void TEmbeddedServer::EnvioCorreo(const VariantArray& input) {
  const int company = CompanyArg(input, 0);
  const QString greeting = VarToStr(Arg(input, 2));
  const QString subject = VarToStr(Arg(input, 3));
  const QString message = VarToStr(Arg(input, 4));
  const QString pdfName = VarToStr(Arg(input, 7)).trimmed();

  QStringList to;
  for (int i : {5, 6}) {
    const QString address = VarToStr(Arg(input, i)).trimmed();
    if (address.isEmpty()) continue;
    if (!IsValidMailAddress(address))
      throw EServerError(QStringLiteral("La dirección de correo \"%1\" no es válida").arg(address));
    bool dup = false;
    for (const QString& t : to) dup = dup || t.compare(address, Qt::CaseInsensitive) == 0;
    if (!dup) to << address;
  }
  if (to.isEmpty()) throw EServerError(QStringLiteral("El empleado no tiene dirección de correo electrónico"));
  if (pdfName.isEmpty()) throw EServerError(QStringLiteral("No se ha indicado el archivo PDF del correo"));

  const QString serverPath = TFileStore::ReceivedFolder() + '\\' + pdfName;
  if (pdfName.contains('/') || pdfName.contains('\\') || pdfName.contains(':') || pdfName == "..")
    throw EServerError(QStringLiteral("El nombre de archivo \"%1\" no es válido: no debe contener carpetas").arg(pdfName));
  QByteArray pdf;
  try {
    pdf = mFileStore.Get(serverPath);
  } catch (const EServerError&) {
    throw EServerError(QStringLiteral("El archivo PDF \"%1\" no ha sido recibido por el servidor").arg(pdfName));
  }

  const TServerResult sender = mSession->Select(
      QStringLiteral("SELECT E.NOM_EMPR, S.REM_CORR FROM GN_EMPRE E LEFT JOIN SV_CORRE S ON S.COD_EMPR = E.COD_EMPR "
                     "WHERE E.COD_EMPR = :P_COD_EMPR"),
      {{"P_COD_EMPR", company, TFieldType::ftSmallint}});
  if (sender.rows.isEmpty()) throw EServerError(QStringLiteral("La empresa %1 no existe").arg(company));

  TMailMessage mail;
  mail.fromName = VarToStr(sender.rows[0][0]).trimmed();
  mail.fromAddress = VarToStr(sender.rows[0][1]).trimmed();
  if (!IsValidMailAddress(mail.fromAddress)) mail.fromAddress = QStringLiteral("no-responder@localhost");
  mail.to = to;
  mail.subject = subject;
  mail.body = greeting.isEmpty() ? message : greeting + "\r\n\r\n" + message;
  mail.attachmentName = pdfName;
  mail.attachment = pdf;
  WriteToOutbox(mSettings.outboxDir, mail);
  // The message now carries the document; the received copy is not kept.
  QFile::remove(mFileStore.Resolve(serverPath, false));
}

}  // namespace quelvo
