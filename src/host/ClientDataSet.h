#pragma once
// SClientDataSet: the client dataset of the module. It is either a remote
// query (a provider of the application server with a statement text and
// parameters bound by name) or an in-memory table (fields defined in code,
// rows appended by the program).
//
//   fields      typed (int16, int32, int64, float, date-time as day count,
//               text n, char n padded with blanks on the right, memo, blob,
//               boolean); flags required / calculated / lookup / hidden;
//               display label; found by name without regard to letter case
//   cursor      Open/Close, First/Next/Prior/Last, Eof/Bof, RecNo/RecordCount
//   events      before/after open and close, before/after scroll, calculated
//               fields, before/after post, new record
//   editing     Append/Insert/Edit/Post/Cancel/Delete/EmptyDataSet
//   filters     SetFilter("COD_EMPL = 7 AND NRO_CONT = 12") + SetFiltered(true)
//   bookmarks   stable row identities that survive filters and edits
//   packets     SaveToFile/LoadFromFile and XMLData in the XML data-packet
//               format (DATAPACKET, METADATA/FIELDS, ROWDATA/ROW)
//
// Failures raise EDatabaseError (client-side) or EServerError (what the
// server reported), both carrying a Spanish message.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>

#include "host/AppServer.h"
#include "util/Variant.h"

#define QUELVO_HOST_EXPORT __attribute__((visibility("default")))

namespace quelvo {

class SClientDataSet;
class SDCOMConnection;
class TFilterExpression;

// A client-side dataset failure (bad field name, wrong state, bad filter,
// missing field in a server result, unreadable data packet ...).
class QUELVO_HOST_EXPORT EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const QString& message) : std::runtime_error(message.toStdString()), mMessage(message) {}
  const QString& Message() const { return mMessage; }

 private:
  QString mMessage;
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

enum class TFieldKind { fkData, fkCalculated, fkLookup };

// Field flags for AddField.
enum TFieldFlag : unsigned {
  ffNone = 0,
  ffRequired = 1,
  ffCalculated = 2,
  ffLookup = 4,
  ffHidden = 8,
};

// One field of a dataset. Reading gives the value of the current record;
// writing needs the dataset in edit or insert state (or in the calculated
// fields event for calculated fields).
class QUELVO_HOST_EXPORT TField {
 public:
  const QString& FieldName() const { return mName; }
  TFieldType DataType() const { return mType; }
  int Size() const { return mSize; }
  int Index() const { return mIndex; }
  TFieldKind FieldKind() const { return mKind; }
  bool Calculated() const { return mKind == TFieldKind::fkCalculated; }
  bool Lookup() const { return mKind == TFieldKind::fkLookup; }
  bool Required() const { return mRequired; }
  void SetRequired(bool required) { mRequired = required; }
  bool Visible() const { return mVisible; }  // false = hidden
  void SetVisible(bool visible) { mVisible = visible; }
  QString DisplayLabel() const { return mLabel.isEmpty() ? mName : mLabel; }
  void SetDisplayLabel(const QString& label) { mLabel = label; }
  SClientDataSet* DataSet() const { return mDataSet; }

  // Lookup set-up: the value is LookupResultField of the row of LookupDataSet
  // whose LookupKeyFields equal this dataset's KeyFields (names joined by ";").
  SClientDataSet* LookupDataSet() const { return mLookupDataSet; }
  QString KeyFields() const { return mKeyFields; }
  QString LookupKeyFields() const { return mLookupKeyFields; }
  QString LookupResultField() const { return mLookupResultField; }
  void SetLookup(SClientDataSet* lookupDataSet, const QString& keyFields, const QString& lookupKeyFields,
                 const QString& lookupResultField);

  // Reading (Null reads as 0 / "" / 0.0 / false, as the platform's fields do).
  bool IsNull() const;
  Variant Value() const;  // Null for a null field
  Variant AsVariant() const { return Value(); }
  QString AsString() const;  // char n: padded text as stored; date-time: dd/mm/yyyy [hh:nn:ss]
  qint32 AsInteger() const;
  qint64 AsLargeInt() const;
  double AsFloat() const;
  double AsDateTime() const;  // day count
  bool AsBoolean() const;
  QByteArray AsBytes() const;  // blob / memo bytes (memo as UTF-8)

