#pragma once
// TFrmFormaProcesos: the base of every process screen. It carries the
// company selector, the query-by-example and Accept buttons, the notes, the
// connection to the application server, two work datasets and a scroll area
// where the derived screen puts its own controls.
#include <QList>
#include <QPointer>
#include <QWidget>

#include "host/ClientDataSet.h"
#include "host/Components.h"
#include "host/DCOMConnection.h"

#define QUELVO_HOST_EXPORT __attribute__((visibility("default")))

class QScrollArea;
class QLabel;
class QFrame;
class QPushButton;

namespace quelvo {

class QUELVO_HOST_EXPORT TFrmFormaProcesos : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmFormaProcesos(QWidget* parent = nullptr);
  ~TFrmFormaProcesos() override;

  // Base start-up: user code, server identity of the connection, the
  // companies the user may use in the selector, and the first company change.
  virtual void FormCreate(QObject* sender);
  // Base company change: the application object's Tag and gStCodiEmpr take
  // the selected company code.
  virtual void cmbEmpresaChange(QObject* sender);
  void CambiarAltura(int height);
  void CambiarTamano(int width, int height);
  // Prepares the reports of the given data modules for preview: each one that
  // has a slot or invokable "PrepararPreview()" gets it called. The modules
  // join the screen's list (a module already listed is not listed twice).
  void PvAsignarRptPreview(const QList<QObject*>& components);
  QList<QObject*> ReportModules() const;  // the listed modules that still exist
  int ExecRemoteFunction(const QString& name, const VariantArray& input, VariantArray& output, QString& error);

  // Inherited controls.
  TQSDBQbe* QSDBQbe1 = nullptr;
  QPushButton* BitBtnAcepta = nullptr;
  TQsCmbCodigo* cmbEmpresa = nullptr;
  QLabel* LblEmpresa = nullptr;
  SClientDataSet* CdsTemporal = nullptr;
  SClientDataSet* CdsGnEmpre = nullptr;
  SDCOMConnection* DCOMCnction = nullptr;
  TQNotas* NotasQuelvo = nullptr;
  QFrame* PnlBotones = nullptr;
  QScrollArea* ScbProceso = nullptr;
  QWidget* ScrollContent() const { return mContent; }

  // The company selected now (0 when none).
  qint16 EmpresaSeleccionada() const;

  // A run of the screen is going: the host must not close or release the
  // screen under it. EnProcesoCambiado tells when it starts and ends.
  bool EnProceso() const { return mEnProceso > 0; }
  void IniciarProceso();
  void TerminarProceso();

 signals:
  void EnProcesoCambiado(bool enProceso);

 protected:
  QWidget* mContent = nullptr;

 private:
  void LlenarEmpresas();
  QList<QPointer<QObject>> mReportModules;
  bool mFilling = false;
  int mEnProceso = 0;
};

}  // namespace quelvo
