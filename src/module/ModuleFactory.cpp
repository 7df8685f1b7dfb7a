// What the module creates at load time.
#include "module/ModuleFactory.h"

#include "capture/Captura.h"
#include "contracts/DNmRpcon.h"
#include "library/TDtmGnLibre.h"
#include "screen/UNmRpcon.h"

namespace quelvo {

QObject* CreateDtmNmRpcon() { return new TDtmNmRpcon(); }

QObject* CreateDtmGnLibre() {
  auto* library = new TDtmGnLibre();
  library->setObjectName(QStringLiteral("DtmGnLibre"));
  return library;
}

TFrmFormaProcesos* CreateFrmNmRpcon(QObject* dtmNmRpcon, QObject* dtmGnLibre) {
  auto* dm = qobject_cast<TDtmNmRpcon*>(dtmNmRpcon);
  if (!dm) throw EDatabaseError(QStringLiteral("No se creó el módulo de datos de contratos"));
  auto* screen = new TFrmNmRpcon(dm, qobject_cast<TDtmGnLibre*>(dtmGnLibre));
  try {
    screen->FormCreate(screen);
  } catch (...) {
    delete screen;
    throw;
  }
  return screen;
}

QWidget* CreateCaptura(TFrmFormaProcesos* screen) {
  Q_UNUSED(screen);
  // One form for every lookup of the module; its release uninstalls it.
  auto* captura = new TCaptura();
  captura->InstalarComoCaptura();
  return captura;
}

}  // namespace quelvo
