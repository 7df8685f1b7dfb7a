#include "report/PreviewWindow.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "report/PageRenderer.h"
#include "report/Printing.h"
#include "report/ReportCommon.h"

namespace quelvo::report {

// Paints one prepared page at the window's zoom.
class TPreviewPageWidget : public QWidget {
 public:
  explicit TPreviewPageWidget(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("PnlPagina")); }

  void Show(const TPreparedPage* page, double zoom) {
    mPage = page;
    mZoom = zoom;
    const QSizeF units = page ? page->SizeUnits() : QSizeF(100, 100);
    setFixedSize(qRound(units.width() * zoom * ScreenFactor()), qRound(units.height() * zoom * ScreenFactor()));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (mPage) RenderPage(painter, *mPage, mZoom * ScreenFactor());
    painter.setPen(Qt::gray);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  double ScreenFactor() const { return logicalDpiX() / kUnitsPerInch; }
  const TPreparedPage* mPage = nullptr;
  double mZoom = 1.0;
};

namespace {

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TPreviewWindow::TPreviewWindow(TPreparedReport report, QWidget* parent) : QDialog(parent), mReport(std::move(report)) {
  setObjectName(QStringLiteral("FrmVistaPrevia"));
  setWindowTitle(mReport.name.isEmpty() ? QStringLiteral("Vista previa") : QStringLiteral("Vista previa - ") + mReport.name);
  pdfOptions.title = mReport.name;

  auto* bar = new QHBoxLayout;
  mFirst = Button(this, QStringLiteral("BtnPrimera"), QStringLiteral("|<"));
  mPrior = Button(this, QStringLiteral("BtnAnterior"), QStringLiteral("<"));
  mPageBox = new QSpinBox(this);
  mPageBox->setObjectName(QStringLiteral("SpnPagina"));
  mPageLabel = new QLabel(this);
  mPageLabel->setObjectName(QStringLiteral("LblPaginas"));
  mNext = Button(this, QStringLiteral("BtnSiguiente"), QStringLiteral(">"));
  mLast = Button(this, QStringLiteral("BtnUltima"), QStringLiteral(">|"));
  auto* zoomOut = Button(this, QStringLiteral("BtnAlejar"), QStringLiteral("-"));
  mZoomBox = new QComboBox(this);
  mZoomBox->setObjectName(QStringLiteral("CmbZoom"));
  for (int z : {50, 75, 100, 125, 150, 200}) mZoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
  mZoomBox->addItem(QStringLiteral("Ancho de página"), -1.0);
  mZoomBox->addItem(QStringLiteral("Página completa"), -2.0);
  auto* zoomIn = Button(this, QStringLiteral("BtnAcercar"), QStringLiteral("+"));
  auto* print = Button(this, QStringLiteral("BtnImprimir"), QStringLiteral("Imprimir"));
  auto* pdf = Button(this, QStringLiteral("BtnExportarPdf"), QStringLiteral("Exportar PDF"));
  auto* close = Button(this, QStringLiteral("BtnCerrar"), QStringLiteral("Cerrar"));
  for (QWidget* w : std::initializer_list<QWidget*>{mFirst, mPrior, mPageBox, mPageLabel, mNext, mLast, zoomOut, mZoomBox,
                                                    zoomIn, print, pdf})
    bar->addWidget(w);
  bar->addStretch();
  bar->addWidget(close);

  mScroll = new QScrollArea(this);
  mScroll->setObjectName(QStringLiteral("ScbPaginas"));
  mScroll->setAlignment(Qt::AlignHCenter);
  mScroll->setBackgroundRole(QPalette::Dark);
  mPageWidget = new TPreviewPageWidget(mScroll);
  mScroll->setWidget(mPageWidget);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(mScroll, 1);

  connect(mFirst, &QPushButton::clicked, this, &TPreviewWindow::FirstPage);
  connect(mPrior, &QPushButton::clicked, this, &TPreviewWindow::PriorPage);
  connect(mNext, &QPushButton::clicked, this, &TPreviewWindow::NextPage);
  connect(mLast, &QPushButton::clicked, this, &TPreviewWindow::LastPage);
  connect(zoomIn, &QPushButton::clicked, this, &TPreviewWindow::ZoomIn);
  connect(zoomOut, &QPushButton::clicked, this, &TPreviewWindow::ZoomOut);
  connect(print, &QPushButton::clicked, this, &TPreviewWindow::Print);
  connect(pdf, &QPushButton::clicked, this, qOverload<>(&TPreviewWindow::ExportPdf));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(mPageBox, &QSpinBox::valueChanged, this, [this](int v) { SetPage(v - 1); });
  connect(mZoomBox, &QComboBox::activated, this, [this](int index) {
    const double z = mZoomBox->itemData(index).toDouble();
    if (z == -1.0) FitWidth();
    else if (z == -2.0) FitPage();
    else SetZoom(z);
  });

  resize(900, 1000);
  mZoomBox->setCurrentIndex(2);
  Refresh();
}

void TPreviewWindow::SetPage(int index) {
  if (mReport.PageCount() == 0) return;
  index = std::clamp(index, 0, mReport.PageCount() - 1);
  if (index == mPage && mPageBox->value() == index + 1) return;
  mPage = index;
  Refresh();
}

void TPreviewWindow::SetZoom(double zoom) {
  mZoom = std::clamp(zoom, 0.1, 8.0);
  Refresh();
}

void TPreviewWindow::FitWidth() {
  if (mReport.PageCount() == 0) return;
  const double w = mReport.pages[mPage].SizeUnits().width() * logicalDpiX() / kUnitsPerInch;
  SetZoom((mScroll->viewport()->width() - 8) / w);
}

void TPreviewWindow::FitPage() {
  if (mReport.PageCount() == 0) return;
  const QSizeF s = mReport.pages[mPage].SizeUnits() * (logicalDpiX() / kUnitsPerInch);
  SetZoom(std::min((mScroll->viewport()->width() - 8) / s.width(), (mScroll->viewport()->height() - 8) / s.height()));
}

void TPreviewWindow::FirstPage() { SetPage(0); }
void TPreviewWindow::PriorPage() { SetPage(mPage - 1); }
void TPreviewWindow::NextPage() { SetPage(mPage + 1); }
void TPreviewWindow::LastPage() { SetPage(mReport.PageCount() - 1); }
void TPreviewWindow::ZoomIn() { SetZoom(mZoom * 1.25); }
void TPreviewWindow::ZoomOut() { SetZoom(mZoom / 1.25); }

void TPreviewWindow::Print() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName(QStringLiteral("DlgImprimir"));
  dialog.setMinMax(1, std::max(1, mReport.PageCount()));
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    PrintReport(mReport, printer);
  } catch (const std::exception& e) {
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
  }
}

