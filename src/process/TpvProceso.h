#pragma once
// TpvProceso: the base of a process object. It carries the session values a
// job needs (program, user, session number, dialect), a named-parameter
// collection and a general library data module of its own.
//
// The company is not kept: InCodiEmpr() reads the host application object's
// tag each time it is asked, so a process always works for the company
// chosen now.
#include <QObject>
#include <QString>
#include <memory>

#include "library/TDtmGnLibre.h"
#include "process/TpvParametros.h"

namespace quelvo {

class TpvProceso : public QObject {
  Q_OBJECT
 public:
  explicit TpvProceso(QObject* AOwner = nullptr);
  ~TpvProceso() override;

  // The company code of the host application object, read now.
  virtual qint32 InCodiEmpr() const;

  TDtmGnLibre& gDtmLibre() { return *FDtmLibre; }
  TpvParametros& pvParams() { return *FpvParams; }

  qint32 RegistrosAvance() const { return FRegistrosAvance; }
  qint32 TotalRegistros() const { return FTotalRegistros; }
  void SetTotalRegistros(qint32 valor) { FTotalRegistros = valor; }
  const QString& StNombProg() const { return FStNombProg; }
  void SetStNombProg(const QString& valor) { FStNombProg = valor; }
  const QString& StCodiUsua() const { return FStCodiUsua; }
  void SetStCodiUsua(const QString& valor) { FStCodiUsua = valor; }
  qint32 InSessionID() const { return FInSessionID; }
  void SetInSessionID(qint32 valor) { FInSessionID = valor; }
  const QString& StDriver() const { return FStDriver; }
  void SetStDriver(const QString& valor) { FStDriver = valor; }
  const QString& StConsulta() const { return FStConsulta; }
  void SetStConsulta(const QString& valor) { FStConsulta = valor; }
  bool ManejaTrx() const { return FManejaTrx; }
  void SetManejaTrx(bool valor) { FManejaTrx = valor; }
  bool ManejaLogCache() const { return FManejaLogCache; }
  void SetManejaLogCache(bool valor) { FManejaLogCache = valor; }
  qint32 ProgressBuffer() const { return FProgressBuffer; }
  void SetProgressBuffer(qint32 valor) { FProgressBuffer = valor; }

  bool DebugMode() const { return FDebugMode; }
  // Stores the flag and applies it (AplicarModoDebug).
  void SetDebugMode(bool valor);

 protected:
  virtual void AplicarModoDebug() = 0;

  qint32 FRegistrosAvance = 0;
  qint32 FTotalRegistros = 0;
  std::unique_ptr<TDtmGnLibre> FDtmLibre;
  QString FStNombProg;
  QString FStCodiUsua;
  qint32 FInSessionID = 0;
  bool FDebugMode = false;
  QString FStConsulta;
  QString FStDriver;
  bool FManejaTrx = false;
  bool FManejaLogCache = false;
  qint32 FProgressBuffer = 1;
  std::unique_ptr<TpvParametros> FpvParams;
};

}  // namespace quelvo
