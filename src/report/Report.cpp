#include "report/Report.h"

#include "report/Engine.h"
#include "report/KeptShapes.h"
#include "report/RichContent.h"
#include "util/PageWidth.h"
#include "util/Variant.h"

namespace quelvo::report {

TBand::TBand(TBandKind k, QString n, double h) : kind(k), name(std::move(n)), height(h) {}

TBand& TBand::AddChild(const QString& childName, double childHeight) {
  child = std::make_unique<TBand>(kind, childName, childHeight);
  return *child;
}

TView* TBand::FindView(const QString& viewName) const {
  for (const auto& v : views)
    if (v->name == viewName) return v.get();
  return nullptr;
}

TReportPage::TReportPage(QString n) : name(std::move(n)) {}

TBand& TReportPage::AddBand(TBandKind kind, const QString& bandName, double h) {
  bands.push_back(std::make_unique<TBand>(kind, bandName, h));
  return *bands.back();
}

TBand* TReportPage::FindBand(const QString& bandName) const {
  for (const auto& b : bands) {
    for (TBand* x = b.get(); x; x = x->child.get())
      if (x->name == bandName) return x;
  }
  return nullptr;
}

double TReportPage::PaperWidthMm() const {
  return orientation == QPageLayout::Landscape ? paperMm.height() : paperMm.width();
}

double TReportPage::PaperHeightMm() const {
  return orientation == QPageLayout::Landscape ? paperMm.width() : paperMm.height();
}

double TReportPage::PrintableWidth() const { return MmToUnits(PaperWidthMm() - leftMargin - rightMargin); }

double TReportPage::PrintableHeight() const { return MmToUnits(PaperHeightMm() - topMargin - bottomMargin); }

TReport::TReport() : mMeasuredMemos(std::make_unique<TMemoLayouts>()) { EnsureFontSubstitutions(); }
TReport::~TReport() = default;

TReportPage& TReport::AddPage(const QString& pageName) {
  pages.push_back(std::make_unique<TReportPage>(pageName));
  return *pages.back();
}

TReportPage* TReport::FindPage(const QString& pageName) const {
  for (const auto& p : pages)
    if (p->name.compare(pageName, Qt::CaseInsensitive) == 0) return p.get();
  return nullptr;
}

void TReport::SetDataSet(const QString& alias, IReportDataSet* dataSet) {
  if (dataSet)
    mDataSets.insert(alias.toUpper(), dataSet);
  else
    mDataSets.remove(alias.toUpper());
}

IReportDataSet* TReport::DataSet(const QString& alias) const { return mDataSets.value(alias.toUpper(), nullptr); }

bool TReport::GetVariable(const QString& varName, QVariant& value) const {
  if (!OnGetValue) return false;
  return OnGetValue(varName, value);
}

const TPreparedReport& TReport::Prepare() {
  mPrepared = TPreparedReport{};
  // A report of many records repeats its labels and paragraphs record after
  // record: each run of text is shaped once for all of them (a run of
  // documents keeps them from one document to the next, in a scope of its own).
  const TKeptShapes shapes;
  TPreparedReport result = PrepareReport(*this);
  mPrepared = std::move(result);
  return mPrepared;
}

bool IsTrueValue(const QVariant& value) {
  if (!value.isValid() || VarIsNull(value)) return false;
  switch (value.typeId()) {
    case QMetaType::Bool:
      return value.toBool();
    case QMetaType::QString: {
      const QString s = value.toString();
      return s == QLatin1String("S") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    }
    default:
      if (VarIsNumeric(value)) return value.toDouble() != 0.0;
      return false;
  }
}

double AjustarMargen(TReport& report, const QString& pStPage, const QVariant& marIzqu, const QVariant& marDere,
                     const QVariant& marSupe, const QVariant& marInfe, double pDoLeft, double pDoRight, double pDoTop,
                     double pDoBottom) {
  TReportPage* page = report.FindPage(pStPage);
  if (!page) throw ReportError(QStringLiteral("La página \"%1\" no existe en el reporte.").arg(pStPage));
  // The template keeps centimetres, the page millimetres; the same rule gives
  // the merge its table width (util/PageWidth.h).
  page->leftMargin = TemplateMarginMm(marIzqu, pDoLeft);
  page->rightMargin = TemplateMarginMm(marDere, pDoRight);
  page->topMargin = TemplateMarginMm(marSupe, pDoTop);
  page->bottomMargin = TemplateMarginMm(marInfe, pDoBottom);
  return UsablePaperWidth(page->PaperWidthMm(), page->leftMargin, page->rightMargin);
}

}  // namespace quelvo::report
