#pragma once
// Design objects of a report: pages that hold bands, bands that hold views.
// A report is built in code (the layouts of the contracts module), bound to
// datasets by alias, asked for variables through one get-value callback, and
// prepared into TPreparedReport by Prepare(). Layout scripts are C++ handlers:
// a band's BeforePrint may change its views; PrintIf decides whether a page,
// band or view prints.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "report/DataSet.h"
#include "report/Expressions.h"
#include "report/PreparedPages.h"
#include "report/ReportCommon.h"

namespace quelvo::report {

class TBand;
class TMemoLayouts;
class TReport;

enum class TViewKind { Memo, Rich, Picture, Line };

class TView {
 public:
  virtual ~TView() = default;
  virtual TViewKind Kind() const = 0;

  QString name;
  QRectF rect;            // relative to the band, units
  bool visible = true;
  QString printIfVariable;  // when set, printed only when this variable is true
  std::function<bool()> PrintIf;
  // As wide as the band, whatever the page's margins are when it prints
  // (margins set after the layout was built move the band's edges).
  bool fullWidth = false;
  // Reaches down to the bottom of its band once the band's height is known, so
  // framed boxes and dividing lines of one row grow with its tallest view.
  bool stretchToBand = false;
};

// A frame drawn around a view; each side on its own.
struct TFrame {
  bool left = false, top = false, right = false, bottom = false;
  double width = 1.0;
  QColor color = Qt::black;
  bool Any() const { return left || top || right || bottom; }
  static TFrame All(double width = 1.0) { return {true, true, true, true, width, Qt::black}; }
};

// Text with [expressions]: [variable], [Alias."FIELD"], [Page], [TotalPages],
// [GroupPage], [GroupTotalPages].
class TMemoView : public TView {
 public:
  TViewKind Kind() const override { return TViewKind::Memo; }
  QString text;
  QFont font{QStringLiteral("Arial"), 10};
  QColor color = Qt::black;
  QColor fill;  // invalid: transparent
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
  bool wordWrap = true;
  bool canGrow = false;
  bool canShrink = false;
  bool expandExpressions = true;
  TDisplayFormat displayFormat;  // how the expressions' values are written
  double padding = 2.0;
  TFrame frame;
};

// Rich text (RTF, HTML or plain text) from a field, a variable or its own
// content. Text from a field or a variable (a merged document body) is printed
// as it is: no [expression] inside it expands. The view's own content, written
// with the layout, may name report variables in square brackets when
// expandVariables is set; each is replaced by the variable's value as plain
// text in the format of its first character.
class TRichView : public TView {
 public:
  TViewKind Kind() const override { return TViewKind::Rich; }
  QString dataSetAlias;   // with dataField: the content comes from that field
  QString dataField;
  QString variable;       // or from this variable
  QByteArray content;     // or this content
  bool expandVariables = false;  // [variable] in content is replaced by its value
  double baseFontSize = 0;    // points; the document's default size when > 0
  QString baseFontSizeVariable;  // or taken from this variable when it has a value
  bool canGrow = true;
  bool allowSplit = true;  // may continue on following pages
  TFrame frame;
};

enum class TPictureMode { Fit, Stretch, OwnSize };

class TPictureView : public TView {
 public:
  TViewKind Kind() const override { return TViewKind::Picture; }
  QString dataSetAlias;  // with dataField: a blob field holding the picture bytes,
  QString dataField;
  bool fieldHoldsPath = false;  // or, when set, a text field holding the picture's path
  QString fileName;      // or a file
  QString fileVariable;  // or a file whose path this variable answers
  QImage image;          // or this picture
  TPictureMode mode = TPictureMode::Fit;
  bool center = true;    // Fit: centred in the rect
  // OwnSize: the horizontal place of the picture within the band.
  Qt::Alignment hAlign = Qt::AlignLeft;
  TFrame frame;
};

// A line from the rect's top-left to its bottom-right corner (a horizontal
// line has height 0, a vertical one width 0). fullWidth spans the band.
class TLineView : public TView {
 public:
  TViewKind Kind() const override { return TViewKind::Line; }
  double width = 1.0;
  QColor color = Qt::black;
};

enum class TBandKind { ReportTitle, PageHeader, GroupHeader, MasterData, DetailData, PageFooter, Overlay };

class TBand {
 public:
  explicit TBand(TBandKind kind, QString name = {}, double height = 0);

