#include "report/PdfExport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>

#include "report/PageCompression.h"
#include "report/PageRenderer.h"
#include "report/PdfBatch.h"
#include "report/PdfDocumentInfo.h"
#include "report/ReportCommon.h"
#include "report/RichContent.h"
#include "util/Errors.h"
#include "util/WholeFile.h"

namespace quelvo::report {

namespace {

QString XmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

// A PDF text string's bytes: UTF-16BE with its byte-order mark.
QByteArray PdfTextBytes(const QString& text) {
  QByteArray bytes("\xFE\xFF", 2);
  for (QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() >> 8));
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
  }
  return bytes;
}

}  // namespace

void CheckHasPages(const TPreparedReport& report) {
  if (report.PageCount() == 0)
    throw ReportError(QStringLiteral("El reporte \"%1\" no tiene páginas para exportar.").arg(report.name));
}

TPdfDocumentInfo DocumentInfo(const TPreparedReport& report, const TPdfExportOptions& options) {
  TPdfDocumentInfo info;
  info.options = options;
  info.title = options.title.isEmpty() ? report.name : options.title;
  info.producer = QStringLiteral("Qt ") + QString::fromLatin1(qVersion());
  info.created = QDateTime::currentDateTimeUtc();
  return info;
}

QByteArray XmpPacket(const TPdfDocumentInfo& info) {
  const TPdfExportOptions& o = info.options;
  const QString date = info.created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
  QString x;
  x += QStringLiteral("<?xpacket begin='\xFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n");
  x += QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
  x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n");
  x += QStringLiteral("<dc:format>application/pdf</dc:format>\n");
  x += QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n").arg(XmlEscaped(info.title));
  if (!o.author.isEmpty())
    x += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n").arg(XmlEscaped(o.author));
  if (!o.subject.isEmpty())
    x += QStringLiteral("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:description>\n")
             .arg(XmlEscaped(o.subject));
  x += QStringLiteral("</rdf:Description>\n");
  x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"%1\" xmp:CreateDate=\"%2\" xmp:ModifyDate=\"%2\"/>\n")
           .arg(XmlEscaped(o.creator), date);
  x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Producer=\"%1\"%2/>\n")
           .arg(XmlEscaped(info.producer),
                o.keywords.isEmpty() ? QString() : QStringLiteral(" pdf:Keywords=\"%1\"").arg(XmlEscaped(o.keywords)));
  x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>\n");
  x += QStringLiteral("</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>");
  return x.toUtf8();
}

QList<std::pair<QByteArray, QByteArray>> InformationEntries(const TPdfDocumentInfo& info) {
  const TPdfExportOptions& o = info.options;
  const QByteArray date = info.created.toString(QStringLiteral("'D:'yyyyMMddHHmmss'Z'")).toLatin1();
  QList<std::pair<QByteArray, QByteArray>> entries;
  entries.append({"Title", PdfTextBytes(info.title)});
  if (!o.author.isEmpty()) entries.append({"Author", PdfTextBytes(o.author)});
  if (!o.subject.isEmpty()) entries.append({"Subject", PdfTextBytes(o.subject)});
  if (!o.keywords.isEmpty()) entries.append({"Keywords", PdfTextBytes(o.keywords)});
  entries.append({"Creator", PdfTextBytes(o.creator)});
  entries.append({"Producer", PdfTextBytes(info.producer)});
  entries.append({"CreationDate", date});
  entries.append({"ModDate", date});
  return entries;
}

QPageLayout PageLayoutOf(const TPreparedPage& page) {
  return QPageLayout(QPageSize(page.paperMm, QPageSize::Millimeter), page.orientation, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
}

void PaintPdfPages(QPdfWriter& writer, QPainter& painter, const TPreparedReport& report, bool onOpenPage,
                   const std::function<void()>& pageStarted, TMemoLayouts* layouts, TPdfPictures* pictures) {
  const TFastPageCompression fast;  // a new page compresses the one before it
  const double scale = writer.resolution() / kUnitsPerInch;
  for (int i = 0; i < report.PageCount(); ++i) {
    if (i > 0 || !onOpenPage) {
      writer.setPageLayout(PageLayoutOf(report.pages[i]));
      writer.newPage();
    }
    if (pageStarted) pageStarted();
    RenderPage(painter, report.pages[i], scale, layouts, pictures);
  }
}

QByteArray ExportPdfBytes(const TPreparedReport& report, const TPdfExportOptions& options) {
  // A batch of one: the same writer, and the same file, as every document of
  // a batch gets.
  TPdfBatch batch;
  batch.Add(report, options);
  return batch.Finish().value(0);
}

void ExportPdf(const TPreparedReport& report, const QString& path, const TPdfExportOptions& options) {
  const QByteArray bytes = ExportPdfBytes(report, options);
  const QFileInfo info(path);
  if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath()))
    throw ReportError(QStringLiteral("No se pudo crear la carpeta \"%1\".").arg(info.absolutePath()));
  try {
    WriteFileWhole(path, bytes);
  } catch (const EFileError& e) {
    throw ReportError(e.Message());
  }
}

}  // namespace quelvo::report
