#pragma once
// Rich-text tables of the template merge: the employee's contract history,
// the history of a contract's work execution, work modality and movement
// dates, and the list of a contract and its extensions. Each builder returns
// a rich-text source fragment that the merge inserts as it stands; the data
// inside the cells is escaped for rich text.
#include <QString>

namespace quelvo {

class TDtmNmRpcon;

// The contract-history table of the current employee ("<<lihicon>>"), its
// columns chosen by the company's switches in QryPeConfi.
QString HistoricoContratos(TDtmNmRpcon& dm);

// The execution ("E"), modality ("M") or movement-date ("F") history of the
// employee's contracts ("<<hejecont>>", "<<hmodali>>", "<<fecmovi>>").
QString HistoricoModalidades(TDtmNmRpcon& dm, const QString& kind);

// The current contract and its extensions as fixed-width lines
// ("<<hispror>>").
QString HistoricoProrrogas(TDtmNmRpcon& dm);

// Name of a work-execution ("E") or work-modality ("M") letter; empty text
// for an empty code, another letter or another kind.
QString NomModalidad(const QString& kind, const QString& code);

// Name of a contract state letter (IND_ACTI); empty text for any other.
QString NomEstadoContrato(const QString& state);

}  // namespace quelvo
