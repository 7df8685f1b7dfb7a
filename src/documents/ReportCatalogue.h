#pragma once
// The module's eight report layouts, built in code on the report engine and
// owned by the contract data module for its whole life: which layout prints
// which kind of template, the report variables each layout's handler
// answers, and the layout elements the families share (page number, header
// picture, logo, fixed fields, body, footer with seal and footer picture,
// watermark).
#include <QString>
#include <QVariant>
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

 private:
  struct Impl;
  TDtmNmRpcon& mDm;
  std::unique_ptr<Impl> mImpl;
};

// The catalogue of a data module: made on first use and released with the
// data module.
TReportCatalogue& Reports(TDtmNmRpcon& dm);

}  // namespace quelvo::documents
