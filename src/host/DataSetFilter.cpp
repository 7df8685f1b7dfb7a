// Parser and evaluator of dataset filter expressions.
#include "host/DataSetFilter.h"

#include <cmath>
#include <vector>

#include "host/ClientDataSet.h"

namespace quelvo {

namespace {

// Turns a filter text into a tree once, then tests rows against that tree. The text is first cut
// into a flat list of tokens, a recursive-descent parser builds the tree from them, and an
// evaluator walks the tree, asking a callback for field values by name. The list closes with an
// End token, and the parser's unchecked look-ahead depends on it. A syntax error surfaces while
// parsing, an unknown field only when evaluation reaches it. Evaluation leaves the tree unchanged,
// so one parsed expression can serve many rows.
enum class Tok { End, Name, Number, Text, Op, LParen, RParen, Comma, And, Or, Not, Is, Null, Like, In };

struct Token {
  Tok kind = Tok::End;
  QString text;
  double number = 0;
  int pos = 0;
};

// Takes a zero-based offset and reports it counted from one, so offset 0 reads as position 1. It
// never returns, so callers need no value or branch after it.
[[noreturn]] void Bad(const QString& what, int pos) {
  throw EDatabaseError(QStringLiteral("Expresión de filtro inválida: %1 (posición %2)").arg(what).arg(pos + 1));
}

std::vector<Token> Tokenize(const QString& s) {
  std::vector<Token> out;
  const int n = int(s.size());
  int i = 0;
  while (i < n) {
    const QChar c = s[i];
    if (c.isSpace()) {
      ++i;
      continue;
    }
    Token t;
    t.pos = i;
    if (c == QLatin1Char('\'')) {
      QString text;
      ++i;
      bool closed = false;
      while (i < n) {
        if (s[i] == QLatin1Char('\'')) {
          // A doubled quote stands for one quote inside the text: 'a''b' gives a'b. It has to be
          // tested before the closing quote, or the text would end at its first half.
          if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
            text += QLatin1Char('\'');
            i += 2;
            continue;
          }
          closed = true;
          ++i;
          break;
        }
        text += s[i++];
      }
      if (!closed) Bad(QStringLiteral("falta la comilla de cierre"), t.pos);
      t.kind = Tok::Text;
      t.text = text;
    } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit()) ||
               (c == QLatin1Char('-') && i + 1 < n && (s[i + 1].isDigit() || s[i + 1] == QLatin1Char('.')) &&
                (out.empty() || out.back().kind == Tok::Op || out.back().kind == Tok::LParen ||
                 out.back().kind == Tok::And || out.back().kind == Tok::Or || out.back().kind == Tok::Not ||
                 out.back().kind == Tok::Comma))) {
      // A minus gets here only where the tokens before it let an operand start, as in "A=-5", and
      // the scan steps over it. There is no subtraction: in "A -5" the minus ends as an unexpected
      // character.
      int j = i + 1;
      while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.'))) ++j;
      if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
        // The exponent is taken only when a digit follows, so "1e5" is one number, while "1e"
        // gives the number 1 and then the name "e".
        int k = j + 1;
        if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))) ++k;
        if (k < n && s[k].isDigit()) {
          j = k;
          while (j < n && s[j].isDigit()) ++j;
        }
      }
      // The scan accepts any run of digits and points; a run such as "1.2.3" is refused here by
      // the conversion.
      bool ok = false;
      t.number = s.mid(i, j - i).toDouble(&ok);
      if (!ok) Bad(QStringLiteral("número mal escrito"), i);
      t.kind = Tok::Number;
      i = j;
    } else if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('[')) {
      int j = i;
      QString name;
      if (c == QLatin1Char('[')) {
        // The first "]" ends the name, so a bracketed name may hold blanks but not a "]".
        j = int(s.indexOf(QLatin1Char(']'), i));
        if (j < 0) Bad(QStringLiteral("falta ']'"), i);
        name = s.mid(i + 1, j - i - 1);
        ++j;
      } else {
        while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') || s[j] == QLatin1Char('.'))) ++j;
        name = s.mid(i, j - i);
      }
      const QString up = name.toUpper();
      t.text = name;
      // Brackets switch off the keywords: [NOT] is a field called NOT, while a bare NOT in either
      // case is the operator.
      if (c == QLatin1Char('[')) t.kind = Tok::Name;
      else if (up == QLatin1String("AND")) t.kind = Tok::And;
      else if (up == QLatin1String("OR")) t.kind = Tok::Or;
      else if (up == QLatin1String("NOT")) t.kind = Tok::Not;
      else if (up == QLatin1String("IS")) t.kind = Tok::Is;
      else if (up == QLatin1String("NULL")) t.kind = Tok::Null;
      else if (up == QLatin1String("LIKE")) t.kind = Tok::Like;
      else if (up == QLatin1String("IN")) t.kind = Tok::In;
      else t.kind = Tok::Name;
      i = j;
    } else if (c == QLatin1Char('(')) {
      t.kind = Tok::LParen;
      ++i;
    } else if (c == QLatin1Char(')')) {
      t.kind = Tok::RParen;
      ++i;
    } else if (c == QLatin1Char(',')) {
      t.kind = Tok::Comma;
      ++i;
    } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
      QString op(c);
      // The longer operators are tried first; otherwise "<>" would come out as two tokens.
      if (i + 1 < n && (s[i + 1] == QLatin1Char('=') || (c == QLatin1Char('<') && s[i + 1] == QLatin1Char('>')))) {
        op += s[i + 1];
        ++i;
      }
      ++i;
      t.kind = Tok::Op;
      t.text = op;
    } else {
      Bad(QStringLiteral("carácter inesperado '%1'").arg(c), i);
    }
    out.push_back(t);
  }
  // Placed just after the last character, so an error at the end points there: "A =" is reported
  // at position 4.
  Token end;
  end.pos = n;
  out.push_back(end);
  return out;
}

}  // namespace

