#include "server/MailOutbox.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "host/AppServer.h"
#include "util/Errors.h"
#include "util/WholeFile.h"

namespace quelvo {

namespace {

constexpr int kLineLimit = 78;         // characters of a header line, CRLF not counted
constexpr int kEncodedWordLimit = 75;  // characters of one encoded word
constexpr int kPlainWordLimit = 70;    // longer words cannot be folded: the text is encoded

bool IsControl(QChar c) { return c.unicode() < 32 || c.unicode() == 127; }

QString WithoutControls(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (IsControl(c)) c = QLatin1Char(' ');
  return out;
}

// Printable ASCII that reads the same unencoded: no "=?" that a reader could
// take for an encoded word, no word too long to fold.
bool IsPlainHeaderText(const QString& text) {
  for (QChar c : text)
    if (c.unicode() < 32 || c.unicode() > 126) return false;
  if (text.contains(QLatin1String("=?"))) return false;
  for (const QString& word : text.split(QLatin1Char(' ')))
    if (word.size() > kPlainWordLimit) return false;
  return true;
}

QByteArray EncodedWord(const QByteArray& utf8) { return "=?UTF-8?B?" + utf8.toBase64() + "?="; }

qsizetype EncodedWordSize(qsizetype bytes) { return 12 + 4 * ((bytes + 2) / 3); }

// The text as UTF-8 "B" encoded words: the first fits in firstRoom
// characters (the rest of the first header line), the others in a
// continuation line; a word never ends inside a character.
QList<QByteArray> EncodedWords(const QString& text, int firstRoom) {
  QList<QByteArray> words;
  int room = std::min(firstRoom < 24 ? kEncodedWordLimit : firstRoom, kEncodedWordLimit);
  QByteArray chunk;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    const QByteArray piece = text.mid(i, n).toUtf8();
    i += n;
    if (!chunk.isEmpty() && EncodedWordSize(chunk.size() + piece.size()) > room) {
      words << EncodedWord(chunk);
      chunk.clear();
      room = std::min(kLineLimit - 1, kEncodedWordLimit);
    }
    chunk += piece;
  }
  if (!chunk.isEmpty() || words.isEmpty()) words << EncodedWord(chunk);
  return words;
}

// A header from its words, joined by blanks and folded before a word that
// would pass the line limit (never before the first word).
QByteArray Fold(const QByteArray& name, const QList<QByteArray>& words) {
  QByteArray out, line = name + ':';
  bool hasWord = false;
  for (const QByteArray& w : words) {
    if (hasWord && line.size() + 1 + w.size() > kLineLimit) {
      out += line + "\r\n";
      line.clear();
    }
    line += ' ';
    line += w;
    hasWord = true;
  }
  return out + line + "\r\n";
}

QList<QByteArray> PlainWords(const QString& text) {
  QList<QByteArray> words;
  for (const QString& w : text.split(QLatin1Char(' '))) words << w.toLatin1();
  return words;
}

bool IsAtom(const QString& word) {
  static const QByteArray atext = "!#$%&'*+-/=?^_`{|}~";
  if (word.isEmpty() || word.size() > kPlainWordLimit) return false;
  for (QChar c : word)
    if (c.unicode() > 126 || !(c.isLetterOrNumber() || atext.contains(static_cast<char>(c.unicode())))) return false;
  return true;
}

// A long name that needs encoding, word by word: plain words stay as they
// are and each run of other words (with the blanks inside it) becomes encoded
// words. Adjacent encoded words are read together, without the blank
// between them, by every reader; a blank between an encoded and a plain
// word is kept. So the name reads back alike in every reader, also in those
// that take each encoded word of a name for a word of its own.
QList<QByteArray> MixedPhraseWords(const QString& text, int firstRoom) {
  QList<QByteArray> out;
  QString run;
  bool inRun = false;
  auto flush = [&] {
    if (!inRun) return;
    out << EncodedWords(run, out.isEmpty() ? firstRoom : kEncodedWordLimit);
    run.clear();
    inRun = false;
  };
  for (const QString& word : text.split(QLatin1Char(' '))) {
    if (IsAtom(word)) {
      flush();
      out << word.toLatin1();
    } else if (inRun) {
      run += QLatin1Char(' ') + word;
    } else {
      run = word;
      inRun = true;
    }
  }
  flush();
  return out;
}

// A display name before an address: encoded words when it is not plain
// ASCII (one word when it fits, else word by word); a plain name that holds
// one of the address specials (a company such as "Ruiz Hermanos, S.A.") is
// quoted, so that it stays one name and never reads as a second address.
QList<QByteArray> DisplayNameWords(const QString& name, int firstRoom) {
  const QString text = WithoutControls(name);
  if (!IsPlainHeaderText(text)) {
    const QList<QByteArray> whole = EncodedWords(text, firstRoom);
    return whole.size() == 1 ? whole : MixedPhraseWords(text, firstRoom);
  }
  static const QByteArray specials = "()<>[]:;@\\,.\"";
  const QByteArray ascii = text.toLatin1();
  bool plain = true;
  for (char c : ascii) plain = plain && !specials.contains(c);
  if (plain) return PlainWords(text);
  QByteArray quoted = "\"";
  for (char c : ascii) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  if (quoted.size() > kPlainWordLimit) return MixedPhraseWords(text, firstRoom);
  return {quoted};
}

QByteArray AddressHeader(const QByteArray& name, const QString& displayName, const QString& address) {
  if (displayName.trimmed().isEmpty()) return Fold(name, {address.toLatin1()});
  QList<QByteArray> words = DisplayNameWords(displayName.trimmed(), kLineLimit - name.size() - 2);
  words << "<" + address.toLatin1() + ">";
  return Fold(name, words);
}

QByteArray Wrap76(const QByteArray& base64) {
  QByteArray out;
  for (qsizetype i = 0; i < base64.size(); i += 76) out += base64.mid(i, 76) + "\r\n";
  return out;
}

QString SafeFilePart(const QString& s) {
  QString out;
  for (QChar c : s)
    out += (c.isLetterOrNumber() && c.unicode() < 128) || c == '-' || c == '_' || c == '.' ? c : QChar('_');
  return out;
}

// The attachment's name as the headers carry it: ASCII letters, digits, "-",
// "_" and "." only, short enough for a quoted parameter on one line.
QByteArray AttachmentFileName(const QString& name) {
  QString safe = SafeFilePart(name);
  constexpr int kMax = 60;
  if (safe.size() > kMax) {
    const QString suffix = QFileInfo(safe).suffix().left(10);
    safe = safe.left(kMax - suffix.size() - 1) + '.' + suffix;
  }
  return safe.toLatin1();
}

QByteArray RandomHex() { return QByteArray::number(QRandomGenerator::global()->generate64(), 16); }

}  // namespace

