#pragma once
// What the PDF writers of the report engine share: the page layout of a
// prepared page, and the document properties that a PDF/A-1b file states
// twice, in its information dictionary and in its XMP packet.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <utility>

#include "report/PdfExport.h"

class QPainter;
class QPdfWriter;

namespace quelvo::report {

class TMemoLayouts;
class TPdfPictures;

struct TPdfDocumentInfo {
  TPdfExportOptions options;
  QString title;     // the options' title, or the report's name
  QString producer;  // "Qt " and Qt's version
  QDateTime created;  // UTC; creation and modification date
};

// Refuses (ReportError) a report without pages: a blank page would pass for
// a document (and be mailed as one).
void CheckHasPages(const TPreparedReport& report);

// The properties of report exported now with options.
TPdfDocumentInfo DocumentInfo(const TPreparedReport& report, const TPdfExportOptions& options);

// The XMP packet of the document: it states what the information dictionary states.
QByteArray XmpPacket(const TPdfDocumentInfo& info);

// The information dictionary's entries, in order: the key without its "/"
// and the value as the bytes of a PDF string (texts in UTF-16BE with their
// byte-order mark, dates in ASCII).
QList<std::pair<QByteArray, QByteArray>> InformationEntries(const TPdfDocumentInfo& info);

// A page of the paper size and orientation of page, without margins.
QPageLayout PageLayoutOf(const TPreparedPage& page);

// Paints the pages of report into writer through painter, which is active
// on it. Each page goes on a new page of the writer, in its own size and
// orientation, except the first when onOpenPage: then it goes on the page
// that begin() opened (laid out by the caller before begin, PageLayoutOf).
// pageStarted, when given, is called as each page begins. Memo texts are
// laid out anew, or taken from layouts when given; JPEG pictures are drawn
// as the stand-ins of pictures, when given.
void PaintPdfPages(QPdfWriter& writer, QPainter& painter, const TPreparedReport& report, bool onOpenPage,
                   const std::function<void()>& pageStarted = {}, TMemoLayouts* layouts = nullptr,
                   TPdfPictures* pictures = nullptr);

}  // namespace quelvo::report
