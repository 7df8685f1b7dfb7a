#pragma once
// Messages the server sends: composed as MIME (text body plus one PDF
// attachment, UTF-8 headers encoded) and, while no SMTP server is set,
// written as .eml files into the server's outbox folder.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quelvo {

struct TMailMessage {
  QString fromName;
  QString fromAddress;
  QStringList to;
  QString subject;
  QString body;
  QString attachmentName;
  QByteArray attachment;
};

// Whether a text is one plain mail address (no blanks, controls, commas or
// angle brackets; one "@" with text on both sides and a dot in the domain).
bool IsValidMailAddress(const QString& address);

// The message in MIME form (CRLF line ends).
QByteArray ComposeMime(const TMailMessage& message);

// Writes the message as a new .eml file in the folder (created when missing);
// returns the file's path. Raises EServerError when it cannot be written.
QString WriteToOutbox(const QString& outboxDir, const TMailMessage& message);

}  // namespace quelvo
