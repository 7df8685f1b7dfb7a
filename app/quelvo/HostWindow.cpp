// The host's main window.
#include "HostWindow.h"

#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QVBoxLayout>
#include <dlfcn.h>

#include "host/FormaProcesos.h"
#include "host/Session.h"
#include "module/CNmRpcon.h"

namespace quelvo {

THostWindow::THostWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("FrmQuelvo"));
  setWindowTitle(QStringLiteral("Quelvo"));
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("PnlProceso"));
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  setCentralWidget(central);
  resize(980, 680);
}

THostWindow::~THostWindow() { UnloadModule(); }

void THostWindow::LoadModule(const THostOptions& o) {
  UnloadModule();
  if (!QFileInfo::exists(o.modulePath)) throw EHostUsage(QStringLiteral("No se encontró el módulo %1").arg(o.modulePath));
  if (!mLibrary) {
    mLibrary = dlopen(QFile::encodeName(o.modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!mLibrary)
      throw EHostUsage(QStringLiteral("No se pudo cargar el módulo %1: %2").arg(o.modulePath, QString::fromLocal8Bit(dlerror())));
  }
  auto load = reinterpret_cast<TQOpLoadDllW>(dlsym(mLibrary, "QOpLoadDllW"));
  mUnload = reinterpret_cast<TQOpUnLoadDll>(dlsym(mLibrary, "QOpUnLoadDll"));
  mResize = reinterpret_cast<TCambiarTamano>(dlsym(mLibrary, "CambiarTamano"));
  if (!load || !mUnload) throw EHostUsage(QStringLiteral("El módulo %1 no tiene los puntos de entrada esperados").arg(o.modulePath));

  ApplyHostOptions(o);
  const QString version = o.version + QLatin1Char(';') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  auto w = [](const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); };
  const uint32_t handle = load(0, w(o.protocolo), w(o.alias), w(o.servidor), w(o.usuario), w(o.clave), w(o.empresa),
                               w(o.parametros), w(version));
  mLoaded = true;  // unload even after a failed load: the module releases what it holds
  QWidget* screen = WindowFromHandle(handle);
  if (!screen) {
    const QString reason = Application()->LastErrorMessage();
    UnloadModule();
    throw EHostUsage(QStringLiteral("El módulo no devolvió su pantalla%1").arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
  }
  mScreen = screen;
  screen->setParent(centralWidget());
  centralWidget()->layout()->addWidget(screen);
  screen->show();
  setWindowTitle(screen->windowTitle().isEmpty() ? QStringLiteral("Quelvo") : screen->windowTitle());
}

void THostWindow::UnloadModule() {
  if (!mLoaded) return;
  mLoaded = false;
  if (mScreen) mScreen->setParent(nullptr);  // the module releases its own screen
  if (mUnload) mUnload();
  mScreen = nullptr;
  // The library stays mapped: Qt keeps the meta-objects of its classes for the
  // rest of the process.
}

void THostWindow::closeEvent(QCloseEvent* event) {
  // A run of the screen is still on the call stack (its loop yields to the
  // user interface): releasing the module now would pull the screen out
  // from under it. The window closes as soon as the run ends.
  auto* screen = qobject_cast<TFrmFormaProcesos*>(mScreen.data());
  if (screen && screen->EnProceso()) {
    event->ignore();
    if (!mCloseWhenIdle) {
      mCloseWhenIdle = true;
      connect(screen, &TFrmFormaProcesos::EnProcesoCambiado, this, [this](bool running) {
        if (running || !mCloseWhenIdle) return;
        mCloseWhenIdle = false;
        // Once the run's handler has returned.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
      });
    }
    return;
  }
  UnloadModule();
  event->accept();
}

}  // namespace quelvo