bool IsValidMailAddress(const QString& address) {
  static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
      "[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
      "@[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+")));
  if (address.size() > 254) return false;
  const qsizetype at = address.indexOf(QLatin1Char('@'));
  if (at < 1 || at > 64) return false;
  return re.match(address).hasMatch();
}

QString ShownAddress(const QString& address) {
  QString shown = address.left(80);
  for (QChar& c : shown)
    if (IsControl(c)) c = QLatin1Char('?');
  return address.size() > 80 ? shown + QStringLiteral("...") : shown;
}

QByteArray UnstructuredHeader(const QByteArray& name, const QString& text) {
  const QString value = WithoutControls(text);
  if (IsPlainHeaderText(value)) return Fold(name, PlainWords(value));
  return Fold(name, EncodedWords(value, kLineLimit - static_cast<int>(name.size()) - 2));
}

QByteArray ComposeMime(const TMailMessage& m) {
  const QByteArray boundary = "=_quelvo_" + RandomHex();
  const QByteArray domain = m.fromAddress.section(QLatin1Char('@'), 1).toLatin1();
  QByteArray out;
  out += AddressHeader("From", m.fromName, m.fromAddress);
  QList<QByteArray> to;
  for (int i = 0; i < m.to.size(); ++i) to << m.to[i].toLatin1() + (i + 1 < m.to.size() ? "," : "");
  out += Fold("To", to);
  if (!m.replyTo.isEmpty()) out += Fold("Reply-To", {m.replyTo.toLatin1()});
  out += UnstructuredHeader("Subject", m.subject);
  out += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
  out += "Message-ID: <" + RandomHex() + "." + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "@" +
         (domain.isEmpty() ? QByteArray("quelvo.local") : domain) + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += Fold("Content-Type", {"multipart/mixed;", "boundary=\"" + boundary + "\""});
  out += "\r\n";
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  QString body = m.body;
  body.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n').replace(QLatin1String("\n"), QLatin1String("\r\n"));
  out += Wrap76(body.toUtf8().toBase64());
  if (!m.attachmentName.isEmpty()) {
    const QByteArray name = AttachmentFileName(m.attachmentName);
    out += "--" + boundary + "\r\n";
    out += Fold("Content-Type", {"application/pdf;", "name=\"" + name + "\""});
    out += "Content-Transfer-Encoding: base64\r\n";
    out += Fold("Content-Disposition", {"attachment;", "filename=\"" + name + "\""});
    out += "\r\n";
    out += Wrap76(m.attachment.toBase64());
  }
  out += "--" + boundary + "--\r\n";
  return out;
}

QString WriteToOutbox(const QString& outboxDir, const QByteArray& mime, const QString& attachmentName) {
  if (outboxDir.isEmpty())
    throw EServerError(QStringLiteral("El servidor no tiene carpeta de salida de correo configurada"));
  if (!QDir().mkpath(outboxDir))
    throw EServerError(QStringLiteral("No se pudo crear la carpeta de salida de correo \"%1\"").arg(outboxDir));
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  const QString base = stamp + '_' + SafeFilePart(QFileInfo(attachmentName).completeBaseName()).left(80);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A random part keeps two messages of the same moment apart; the file
    // is replaced only by its own whole content, never half-written.
    const QString path = outboxDir + '/' + base + '_' + QString::number(QRandomGenerator::global()->bounded(1u << 30), 36) +
                         QStringLiteral(".eml");
    if (QFileInfo::exists(path)) continue;
    try {
      WriteFileWhole(path, mime, 0600);
    } catch (const EFileError& e) {
      throw EServerError(QStringLiteral("No se pudo escribir el mensaje en la carpeta de salida de correo: %1").arg(e.Message()));
    }
    return path;
  }
  throw EServerError(QStringLiteral("No se pudo crear el archivo del mensaje en la carpeta de salida de correo"));
}

}  // namespace quelvo
