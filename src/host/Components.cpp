// Shared data-aware components.
#include "host/Components.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "host/DCOMConnection.h"
#include "host/Session.h"

namespace quelvo {

// ---- SDataSource ---------------------------------------------------------------

SDataSource::SDataSource(QObject* parent) : QObject(parent) {}

// The observer registered in SetDataSet captures this, so it has to be taken off the data set
// before the object goes away; otherwise a later notification would call into a destroyed source.
SDataSource::~SDataSource() { Detach(); }

// An mObserver of 0 means that nothing is registered, which lets the destructor and SetDataSet
// both call this in any state. The id belongs to the data set in mDataSet, so SetDataSet must call
// this before it stores the new pointer.
void SDataSource::Detach() {
  if (mDataSet && mObserver) mDataSet->RemoveObserver(mObserver);
  mObserver = 0;
}

void SDataSource::SetDataSet(SClientDataSet* dataSet) {
  Detach();
  mDataSet = dataSet;
  if (!dataSet) return;
  // Each data set event is passed on twice, in a fixed order: first the Qt signal, which the grid
  // listens to, then the OnDataChange callback. A callback therefore runs after the directly
  // connected controls have caught up with the new state.
  mObserver = dataSet->AddObserver([this](TDataEvent e) {
    emit DataChanged(e);
    if (OnDataChange) OnDataChange(*this);
  });
}

// ---- grid ---------------------------------------------------------------------

namespace {

// Read-only view of a data set for the grid. It stores no cell values: each request reads the
// visible row straight from the data set, so the model has to be reset when rows or fields change.
// The QPointer turns null when the data set is destroyed, and the model then shows no rows.
class DataSetModel : public QAbstractTableModel {
 public:
  explicit DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}
  QPointer<SClientDataSet> ds;
  // Maps a grid column to a field position in the data set. With fields 0, 1, 2 and field 1
  // hidden, the list is 0, 2 and grid column 1 shows field 2.
  QList<int> fields;

  // Rebuilds the column map. An empty column list means the visible fields in their own order; an
  // explicit list sets the order itself, can show a hidden field, and drops names the data set
  // does not have. The change happens between beginResetModel and endResetModel because the view
  // discards its cached row and column counts there.
  void Reset(SClientDataSet* dataSet, const QStringList& columns) {
    beginResetModel();
    ds = dataSet;
    fields.clear();
    if (ds) {
      if (columns.isEmpty()) {
        for (int i = 0; i < ds->FieldCount(); ++i)
          if (ds->Fields(i)->Visible()) fields << i;
      } else {
        for (const QString& c : columns)
          if (TField* f = ds->FindField(c)) fields << f->Index();
      }
    }
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    // A table has no child rows, so a valid parent gives 0. The count is that of the rows the
    // filter lets through, which matches the row numbering VisibleValue expects.
    return parent.isValid() || !ds ? 0 : ds->RecordCount();
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(fields.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    // The column map may be shorter than the index a view still holds, so the column is checked
    // before it is used to look up the field.
    if (!ds || role != Qt::DisplayRole || index.column() >= fields.size()) return QVariant();
    const TField* f = ds->Fields(fields[index.column()]);
    Variant v = ds->VisibleValue(index.row(), f->Index());
    if (VarIsEmptyOrNull(v)) return QString();
    switch (f->DataType()) {
      case TFieldType::ftDateTime: return FormatDayCount(VarToDate(v));
      case TFieldType::ftBlob: return QStringLiteral("(bytes)");
      case TFieldType::ftFixedChar: {
        // Char n values are stored padded with blanks up to their size. The padding is taken off
        // for display, while blanks at the start stay because they belong to the value.
        QString t = VarToStr(v);
        while (t.endsWith(QLatin1Char(' '))) t.chop(1);
        return t;
      }
      case TFieldType::ftFloat: {
        double d = VarToDouble(v);
        // A whole number is shown without decimals or exponent, so 1200.0 gives "1200", while 12.5
        // goes through VarToStr. The 1e15 limit keeps the value well inside the range of qint64
        // and where a double still holds whole numbers exactly.
        if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
        return VarToStr(v);
      }
      default: return VarToStr(v);
    }
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole) return QVariant();
    if (o == Qt::Vertical) return section + 1;
    if (!ds || section >= fields.size()) return QVariant();
    return ds->Fields(fields[section])->DisplayLabel();
  }
};

}  // namespace

