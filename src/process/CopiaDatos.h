#pragma once
// Copying rows between two client datasets, field by field by name.
#include <QStringList>

#include "host/ClientDataSet.h"

namespace quelvo {

// Copies the source's current row into the destination's row: the row being
// edited or inserted, else a new appended row when the destination is empty,
// else its current row put into editing. Fields named in `excluir`
// (TextoEnLista), fields the source lacks, and calculated or lookup fields
// of the destination are left alone; a field whose value already equals the
// source's is not set. A failing blob copy is skipped; any other failure
// passes to the caller with the row still open. The row is not posted.
// Nothing happens when the source is closed or empty.
void CopiarRegistro(SClientDataSet& destino, SClientDataSet& origen, const QStringList& excluir);

// Appends a copy of every source row to the destination (cancelling an edit
// in progress there first), then puts the destination on its first row and
// the source back on the row it stood on. Nothing happens when the source is
// closed or empty.
void CopiarDatos(SClientDataSet& destino, SClientDataSet& origen, const QStringList& excluir = {});

}  // namespace quelvo