// NOT LIKE and NOT IN have no kind of their own; the parser wraps the plain node in a Not. IS NOT
// NULL does have one.
enum class NodeKind { And, Or, Not, Compare, IsNull, IsNotNull, Like, In };

// Either a field, looked up by name at each evaluation, or a literal held in value. The word NULL
// is a literal with a null value, which lets a comparison tell it from a field that happens to be
// null.
struct Operand {
  bool isField = false;
  QString name;
  Variant value;  // literal
};

// And and Or hold all their terms in one list ("A OR B OR C" is one node of
// three), so a long chain of terms is a wide tree, never a deep one: parsing,
// evaluating and freeing an expression recurse only as deep as its
// parentheses and NOTs, which are bounded.
struct TFilterNode {
  NodeKind kind = NodeKind::Compare;
  std::vector<std::unique_ptr<TFilterNode>> terms;  // And, Or
  std::unique_ptr<TFilterNode> left;                // Not
  // The left side of a condition is a; b is the right side for Compare and Like, while In uses
  // list instead. Only Compare sets op.
  Operand a, b;
  std::vector<Operand> list;
  QString op;
};

namespace {

// Each level calls the next tighter one: OR, AND, NOT, then a single condition. "A=1 OR B=2 AND
// C=3" thus becomes an Or of A=1 and an And of the other two. The position is never rewound, so a
// parser serves for one parse.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t(std::move(tokens)) {}

  std::unique_ptr<TFilterNode> Parse() {
    auto node = ParseOr();
    // Without this check "A=1 B=2" would pass as "A=1" and the rest would be dropped silently.
    if (Peek().kind != Tok::End) Bad(QStringLiteral("texto sobrante"), Peek().pos);
    return node;
  }

 private:
  const Token& Peek() const { return t[p]; }
  // Taking the End token steps past the list. Only ParseOperand can do that, and it throws at
  // once, so nothing peeks afterwards.
  Token Take() { return t[p++]; }