void TPreviewWindow::ExportPdfTo(const QString& path) { quelvo::report::ExportPdf(mReport, path, pdfOptions); }

void TPreviewWindow::ExportPdf() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar a PDF"), mReport.name + ".pdf",
                                                    QStringLiteral("Documentos PDF (*.pdf)"));
  if (path.isEmpty()) return;
  try {
    ExportPdfTo(path);
  } catch (const std::exception& e) {
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
  }
}

// Page Up/Down, Home and End move through the pages; Ctrl++ and Ctrl+- zoom.
void TPreviewWindow::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_PageDown: NextPage(); return;
    case Qt::Key_PageUp: PriorPage(); return;
    case Qt::Key_Home: if (ctrl) { FirstPage(); return; } break;
    case Qt::Key_End: if (ctrl) { LastPage(); return; } break;
    case Qt::Key_Plus: if (ctrl) { ZoomIn(); return; } break;
    case Qt::Key_Minus: if (ctrl) { ZoomOut(); return; } break;
    default: break;
  }
  QDialog::keyPressEvent(event);
}

void TPreviewWindow::Refresh() {
  const int count = mReport.PageCount();
  {
    const QSignalBlocker block(mPageBox);
    mPageBox->setRange(count > 0 ? 1 : 0, std::max(count, 0));
    mPageBox->setValue(count > 0 ? mPage + 1 : 0);
  }
  mPageLabel->setText(QStringLiteral("de %1").arg(count));
  mFirst->setEnabled(mPage > 0);
  mPrior->setEnabled(mPage > 0);
  mNext->setEnabled(mPage + 1 < count);
  mLast->setEnabled(mPage + 1 < count);
  const int zoomIndex = mZoomBox->findData(mZoom);
  {
    const QSignalBlocker block(mZoomBox);
    if (zoomIndex >= 0) mZoomBox->setCurrentIndex(zoomIndex);
    else mZoomBox->setEditText(QStringLiteral("%1%").arg(qRound(mZoom * 100)));
  }
  mPageWidget->Show(count > 0 ? &mReport.pages[mPage] : nullptr, mZoom);
}

}  // namespace quelvo::report
