#pragma once
// The value rules of the report layouts: the texts a layout prints that are
// computed from a contract's data rather than read as they stand. Pure
// functions of their inputs, except the entity names of the intake sheet,
// which read the account query of the data module.
#include <QString>

#include "util/DateTime.h"
#include "util/Variant.h"

namespace quelvo {
class TDtmNmRpcon;
}

namespace quelvo::documents {

// A flag of the template or of the data module holds only when it is "S".
bool EsSi(const QString& value);

// Left when the alignment code is "I", right otherwise (also empty).
bool AlineaIzquierda(const QString& alignmentCode);

// Contract duration for a number of commercial days: months of 30 days and
// the remaining days, "3 MESES y 0 DIAS", "1 MES y 1 DIA", "15 DIAS".
QString TextoDuracion(int days);

// gStDuracion: empty unless the contract type is "F" or "C"; otherwise the
// duration from the start to the end date in the commercial calendar. A
// contract without a start or an end date has no duration (empty): a count
// from the zero date would print a nonsense span of centuries.
QString DuracionContrato(const QString& tipCont, const Variant& fecIngr, const Variant& fecVenc);

// gStTipCont: the template name up to its first "**", trimmed.
QString TituloDocumento(const QString& nomTrep);

// gStNomCarg: the trimmed position name, or "CONDUCTOR" for any driver's
// position when the transport flag Q0000084 is set.
QString NombreCargo(const QString& nomCarg, bool boDigiQ0000084);

// Abbreviation of an identity-document type ("C" -> "CC."), empty for any
// other type.
QString AbreviaturaDocumento(const QString& tipDocu);

// Identity document of the contract report: abbreviation, a blank, the
// identification under the mask "#.###.###" (a whole number prints without
// separators), " DE " and the place of issue.
QString DocumentoIdentidad(const QString& tipDocu, const Variant& codEmpl, const QString& lugarExpedicion);

// Nationality text of NAC_IONA: "COLOMBIANO", "DOBLE", "EXTRANJERO",
// "NACIONALIZADO", empty otherwise.
QString TextoNacionalidad(const QString& nacIona);

// "05 DE MARZO DE 2021": two-digit day, DE, the month's full name, DE, the
// year, upper-cased.
QString FechaLarga(TDateTime date);

// The long date of a date value, empty when it is null.
QString FechaLargaValor(const Variant& date);

// End date of the contract report: the long date when the date is set and
// after the zero date, "N/A" otherwise.
QString FechaTerminacion(const Variant& fecVenc);

// Whether the duration row of the contract report prints: fixed-term
// contracts other than labour ("L") and service contracts ("S") always;
// otherwise only labour-work contracts when flag Q0000298 is "S".
bool ImprimeFilaDuracion(const QString& tipCont, const QString& tipCnfj, const QString& digiFlagQ0000298);

// The key of a contract's document group: the employee code as a plain
// number, one blank, the contract number.
QString LlaveContrato(const Variant& codEmpl, const Variant& nroCont);

// The entity types whose names the intake sheet prints, in the order the
// sheet reads them.
inline const char* const kTiposEntidadFondos[] = {"EPS", "AFP", "ARP", "CCF", "AFC"};

// Reopens QryNmCuent on the current contract's accounts of one type.
void AbrirCuentas(TDtmNmRpcon& dm, const QString& tipEnti);

// The entity name of the current contract's account of one type: reopens
// QryNmCuent for that type and returns NOM_ENTI of its first row (empty when
// there is none). The query keeps that type's rows afterwards.
QString NombreEntidad(TDtmNmRpcon& dm, const QString& tipEnti);

}  // namespace quelvo::documents
