#pragma once
// The mail journal of the server: one row of table SV_ENVCO for each message
// that EnvioCorreo sent through the SMTP server (MOD_ENVI "S") or wrote whole
// into its outbox (MOD_ENVI "B"), with the company, the template, the
// employee and contract, the addresses, the PDF, the user and the server's
// time (FEC_ENVI).
//
// The request of EnvioCorreo keeps its eight elements (company, user,
// greeting, subject, message, the two addresses, the PDF name). Three
// optional elements after them name what the journal keys on:
//
//   [8]  the template code (NM_PACNT.COD_TREP), 16-bit integer
//   [9]  the employee (COD_EMPL), number
//   [10] the contract number (NRO_CONT), text
//
// A request of eight elements is still mailed and journaled, with those three
// columns null (such a row never answers MailedContracts). A value there that
// is not of its kind refuses the request before anything is sent.
//
// Clients read the journal through the provider DtsPSvEnvco, with
// MailedContracts below: the contracts a batch mail run has already mailed,
// so that a resumed run mails only the others.
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "host/AppServer.h"

namespace quelvo {

class TSqlSession;

struct TMailJournalEntry {
  int company = 0;
  std::optional<int> templateCode;
  std::optional<double> employee;
  QString contract;  // empty: not given
  QStringList addresses;
  QString pdfName;
  QString user;
  bool sentBySmtp = false;  // false: written into the outbox
  double sentAt = 0;        // day count, server time
};

// The journal keys of an EnvioCorreo request (elements 8 to 10). Raises
// EServerError with a Spanish message when one is not of its kind.
void ReadJournalKeys(const VariantArray& request, TMailJournalEntry& entry);

// Creates the journal table in a database made before it existed (from its
// statement in the schema); nothing when it exists.
void EnsureMailJournal(TSqlSession& session);

// Adds the entry's row (server side).
void RecordMail(TSqlSession& session, const TMailJournalEntry& entry);

// One contract found in the journal.
struct TMailedContract {
  double employee = 0;
  QString contract;    // trimmed
  double lastSent = 0; // the latest time it was mailed (server time)
};

// The (employee, contract) pairs of the company mailed with the template at
// or after the time `since` (a day count of the server's clock, e.g. from
// BuscarFechaServidor), each once, ordered by employee and contract. Runs
// through the server's provider DtsPSvEnvco; raises EServerError as it does.
QVector<TMailedContract> MailedContracts(IAppServer& server, int company, int templateCode, double since);

}  // namespace quelvo
