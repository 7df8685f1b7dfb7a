#include "server/EmbeddedServer.h"

#include <QDir>
#include <QStandardPaths>

namespace quelvo {

TServerSettings DemoServerSettings() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                       QStringLiteral("/Pentavox/Quelvo/");
  TServerSettings s;
  s.driver = QStringLiteral("SQLITE");
  s.databasePath = base + QStringLiteral("demo.sqlite");
  s.fileStoreRoot = base + QStringLiteral("archivos");
  s.outboxDir = base + QStringLiteral("salida-correo");
  s.createDemoData = true;
  return s;
}

std::unique_ptr<IAppServer> CreateEmbeddedServer(const TServerSettings&) {
  throw EServerError(QStringLiteral("El servidor embebido aún no está disponible"));
}

}  // namespace quelvo
