#pragma once
// What the module creates at load time, in this order: the contract data
// module, the general library data module, the process screen and the
// capture form (ModuleFactory.cpp).
#include <QObject>
#include <QWidget>

#include "host/FormaProcesos.h"

namespace quelvo {

QObject* CreateDtmNmRpcon();
QObject* CreateDtmGnLibre();
// The screen's creation runs its start-up, which uses both data modules.
TFrmFormaProcesos* CreateFrmNmRpcon(QObject* dtmNmRpcon, QObject* dtmGnLibre);
// The capture form, installed as the lookup of every lookup button until it
// is released.
QWidget* CreateCaptura(TFrmFormaProcesos* screen);

}  // namespace quelvo
