#pragma once
// The shared data-aware components of the process screens: data source,
// grid, navigator, code combo, notes, help links, lookup button and the
// query-by-example button.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QToolButton>
#include <functional>

#include "host/ClientDataSet.h"

#define QUELVO_HOST_EXPORT __attribute__((visibility("default")))

class QAbstractTableModel;

namespace quelvo {

class SDCOMConnection;

// Links a dataset to data-aware controls and reports its changes.
class QUELVO_HOST_EXPORT SDataSource : public QObject {
  Q_OBJECT
 public:
  explicit SDataSource(QObject* parent = nullptr);
  ~SDataSource() override;
  SClientDataSet* DataSet() const { return mDataSet; }
  void SetDataSet(SClientDataSet* dataSet);
  bool AutoEdit() const { return mAutoEdit; }
  void SetAutoEdit(bool autoEdit) { mAutoEdit = autoEdit; }
  // Runs on every move, reopen, close and row change of the dataset.
  std::function<void(SDataSource&)> OnDataChange;

 signals:
  void DataChanged(quelvo::TDataEvent event);

 private:
  void Detach();
  QPointer<SClientDataSet> mDataSet;
  int mObserver = 0;
  bool mAutoEdit = true;
};

// Read-only grid over a data source; the selected row follows the cursor and
// picking a row moves the cursor.
class QUELVO_HOST_EXPORT TQuelvoDBgrid : public QTableView {
  Q_OBJECT
 public:
  explicit TQuelvoDBgrid(QWidget* parent = nullptr);
  SDataSource* DataSource() const { return mSource; }
  void SetDataSource(SDataSource* source);
  // Field names shown as columns, in order; empty = every visible field.
  void SetColumns(const QStringList& fieldNames);
  QStringList Columns() const;
  int ColumnCount() const;
  QString ColumnFieldName(int column) const;

 private:
  void Reload();
  QPointer<SDataSource> mSource;
  QStringList mColumns;
  QAbstractTableModel* mModel = nullptr;
  bool mSyncing = false;
};

// First / prior / next / last buttons over a data source.
class QUELVO_HOST_EXPORT TQNavegador : public QWidget {
  Q_OBJECT
 public:
  explicit TQNavegador(QWidget* parent = nullptr);
  void SetDataSource(SDataSource* source) { mSource = source; }
  SDataSource* DataSource() const { return mSource; }

 private:
  QPointer<SDataSource> mSource;
};

// Combo box with a displayed entry list and a parallel list of codes.
class QUELVO_HOST_EXPORT TQsCmbCodigo : public QComboBox {
  Q_OBJECT
 public:
  explicit TQsCmbCodigo(QWidget* parent = nullptr);
  void SetEntradas(const QStringList& entries, const QStringList& codes);
  QStringList Entradas() const;
  QStringList Codigos() const { return mCodes; }
  QString Codigo() const;  // code of the selected entry; empty when none
  bool SetCodigo(const QString& code);  // false when the code is not listed

 private:
  QStringList mCodes;
};

// Notes of a process screen: its title and form name.
class QUELVO_HOST_EXPORT TQNotas : public QLabel {
  Q_OBJECT
 public:
  explicit TQNotas(QWidget* parent = nullptr);
  QString TituloForma() const { return mTitulo; }
  void SetTituloForma(const QString& title);
  QString NombreForma() const { return mNombre; }
  void SetNombreForma(const QString& name) { mNombre = name; }

 private:
  QString mTitulo, mNombre;
};

// Help links: a click on one of the labels opens the program at the same
// position of the path list.
class QUELVO_HOST_EXPORT TQInfoAyuda : public QObject {
  Q_OBJECT
 public:
  explicit TQInfoAyuda(QObject* parent = nullptr);
  void AsignarEventosMouseDown(const QList<QLabel*>& labels, const QStringList& programPaths);
  QString ProgramaDe(QLabel* label) const;
  // Opens a program path; the default opens an existing file with the
  // desktop and reports a missing one. Tests record instead.
  std::function<void(const QString& path)> OnAbrirPrograma;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QPointer<QLabel>> mLabels;
  QStringList mPaths;
};

// Lookup button: runs its query through the connection, lets the user pick a
// row and leaves the chosen row's values (the Valores columns) in Valores.
class QUELVO_HOST_EXPORT TQPField : public QToolButton {
  Q_OBJECT
 public:
  explicit TQPField(QWidget* parent = nullptr);
  QStringList Variables;  // names the values are known by
  QStringList ValoresCampos;  // columns whose values are returned, in order
  // Set-up: the columns to return (kept in ValoresCampos by the first lookup);
  // after a confirmed lookup: the chosen row's values of those columns.
  QStringList Valores;
  QString Titulo;
  QStringList Titulos;  // column titles
  QString DataBaseName;
  QString Sql;  // the query text
  SDCOMConnection* Connection = nullptr;
  int Tag = 0;  // 0: the list opens at once; otherwise the user first gives conditions

