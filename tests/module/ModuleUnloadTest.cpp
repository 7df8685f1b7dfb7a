// Unload releases the screen (closed first), then the capture form, then the
// data modules; the resize exports then find no screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <dlfcn.h>

#include "ModuleServer.h"
#include "host/Components.h"
#include "host/FormaProcesos.h"
#include "host/Session.h"
#include "module/CNmRpcon.h"

using namespace quelvo;

namespace {

// The order of teardown is captured in one string list: an event filter adds the closing of the
// screen, and handlers of the destroyed signal add the release of each watched object. The test
// loads the module, finds the screen, the capture form and a data module, attaches the watchers,
// unloads, and compares the list with the expected sequence. The list is held by reference in the
// filter and in the handlers, so it must outlive the unload.
class CloseWatch : public QObject {
 public:
  explicit CloseWatch(QStringList& log) : mLog(log) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The name is read while the object is still whole. Returning false afterwards lets the event
    // go on to the screen, so watching does not prevent the close.
    if (event->type() == QEvent::Close) mLog << "close " + watched->objectName();
    return false;
  }

 private:
  QStringList& mLog;
};

TEST(ModuleUnload, ReleasesTheScreenFirstThenTheCaptureFormThenTheDataModules) {
  SDCOMConnection::SetDefaultServerFactory([]() {
    auto server = std::make_unique<test::ModuleServer>();
    TServerResult companies;
    companies.fields = {{"COD_EMPR", TFieldType::ftSmallint, 0}, {"NOM_EMPR", TFieldType::ftString, 80}};
    companies.rows = {{1, "INDUSTRIAS DEL VALLE S.A.S."}};
    server->results.insert("DTSPTEMPORAL", companies);
    return std::unique_ptr<IAppServer>(std::move(server));
  });
  ResetSession();
  Application()->ClearErrors();
  Application()->SetErrorDisplay([](const QString&) {});
  void* lib = dlopen(QUELVO_BINARY_DIR "/lib/CNmRpcon.opql", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto loadW = reinterpret_cast<TQOpLoadDllW>(dlsym(lib, "QOpLoadDllW"));
  auto unload = reinterpret_cast<TQOpUnLoadDll>(dlsym(lib, "QOpUnLoadDll"));
  auto tamano = reinterpret_cast<TCambiarTamano>(dlsym(lib, "CambiarTamano"));
  ASSERT_TRUE(loadW && unload && tamano);

  const uint32_t handle = loadW(0, u"TCP", u"QUELVO", u"srv", u"ana", u"clave", u"1", u"", u"6.0;2026-12-22");
  auto* screen = qobject_cast<TFrmFormaProcesos*>(WindowFromHandle(handle));
  ASSERT_NE(screen, nullptr) << Application()->LastErrorMessage().toStdString();
  ASSERT_EQ(screen->objectName(), "FrmNmRpcon");
  QWidget* captura = nullptr;
  // The load returns only the screen's handle, so the capture form has to be found by its object
  // name among the top-level windows.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("Captura")) captura = w;
  ASSERT_NE(captura, nullptr);
  ASSERT_FALSE(screen->ReportModules().isEmpty());
  QObject* dtmNmRpcon = screen->ReportModules().first();

  // Declared before the filter that refers to it, and so destroyed after it.
  QStringList log;
  CloseWatch watch(log);
  screen->installEventFilter(&watch);
  for (QObject* o : {static_cast<QObject*>(screen), static_cast<QObject*>(captura), dtmNmRpcon}) {
    // Copied into the handler now, because destroyed is emitted while the object is already being
    // torn down.
    const QString name = o->objectName();
    QObject::connect(o, &QObject::destroyed, [&log, name]() { log << "release " + name; });
  }
  // Read before the unload for the same reason: afterwards the pointer is dangling.
  const QString dtmName = dtmNmRpcon->objectName();
  screen->show();
  EXPECT_TRUE(TQPField::HayEjecutorCaptura());  // the lookup buttons use the capture form
  unload();
  // The registration is static and would outlive the form, so it must be withdrawn with it;
  // otherwise a lookup button could call a deleted form.
  EXPECT_FALSE(TQPField::HayEjecutorCaptura());
  // Comparing the whole list checks the order and also that nothing is closed or released twice.
  // The filter sits on the screen alone, so a close of the capture form would not appear.
  EXPECT_EQ(log, QStringList({"close FrmNmRpcon", "release FrmNmRpcon", "release Captura", "release " + dtmName}));
  EXPECT_EQ(WindowFromHandle(handle), nullptr);
  tamano(100, 100);  // no screen any more: nothing happens
  unload();          // a second unload finds nothing to release
  EXPECT_EQ(log.size(), 4);
  EXPECT_EQ(Application()->ErrorCount(), 0) << Application()->LastErrorMessage().toStdString();
}

}  // namespace
