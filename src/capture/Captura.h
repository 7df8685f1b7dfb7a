#pragma once
// TCaptura: the module's pick-list dialog. A lookup button describes a
// query, the columns to return and the titles to show; the form lists the
// rows (narrowed with its query-by-example button, searched incrementally or
// by value on any column) and hands the picked row's values back.
//
// One form serves every lookup of the module: created at load, hidden
// between lookups, released at unload.
#include <QDialog>
#include <QPointer>
#include <QStringList>

#include "host/ClientDataSet.h"
#include "host/Components.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quelvo {

class SDCOMConnection;

class TCaptura : public QDialog {
  Q_OBJECT
 public:
  explicit TCaptura(QWidget* parent = nullptr);
  ~TCaptura() override;

  // Runs a lookup for a button: its connection, query text, Variables,
  // Titulo, Titulos and Valores; its tag 0 opens the list at once. True when
  // a row was picked; the button's Valores then hold the row's values.
  bool EjecutarCapturaCampo(TQPField& field);
  // The same with explicit settings; valores receives the picked values.
  bool EjecutarCaptura(SDCOMConnection* connection, const QStringList& query, const QStringList& variables,
                       const QString& title, const QStringList& titles, QStringList& valores);

  // Installs this form as the lookup of every TQPField; the form's
  // destruction removes it again.
  void InstalarComoCaptura();

  // ---- Fields -----------------------------------------------------------------
  bool FBoAbrir = true;
  QStringList FValores;
  QStringList FVariables;
  QStringList FDestino;
  SClientDataSet* FDataSet = nullptr;

  // ---- Controls -----------------------------------------------------------------
  QLabel* Label3 = nullptr;
  TQsCmbCodigo* CmbCampos = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* edtBusqueda = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* edtValor = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  TQuelvoDBgrid* DBGrid1 = nullptr;
  TQNavegador* QNavegador1 = nullptr;
  QPushButton* BitBtnAceptar = nullptr;
  QPushButton* BitBtn2 = nullptr;
  TQSDBQbe* QSDBQbe1 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QLabel* LblVersion = nullptr;
  SDataSource* Datos1 = nullptr;
  SClientDataSet* CdsTmp = nullptr;

  // ---- Events -------------------------------------------------------------------
  void FormShow();
  void BitBtnAceptarClick();
  void Datos1DataChange();
  void CdsTmpAfterOpen();
  void DBGrid1DblClick();
  void CmbCamposClick();
  void edtBusquedaKeyPress();
  void edtBusquedaChange();
  void SpeedButton1Click();

  // Messages go through here (a message box by default; tests record).
  std::function<void(const QString& message)> Mensaje;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MostrarMensaje(const QString& message);
  bool BuscarIncremental(const QString& text);

  QPointer<TQPField> mCampo;  // the button of the lookup under way
  QStringList mTitulos;       // titles of the lookup under way
  QString mBusquedaAnterior;  // the search text before the last keystroke
  bool mDobleClick = false;
  bool mTitulosAvisados = false;
  bool mInstalada = false;
};

}  // namespace quelvo
