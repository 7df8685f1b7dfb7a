// nmrpcon merge: prints the merged text of a contract's template document.
#include <QFileInfo>
#include <cmath>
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
      nmrpcon::ParseArgs(raw, {"template", "employee", "contract", "company", "database"}, {});
  if (!args.positional.isEmpty())
    throw nmrpcon::UsageError(QStringLiteral("Argumento inesperado: %1").arg(args.positional.first()).toStdString());
  for (const char* required : {"template", "employee", "contract"})
    if (!args.Has(required))
      throw nmrpcon::UsageError(QStringLiteral("Falta la opción --%1").arg(required).toStdString());

  // Each value within the range of its column (COD_TREP and COD_EMPR are
  // 16-bit, COD_EMPL a real): a code is never cut to fit and so never
  // names another template or company.
  bool ok = false;
  quelvo::TMergeTarget target;
  target.templateCode =
      int(nmrpcon::IntegerOption(args, "template", nmrpcon::kSmallintMin, nmrpcon::kSmallintMax, 0));
  target.employee = args.Option("employee").toDouble(&ok);
  if (!ok || !std::isfinite(target.employee))
    throw nmrpcon::UsageError("La identificación del empleado debe ser un número");
  target.contract = args.Option("contract");
  target.company = qint16(nmrpcon::IntegerOption(args, "company", nmrpcon::kSmallintMin, nmrpcon::kSmallintMax, 1));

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
