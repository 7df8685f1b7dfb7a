/*
 * Builds the contract list's SQL by appending AND conditions to a base statement, so that base
 * must already end inside its WHERE clause. A selection is written into the text as literals,
 * while narrowing to one contract uses bound parameters.
 */
#include "documents/ContractSelection.h"

#include <cmath>

#include "contracts/ContractCatalogue.h"
#include "host/ClientDataSet.h"

namespace quelvo::documents {

QString CondicionEmpresa(qint16 company) {
  return QStringLiteral("  AND (C.COD_EMPR = %1)\n").arg(company);
}

QString LiteralTexto(const QString& text) {
  QString doubled = text;
  doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// Goes through a 64-bit integer because QString::number on the double itself would turn 43567890
// into 4.35679e+07.
QString LiteralEntero(double value) { return QString::number(static_cast<qint64>(std::llround(value))); }

QString SentenciaContratos(qint16 company, const QStringList& contracts, const QList<double>& employees) {
  const TCatQuery* list = FindCatalogueQuery(QStringLiteral("QryNmRpcon"));
  QString text = list->Statement();
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  text += CondicionEmpresa(company);
  QStringList either;
  if (!contracts.isEmpty()) {
    QStringList literals;
    for (const QString& c : contracts) literals << LiteralTexto(c.trimmed());
    either << QStringLiteral("C.NRO_CONT IN (%1)").arg(literals.join(QStringLiteral(", ")));
  }
  if (!employees.isEmpty()) {
    QStringList literals;
    for (double e : employees) literals << LiteralEntero(e);
    either << QStringLiteral("C.COD_EMPL IN (%1)").arg(literals.join(QStringLiteral(", ")));
  }
  // AND binds tighter than OR: without the outer parentheses, an employee match would bring in
  // other companies' contracts. With both lists empty, the whole company stays selected.
  if (!either.isEmpty()) text += QStringLiteral("  AND (") + either.join(QStringLiteral(" OR ")) + QStringLiteral(")\n");
  return text;
}

QString SentenciaContrato(const QString& statement) {
  QString text = statement;
  // The appended text starts with a bare AND, which would otherwise fuse with the statement's last
  // word.
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  return text + QStringLiteral("AND C.COD_EMPL = :P_COD_EMPL\nAND C.NRO_CONT = :P_NRO_CONT\n");
}

void AcotarAContrato(SClientDataSet& lista, const QString& statement, double codEmpl, const QString& nroCont) {
  // The text goes in first, as it names the two parameters set next.
  lista.SetCommandText(SentenciaContrato(statement));
  lista.ParamByName(QStringLiteral("P_COD_EMPL"))->SetAsFloat(codEmpl);
  lista.ParamByName(QStringLiteral("P_NRO_CONT"))->SetAsString(nroCont);
}

}  // namespace quelvo::documents
