/*
 * Builds the layouts of eight reports in code and answers the variables they ask for while
 * printing. The catalogue's constructor runs TLayoutBuilder once: it makes the reports, registers
 * the data module's datasets with each through adapters, and hangs lambdas on bands and views that
 * read the current rows, the variables and the page size when a band prints, not when it is built.
 * A variable travels from the layout through OnGetValue to one of the handlers, which read the
 * data module as it stands at that moment. So the data module has to stand on the wanted template
 * and contract before a report is prepared, and AjustarMargenes has to run after the template is
 * loaded and before the preparation. Reports() ties one catalogue to each data module and returns
 * the same one on later calls.
 */
#include "documents/ReportCatalogue.h"

#include <QPointer>
#include <array>

#include "contracts/DNmRpcon.h"
#include "merge/MergeEngine.h"
#include "documents/ReportRules.h"
#include "documents/Seal.h"
#include "host/ClientDataSet.h"
#include "documents/ClientDataSetAdapter.h"
#include "report/Report.h"
#include "util/Masks.h"

namespace quelvo::documents {

using report::MmToUnits;
using report::TBand;
using report::TBandKind;
using report::TFrame;
using report::TLineView;
using report::TMemoView;
using report::TPictureMode;
using report::TPictureView;
using report::TReport;
using report::TReportPage;
using report::TRichView;
using report::TView;

namespace {

// Size of Impl::reports, which is indexed by the numeric value of TReportId. The ids therefore
// have to lie in 0 to 7; a new report needs this count raised and an install call in the
// catalogue's constructor, or Report() would reach past the array or through a null pointer.
constexpr int kReportCount = 8;

// The value of a field of a dataset's current row; null when the dataset is
// closed or empty or has no such field.
Variant FieldValue(const SClientDataSet* ds, const char* field) {
  if (!ds || !ds->Active() || ds->IsEmpty()) return VarNull();
  const TField* f = ds->FindField(QString::fromLatin1(field));
  // A column the dataset lacks reads as null, just as a closed or empty dataset does, so the
  // layouts need no check of their own before they print a field.
  return f ? f->Value() : VarNull();
}

// Null becomes an empty string here before VarToStr is reached. The column's padding is kept;
// callers that join or compare values use Trimmed instead.
QString FieldText(const SClientDataSet* ds, const char* field) {
  const Variant v = FieldValue(ds, field);
  return VarIsEmptyOrNull(v) ? QString() : VarToStr(v);
}

QString Trimmed(const SClientDataSet* ds, const char* field) { return FieldText(ds, field).trimmed(); }

// A variable that gets no answer reads as an empty string, so callers cannot tell it from one
// whose value is empty. For gStMarcAgua, for example, both mean that no watermark prints.
QString VariableText(const TReport& r, const QString& name) {
  QVariant v;
  if (!r.GetVariable(name, v)) return QString();
  return report::ValueText(v);
}

// Asks for the variable anew at each call, so a PrintIf built on it follows the template row that
// is current when the band prints.
bool VariableIsS(const TReport& r, const QString& name) { return EsSi(VariableText(r, name)); }

QFont ArialFont(double points, bool bold) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

// Leaves the expansion of expressions as TMemoView has it, which texts such as "[Page#]" and
// "[gStTipCont]" rely on; callers with literal text switch it off afterwards. Where a view is
// later made fullWidth or sized in a BeforePrint, the width in rect is a mere placeholder.
TMemoView& AddText(TBand& band, const QString& name, const QRectF& rect, const QString& text, double points = 8,
                   bool bold = true) {
  auto& m = band.Add<TMemoView>(name, rect);
  m.text = text;
  m.font = ArialFont(points, bold);
  m.wordWrap = true;
  return m;
}

// A text set by the layout's code from the data (never expanded: a value
// holding "[" prints as it stands).
TMemoView& AddValue(TBand& band, const QString& name, const QRectF& rect, double points = 8, bool bold = false) {
  auto& m = AddText(band, name, rect, QString(), points, bold);
  m.expandExpressions = false;
  return m;
}

// The view must exist on this very band and be a TMemoView, since neither the lookup nor the cast
// is checked. Names such as MemoValorIzq recur on several bands, so a handler has to pass the band
// it was called for.
TMemoView& Memo(TBand& band, const QString& name) { return *static_cast<TMemoView*>(band.FindView(name)); }

QRectF MmRect(double x, double y, double w, double h) {
  return QRectF(MmToUnits(x), MmToUnits(y), MmToUnits(w), MmToUnits(h));
}

// A rich-text fragment written with the layout: bold label, then a report
// variable, Tahoma 8 point.
QByteArray LabelledRichText(const char* labelRtf, const char* variable) {
  // The size in \fs counts half points, so 16 gives the 8 points. Both arguments go in raw and
  // must already be valid RTF: an accented letter is written as its code page 1252 escape, as in
  // "DURACI\'d3N:". Leading spaces of variable follow a closed group and therefore print, parting
  // the value from the label.
  return QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}}\\f0\\fs16{\\b ") + labelRtf +
         "}" + variable + "\\par}";
}

}  // namespace

// The switch has no default, so a compiler that checks enumerations can warn when a new id lacks
// its name. A value outside the enumeration ends in the empty string.
QString ReportName(TReportId id) {
  switch (id) {
    case TReportId::Contrato2: return QStringLiteral("frxRptContrato2");
    case TReportId::General: return QStringLiteral("frxRptGeneral");
    case TReportId::GnralSinLogo: return QStringLiteral("frxRptGnralSinLogo");
    case TReportId::Certificacion: return QStringLiteral("frxRptCertificacion");
    case TReportId::CertificacionDest: return QStringLiteral("frxRprCertificacionDest");
    case TReportId::ItemsImplementos: return QStringLiteral("frxRptItemsImplementos");
    case TReportId::Vencimiento: return QStringLiteral("frxRptVencimiento");
    case TReportId::FchIngreso: return QStringLiteral("frxRptFchIngreso");
  }
  return QString();
}

std::optional<TReportId> ReportForTemplateKind(const QString& tipRepo) {
  // Trimming lets a padded column value such as "C " count as "C". After it exactly one capital
  // letter must remain: an empty value, a longer one, "c" or an unknown letter all give nullopt,
  // which the caller has to handle. No kind leads to FchIngreso.
  const QString k = tipRepo.trimmed();
  if (k.size() != 1) return std::nullopt;
  switch (k.at(0).unicode()) {
    case 'C': return TReportId::Contrato2;
    // Four kinds share the general layout. In the same way "Q" and "D" share the item layout
    // below, which reads TIP_REPO again at print time to choose its columns.
    case 'T':
    case 'A':
    case 'X':
    case 'R': return TReportId::General;
    case 'G': return TReportId::GnralSinLogo;
    case 'V': return TReportId::Vencimiento;
    case 'Q':
    case 'D': return TReportId::ItemsImplementos;
    case 'L': return TReportId::Certificacion;
    case 'N': return TReportId::CertificacionDest;
    default: return std::nullopt;
  }
}

// Reads the data module at the time of the call. The constructor uses the result for the pages'
// first margins and AjustarMargenes asks again later, so a value changed in between takes effect
// there.
TMarginFamily MarginFamily(const TDtmNmRpcon& dm, TReportId id) {
  switch (id) {
    case TReportId::Contrato2: return {dm.gDoLeftCont, dm.gDoRightCont, dm.gDoTopCont, dm.gDoBottomCont};
    case TReportId::General: return {dm.gDoLeftGene, dm.gDoRightGene, dm.gDoTopGene, dm.gDoBottomGene};
    case TReportId::GnralSinLogo: return {dm.gDoLeftGeSl, dm.gDoRightGeSl, dm.gDoTopGeSl, dm.gDoBottomGeSl};
    case TReportId::Certificacion: return {dm.gDoLeftCert, dm.gDoRightCert, dm.gDoTopCert, dm.gDoBottomCert};
    case TReportId::CertificacionDest: return {dm.gDoLeftCerD, dm.gDoRightCerD, dm.gDoTopCerD, dm.gDoBottomCerD};
    case TReportId::ItemsImplementos: return {dm.gDoLeftImpl, dm.gDoRightImpl, dm.gDoTopImpl, dm.gDoBottomImpl};
    case TReportId::Vencimiento: return {dm.gDoLeftVenc, dm.gDoRightVenc, dm.gDoTopVenc, dm.gDoBottomVenc};
    // The intake sheet is laid out from a width computed while it is built, so its margins are
    // fixed here, and AdjustedPages names no page of it for adjustment.
    case TReportId::FchIngreso: return {10, 10, 10, 10};
  }
  return {10, 10, 10, 10};
}

// The names must match those the layouts give to NewPage: a single Page1, or Page1 to Page9 for
// the expiry notice. An empty list makes AjustarMargenes do nothing.
QStringList AdjustedPages(TReportId id) {
  if (id == TReportId::FchIngreso) return {};
  if (id != TReportId::Vencimiento) return {QStringLiteral("Page1")};
  QStringList pages;
  for (int n = 1; n <= 9; ++n) pages << QStringLiteral("Page%1").arg(n);
  return pages;
}

// ---- The catalogue -----------------------------------------------------------------

struct TReportCatalogue::Impl {
  // Owned here because a report gets plain pointers to its adapters. Members are destroyed in
  // reverse order, so standing before reports keeps every adapter alive until the reports that
  // point to it are gone.
  std::vector<std::unique_ptr<report::TClientDataSetAdapter>> adapters;
  std::array<std::unique_ptr<TReport>, kReportCount> reports;

  // The intake sheet's values for the contract last taken, shared by the block's BeforePrint and
  // the variable handler so that the account query is not reopened for each value.
  TFichaBloque ficha;
};

namespace {

// Builds the layouts on one data module.
class TLayoutBuilder {
 public:
  // The builder lives only while the catalogue is being constructed, whereas the lambdas it leaves
  // on the bands run much later. They capture pointers to the data module, the catalogue, the
  // report or the page, and must never capture the builder itself.
  TLayoutBuilder(TReportCatalogue& catalogue, TDtmNmRpcon& dm, TReportCatalogue::Impl& impl)
      : mCat(catalogue), mDm(dm), mImpl(impl) {}

