#include "server/MailSettings.h"

#include <QRegularExpression>

#include "host/AppServer.h"
#include "server/MailOutbox.h"
#include "util/IniFile.h"

namespace quelvo {

namespace {

const QString kSection = QStringLiteral("Correo");

// A whole number of the setting within bounds, or the default when absent.
int Bounded(const TIniFile& ini, const QString& key, int fallback, int low, int high) {
  if (!ini.ValueExists(kSection, key)) return fallback;
  const QString text = ini.ReadString(kSection, key).trimmed();
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < low || value > high)
    throw EServerError(QStringLiteral("Valor inválido de %1 en la sección [Correo] de %2: debe ser un número de %3 a %4")
                           .arg(key, ini.FileName())
                           .arg(low)
                           .arg(high));
  return value;
}

// A host name, an IPv4 address or an IPv6 address in brackets: nothing that
// could change the server address built from it.
bool IsHostName(const QString& host) {
  static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
  static const QRegularExpression ipv6(QStringLiteral("^\\[[0-9A-Fa-f:.]+\\]$"));
  return host.size() <= 253 && (name.match(host).hasMatch() || ipv6.match(host).hasMatch());
}

}  // namespace

QString ServerSettingsFilePath() { return SuiteConfigPath(QStringLiteral("Servidor/Servidor.ini")); }

std::optional<TSmtpSettings> ReadSmtpSettings(const QString& settingsFile) {
  const TIniFile ini(settingsFile.isEmpty() ? ServerSettingsFilePath() : settingsFile);
  TSmtpSettings s;
  s.settingsFile = ini.FileName();
  s.host = ini.ReadString(kSection, QStringLiteral("Servidor")).trimmed();
  if (s.host.isEmpty()) return std::nullopt;
  if (!IsHostName(s.host))
    throw EServerError(QStringLiteral("El servidor de correo de la sección [Correo] de %1 no es un nombre de equipo válido")
                           .arg(s.settingsFile));

  const QString security = ini.ReadString(kSection, QStringLiteral("Seguridad"), QStringLiteral("starttls")).trimmed();
  if (security.compare(QLatin1String("ninguna"), Qt::CaseInsensitive) == 0) s.security = TSmtpSecurity::None;
  else if (security.compare(QLatin1String("starttls"), Qt::CaseInsensitive) == 0) s.security = TSmtpSecurity::StartTls;
  else if (security.compare(QLatin1String("tls"), Qt::CaseInsensitive) == 0) s.security = TSmtpSecurity::Tls;
  else
    throw EServerError(QStringLiteral("Seguridad \"%1\" desconocida en la sección [Correo] de %2: use ninguna, starttls o tls")
                           .arg(security.left(40), s.settingsFile));
  const int defaultPort = s.security == TSmtpSecurity::None ? 25 : s.security == TSmtpSecurity::StartTls ? 587 : 465;
  s.port = Bounded(ini, QStringLiteral("Puerto"), defaultPort, 1, 65535);
  s.connectTimeout = Bounded(ini, QStringLiteral("EsperaConexion"), s.connectTimeout, 1, 600);
  s.transferTimeout = Bounded(ini, QStringLiteral("EsperaEnvio"), s.transferTimeout, 1, 3600);
  s.caFile = ini.ReadString(kSection, QStringLiteral("CertificadoCA")).trimmed();

  s.sender = ini.ReadString(kSection, QStringLiteral("Remitente")).trimmed();
  if (!IsValidMailAddress(s.sender))
    throw EServerError(QStringLiteral("El remitente de la sección [Correo] de %1 no es una dirección de correo válida")
                           .arg(s.settingsFile));

  s.user = ini.ReadString(kSection, QStringLiteral("Usuario")).trimmed();
  if (ini.ValueExists(kSection, QStringLiteral("Clave"))) {
    const QString exposed = ExposedPasswordFileMessage(s.settingsFile);
    if (!exposed.isEmpty()) throw EServerError(exposed);
  }
  if (qEnvironmentVariableIsSet("QUELVO_SMTP_CLAVE")) s.password = qEnvironmentVariable("QUELVO_SMTP_CLAVE");
  else s.password = ini.ReadString(kSection, QStringLiteral("Clave"));
  if (!s.user.isEmpty()) {
    if (s.password.isEmpty())
      throw EServerError(QStringLiteral("El servidor de correo tiene usuario pero no clave: defina QUELVO_SMTP_CLAVE "
                                        "o la clave Clave de la sección [Correo] de %1")
                             .arg(s.settingsFile));
    if (s.security == TSmtpSecurity::None)
      throw EServerError(QStringLiteral("La clave del correo no se envía sin cifrado: use Seguridad = starttls o tls "
                                        "en la sección [Correo] de %1")
                             .arg(s.settingsFile));
  } else {
    s.password.clear();
  }
  return s;
}

}  // namespace quelvo
