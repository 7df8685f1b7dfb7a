#pragma once
// Cuts RTF source into tokens: group braces, control words with their
// parameter, control symbols, \'hh bytes, text runs and \bin data. It knows
// nothing of what a control word means.
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace quelvo::richtext::detail {

enum class TokenKind { End, GroupOpen, GroupClose, Word, Symbol, Hex, Text, Binary };

struct Token {
  TokenKind kind = TokenKind::End;
  QByteArrayView word;      // Word: the name, inside the input
  bool hasParam = false;    // Word: a numeric parameter follows the name
  int param = 0;            // Word: the parameter, clamped to the int range
  char symbol = 0;          // Symbol: the character after the backslash
  unsigned char hex = 0;    // Hex: the byte
  const char* data = nullptr;  // Text / Binary: the bytes (inside the input)
  qsizetype size = 0;
};

class Tokenizer {
 public:
  explicit Tokenizer(const QByteArray& input) : input_(input) {}

  Token Next();
  qsizetype Position() const { return pos_; }

 private:
  const QByteArray& input_;
  qsizetype pos_ = 0;
};

}  // namespace quelvo::richtext::detail
