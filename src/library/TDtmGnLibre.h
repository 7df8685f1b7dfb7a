#pragma once
// The suite's general library data module.
//
// The module creates one shared instance at load time, and every process
// object owns one more. The calendar, date-text and number operations are
// the stateless ones of TGnCalendario, offered here under their own names
// (TDtmGnLibre::SumaAFecha, lib.DiasEntre, ...); the database services (error
// log, run registry, query helpers) join this class as further bases
// (TGnQueryHelpers, TGnLogErrores).
#include <QObject>

#include "host/AppServer.h"
#include "library/GnCalendario.h"
#include "library/GnLogErrores.h"
#include "library/QueryHelpers.h"

namespace quelvo {

class TDtmGnLibre : public QObject, public TGnCalendario, public TGnQueryHelpers, public TGnLogErrores {
  Q_OBJECT

 public:
  explicit TDtmGnLibre(QObject* owner = nullptr);
  ~TDtmGnLibre() override;

  using TGnCalendario::FechaServidor;
  // The application server's current date and time written with the server
  // date mask of the settings file (FechaServidor of that date-time).
  static QString FechaServidor(IAppServer& pServidor);
};

}  // namespace quelvo
