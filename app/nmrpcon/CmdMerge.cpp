// nmrpcon merge: prints the merged text of a contract's template document.
#include <QFileInfo>
#include <cstdio>

#include "Commands.h"
#include "contracts/DNmRpcon.h"
#include "merge/MergeContract.h"
#include "merge/MergeEngine.h"
#include "host/Session.h"
#include "server/EmbeddedServer.h"

namespace {

int RunMerge(const QStringList& raw) {
  const nmrpcon::Args args =
      nmrpcon::ParseArgs(raw, {"template", "employee", "contract", "company", "database"});
  for (const char* required : {"template", "employee", "contract"})
    if (!args.Has(required))
      throw nmrpcon::UsageError(QStringLiteral("Falta la opción --%1").arg(required).toStdString());

  bool ok = false;
  quelvo::TMergeTarget target;
  target.templateCode = args.Option("template").toInt(&ok);
  if (!ok) throw nmrpcon::UsageError("El código de plantilla debe ser un número entero");
  target.employee = args.Option("employee").toDouble(&ok);
  if (!ok) throw nmrpcon::UsageError("La identificación del empleado debe ser un número");
  target.contract = args.Option("contract");
  target.company = qint16(args.Option("company", "1").toInt(&ok));
  if (!ok) throw nmrpcon::UsageError("El código de empresa debe ser un número entero");

  quelvo::TServerSettings settings = quelvo::DemoServerSettings();
  if (args.Has("database")) {
    const QString path = args.Option("database");
    if (!QFileInfo::exists(path))
      throw std::runtime_error(QStringLiteral("No existe la base de datos %1").arg(path).toStdString());
    settings.databasePath = path;
    settings.createDemoData = false;
  }
  quelvo::SetSessionServerSettings(settings);

  quelvo::TDtmNmRpcon dm;
  const QString plantilla = quelvo::PosicionarContrato(dm, target);
  const QByteArray merged = quelvo::CuerpoReporte(dm, plantilla).toUtf8();
  std::fwrite(merged.constData(), 1, size_t(merged.size()), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

NMRPCON_COMMAND("merge",
                "merge --template CODIGO --employee ID --contract NRO [--company N] [--database RUTA]",
                RunMerge);
