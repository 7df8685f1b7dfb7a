#include "richtext/RtfEscape.h"

#include <QHash>
#include <algorithm>
#include <QStringEncoder>
#include <memory>

#include "richtext/RtfCodec.h"

namespace quelvo::richtext {

namespace {

// How far into a document its header may declare the code page: \ansicpg
// comes right after "{\rtf1\ansi" in every word processor's output.
constexpr qsizetype kHeaderSpan = 512;

const char kHexDigits[] = "0123456789abcdef";

void AppendByte(QString& out, int byte) {
  out += QStringLiteral("\\'");
  out += QChar(kHexDigits[(byte >> 4) & 0xF]);
  out += QChar(kHexDigits[byte & 0xF]);
}

void AppendUnicode(QString& out, char16_t unit) {
  out += QStringLiteral("\\u");
  out += QString::number(int(static_cast<qint16>(unit)));
  out += u'?';
}

// The single byte of c in a code page other than 1252, or -1. Code pages
// with more than one byte per character, or that the platform cannot
// encode, give -1 and the character is written as \uN?.
int ByteInCodepage(QChar c, int codepage) {
  static thread_local QHash<int, std::shared_ptr<QStringEncoder>> encoders;
  auto it = encoders.find(codepage);
  if (it == encoders.end()) {
    const QByteArray name = (codepage == 437 || codepage == 850) ? "IBM" + QByteArray::number(codepage)
                                                                 : "windows-" + QByteArray::number(codepage);
    auto encoder = std::make_shared<QStringEncoder>(name.constData(), QStringConverter::Flag::Stateless);
    it = encoders.insert(codepage, encoder->isValid() ? encoder : nullptr);
  }
  if (!*it) return -1;
  QStringEncoder& encoder = **it;
  const QByteArray bytes = encoder.encode(QStringView(&c, 1));
  if (encoder.hasError() || bytes.size() != 1) {
    encoder.resetState();
    return -1;
  }
  // An encoder that cannot map the character writes a substitute "?".
  if (bytes[0] == '?') return -1;
  return static_cast<unsigned char>(bytes[0]);
}

int ByteOf(QChar c, int codepage) {
  if (codepage == 1252 || codepage <= 0) return detail::UnicodeToCp1252(c.unicode());
  if (codepage == 65001 || (codepage >= 932 && codepage <= 950)) return -1;  // no single bytes to write
  return ByteInCodepage(c, codepage);
}

}  // namespace

int DocumentCodepage(const QString& rtf) {
  const QStringView head = QStringView(rtf).left(kHeaderSpan);
  const qsizetype at = head.indexOf(QLatin1String("\\ansicpg"));
  if (at < 0) return kDefaultCodepage;
  qsizetype i = at + 8;
  int value = 0, digits = 0;
  while (i < head.size() && head[i].isDigit() && digits < 6) {
    value = value * 10 + head[i].digitValue();
    ++i;
    ++digits;
  }
  return digits > 0 && value > 0 ? value : kDefaultCodepage;
}

QString EscapeRtf(const QString& value) {
  // Most values (names, numbers, dates) hold nothing to escape.
  const bool plain = std::none_of(value.begin(), value.end(), [](QChar c) {
    return c == u'\\' || c == u'{' || c == u'}' || c == u'\r' || c == u'\n' || c == u'\t';
  });
  if (plain) return value;
  QString out;
  out.reserve(value.size() + 8);
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += u'\\';
      out += c;
    } else if (c == u'\r' || c == u'\n') {
      out += QStringLiteral("\\line ");
      if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') ++i;
    } else if (c == u'\t') {
      out += QStringLiteral("\\tab ");
    } else {
      out += c;
    }
  }
  return out;
}

QString SevenBitRtf(const QString& rtf, int codepage) {
  qsizetype first = 0;
  while (first < rtf.size() && rtf[first].unicode() < 0x80) ++first;
  if (first == rtf.size()) return rtf;
  QString out = rtf.left(first);
  out.reserve(rtf.size() + 16);
  for (qsizetype i = first; i < rtf.size(); ++i) {
    const QChar c = rtf[i];
    if (c.unicode() < 0x80) {
      out += c;
      continue;
    }
    if (!c.isSurrogate()) {
      const int byte = ByteOf(c, codepage);
      if (byte >= 0x80) {
        AppendByte(out, byte);
        continue;
      }
    }
    // Outside the code page, or half of a pair: each UTF-16 unit is its own
    // \u, as word processors write a character outside the basic plane.
    AppendUnicode(out, c.unicode());
  }
  return out;
}

QString PlainToRtf(const QString& value, int codepage) { return SevenBitRtf(EscapeRtf(value), codepage); }

}  // namespace quelvo::richtext