  // Writing. Text is cut to Size for text n and char n, and char n is padded
  // with blanks to Size. A value that does not convert raises EDatabaseError.
  void SetValue(const Variant& value);
  void SetAsVariant(const Variant& value) { SetValue(value); }
  void SetAsString(const QString& value);
  void SetAsInteger(qint64 value);
  void SetAsFloat(double value);
  void SetAsDateTime(double days);
  void SetAsBoolean(bool value);
  void SetAsBytes(const QByteArray& value);
  void Clear();  // makes it Null

  // Converts a value to the stored form of this field; raises EDatabaseError.
  Variant Convert(const Variant& value) const;

 private:
  friend class SClientDataSet;
  TField() = default;
  QString mName;
  TFieldType mType = TFieldType::ftString;
  int mSize = 0;
  int mIndex = -1;
  TFieldKind mKind = TFieldKind::fkData;
  bool mRequired = false;
  bool mVisible = true;
  QString mLabel;
  SClientDataSet* mDataSet = nullptr;
  SClientDataSet* mLookupDataSet = nullptr;
  QString mKeyFields, mLookupKeyFields, mLookupResultField;
};

// One query parameter. Setting a value through a typed setter also gives the
// parameter that type unless a type was declared.
class QUELVO_HOST_EXPORT TParam {
 public:
  const QString& Name() const { return mName; }
  TFieldType DataType() const { return mType; }
  bool TypeDeclared() const { return mDeclared; }
  void SetDataType(TFieldType type) { mType = type; mDeclared = true; }

  bool IsNull() const { return VarIsEmptyOrNull(mValue); }
  const Variant& Value() const { return mValue; }
  // Without a declared type, the value's own kind gives the type.
  void SetValue(const Variant& value);
  void Clear() { mValue = VarNull(); }
  QString AsString() const { return VarToStr(mValue); }
  qint32 AsInteger() const;
  double AsFloat() const;
  double AsDateTime() const;
  void SetAsString(const QString& value);
  void SetAsSmallInt(qint16 value);
  void SetAsInteger(qint32 value);
  void SetAsFloat(double value);
  void SetAsDateTime(double days);

 private:
  friend class TParams;
  QString mName;
  TFieldType mType = TFieldType::ftString;
  bool mDeclared = false;
  Variant mValue = VarNull();
};

class QUELVO_HOST_EXPORT TParams {
 public:
  int Count() const { return int(mItems.size()); }
  TParam* Items(int i) { return mItems.at(i).get(); }
  const TParam* Items(int i) const { return mItems.at(i).get(); }
  TParam* FindParam(const QString& name);  // case-insensitive; nullptr when absent
  const TParam* FindParam(const QString& name) const;
  TParam* ParamByName(const QString& name);  // raises EDatabaseError when absent
  // Adds a parameter with a declared type (an existing one of that name gets
  // the type and is returned).
  TParam* CreateParam(const QString& name, TFieldType type);
  TParam* CreateParam(const QString& name);  // type taken from the first typed setter
  void Clear() { mItems.clear(); }
  // Keeps exactly the given names, in that order; parameters already present
  // keep their type and value.
  void Rebuild(const QStringList& names);
  TServerParams ToServerParams() const;

 private:
  std::vector<std::unique_ptr<TParam>> mItems;
};

// The parameter names of a statement text in order of first use (":P_X"),
// each once; quoted texts, comments and "::" are skipped.
QUELVO_HOST_EXPORT QStringList ParseStatementParams(const QString& statement);

// A bookmark: the identity of a row; 0 is no bookmark.
using TBookmark = qint64;

enum TLocateOption : unsigned { loNone = 0, loCaseInsensitive = 1, loPartialKey = 2 };

// Change notifications for data-aware controls (SDataSource).
enum class TDataEvent { deOpened, deClosed, deScrolled, deRecordChanged, deDataSetChanged, deStateChanged };