  TBandKind kind;
  QString name;
  double height = 0;      // design height, units
  bool canGrow = true;    // grows to hold its views
  bool canShrink = false; // shrinks to its views' extent (0 when none prints)
  bool visible = true;
  QString printIfVariable;
  std::function<bool()> PrintIf;
  std::function<void(TBand&)> BeforePrint;

  // Group header: the group changes when the expanded condition changes.
  QString condition;
  std::function<QString()> ConditionFn;  // takes the place of condition when set
  // Group header: each group starts on a new page (a page on which nothing
  // but its header has printed yet is used as it is). Master data: each row
  // starts on a new page, which it shares with the group headers printed
  // just before it, never with an earlier row.
  bool startNewPage = false;
  bool resetGroupPageCounter = true;

  // Data bands: the dataset they walk. A master band without alias prints once.
  QString dataSetAlias;

  // A child prints right after its band, on the same terms.
  std::unique_ptr<TBand> child;
  TBand& AddChild(const QString& name = {}, double height = 0);

  std::vector<std::unique_ptr<TView>> views;
  template <class V>
  V& Add(const QString& viewName, QRectF rect) {
    auto v = std::make_unique<V>();
    v->name = viewName;
    v->rect = rect;
    V& ref = *v;
    views.push_back(std::move(v));
    return ref;
  }
  TView* FindView(const QString& viewName) const;
};

class TReportPage {
 public:
  explicit TReportPage(QString name);

  QString name;
  QSizeF paperMm{215.9, 279.4};  // letter
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  double leftMargin = 10, rightMargin = 10, topMargin = 10, bottomMargin = 10;  // millimetres
  bool visible = true;
  QString printIfVariable;
  std::function<bool()> PrintIf;

  std::vector<std::unique_ptr<TBand>> bands;
  TBand& AddBand(TBandKind kind, const QString& bandName = {}, double height = 0);
  TBand* FindBand(const QString& bandName) const;

  double PaperWidthMm() const;   // orientation applied
  double PaperHeightMm() const;
  double PrintableWidth() const;   // units
  double PrintableHeight() const;  // units
};

using TGetValue = std::function<bool(const QString& name, QVariant& value)>;

class TReport {
 public:
  TReport();
  ~TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  QString name;
  std::vector<std::unique_ptr<TReportPage>> pages;
  TReportPage& AddPage(const QString& pageName);
  TReportPage* FindPage(const QString& pageName) const;

  // Datasets are not owned; they must outlive preparation.
  void SetDataSet(const QString& alias, IReportDataSet* dataSet);
  IReportDataSet* DataSet(const QString& alias) const;

  // Variables are answered by the handler; a name it does not answer is empty.
  TGetValue OnGetValue;
  bool GetVariable(const QString& varName, QVariant& value) const;

  // Walks the bound data and lays the pages out. The result replaces any
  // previous preparation.
  const TPreparedReport& Prepare();
  const TPreparedReport& Prepared() const { return mPrepared; }

  // The heights of the memo texts this report's preparations measured: the
  // labels and captions every document of a run repeats are measured once.
  TMemoLayouts& MeasuredMemos() { return *mMeasuredMemos; }

 private:
  QHash<QString, IReportDataSet*> mDataSets;  // keys in upper case
  TPreparedReport mPrepared;
  std::unique_ptr<TMemoLayouts> mMeasuredMemos;
};

// Sets the margins of page pStPage from a template's centimetre values (a null
// or empty value keeps the given millimetre default) and returns the usable
// width in report units less 15. Raises ReportError for an unknown page.
double AjustarMargen(TReport& report, const QString& pStPage,
                     const QVariant& marIzqu, const QVariant& marDere,
                     const QVariant& marSupe, const QVariant& marInfe,
                     double pDoLeft, double pDoRight, double pDoTop, double pDoBottom);

// Truth of a variable used as a flag: a boolean, a non-zero number, or the
// texts "S", "True"/"true", "1".
bool IsTrueValue(const QVariant& value);

}  // namespace quelvo::report
