#pragma once
// The module's eight report layouts, built in code on the report engine and
// owned by the contract data module for its whole life: which layout prints
// which kind of template, the report variables each layout's handler
// answers, and the layout elements the families share (page number, header
// picture, logo, fixed fields, body, footer with seal and footer picture,
// watermark).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>

namespace quelvo {
class TDtmNmRpcon;
namespace report {
class TReport;
}
}  // namespace quelvo

namespace quelvo::documents {

enum class TReportId {
  Contrato2,          // frxRptContrato2, kind "C"
  General,            // frxRptGeneral, kinds "T", "A", "X", "R"
  GnralSinLogo,       // frxRptGnralSinLogo, kind "G"
  Certificacion,      // frxRptCertificacion, kind "L"
  CertificacionDest,  // frxRprCertificacionDest, kind "N"
  ItemsImplementos,   // frxRptItemsImplementos, kinds "Q", "D"
  Vencimiento,        // frxRptVencimiento, kind "V"
  FchIngreso,         // frxRptFchIngreso, the intake sheet
};

// The layout's component name ("frxRptContrato2", ...); also the report's name.
QString ReportName(TReportId id);

// The layout that prints a template of kind letter tipRepo (TIP_REPO, tested
// in the order of the report choice); no value for a letter outside it.
std::optional<TReportId> ReportForTemplateKind(const QString& tipRepo);

// Default margins of a layout's family, millimetres.
struct TMarginFamily {
  double left = 10, right = 10, top = 10, bottom = 10;
};

// The data module's default margins of the family of a layout (the intake
// sheet keeps 10 millimetres on every side).
TMarginFamily MarginFamily(const TDtmNmRpcon& dm, TReportId id);

// The pages a run adjusts: "Page1" to "Page9" for the expiry notices,
// "Page1" for the other template layouts, none for the intake sheet.
QStringList AdjustedPages(TReportId id);

// The values of the intake sheet's current form block, taken once when the
// block prints: the bank line first, from the account query as the
// per-contract loader left it (type "BAN"), then the five fund names, each of
// which reopens that query for its own type. What the block prints then no
// longer depends on the order or the number of times its fields are
// evaluated.
struct TFichaBloque {
  bool valid = false;
  QString key;         // the contract the values belong to
  QString nomApeEmpl;  // gStNomApeEmpl: surnames, a blank, names
  QString banco;       // NOM_ENTI of the bank account
  QString cuenta;      // NRO_CUEN of the bank account
  std::array<QString, 5> fondos;  // gStEPS, gStAFP, gStARP, gStCCF, gStAFC
};

class TReportCatalogue {
 public:
  // Builds the eight layouts, binds their data sets by the data module's
  // report aliases and installs each layout's variable handler.
  explicit TReportCatalogue(TDtmNmRpcon& dm);
  ~TReportCatalogue();
  TReportCatalogue(const TReportCatalogue&) = delete;
  TReportCatalogue& operator=(const TReportCatalogue&) = delete;

  report::TReport& Report(TReportId id);
  TDtmNmRpcon& DataModule() const { return mDm; }

  // The variable handlers; each answers the variables of its layouts and
  // returns false (no value) for a name it does not know.
  bool frxRptContrato2GetValue(const QString& name, QVariant& value);
  bool frxRptGeneralGetValue(const QString& name, QVariant& value);
  bool frxRptItemsImplementosGetValue(const QString& name, QVariant& value);
  bool frxRptVencimientoGetValue(const QString& name, QVariant& value);
  bool frxRptFchIngresoGetValue(const QString& name, QVariant& value);

  // Sets the margins of page pStPage of a layout from the current template
  // (QryNmPacnt), the four values as defaults, and stores the usable width in
  // the data module's gExPaperWidth; returns it.
  double AjustarMargen(TReportId id, const QString& pStPage, double pDoLeft, double pDoRight, double pDoTop,
                       double pDoBottom);
  // The same for every page a run adjusts, with the family's default margins.
  void AjustarMargenes(TReportId id);

  // The intake sheet's block values of the current contract, taken on the
  // first request after the contract was loaded and kept for every later one.
  const TFichaBloque& TomarBloqueFicha();

  struct Impl;  // the layouts and their data set bindings

 private:
  TDtmNmRpcon& mDm;
  std::unique_ptr<Impl> mImpl;
};

// The catalogue of a data module: made on first use and released with the
// data module.
TReportCatalogue& Reports(TDtmNmRpcon& dm);

}  // namespace quelvo::documents