class QUELVO_HOST_EXPORT SClientDataSet : public QObject {
  Q_OBJECT
 public:
  explicit SClientDataSet(QObject* parent = nullptr);
  SClientDataSet(const QString& name, QObject* parent);
  ~SClientDataSet() override;

  QString Name() const { return objectName(); }

  // ---- Remote set-up -------------------------------------------------------
  SDCOMConnection* RemoteServer() const { return mRemoteServer; }
  void SetRemoteServer(SDCOMConnection* connection) { mRemoteServer = connection; }
  QString ProviderName() const { return mProviderName; }
  void SetProviderName(const QString& name) { mProviderName = name; }
  QString CommandText() const { return mCommandText; }
  // Sets the statement text; the parameter list follows the names the text
  // uses (a name used twice is one parameter), keeping known parameters.
  void SetCommandText(const QString& text);
  TParams* Params() { return &mParams; }
  const TParams* Params() const { return &mParams; }
  TParam* ParamByName(const QString& name) { return mParams.ParamByName(name); }

  // ---- Fields --------------------------------------------------------------
  // Defines a field (the fixed field list). Only while closed.
  TField* AddField(const QString& name, TFieldType type, int size = 0, const QString& displayLabel = QString(),
                   unsigned flags = ffNone);
  TField* AddLookupField(const QString& name, TFieldType type, int size, SClientDataSet* lookupDataSet,
                         const QString& keyFields, const QString& lookupKeyFields,
                         const QString& lookupResultField, const QString& displayLabel = QString());
  void ClearFields();  // only while closed
  bool HasFieldList() const { return mDefinedFields; }
  int FieldCount() const { return int(mFields.size()); }
  TField* Fields(int i) const { return mFields.at(i).get(); }
  TField* FindField(const QString& name) const;  // case-insensitive; nullptr when absent
  TField* FieldByName(const QString& name) const;  // raises EDatabaseError when absent
  // The same for a name written in the code ("COD_EMPL"), looked up
  // without making a string of it.
  TField* FindField(QLatin1StringView name) const;
  TField* FieldByName(QLatin1StringView name) const;
  QStringList FieldNames() const;
  // Values of several fields ("A;B") of the current record: one value, or an array.
  Variant FieldValues(const QString& fieldNames) const;

  // ---- Open / close ----------------------------------------------------------
  // A remote dataset (provider set) asks its server; one without a provider
  // but with a field list opens as an empty in-memory table.
  void Open();
  void Close();
  void SetActive(bool active) { active ? Open() : Close(); }
  bool Active() const { return mState != TDataSetState::dsInactive; }
  void CreateDataSet();  // opens empty with the defined fields
  void Refresh();        // close and open again, staying near the same row
  // Opens with a result already at hand (what the remote open does after the
  // server answered); the field list rules apply.
  void OpenWithResult(const TServerResult& result);

  // ---- Cursor ------------------------------------------------------------------
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Eof() const { return mEof; }
  bool Bof() const { return mBof; }
  bool IsEmpty() const { return RecordCount() == 0; }
  int RecordCount() const;     // rows visible under the filter
  int RecNo() const;           // 1-based among visible rows; 0 when none / inserting
  void SetRecNo(int recNo);
  TDataSetState State() const { return mState; }

  // ---- Editing -------------------------------------------------------------------
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void EmptyDataSet();
  // Appends one row with values for the fields in order, and posts it.
  void AppendRecord(const VariantArray& values);
  // Recomputes the calculated fields of every row (e.g. after a lookup table changed).
  void RefreshCalcFields();

  // ---- Filters -------------------------------------------------------------------
  // Expressions: field names, numbers, 'texts' (quotes doubled inside), the
  // operators = <> < > <= >=, IS [NOT] NULL, AND, OR, NOT and parentheses.
  // Text comparison is exact; a bad expression raises EDatabaseError.
  QString Filter() const { return mFilterText; }
  void SetFilter(const QString& expression);
  bool Filtered() const { return mFiltered; }
  void SetFiltered(bool filtered);

  // ---- Search ----------------------------------------------------------------------
  // keyFields "A;B"; values a single value or an array with one value per key.
  bool Locate(const QString& keyFields, const Variant& values, unsigned options = loNone);
  Variant Lookup(const QString& keyFields, const Variant& values, const QString& resultFields) const;

