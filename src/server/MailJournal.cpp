/*
 * Records sent mails in table SV_ENVCO and reports which contracts already received one.
 * ReadJournalKeys takes the template, employee and contract out of a request into an entry, and
 * RecordMail inserts that entry as a row. MailedContracts reads the rows back through the provider
 * registered here. The table has to exist first, which EnsureMailJournal sees to when the server
 * opens its database.
 */
#include "server/MailJournal.h"

#include <QRegularExpression>
#include <cmath>

#include "server/DemoData.h"
#include "server/ProviderRegistry.h"
#include "server/SqlSession.h"

namespace quelvo {

// One row per employee and contract, with the latest sending. Dates are stored as 'YYYY-MM-DD
// HH:MM:SS' text, so >= and MAX follow time order. Rows saved without a template, employee or
// contract never appear here.
QUELVO_SERVER_STATEMENT(DtsPSvEnvco,
                        "SELECT COD_EMPL, NRO_CONT, MAX(FEC_ENVI) AS FEC_ENVI FROM SV_ENVCO "
                        "WHERE COD_EMPR = :P_COD_EMPR AND COD_TREP = :P_COD_TREP AND FEC_ENVI >= :P_FEC_ENVI "
                        "AND COD_EMPL IS NOT NULL AND NRO_CONT IS NOT NULL "
                        "GROUP BY COD_EMPL, NRO_CONT ORDER BY COD_EMPL, NRO_CONT");

namespace {

// An index past the end reads as empty, so a shorter request just lacks those keys.
Variant Element(const VariantArray& a, int i) { return i < a.size() ? a[i] : VarEmpty(); }

// A key element: absent, empty or null gives nothing; a number, or a text
// holding one, gives its value; anything else refuses the request.
std::optional<double> NumberElement(const VariantArray& a, int i, const QString& what) {
  const Variant v = Element(a, i);
  if (VarIsEmptyOrNull(v)) return std::nullopt;
  bool ok = VarIsNumeric(v);
  double value = ok ? VarToDouble(v) : 0;
  if (!ok && VarIsText(v)) {
    const QString text = VarToStr(v).trimmed();
    if (text.isEmpty()) return std::nullopt;
    value = text.toDouble(&ok);
  }
  if (!ok || !std::isfinite(value))
    throw EServerError(QStringLiteral("%1 de la solicitud de correo no es un número: \"%2\"").arg(what, VarToStr(v).left(40)));
  return value;
}

}  // namespace

void ReadJournalKeys(const VariantArray& request, TMailJournalEntry& entry) {
  if (const auto code = NumberElement(request, 8, QStringLiteral("El código de plantilla"))) {
    // Tested before the cast, since converting an out-of-range double to int is undefined. The
    // range is that of the ftSmallint parameter: 12 passes, 12.5 and 40000 are refused.
    if (*code != std::floor(*code) || *code < -32768 || *code > 32767)
      throw EServerError(QStringLiteral("El código de plantilla de la solicitud de correo no es válido: %1").arg(*code));
    entry.templateCode = static_cast<int>(*code);
  }
  entry.employee = NumberElement(request, 9, QStringLiteral("El empleado"));
  const Variant contract = Element(request, 10);
  entry.contract = VarIsEmptyOrNull(contract) ? QString() : VarToStr(contract).trimmed();
  // Refused rather than cut: a shortened number could match another contract.
  if (entry.contract.size() > 12)
    throw EServerError(QStringLiteral("El número de contrato de la solicitud de correo es demasiado largo: \"%1\"")
                           .arg(entry.contract.left(40)));
}

void EnsureMailJournal(TSqlSession& session) {
  if (session.TableExists(QStringLiteral("SV_ENVCO"))) return;
  // The lazy match ends at the first ")" followed by ";", so the parentheses of a column size do
  // not end it early. Only this statement is run, because the other tables may already exist.
  static const QRegularExpression table(QStringLiteral("CREATE\\s+TABLE\\s+SV_ENVCO\\s*\\(.*?\\)\\s*;"),
                                        QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = table.match(SchemaScript(session.Backend()));
  if (!m.hasMatch()) throw EServerError(QStringLiteral("El esquema del servidor no define la tabla SV_ENVCO"));
  session.RunScript(m.captured(0));
}

void RecordMail(TSqlSession& session, const TMailJournalEntry& e) {
  // Missing keys are stored as NULL, and the descriptive texts are cut to a fixed length instead
  // of failing the insert.
  session.Execute(
      QStringLiteral("INSERT INTO SV_ENVCO (COD_EMPR, COD_TREP, COD_EMPL, NRO_CONT, DIR_ENVI, ARC_ENVI, USU_ENVI, MOD_ENVI, FEC_ENVI) "
                     "VALUES (:P_COD_EMPR, :P_COD_TREP, :P_COD_EMPL, :P_NRO_CONT, :P_DIR_ENVI, :P_ARC_ENVI, :P_USU_ENVI, "
                     ":P_MOD_ENVI, :P_FEC_ENVI)"),
      {{"P_COD_EMPR", e.company, TFieldType::ftSmallint},
       {"P_COD_TREP", e.templateCode ? Variant(*e.templateCode) : VarNull(), TFieldType::ftSmallint},
       {"P_COD_EMPL", e.employee ? Variant(*e.employee) : VarNull(), TFieldType::ftFloat},
       {"P_NRO_CONT", e.contract.isEmpty() ? VarNull() : Variant(e.contract), TFieldType::ftString},
       {"P_DIR_ENVI", e.addresses.join(QStringLiteral(", ")).left(520), TFieldType::ftString},
       {"P_ARC_ENVI", e.pdfName.left(255), TFieldType::ftString},
       {"P_USU_ENVI", e.user.left(40), TFieldType::ftString},
       {"P_MOD_ENVI", e.sentBySmtp ? QStringLiteral("S") : QStringLiteral("B"), TFieldType::ftString},
       {"P_FEC_ENVI", VarFromDate(e.sentAt), TFieldType::ftDateTime}});
}

QVector<TMailedContract> MailedContracts(IAppServer& server, int company, int templateCode, double since) {
  // The empty command text makes the server use the statement registered above.
  const TServerResult r = server.OpenProvider(QStringLiteral("DtsPSvEnvco"), QString(),
                                              {{"P_COD_EMPR", company, TFieldType::ftSmallint},
                                               {"P_COD_TREP", templateCode, TFieldType::ftSmallint},
                                               {"P_FEC_ENVI", VarFromDate(since), TFieldType::ftDateTime}});
  const int employee = r.FieldIndex(QStringLiteral("COD_EMPL")), contract = r.FieldIndex(QStringLiteral("NRO_CONT")),
            sent = r.FieldIndex(QStringLiteral("FEC_ENVI"));
  QVector<TMailedContract> out;
  out.reserve(r.rows.size());
  for (const auto& row : r.rows)
    out.push_back({VarToDouble(row[employee]), VarToStr(row[contract]).trimmed(),
                   VarIsEmptyOrNull(row[sent]) ? 0.0 : VarToDate(row[sent])});
  return out;
}

}  // namespace quelvo