  std::unique_ptr<TReport> NewReport(TReportId id) {
    auto r = std::make_unique<TReport>();
    r->name = ReportName(id);
    for (const QString& alias : TDtmNmRpcon::ReportAliases()) {
      SClientDataSet* ds = mDm.DataSetByAlias(alias);
      // An alias without a dataset is left unregistered and does not stop the build.
      if (!ds) continue;
      // Each report gets adapters of its own over the shared datasets. They are held by pointer,
      // so the addresses given to SetDataSet stay good when the vector grows.
      mImpl.adapters.push_back(std::make_unique<report::TClientDataSetAdapter>(ds));
      r->SetDataSet(alias, mImpl.adapters.back().get());
    }
    return r;
  }

  static TReportPage& NewPage(TReport& r, const QString& name, const TMarginFamily& m) {
    TReportPage& p = r.AddPage(name);
    // Letter paper, 8.5 by 11 inches, in millimetres. The margins are in millimetres too: 10 on
    // each side leave a printable width of 195.9.
    p.paperMm = QSizeF(215.9, 279.4);
    p.orientation = QPageLayout::Portrait;
    p.leftMargin = m.left;
    p.rightMargin = m.right;
    p.topMargin = m.top;
    p.bottomMargin = m.bottom;
    return p;
  }

  // Element 1: the report's page number, right-aligned, when gStconpagE.
  static void AddPageNumberHeader(TReportPage& page) {
    TBand& b = page.AddBand(TBandKind::PageHeader, QStringLiteral("PageHeader1"), MmToUnits(5));
    b.printIfVariable = QStringLiteral("gStconpagE");
    auto& m = AddText(b, QStringLiteral("MemoPagina"), QRectF(0, 0, 100, MmToUnits(5)), QStringLiteral("[Page#]"), 8, false);
    // fullWidth makes the view span the band, so the 100 units of its rectangle do not matter and
    // right alignment means the right margin.
    m.fullWidth = true;
    m.alignment = Qt::AlignRight | Qt::AlignTop;
  }

  // A picture at its own size from a blob field, aligned by a variable's code.
  static TPictureView& AddOwnSizePicture(TBand& band, const QString& name, const QString& alias, const QString& field) {
    // The rectangle starts empty because OwnSize takes the extent from the picture itself; the
    // bands that carry such pictures start at height 0 for the same reason.
    auto& p = band.Add<TPictureView>(name, QRectF(0, 0, 0, 0));
    p.dataSetAlias = alias;
    p.dataField = field;
    p.mode = TPictureMode::OwnSize;
    return p;
  }

  static void AlignBy(TReport& r, TBand& band, const QString& viewName, const QString& alignmentVariable) {
    // Called from BeforePrint and not at build time, because the alignment code comes from the
    // template row current at printing. A code that AlineaIzquierda does not accept means right.
    // viewName has to be a TPictureView of this band, as the cast is unchecked.
    auto* view = static_cast<TPictureView*>(band.FindView(viewName));
    view->hAlign = AlineaIzquierda(VariableText(r, alignmentVariable)) ? Qt::AlignLeft : Qt::AlignRight;
  }

  // Element 2: the header picture, when gStImgCabe is "S".
  static void AddHeaderPicture(TReport& r, TReportPage& page) {
    TBand& b = page.AddBand(TBandKind::PageHeader, QStringLiteral("BandCabecera"), 0);
    b.canShrink = true;
    AddOwnSizePicture(b, QStringLiteral("PicCabecera"), QStringLiteral("CdsCabPie"), QStringLiteral("RUT_CABE"));
    // The lambdas may keep this pointer: the report holds the page and band they hang on, and it
    // stays at the same heap address when its unique_ptr is moved into the catalogue.
    TReport* rp = &r;
    b.PrintIf = [rp] { return VariableIsS(*rp, QStringLiteral("gStImgCabe")); };
    b.BeforePrint = [rp](TBand& band) { AlignBy(*rp, band, QStringLiteral("PicCabecera"), QStringLiteral("gStAliImen")); };
  }

  // Element 3: the logo of the document table, when gStImpLogo is "S"; the
  // band shrinks to nothing when it is not printed.
  static void AddLogo(TReport& r, TBand& band) {
    band.canShrink = true;
    auto& logo = AddOwnSizePicture(band, QStringLiteral("PicLogo"), QStringLiteral("CdsCuerpoRpt"), QStringLiteral("RUT_LOGO"));
    TReport* rp = &r;
    logo.PrintIf = [rp] { return VariableIsS(*rp, QStringLiteral("gStImpLogo")); };
    // An earlier handler of the band is kept and called after the alignment. A plain assignment to
    // BeforePrint after AddLogo would lose the logo's alignment, so further handlers on such a
    // band have to chain in the same way.
    auto previous = band.BeforePrint;
    band.BeforePrint = [rp, previous](TBand& b) {
      AlignBy(*rp, b, QStringLiteral("PicLogo"), QStringLiteral("gStAliLogo"));
      if (previous) previous(b);
    };
  }

  // Element 5: the body, as wide as the band, growing and continuing on the
  // following pages, its base font size gInTamFuente.
  static TRichView& AddBody(TBand& band, const QString& alias, const QString& field, double y = 0) {
    // The 5 mm are a starting height that canGrow replaces with the text's own. y leaves room for
    // other views above the body on the same band; the layouts here pass none and put the body on
    // a band that is free for it.
    auto& body = band.Add<TRichView>(QStringLiteral("RichCuerpo"), QRectF(0, y, 100, MmToUnits(5)));
    body.fullWidth = true;
    body.dataSetAlias = alias;
    body.dataField = field;
    body.baseFontSizeVariable = QStringLiteral("gInTamFuente");
    body.canGrow = true;
    body.allowSplit = true;
    return body;
  }

  // Element 6: the seal when gStDigiQ0000084 is "S", the footer picture when
  // gStImgPiep is "S"; the footer is as tall as what it prints. Below them,
  // when gStconpagP, the page number within the current document.
  static void AddFooter(TReport& r, TReportPage& page) {
    TBand& b = page.AddBand(TBandKind::PageFooter, QStringLiteral("PageFooter1"), 0);
    b.canShrink = true;
    TReport* rp = &r;
    auto& seal = AddSeal(b, QStringLiteral("MemoSello"), 0, 0, TSealSize::Page);
    seal.PrintIf = [rp] { return VariableIsS(*rp, QStringLiteral("gStDigiQ0000084")); };
    auto& pie = AddOwnSizePicture(b, QStringLiteral("PicPie"), QStringLiteral("CdsCabPie"), QStringLiteral("RUT_PIEP"));
    pie.PrintIf = [rp] { return VariableIsS(*rp, QStringLiteral("gStImgPiep")); };
    b.BeforePrint = [rp](TBand& band) { AlignBy(*rp, band, QStringLiteral("PicPie"), QStringLiteral("gStAliImpi")); };

    // The number has a child band of its own, so it stands below the picture whatever height that
    // took, and can be switched off without touching the seal or the picture.
    TBand& number = b.AddChild(QStringLiteral("BandPaginaPie"), MmToUnits(5));
    number.printIfVariable = QStringLiteral("gStconpagP");
    // [GroupPage#] depends on the group header's resetGroupPageCounter. For two contracts of 3 and
    // 2 pages it gives 1, 2, 3, 1, 2, where [Page#] in the page header gives 1 to 5.
    auto& m = AddText(number, QStringLiteral("MemoPaginaPie"), QRectF(0, 0, 100, MmToUnits(5)), QStringLiteral("[GroupPage#]"),
                      8, false);
    m.fullWidth = true;
    m.alignment = Qt::AlignRight | Qt::AlignTop;
  }

  // Element 7: the watermark picture behind every page.
  static void AddWatermark(TReport& r, TReportPage& page) {
    TBand& b = page.AddBand(TBandKind::Overlay, QStringLiteral("Overlay1"), 0);
    b.canGrow = false;
    auto& mark = b.Add<TPictureView>(QStringLiteral("PicMarcaAgua"), QRectF(0, 0, 0, 0));
    mark.fileVariable = QStringLiteral("gStMarcAgua");
    mark.mode = TPictureMode::Fit;
    mark.center = true;
    TReportPage* pp = &page;
    TReport* rp = &r;
    mark.PrintIf = [rp] { return !VariableText(*rp, QStringLiteral("gStMarcAgua")).trimmed().isEmpty(); };
    // Sized when it prints because AjustarMargenes can change the page's margins after the layout
    // is built; a rectangle computed at build time would keep the old printable area.
    b.BeforePrint = [pp](TBand& band) {
      band.FindView(QStringLiteral("PicMarcaAgua"))->rect = QRectF(0, 0, pp->PrintableWidth(), pp->PrintableHeight());
    };
  }

  // A group header whose group is one contract's document.
  static TBand& AddContractGroup(TReportPage& page, const SClientDataSet* walked) {
    TBand& g = page.AddBand(TBandKind::GroupHeader, QStringLiteral("GroupHeader1"), 0);
    g.canShrink = true;
    g.startNewPage = true;
    g.resetGroupPageCounter = true;
    // walked has to be the dataset that the page's master band walks: QryNmRpcon for the contract
    // layouts, CdsCuepoRpt2 for the notices. With another one the key would not change from row to
    // row and several documents would run together as one group.
    g.ConditionFn = [walked] { return LlaveContrato(FieldValue(walked, "COD_EMPL"), FieldValue(walked, "NRO_CONT")); };
    return g;
  }

