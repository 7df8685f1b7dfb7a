#include "server/MailOutbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "host/AppServer.h"

namespace quelvo {

namespace {

QByteArray EncodeHeaderText(const QString& text) {
  bool ascii = true;
  for (QChar c : text)
    if (c.unicode() > 126 || c.unicode() < 32) ascii = false;
  if (ascii) return text.toLatin1();
  return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// A display name before an address: a plain name that holds one of the
// address specials (a company such as "Ruiz Hermanos, S.A.") is
// quoted, so that it stays one name and never reads as a second address.
QByteArray DisplayName(const QString& name) {
  const QByteArray encoded = EncodeHeaderText(name);
  if (encoded.startsWith("=?")) return encoded;
  static const QByteArray specials = "()<>[]:;@\\,.\"";
  bool plain = true;
  for (char c : encoded) plain = plain && !specials.contains(c);
  if (plain) return encoded;
  QByteArray quoted = "\"";
  for (char c : encoded) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

QByteArray Wrap76(const QByteArray& base64) {
  QByteArray out;
  for (int i = 0; i < base64.size(); i += 76) out += base64.mid(i, 76) + "\r\n";
  return out;
}

QString SafeFilePart(const QString& s) {
  QString out;
  for (QChar c : s) out += (c.isLetterOrNumber() && c.unicode() < 128) || c == '-' || c == '_' || c == '.' ? c : QChar('_');
  return out;
}

}  // namespace

bool IsValidMailAddress(const QString& address) {
  static const QRegularExpression re(QStringLiteral("^[^\\s@<>,;\"()\\[\\]\\\\]+@[^\\s@<>,;\"()\\[\\]\\\\]+\\.[^\\s@<>,;\"()\\[\\]\\\\]+$"));
  for (QChar c : address)
    if (c.unicode() < 32 || c.unicode() == 127) return false;
  return re.match(address).hasMatch();
}

QByteArray ComposeMime(const TMailMessage& m) {
  const QByteArray boundary = "=_quelvo_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
  QByteArray out;
  QByteArray from = m.fromAddress.toUtf8();
  if (!m.fromName.isEmpty()) from = DisplayName(m.fromName) + " <" + from + ">";
  out += "From: " + from + "\r\n";
  out += "To: " + m.to.join(", ").toUtf8() + "\r\n";
  out += "Subject: " + EncodeHeaderText(m.subject) + "\r\n";
  out += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
  out += "Message-ID: <" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + "." +
         QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "@quelvo.local>\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  QString body = m.body;
  body.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
  out += Wrap76(body.toUtf8().toBase64());
  if (!m.attachmentName.isEmpty()) {
    const QByteArray name = EncodeHeaderText(m.attachmentName);
    out += "--" + boundary + "\r\n";
    out += "Content-Type: application/pdf; name=\"" + name + "\"\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
    out += Wrap76(m.attachment.toBase64());
  }
  out += "--" + boundary + "--\r\n";
  return out;
}

QString WriteToOutbox(const QString& outboxDir, const TMailMessage& message) {
  if (outboxDir.isEmpty()) throw EServerError(QStringLiteral("El servidor no tiene carpeta de salida de correo configurada"));
  if (!QDir().mkpath(outboxDir))
    throw EServerError(QStringLiteral("No se pudo crear la carpeta de salida de correo"));
  const QByteArray mime = ComposeMime(message);
  const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz");
  const QString base = stamp + "_" + SafeFilePart(QFileInfo(message.attachmentName).completeBaseName());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString path = outboxDir + "/" + base + (attempt ? QStringLiteral("_%1").arg(attempt) : QString()) + ".eml";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) continue;
    if (f.write(mime) != mime.size()) {
      f.close();
      f.remove();
      throw EServerError(QStringLiteral("No se pudo escribir el mensaje en la carpeta de salida de correo"));
    }
    return path;
  }
  throw EServerError(QStringLiteral("No se pudo crear el archivo del mensaje en la carpeta de salida de correo"));
}

}  // namespace quelvo
