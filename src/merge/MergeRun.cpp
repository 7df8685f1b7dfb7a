// Data access of the template merge: how a step reaches the contract record,
// the data module's queries, the scratch query, the flags and the server.
#include "merge/MergeRun.h"

#include <QHash>

#include "merge/MergeEngine.h"

#include "contracts/DNmRpcon.h"
#include "merge/MergeText.h"
#include "merge/MergeValues.h"
#include "host/ClientDataSet.h"
#include "host/DCOMConnection.h"

namespace quelvo::merge {
namespace {

QString WithoutTrailingBlanks(const QString& t) {
  qsizetype n = t.size();
  while (n > 0 && t[n - 1] == u' ') --n;
  return n == t.size() ? t : t.left(n);
}

// A parameter value taken from an empty field binds null, never the value
// the query held for the previous contract. A text key read from a
// fixed-width column loses the padding blanks the database does not hold.
Variant Bindable(const Variant& v) {
  if (VarIsEmpty(v)) return VarNull();
  if (VarIsText(v)) return WithoutTrailingBlanks(v.toString());
  return v;
}

Variant CurrentValue(const SClientDataSet& ds, const char* field) {
  if (!ds.Active() || ds.IsEmpty()) return Variant();
  return MergeValue(*ds.FieldByName(QLatin1StringView(field)));
}

}  // namespace

Variant MergeValue(const TField& f) {
  const Variant v = f.Value();
  if (f.DataType() == TFieldType::ftFixedChar && VarIsText(v)) return WithoutTrailingBlanks(v.toString());
  return v;
}

Variant TLookupRow::Value(const QString& name) const {
  if (!found) return Variant();
  for (int i = 0; i < names.size(); ++i)
    if (SameName(names[i], name)) return values[i];
  return Variant();
}

}  // namespace quelvo::merge

namespace quelvo {

// The visits of this thread, innermost first; each a data module's.
struct TContractVisit::TState {
  const TDtmNmRpcon* dm;
  merge::TOpenedQueries opened;
  std::vector<merge::TLookupRun> lookups;
  TState* outer;
  QHash<QString, double> numbers;  // TMergeRun::OncePerVisit
};

namespace {
thread_local TContractVisit::TState* tVisit = nullptr;

TContractVisit::TState* VisitOf(const TDtmNmRpcon& dm) {
  for (TContractVisit::TState* v = tVisit; v; v = v->outer)
    if (v->dm == &dm) return v;
  return nullptr;
}
}  // namespace

TContractVisit::TContractVisit(TDtmNmRpcon& dm) : mState(new TState{&dm, {}, {}, tVisit}) { tVisit = mState.get(); }

TContractVisit::~TContractVisit() { tVisit = mState->outer; }

}  // namespace quelvo