  // ---- Bookmarks -------------------------------------------------------------------
  TBookmark GetBookmark() const;  // 0 when there is no current row
  void GotoBookmark(TBookmark bookmark);  // raises EDatabaseError when the row is gone or hidden
  bool BookmarkValid(TBookmark bookmark) const;
  void FreeBookmark(TBookmark) {}

  // ---- Data packets ----------------------------------------------------------------
  QString XMLData() const;  // the whole table (unfiltered) as an XML data packet
  void SetXMLData(const QString& xml);  // replaces fields and rows, leaves it open
  void SaveToFile(const QString& fileName) const;
  void LoadFromFile(const QString& fileName);

  // ---- Controls --------------------------------------------------------------------
  void DisableControls() { ++mControlsDisabled; }
  void EnableControls();
  bool ControlsDisabled() const { return mControlsDisabled > 0; }
  int AddObserver(std::function<void(TDataEvent)> observer);
  void RemoveObserver(int id);

  // ---- Events ----------------------------------------------------------------------
  using TDataSetNotifyEvent = std::function<void(SClientDataSet&)>;
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnCalcFields;
  TDataSetNotifyEvent BeforePost, AfterPost, OnNewRecord, BeforeDelete, AfterDelete;

  // ---- Raw access for views (rows in visible order) -----------------------------
  Variant VisibleValue(int visibleRow, int fieldIndex) const;

 private:
  // The parameters a statement names (ParseStatementParams), remembered per text.
  static const QStringList& StatementParams(const QString& text);
  friend class TField;
  struct Row {
    TBookmark id = 0;
    QVector<Variant> values;
  };

  Variant CurrentValue(const TField& field) const;
  void SetCurrentValue(const TField& field, const Variant& value);
  Variant LookupValue(const TField& field, const Row& row) const;
  const Row* CurrentRow() const;
  void CalcRow(Row& row);
  void RebuildVisible();
  bool RowMatches(const Row& row) const;
  void CheckActive() const;
  void CheckBrowse(const char* operation);
  void GoToVisible(int index, bool fireScroll);
  void FireScroll();
  void Notify(TDataEvent event);
  void Fail(const QString& message) const;
  QString Describe() const;
  QList<int> KeyIndexes(const QString& keyFields) const;
  TField* NewField(const QString& name, TFieldType type, int size, const QString& label, unsigned flags);
  void BeginFetch();
  // The result column of each field of the defined list (-1 for calculated
  // and lookup fields); raises EDatabaseError for a field the result lacks.
  QVector<int> DefinedColumns(const TServerResult& result);

  SDCOMConnection* mRemoteServer = nullptr;
  QString mProviderName;
  QString mCommandText;
  TParams mParams;

  std::vector<std::unique_ptr<TField>> mFields;
  QHash<QString, int> mFieldIndex;  // upper-case name -> position
  bool mDefinedFields = false;  // the fields were defined in code (fixed field list)
  bool mFieldsFromData = false; // the fields came from the last result or packet
  // Column names of the last result and the column of each defined field in it.
  QVector<QString> mColumnNames;
  QVector<int> mColumnMap;

  QVector<Row> mRows;     // all rows, in order
  QVector<int> mVisible;  // indexes into mRows of the rows the filter lets through
  int mCursor = -1;       // index into mVisible; -1 when empty
  bool mEof = true, mBof = true;
  TBookmark mNextId = 1;

  TDataSetState mState = TDataSetState::dsInactive;
  Row mEditBuffer;         // the row being edited or inserted
  int mInsertAt = -1;      // mRows position of an inserted row
  Row* mCalcTarget = nullptr;

  QString mFilterText;
  bool mFiltered = false;
  std::shared_ptr<TFilterExpression> mFilter;

  int mControlsDisabled = 0;
  int mNextObserver = 1;
  QHash<int, std::function<void(TDataEvent)>> mObservers;
};

// Day count <-> text helpers used for display and for packets.
QUELVO_HOST_EXPORT QString FormatDayCount(double days);  // dd/mm/yyyy, " hh:nn:ss" when there is a time

}  // namespace quelvo