// Moving the current row in the grid moves the data set, and the handler set up in SetDataSource
// does the reverse. mSyncing breaks the circle: it is set while the grid selects a row on behalf
// of the data set, and the handler here then ignores the change.
TQuelvoDBgrid::TQuelvoDBgrid(QWidget* parent) : QTableView(parent) {
  auto* model = new DataSetModel(this);
  mModel = model;
  // setModel creates the selection model, so the connection to selectionModel() below has to come
  // after it. A later setModel call would bring a new selection model without this connection.
  setModel(model);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->setDefaultSectionSize(20);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
    if (mSyncing || !cur.isValid() || !mSource || !mSource->DataSet()) return;
    SClientDataSet* ds = mSource->DataSet();
    // Grid rows count from 0 and RecNo from 1, so grid row 4 is record 5. When the data set is
    // already there, nothing is called and no extra scroll takes place.
    if (ds->Active() && ds->RecNo() != cur.row() + 1) {
      // Moving the record can run event code of the program and can raise. The exception is shown
      // here because it must not travel through Qt's signal delivery.
      try {
        ds->SetRecNo(cur.row() + 1);
      } catch (const std::exception& e) {
        Application()->ShowException(e);
      }
    }
  });
}

// Connections from the old source to this grid are cut first; without that, its events would go on
// reloading the grid. The new handler reads mSource at the time of the event, and a null source
// leaves the grid empty through Reload.
void TQuelvoDBgrid::SetDataSource(SDataSource* source) {
  if (mSource) disconnect(mSource, nullptr, this, nullptr);
  mSource = source;
  if (source) {
    connect(source, &SDataSource::DataChanged, this, [this](TDataEvent e) {
      // A scroll or a change in one record leaves the set of rows and columns as it was, so moving
      // the selection and repainting is enough. The other events may change either of them and go
      // to the full Reload.
      if (e == TDataEvent::deScrolled || e == TDataEvent::deRecordChanged) {
        SClientDataSet* ds = mSource ? mSource->DataSet() : nullptr;
        // RecNo is 0 when there is no current row or a row is being inserted; the old selection
        // then stays as it is.
        if (ds && ds->RecNo() > 0) {
          mSyncing = true;
          selectRow(ds->RecNo() - 1);
          mSyncing = false;
        }
        viewport()->update();
        return;
      }
      Reload();
    });
  }
  Reload();
}

void TQuelvoDBgrid::SetColumns(const QStringList& fieldNames) {
  mColumns = fieldNames;
  Reload();
}

// With a data set, this gives the columns really shown, so names that were not found are missing
// and an empty request comes back as the visible fields. Without one, it returns the names as they
// were requested.
QStringList TQuelvoDBgrid::Columns() const {
  auto* m = static_cast<DataSetModel*>(mModel);
  QStringList out;
  if (!m->ds) return mColumns;
  for (int i : m->fields) out << m->ds->Fields(i)->FieldName();
  return out;
}

int TQuelvoDBgrid::ColumnCount() const { return mModel->columnCount(QModelIndex()); }

// A column number out of range gives an empty string, since value() does not fail on a bad index.
QString TQuelvoDBgrid::ColumnFieldName(int column) const { return Columns().value(column); }

// Resetting the model loses the selection, so the row of the current record is selected again
// afterwards. Both steps run under mSyncing; otherwise selecting the row would be taken for a move
// by the user.
void TQuelvoDBgrid::Reload() {
  auto* m = static_cast<DataSetModel*>(mModel);
  mSyncing = true;
  m->Reset(mSource ? mSource->DataSet() : nullptr, mColumns);
  SClientDataSet* ds = mSource ? mSource->DataSet() : nullptr;
  if (ds && ds->RecNo() > 0) selectRow(ds->RecNo() - 1);
  mSyncing = false;
}

// ---- navigator --------------------------------------------------------------------

TQNavegador::TQNavegador(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Each entry ties a button's object name and caption to the cursor method it calls, so one loop
  // can build all the buttons. The order of the entries is the order on screen.
  struct B {
    const char* name;
    const char* text;
    void (SClientDataSet::*move)();
  } buttons[] = {{"BtnPrimero", "|<", &SClientDataSet::First},
                 {"BtnAnterior", "<", &SClientDataSet::Prior},
                 {"BtnSiguiente", ">", &SClientDataSet::Next},
                 {"BtnUltimo", ">|", &SClientDataSet::Last}};
  for (const B& b : buttons) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setText(QString::fromLatin1(b.text));
    // The method pointer is copied for the lambda because the table is a local array and is gone
    // when the constructor returns.
    auto move = b.move;
    connect(button, &QToolButton::clicked, this, [this, move]() {
      // The source is looked up at each click, so the buttons can be created before a source is
      // set. Without an open data set a click does nothing.
      if (!mSource || !mSource->DataSet() || !mSource->DataSet()->Active()) return;
      try {
        (mSource->DataSet()->*move)();
      } catch (const std::exception& e) {
        Application()->ShowException(e);
      }
    });
    layout->addWidget(button);
  }
}