  // The query text as its lines.
  QStringList SqlLineas() const;

  // Runs the lookup; true when the user confirmed a row. With a lookup form
  // installed (SetEjecutorCaptura) the form owns the whole lookup; without
  // one a plain list is shown.
  bool Ejecutar();
  // Picks a row of the result (-1 = cancelled) for the plain list. The default
  // shows a list dialog.
  std::function<int(SClientDataSet& rows, const QString& title, const QStringList& titles)> Chooser;

  // The lookup form of the loaded module: runs a lookup for a button and
  // returns whether a row was picked (the button's Valores then hold the
  // values). The module installs it when it creates its form and clears it
  // (nullptr) when it releases the form.
  using TEjecutorCaptura = std::function<bool(TQPField& field)>;
  static void SetEjecutorCaptura(TEjecutorCaptura runner);
  static bool HayEjecutorCaptura();
};

// Query-by-example button: the user picks a field, an operator and a value;
// each condition is appended to the dataset's statement with the field's own
// name and the value as a checked, typed literal, and the dataset reopens.
class QUELVO_HOST_EXPORT TQSDBQbe : public QPushButton {
  Q_OBJECT
 public:
  explicit TQSDBQbe(QWidget* parent = nullptr);

  int Tag = 0;                  // 1: the base statement has a WHERE of its own
  bool PregTodo = false;        // ask before running without any condition
  QStringList ExcluirCampos;    // fields the user may not restrict
  // Dates typed in conditions are read with FormatoFecha ("dd/MM/yyyy") when
  // UsarFormatoFecha is on; otherwise with the session's date form.
  QString FormatoFecha;
  bool UsarFormatoFecha = false;

  void SetDataset(SClientDataSet* dataSet);
  SClientDataSet* Dataset() const { return mDataSet; }
  // Forgets the user's conditions and takes the dataset's current statement
  // as the base; with reopen, reopens the dataset on it.
  void Inicializar(bool reopen = false);
  // Reopens the dataset with a text written by the program. A text that
  // starts with AND or WHERE (" AND 1=0", " WHERE 1=0") is put after the base
  // statement and the user's conditions as it stands, for this opening only;
  // an empty text reopens on the base statement and the user's conditions;
  // any other text is a condition kept with the user's ones.
  void Qquery(const QString& text);

  // The operators offered, in order.
  static QStringList Operadores();
  // Builds the condition for field / operator / typed value; raises
  // EDatabaseError with a Spanish message when the value does not suit.
  QString ConstruirCondicion(const QString& fieldName, const QString& op, const QString& value) const;
  // Adds a user condition (validated) without reopening.
  void AgregarCondicion(const QString& fieldName, const QString& op, const QString& value);
  QStringList Condiciones() const { return mConditions; }
  void LimpiarCondiciones() { mConditions.clear(); }
  // Reopens the dataset on the base statement plus the conditions.
  void Aplicar();
  QString SentenciaBase() const { return mBase; }
  QStringList CamposConsultables() const;

  // Asks "yes/no" (PregTodo); the default shows a message box.
  std::function<bool(const QString& question)> Confirmar;
  // Runs after the dataset was reopened by the button.
  std::function<void()> OnConsulta;

  // Shows the dialog; true when the user applied conditions.
  bool Ejecutar();

 private:
  QString QualifiedName(const QString& fieldName) const;
  QPointer<SClientDataSet> mDataSet;
  QString mBase;
  bool mHaveBase = false;
  QStringList mConditions;
};

// Appends a condition to a statement: before ORDER BY / GROUP BY when there
// is one, joined with AND when the statement has a WHERE of its own.
QUELVO_HOST_EXPORT QString AppendCondition(const QString& statement, const QString& condition);
// Puts a text that carries its own AND / WHERE (" AND 1=0") at the end of a
// statement's conditions: before a closing ORDER BY / GROUP BY when there is
// one, else at the end.
QUELVO_HOST_EXPORT QString AppendRawCondition(const QString& statement, const QString& text);

// The SQL literal of a value for a field type; raises EDatabaseError when the
// text is not a value of that type (dates in the canonical form
// 'YYYY-MM-DD HH:MM:SS', numbers with "." as decimal point, texts quoted with
// embedded quotes doubled).
QUELVO_HOST_EXPORT QString SqlLiteral(TFieldType type, const QString& text, const QString& fieldLabel = QString());

}  // namespace quelvo
