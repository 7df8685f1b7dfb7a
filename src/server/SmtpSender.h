#pragma once
// Hands a composed message to an SMTP server through libcurl: one
// connection per message, the envelope sender and recipients given apart
// from the headers, TLS checked against the system's authorities (or the
// setting's CertificadoCA), the login only over an encrypted connection.
// Every recipient must be accepted: a refused one fails the whole message,
// so nobody gets it and the sender learns why.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "server/MailSettings.h"

namespace quelvo {

// Sends mime from settings.sender to the recipients. Raises EServerError with
// a Spanish message that carries the SMTP server's last reply ("550 5.1.1 ...")
// when it refused the message, or says why it could not be reached (refused
// connection, time-out, certificate, login). The password is never part of a
// message.
void SendSmtp(const TSmtpSettings& settings, const QStringList& recipients, const QByteArray& mime);

// The text with every appearance of the secret (as given, and in base64, as
// a login carries it) replaced by "****".
QString WithoutSecret(QString text, const QString& secret);

}  // namespace quelvo
