/*
 * Reads SQL text as a flat list of tokens, without building a syntax tree, to find the companies
 * it names and to rewrite the tables it reads. Both public functions start from Tokens and look at
 * the neighbours of a token to decide what it is. CompanyLiterals only collects values, while
 * NarrowToCompanies uses the tokens' positions to copy the original text around its replacements.
 * No state is kept between calls.
 */
#include "netserver/CompanyGrants.h"

#include <QVector>
#include <algorithm>

namespace quelvo {

namespace {

enum class TKind { Name, Number, Text, Param, Symbol };

// The end is exclusive. Comparisons use text, without quotes; the positions let a caller copy the
// original spelling, quotes included.
struct TToken {
  TKind kind;
  QString text;  // names without their quotes or brackets; texts without quotes
  qsizetype begin = 0, end = 0;  // where it stands in the statement
};

// Cuts the text into names, numbers, text literals, ":parameters" and
// symbols; comments are dropped.
QVector<TToken> Tokens(const QString& sql) {
  QVector<TToken> out;
  const qsizetype n = sql.size();
  auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@'; };
  // There is no step in the loop header: each branch moves i past what it consumed, and a new
  // branch must do the same or the loop does not end.
  for (qsizetype i = 0; i < n;) {
    const QChar c = sql[i];
    if (c.isSpace()) {
      ++i;
    } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
      while (i < n && sql[i] != u'\n') ++i;
    } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
      const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
      // A comment that is not closed runs to the end of the text.
      i = end < 0 ? n : end + 2;
    } else if (c == u'\'' || c == u'"' || c == u'[') {
      const QChar close = c == u'[' ? u']' : c;
      const qsizetype from = i;
      QString text;
      ++i;
      while (i < n) {
        if (sql[i] == close) {
          // Inside quotes a doubled quote stands for one: 'O''Higgins' gives the single token
          // O'Higgins. Brackets are left out of this rule.
          if (close != u']' && i + 1 < n && sql[i + 1] == close) {  // doubled quote
            text += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += sql[i++];
      }
      // Only single quotes make a text; double quotes and brackets make a name, so "COD_EMPR" and
      // [COD_EMPR] compare like the bare word.
      out.push_back({c == u'\'' ? TKind::Text : TKind::Name, text, from, i});
    } else if ((c == u'N' || c == u'n') && i + 1 < n && sql[i + 1] == u'\'' &&
               (out.isEmpty() || i == 0 || !isNameChar(sql[i - 1]))) {
      ++i;  // N'text': the Unicode prefix of a literal
    } else if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
      qsizetype j = i + 1;
      while (j < n && isNameChar(sql[j])) ++j;
      out.push_back({TKind::Param, sql.mid(i + 1, j - i - 1), i, j});
      i = j;
    } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
      qsizetype j = i;
      while (j < n && (sql[j].isDigit() || sql[j] == u'.' || sql[j].isLetter())) ++j;
      out.push_back({TKind::Number, sql.mid(i, j - i), i, j});
      i = j;
    } else if (isNameChar(c)) {
      qsizetype j = i;
      while (j < n && isNameChar(sql[j])) ++j;
      out.push_back({TKind::Name, sql.mid(i, j - i), i, j});
      i = j;
    } else {
      // Two-character symbols are taken whole. This matters for "::", whose second colon would
      // otherwise start a parameter: X::int would give a parameter named int.
      static const QStringList pairs = {QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
                                        QStringLiteral(">="), QStringLiteral("||"), QStringLiteral("::")};
      const QString two = sql.mid(i, 2);
      const bool pair = pairs.contains(two);
      out.push_back({TKind::Symbol, pair ? two : QString(c), i, i + (pair ? 2 : 1)});
      i += pair ? 2 : 1;
    }
  }
  return out;
}

// An index outside the list answers false, here and in IsWord, so callers can look at i - 1 or i +
// 1 without testing the bounds.
bool IsSymbol(const QVector<TToken>& t, qsizetype i, const char* symbol) {
  return i >= 0 && i < t.size() && t[i].kind == TKind::Symbol && t[i].text == QLatin1String(symbol);
}
bool IsWord(const QVector<TToken>& t, qsizetype i, const char* word) {
  return i >= 0 && i < t.size() && t[i].kind == TKind::Name && t[i].text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// A literal or parameter operand starting at i (an optional sign, optional
// brackets); its end in *end. Text gets the literal (empty for a parameter).
bool Operand(const QVector<TToken>& t, qsizetype i, qsizetype* end, QString* literal, bool* param) {
  // Counts the opening brackets, since each needs its closing one: (-1) gives the literal -1 and
  // ends after the bracket, while ((1) is not an operand.
  qsizetype open = 0;
  while (IsSymbol(t, i, "(")) ++open, ++i;
  QString sign;
  if (IsSymbol(t, i, "-") || IsSymbol(t, i, "+")) sign = t[i++].text;
  if (i >= t.size()) return false;
  const TToken& v = t[i];
  if (v.kind == TKind::Param && sign.isEmpty()) {
    *param = true;
    literal->clear();
  } else if (v.kind == TKind::Number || v.kind == TKind::Text) {
    *param = false;
    *literal = sign + v.text.trimmed();
  } else {
    // A column, a function or a subquery is not an operand; the outputs are then not to be used.
    return false;
  }
  ++i;
  while (open > 0 && IsSymbol(t, i, ")")) --open, ++i;
  if (open > 0) return false;
  *end = i;
  return true;
}

}  // namespace

