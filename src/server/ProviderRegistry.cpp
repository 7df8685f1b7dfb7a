#include "server/ProviderRegistry.h"

#include <QHash>

namespace quelvo {

namespace {

struct TRegistry {
  QStringList names;                 // as registered, first spelling kept
  QHash<QString, QString> statement;  // key: upper-case name
};

// Built on first use, so registrars in other translation units may run in
// any order of static initialisation.
TRegistry& Registry() {
  static TRegistry* registry = [] {
    auto* r = new TRegistry;
    r->names = QStringList{
        "DtsPNmDpacn",   "DtsPNmRpcon",    "DtsPNmRpcon2",  "DtsPGnEmpre",   "DtsPGnEmpreUsu",  "DtsPNmPacnt",
        "DtsPNmPares",   "DtsPNaci",       "DtsPExpe",      "DtsPResi",      "DtsPNmCuent",     "DtsPNmCuent2",
        "DtsPSueVariable", "DtsPDatad",    "DtsPBiEmpdo",   "DtsPNmCdtor",   "DtsPNmParam",     "DtsPMaxFecAcum",
        "DtsPBiFoemp",   "DtsPAntTipCtor", "DtsPAntServi",  "DtsPAntVehic",  "DtsPAntGafil",    "DtsPNmVacac",
        "DtsPNmHicar",   "DtsPBiTexcr",    "DtsPDiaHabil",  "DtsPGnDigif",   "DtsPGnDigif2",    "DtsPBiDocum",
        "DtsPGnPaise",   "DtsPGnPaise2",   "DtsPGnDivip",   "DtsPGnDivip2",  "DtsPGnAnive",     "DtsPGnNivel",
        "DtsPNmDecon",   "DtsPNmProto",    "DtsPNmNoved",   "DtsPBiEmple",   "DtsPBiEmple2",    "DtsPNmContrMd",
        "DtsPNmMdeja",   "DtsPNmContr",    "DtsPNmContr2",  "DtsPBiEdfor",   "DtsPNmProrr",     "DtsPNmCentp2",
        "DtsPNmContrVenc", "DtsPSoAreas",  "DtsPNmEntid",   "DtsPPeConfi",   "DtsPHistoricoCont", "DtsNmHejec",
        "DtsPGnDloge",   "DtsPGnRgpro",    "DtsPTemporal"};
    return r;
  }();
  return *registry;
}

int IndexOf(const TRegistry& r, const QString& name) {
  for (int i = 0; i < r.names.size(); ++i)
    if (r.names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace

void RegisterServerStatement(const char* provider, const char* sql) {
  TRegistry& r = Registry();
  const QString name = QString::fromUtf8(provider);
  if (IndexOf(r, name) < 0) r.names << name;
  r.statement.insert(name.toUpper(), QString::fromUtf8(sql));
}

const QStringList& KnownProviderNames() { return Registry().names; }

bool IsKnownProvider(const QString& provider) { return IndexOf(Registry(), provider) >= 0; }

QString ServerStatement(const QString& provider) { return Registry().statement.value(provider.toUpper()); }

}  // namespace quelvo