  // A group header whose group is one employee.
  static TBand& AddEmployeeGroup(TReportPage& page, const SClientDataSet* walked) {
    TBand& g = page.AddBand(TBandKind::GroupHeader, QStringLiteral("GroupHeader1"), 0);
    g.canShrink = true;
    g.startNewPage = true;
    g.resetGroupPageCounter = true;
    // The null contract number makes the key depend on the employee alone. The master bands used
    // with this group start a page per contract, yet the group's page count runs on: an employee
    // with two contracts of 2 pages each gets pages 1 to 4.
    g.ConditionFn = [walked] { return LlaveContrato(FieldValue(walked, "COD_EMPL"), Variant()); };
    return g;
  }

  // newPageEachRow is false where the group is one contract, because the group header already
  // starts the page, and true where the group is an employee, whose further contracts would
  // otherwise follow on the same page.
  static TBand& AddMaster(TReportPage& page, const QString& alias, bool newPageEachRow) {
    TBand& m = page.AddBand(TBandKind::MasterData, QStringLiteral("MasterData1"), 0);
    m.dataSetAlias = alias;
    m.startNewPage = newPageEachRow;
    m.canShrink = true;
    return m;
  }

  // Elements 1, 2, 6 and 7 on a page.
  static void AddCommonFrame(TReport& r, TReportPage& page) {
    AddPageNumberHeader(page);
    AddHeaderPicture(r, page);
    AddWatermark(r, page);
    AddFooter(r, page);
  }

  // The three centred bold lines of a certificate.
  void AddCertificateLines(TBand& band, bool toAddressee) {
    const double h = MmToUnits(5.5);
    for (int i = 0; i < 3; ++i) {
      auto& m = AddValue(band, QStringLiteral("MemoCertifica%1").arg(i + 1), QRectF(0, MmToUnits(2) + i * h, 100, h), 10, true);
      m.fullWidth = true;
      m.alignment = Qt::AlignHCenter | Qt::AlignTop;
    }
    TDtmNmRpcon* dm = &mDm;
    // Takes the report from mCurrent, so a layout has to set that before it calls this method.
    TReport* rp = mCurrent;
    auto previous = band.BeforePrint;
    band.BeforePrint = [dm, rp, toAddressee, previous](TBand& b) {
      if (previous) previous(b);
      const SClientDataSet* empresa = dm->QryGnEmpre;
      // A null NIT leaves the fixed parts of the second line, "NIT. " and " - ", with nothing
      // between them.
      const Variant nit = FieldValue(empresa, "NIT_EMPR");
      Memo(b, QStringLiteral("MemoCertifica1")).text = Trimmed(empresa, "NOM_EMPR");
      Memo(b, QStringLiteral("MemoCertifica2")).text =
          QStringLiteral("NIT. ") + (VarIsEmptyOrNull(nit) ? QString() : FormatGeneral(VarToDouble(nit))) +
          QStringLiteral(" - ") + Trimmed(empresa, "DIG_VERI");
      Memo(b, QStringLiteral("MemoCertifica3")).text =
          toAddressee ? QStringLiteral("CERTIFICA A ") + VariableText(*rp, QStringLiteral("gStDestinatario")) + QStringLiteral(" QUE:")
                      : QStringLiteral("CERTIFICA A QUIEN INTERESE");
    };
    // Set after the views are added because the band may come from AddMaster, which lets it
    // shrink. The height is 2 mm above, three lines of 5.5 mm and 4 mm below, 22.5 mm in all.
    band.canShrink = false;
    band.height = MmToUnits(2) + 3 * h + MmToUnits(4);
  }

  // ---- the layouts ----

  std::unique_ptr<TReport> General() {
    auto r = NewReport(TReportId::General);
    mCurrent = r.get();
    TReportPage& page = NewPage(*r, QStringLiteral("Page1"), MarginFamily(mDm, TReportId::General));
    AddPageNumberHeader(page);
    AddHeaderPicture(*r, page);
    // The logo is on a page header here, so it repeats on every page of a document. The other
    // layouts that carry one put it on the group header, at the start of the document.
    TBand& logo = page.AddBand(TBandKind::PageHeader, QStringLiteral("BandLogo"), 0);
    AddLogo(*r, logo);
    AddWatermark(*r, page);
    AddFooter(*r, page);
    // An empty group per contract: each document starts a page and counts its own pages.
    AddContractGroup(page, mDm.QryNmRpcon);
    TBand& master = AddMaster(page, QStringLiteral("QryNmRpcon"), false);
    AddBody(master, QStringLiteral("CdsCuerpoRpt"), QStringLiteral("CUE_REPT"));
    return r;
  }

  std::unique_ptr<TReport> GnralSinLogo() {
    auto r = NewReport(TReportId::GnralSinLogo);
    mCurrent = r.get();
    TReportPage& page = NewPage(*r, QStringLiteral("Page1"), MarginFamily(mDm, TReportId::GnralSinLogo));
    AddCommonFrame(*r, page);
    AddEmployeeGroup(page, mDm.QryNmRpcon);
    TBand& master = AddMaster(page, QStringLiteral("QryNmRpcon"), true);
    AddBody(master, QStringLiteral("CdsCuerpoRpt"), QStringLiteral("CUE_REPT"));
    return r;
  }

  std::unique_ptr<TReport> Certificacion(bool toAddressee) {
    const TReportId id = toAddressee ? TReportId::CertificacionDest : TReportId::Certificacion;
    auto r = NewReport(id);
    mCurrent = r.get();
    TReportPage& page = NewPage(*r, QStringLiteral("Page1"), MarginFamily(mDm, id));
    AddCommonFrame(*r, page);
    TBand& group = AddEmployeeGroup(page, mDm.QryNmRpcon);
    AddLogo(*r, group);
    TBand& master = AddMaster(page, QStringLiteral("QryNmRpcon"), true);
    // The addressed certificate has its three lines under the logo on the employee's group, so
    // they print once per employee. The plain one has them on the master band, once per contract.
    if (toAddressee) {
      AddCertificateLines(group.AddChild(QStringLiteral("BandCertifica")), true);
      AddBody(master, QStringLiteral("CdsCuerpoRpt"), QStringLiteral("CUE_REPT"));
    } else {
      AddCertificateLines(master, false);
      // The body needs a child band here: the master's height is taken up by the certificate
      // lines, and a body at y = 0 on it would print over them.
      AddBody(master.AddChild(QStringLiteral("BandCuerpo")), QStringLiteral("CdsCuerpoRpt"), QStringLiteral("CUE_REPT"));
    }
    return r;
  }

  std::unique_ptr<TReport> ItemsImplementos() {
    auto r = NewReport(TReportId::ItemsImplementos);
    mCurrent = r.get();
    TReportPage& page = NewPage(*r, QStringLiteral("Page1"), MarginFamily(mDm, TReportId::ItemsImplementos));
    AddCommonFrame(*r, page);
    TBand& group = AddEmployeeGroup(page, mDm.QryNmRpcon);
    AddLogo(*r, group);

    // The item table: a header row on the contract's band, one row per item.
    TBand& master = AddMaster(page, QStringLiteral("QryNmRpcon"), true);
    // Undoes AddMaster's shrinking so the heading row keeps its size: 3 mm of space, then the 6 mm
    // cells that Build places at y = 3.
    master.canShrink = false;
    master.height = MmToUnits(9);
    TBand& items = page.AddBand(TBandKind::DetailData, QStringLiteral("DetailData1"), MmToUnits(6));
    items.dataSetAlias = QStringLiteral("QryNmDpacn");
    items.canShrink = false;
    // A helper that may go out of scope after Build, since the handlers it leaves on the bands
    // copy its three pointers and do not refer to the table.
    TPageLayoutTable table{&page, mDm.QryNmPacnt, mDm.QryNmDpacn};
    table.Build(master, true);
    table.Build(items, false);

    // The signature line (gStFirma, which no handler answers), then the body.
    TBand& tail = page.AddBand(TBandKind::DetailData, QStringLiteral("DetailData2"), MmToUnits(8));
    auto& firma = AddText(tail, QStringLiteral("MemoFirma"), QRectF(0, MmToUnits(2), 100, MmToUnits(5)),
                          QStringLiteral("[gStFirma]"), 8, false);
    firma.fullWidth = true;
    AddBody(tail.AddChild(QStringLiteral("BandCuerpo")), QStringLiteral("CdsCuerpoRpt"), QStringLiteral("CUE_REPT"));
    return r;
  }

  // Four framed cells across the page; the header row or an item row by the
  // template's kind ("Q" items and documents, "D" issued clothing).
  struct TPageLayoutTable {
    const TReportPage* page;
    const SClientDataSet* plantilla;
    const SClientDataSet* items;

    // Parts of the printable width, which have to add up to 1 for the row to end at the right
    // margin. At 195.9 mm the columns are about 29.4, 88.2, 39.2 and 39.2 mm wide.
    static constexpr double kShares[4] = {0.15, 0.45, 0.2, 0.2};

    // Adds the four cells once and leaves their widths and texts to BeforePrint, because the
    // printable width can change after the build and the texts belong to the row being printed.
    void Build(TBand& band, bool header) const {
      for (int c = 0; c < 4; ++c) {
        auto& cell = AddValue(band, QStringLiteral("MemoItem%1").arg(c + 1), QRectF(0, header ? MmToUnits(3) : 0, 10, MmToUnits(6)), 8,
                              header);
        cell.frame = TFrame::All(1);
        cell.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        cell.wordWrap = true;
        cell.canGrow = true;
        // When one item's text wraps and its cell grows, the other three follow the band's height,
        // so the row's frames end on one line.
        cell.stretchToBand = true;
      }
      const TReportPage* pg = page;
      const SClientDataSet* tpl = plantilla;
      const SClientDataSet* rows = items;
      band.BeforePrint = [pg, tpl, rows, header](TBand& b) {
        const double w = pg->PrintableWidth();
        double x = 0;
        // Exactly "D" selects the clothing columns; any other kind, an empty one included, gets
        // the item and document columns. Each choice below fills exactly four texts, which the
        // loop over the cells relies on.
        const bool dotacion = Trimmed(tpl, "TIP_REPO") == QLatin1String("D");
        QStringList texts;
        if (header)
          texts = dotacion ? QStringList{QString(), QStringLiteral("CONCEPTO"), QStringLiteral("CANTIDAD"), QStringLiteral("TALLA")}
                           : QStringList{QStringLiteral("ITEMS"), QStringLiteral("DOCUMENTOS"), QStringLiteral("CUMPLIMIENTO"),
                                         QStringLiteral("OBSERVACION")};
        else
          texts = dotacion ? QStringList{QString(), FieldText(rows, "NOM_ITEM"), FieldText(rows, "DET_ALL1"), FieldText(rows, "DET_ALL2")}
                           : QStringList{FieldText(rows, "COD_ITEM"), FieldText(rows, "NOM_ITEM"), QString(), QString()};
        for (int c = 0; c < 4; ++c) {
          TMemoView& cell = Memo(b, QStringLiteral("MemoItem%1").arg(c + 1));
          // QRectF::setLeft moves the left edge and keeps the right one, which changes the width,
          // so setWidth has to come after it. x then moves on by the same width and the cells join
          // without gaps.
          cell.rect.setLeft(x);
          cell.rect.setWidth(w * kShares[c]);
          cell.text = texts.at(c).trimmed();
          x += w * kShares[c];
        }
      };
    }
  };