QStringList CompanyLiterals(const QString& sql) {
  QStringList out;
  const QVector<TToken> t = Tokens(sql);
  for (qsizetype i = 0; i < t.size(); ++i) {
    // Followed by a dot the word is a qualifier, and after AS it names an output column; neither
    // compares a company.
    if (!IsWord(t, i, "COD_EMPR") || IsSymbol(t, i + 1, ".") || IsWord(t, i - 1, "AS")) continue;
    // The start of a qualified name (C.COD_EMPR, "C" . COD_EMPR).
    qsizetype start = i;
    while (IsSymbol(t, start - 1, ".") && start >= 2 && t[start - 2].kind == TKind::Name) start -= 2;
    // A value on the left: 1 = C.COD_EMPR.
    if (IsSymbol(t, start - 1, "=")) {
      // The token at start - 1 is the equals sign, so the value is looked for before it, stepping
      // over closing brackets as in (1) = C.COD_EMPR.
      qsizetype j = start - 2;
      while (IsSymbol(t, j, ")")) --j;
      if (j >= 0 && (t[j].kind == TKind::Number || t[j].kind == TKind::Text)) {
        const bool signed_ = IsSymbol(t, j - 1, "-") || IsSymbol(t, j - 1, "+");
        out << (signed_ ? t[j - 1].text : QString()) + t[j].text.trimmed();
      }
    }
    // Values on the right: = 1, IN (1, '2').
    if (IsSymbol(t, i + 1, "=")) {
      qsizetype end = 0;
      QString literal;
      bool param = false;
      // A parameter adds nothing here, because its value is not in the text; the caller checks it
      // where the values are bound.
      if (Operand(t, i + 2, &end, &literal, &param) && !param) out << literal;
    } else if (IsWord(t, i + 1, "IN") && IsSymbol(t, i + 2, "(")) {
      for (qsizetype j = i + 3; j < t.size() && !IsSymbol(t, j, ")");) {
        qsizetype end = 0;
        QString literal;
        bool param = false;
        if (!Operand(t, j, &end, &literal, &param)) break;
        if (!param) out << literal;
        // After a comma the next value follows; otherwise j rests on the closing bracket, which
        // ends the loop. IN (1, '2') adds 1 and then 2.
        j = IsSymbol(t, end, ",") ? end + 1 : end;
      }
    }
  }
  return out;
}

QString NarrowToCompanies(const QString& sql, const QSet<QString>& companyTables, const QSet<int>& companies) {
  // Words after a table that begin the next clause: no alias follows.
  static const QSet<QString> clauses = {
      "WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL", "ON", "USING", "GROUP",
      "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT", "LIMIT", "OFFSET", "FETCH", "FOR", "WITH", "WINDOW"};
  // A set has no fixed order; sorting makes the same companies give the same text each time.
  QList<int> sorted(companies.begin(), companies.end());
  std::sort(sorted.begin(), sorted.end());
  QStringList numbers;
  for (int c : sorted) numbers << QString::number(c);
  // No company at all: a condition no row meets.
  const QString condition = numbers.isEmpty() ? QStringLiteral("1 = 0")
                                              : QStringLiteral("COD_EMPR IN (%1)").arg(numbers.join(QStringLiteral(", ")));
  const QVector<TToken> t = Tokens(sql);
  QString out;
  qsizetype copied = 0;
  for (qsizetype i = 0; i < t.size(); ++i) {
    // The lookup is made in capitals, so companyTables must hold its names in capitals.
    if (t[i].kind != TKind::Name || !companyTables.contains(t[i].text.toUpper())) continue;
    if (IsSymbol(t, i + 1, ".") || IsSymbol(t, i + 1, "(")) continue;  // a qualifier or a function
    // A schema before the name (dbo.NM_CONTR) goes with it.
    qsizetype first = i;
    while (IsSymbol(t, first - 1, ".") && first >= 2 && t[first - 2].kind == TKind::Name) first -= 2;
    // In "NM_CONTR C" the next name is an alias; in "NM_CONTR WHERE" it is a clause word, so the
    // table counts as having none.
    const bool aliased = IsWord(t, i + 1, "AS") ||
                         (i + 1 < t.size() && t[i + 1].kind == TKind::Name && !clauses.contains(t[i + 1].text.toUpper()));
    // The text since the last replacement is copied as it stands, which keeps comments, blanks and
    // literals unchanged.
    out += sql.mid(copied, t[first].begin - copied);
    const QString table = sql.mid(t[first].begin, t[i].end - t[first].begin);
    out += QStringLiteral("(SELECT * FROM %1 WHERE %2)").arg(table, condition);
    // Without an alias the subquery takes the table's name, without its schema, so that qualifiers
    // such as NM_CONTR.COD_EMPR still resolve.
    if (!aliased) out += QLatin1Char(' ') + sql.mid(t[i].begin, t[i].end - t[i].begin);
    copied = t[i].end;
  }
  out += sql.mid(copied);
  return out;
}

}  // namespace quelvo
