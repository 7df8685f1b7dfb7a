#pragma once
// Helpers of the report tests: poppler's tools and the test artifacts.
#include <QString>
#include <QStringList>

namespace quelvo::report::test {

bool HaveTool(const QString& program);
// Runs a program; returns its standard output (UTF-8). Fails the test when it does not exit 0.
QString RunTool(const QString& program, const QStringList& args);
// What poppler's tools tell of a PDF, in a form that two exports of the same
// pages compare equal by: its text (pdftotext -layout), its properties and
// page sizes (pdfinfo, without dates and file size), its XMP packet (dates
// masked), its fonts (pdffonts, without subset tags and object numbers) and
// its pictures (pdfimages -list, without object numbers); and, on a line
// that begins with "!!! ", anything a tool wrote to its error output.
QString PdfFacts(const QString& pdf);
// Copies the files of folder into $QUELVO_ARTIFACTS/<name> when that variable is set; returns the target.
QString KeepArtifacts(const QString& folder, const QString& name);

}  // namespace quelvo::report::test