  std::unique_ptr<TReport> Vencimiento() {
    auto r = NewReport(TReportId::Vencimiento);
    mCurrent = r.get();
    for (int n = 1; n <= 9; ++n) {
      TReportPage& page = NewPage(*r, QStringLiteral("Page%1").arg(n), MarginFamily(mDm, TReportId::Vencimiento));
      // Page1 has no switch, while the further designs each have their own, answered by
      // frxRptVencimientoGetValue. Page3, for instance, prints by gBoPage3 and takes its text from
      // CUE_REPT3.
      if (n > 1) page.printIfVariable = QStringLiteral("gBoPage%1").arg(n);
      AddCommonFrame(*r, page);
      // Every notice is a letter to one employee: on each page design, each
      // contract's notice starts a sheet of its own, never sharing it with
      // another employee's.
      TBand& group = AddContractGroup(page, mDm.CdsCuepoRpt2);
      AddLogo(*r, group);
      TBand& master = AddMaster(page, QStringLiteral("CdsCuepoRpt2"), false);
      AddBody(master, QStringLiteral("CdsCuepoRpt2"), QStringLiteral("CUE_REPT%1").arg(n));
    }
    return r;
  }

  std::unique_ptr<TReport> Contrato2();
  std::unique_ptr<TReport> FchIngreso();

 private:
  // The catalogue is still under construction while the builder runs, so its methods are not
  // called here; FchIngreso keeps its address for a handler that runs at print time.
  TReportCatalogue& mCat;
  TDtmNmRpcon& mDm;
  TReportCatalogue::Impl& mImpl;
  // The report being built, set by each layout right after NewReport. AddCertificateLines takes it
  // from here for its handler, which asks the report for the addressee.
  TReport* mCurrent = nullptr;
};

}  // namespace

namespace {

// ---- The contract report ----------------------------------------------------------

// One boxed row of the contract summary: a frame across the page split by a
// line at half the width, a label above its value on each side.
struct TSummaryRow {
  static constexpr double kLabelHeight = 15;  // units
  static constexpr double kValueHeight = 16;
  // 15 + 16 + 2 = 33 units. A label starts 1 unit below the top edge, its value starts at 16 and
  // ends at 32, which leaves 1 unit above the bottom edge.
  static constexpr double kRowHeight = kLabelHeight + kValueHeight + 2;
};

// Adds the views of one row; LayOutRow has to place them from the band's BeforePrint, as the 10
// unit widths here are placeholders. With leftLabel false no left label is made and the left value
// moves up to the top, for the rows whose left half is rich text. The same band is returned, so
// the call can wrap an AddChild.
TBand& AddSummaryRow(TBand& band, bool grows, bool leftLabel, const QString& rightLabel) {
  band.height = TSummaryRow::kRowHeight;
  band.canGrow = grows;
  auto& box = band.Add<TMemoView>(QStringLiteral("MemoCaja"), QRectF(0, 0, 100, TSummaryRow::kRowHeight));
  box.fullWidth = true;
  box.expandExpressions = false;
  box.frame = TFrame::All(1);
  // The box and the divider follow the band when a long value makes it grow, so the frame still
  // closes around the text.
  box.stretchToBand = true;
  auto& divider = band.Add<TLineView>(QStringLiteral("LineDivision"), QRectF(0, 0, 0, TSummaryRow::kRowHeight));
  divider.stretchToBand = true;
  const double valueTop = leftLabel ? TSummaryRow::kLabelHeight : 0;
  if (leftLabel) AddValue(band, QStringLiteral("MemoEtiquetaIzq"), QRectF(10, 1, 10, TSummaryRow::kLabelHeight), 8, true);
  auto& left = AddValue(band, QStringLiteral("MemoValorIzq"), QRectF(10, valueTop + 1, 10, TSummaryRow::kValueHeight), 8, false);
  left.canGrow = grows;
  AddText(band, QStringLiteral("MemoEtiquetaDer"), QRectF(10, 1, 10, TSummaryRow::kLabelHeight), rightLabel, 8, true)
      .expandExpressions = false;
  auto& right = AddValue(band, QStringLiteral("MemoValorDer"), QRectF(10, TSummaryRow::kLabelHeight + 1, 10, TSummaryRow::kValueHeight), 8,
                         false);
  right.canGrow = grows;
  return band;
}

// Places a row's views for the page's width: each column half the width
// less 20 units, the left one 10 units in, the right one 10 units past the
// dividing line.
void LayOutRow(TBand& band, double width) {
  // For a width of 740 units, half is 370 and a column 350: the left one runs from 10 to 360, the
  // right one from 380 to 730. The band must hold a MemoCaja, whose height the divider takes.
  const double half = width / 2;
  const double column = half - 20;
  const TView* box = band.FindView(QStringLiteral("MemoCaja"));
  if (TView* d = band.FindView(QStringLiteral("LineDivision"))) d->rect = QRectF(half, 0, 0, box->rect.height());
  // The end of a view's name decides its column: "Izq" left, "Der" right. A view added to a row
  // has to follow this to be placed; names with neither ending, such as MemoCaja or LineFila6,
  // keep their position.
  for (const auto& v : band.views) {
    if (v->name.endsWith(QLatin1String("Izq"))) {
      v->rect.moveLeft(10);
      v->rect.setWidth(column);
    } else if (v->name.endsWith(QLatin1String("Der"))) {
      v->rect.moveLeft(half + 10);
      v->rect.setWidth(column);
    }
  }
}

}  // namespace

