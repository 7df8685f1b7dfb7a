#pragma once
// Internals of the template merge: the state of one merge and the rows of the
// step table. Only the merge's own sources include this header.
#include <QString>
#include <QVector>
#include <any>
#include <functional>
#include <initializer_list>
#include <typeindex>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include "merge/MergeEngine.h"
#include "merge/MergeText.h"
#include "host/AppServer.h"
#include "util/Variant.h"

namespace quelvo {

class TDtmNmRpcon;
class SClientDataSet;
class TField;

namespace merge {

// The value the merge reads from a field. A fixed-width (char n) column
// holds its text padded with blanks to the column's width; the padding is no
// part of the value and never reaches a document (forty blanks after a
// company name), so every read of the merge drops it here. Leading and inner
// blanks stay.
Variant MergeValue(const TField& f);

// The rows of one lookup statement run through the scratch query.
struct TLookupRow {
  bool found = false;
  QVector<QString> names;
  QVector<Variant> values;
  Variant Value(const QString& name) const;  // Empty when absent or not found
};

// A query a merge opened (Reopen, Requery, ReadStatement): its statement and
// the values bound to its named parameters.
struct TOpenedQuery {
  QString command;
  QVector<QString> names;
  QVector<Variant> values;
};
using TOpenedQueries = std::unordered_map<const SClientDataSet*, TOpenedQuery>;

// A lookup a merge ran (Lookup): its statement, the values bound to its
// parameters and the row it found.
struct TLookupRun {
  QString statement;
  QVector<std::pair<QString, Variant>> params;
  TLookupRow row;
};

// One merge: the text being merged and what the steps hand to later steps.
class TMergeRun {
 public:
  TMergeRun(TDtmNmRpcon& dm, const QString& text);
  TMergeRun(const TMergeRun&) = delete;
  TMergeRun& operator=(const TMergeRun&) = delete;

  TDtmNmRpcon& dm;

 private:
  // A merge of the contract visit visit (none: a merge of its own).
  TMergeRun(TDtmNmRpcon& dm, const QString& text, TContractVisit::TState* visit);

  TMergeText mText;  // before the view below, which refers to it
  // The data module's queries this merge asked for by name: a merge names a
  // few dozen, thousands of times, nearly always by the same literal. Found
  // by the address of the name the caller gave and its characters (a copy:
  // the caller's text need not outlive the call).
  struct TNamedQuery {
    const char* given;
    std::string name;
    SClientDataSet* ds;
  };
  mutable std::vector<TNamedQuery> mQueries;

 public:
  // The text being merged (it changes only through the replacements
  // below). Rich text (and its code page) or plain text: plain values are
  // escaped, and inserted text made 7-bit, only in a rich-text template.
  const QString& text;
  const QString& Text() const { return mText.Text(); }
  TTextKind Kind() const { return mText.Kind(); }

  // ---- text operations --------------------------------------------------
  bool Present(const QString& placeholder) const;  // exact, case-sensitive
  bool PresentAnyCase(const QString& placeholder) const;  // a-z in any case
  // Replaces a placeholder by a plain value (escaped for rich text).
  void Replace(const QString& placeholder, const QString& plainValue);
  // Replaces a placeholder by a rich-text fragment built on purpose (made
  // 7-bit in the template's code page).
  void ReplaceRich(const QString& placeholder, const QString& fragment);

  // ---- data access ------------------------------------------------------
  qint16 Company() const;                  // the host's current company code
  IAppServer& Server() const;              // the screen's connection to the application server
  bool DriverTitlesFlag() const;           // gBoDigiQ0000084
  bool UnaccentedDocumentNames() const;    // gStDigiQ0000230 is "S"
  QString NoticeDateText() const;          // gStfecevec
  QString NoticeReplyDateText() const;     // gStfecrvec
  QString ReadFlag(const QString& code) const;  // ObtValDigiFlag
  Variant Rec(const char* field) const;    // field of the current contract record
  QString RecText(const char* field) const;
  SClientDataSet& Q(const char* name) const;  // a query of the data module
  Variant Field(const char* query, const char* field) const;  // Empty when no row
  QString FieldText(const char* query, const char* field) const;
  bool IsEmpty(const char* query) const;
  // Closes a query, assigns the named parameters, opens it on its first row.
  void Reopen(const char* query, std::initializer_list<std::pair<const char*, Variant>> params);
  // ReConsultar: closes a query, assigns the values to its parameters in
  // parameter order and opens it again.
  void Requery(const char* query, std::initializer_list<Variant> values);
  // Sets a statement without parameters on a query and opens it on its
  // first row; a query this merge opened with the same statement is served
  // again without going back to the server.
  SClientDataSet& ReadStatement(const char* query, const QString& statement);
  // A number worked out once for the contract visit this merge is part of
  // (the variable pay, the server's pay average): compute's answer the first
  // time key is asked in the visit, the same answer after; outside a visit,
  // compute's answer every time.
  double OncePerVisit(const QString& key, const std::function<double()>& compute);
  // Runs a statement through the scratch query QryTemporal, parameters
  // bound by name; returns its first row.
  TLookupRow Lookup(const QString& statement, std::initializer_list<std::pair<const char*, Variant>> params);

  // ---- values carried between steps --------------------------------------
  double variablePay = 0;      // SueldoPromedioVariable, before the first step
  bool previousJobGroup = false;
  bool vacationGroup = false;
  QString flagQ0000298;
  TLookupRow family;           // family relationship
  TLookupRow detail;           // contract detail row
  Variant healthStart, riskStart;
  TLookupRow person, issuePlace, blood;  // personal lookups
  QString protocolCode, protocolValueText;
  double protocolValue = 0;    // the number the protocol value text shows
  double serverAverage = 0;
  QString bank, branch, account, accountClass;

  // State that a group of steps hands to its later steps, one value of each
  // type per merge, created empty on first use and gone with the merge.
  template <class T>
  T& State() {
    std::any& slot = mStates[std::type_index(typeid(T))];
    if (!slot.has_value()) slot = T();
    return std::any_cast<T&>(slot);
  }

 private:
  std::unordered_map<std::type_index, std::any> mStates;
  // The queries Reopen, Requery and ReadStatement opened in this merge, or
  // in every merge of the contract visit the merge is part of.
  using TOpened = TOpenedQuery;
  bool ServedAgain(SClientDataSet& ds, const TOpened& wanted);
  void OpenAndRemember(SClientDataSet& ds, TOpened opened);
  TOpenedQueries mOwnOpened;
  TOpenedQueries& mOpened;
  // The lookups of the contract visit the merge is part of (none outside a
  // visit: each of a merge's lookups is run anew).
  std::vector<TLookupRun>* mVisitLookups;
  TContractVisit::TState* mVisit;
};

// Condition under which a step runs.
enum class TWhen {
  Always,          // replaced on every merge
  Present,         // only when the placeholder occurs exactly as written
  PresentAnyCase,  // only when it occurs in any capitals
  Own,             // the step's run decides (groups, coded markers)
  Pending,         // a step not built here: the placeholder stays unchanged
  Lookup,          // not a step: lookups that run on every merge between steps
};

// One row of the merge sequence.
struct TMergeRow {
  int step;                         // 0 for a lookup row
  const char16_t* placeholder;      // as listed (coded markers: the name part)
  TWhen when;
  void (*open)(TMergeRun&);         // queries the step opens before its value
  QString (*value)(TMergeRun&);     // plain value of a single replacement
  void (*run)(TMergeRun&);          // steps that do more than one replacement
};

const QVector<TMergeRow>& MergeSequence();

}  // namespace merge
}  // namespace quelvo