namespace quelvo::merge {

TMergeRun::TMergeRun(TDtmNmRpcon& dataModule, const QString& initial)
    : TMergeRun(dataModule, initial, VisitOf(dataModule)) {}

TMergeRun::TMergeRun(TDtmNmRpcon& dataModule, const QString& initial, TContractVisit::TState* visit)
    : dm(dataModule),
      mText(initial),
      text(mText.Text()),
      mOpened(visit ? visit->opened : mOwnOpened),
      mVisitLookups(visit ? &visit->lookups : nullptr),
      mVisit(visit) {}

double TMergeRun::OncePerVisit(const QString& key, const std::function<double()>& compute) {
  if (!mVisit) return compute();
  const auto found = mVisit->numbers.constFind(key);
  if (found != mVisit->numbers.constEnd()) return *found;
  const double value = compute();
  mVisit->numbers.insert(key, value);
  return value;
}

bool TMergeRun::Present(const QString& placeholder) const { return mText.Contains(placeholder); }
bool TMergeRun::PresentAnyCase(const QString& placeholder) const { return mText.ContainsAnyCase(placeholder); }

void TMergeRun::Replace(const QString& placeholder, const QString& plainValue) {
  mText.ReplaceValue(placeholder, plainValue);
}

void TMergeRun::ReplaceRich(const QString& placeholder, const QString& fragment) {
  mText.ReplaceFragment(placeholder, fragment);
}

qint16 TMergeRun::Company() const { return TDtmNmRpcon::Empresa(); }

IAppServer& TMergeRun::Server() const { return *dm.Connection()->Server(); }

bool TMergeRun::DriverTitlesFlag() const { return dm.gBoDigiQ0000084; }
bool TMergeRun::UnaccentedDocumentNames() const { return dm.gStDigiQ0000230 == QLatin1String("S"); }
QString TMergeRun::NoticeDateText() const { return dm.gStfecevec; }
QString TMergeRun::NoticeReplyDateText() const { return dm.gStfecrvec; }
QString TMergeRun::ReadFlag(const QString& code) const { return VarToStr(dm.ObtValDigiFlag(code)); }

Variant TMergeRun::Rec(const char* field) const { return CurrentValue(Q("QryNmRpcon"), field); }
QString TMergeRun::RecText(const char* field) const { return TextOf(Rec(field)); }

SClientDataSet& TMergeRun::Q(const char* name) const {
  for (const TNamedQuery& q : mQueries)
    if (q.given == name && q.name == name) return *q.ds;
  SClientDataSet& ds = dm.Query(QString::fromLatin1(name));
  mQueries.push_back({name, name, &ds});
  return ds;
}

Variant TMergeRun::Field(const char* query, const char* field) const { return CurrentValue(Q(query), field); }
QString TMergeRun::FieldText(const char* query, const char* field) const { return TextOf(Field(query, field)); }
bool TMergeRun::IsEmpty(const char* query) const {
  const SClientDataSet& ds = Q(query);
  return !ds.Active() || ds.IsEmpty();
}

bool TMergeRun::ServedAgain(SClientDataSet& ds, const TOpened& wanted) {
  // A merge only reads: a query this merge already opened with the same
  // statement and the same values holds the same rows, so it is served
  // again from its first row instead of going back to the server. The
  // values must still be bound (nothing outside the merge changed them).
  const auto known = mOpened.find(&ds);
  if (known == mOpened.end() || !ds.Active() || known->second.command != wanted.command ||
      known->second.names != wanted.names || known->second.values != wanted.values)
    return false;
  for (int i = 0; i < wanted.names.size(); ++i)
    if (ds.ParamByName(wanted.names[i])->Value() != wanted.values[i]) return false;
  ds.First();
  return true;
}

void TMergeRun::OpenAndRemember(SClientDataSet& ds, TOpened opened) {
  mOpened.erase(&ds);
  ds.Close();
  for (int i = 0; i < opened.names.size(); ++i) ds.ParamByName(opened.names[i])->SetValue(opened.values[i]);
  ds.Open();
  ds.First();
  mOpened.emplace(&ds, std::move(opened));
}

void TMergeRun::Reopen(const char* query, std::initializer_list<std::pair<const char*, Variant>> params) {
  SClientDataSet& ds = Q(query);
  TOpened opened{ds.CommandText(), {}, {}};
  for (const auto& param : params) {
    opened.names << QString::fromLatin1(param.first);
    opened.values << Bindable(param.second);
  }
  if (ServedAgain(ds, opened)) return;
  OpenAndRemember(ds, std::move(opened));
}

void TMergeRun::Requery(const char* query, std::initializer_list<Variant> values) {
  SClientDataSet& ds = Q(query);
  TOpened opened{ds.CommandText(), {}, {}};
  int i = 0;
  for (const Variant& value : values) {
    if (i >= ds.Params()->Count()) break;
    opened.names << ds.Params()->Items(i++)->Name();
    opened.values << Bindable(value);
  }
  if (ServedAgain(ds, opened)) return;
  OpenAndRemember(ds, std::move(opened));
}

SClientDataSet& TMergeRun::ReadStatement(const char* query, const QString& statement) {
  SClientDataSet& ds = Q(query);
  const TOpened opened{statement, {}, {}};
  if (ds.CommandText() == statement && ServedAgain(ds, opened)) return ds;
  mOpened.erase(&ds);
  ds.Close();
  ds.SetCommandText(statement);
  OpenAndRemember(ds, opened);
  return ds;
}

TLookupRow TMergeRun::Lookup(const QString& statement,
                             std::initializer_list<std::pair<const char*, Variant>> params) {
  // A merge only reads: within one visit the same statement with the same
  // values finds the same row.
  QVector<std::pair<QString, Variant>> bound;
  if (mVisitLookups) {
    for (const auto& [name, value] : params) bound.append({QString::fromLatin1(name), Bindable(value)});
    for (const TLookupRun& run : *mVisitLookups)
      if (run.statement == statement && run.params == bound) return run.row;
  }
  SClientDataSet& ds = Q("QryTemporal");
  mOpened.erase(&ds);
  ds.Close();
  ds.SetCommandText(statement);
  for (const auto& [name, value] : params) ds.ParamByName(QString::fromLatin1(name))->SetValue(Bindable(value));
  ds.Open();
  ds.First();
  TLookupRow row;
  row.found = !ds.IsEmpty();
  for (int i = 0; i < ds.FieldCount(); ++i) {
    row.names << ds.Fields(i)->FieldName();
    row.values << (row.found ? MergeValue(*ds.Fields(i)) : Variant());
  }
  if (mVisitLookups) mVisitLookups->push_back({statement, std::move(bound), row});
  return row;
}

}  // namespace quelvo::merge
