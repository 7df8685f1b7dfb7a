#pragma once
// Helpers of the report tests: poppler's tools and the test artifacts.
#include <QString>
#include <QStringList>

namespace quelvo::report::test {

bool HaveTool(const QString& program);
// Runs a program; returns its standard output (UTF-8). Fails the test when it does not exit 0.
QString RunTool(const QString& program, const QStringList& args);
// Copies the files of folder into $QUELVO_ARTIFACTS/<name> when that variable is set; returns the target.
QString KeepArtifacts(const QString& folder, const QString& name);

}  // namespace quelvo::report::test
