#include "report/PdfExport.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include "report/CharacterMaps.h"
#include "report/PageCompression.h"
#include "report/PageRenderer.h"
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

// Qt writes only the title and creator into the information dictionary. An
// incremental update appends a complete dictionary (author, subject,
// keywords too) and a trailer that points to it; the document itself is kept.
QByteArray WithInformation(const QByteArray& pdf, const TPdfDocumentInfo& info) {
  const int startxrefPos = pdf.lastIndexOf("startxref");
  const int trailerPos = pdf.lastIndexOf("trailer");
  if (startxrefPos < 0 || trailerPos < 0 || trailerPos > startxrefPos)
    throw ReportError(QStringLiteral("El archivo PDF generado no tiene la estructura esperada."));
  const QByteArray trailer = pdf.mid(trailerPos, startxrefPos - trailerPos);
  static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
  static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
  static const QRegularExpression idRe(QStringLiteral("/ID\\s*\\[[^\\]]*\\]"));
  static const QRegularExpression xrefRe(QStringLiteral("startxref\\s+(\\d+)"));
  const QString t = QString::fromLatin1(trailer);
  const auto size = sizeRe.match(t);
  const auto root = rootRe.match(t);
  const auto id = idRe.match(t);
  const auto prev = xrefRe.match(QString::fromLatin1(pdf.mid(startxrefPos, 64)));
  if (!size.hasMatch() || !root.hasMatch() || !prev.hasMatch())
    throw ReportError(QStringLiteral("El archivo PDF generado no tiene la estructura esperada."));
  const int object = size.captured(1).toInt();

  QByteArray out = pdf;
  if (!out.endsWith('\n')) out.append('\n');
  const qsizetype objectPos = out.size();
  QByteArray dictionary = QByteArray::number(object) + " 0 obj\n<<\n";
  for (const auto& [key, value] : InformationEntries(info)) {
    // Texts (with their byte-order mark) in hex, dates as they are.
    dictionary += "/" + key + " " + (value.startsWith("\xFE\xFF") ? "<" + value.toHex().toUpper() + ">" : "(" + value + ")") + "\n";
  }
  dictionary += ">>\nendobj\n";
  out += dictionary;
  const qsizetype xrefPos = out.size();
  out += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(object) + " 1\n";
  out += QByteArray::number(objectPos).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + root.captured(1).toLatin1() +
         "\n/Info " + QByteArray::number(object) + " 0 R\n";
  if (id.hasMatch()) out += id.captured(0).toLatin1() + "\n";
  out += "/Prev " + prev.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefPos) + "\n%%EOF\n";
  return out;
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
                   const std::function<void()>& pageStarted, TMemoLayouts* layouts) {
  const TFastPageCompression fast;  // a new page compresses the one before it
  const double scale = writer.resolution() / kUnitsPerInch;
  for (int i = 0; i < report.PageCount(); ++i) {
    if (i > 0 || !onOpenPage) {
      writer.setPageLayout(PageLayoutOf(report.pages[i]));
      writer.newPage();
    }
    if (pageStarted) pageStarted();
    RenderPage(painter, report.pages[i], scale, layouts);
  }
}

QByteArray ExportPdfBytes(const TPreparedReport& report, const TPdfExportOptions& options) {
  CheckHasPages(report);
  EnsureFontSubstitutions();
  const TPdfDocumentInfo info = DocumentInfo(report, options);

  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setTitle(info.title);
    writer.setCreator(options.creator);
    writer.setResolution(options.resolution);
    writer.setDocumentXmpMetadata(XmpPacket(info));
    writer.setPageLayout(PageLayoutOf(report.pages.first()));
    QPainter painter;
    if (!painter.begin(&writer)) throw ReportError(QStringLiteral("No se pudo iniciar el documento PDF."));
    TMemoLayouts layouts;
    PaintPdfPages(writer, painter, report, true, {}, &layouts);
    const TFastPageCompression fast;  // the last page is compressed as the document ends
    const TCachedCharacterMaps maps;  // the fonts are embedded as the document ends
    painter.end();
  }
  return WithInformation(bytes, info);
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
