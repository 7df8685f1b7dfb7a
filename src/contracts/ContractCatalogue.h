#pragma once
// The query catalogue of the contract data module: for every remote query its
// component name, provider, statement text as the module holds it at start,
// parameters with their declared types and the fixed field list (types,
// display labels and the required / calculated / lookup / hidden marks).
//
// The data module builds its datasets from this table, and the tests and the
// server-side statements are checked against it, so each query is described
// in exactly one place.
#include <QString>
#include <QStringList>
#include <vector>

#include "host/AppServer.h"

namespace quelvo {

class SClientDataSet;

struct TCatField {
  const char16_t* name;
  TFieldType type;
  int size;               // characters for text n / char n, else 0
  const char16_t* label;  // display label; nullptr for none
  unsigned flags;         // TFieldFlag bits
};

struct TCatParam {
  const char16_t* name;
  TFieldType type;
  bool declared;  // false: untyped, the value's own type is sent
};

struct TCatQuery {
  const char16_t* name;       // component name ("QryNmPares")
  const char16_t* provider;   // provider name ("DtsPNmPares")
  const char16_t* statement;  // nullptr: the provider's own server-side statement
  std::vector<TCatParam> params;
  std::vector<TCatField> fields;

  QString Name() const { return QString::fromUtf16(name); }
  QString Provider() const { return QString::fromUtf16(provider); }
  QString Statement() const { return statement ? QString::fromUtf16(statement) : QString(); }
  bool HasStatement() const { return statement != nullptr; }
};

// Every remote query of the data module, in catalogue order.
const std::vector<TCatQuery>& ContractQueryCatalogue();

// The entry of a component name (exact); nullptr when there is none.
const TCatQuery* FindCatalogueQuery(const QString& name);

// The statement of the contract list without its last selected column: the
// statement of the mailing list.
QString MailingListStatement();

// Sets a dataset up as the catalogue entry says: provider, statement,
// parameters with their types and the field list. Lookup fields take their
// value from tipCdtor (the driver-type table) by TIP_CTOR.
void BuildCatalogueQuery(SClientDataSet& ds, const TCatQuery& entry, SClientDataSet* tipCdtor);

}  // namespace quelvo
