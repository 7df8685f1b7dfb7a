#include "report/PdfExport.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include "report/PageRenderer.h"
#include "report/ReportCommon.h"
#include "util/Errors.h"
#include "util/WholeFile.h"

namespace quelvo::report {

namespace {

QString XmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

// The XMP packet of a PDF/A-1b file: it must state what the information
// dictionary states.
QByteArray XmpMetadata(const TPdfExportOptions& o, const QString& title, const QString& producer, const QString& date) {
  QString x;
  x += QStringLiteral("<?xpacket begin='\xFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n");
  x += QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
  x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n");
  x += QStringLiteral("<dc:format>application/pdf</dc:format>\n");
  x += QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n").arg(XmlEscaped(title));
  if (!o.author.isEmpty())
    x += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n").arg(XmlEscaped(o.author));
  if (!o.subject.isEmpty())
    x += QStringLiteral("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:description>\n")
             .arg(XmlEscaped(o.subject));
  x += QStringLiteral("</rdf:Description>\n");
  x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"%1\" xmp:CreateDate=\"%2\" xmp:ModifyDate=\"%2\"/>\n")
           .arg(XmlEscaped(o.creator), date);
  x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Producer=\"%1\"%2/>\n")
           .arg(XmlEscaped(producer),
                o.keywords.isEmpty() ? QString() : QStringLiteral(" pdf:Keywords=\"%1\"").arg(XmlEscaped(o.keywords)));
  x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>\n");
  x += QStringLiteral("</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>");
  return x.toUtf8();
}

// A PDF text string: UTF-16BE with its byte-order mark, in hex.
QByteArray PdfText(const QString& text) {
  QByteArray bytes("\xFE\xFF", 2);
  for (QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() >> 8));
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
  }
  return "<" + bytes.toHex().toUpper() + ">";
}

// Qt writes only the title and creator into the information dictionary. An
// incremental update appends a complete dictionary (author, subject,
// keywords too) and a trailer that points to it; the document itself is kept.
QByteArray WithInformation(const QByteArray& pdf, const TPdfExportOptions& o, const QString& title,
                           const QString& producer, const QString& pdfDate) {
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
  QByteArray info = QByteArray::number(object) + " 0 obj\n<<\n";
  info += "/Title " + PdfText(title) + "\n";
  if (!o.author.isEmpty()) info += "/Author " + PdfText(o.author) + "\n";
  if (!o.subject.isEmpty()) info += "/Subject " + PdfText(o.subject) + "\n";
  if (!o.keywords.isEmpty()) info += "/Keywords " + PdfText(o.keywords) + "\n";
  info += "/Creator " + PdfText(o.creator) + "\n";
  info += "/Producer " + PdfText(producer) + "\n";
  info += "/CreationDate (" + pdfDate.toLatin1() + ")\n/ModDate (" + pdfDate.toLatin1() + ")\n";
  info += ">>\nendobj\n";
  out += info;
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

QByteArray ExportPdfBytes(const TPreparedReport& report, const TPdfExportOptions& options) {
  // A blank page would pass for a document (and be mailed as one).
  if (report.PageCount() == 0)
    throw ReportError(QStringLiteral("El reporte \"%1\" no tiene páginas para exportar.").arg(report.name));
  EnsureFontSubstitutions();
  const QString title = options.title.isEmpty() ? report.name : options.title;
  const QString producer = QStringLiteral("Qt ") + QString::fromLatin1(qVersion());
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QString xmpDate = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
  const QString pdfDate = now.toString(QStringLiteral("'D:'yyyyMMddHHmmss'Z'"));

  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setTitle(title);
    writer.setCreator(options.creator);
    writer.setResolution(options.resolution);
    writer.setDocumentXmpMetadata(XmpMetadata(options, title, producer, xmpDate));
    auto layoutOf = [](const TPreparedPage& page) {
      return QPageLayout(QPageSize(page.paperMm, QPageSize::Millimeter), page.orientation, QMarginsF(0, 0, 0, 0),
                         QPageLayout::Millimeter);
    };
    if (report.PageCount() > 0) writer.setPageLayout(layoutOf(report.pages.first()));
    QPainter painter;
    if (!painter.begin(&writer)) throw ReportError(QStringLiteral("No se pudo iniciar el documento PDF."));
    const double scale = writer.resolution() / kUnitsPerInch;
    for (int i = 0; i < report.PageCount(); ++i) {
      if (i > 0) {
        writer.setPageLayout(layoutOf(report.pages[i]));
        writer.newPage();
      }
      RenderPage(painter, report.pages[i], scale);
    }
    painter.end();
  }
  return WithInformation(bytes, options, title, producer, pdfDate);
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