  // Parentheses and NOTs nest at most this deep.
  static constexpr int kMaxNesting = 64;

  // One level deeper for the life of the object; too deep is an error.
  class Nested {
   public:
    // Level 64 is accepted and level 65 refused. The limit counts levels open at the same time, so
    // "(A=1) OR (B=2)" never goes beyond one.
    Nested(Parser& parser, int pos) : mParser(parser) {
      if (++mParser.depth > kMaxNesting)
        Bad(QStringLiteral("demasiados niveles de paréntesis o NOT (el máximo es %1)").arg(kMaxNesting), pos);
    }
    ~Nested() { --mParser.depth; }

   private:
    Parser& mParser;
  };

  std::unique_ptr<TFilterNode> ParseOr() { return ParseChain(Tok::Or, NodeKind::Or, &Parser::ParseAnd); }

  std::unique_ptr<TFilterNode> ParseAnd() { return ParseChain(Tok::And, NodeKind::And, &Parser::ParseNot); }

  // term { joiner term }: one node holding every term, or the term alone.
  std::unique_ptr<TFilterNode> ParseChain(Tok joiner, NodeKind kind, std::unique_ptr<TFilterNode> (Parser::*term)()) {
    auto first = (this->*term)();
    if (Peek().kind != joiner) return first;
    auto node = std::make_unique<TFilterNode>();
    node->kind = kind;
    node->terms.push_back(std::move(first));
    while (Peek().kind == joiner) {
      Take();
      node->terms.push_back((this->*term)());
    }
    return node;
  }

  std::unique_ptr<TFilterNode> ParseNot() {
    if (Peek().kind == Tok::Not) {
      // The argument both consumes the NOT and gives its position. The guard must stay a named
      // local: it has to live through the recursive call below to count the level.
      const Nested nested(*this, Take().pos);
      auto node = std::make_unique<TFilterNode>();
      node->kind = NodeKind::Not;
      node->left = ParseNot();
      return node;
    }
    return ParsePrimary();
  }

  Operand ParseOperand() {
    Token tok = Take();
    Operand o;
    switch (tok.kind) {
      case Tok::Name:
        o.isField = true;
        o.name = tok.text;
        break;
      case Tok::Number:
        o.value = tok.number;
        break;
      case Tok::Text:
        o.value = tok.text;
        break;
      case Tok::Null:
        o.value = VarNull();
        break;
      default:
        Bad(QStringLiteral("se esperaba un campo o un valor"), tok.pos);
    }
    return o;
  }

  std::unique_ptr<TFilterNode> ParsePrimary() {
    if (Peek().kind == Tok::LParen) {
      const Nested nested(*this, Take().pos);
      // Parentheses leave no node behind; the grouping survives only in the shape of the tree.
      auto node = ParseOr();
      if (Peek().kind != Tok::RParen) Bad(QStringLiteral("falta ')'"), Peek().pos);
      Take();
      return node;
    }
    auto node = std::make_unique<TFilterNode>();
    node->a = ParseOperand();
    // The token list does not change while parsing, so this reference keeps naming the token after
    // the operand even once Take moves on.
    const Token& next = Peek();
    if (next.kind == Tok::Is) {
      Take();
      bool negate = false;
      if (Peek().kind == Tok::Not) {
        Take();
        negate = true;
      }
      if (Peek().kind != Tok::Null) Bad(QStringLiteral("se esperaba NULL"), Peek().pos);
      Take();
      node->kind = negate ? NodeKind::IsNotNull : NodeKind::IsNull;
      return node;
    }
    bool negate = false;
    if (next.kind == Tok::Not) {
      Take();
      negate = true;
      if (Peek().kind != Tok::Like && Peek().kind != Tok::In) Bad(QStringLiteral("se esperaba LIKE o IN"), Peek().pos);
    }
    if (Peek().kind == Tok::Like) {
      Take();
      node->kind = NodeKind::Like;
      node->b = ParseOperand();
    } else if (Peek().kind == Tok::In) {
      Take();
      if (Peek().kind != Tok::LParen) Bad(QStringLiteral("se esperaba '('"), Peek().pos);
      Take();
      node->kind = NodeKind::In;
      // At least one operand is required: "IN ()" fails because ")" is not an operand. Fields are
      // allowed in the list as well as literals.
      for (;;) {
        node->list.push_back(ParseOperand());
        if (Peek().kind == Tok::Comma) {
          Take();
          continue;
        }
        if (Peek().kind != Tok::RParen) Bad(QStringLiteral("falta ')'"), Peek().pos);
        Take();
        break;
      }
    } else {
      if (Peek().kind != Tok::Op) Bad(QStringLiteral("se esperaba un operador de comparación"), Peek().pos);
      node->kind = NodeKind::Compare;
      node->op = Take().text;
      node->b = ParseOperand();
    }
    if (negate) {
      auto n = std::make_unique<TFilterNode>();
      n->kind = NodeKind::Not;
      n->left = std::move(node);
      return n;
    }
    return node;
  }