// Below the title everything hangs on the master band as one chain of child bands: rows 1 to 7,
// the rule, then the body. Each starts where the one before it ended, however far that grew or
// shrank, so a new row has to be linked into the chain. The handlers fill the values from the rows
// current when the band prints.
std::unique_ptr<TReport> TLayoutBuilder::Contrato2() {
  auto r = NewReport(TReportId::Contrato2);
  mCurrent = r.get();
  TReport* rp = r.get();
  TDtmNmRpcon* dm = &mDm;
  TReportPage& page = NewPage(*r, QStringLiteral("Page1"), MarginFamily(mDm, TReportId::Contrato2));
  TReportPage* pg = &page;
  AddCommonFrame(*r, page);

  // The contract's group: the logo, then the title attached to it. The
  // logo band shrinks away without a logo; the title prints either way.
  TBand& group = AddContractGroup(page, mDm.QryNmRpcon);
  AddLogo(*r, group);
  TBand& title = group.AddChild(QStringLiteral("BandTitulo"), 22);
  title.canShrink = false;
  auto& t = AddText(title, QStringLiteral("MemoTitulo"), QRectF(10, 3, 100, 16), QStringLiteral("[gStTipCont]"), 10, true);
  t.alignment = Qt::AlignHCenter | Qt::AlignTop;
  // The title starts 10 units in, so taking 20 off the printable width leaves the same space at
  // the right and centres the text on the page.
  title.BeforePrint = [pg](TBand& b) { b.FindView(QStringLiteral("MemoTitulo"))->rect.setWidth(pg->PrintableWidth() - 20); };

  // The summary, seven boxed rows, on the contract's band.
  TBand& row1 = AddMaster(page, QStringLiteral("QryNmRpcon"), false);
  // AddMaster lets the band shrink; a boxed row has to keep its height even when its values are
  // empty.
  row1.canShrink = false;
  AddSummaryRow(row1, true, true, QStringLiteral("DOMICILIO"));
  row1.BeforePrint = [dm, pg](TBand& b) {
    LayOutRow(b, pg->PrintableWidth());
    Memo(b, QStringLiteral("MemoEtiquetaIzq")).text = QStringLiteral("NOMBRE DEL EMPLEADOR:");
    Memo(b, QStringLiteral("MemoValorIzq")).text = FieldText(dm->QryGnEmpre, "NOM_EMPR").trimmed();
    Memo(b, QStringLiteral("MemoValorDer")).text = FieldText(dm->QryGnEmpre, "DIR_EMPR").trimmed();
  };

  TBand& row2 = AddSummaryRow(row1.AddChild(QStringLiteral("BandFila2")), true, true, QStringLiteral("DOCUMENTO DE IDENTIDAD"));
  row2.BeforePrint = [dm, pg](TBand& b) {
    LayOutRow(b, pg->PrintableWidth());
    const SClientDataSet* c = dm->QryNmRpcon;
    Memo(b, QStringLiteral("MemoEtiquetaIzq")).text = QStringLiteral("NOMBRE DEL TRABAJADOR");
    Memo(b, QStringLiteral("MemoValorIzq")).text = Trimmed(c, "NOM_EMPL") + QLatin1Char(' ') + Trimmed(c, "APE_EMPL");
    Memo(b, QStringLiteral("MemoValorDer")).text =
        DocumentoIdentidad(FieldText(c, "TIP_DOCU"), FieldValue(c, "COD_EMPL"), FieldText(dm->QryExpe, "NOM_MPIO"));
  };

  TBand& row3 = AddSummaryRow(row2.AddChild(QStringLiteral("BandFila3")), true, true, QStringLiteral("NACIONALIDAD"));
  row3.BeforePrint = [dm, pg](TBand& b) {
    LayOutRow(b, pg->PrintableWidth());
    const SClientDataSet* c = dm->QryNmRpcon;
    Memo(b, QStringLiteral("MemoEtiquetaIzq")).text = QStringLiteral("LUGAR, FECHA DE NACIMIENTO");
    Memo(b, QStringLiteral("MemoValorIzq")).text =
        Trimmed(dm->QryNaci, "NOM_MPIO") + QStringLiteral(", ") + FechaLargaValor(FieldValue(c, "FEC_NACI"));
    Memo(b, QStringLiteral("MemoValorDer")).text = TextoNacionalidad(FieldText(c, "NAC_IONA"));
  };

  TBand& row4 = AddSummaryRow(row3.AddChild(QStringLiteral("BandFila4")), false, true, QStringLiteral("CARGO"));
  row4.BeforePrint = [dm, rp, pg](TBand& b) {
    LayOutRow(b, pg->PrintableWidth());
    const SClientDataSet* c = dm->QryNmRpcon;
    Memo(b, QStringLiteral("MemoEtiquetaIzq")).text = QStringLiteral("DOMICILIO Y TELÉFONO DEL TRABAJADOR");
    Memo(b, QStringLiteral("MemoValorIzq")).text = Trimmed(c, "DIR_RESI") + QStringLiteral(" - ") + FieldText(c, "TEL_RESI");
    // Asked for as a variable and not read from the field, because the handler passes NOM_CARG
    // through NombreCargo together with the Q0000084 flag.
    Memo(b, QStringLiteral("MemoValorDer")).text = VariableText(*rp, QStringLiteral("gStNomCarg"));
  };

  // Rows 5 and 6 carry their left half as rich text: a bold label and a variable.
  auto richLeft = [](TBand& b, const char* labelRtf, const char* variable) {
    // The name ends in "Izq" so that LayOutRow gives the view the left column. It runs from 4 to
    // 31 units inside the 33 unit box and, as this row does not grow, it may neither grow nor
    // split.
    auto& rich = b.Add<TRichView>(QStringLiteral("RichIzq"), QRectF(10, 4, 10, TSummaryRow::kRowHeight - 6));
    rich.content = LabelledRichText(labelRtf, variable);
    rich.expandVariables = true;
    rich.canGrow = false;
    rich.allowSplit = false;
  };
  TBand& row5 = AddSummaryRow(row4.AddChild(QStringLiteral("BandFila5")), false, false, QStringLiteral("PERIODO DE PAGO"));
  richLeft(row5, "SALARIO:", "  [gStSalario]");
  row5.BeforePrint = [dm, pg](TBand& b) {
    LayOutRow(b, pg->PrintableWidth());
    // AddSummaryRow puts a left value on each row. Here the rich text takes that place, so the
    // value is kept empty.
    Memo(b, QStringLiteral("MemoValorIzq")).text.clear();
    Memo(b, QStringLiteral("MemoValorDer")).text = FieldText(dm->QryNmPares, "NOM_PARE");
  };

  // Row 6 and the rule after it print by the duration rule; the band shrinks
  // to nothing otherwise, so row 7 still follows.
  TBand& row6 = AddSummaryRow(row5.AddChild(QStringLiteral("BandFila6")), false, false, QStringLiteral("FECHA DE TERMINACION"));
  richLeft(row6, "DURACI\\'d3N:", " [gStDuracion]");
  // The rule lies 3 units below the box, at 36, so the band's height is raised to 39 to hold both.
  auto& rule6 = row6.Add<TLineView>(QStringLiteral("LineFila6"), QRectF(0, TSummaryRow::kRowHeight + 3, 100, 0));
  rule6.fullWidth = true;
  row6.height = TSummaryRow::kRowHeight + 6;
  row6.canShrink = true;
  // The band is now 6 units taller than the box. Stretched to it, the frame and the divider would
  // run down over the rule.
  row6.FindView(QStringLiteral("MemoCaja"))->stretchToBand = false;
  row6.FindView(QStringLiteral("LineDivision"))->stretchToBand = false;
  // Evaluated at each print, because contract type and flag belong to the current contract. The
  // handler below holds a copy of this lambda, so the local may go out of scope.
  auto rowSixPrints = [dm, rp] {
    const SClientDataSet* c = dm->QryNmRpcon;
    return ImprimeFilaDuracion(FieldText(c, "TIP_CONT"), FieldText(c, "TIP_CNFJ"), VariableText(*rp, QStringLiteral("gStDigiFlag")));
  };
  row6.BeforePrint = [dm, pg, rowSixPrints](TBand& b) {
    LayOutRow(b, pg->PrintableWidth());
    const bool prints = rowSixPrints();
    // Sets the views visible as well as hidden: the same band serves the next contract, and a row
    // hidden for one would otherwise stay hidden for the rest.
    for (const auto& v : b.views) v->visible = prints;
    Memo(b, QStringLiteral("MemoValorIzq")).text.clear();
    Memo(b, QStringLiteral("MemoValorDer")).text = FechaTerminacion(FieldValue(dm->QryNmRpcon, "FEC_VENC"));
  };

  // Row 7: the user company is hidden when flag Q0000084 is "N".
  TBand& row7 = AddSummaryRow(row6.AddChild(QStringLiteral("BandFila7")), false, true, QStringLiteral("FECHA DE INICIO"));
  row7.BeforePrint = [dm, pg](TBand& b) {
    LayOutRow(b, pg->PrintableWidth());
    // Only the exact value "N" hides the user company; an empty flag shows it. Visibility is set
    // in both directions so nothing carries over from the contract before.
    const bool hideUser = dm->gStDigiQ0000084 == QLatin1String("N");
    Memo(b, QStringLiteral("MemoEtiquetaIzq")).text = QStringLiteral("EMPRESA USUARIA");
    Memo(b, QStringLiteral("MemoEtiquetaIzq")).visible = !hideUser;
    Memo(b, QStringLiteral("MemoValorIzq")).text = FieldText(dm->QryGnEmpreUsu, "NOM_EMPR");
    Memo(b, QStringLiteral("MemoValorIzq")).visible = !hideUser;
    Memo(b, QStringLiteral("MemoValorDer")).text = FechaLargaValor(FieldValue(dm->QryNmRpcon, "FEC_INGR"));
  };
  TBand& rule7 = row7.AddChild(QStringLiteral("BandLinea7"), MmToUnits(6));
  rule7.canGrow = false;
  auto& line7 = rule7.Add<TLineView>(QStringLiteral("LineFila7"), QRectF(0, MmToUnits(3), 100, 0));
  line7.fullWidth = true;

  // The merged contract text.
  AddBody(rule7.AddChild(QStringLiteral("BandCuerpo")), QStringLiteral("CdsCuerpoRpt"), QStringLiteral("CUE_REPT"));
  return r;
}

namespace {

// ---- The intake sheet ---------------------------------------------------------------

constexpr double kSheetLine = 5;  // height of a label or value, millimetres

TMemoView& SheetLabel(TBand& b, const QString& name, const QString& text, double x, double y, double w) {
  auto& m = AddText(b, name, MmRect(x, y, w, kSheetLine), text, 8, true);
  m.expandExpressions = false;
  m.alignment = Qt::AlignLeft | Qt::AlignVCenter;
  // One line only: a label is 5 mm high and most lines of the sheet follow 6 mm apart, so wrapped
  // text would have no room.
  m.wordWrap = false;
  return m;
}

// A framed value box; expression is the layout's own field expression, or
// empty for a value the layout's code sets.
TMemoView& SheetValue(TBand& b, const QString& name, const QString& expression, double x, double y, double w) {
  auto& m = AddText(b, name, MmRect(x, y, w, kSheetLine), expression, 8, true);
  // A box without an expression gets its text from BeforePrint, and that text must print as it
  // stands even when the data holds a "[".
  m.expandExpressions = !expression.isEmpty();
  m.frame = TFrame::All(1);
  m.alignment = Qt::AlignLeft | Qt::AlignVCenter;
  m.wordWrap = false;
  return m;
}

TMemoView& SheetHeading(TBand& b, const QString& name, const QString& text, double y, double width) {
  auto& m = AddText(b, name, MmRect(0, y, width, kSheetLine), text, 9, true);
  m.expandExpressions = false;
  m.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
  return m;
}

TMemoView& SheetBox(TBand& b, const QString& name, double y, double h, double width) {
  auto& m = b.Add<TMemoView>(name, MmRect(0, y, width, h));
  m.expandExpressions = false;
  m.frame = TFrame::All(1);
  return m;
}

}  // namespace

