// quelvo: the host program. It takes the session from its options and
// settings file, loads the contract-report module and shows its screen.
#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "HostWindow.h"
#include "SessionServer.h"
#include "host/Session.h"

static void PrintError(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fprintf(stderr, "%s\n", bytes.constData());
}

int main(int argc, char** argv) {
  quelvo::TuneProcessLibraries();
  QStringList raw;
  // The arguments are copied before QApplication exists, because the screenshot test has to
  // precede it and its constructor may remove the options it recognises from argv.
  for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
  const bool screenshot = raw.contains(QStringLiteral("--captura")) ||
                          std::any_of(raw.begin(), raw.end(), [](const QString& a) { return a.startsWith("--captura="); });
  // Qt picks its platform plugin while QApplication is constructed, so the variable must be set by
  // then. A platform chosen by the user is kept.
  if (screenshot && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quelvo"));
  quelvo::InstallSessionServer();

  quelvo::THostOptions options;
  try {
    options = quelvo::ParseHostOptions(raw);
  } catch (const quelvo::EHostUsage& e) {
    PrintError(QString::fromUtf8(e.what()));
    // Help arrives as an exception too, so its exit status is told apart here: 0 when --help was
    // given, 2 for a wrong call.
    return raw.contains(QStringLiteral("--help")) ? 0 : 2;
  }
  quelvo::THostWindow window;
  try {
    window.LoadModule(options);
  } catch (const std::exception& e) {
    PrintError(QString::fromUtf8(e.what()));
    return 1;
  }
  window.show();
  if (!options.screenshotPath.isEmpty()) {
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QString path = QFileInfo(options.screenshotPath).absoluteFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!window.grab().save(path)) {
      PrintError(QStringLiteral("No se pudo guardar la imagen %1").arg(path));
      return 1;
    }
    window.UnloadModule();
    return 0;
  }
  const int rc = app.exec();
  // Closing the window may already have unloaded the module; the call then returns at once because
  // mLoaded is false.
  window.UnloadModule();
  return rc;
}