// ---- code combo -------------------------------------------------------------------

TQsCmbCodigo::TQsCmbCodigo(QWidget* parent) : QComboBox(parent) {}

// Entries and codes are parallel lists: the code at position i belongs to the entry at position i.
// Signals are blocked while the list is filled, so nobody is told of a selection before mCodes
// matches the new entries.
void TQsCmbCodigo::SetEntradas(const QStringList& entries, const QStringList& codes) {
  QSignalBlocker block(this);
  clear();
  addItems(entries);
  mCodes = codes;
  setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

QStringList TQsCmbCodigo::Entradas() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << itemText(i);
  return out;
}

// With nothing selected the index is -1, and an entry may lack a code; both give an empty string.
QString TQsCmbCodigo::Codigo() const { return mCodes.value(currentIndex()); }

// Only the code passed in is trimmed, and the comparison is exact, including letter case. An
// unknown code returns false and leaves the selection unchanged.
bool TQsCmbCodigo::SetCodigo(const QString& code) {
  const int i = int(mCodes.indexOf(code.trimmed()));
  if (i < 0) return false;
  setCurrentIndex(i);
  return true;
}

// ---- notes ------------------------------------------------------------------------

TQNotas::TQNotas(QWidget* parent) : QLabel(parent) {
  QFont f = font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 2);
  setFont(f);
}

void TQNotas::SetTituloForma(const QString& title) {
  mTitulo = title;
  setText(title);
}

// ---- help links -------------------------------------------------------------------

TQInfoAyuda::TQInfoAyuda(QObject* parent) : QObject(parent) {}