std::unique_ptr<TReport> TLayoutBuilder::FchIngreso() {
  auto r = NewReport(TReportId::FchIngreso);
  mCurrent = r.get();
  TDtmNmRpcon* dm = &mDm;
  TReportCatalogue* cat = &mCat;
  TReportPage& page = NewPage(*r, QStringLiteral("Page1"), MarginFamily(mDm, TReportId::FchIngreso));
  // 215.9 less two margins of 10 gives 195.9 mm. All positions below are fixed from this number at
  // build time, so a margin changed later would not move them.
  const double W = page.PaperWidthMm() - page.leftMargin - page.rightMargin;  // the sheet keeps its own margins

  // The employee's group: the company band, a box open at the bottom.
  TBand& group = page.AddBand(TBandKind::GroupHeader, QStringLiteral("GroupHeader1"), MmToUnits(26));
  group.canGrow = false;
  group.startNewPage = true;
  group.ConditionFn = [dm] { return LlaveContrato(FieldValue(dm->QryNmRpcon, "COD_EMPL"), Variant()); };
  auto& frame = group.Add<TMemoView>(QStringLiteral("MemoMarcoEmpresa"), MmRect(0, 0, W, 26));
  frame.expandExpressions = false;
  frame.frame = TFrame{true, true, true, false, 1.0, Qt::black};
  auto& logo = group.Add<TPictureView>(QStringLiteral("PicLogoEmpresa"), MmRect(2, 2.5, 40, 21));
  logo.dataSetAlias = QStringLiteral("QryGnEmpre");
  logo.dataField = QStringLiteral("BMP_REPO");
  logo.mode = TPictureMode::Fit;
  auto& company = AddValue(group, QStringLiteral("MemoEmpresa"), MmRect(44, 4, W - 46, 7), 10, true);
  company.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
  group.Add<TLineView>(QStringLiteral("LineEmpresa"), MmRect(44, 12.5, W - 46, 0));
  SheetLabel(group, QStringLiteral("MemoMaestro"), QStringLiteral("MAESTRO GENERAL DE EMPLEADOS"), 44, 14, W - 46).alignment =
      Qt::AlignHCenter | Qt::AlignVCenter;
  group.BeforePrint = [dm](TBand& b) {
    Memo(b, QStringLiteral("MemoEmpresa")).text = Trimmed(dm->QryGnEmpre, "NOM_EMPR") + QStringLiteral(" - FICHA DE INGRESO");
  };

  // One form block per contract, a page of its own.
  TBand& block = page.AddBand(TBandKind::MasterData, QStringLiteral("MasterData1"), MmToUnits(197));
  block.dataSetAlias = QStringLiteral("QryNmRpcon");
  block.startNewPage = true;
  TBand& b = block;
  // With W = 195.9 the photo starts at 164.9 and, 30 wide, ends 1 mm inside the right edge. The
  // boxes beside it may run to 162.9, which leaves a gap of 2 mm; a wider photo needs this offset
  // changed too.
  const double photoLeft = W - 31;
  const double beside = photoLeft - 2;  // right end of lines 1 to 6

  // 1 to 3
  SheetLabel(b, "LblCedula", QStringLiteral("CÉDULA N°:"), 0, 2, 20);
  // An expression of the form [alias."column"] is resolved through the datasets that NewReport
  // registered, on their current rows. Boxes made with an empty expression are filled by the
  // block's BeforePrint and are found there by name, so the two places have to agree.
  SheetValue(b, "MemoCedula", QStringLiteral("[QryNmRpcon.\"COD_EMPL\"]"), 20, 2, 30);
  SheetLabel(b, "LblExpedida", QStringLiteral("DE"), 52, 2, 6);
  SheetValue(b, "MemoExpedida", QStringLiteral("[QryExpe.\"NOM_MPIO\"]"), 58, 2, 50);
  SheetLabel(b, "LblContrato", QStringLiteral("CONTRATO:"), 110, 2, 20);
  SheetValue(b, "MemoContrato", QStringLiteral("[QryNmRpcon.\"NRO_CONT\"]"), 130, 2, beside - 130);
  SheetLabel(b, "LblNombre", QStringLiteral("APELLIDOS Y NOMBRES:"), 0, 8, 40);
  SheetValue(b, "MemoNomApeEmpl", QString(), 40, 8, beside - 40);
  SheetLabel(b, "LblNacimiento", QStringLiteral("FECHA DE NACIMIENTO:"), 0, 14, 40);
  SheetValue(b, "MemoNacimiento", QStringLiteral("[QryNmRpcon.\"FEC_NACI\"]"), 40, 14, 26);
  SheetLabel(b, "LblCiudadNaci", QStringLiteral("CIUDAD:"), 68, 14, 14);
  SheetValue(b, "MemoCiudadNaci", QStringLiteral("[QryNaci.\"NOM_MPIO\"]"), 82, 14, beside - 82);
  // 4 and 5: the military book
  SheetLabel(b, "LblLibreta", QStringLiteral("LIBRETA MILITAR"), 0, 20, 40);
  SheetLabel(b, "LblClase", QStringLiteral("CLASE:"), 0, 26, 12);
  SheetValue(b, "MemoClase", QStringLiteral("[QryDatad.\"DtfClaLmil\"]"), 12, 26, 30);
  SheetLabel(b, "LblDistrito", QStringLiteral("DM:"), 44, 26, 8);
  SheetValue(b, "MemoDistrito", QStringLiteral("[QryDatad.\"DIS_LMIL\"]"), 52, 26, 16);
  SheetLabel(b, "LblNumLibreta", QStringLiteral("NUMERO:"), 70, 26, 15);
  SheetValue(b, "MemoNumLibreta", QStringLiteral("[QryDatad.\"NUM_LMIL\"]"), 85, 26, beside - 85);
  // 6: the documents, one line each
  auto docColumn = [&b](const char* name, double x, double w, bool framed) -> TMemoView& {
    TMemoView& m = framed ? SheetValue(b, name, QString(), x, 32, w) : SheetLabel(b, name, QString(), x, 32, w);
    // Each column is one memo with a line per document. Top alignment and no wrapping keep the nth
    // line of all four columns level, also when they grow together.
    m.canGrow = true;
    m.wordWrap = false;
    m.alignment = Qt::AlignLeft | Qt::AlignTop;
    return m;
  };
  docColumn("MemoDocNombre", 0, 44, false);
  docColumn("MemoDocNumero", 44, 40, true);
  docColumn("MemoDocVence", 86, 22, false);
  docColumn("MemoDocFecha", 108, 30, true);
  // The photo at the right of lines 1 to 6.
  auto& photo = b.Add<TPictureView>(QStringLiteral("PicFoto"), MmRect(photoLeft, 2, 30, 33));
  photo.dataSetAlias = QStringLiteral("QryBiFoemp");
  photo.dataField = QStringLiteral("FOT_EMPL");
  photo.mode = TPictureMode::Fit;
  photo.frame = TFrame::All(1);
  // 7 to 12
  SheetLabel(b, "LblGenero", QStringLiteral("GENERO:"), 0, 39, 16);
  SheetValue(b, "MemoGenero", QStringLiteral("[QryDatad.\"DtfSexEmpl\"]"), 16, 39, 34);
  SheetLabel(b, "LblRh", QStringLiteral("R.H. :"), 54, 39, 12);
  SheetValue(b, "MemoRh", QStringLiteral("[QryDatad.\"GRU_SANG\"]"), 66, 39, 16);
  SheetLabel(b, "LblFactor", QStringLiteral("FACTOR :"), 86, 39, 16);
  SheetValue(b, "MemoFactor", QStringLiteral("[QryDatad.\"DtfFacSang\"]"), 102, 39, 30);
  SheetLabel(b, "LblCivil", QStringLiteral("ESTADO CIVIL:"), 0, 45, 24);
  SheetValue(b, "MemoCivil", QStringLiteral("[QryDatad.\"DtfEstCivi\"]"), 24, 45, 30);
  SheetLabel(b, "LblEstatura", QStringLiteral("ESTATURA:"), 58, 45, 18);
  SheetValue(b, "MemoEstatura", QStringLiteral("[QryDatad.\"EST_EMPL\"] MTS"), 76, 45, 24);
  SheetLabel(b, "LblPeso", QStringLiteral("PESO:"), 104, 45, 12);
  SheetValue(b, "MemoPeso", QStringLiteral("[QryDatad.\"EST_PESO\"] KG"), 116, 45, 24);
  SheetLabel(b, "LblPersonas", QStringLiteral("PERSONAS A CARGO:"), 0, 51, 35);
  SheetValue(b, "MemoPersonas", QStringLiteral("[QryDatad.\"PER_CARG\"]"), 35, 51, 13);
  SheetLabel(b, "LblAtep", QStringLiteral("ATEP:"), 52, 51, 12);
  SheetValue(b, "MemoAtep", QStringLiteral("[QryDatad.\"TAR_ATEP\"] %"), 64, 51, 20);
  SheetLabel(b, "LblResidencia", QStringLiteral("RESIDENCIA:"), 0, 57, 22);
  SheetValue(b, "MemoResidencia", QStringLiteral("[QryNmRpcon.\"DIR_RESI\"]"), 22, 57, 90);
  SheetLabel(b, "LblCiudadResi", QStringLiteral("CIUDAD:"), 114, 57, 14);
  SheetValue(b, "MemoCiudadResi", QStringLiteral("[QryResi.\"NOM_MPIO\"]"), 128, 57, W - 128);
  SheetLabel(b, "LblBarrio", QStringLiteral("BARRIO:"), 0, 63, 16);
  SheetValue(b, "MemoBarrio", QStringLiteral("[QryDatad.\"BAR_RESI\"]"), 16, 63, 56);
  SheetLabel(b, "LblTelefono", QStringLiteral("TELEFONO:"), 74, 63, 18);
  SheetValue(b, "MemoTelefono", QStringLiteral("[QryDatad.\"TEL_RESI\"]"), 92, 63, 36);
  SheetLabel(b, "LblCelular", QStringLiteral("CELULAR:"), 130, 63, 16);
  SheetValue(b, "MemoCelular", QStringLiteral("[QryDatad.\"TEL_MOVI\"]"), 146, 63, W - 146);
  SheetLabel(b, "LblFormaPago", QStringLiteral("FORMA PAGO:"), 0, 69, 22);
  SheetValue(b, "MemoFormaPago", QStringLiteral("[QryNmPares.\"NOM_PARE\"]"), 22, 69, 62);
  SheetLabel(b, "LblBanco", QStringLiteral("BANCO:"), 86, 69, 13);
  SheetValue(b, "MemoBanco", QString(), 99, 69, 50);
  SheetLabel(b, "LblCuenta", QStringLiteral("N° CUENTA:"), 151, 69, 20);
  SheetValue(b, "MemoCuenta", QString(), 171, 69, W - 171);
  // 13: the employment history
  SheetHeading(b, "LblHistoria", QStringLiteral("HISTORIA LABORAL"), 76, W);
  SheetBox(b, "MemoCajaHistoria", 81, 33, W);
  struct TPair {
    const char* label;
    const char* expression;
  };
  // Filled row by row, left pair then right pair. The position matters: the loop below finds the
  // salary by its indices to give it a money format.
  const TPair history[5][2] = {
      {{"EMPRESA:", "[QryGnEmpre.\"NOM_EMPR\"]"}, {"USUARIA:", "[QryGnEmpreUsu.\"NOM_EMPR\"]"}},
      {{"CLASE NOMINA:", "[QryNmRpcon.\"NOM_TNOM\"]"}, {"CENTRO DE COSTO:", "[QryNmRpcon.\"NOM_CCOS\"]"}},
      {{"VEHICULO:", "[QryNmCdtor.\"VEH_PLAC\"]"}, {"SERVICIO:", "[QryNmCdtor.\"NOM_SERV\"]"}},
      {{"CARGO:", "[QryNmRpcon.\"NOM_CARG\"]"}, {"TIPO CONTRATO:", "[QryNmRpcon.\"DtfTipCont\"]"}},
      {{"FECHA INGRESO:", "[QryNmRpcon.\"FEC_INGR\"]"}, {"SUELDO:", "[QryNmRpcon.\"SUE_BASI\"]"}},
  };
  const double half = W / 2;
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 2; ++col) {
      const double x = col == 0 ? 2 : half + 2;
      // Rows start at 83, 89, 95, 101 and 107 mm; the last ends at 112, inside the box that runs
      // from 81 to 114. A sixth row would need a taller box and everything below it moved down.
      const double y = 83 + row * 6;
      const QString n = QStringLiteral("%1%2").arg(row + 1).arg(col + 1);
      SheetLabel(b, QStringLiteral("LblHistoria") + n, QString::fromUtf8(history[row][col].label), x, y, 33);
      // The label takes 33 mm from x and the value the rest of the half less 4 mm. With W = 195.9
      // a left value runs from 35 to 95.95, and the right half starts its labels at 99.95.
      auto& v = SheetValue(b, QStringLiteral("MemoHistoria") + n, QString::fromUtf8(history[row][col].expression), x + 33, y,
                           half - 37);
      // The last row's right cell is SUELDO; moving that pair in the table means changing these
      // indices as well.
      if (row == 4 && col == 1) v.displayFormat = report::TDisplayFormat::Number(QStringLiteral("$ #,##0"));
    }
  // 14: the funds and the signature
  SheetHeading(b, "LblFondos", QStringLiteral("NOVEDADES DE FONDOS"), 117, W);
  SheetBox(b, "MemoCajaFondos", 122, 30, W);
  const double third = W / 3;
  SheetLabel(b, "LblSalud", QStringLiteral("SALUD:"), 2, 124, 14);
  // The five fund boxes name a variable made of "gSt" and an entity type, which
  // frxRptFchIngresoGetValue answers from the values kept for the contract.
  SheetValue(b, "MemoSalud", QStringLiteral("[gStEPS]"), 16, 124, third - 18);
  SheetLabel(b, "LblPension", QStringLiteral("PENSION:"), third + 2, 124, 17);
  SheetValue(b, "MemoPension", QStringLiteral("[gStAFP]"), third + 19, 124, third - 21);
  SheetLabel(b, "LblArp", QStringLiteral("ARP:"), 2 * third + 2, 124, 10);
  SheetValue(b, "MemoArp", QStringLiteral("[gStARP]"), 2 * third + 12, 124, third - 14);
  SheetLabel(b, "LblCaja", QStringLiteral("CAJA DE COMPENSACIÓN:"), 2, 130, 40);
  SheetValue(b, "MemoCaja", QStringLiteral("[gStCCF]"), 42, 130, half - 44);
  SheetLabel(b, "LblCesantias", QStringLiteral("CESANTÍAS:"), half + 2, 130, 20);
  SheetValue(b, "MemoCesantias", QStringLiteral("[gStAFC]"), half + 22, 130, half - 24);
  SheetLabel(b, "LblFirma", QStringLiteral("FIRMA DEL EMPLEADO"), 2, 141, 40);
  b.Add<TLineView>(QStringLiteral("LineFirma"), MmRect(44, 145, 100, 0));
  SheetLabel(b, "LblCC", QStringLiteral("C.C."), 44, 146, 12);
  // 15: the activation review, filled by hand
  SheetHeading(b, "LblActivacion", QStringLiteral("REVISIÓN PARA ACTIVACIÓN"), 155, W);
  SheetBox(b, "MemoCajaActivacion", 160, 30, W);
  // The two lines divide the 30 mm box, from 160 to 190, into three equal rows for writing.
  b.Add<TLineView>(QStringLiteral("LineActivacion1"), MmRect(0, 170, W, 0));
  b.Add<TLineView>(QStringLiteral("LineActivacion2"), MmRect(0, 180, W, 0));

  // The block's own values, taken once per block (see TBloqueFicha).
  b.BeforePrint = [cat, dm](TBand& band) {
    // A reference into the catalogue's store, which the next contract overwrites. The values are
    // copied into the memos at once, and no pointer to it should be kept.
    const auto& ficha = cat->TomarBloqueFicha();
    Memo(band, QStringLiteral("MemoNomApeEmpl")).text = ficha.nomApeEmpl;
    Memo(band, QStringLiteral("MemoBanco")).text = ficha.banco;
    Memo(band, QStringLiteral("MemoCuenta")).text = ficha.cuenta;
    QStringList names, numbers, vence, dates;
    SClientDataSet* docs = dm->QryBiEmpdo;
    if (docs->Active())
      for (docs->First(); !docs->Eof(); docs->Next()) {
        const int code = docs->FieldByName(QStringLiteral("COD_DOCU"))->AsInteger();
        // Two document codes have a caption; any other gets an empty one. The line is added all
        // the same, since each document must give one entry to each of the four lists for the
        // columns to stay level.
        names << (code == 1010 ? QStringLiteral("LICENCIA DE CONDUCCIÓN:")
                               : code == 2 ? QStringLiteral("PASADO JUDICIAL NUMERO:") : QString());
        numbers << FieldText(docs, "NUM_DOCU");
        vence << QStringLiteral("VENCIMIENTO");
        dates << FieldText(docs, "FEC_VENC");
      }
    const bool any = !names.isEmpty();
    const std::pair<const char*, QStringList*> columns[] = {
        {"MemoDocNombre", &names}, {"MemoDocNumero", &numbers}, {"MemoDocVence", &vence}, {"MemoDocFecha", &dates}};
    for (const auto& [name, lines] : columns) {
      TMemoView& m = Memo(band, QString::fromLatin1(name));
      m.text = lines->join(QLatin1Char('\n'));
      // Without documents, or with the query closed, all four columns are hidden, so no empty
      // frames print. With documents they are shown again after a contract that had none.
      m.visible = any;
    }
  };

  // The footer: the seal, only for the transport companies.
  TBand& footer = page.AddBand(TBandKind::PageFooter, QStringLiteral("PageFooter1"), MmToUnits(SealSizeMm(TSealSize::Sheet).height()));
  footer.canGrow = false;
  TReport* rp = r.get();
  footer.PrintIf = [rp] { return VariableIsS(*rp, QStringLiteral("gStDigiQ0000084")); };
  AddSeal(footer, QStringLiteral("MemoSello"), 0, 0, TSealSize::Sheet);
  return r;
}

