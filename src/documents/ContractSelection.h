#pragma once
// The statement of the contract list for a selection of contracts. The list
// always holds only the contracts of one company: the company condition is
// part of every statement built here, and conditions on contracts or
// employees are appended after it. Texts are quoted with their quotes
// doubled and numbers written as plain digits, so every contract number and
// identification works on every database. The statement never ends in an
// ORDER BY: the runs append conditions to it.
#include <QList>
#include <QString>
#include <QStringList>

namespace quelvo {
class SClientDataSet;
}

namespace quelvo::documents {

// " AND (C.COD_EMPR = n)": the condition that binds the contract list to a company.
QString CondicionEmpresa(qint16 company);

// A text as an SQL literal: 'O''Brien'.
QString LiteralTexto(const QString& text);
// A whole number (an employee identification held as a real) as plain digits.
QString LiteralEntero(double value);

// The contract list's statement for company, narrowed to the given contract
// numbers and employee identifications when either list is not empty (a
// contract is taken when it matches either list).
QString SentenciaContratos(qint16 company, const QStringList& contracts = {}, const QList<double>& employees = {});

// The statement narrowed to one contract, as the runs narrow the contract
// list: statement + "AND C.COD_EMPL = :P_COD_EMPL" + "AND C.NRO_CONT =
// :P_NRO_CONT", each piece on its own line. The contract's values are bound
// (AcotarAContrato), so every contract of a run opens the same statement text:
// parsed, checked and prepared once.
QString SentenciaContrato(const QString& statement);

// Sets the closed contract list to statement narrowed to one contract, its
// values bound.
void AcotarAContrato(SClientDataSet& lista, const QString& statement, double codEmpl, const QString& nroCont);

}  // namespace quelvo::documents
