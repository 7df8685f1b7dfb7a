#pragma once
// The server's mail setting: section [Correo] of its settings file
// $QUELVO_HOME/Servidor/Servidor.ini (default ~/.config/Quelvo/Servidor/Servidor.ini).
//
//   [Correo]
//   Servidor   = smtp.empresa.com.co   host name or address of the SMTP server
//   Puerto     = 587                    default 25 (ninguna), 587 (starttls), 465 (tls)
//   Seguridad  = starttls               ninguna | starttls | tls (default starttls)
//   Usuario    = rrhh@empresa.com.co    empty: the server is used without login
//   Remitente  = rrhh@empresa.com.co    the From address of every message
//   CertificadoCA = /ruta/ca.pem        optional: the authorities the server's
//                                       certificate is checked against (default:
//                                       the system's)
//   EsperaConexion = 20                 seconds to wait for the connection (1-600)
//   EsperaEnvio    = 120                seconds a whole message may take (1-3600)
//   Clave      = ...                    only when the file is readable by its
//                                       owner alone (chmod 600)
//
// The password comes from the environment variable QUELVO_SMTP_CLAVE, else
// from Clave. It is sent only over an encrypted connection (starttls or tls):
// a login with Seguridad = ninguna is refused. Without a Servidor the server
// has no mail setting and writes each message into its outbox instead.
#include <QString>
#include <optional>

namespace quelvo {

enum class TSmtpSecurity { None, StartTls, Tls };

struct TSmtpSettings {
  QString host;
  int port = 587;
  TSmtpSecurity security = TSmtpSecurity::StartTls;
  QString user;
  QString password;  // never written to a log, a message or a file
  QString sender;    // plain address
  QString caFile;
  int connectTimeout = 20;    // seconds
  int transferTimeout = 120;  // seconds
  QString settingsFile;       // where the setting was read (for messages)
};

// The server's settings file path ($QUELVO_HOME/Servidor/Servidor.ini).
QString ServerSettingsFilePath();

// The mail setting of the settings file (empty path: ServerSettingsFilePath());
// nothing when the file or its [Correo] section names no Servidor. Raises
// EServerError with a Spanish message for a setting that cannot be used
// (unknown Seguridad, bad port or timeout, Remitente that is not a plain
// address, Clave in a file others can read, a login without password or
// without encryption).
std::optional<TSmtpSettings> ReadSmtpSettings(const QString& settingsFile);

}  // namespace quelvo
