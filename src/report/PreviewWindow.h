#pragma once
// The preview window: shows prepared pages with zoom and page navigation,
// prints them and exports them to PDF.
#include <QDialog>

#include "report/PdfExport.h"
#include "report/PreparedPages.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace quelvo::report {

class TPreviewPageWidget;

class TPreviewWindow : public QDialog {
  Q_OBJECT
 public:
  explicit TPreviewWindow(TPreparedReport report, QWidget* parent = nullptr);

  const TPreparedReport& Report() const { return mReport; }
  int CurrentPage() const { return mPage; }  // 0-based
  double Zoom() const { return mZoom; }
  TPdfExportOptions pdfOptions;

  void SetPage(int index);
  void SetZoom(double zoom);  // 1.0 = actual size
  void FitWidth();
  void FitPage();
  // Export to a path without asking (the button asks for the path).
  void ExportPdfTo(const QString& path);

 public slots:
  void FirstPage();
  void PriorPage();
  void NextPage();
  void LastPage();
  void ZoomIn();
  void ZoomOut();
  void Print();      // asks with the print dialog
  void ExportPdf();  // asks for the file name

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Refresh();

  TPreparedReport mReport;
  int mPage = 0;
  double mZoom = 1.0;
  TPreviewPageWidget* mPageWidget = nullptr;
  QScrollArea* mScroll = nullptr;
  QComboBox* mZoomBox = nullptr;
  QSpinBox* mPageBox = nullptr;
  QLabel* mPageLabel = nullptr;
  QPushButton* mFirst = nullptr;
  QPushButton* mPrior = nullptr;
  QPushButton* mNext = nullptr;
  QPushButton* mLast = nullptr;
};

}  // namespace quelvo::report