// ---- Variables --------------------------------------------------------------------------

namespace {

// The variables every handler answers.
bool CommonValue(const TDtmNmRpcon& dm, const QString& name, QVariant& value) {
  // A name not found here leaves value untouched and returns false, so a handler can try this
  // function first and go on to its own names. The two page number switches are turned into
  // booleans for the bands' printIfVariable.
  if (name == QLatin1String("gStDigiQ0000084")) value = dm.gStDigiQ0000084;
  else if (name == QLatin1String("gInTamFuente")) value = dm.gInTamFuente;
  else if (name == QLatin1String("gStconpagE")) value = report::IsTrueValue(QVariant(dm.gStconpagE));
  else if (name == QLatin1String("gStconpagP")) value = report::IsTrueValue(QVariant(dm.gStconpagP));
  else if (name == QLatin1String("gStMarcAgua")) value = FieldText(dm.CdsCuepoRpt, "RUT_MARC");
  else return false;
  return true;
}

// The template's picture switches and alignments (general, item, expiry and
// contract reports).
bool TemplateValue(const TDtmNmRpcon& dm, const QString& name, QVariant& value) {
  // Pairs each variable with its column of the template row. A further switch or alignment of that
  // row needs just one more pair.
  static const std::pair<const char*, const char*> kFields[] = {
      {"gStImpLogo", "IMP_LOGO"}, {"gStImgCabe", "IMG_CABE"}, {"gStImgPiep", "IMG_PIEP"},
      {"gStAliLogo", "ALI_LOGO"}, {"gStAliImen", "ALI_IMEN"}, {"gStAliImpi", "ALI_IMPI"},
  };
  for (const auto& [variable, field] : kFields)
    if (name == QLatin1String(variable)) {
      // The name counts as answered even when the template query is closed or the column null: the
      // value is then an empty string and the search for the name ends here.
      value = FieldText(dm.QryNmPacnt, field);
      return true;
    }
  return false;
}

}  // namespace

bool TReportCatalogue::frxRptGeneralGetValue(const QString& name, QVariant& value) {
  // Serves the general layout, the one without a logo and both certificates. The shared names come
  // first; the addressee, which the addressed certificate prints, is left for last.
  if (CommonValue(mDm, name, value) || TemplateValue(mDm, name, value)) return true;
  if (name == QLatin1String("gStDestinatario")) {
    value = mDm.gStDestinatario;
    return true;
  }
  return false;
}

bool TReportCatalogue::frxRptItemsImplementosGetValue(const QString& name, QVariant& value) {
  return CommonValue(mDm, name, value) || TemplateValue(mDm, name, value);
}

