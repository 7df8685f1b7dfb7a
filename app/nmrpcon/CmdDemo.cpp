// nmrpcon demo: opens the embedded demo database and lists the demo
// company's contracts, one line per contract.
#include <QDir>
#include <cmath>
#include <cstdio>
#include <QFileInfo>

#include "Commands.h"
#include "host/ClientDataSet.h"
#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "server/EmbeddedServer.h"

namespace {

using namespace quelvo;

// Trims both ends of a field's text, so that blanks stored around a value do not count towards the
// column widths set with leftJustified below.
QString Clean(const TField* f) { return f->AsString().trimmed(); }

int RunDemo(const QStringList& raw) {
  const nmrpcon::Args args = nmrpcon::ParseArgs(raw, {"empresa", "base"}, {});
  if (!args.positional.isEmpty()) throw nmrpcon::UsageError("Argumento inesperado: " + args.positional[0].toStdString());
  TServerSettings settings = DemoServerSettings();
  // --base replaces only the path; the other demo settings stay as they are. A relative path is
  // resolved against the working directory at this point.
  if (args.Has("base")) settings.databasePath = QFileInfo(args.Option("base")).absoluteFilePath();
  // The settings have to be in place before the first data set opens: the default server's factory
  // reads them when it creates the server, so a later change would not reach a server already
  // made.
  SetSessionServerSettings(settings);
  gStDriver = settings.driver;

  SDCOMConnection connection;
  SClientDataSet companies(QStringLiteral("CdsGnEmpre"), nullptr);
  companies.SetRemoteServer(&connection);
  companies.SetProviderName(QStringLiteral("DtsPTemporal"));
  companies.SetCommandText(QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"));
  companies.Open();
  if (companies.IsEmpty()) throw std::runtime_error("La base de datos no tiene empresas");

  // The query orders by COD_EMPR and the cursor stands on the first row after Open, so without
  // --empresa the company with the lowest code is listed.
  int company = companies.FieldByName("COD_EMPR")->AsInteger();
  if (args.Has("empresa")) {
    // The bounds are those of a 16-bit column, which keeps the qint16 cast below exact: 70000
    // would otherwise become 4464 and name another company.
    company = int(nmrpcon::IntegerOption(args, "empresa", nmrpcon::kSmallintMin, nmrpcon::kSmallintMax, company));
    if (!companies.Locate("COD_EMPR", company))
      throw std::runtime_error(QStringLiteral("No existe la empresa %1").arg(company).toStdString());
  }
  // The tag carries the chosen company from here to the P_COD_EMPR parameter of the contracts
  // query.
  Application()->SetTag(qint16(company));

  SClientDataSet contracts(QStringLiteral("QryNmRpcon"), nullptr);
  contracts.SetRemoteServer(&connection);
  contracts.SetProviderName(QStringLiteral("DtsPTemporal"));
  // Both joins match the company as well as the code, so an equal code in another company does not
  // join. A contract without its employee row is left out, while one without a position stays,
  // with NOM_CARG null.
  contracts.SetCommandText(QStringLiteral(
      "SELECT C.COD_EMPL, E.APE_EMPL, E.NOM_EMPL, C.NRO_CONT, C.TIP_CONT, C.FEC_INGR, C.FEC_VENC, CG.NOM_CARG\n"
      "FROM NM_CONTR C\n"
      "  JOIN BI_EMPLE E ON E.COD_EMPR = C.COD_EMPR AND E.COD_EMPL = C.COD_EMPL\n"
      "  LEFT JOIN BI_CARGO CG ON CG.COD_EMPR = C.COD_EMPR AND CG.COD_CARG = C.COD_CARG\n"
      "WHERE C.COD_EMPR = :P_COD_EMPR\n"
      "ORDER BY E.APE_EMPL, E.NOM_EMPL, C.NRO_CONT\n"));
  contracts.ParamByName("P_COD_EMPR")->SetAsSmallInt(Application()->Tag());
  contracts.AddField("COD_EMPL", TFieldType::ftFloat, 0, "Empleado", ffRequired);
  contracts.AddField("APE_EMPL", TFieldType::ftString, 40, "Apellidos");
  contracts.AddField("NOM_EMPL", TFieldType::ftString, 40, "Nombres");
  contracts.AddField("NRO_CONT", TFieldType::ftString, 20, "Contrato", ffRequired);
  contracts.AddField("TIP_CONT", TFieldType::ftFixedChar, 1, "Tipo");
  contracts.AddField("FEC_INGR", TFieldType::ftDateTime, 0, "Ingreso");
  contracts.AddField("FEC_VENC", TFieldType::ftDateTime, 0, "Vencimiento");
  contracts.AddField("NOM_CARG", TFieldType::ftString, 40, "Cargo");
  contracts.Open();

  for (contracts.First(); !contracts.Eof(); contracts.Next()) {
    const QString name = (Clean(contracts.FieldByName("APE_EMPL")) + QStringLiteral(", ") +
                          Clean(contracts.FieldByName("NOM_EMPL")));
    const TField* venc = contracts.FieldByName("FEC_VENC");
    // Ten blanks stand for a missing date and keep the following columns aligned. floor drops the
    // time of day: 45000.75 is formatted as day 45000.
    const QString ingreso = contracts.FieldByName("FEC_INGR")->IsNull()
                                ? QString(10, QLatin1Char(' '))
                                : FormatDayCount(std::floor(contracts.FieldByName("FEC_INGR")->AsDateTime()));
    // A null end date means a contract without term; "indefinido" has ten letters and fills the
    // ten-wide column exactly.
    const QString vence = venc->IsNull() ? QStringLiteral("indefinido") : FormatDayCount(std::floor(venc->AsDateTime()));
    // Joined piece by piece: a "%" in a name or a position is data, never a
    // place for the next value.
    nmrpcon::PrintLine(QStringList{QString::number(contracts.FieldByName("COD_EMPL")->AsLargeInt()).leftJustified(12),
                                   Clean(contracts.FieldByName("NRO_CONT")).leftJustified(12), name.leftJustified(40),
                                   Clean(contracts.FieldByName("TIP_CONT")).rightJustified(1), ingreso,
                                   vence.leftJustified(10), Clean(contracts.FieldByName("NOM_CARG"))}
                           .join(QStringLiteral(" | ")));
  }
  const QString heading = QStringLiteral("Empresa %1 - %2: %3 contratos")
                              .arg(company)
                              .arg(companies.Lookup("COD_EMPR", company, "NOM_EMPR").toString().trimmed())
                              .arg(contracts.RecordCount());
  const QByteArray bytes = heading.toUtf8() + '\n';
  // The heading goes to standard error as UTF-8, with its byte count given explicitly, since that
  // can exceed the number of characters when names have accents.
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  // The data sets close while their server still exists, and the server is released last. An
  // exception thrown earlier skips these three calls and leaves the cleanup to the destructors.
  contracts.Close();
  companies.Close();
  SDCOMConnection::ReleaseDefaultServer();
  return 0;
}

}  // namespace

NMRPCON_COMMAND("demo", "demo [--empresa N] [--base ARCHIVO.sqlite]   lista los contratos de la empresa de demostración",
                RunDemo);
