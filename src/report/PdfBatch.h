#pragma once
// Several documents exported to PDF together: laid one after the other into
// one PDF writer, so that each font is subset and embedded, and each picture
// encoded (a JPEG picture goes in as its own file), once for the whole batch
// instead of once per document; then split
// into one self-contained PDF/A-1b file per document. Each file holds only
// its own pages and what they use (fonts, pictures, colour profile), and its
// own information dictionary and XMP packet, as ExportPdfBytes writes them.
// A font's subset in a file is the batch's: it may hold glyphs that only
// other documents of the batch use.
#include <QByteArray>
#include <QList>
#include <memory>

#include "report/PdfExport.h"
#include "report/PdfParts.h"
#include "report/PreparedPages.h"

namespace quelvo::report {

class TPdfPictures;

class TPdfBatch {
 public:
  TPdfBatch();
  ~TPdfBatch();
  TPdfBatch(const TPdfBatch&) = delete;
  TPdfBatch& operator=(const TPdfBatch&) = delete;

  // Lays the pages of report into the batch as its next document; report
  // may change or go once this returns. A report without pages is refused
  // (ReportError). When laying it out fails, the documents added before are
  // kept, and the batch takes further documents.
  void Add(const TPreparedReport& report, const TPdfExportOptions& options = {});
  // Documents added since the batch began.
  int Count() const;
  // Gives each the PDF bytes of each document added, in the order added, one
  // at a time as each is made (so that a batch's files are never all held at
  // once); none when the batch cannot be written or split, which raises
  // ReportError. The batch is empty afterwards and begins anew with the next
  // Add.
  void Finish(const TPartFileSink& each);
  // The same files in a list.
  QList<QByteArray> Finish();

 private:
  struct TState;
  std::unique_ptr<TState> mState;
  qsizetype mLargestFile = 0;  // the largest batch file written so far
};

// Gives each the file of each part of the batch file pdf, in the parts'
// order, its stand-ins given their pictures: copied straight from pdf when it
// is of the form Qt's engine writes, else split with qpdf. Raises ReportError,
// having given none, when pdf cannot be split.
void SplitPdfBatch(const QByteArray& pdf, const QList<TPdfPart>& parts, const TPdfPictures& pictures,
                   const TPartFileSink& each);
// The same files in a list.
QList<QByteArray> SplitPdfBatch(const QByteArray& pdf, const QList<TPdfPart>& parts, const TPdfPictures& pictures);

}  // namespace quelvo::report
