#pragma once
// How the network server holds a statement text sent by a workstation to the
// companies its user is granted in SV_USEMP:
//   1. A company written as a literal where COD_EMPR is compared with "=" or
//      "IN (...)" (either side, qualified or not, quoted or not, with blanks
//      anywhere) must be granted, or the statement is refused, as a company
//      sent as a parameter is (CompanyLiterals).
//   2. A provider statement reads every table that holds COD_EMPR narrowed to
//      the granted companies (NarrowToCompanies), so no row of another
//      company reaches the result whatever the statement's conditions are,
//      also when the result has no COD_EMPR column of its own (a count, a
//      level name looked up by its code, a join, a union).
#include <QSet>
#include <QString>
#include <QStringList>

namespace quelvo {

// The companies written as literals in COD_EMPR "=" and "IN" comparisons,
// as written (trimmed; a sign kept).
QStringList CompanyLiterals(const QString& sql);

// The statement with every company table it reads narrowed to the companies
// given: "FROM NM_CONTR C" becomes
// "FROM (SELECT * FROM NM_CONTR WHERE COD_EMPR IN (1, 2)) C" (a table without
// an alias keeps its own name as one). Names used as qualifiers or functions,
// texts and comments are left alone. For read-only statements (provider opens).
QString NarrowToCompanies(const QString& sql, const QSet<QString>& companyTables, const QSet<int>& companies);

}  // namespace quelvo
