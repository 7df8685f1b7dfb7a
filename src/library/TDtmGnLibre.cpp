#include "library/TDtmGnLibre.h"

namespace quelvo {

TDtmGnLibre::TDtmGnLibre(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("DtmGnLibre")); }

TDtmGnLibre::~TDtmGnLibre() = default;

QString TDtmGnLibre::FechaServidor(IAppServer& pServidor) {
  return FechaServidor(VarToDate(pServidor.BuscarFechaServidor()));
}

}  // namespace quelvo
