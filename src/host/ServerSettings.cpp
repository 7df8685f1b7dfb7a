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

}  // namespace quelvo
