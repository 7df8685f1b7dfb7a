#pragma once
// Messages the server sends: composed as MIME (a UTF-8 text body plus one PDF
// attachment) and handed to the SMTP server, or, while the server has no mail
// setting, written whole as .eml files into its outbox folder. Both get the
// same bytes.
//
// Header lines follow RFC 5322 and RFC 2047: a header is folded at blanks so
// that no line passes 78 characters; a text outside printable ASCII (or
// holding "=?", or a word too long to fold) is written as UTF-8 "B" encoded
// words of at most 75 characters each, split between characters (never inside
// one), so a long subject becomes several encoded words on several lines.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quelvo {

struct TMailMessage {
  QString fromName;
  QString fromAddress;
  QString replyTo;  // empty: none
  QStringList to;
  QString subject;
  QString body;
  QString attachmentName;
  QByteArray attachment;
};

// Whether a text is one plain mail address: printable ASCII only, one "@",
// a local part of letters, digits and the atom specials (no leading,
// trailing or doubled dot; at most 64 characters) and a domain of two or more
// labels of letters, digits and "-" (254 characters at most). Blanks, control
// characters, angle brackets, quotes, commas and a second "@" are refused.
bool IsValidMailAddress(const QString& address);

// An address as it may be shown in a message: control characters replaced
// by "?", cut to 80 characters.
QString ShownAddress(const QString& address);

// One unstructured header ("Subject", ...) in its folded, encoded form,
// CRLF-ended. Control characters of the text are written as blanks.
QByteArray UnstructuredHeader(const QByteArray& name, const QString& text);

// The message in MIME form (CRLF line ends).
QByteArray ComposeMime(const TMailMessage& message);

// Writes the composed message whole (WriteFileWhole, owner-only) as a new .eml
// file in the folder (created when missing); returns the file's path. Raises
// EServerError when it cannot be written; nothing half-written is left.
QString WriteToOutbox(const QString& outboxDir, const QByteArray& mime, const QString& attachmentName);

}  // namespace quelvo