  std::vector<Token> t;
  size_t p = 0;
  int depth = 0;
};

Variant ValueOfOperand(const Operand& o, const TFilterExpression::ValueOf& valueOf) {
  if (!o.isField) return o.value;
  bool found = false;
  Variant v = valueOf(o.name, found);
  if (!found) throw EDatabaseError(QStringLiteral("Campo '%1' no encontrado en el filtro").arg(o.name));
  return v;
}

// Drops trailing blanks so that a value padded to a fixed width equals the same text without
// padding.
QString TrimRight(QString s) {
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s;
}

// SQL LIKE over the whole text: "%" stands for any run of characters, "_"
// for any one character, every other character for itself. Matched with one
// way back (to just after the last "%"), so the time is at most the product
// of the two lengths whatever the pattern; a pattern such as "%%%%%%x" run
// through a backtracking regular expression takes exponential time.
bool LikeMatches(QStringView text, QStringView pattern) {
  qsizetype t = 0, p = 0, starAt = -1, starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == u'%') {
      starAt = p++;
      starText = t;
    } else if (p < pattern.size() && (pattern[p] == u'_' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (starAt >= 0) {
      // The last "%" takes one more character and matching resumes after it. For "aab" against
      // "%ab", the "b" fails at the second "a", so "%" takes the first "a" and "ab" then matches.
      // Earlier "%" need no retry, since the last one can absorb whatever they would.
      p = starAt + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'%') ++p;
  // The text is used up, so only "%" may remain in the pattern, each standing for nothing.
  return p == pattern.size();
}

// -1, 0, 1; `comparable` false when the values cannot be ordered.
int Compare(const Variant& a, const Variant& b, bool& comparable) {
  comparable = true;
  const bool aText = VarIsText(a), bText = VarIsText(b);
  if (aText && bText) {
    int c = TrimRight(a.toString()).compare(TrimRight(b.toString()), Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  double x = 0, y = 0;
  try {
    // A date against a text compares as dates; numbers against texts as numbers.
    if (VarIsDate(a) || VarIsDate(b)) {
      x = VarToDate(a);
      y = VarToDate(b);
    } else {
      x = VarToDouble(a);
      y = VarToDouble(b);
    }
  } catch (const EVariantError&) {
    // A text that does not convert sends both values to a comparison as text, and they still count
    // as comparable.
    if (aText || bText) {  // fall back on text order
      int c = TrimRight(VarToStr(a)).compare(TrimRight(VarToStr(b)));
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    comparable = false;
    return 0;
  }
  return x < y ? -1 : x > y ? 1 : 0;
}

bool Eval(const TFilterNode& n, const TFilterExpression::ValueOf& valueOf) {
  switch (n.kind) {
    case NodeKind::And:
      // Stops at the first false term, so an unknown field in a later term goes unreported for
      // that row.
      for (const auto& term : n.terms)
        if (!Eval(*term, valueOf)) return false;
      return true;
    case NodeKind::Or:
      for (const auto& term : n.terms)
        if (Eval(*term, valueOf)) return true;
      return false;
    case NodeKind::Not:
      // Logic has two values, not SQL's three: a condition on a null field is false, so its
      // negation holds. With A null, both "NOT A = 1" and "A NOT LIKE 'x%'" are true.
      return !Eval(*n.left, valueOf);
    case NodeKind::IsNull:
      return VarIsEmptyOrNull(ValueOfOperand(n.a, valueOf));
    case NodeKind::IsNotNull:
      return !VarIsEmptyOrNull(ValueOfOperand(n.a, valueOf));
    case NodeKind::Like: {
      Variant a = ValueOfOperand(n.a, valueOf), b = ValueOfOperand(n.b, valueOf);
      if (VarIsEmptyOrNull(a) || VarIsEmptyOrNull(b)) return false;
      // Only the value loses its trailing blanks. A padded "AB  " matches the pattern "AB", but a
      // pattern ending in a blank cannot match.
      return LikeMatches(TrimRight(VarToStr(a)), VarToStr(b));
    }
    case NodeKind::In: {
      Variant a = ValueOfOperand(n.a, valueOf);
      if (VarIsEmptyOrNull(a)) return false;
      for (const Operand& o : n.list) {
        Variant b = ValueOfOperand(o, valueOf);
        // A null in the list matches nothing: "A IN (1, NULL)" selects the same rows as "A IN
        // (1)".
        if (VarIsEmptyOrNull(b)) continue;
        bool ok = false;
        // Compare also returns 0 for values it cannot order, so ok must be tested, and only after
        // the call has set it.
        if (Compare(a, b, ok) == 0 && ok) return true;
      }
      return false;
    }
    case NodeKind::Compare: {
      Variant a = ValueOfOperand(n.a, valueOf), b = ValueOfOperand(n.b, valueOf);
      if (VarIsEmptyOrNull(a) || VarIsEmptyOrNull(b)) {
        // "= NULL" and "<> NULL" read as IS NULL / IS NOT NULL; other
        // comparisons with a null never hold.
        const bool literalNull = (!n.a.isField && VarIsNull(n.a.value)) || (!n.b.isField && VarIsNull(n.b.value));
        // Without a literal NULL, a null on either side makes the comparison false, even "A = B"
        // with both fields null.
        if (!literalNull) return false;
        const bool bothNull = VarIsEmptyOrNull(a) && VarIsEmptyOrNull(b);
        if (n.op == QLatin1String("=")) return bothNull;
        if (n.op == QLatin1String("<>")) return !bothNull;
        return false;
      }
      bool ok = false;
      const int c = Compare(a, b, ok);
      // Values that cannot be ordered count as different, so only "<>" holds.
      if (!ok) return n.op == QLatin1String("<>");
      if (n.op == QLatin1String("=")) return c == 0;
      if (n.op == QLatin1String("<>")) return c != 0;
      if (n.op == QLatin1String("<")) return c < 0;
      if (n.op == QLatin1String(">")) return c > 0;
      if (n.op == QLatin1String("<=")) return c <= 0;
      if (n.op == QLatin1String(">=")) return c >= 0;
      return false;
    }
  }
  return false;
}

}  // namespace

// Defined where TFilterNode is a complete type, which freeing the tree requires.
TFilterExpression::~TFilterExpression() = default;

std::shared_ptr<TFilterExpression> TFilterExpression::Parse(const QString& text) {
  // An empty text is an error, not a filter that accepts everything: its only token is End, which
  // is no operand.
  Parser parser(Tokenize(text));
  std::shared_ptr<TFilterExpression> e(new TFilterExpression());
  e->mRoot = parser.Parse();
  return e;
}

bool TFilterExpression::Matches(const ValueOf& valueOf) const {
  if (!mRoot) return true;
  return Eval(*mRoot, valueOf);
}

}  // namespace quelvo
