#include "netserver/CompanyGrants.h"

#include <QVector>

namespace quelvo {

namespace {

enum class TKind { Name, Number, Text, Param, Symbol };

struct TToken {
  TKind kind;
  QString text;  // names without their quotes or brackets; texts without quotes
};

// Cuts the text into names, numbers, text literals, ":parameters" and
// symbols; comments are dropped.
QVector<TToken> Tokens(const QString& sql) {
  QVector<TToken> out;
  const qsizetype n = sql.size();
  auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@'; };
  for (qsizetype i = 0; i < n;) {
    const QChar c = sql[i];
    if (c.isSpace()) {
      ++i;
    } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
      while (i < n && sql[i] != u'\n') ++i;
    } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
      const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else if (c == u'\'' || c == u'"' || c == u'[') {
      const QChar close = c == u'[' ? u']' : c;
      QString text;
      ++i;
      while (i < n) {
        if (sql[i] == close) {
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
      out.push_back({c == u'\'' ? TKind::Text : TKind::Name, text});
    } else if ((c == u'N' || c == u'n') && i + 1 < n && sql[i + 1] == u'\'' &&
               (out.isEmpty() || i == 0 || !isNameChar(sql[i - 1]))) {
      ++i;  // N'text': the Unicode prefix of a literal
    } else if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
      qsizetype j = i + 1;
      while (j < n && isNameChar(sql[j])) ++j;
      out.push_back({TKind::Param, sql.mid(i + 1, j - i - 1)});
      i = j;
    } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
      qsizetype j = i;
      while (j < n && (sql[j].isDigit() || sql[j] == u'.' || sql[j].isLetter())) ++j;
      out.push_back({TKind::Number, sql.mid(i, j - i)});
      i = j;
    } else if (isNameChar(c)) {
      qsizetype j = i;
      while (j < n && isNameChar(sql[j])) ++j;
      out.push_back({TKind::Name, sql.mid(i, j - i)});
      i = j;
    } else {
      static const QStringList pairs = {QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
                                        QStringLiteral(">="), QStringLiteral("||"), QStringLiteral("::")};
      const QString two = sql.mid(i, 2);
      const bool pair = pairs.contains(two);
      out.push_back({TKind::Symbol, pair ? two : QString(c)});
      i += pair ? 2 : 1;
    }
  }
  return out;
}

bool IsSymbol(const QVector<TToken>& t, qsizetype i, const char* symbol) {
  return i >= 0 && i < t.size() && t[i].kind == TKind::Symbol && t[i].text == QLatin1String(symbol);
}
bool IsWord(const QVector<TToken>& t, qsizetype i, const char* word) {
  return i >= 0 && i < t.size() && t[i].kind == TKind::Name && t[i].text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// A literal or parameter operand starting at i (an optional sign, optional
// brackets); its end in *end. Text gets the literal (empty for a parameter).
bool Operand(const QVector<TToken>& t, qsizetype i, qsizetype* end, QString* literal, bool* param) {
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
    return false;
  }
  ++i;
  while (open > 0 && IsSymbol(t, i, ")")) --open, ++i;
  if (open > 0) return false;
  *end = i;
  return true;
}

// Whether the token after an operand continues an expression (so the
// operand alone is not the value compared).
bool ContinuesExpression(const QVector<TToken>& t, qsizetype i) {
  for (const char* op : {"+", "-", "*", "/", "%", "||", "::", "(", "."})
    if (IsSymbol(t, i, op)) return true;
  return false;
}

}  // namespace

TStatementCompanies ReadStatementCompanies(const QString& sql) {
  TStatementCompanies out;
  const QVector<TToken> t = Tokens(sql);
  for (const TToken& token : t)
    if (token.kind == TKind::Name) out.identifiers.insert(token.text.toUpper());

  for (qsizetype i = 0; i < t.size(); ++i) {
    if (!IsWord(t, i, "COD_EMPR") || IsSymbol(t, i + 1, ".")) continue;
    if (IsWord(t, i - 1, "AS")) continue;  // an output name, not a condition
    // The start of a qualified name (C.COD_EMPR, "C" . COD_EMPR).
    qsizetype start = i;
    while (IsSymbol(t, start - 1, ".") && start >= 2 && t[start - 2].kind == TKind::Name) start -= 2;

    // Value on the left: 1 = C.COD_EMPR.
    if (IsSymbol(t, start - 1, "=")) {
      qsizetype j = start - 2;
      while (IsSymbol(t, j, ")")) --j;
      if (j >= 0 && (t[j].kind == TKind::Number || t[j].kind == TKind::Text || t[j].kind == TKind::Param)) {
        qsizetype before = j - 1;
        QString sign;
        if (IsSymbol(t, before, "-") || IsSymbol(t, before, "+")) sign = t[before--].text;
        while (IsSymbol(t, before, "(")) --before;
        const bool expression = before >= 0 && t[before].kind == TKind::Symbol &&
                                !IsSymbol(t, before, ",") && !IsSymbol(t, before, "(") &&
                                !IsSymbol(t, before, ";");
        if (expression) {
          out.widened = true;
        } else {
          out.named = true;
          if (t[j].kind != TKind::Param) out.literals << sign + t[j].text.trimmed();
        }
        continue;
      }
    }
    for (const char* op : {"<>", "!=", "<", ">", "<=", ">="})
      if (IsSymbol(t, start - 1, op)) out.widened = true;

    // Value on the right.
    qsizetype k = i + 1;
    if (IsSymbol(t, k, "=")) {
      qsizetype end = 0;
      QString literal;
      bool param = false;
      if (Operand(t, k + 1, &end, &literal, &param) && !ContinuesExpression(t, end)) {
        out.named = true;
        if (!param) out.literals << literal;
      } else if (!(k + 1 < t.size() && t[k + 1].kind == TKind::Name && !IsSymbol(t, k + 2, "("))) {
        // Neither a value nor another column (a join): an expression.
        out.widened = true;
      }
      continue;
    }
    if (IsWord(t, k, "IN") && IsSymbol(t, k + 1, "(")) {
      qsizetype j = k + 2;
      QStringList values;
      bool ok = true, any = false;
      while (j < t.size() && !IsSymbol(t, j, ")")) {
        qsizetype end = 0;
        QString literal;
        bool param = false;
        if (!Operand(t, j, &end, &literal, &param) || ContinuesExpression(t, end)) {
          ok = false;
          break;
        }
        any = true;
        if (!param) values << literal;
        j = end;
        if (IsSymbol(t, j, ",")) ++j;
      }
      if (ok && any) {
        out.named = true;
        out.literals << values;
      } else {
        out.widened = true;  // a sub-query or expressions
      }
      continue;
    }
    if (IsWord(t, k, "IS")) continue;  // IS [NOT] NULL
    for (const char* op : {"<>", "!=", "<", ">", "<=", ">="})
      if (IsSymbol(t, k, op)) out.widened = true;
    for (const char* word : {"NOT", "BETWEEN", "LIKE", "IN"})
      if (IsWord(t, k, word)) out.widened = true;
  }
  return out;
}

}  // namespace quelvo
