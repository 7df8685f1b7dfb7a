#include "process/TpvProceso.h"

#include "host/Session.h"

namespace quelvo {

TpvProceso::TpvProceso(QObject* AOwner)
    : QObject(AOwner), FDtmLibre(std::make_unique<TDtmGnLibre>()), FpvParams(std::make_unique<TpvParametros>()) {}

TpvProceso::~TpvProceso() = default;

qint32 TpvProceso::InCodiEmpr() const { return Application()->Tag(); }

void TpvProceso::SetDebugMode(bool valor) {
  FDebugMode = valor;
  AplicarModoDebug();
}

}  // namespace quelvo
