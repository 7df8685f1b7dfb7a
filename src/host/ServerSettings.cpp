// The demo database's settings.
#include "host/ServerSettings.h"

#include <QStandardPaths>

namespace quelvo {

TServerSettings DemoServerSettings() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                       QStringLiteral("/Pentavox/Quelvo/");
  TServerSettings s;
  s.driver = QStringLiteral("SQLITE");
  s.databasePath = base + QStringLiteral("Servidor/QuelvoDemo.sqlite");
  s.fileStoreRoot = base + QStringLiteral("Servidor/Archivos");
  s.outboxDir = base + QStringLiteral("Servidor/Correo/Salida");
  s.createDemoData = true;
  return s;
}

bool IsServerAddress(const QString& address) {
  const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return false;
  bool ok = false;
  const int port = address.mid(colon + 1).toInt(&ok);
  return ok && port > 0 && port < 65536 && !address.left(colon).trimmed().isEmpty();
}

}  // namespace quelvo
