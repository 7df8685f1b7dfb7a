#pragma once
// Query chores of the general library: re-running a parameterised query only
// when its parameters changed, the WHERE clause of a command text, replacing
// the ORDER BY of a statement, a grid column by field, a dataset through its
// owner's name, place names, the server's political-division lookup and the
// next number of a per-company sequence.
//
// TGnQueryHelpers is one of the bases of TDtmGnLibre: the stateless
// operations are static members, the geography datasets belong to each
// instance.
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <stdexcept>

#include "util/Variant.h"

class QSqlDatabase;

namespace quelvo {

class SClientDataSet;
class SDCOMConnection;
class TParams;
class TParam;

// A failure of a query helper; what() is the Spanish message.
class EGnQueryError : public std::runtime_error {
 public:
  explicit EGnQueryError(const QString& message)
      : std::runtime_error(message.toStdString()), mMessage(message) {}
  const QString& Message() const { return mMessage; }

 private:
  QString mMessage;
};

// A query run directly on a database connection of the library (its own
// connection DBGnLibre), not through the application server: statement
// text with ":NAME" parameters bound by name (a name used twice is one
// parameter), rows read when it opens.
class TGnDirectQuery {
 public:
  explicit TGnDirectQuery(const QString& name, QSqlDatabase* database = nullptr);
  ~TGnDirectQuery();
  TGnDirectQuery(const TGnDirectQuery&) = delete;
  TGnDirectQuery& operator=(const TGnDirectQuery&) = delete;

  QString Name() const { return mName; }
  void SetDatabase(QSqlDatabase* database) { mDatabase = database; }
  QString SQL() const { return mSQL; }
  // Sets the statement; the parameter list follows the names it uses,
  // keeping the type and value of those already known.
  void SetSQL(const QString& statement);
  TParams* Params() { return mParams.get(); }
  TParam* ParamByName(const QString& name);

  // Runs the statement; a database error raises EGnQueryError with the
  // database's message and leaves the query closed.
  void Open();
  void Close();
  bool Active() const { return mActive; }
  int RecordCount() const { return mActive ? int(mRows.size()) : 0; }
  bool IsEmpty() const { return RecordCount() == 0; }
  void First() { mCursor = 0; }
  void Next() { if (mCursor < RecordCount()) ++mCursor; }
  bool Eof() const { return mCursor >= RecordCount(); }
  int RecNo() const { return Eof() ? 0 : mCursor + 1; }
  QStringList FieldNames() const { return mNames; }
  // Value of a column of the current row (case-insensitive name); Null when
  // there is no current row or the value is NULL.
  Variant FieldValue(const QString& name) const;

 private:
  QString mName;
  QSqlDatabase* mDatabase = nullptr;
  QString mSQL;
  std::unique_ptr<TParams> mParams;
  bool mActive = false;
  QStringList mNames;
  QVector<QVector<Variant>> mRows;
  int mCursor = 0;
};

class TGnQueryHelpers {
 public:
  TGnQueryHelpers();
  virtual ~TGnQueryHelpers();
  TGnQueryHelpers(const TGnQueryHelpers&) = delete;
  TGnQueryHelpers& operator=(const TGnQueryHelpers&) = delete;

  // Re-runs the query when pForzar holds, when it is closed, or when its
  // parameters differ from pParams (position i of pParams is parameter i;
  // an empty list or any Empty or Null value counts as different). Each
  // value is stored by the parameter's declared type (a whole number too
  // wide for a 16- or 32-bit parameter is kept whole, never cut), untyped
  // ones by the value's own kind; an Empty or Null value
  // binds Null, so a re-query never keeps the previous value. A parameter
  // beyond the list still without a value fails with "No se ha asignado el
  // parámetro %d de la consulta %s" and the query stays closed. Ends on the
  // first row when the query holds rows.
  static void ReConsultar(SClientDataSet* pDataSet, const VariantArray& pParams);
  static void ReConsultar(SClientDataSet* pDataSet, const VariantArray& pParams, bool pForzar);
  static void ReConsultar(TGnDirectQuery* pQuery, const VariantArray& pParams);
  static void ReConsultar(TGnDirectQuery* pQuery, const VariantArray& pParams, bool pForzar);

  // The WHERE clause of the dataset's command text, from the keyword up to
  // the character before GROUP BY or ORDER BY (before the last character of
  // a text without them); empty when the text has no WHERE.
  static QString SentenciaWhere(const SClientDataSet* pQry);
  static QString SentenciaWhere(const QString& pStCommandText);

  // Closes the query, cuts its statement before ORDER BY (any case), adds
  // " ORDER BY " + pStFiltro when that is not blank, and opens it.
  static void VerOrden(TGnDirectQuery* pQuery, const QString& pStFiltro);
  static void VerOrden(SClientDataSet* pQuery, const QString& pStFiltro);
  // The statement VerOrden gives (without running anything).
  static QString StatementWithOrder(const QString& pStStatement, const QString& pStFiltro);

  // Index of the first grid column bound to NomCampo (exact); a field no
  // column shows fails with the grid's index-out-of-range error.
  // Any grid with ColumnCount() and ColumnFieldName(i), as TQuelvoDBgrid.
  template <class TGrid>
  static int NumeroColumna(const TGrid* Grilla, const QString& NomCampo) {
    QStringList fields;
    for (int i = 0; i < Grilla->ColumnCount(); ++i) fields << Grilla->ColumnFieldName(i);
    return NumeroColumna(fields, NomCampo);
  }
  // Columns as field names (the same rule for any list of column fields).
  static int NumeroColumna(const QStringList& columnFields, const QString& NomCampo);

  // When the name of the dataset's owner contains "_", the dataset of the
  // same name inside the application-level object named like the owner;
  // otherwise (or when there is none) the dataset itself.
  static SClientDataSet* BuscarDataset(SClientDataSet* pDataset);

  // Country, department, municipality and locality names ("NO EXISTE" for a
  // code that has no row); the geography datasets open through
  // DComConnection and the provider "DtsPTemporal" on first use.
  void LocalQuerys(SDCOMConnection* DComConnection, const Variant& Pais, const Variant& Dpto, const Variant& Mpio,
                   const Variant& Loca, QString& NomPais, QString& NomDpto, QString& NomMpio, QString& NomLoca);
  SClientDataSet* QryPais() const { return mQryPais.get(); }
  SClientDataSet* QryDpto() const { return mQryDpto.get(); }
  SClientDataSet* QryMpio() const { return mQryMpio.get(); }
  SClientDataSet* QryLoca() const { return mQryLoca.get(); }

  // Asks the server's political-division lookup for the codes (Null travels
  // as 0) and writes answer i as text into field pCampos[i] of pDataSet (which
  // must be in edit or insert state). A server failure raises its message.
  static void DiviPol(SDCOMConnection* pDcomCnction, SClientDataSet* pDataSet, const VariantArray& pCodigos,
                      const QStringList& pCampos);

  // The next number of the sequence of (company, table, column) in pDataIn,
  // kept in GN_CORMT and never behind the highest number the table holds.
  // Reading, incrementing and writing the counter are one transaction that
  // locks the counter first, so two callers never get the same number. The
  // table and column names must be plain SQL names.
  static qint32 GenerarRMT(QSqlDatabase& DBGnLibre, const Variant& pDataIn);

 private:
  std::unique_ptr<SClientDataSet> mQryPais, mQryDpto, mQryMpio, mQryLoca;
};

}  // namespace quelvo
