#include "server/SmtpSender.h"

#include <curl/curl.h>

#include <cstring>

#include "host/AppServer.h"
#include "server/OnDemandLibrary.h"

namespace quelvo {

namespace {

struct TTransfer {
  const QByteArray* data = nullptr;
  qsizetype position = 0;
  QStringList reply;       // the last complete reply of the server, or the one being read
  bool replyDone = false;
  QStringList refusal;     // the last reply with a 4xx or 5xx code
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const qsizetype left = t->data->size() - t->position;
  const qsizetype n = std::min<qsizetype>(left, static_cast<qsizetype>(size * count));
  std::memcpy(buffer, t->data->constData() + t->position, static_cast<size_t>(n));
  t->position += n;
  return static_cast<size_t>(n);
}

// Keeps the server's replies (only what the server sent: the commands the
// client sent, the login among them, are never looked at).
int KeepReplies(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN) return 0;
  auto* t = static_cast<TTransfer*>(user);
  for (QString line : QString::fromUtf8(data, static_cast<qsizetype>(size)).split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.isEmpty()) continue;
    for (QChar& c : line)
      if (c.unicode() < 32) c = QLatin1Char(' ');
    if (t->replyDone) {
      t->reply.clear();
      t->replyDone = false;
    }
    if (t->reply.size() < 10) t->reply << line.left(300);
    if (line.size() < 4 || line[3] != QLatin1Char('-')) {
      t->replyDone = true;
      if (line.startsWith(QLatin1Char('4')) || line.startsWith(QLatin1Char('5'))) t->refusal = t->reply;
    }
  }
  return 0;
}

QString Cause(CURLcode code, bool refused) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("no se encontró el servidor de correo");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("el servidor de correo no acepta la conexión");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("se agotó el tiempo de espera del servidor de correo");
    case CURLE_LOGIN_DENIED: return QStringLiteral("el servidor de correo rechazó el usuario o la clave");
    case CURLE_USE_SSL_FAILED: return QStringLiteral("el servidor de correo no ofrece conexión cifrada (STARTTLS)");
    case CURLE_PEER_FAILED_VERIFICATION: return QStringLiteral("el certificado del servidor de correo no es válido");
    case CURLE_SSL_CACERT_BADFILE: return QStringLiteral("no se pudo leer el archivo de certificados CertificadoCA");
    case CURLE_SSL_CONNECT_ERROR: return QStringLiteral("falló la conexión cifrada con el servidor de correo");
    case CURLE_AUTH_ERROR: return QStringLiteral("el servidor de correo no admite el inicio de sesión");
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
      if (!refused) return QStringLiteral("se perdió la conexión con el servidor de correo");
      [[fallthrough]];
    default:
      return refused ? QStringLiteral("el servidor de correo rechazó el mensaje")
                     : QStringLiteral("error de comunicación con el servidor de correo");
  }
}

// libcurl's functions, from the library loaded when the first mail is sent
// (and set up once for the process then).
struct TCurl {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

const TCurl& Curl() {
  // A library that cannot be loaded leaves this unset: the next mail tries again.
  static const TCurl curl = [] {
    TOnDemandLibrary library("libcurl.so.4", "enviar correo");
    const TCurl c{library.Function<decltype(&curl_easy_init)>("curl_easy_init"),
                  library.Function<decltype(&curl_easy_setopt)>("curl_easy_setopt"),
                  library.Function<decltype(&curl_easy_perform)>("curl_easy_perform"),
                  library.Function<decltype(&curl_easy_cleanup)>("curl_easy_cleanup"),
                  library.Function<decltype(&curl_easy_strerror)>("curl_easy_strerror"),
                  library.Function<decltype(&curl_slist_append)>("curl_slist_append"),
                  library.Function<decltype(&curl_slist_free_all)>("curl_slist_free_all")};
    library.Function<decltype(&curl_global_init)>("curl_global_init")(CURL_GLOBAL_DEFAULT);
    return c;
  }();
  return curl;
}

}  // namespace

QString WithoutSecret(QString text, const QString& secret) {
  if (secret.isEmpty()) return text;
  text.replace(secret, QStringLiteral("****"));
  const QString encoded = QString::fromLatin1(secret.toUtf8().toBase64());
  text.replace(encoded, QStringLiteral("****"));
  return text;
}

void SendSmtp(const TSmtpSettings& s, const QStringList& recipients, const QByteArray& mime) {
  const TCurl& c = Curl();
  CURL* curl = c.easy_init();
  if (!curl) throw EServerError(QStringLiteral("No se pudo preparar el envío de correo"));
  curl_slist* rcpt = nullptr;
  for (const QString& r : recipients) rcpt = c.slist_append(rcpt, ("<" + r.toLatin1() + ">").constData());

  TTransfer transfer;
  transfer.data = &mime;
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  const QByteArray url = (s.security == TSmtpSecurity::Tls ? QByteArray("smtps://") : QByteArray("smtp://")) +
                         s.host.toLatin1() + ':' + QByteArray::number(s.port);
  const QByteArray from = "<" + s.sender.toLatin1() + ">";
  const QByteArray user = s.user.toUtf8(), password = s.password.toUtf8(), ca = s.caFile.toLocal8Bit();

  c.easy_setopt(curl, CURLOPT_URL, url.constData());
  c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(curl, CURLOPT_USE_SSL, s.security == TSmtpSecurity::None ? static_cast<long>(CURLUSESSL_NONE)
                                                                            : static_cast<long>(CURLUSESSL_ALL));
  c.easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!ca.isEmpty()) c.easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
  if (!user.isEmpty()) {
    c.easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    c.easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  c.easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
  c.easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  c.easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  c.easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
  c.easy_setopt(curl, CURLOPT_READDATA, &transfer);
  c.easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mime.size()));
  c.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.connectTimeout));
  c.easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(s.transferTimeout));
  c.easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(s.transferTimeout));
  c.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  // The replies are read through the debug callback, which only runs with
  // the verbose flag; nothing is written anywhere else.
  c.easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  c.easy_setopt(curl, CURLOPT_DEBUGFUNCTION, KeepReplies);
  c.easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer);

  const CURLcode code = c.easy_perform(curl);
  c.slist_free_all(rcpt);
  c.easy_cleanup(curl);
  if (code == CURLE_OK) return;

  const QStringList reply = transfer.refusal;
  QString message = QStringLiteral("No se pudo enviar el correo por el servidor %1:%2: %3")
                        .arg(s.host)
                        .arg(s.port)
                        .arg(Cause(code, !reply.isEmpty()));
  if (!reply.isEmpty()) message += QStringLiteral(". El servidor respondió: \"%1\"").arg(reply.join(QLatin1Char(' ')));
  const QString detail = QString::fromUtf8(errorBuffer).trimmed();
  message += QStringLiteral(" (%1)").arg(detail.isEmpty() ? QString::fromUtf8(c.easy_strerror(code)) : detail);
  throw EServerError(WithoutSecret(message, s.password));
}

}  // namespace quelvo