// Labels and paths are matched by position. The filter is taken off the previous labels first, so
// a label left out of the new list no longer opens a program.
void TQInfoAyuda::AsignarEventosMouseDown(const QList<QLabel*>& labels, const QStringList& programPaths) {
  for (const auto& l : mLabels)
    if (l) l->removeEventFilter(this);
  mLabels.clear();
  mPaths = programPaths;
  for (QLabel* l : labels) {
    // A null label is still added to the list. Skipping it would shift the labels after it against
    // mPaths: with labels A, null, B, label B must stay at position 2 to find the third path.
    mLabels << QPointer<QLabel>(l);
    if (!l) continue;
    l->installEventFilter(this);
    // The label was just appended, so its position is the list size less one. A missing or blank
    // path keeps the normal arrow cursor and marks the label as not linked.
    const bool linked = !programPaths.value(int(mLabels.size()) - 1).trimmed().isEmpty();
    l->setCursor(linked ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
}

QString TQInfoAyuda::ProgramaDe(QLabel* label) const {
  for (int i = 0; i < mLabels.size(); ++i)
    if (mLabels[i] == label) return mPaths.value(i);
  return QString();
}

// A handler in OnAbrirPrograma takes over completely and receives the path without a check that
// the file exists. The press is not consumed: the event goes on to the base class and the label
// still handles it.
bool TQInfoAyuda::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    const QString path = ProgramaDe(qobject_cast<QLabel*>(watched)).trimmed();
    if (!path.isEmpty()) {
      if (OnAbrirPrograma) {
        OnAbrirPrograma(path);
      } else if (QFileInfo::exists(path)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
      } else {
        Application()->ShowErrorMessage(QStringLiteral("No se encontró el programa %1").arg(path));
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---- lookup button ------------------------------------------------------------------

TQPField::TQPField(QWidget* parent) : QToolButton(parent) {
  setText(QStringLiteral("..."));
  setToolTip(QStringLiteral("Buscar"));
}

// Shows the rows in a modal list and returns the zero-based position chosen, or -1 when cancelled
// or when no row is current. Table rows are filled in visible order, so the result plus one is a
// record number for SetRecNo. The data set's cursor is not moved while filling.
static int ShowListDialog(SClientDataSet& rows, const QString& title, const QStringList& titles) {
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("DlgLista"));
  dialog.setWindowTitle(title.trimmed());
  auto* layout = new QVBoxLayout(&dialog);
  auto* table = new QTableWidget(rows.RecordCount(), rows.FieldCount(), &dialog);
  QStringList headers;
  // A column beyond the end of titles falls back to the field's display label, so the caller may
  // title just the first columns.
  for (int c = 0; c < rows.FieldCount(); ++c) headers << titles.value(c, rows.Fields(c)->DisplayLabel());
  table->setHorizontalHeaderLabels(headers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < rows.RecordCount(); ++r)
    for (int c = 0; c < rows.FieldCount(); ++c)
      table->setItem(r, c, new QTableWidgetItem(VarToStr(rows.VisibleValue(r, c)).trimmed()));
  layout->addWidget(table);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(table, &QTableWidget::cellDoubleClicked, &dialog, &QDialog::accept);
  layout->addWidget(box);
  if (rows.RecordCount() > 0) table->selectRow(0);
  dialog.resize(560, 400);
  if (dialog.exec() != QDialog::Accepted) return -1;
  return table->currentRow();
}

namespace {
// One runner shared by every TQPField. As a function-local static it is created on first use, so
// it can be set during start-up regardless of the order in which other statics are initialised.
TQPField::TEjecutorCaptura& EjecutorCaptura() {
  static TQPField::TEjecutorCaptura runner;
  return runner;
}
}  // namespace

void TQPField::SetEjecutorCaptura(TEjecutorCaptura runner) { EjecutorCaptura() = std::move(runner); }
bool TQPField::HayEjecutorCaptura() { return bool(EjecutorCaptura()); }

QStringList TQPField::SqlLineas() const { return Sql.split(QLatin1Char('\n')); }

// Returns true when a row was chosen, with its column values left in Valores. An installed runner
// replaces the whole process, including the query and the filling of Valores.
bool TQPField::Ejecutar() {
  if (!Connection) throw EDatabaseError(QStringLiteral("El botón de búsqueda no tiene conexión con el servidor"));
  if (EjecutorCaptura()) {
    // The runner may be replaced while it runs (the module unloading): call a copy.
    const TEjecutorCaptura runner = EjecutorCaptura();
    return runner(*this);
  }
  if (!Connection) throw EDatabaseError(QStringLiteral("El botón de búsqueda no tiene conexión con el servidor"));
  SClientDataSet rows(QStringLiteral("QryLista"), nullptr);
  rows.SetRemoteServer(Connection);
  rows.SetProviderName(QStringLiteral("DtsPTemporal"));
  rows.SetCommandText(Sql);
  rows.Open();
  // Chooser stands in for the dialog and follows the same contract: a zero-based row position,
  // negative for cancel.
  const int chosen = Chooser ? Chooser(rows, Titulo, Titulos) : ShowListDialog(rows, Titulo, Titulos);
  // Covers both a cancel and a position outside the result, an empty result included. Valores is
  // not touched in either case.
  if (chosen < 0 || chosen >= rows.RecordCount()) return false;
  rows.SetRecNo(chosen + 1);
  // The set-up may name the returned columns in Valores; they are kept in
  // ValoresCampos, since Valores then receives the chosen values.
  if (ValoresCampos.isEmpty() && !Valores.isEmpty()) ValoresCampos = Valores;
  QStringList values;
  const QStringList columns = ValoresCampos.isEmpty() ? Variables : ValoresCampos;
  // FieldByName raises when the result lacks a column. Values are collected in a local list first,
  // so Valores then keeps its previous content instead of a partial row.
  for (const QString& c : columns) values << rows.FieldByName(c)->AsString().trimmed();
  Valores = values;
  return true;
}

// ---- query by example -----------------------------------------------------------------

namespace {

// Positions of the top-level WHERE and of the first top-level GROUP / ORDER,
// outside quotes and parentheses (-1 when absent).
struct TStatementShape {
  int wherePos = -1;
  int tailPos = -1;
};

// Scans an upper-case copy once, tracking quotes and parenthesis depth. For "SELECT A FROM T WHERE
// A=1 ORDER BY A" it gives wherePos 16 and tailPos 26. Words inside a subquery in parentheses are
// passed over because the depth there is above 0.
TStatementShape ShapeOf(const QString& statement) {
  const QString up = statement.toUpper();
  TStatementShape shape;
  int depth = 0;
  bool inQuote = false;
  // The characters on both sides must not be letters, digits or an underscore, so ORDER_ID or
  // REORDER does not count as ORDER.
  auto isWordAt = [&](int i, const char* word) {
    const int n = int(qstrlen(word));
    if (up.mid(i, n) != QLatin1String(word)) return false;
    const bool before = i == 0 || !(up[i - 1].isLetterOrNumber() || up[i - 1] == QLatin1Char('_'));
    const bool after = i + n >= up.size() || !(up[i + n].isLetterOrNumber() || up[i + n] == QLatin1Char('_'));
    return before && after;
  };
  for (int i = 0; i < up.size(); ++i) {
    const QChar c = up[i];
    // A doubled quote inside a text toggles the flag twice and leaves it as it was, so 'a''b' is
    // still skipped as one text.
    if (c == QLatin1Char('\'')) inQuote = !inQuote;
    if (inQuote) continue;
    if (c == QLatin1Char('(')) ++depth;
    else if (c == QLatin1Char(')')) --depth;
    else if (depth == 0) {
      if (isWordAt(i, "WHERE")) shape.wherePos = i;
      else if (shape.tailPos < 0 && (isWordAt(i, "GROUP") || isWordAt(i, "ORDER"))) shape.tailPos = i;
    }
  }
  return shape;
}

// White space must follow the word, so "ANDEN = 1" does not start with AND, and the bare word
// alone does not match either.
bool StartsWithWord(const QString& text, const char* word) {
  const QString t = text.trimmed();
  const int n = int(qstrlen(word));
  return t.size() > n && t.left(n).compare(QLatin1String(word), Qt::CaseInsensitive) == 0 && t[n].isSpace();
}

}  // namespace

// Puts the condition before any GROUP or ORDER part. "SELECT A FROM T ORDER BY A" with "B=2"
// becomes "SELECT A FROM T", "WHERE (B=2)", "ORDER BY A" on three lines; a second call finds that
// WHERE and adds "AND (...)". Calls can thus be chained. The parentheses keep an OR inside the
// condition together.
QString AppendCondition(const QString& statement, const QString& condition) {
  const TStatementShape shape = ShapeOf(statement);
  QString head = shape.tailPos >= 0 ? statement.left(shape.tailPos) : statement;
  const QString tail = shape.tailPos >= 0 ? statement.mid(shape.tailPos) : QString();
  while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
  head += (shape.wherePos >= 0 && (shape.tailPos < 0 || shape.wherePos < shape.tailPos)) ? QStringLiteral("\n  AND (")
                                                                                         : QStringLiteral("\nWHERE (");
  head += condition + QStringLiteral(")\n");
  return head + tail;
}

// Inserts the text as written, without parentheses or a joining word, so it must bring its own AND
// or WHERE. Blank text returns the statement unchanged.
QString AppendRawCondition(const QString& statement, const QString& text) {
  if (text.trimmed().isEmpty()) return statement;
  const TStatementShape shape = ShapeOf(statement);
  if (shape.tailPos < 0) return statement + text;
  return statement.left(shape.tailPos) + text + QLatin1Char('\n') + statement.mid(shape.tailPos);
}

// Turns what the user typed into a literal for the statement, or raises EDatabaseError naming the
// field. Numbers are parsed and written anew rather than copied, so "+007" becomes 7, and text is
// quoted with its inner quotes doubled.
QString SqlLiteral(TFieldType type, const QString& text, const QString& fieldLabel) {
  const QString t = text.trimmed();
  // Throws in every case; the QString return type is there so that each branch can write "return
  // fail(...)".
  auto fail = [&](const char* what) -> QString {
    throw EDatabaseError(QStringLiteral("El valor '%1' no es %2 para el campo %3")
                             .arg(text, QString::fromUtf8(what), fieldLabel));
  };
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
      // At most 18 digits are accepted, which always fit in a qint64. The narrower ranges are
      // checked below: 40000 is refused for a smallint and accepted for an integer.
      static const QRegularExpression re(QStringLiteral("^[+-]?\\d{1,18}$"));
      if (!re.match(t).hasMatch()) return fail("un número entero válido");
      bool ok = false;
      const qint64 v = t.toLongLong(&ok);
      if (!ok) return fail("un número entero válido");
      if (type == TFieldType::ftSmallint && (v < -32768 || v > 32767)) return fail("un número entero válido");
      if (type == TFieldType::ftInteger && (v < -2147483648LL || v > 2147483647LL)) return fail("un número entero válido");
      return QString::number(v);
    }
    case TFieldType::ftFloat: {
      // Digits with an optional decimal part; "," or "." as decimal point.
      static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
      if (!re.match(t).hasMatch()) return fail("un número válido");
      bool ok = false;
      const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
      if (!ok || !std::isfinite(v)) return fail("un número válido");
      // 17 significant digits are enough to read back the same double, and the output uses a
      // point: "3,5" gives 3.5, while "0.1" gives 0.10000000000000001.
      return QString::number(v, 'g', 17);
    }
    case TFieldType::ftDateTime: {
      double days = 0;
      try {
        days = VarToDate(t);
      } catch (const EVariantError&) {
        return fail("una fecha válida (dd/mm/aaaa)");
      }
      const double whole = std::floor(days);
      // Day 0 is 30 December 1899, and the fraction is the time of day. A count of 2.5 has whole
      // part 2 and 43200000 ms, giving '1900-01-01 12:00:00'.
      QDateTime dt(QDate(1899, 12, 30).addDays(qint64(whole)),
                   QTime::fromMSecsSinceStartOfDay(int(std::llround((days - whole) * 86400000.0)) % 86400000));
      return QLatin1Char('\'') + dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
    }
    case TFieldType::ftBoolean:
      if (t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return QStringLiteral("1");
      if (t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return QStringLiteral("0");
      return fail("un valor lógico válido");
    case TFieldType::ftBlob:
      return fail("consultable");
    default: {
      // Works on the text as given, not the trimmed copy, because blanks at either end may be part
      // of the value. L'Eau becomes 'L''Eau'.
      QString q = text;
      q.replace(QLatin1Char('\''), QLatin1String("''"));
      return QLatin1Char('\'') + q + QLatin1Char('\'');
    }
  }
}

TQSDBQbe::TQSDBQbe(QWidget* parent) : QPushButton(parent) {
  setText(QStringLiteral("&Consultar"));
  connect(this, &QPushButton::clicked, this, [this]() {
    try {
      Ejecutar();
    } catch (const std::exception& e) {
      Application()->ShowException(e);
    }
  });
}

// These texts serve both as the choices in the dialog and as the operator values
// ConstruirCondicion compares with, so a changed text has to be changed there too. The comparison
// signs go into the statement as they are.
QStringList TQSDBQbe::Operadores() {
  return {QStringLiteral("="),          QStringLiteral("<>"),          QStringLiteral(">"),
          QStringLiteral(">="),         QStringLiteral("<"),           QStringLiteral("<="),
          QStringLiteral("Contiene"),   QStringLiteral("Empieza por"), QStringLiteral("Es nulo"),
          QStringLiteral("No es nulo")};
}

// The base statement and the conditions belong to the previous data set. With mHaveBase false, the
// next operation reads the base from the new one.
void TQSDBQbe::SetDataset(SClientDataSet* dataSet) {
  mDataSet = dataSet;
  mHaveBase = false;
  mConditions.clear();
}

// Takes the current command text as the base and forgets the conditions. Call it while the data
// set holds its plain statement: after Aplicar the command text already contains the conditions,
// and they would become a fixed part of the base.
void TQSDBQbe::Inicializar(bool reopen) {
  mConditions.clear();
  if (!mDataSet) return;
  mBase = mDataSet->CommandText();
  mHaveBase = true;
  if (reopen) {
    mDataSet->Close();
    mDataSet->Open();
  }
}

// Calculated and lookup fields have no column on the server to compare with, and blobs have no
// literal form, so they are left out along with ExcluirCampos. The list comes from the data set's
// current fields and is empty while it has none.
QStringList TQSDBQbe::CamposConsultables() const {
  QStringList out;
  if (!mDataSet) return out;
  for (int i = 0; i < mDataSet->FieldCount(); ++i) {
    const TField* f = mDataSet->Fields(i);
    if (f->FieldKind() != TFieldKind::fkData || f->DataType() == TFieldType::ftBlob) continue;
    bool excluded = false;
    for (const QString& x : ExcluirCampos)
      if (x.trimmed().compare(f->FieldName(), Qt::CaseInsensitive) == 0) excluded = true;
    if (!excluded) out << f->FieldName();
  }
  return out;
}

QString TQSDBQbe::QualifiedName(const QString& fieldName) const {
  // The field's own name as the statement's select list writes it
  // ("C.COD_EMPL"), so that a condition is never ambiguous in a join.
  const QString base = mHaveBase ? mBase : (mDataSet ? mDataSet->CommandText() : QString());
  const int from = int(base.indexOf(QRegularExpression(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption)));
  // Only the select list is searched, so a qualifier in a join or WHERE is not picked up. For
  // "SELECT C.COD_EMPL, E.NOMBRE FROM ..." the field NOMBRE gives E.NOMBRE; a field written
  // without a qualifier keeps its bare name.
  const QString select = from > 0 ? base.left(from) : base;
  QRegularExpression re(QStringLiteral("\\b([A-Za-z_][A-Za-z0-9_]*)\\.%1\\b").arg(QRegularExpression::escape(fieldName)),
                        QRegularExpression::CaseInsensitiveOption);
  auto m = re.match(select);
  if (m.hasMatch()) return m.captured(1) + QLatin1Char('.') + fieldName;
  return fieldName;
}

// Builds the text of one condition without storing it, so the dialog can check an entry before
// accepting it. The null operators are handled first because they need no value; the others raise
// when it is blank.
QString TQSDBQbe::ConstruirCondicion(const QString& fieldName, const QString& op, const QString& value) const {
  if (!mDataSet) throw EDatabaseError(QStringLiteral("El botón de consulta no tiene conjunto de datos"));
  if (!CamposConsultables().contains(fieldName, Qt::CaseInsensitive))
    throw EDatabaseError(QStringLiteral("No se pueden poner condiciones sobre el campo %1").arg(fieldName));
  const TField* f = mDataSet->FieldByName(fieldName);
  const QString name = QualifiedName(f->FieldName());
  const QString label = f->DisplayLabel();
  if (op == QLatin1String("Es nulo")) return name + QStringLiteral(" IS NULL");
  if (op == QLatin1String("No es nulo")) return name + QStringLiteral(" IS NOT NULL");
  if (!Operadores().contains(op)) throw EDatabaseError(QStringLiteral("Operador desconocido: %1").arg(op));
  if (value.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("Falta el valor de la condición sobre %1").arg(label));
  if (op == QLatin1String("Contiene") || op == QLatin1String("Empieza por")) {
    if (f->DataType() != TFieldType::ftString && f->DataType() != TFieldType::ftFixedChar &&
        f->DataType() != TFieldType::ftMemo)
      throw EDatabaseError(QStringLiteral("El operador %1 solo se usa con textos (campo %2)").arg(op, label));
    // The user's "%", "_" and "\" are plain characters of the pattern.
    QString pattern = value;
    // The backslash has to be doubled first; done last, it would also double those just added
    // before "%" and "_". With Contiene, the value 50% gives the pattern %50\%%, where the last
    // "%" is the wildcard.
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    pattern = (op == QLatin1String("Contiene") ? QStringLiteral("%") : QString()) + pattern + QStringLiteral("%");
    return name + QStringLiteral(" LIKE ") + SqlLiteral(TFieldType::ftString, pattern) + QStringLiteral(" ESCAPE '\\'");
  }
  QString v = value;
  // Padding blanks, as in a value copied from a char n field, are not taken into the literal.
  if (f->DataType() == TFieldType::ftFixedChar) v = v.trimmed();
  if (f->DataType() == TFieldType::ftDateTime && UsarFormatoFecha && !FormatoFecha.trimmed().isEmpty()) {
    // A date in the button's own format; anything else is read as usual.
    const QDate d = QDate::fromString(v.trimmed(), FormatoFecha.trimmed());
    if (d.isValid())
      return name + QLatin1Char(' ') + op + QStringLiteral(" '") + d.toString(QStringLiteral("yyyy-MM-dd")) +
             QStringLiteral(" 00:00:00'");
  }
  return name + QLatin1Char(' ') + op + QLatin1Char(' ') + SqlLiteral(f->DataType(), v, label);
}

// The base must be captured before the condition is stored, because Inicializar clears
// mConditions. ConstruirCondicion runs before the list grows, so a refused value leaves the list
// as it was.
void TQSDBQbe::AgregarCondicion(const QString& fieldName, const QString& op, const QString& value) {
  if (!mHaveBase) Inicializar(false);
  mConditions << ConstruirCondicion(fieldName, op, value);
}

// The statement is built from mBase each time, not from the current command text, so conditions do
// not pile up when it is applied again. If the open raises, OnConsulta is not called and the
// conditions stay in place.
void TQSDBQbe::Aplicar() {
  if (!mDataSet) throw EDatabaseError(QStringLiteral("El botón de consulta no tiene conjunto de datos"));
  if (!mHaveBase) Inicializar(false);
  QString text = mBase;
  for (const QString& c : mConditions) text = AppendCondition(text, c);
  mDataSet->Close();
  mDataSet->SetCommandText(text);
  mDataSet->Open();
  if (OnConsulta) OnConsulta();
}

// Blank text simply applies the stored conditions. A text starting with AND or WHERE is used once,
// after the stored conditions; any other text is kept as a further condition and wrapped in
// parentheses by AppendCondition.
void TQSDBQbe::Qquery(const QString& text) {
  if (!mDataSet) throw EDatabaseError(QStringLiteral("El botón de consulta no tiene conjunto de datos"));
  if (!mHaveBase) Inicializar(false);
  if (text.trimmed().isEmpty()) {
    Aplicar();
    return;
  }
  if (StartsWithWord(text, "AND") || StartsWithWord(text, "WHERE")) {
    // A one-off text of the program (" AND 1=0" to learn the columns): it is
    // not kept, so the user's next query starts from the base again.
    QString statement = mBase;
    for (const QString& c : mConditions) statement = AppendCondition(statement, c);
    mDataSet->Close();
    mDataSet->SetCommandText(AppendRawCondition(statement, text));
    mDataSet->Open();
    if (OnConsulta) OnConsulta();
    return;
  }
  mConditions << text;
  Aplicar();
}

// Lets the user edit the conditions and runs the query. Returns false, with the stored conditions
// unchanged, when there is no data set, the dialog is cancelled or the question about reading all
// records is declined.
bool TQSDBQbe::Ejecutar() {
  if (!mDataSet) return false;
  if (!mHaveBase) Inicializar(false);
  QDialog dialog(window());
  dialog.setObjectName(QStringLiteral("DlgQbe"));
  dialog.setWindowTitle(QStringLiteral("Consulta"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* row = new QHBoxLayout;
  auto* cmbCampo = new QComboBox(&dialog);
  cmbCampo->setObjectName(QStringLiteral("CmbCampo"));
  // The combo shows display labels but carries the field name as item data, since labels need not
  // be unique and ConstruirCondicion looks fields up by name.
  for (const QString& name : CamposConsultables())
    cmbCampo->addItem(mDataSet->FieldByName(name)->DisplayLabel(), name);
  auto* cmbOper = new QComboBox(&dialog);
  cmbOper->setObjectName(QStringLiteral("CmbOperador"));
  cmbOper->addItems(Operadores());
  auto* edtValor = new QLineEdit(&dialog);
  edtValor->setObjectName(QStringLiteral("EdtValor"));
  auto* btnAgregar = new QPushButton(QStringLiteral("A&gregar"), &dialog);
  row->addWidget(cmbCampo);
  row->addWidget(cmbOper);
  row->addWidget(edtValor, 1);
  row->addWidget(btnAgregar);
  layout->addLayout(row);
  auto* lista = new QListWidget(&dialog);
  lista->setObjectName(QStringLiteral("LstCondiciones"));
  layout->addWidget(lista);
  // The dialog edits this copy, and mConditions takes it over after acceptance. The list widget
  // mirrors it for display.
  QStringList pending = mConditions;
  for (const QString& c : pending) lista->addItem(c);
  auto* btnQuitar = new QPushButton(QStringLiteral("&Quitar todas"), &dialog);
  layout->addWidget(btnQuitar);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
  layout->addWidget(box);
  // The lambda refers to local variables of this method, which works because exec() below does not
  // return until the dialog is finished.
  connect(btnAgregar, &QPushButton::clicked, &dialog, [&]() {
    try {
      const QString c = ConstruirCondicion(cmbCampo->currentData().toString(), cmbOper->currentText(), edtValor->text());
      pending << c;
      lista->addItem(c);
      edtValor->clear();
    } catch (const EDatabaseError& e) {
      QMessageBox::warning(&dialog, QStringLiteral("Consulta"), e.Message());
    }
  });
  connect(btnQuitar, &QPushButton::clicked, &dialog, [&]() {
    pending.clear();
    lista->clear();
  });
  connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Reading a whole table can be slow, so an empty list needs a confirmation when PregTodo is set.
  // Confirmar, when set, answers in place of the message box.
  if (pending.isEmpty() && PregTodo) {
    const QString question = QStringLiteral("No indicó condiciones. ¿Desea consultar todos los registros?");
    const bool yes = Confirmar ? Confirmar(question)
                               : QMessageBox::question(window(), QStringLiteral("Consulta"), question) == QMessageBox::Yes;
    if (!yes) return false;
  }
  mConditions = pending;
  Aplicar();
  return true;
}

}  // namespace quelvo
