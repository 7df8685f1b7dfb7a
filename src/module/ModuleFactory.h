#pragma once
// What the module creates at load time, in this order: the contract data
// module, the general library data module, the process screen and the
// capture form. Each area that builds one of them replaces the matching
// function's body; until then small shells stand in (ModuleShells.cpp).
#include <QObject>
#include <QWidget>

#include "host/FormaProcesos.h"

namespace quelvo {

QObject* CreateDtmNmRpcon();
QObject* CreateDtmGnLibre();
// The screen's creation runs its start-up, which uses both data modules.
TFrmFormaProcesos* CreateFrmNmRpcon(QObject* dtmNmRpcon, QObject* dtmGnLibre);
QWidget* CreateCaptura(TFrmFormaProcesos* screen);

}  // namespace quelvo