bool TReportCatalogue::frxRptVencimientoGetValue(const QString& name, QVariant& value) {
  if (CommonValue(mDm, name, value) || TemplateValue(mDm, name, value)) return true;
  // Starts at 2 because the first page design has no switch and prints without asking.
  for (int n = 2; n <= 9; ++n)
    if (name == QStringLiteral("gBoPage%1").arg(n)) {
      value = mDm.gBoPage(n);
      return true;
    }
  return false;
}

bool TReportCatalogue::frxRptContrato2GetValue(const QString& name, QVariant& value) {
  // Runs first for each name. Everything after it belongs to the contract layout alone and is
  // computed anew from the current contract at each request, with nothing kept between contracts.
  if (CommonValue(mDm, name, value) || TemplateValue(mDm, name, value)) return true;
  const SClientDataSet* c = mDm.QryNmRpcon;
  if (name == QLatin1String("gStNomCarg")) {
    value = NombreCargo(FieldText(c, "NOM_CARG"), mDm.gBoDigiQ0000084);
  } else if (name == QLatin1String("gStSalario")) {
    // DES_SALA is a text of the template that is itself run through CuerpoReporte against the
    // current data. The result is trimmed because the rich text fragment already brings the spaces
    // before [gStSalario].
    const QString sala = FieldText(mDm.QryNmPacnt, "DES_SALA");
    value = CuerpoReporte(mDm, sala).trimmed();
  } else if (name == QLatin1String("gStDuracion")) {
    value = DuracionContrato(FieldText(c, "TIP_CONT"), FieldValue(c, "FEC_INGR"), FieldValue(c, "FEC_VENC"));
  } else if (name == QLatin1String("gStTipCont")) {
    value = TituloDocumento(FieldText(mDm.QryNmPacnt, "NOM_TREP"));
  } else if (name == QLatin1String("gStDigiFlag")) {
    // Asked for by the sixth row of the summary as one of the three inputs that decide whether the
    // row prints.
    value = VarToStr(mDm.ObtValDigiFlag(QStringLiteral("Q0000298")));
  } else {
    return false;
  }
  return true;
}

bool TReportCatalogue::frxRptFchIngresoGetValue(const QString& name, QVariant& value) {
  // The template's picture switches are not answered here, since the sheet has its own logo and no
  // header or footer picture.
  if (CommonValue(mDm, name, value)) return true;
  if (name == QLatin1String("gStNomApeEmpl")) {
    value = TomarBloqueFicha().nomApeEmpl;
    return true;
  }
  for (int i = 0; i < 5; ++i)
    if (name == QStringLiteral("gSt") + QLatin1String(kTiposEntidadFondos[i])) {
      // i indexes both kTiposEntidadFondos and fondos, which TomarBloqueFicha fills in the same
      // order. Reordering the types moves names and values together.
      value = TomarBloqueFicha().fondos[size_t(i)];
      return true;
    }
  return false;
}

// Gives the intake sheet's values for the current contract, reading them at the first request and
// repeating them afterwards. It may be called in any order by the block's handler and by the
// variables, as either can be the first to trigger the reading.
const TFichaBloque& TReportCatalogue::TomarBloqueFicha() {
  TFichaBloque& f = mImpl->ficha;
  const SClientDataSet* c = mDm.QryNmRpcon;
  const QString key = LlaveContrato(FieldValue(c, "COD_EMPL"), FieldValue(c, "NRO_CONT"));
  // The loader leaves the bank accounts open for each contract it loads;
  // once a fund name has reopened the query, the block's values are those
  // already taken.
  const TParam* type = mDm.QryNmCuent->Params()->FindParam(QStringLiteral("P_TIP_ENTI"));
  const bool freshlyLoaded = mDm.QryNmCuent->Active() && type && type->AsString() == QLatin1String("BAN");
  // The key alone is not enough: a contract loaded again has the same key but may have new data,
  // and open "BAN" accounts show that. In a normal run the first request finds them, reads the
  // bank and then the funds, which reopen the query for other types; the later requests find the
  // same key and no "BAN", and get the stored values.
  if (f.valid && f.key == key && !freshlyLoaded) return f;
  // Starts from a blank block and sets valid at the very end, so if a query raises an error midway
  // the next request reads everything again and does not return half a block.
  f = TFichaBloque{};
  f.key = key;
  // Surname first, as the sheet's label asks; the contract summary prints the names the other way
  // round.
  f.nomApeEmpl = Trimmed(c, "APE_EMPL") + QLatin1Char(' ') + Trimmed(c, "NOM_EMPL");
  // The bank line first, from the bank accounts; only then do the fund
  // names reopen the query for their own types.
  if (!freshlyLoaded) AbrirCuentas(mDm, QStringLiteral("BAN"));
  // Copied out before the fund names are looked up, since those reopen this same query and its row
  // is then no longer a bank account.
  f.banco = FieldText(mDm.QryNmCuent, "NOM_ENTI");
  f.cuenta = FieldText(mDm.QryNmCuent, "NRO_CUEN");
  for (int i = 0; i < 5; ++i) f.fondos[size_t(i)] = NombreEntidad(mDm, QString::fromLatin1(kTiposEntidadFondos[i]));
  f.valid = true;
  return f;
}

// ---- The catalogue's life ---------------------------------------------------------------

TReportCatalogue::TReportCatalogue(TDtmNmRpcon& dm) : mDm(dm), mImpl(std::make_unique<Impl>()) {
  // Builds all the layouts at once, before any report is asked for. The members dm and mImpl are
  // already set, which the builder needs for the datasets and for storing the adapters.
  TLayoutBuilder builder(*this, dm, *mImpl);
  auto install = [this](TReportId id, std::unique_ptr<TReport> r, bool (TReportCatalogue::*handler)(const QString&, QVariant&)) {
    // The handler is bound to this catalogue's address, so the catalogue must stay where it was
    // built for as long as its reports are used.
    r->OnGetValue = [this, handler](const QString& name, QVariant& value) { return (this->*handler)(name, value); };
    mImpl->reports[size_t(id)] = std::move(r);
  };
  // Each id needs its install here, because Report() dereferences the entry without a check. The
  // pointer to the member function decides which variables a layout can see: one handler serves
  // four layouts, the others one each.
  install(TReportId::Contrato2, builder.Contrato2(), &TReportCatalogue::frxRptContrato2GetValue);
  install(TReportId::General, builder.General(), &TReportCatalogue::frxRptGeneralGetValue);
  install(TReportId::GnralSinLogo, builder.GnralSinLogo(), &TReportCatalogue::frxRptGeneralGetValue);
  install(TReportId::Certificacion, builder.Certificacion(false), &TReportCatalogue::frxRptGeneralGetValue);
  install(TReportId::CertificacionDest, builder.Certificacion(true), &TReportCatalogue::frxRptGeneralGetValue);
  install(TReportId::ItemsImplementos, builder.ItemsImplementos(), &TReportCatalogue::frxRptItemsImplementosGetValue);
  install(TReportId::Vencimiento, builder.Vencimiento(), &TReportCatalogue::frxRptVencimientoGetValue);
  install(TReportId::FchIngreso, builder.FchIngreso(), &TReportCatalogue::frxRptFchIngresoGetValue);
}

// Defined here, where Impl is a complete type, because the unique_ptr that holds it needs that to
// delete it.
TReportCatalogue::~TReportCatalogue() = default;

// Returns the catalogue's own object, the same at each call, so margins or other settings changed
// for one run are still there for the next unless set again.
report::TReport& TReportCatalogue::Report(TReportId id) { return *mImpl->reports[size_t(id)]; }

double TReportCatalogue::AjustarMargen(TReportId id, const QString& pStPage, double pDoLeft, double pDoRight, double pDoTop,
                                       double pDoBottom) {
  const SClientDataSet* t = mDm.QryNmPacnt;
  // The template's four margins come from its current row and are null when it has none. The
  // family's values go along with them, in the order left, right, top, bottom for both groups.
  const double width = report::AjustarMargen(Report(id), pStPage, FieldValue(t, "MAR_IZQU"), FieldValue(t, "MAR_DERE"),
                                             FieldValue(t, "MAR_SUPE"), FieldValue(t, "MAR_INFE"), pDoLeft, pDoRight, pDoTop,
                                             pDoBottom);
  // Holds the result for the page adjusted last. After AjustarMargenes on the expiry notice that
  // is Page9, and for the intake sheet, which has no adjusted pages, the earlier value stays.
  mDm.gExPaperWidth = width;
  return width;
}

void TReportCatalogue::AjustarMargenes(TReportId id) {
  // Read once before the loop, so all nine pages of the expiry notice start from the same values.
  const TMarginFamily m = MarginFamily(mDm, id);
  for (const QString& page : AdjustedPages(id)) AjustarMargen(id, page, m.left, m.right, m.top, m.bottom);
}

namespace {

// Keeps a data module's catalogue as the data module's child, so that it is
// released with it.
class TCatalogueHolder : public QObject {
 public:
  // Passing dm as the parent hands over ownership: Qt deletes the holder, and with it the
  // catalogue and its reports, when the data module is destroyed. It must not be deleted elsewhere
  // while the catalogue is in use.
  explicit TCatalogueHolder(TDtmNmRpcon& dm) : QObject(&dm), catalogue(dm) {
    setObjectName(QStringLiteral("ReportCatalogue"));
  }
  TReportCatalogue catalogue;
};

}  // namespace

TReportCatalogue& Reports(TDtmNmRpcon& dm) {
  // The holder declares no Q_OBJECT, so dynamic_cast finds it among the children where
  // qobject_cast could not be used.
  for (QObject* child : dm.children())
    if (auto* holder = dynamic_cast<TCatalogueHolder*>(child)) return holder->catalogue;
  // The first call for a data module builds every layout and is the costly one. It adds a child to
  // dm, which Qt allows only from the thread dm belongs to. The new object is not leaked, as dm
  // owns it from here on.
  return (new TCatalogueHolder(dm))->catalogue;
}

}  // namespace quelvo::documents
