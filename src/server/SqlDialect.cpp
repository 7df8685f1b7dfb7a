#include "server/SqlDialect.h"

#include <QSet>
#include <QVector>

namespace quelvo {

namespace {

enum class TTok { Space, Comment, String, QuotedIdent, Ident, Number, Param, Punct };

struct TToken {
  TTok kind;
  QString text;
};

bool IsIdentStart(QChar c) { return c.isLetter() || c == '_' || c == '#' || c == '@'; }
bool IsIdentPart(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '#' || c == '@' || c == '$'; }

// Cuts a statement into tokens. Only what the translation and the parameter
// scan need is recognised; everything else is a one-character punctuation.
QVector<TToken> Tokenize(const QString& s) {
  QVector<TToken> out;
  const int n = s.size();
  int i = 0;
  while (i < n) {
    const QChar c = s[i];
    const int start = i;
    if (c.isSpace()) {
      while (i < n && s[i].isSpace()) ++i;
      out.push_back({TTok::Space, s.mid(start, i - start)});
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      out.push_back({TTok::Comment, s.mid(start, i - start)});
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      int end = s.indexOf(QStringLiteral("*/"), i + 2);
      i = end < 0 ? n : end + 2;
      out.push_back({TTok::Comment, s.mid(start, i - start)});
    } else if (c == '\'') {
      ++i;
      while (i < n) {
        if (s[i] == '\'') {
          if (i + 1 < n && s[i + 1] == '\'') { i += 2; continue; }
          ++i;
          break;
        }
        ++i;
      }
      out.push_back({TTok::String, s.mid(start, i - start)});
    } else if (c == '"' || c == '[' || c == '`') {
      const QChar close = c == '[' ? QChar(']') : c;
      ++i;
      while (i < n && s[i] != close) ++i;
      if (i < n) ++i;
      out.push_back({TTok::QuotedIdent, s.mid(start, i - start)});
    } else if (c == ':' && i + 1 < n && s[i + 1] == ':') {
      i += 2;
      out.push_back({TTok::Punct, QStringLiteral("::")});
    } else if (c == ':' && i + 1 < n && (s[i + 1].isLetter() || s[i + 1] == '_') &&
               !(start > 0 && IsIdentPart(s[start - 1]))) {
      i += 1;
      while (i < n && (s[i].isLetterOrNumber() || s[i] == '_')) ++i;
      out.push_back({TTok::Param, s.mid(start, i - start)});
    } else if (IsIdentStart(c)) {
      while (i < n && IsIdentPart(s[i])) ++i;
      out.push_back({TTok::Ident, s.mid(start, i - start)});
    } else if (c.isDigit() || (c == '.' && i + 1 < n && s[i + 1].isDigit())) {
      while (i < n && (s[i].isLetterOrNumber() || s[i] == '.')) ++i;
      out.push_back({TTok::Number, s.mid(start, i - start)});
    } else if ((c == '<' || c == '>' || c == '!' || c == '|') && i + 1 < n &&
               (s[i + 1] == '=' || s[i + 1] == '>' || s[i + 1] == '|')) {
      i += 2;
      out.push_back({TTok::Punct, s.mid(start, 2)});
    } else {
      ++i;
      out.push_back({TTok::Punct, QString(c)});
    }
  }
  return out;
}

bool Significant(const TToken& t) { return t.kind != TTok::Space && t.kind != TTok::Comment; }

int NextSig(const QVector<TToken>& t, int i) {
  for (++i; i < t.size(); ++i)
    if (Significant(t[i])) return i;
  return -1;
}

int PrevSig(const QVector<TToken>& t, int i) {
  for (--i; i >= 0; --i)
    if (Significant(t[i])) return i;
  return -1;
}

bool IsIdent(const TToken& t, const char* word) {
  return t.kind == TTok::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool IsPunct(const TToken& t, const char* p) { return t.kind == TTok::Punct && t.text == QLatin1String(p); }

QString Upper(const TToken& t) { return t.text.toUpper(); }

const QSet<QString>& TextFunctions() {
  static const QSet<QString> set{"CHAR", "CHR", "UPPER", "LOWER", "LTRIM", "RTRIM", "TRIM", "SUBSTRING", "REPLACE"};
  return set;
}

const QSet<QString>& TextTypes() {
  static const QSet<QString> set{"TEXT", "VARCHAR", "CHAR", "NCHAR", "NVARCHAR", "CHARACTER"};
  return set;
}

// Words that end an additive chain.
const QSet<QString>& ChainBreakWords() {
  static const QSet<QString> set{"SELECT", "FROM",  "WHERE", "AND",  "OR",    "NOT",    "LIKE",   "AS",   "ON",
                                 "THEN",   "ELSE",  "WHEN",  "END",  "CASE",  "IN",     "IS",     "BY",   "HAVING",
                                 "SET",    "VALUES", "INTO", "JOIN", "UNION", "BETWEEN", "ESCAPE", "ORDER", "GROUP",
                                 "LEFT",   "INNER", "RIGHT", "OUTER", "ALL",  "DISTINCT", "UPDATE", "DELETE", "INSERT"};
  return set;
}

// Index of the "(" that matches the ")" at index close, or -1.
int MatchOpen(const QVector<TToken>& t, int close) {
  int depth = 0;
  for (int i = close; i >= 0; --i) {
    if (IsPunct(t[i], ")")) ++depth;
    else if (IsPunct(t[i], "(")) {
      if (--depth == 0) return i;
    }
  }
  return -1;
}

// Whether the call whose "(" is at index open (and ")" at close) gives text.
bool IsTextCall(const QVector<TToken>& t, int open, int close) {
  const int fn = PrevSig(t, open);
  if (fn < 0 || t[fn].kind != TTok::Ident) return false;
  const QString name = Upper(t[fn]);
  if (TextFunctions().contains(name)) return true;
  if (name == "CAST") {
    for (int i = open + 1; i < close; ++i) {
      if (IsIdent(t[i], "AS")) {
        int ty = NextSig(t, i);
        if (ty > 0 && ty < close && TextTypes().contains(Upper(t[ty]))) return true;
      }
    }
  }
  return false;
}

bool LeftOperandIsText(const QVector<TToken>& t, int plus) {
  int p = PrevSig(t, plus);
  if (p < 0) return false;
  if (t[p].kind == TTok::String) return true;
  if (IsPunct(t[p], ")")) {
    int open = MatchOpen(t, p);
    return open >= 0 && IsTextCall(t, open, p);
  }
  return false;
}

bool RightOperandIsText(const QVector<TToken>& t, int plus) {
  int q = NextSig(t, plus);
  if (q < 0) return false;
  if (t[q].kind == TTok::String) return true;
  if (t[q].kind == TTok::Ident) {
    const QString name = Upper(t[q]);
    int open = NextSig(t, q);
    if (open < 0 || !IsPunct(t[open], "(")) return false;
    if (TextFunctions().contains(name)) return true;
    if (name == "CAST") {
      int depth = 0;
      for (int i = open; i < t.size(); ++i) {
        if (IsPunct(t[i], "(")) ++depth;
        else if (IsPunct(t[i], ")") && --depth == 0) return IsTextCall(t, open, i);
      }
    }
  }
  return false;
}

void RewriteConcatenation(QVector<TToken>& t) {
  // Group the "+" signs into additive chains: a chain id changes at every
  // comma, comparison, keyword or bracket at the sign's own depth.
  QVector<int> depthOf(t.size(), 0), chainOf(t.size(), -1);
  QVector<int> chainAtDepth{0};
  int nextChain = 1;
  int depth = 0;
  for (int i = 0; i < t.size(); ++i) {
    const TToken& k = t[i];
    if (IsPunct(k, "(")) {
      ++depth;
      chainAtDepth.resize(depth + 1);
      chainAtDepth[depth] = nextChain++;
      continue;
    }
    if (IsPunct(k, ")")) {
      if (depth > 0) --depth;
      continue;  // a closed bracket is one operand of the outer chain
    }
    const bool breaks = (k.kind == TTok::Punct && (k.text == "," || k.text == "=" || k.text == "<" || k.text == ">" ||
                                                   k.text == "<=" || k.text == ">=" || k.text == "<>" ||
                                                   k.text == "!=" || k.text == ";")) ||
                        (k.kind == TTok::Ident && ChainBreakWords().contains(Upper(k)));
    if (breaks) chainAtDepth[depth] = nextChain++;
    if (IsPunct(k, "+")) chainOf[i] = chainAtDepth[depth];
  }
  QSet<int> textChains;
  for (int i = 0; i < t.size(); ++i)
    if (chainOf[i] >= 0 && (LeftOperandIsText(t, i) || RightOperandIsText(t, i))) textChains.insert(chainOf[i]);
  for (int i = 0; i < t.size(); ++i)
    if (chainOf[i] >= 0 && textChains.contains(chainOf[i])) t[i].text = QStringLiteral("||");
}

}  // namespace

QString TranslateStatement(const QString& sql, TSqlBackend backend) {
  QVector<TToken> t = Tokenize(sql);

  // N'text' -> 'text'
  for (int i = 0; i + 1 < t.size(); ++i)
    if (t[i].kind == TTok::Ident && t[i].text.compare("N", Qt::CaseInsensitive) == 0 && t[i + 1].kind == TTok::String)
      t[i].text.clear();

  // WITH (NOLOCK) -> nothing
  for (int i = 0; i < t.size(); ++i) {
    if (!IsIdent(t[i], "WITH")) continue;
    int a = NextSig(t, i);
    if (a < 0 || !IsPunct(t[a], "(")) continue;
    int b = NextSig(t, a);
    if (b < 0 || !IsIdent(t[b], "NOLOCK")) continue;
    int c = NextSig(t, b);
    if (c < 0 || !IsPunct(t[c], ")")) continue;
    for (int k = i; k <= c; ++k) t[k].text.clear();
  }

  // Text types.
  for (int i = 0; i < t.size(); ++i) {
    if (t[i].kind != TTok::Ident) continue;
    const QString w = Upper(t[i]);
    if (w != "NVARCHAR" && w != "VARCHAR" && w != "NCHAR" && w != "NTEXT") continue;
    int a = NextSig(t, i);
    bool sized = a > 0 && IsPunct(t[a], "(");
    int b = sized ? NextSig(t, a) : -1;
    int c = b > 0 ? NextSig(t, b) : -1;
    if (sized && b > 0 && c > 0 && IsPunct(t[c], ")")) {
      if (IsIdent(t[b], "MAX")) {
        t[i].text = QStringLiteral("TEXT");
        for (int k = i + 1; k <= c; ++k) t[k].text.clear();
      } else if (w == "NVARCHAR") {
        t[i].text = QStringLiteral("VARCHAR");
      } else if (w == "NCHAR") {
        t[i].text = QStringLiteral("CHAR");
      }
    } else if (w == "NVARCHAR" || w == "NTEXT") {
      t[i].text = QStringLiteral("TEXT");
    }
  }

  // Functions.
  for (int i = 0; i < t.size(); ++i) {
    if (t[i].kind != TTok::Ident) continue;
    int open = NextSig(t, i);
    if (open < 0 || !IsPunct(t[open], "(")) continue;
    const int before = PrevSig(t, i);
    if (before >= 0 && (IsPunct(t[before], ".") || IsPunct(t[before], "::"))) continue;  // a column or a cast
    const QString w = Upper(t[i]);
    if (w == "ISNULL") {
      t[i].text = QStringLiteral("COALESCE");
    } else if (w == "LEN") {
      t[i].text = QStringLiteral("LENGTH");
    } else if (w == "GETDATE") {
      int close = NextSig(t, open);
      if (close < 0 || !IsPunct(t[close], ")")) continue;
      for (int k = i + 1; k <= close; ++k) t[k].text.clear();
      t[i].text = backend == TSqlBackend::Sqlite ? QStringLiteral("datetime('now','localtime')")
                                                 : QStringLiteral("LOCALTIMESTAMP(0)");
    } else if (w == "CHAR") {
      if (before >= 0 && IsIdent(t[before], "AS")) continue;  // CAST(x AS CHAR(n)): the type
      t[i].text = backend == TSqlBackend::Sqlite ? QStringLiteral("char") : QStringLiteral("chr");
    } else if (w == "CHR") {
      if (backend == TSqlBackend::Sqlite) t[i].text = QStringLiteral("char");
    }
  }

  RewriteConcatenation(t);

  // SQL Server's LIKE has no escape character; PostgreSQL's is the backslash unless
  // told otherwise, so a pattern that is one literal or one parameter gets
  // ESCAPE '' there (a backslash in it stays a plain character).
  if (backend == TSqlBackend::Postgres) {
    for (int i = 0; i < t.size(); ++i) {
      if (!IsIdent(t[i], "LIKE")) continue;
      const int pattern = NextSig(t, i);
      if (pattern < 0 || (t[pattern].kind != TTok::String && t[pattern].kind != TTok::Param)) continue;
      if (t[pattern].kind == TTok::String && !t[pattern].text.contains('\\')) continue;
      const int after = NextSig(t, pattern);
      const bool ends = after < 0 || IsPunct(t[after], ")") || IsPunct(t[after], ";") ||
                        (t[after].kind == TTok::Ident && !IsIdent(t[after], "ESCAPE") &&
                         ChainBreakWords().contains(Upper(t[after])));
      if (ends) t[pattern].text += QStringLiteral(" ESCAPE ''");
    }
  }

  // PostgreSQL types each parameter from where it stands; one that is only
  // tested for NULL has no type there, so it is given one.
  if (backend == TSqlBackend::Postgres) {
    for (int i = 0; i < t.size(); ++i) {
      if (t[i].kind != TTok::Param) continue;
      const int is = NextSig(t, i);
      if (is < 0 || !IsIdent(t[is], "IS")) continue;
      int next = NextSig(t, is);
      if (next >= 0 && IsIdent(t[next], "NOT")) next = NextSig(t, next);
      if (next < 0 || !IsIdent(t[next], "NULL")) continue;
      t[i].text = QStringLiteral("CAST(") + t[i].text + QStringLiteral(" AS TEXT)");
    }
  }

  QString out;
  out.reserve(sql.size() + 16);
  for (const TToken& k : t) out += k.text;
  return out;
}

TParsedStatement ParseNamedParameters(const QString& sql) {
  TParsedStatement r;
  const QVector<TToken> t = Tokenize(sql);
  r.sql.reserve(sql.size());
  // A ";" ends the statement, except inside the BEGIN ... END body of a
  // CREATE (a trigger), where CASE ... END may nest too.
  bool ended = false, create = false, first = true;
  int body = 0, cases = 0;
  for (const TToken& k : t) {
    if (Significant(k)) {
      if (ended) r.severalStatements = true;
      if (first) create = IsIdent(k, "CREATE");
      first = false;
      if (create && IsIdent(k, "BEGIN")) ++body;
      else if (IsIdent(k, "CASE")) ++cases;
      else if (IsIdent(k, "END")) {
        if (cases > 0) --cases;
        else if (body > 0) --body;
      } else if (IsPunct(k, ";") && body == 0) ended = true;
    }
    if (k.kind == TTok::Param) {
      const QString name = k.text.mid(1);
      r.occurrences << name;
      bool seen = false;
      for (const QString& n : r.names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) seen = true;
      if (!seen) r.names << name;
      r.sql += '?';
    } else {
      r.sql += k.text;
    }
  }
  return r;
}

}  // namespace quelvo
