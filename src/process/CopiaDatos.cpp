#include "process/CopiaDatos.h"

#include "util/TpvUtils.h"

namespace quelvo {

namespace {

bool Editing(const SClientDataSet& ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

bool SameValue(const Variant& a, const Variant& b) {
  if (VarIsEmptyOrNull(a) || VarIsEmptyOrNull(b)) return VarIsNull(a) == VarIsNull(b) && VarIsEmpty(a) == VarIsEmpty(b);
  return a == b;
}

}  // namespace

void CopiarRegistro(SClientDataSet& destino, SClientDataSet& origen, const QStringList& excluir) {
  if (!origen.Active() || origen.IsEmpty()) return;
  if (!Editing(destino)) {
    if (destino.IsEmpty())
      destino.Append();
    else
      destino.Edit();
  }
  for (int i = 0; i < destino.FieldCount(); ++i) {
    TField* campo = destino.Fields(i);
    if (campo->Calculated() || campo->Lookup()) continue;
    if (TextoEnLista(campo->FieldName(), excluir)) continue;
    TField* fuente = origen.FindField(campo->FieldName());
    if (!fuente) continue;
    if (campo->DataType() == TFieldType::ftBlob) {
      try {
        if (fuente->IsNull())
          campo->Clear();
        else
          campo->SetAsBytes(fuente->AsBytes());
      } catch (...) {
        // a blob that cannot be copied is skipped
      }
      continue;
    }
    const Variant valor = fuente->Value();
    if (!SameValue(campo->Value(), valor)) campo->SetValue(valor);
  }
}

void CopiarDatos(SClientDataSet& destino, SClientDataSet& origen, const QStringList& excluir) {
  if (!origen.Active() || origen.IsEmpty()) return;
  if (Editing(destino)) destino.Cancel();
  origen.DisableControls();
  destino.DisableControls();
  const TBookmark marca = origen.GetBookmark();
  auto restore = [&]() {
    if (marca != 0 && origen.BookmarkValid(marca)) origen.GotoBookmark(marca);
    destino.EnableControls();
    origen.EnableControls();
  };
  try {
    origen.First();
    while (!origen.Eof()) {
      destino.Append();
      CopiarRegistro(destino, origen, excluir);
      destino.Post();
      origen.Next();
    }
    destino.First();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

}  // namespace quelvo
