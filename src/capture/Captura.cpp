// The capture and lookup form.
#include "capture/Captura.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "host/DCOMConnection.h"
#include "host/Session.h"
#include "util/Locale.h"

namespace quelvo {
namespace {

// The product mark of the information panel, drawn here: a rounded tile
// with a stylised "Q" and a small bar chart.
QPixmap ProductMark(int size) {
  QPixmap pm(size, size);
  // A new pixmap starts with undefined contents, so without this fill the corners outside the
  // rounded tile would show whatever the memory held.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, size);
  g.setColorAt(0, QColor(0x1f, 0x5f, 0x9f));
  g.setColorAt(1, QColor(0x0b, 0x2f, 0x5a));
  p.setBrush(g);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
  QPen ring(QColor(0xf2, 0xb1, 0x34), size / 9.0);
  p.setPen(ring);
  p.setBrush(Qt::NoBrush);
  const QRectF circle(size * 0.22, size * 0.2, size * 0.5, size * 0.5);
  p.drawEllipse(circle);
  p.drawLine(QPointF(size * 0.6, size * 0.6), QPointF(size * 0.8, size * 0.82));
  return pm;
}

bool IsNumeric(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint ||
         t == TFieldType::ftFloat;
}

// A value as the list shows it: char n without its padding, whole reals
// without decimals, dates in the session's form.
QString ShownText(const TField& f, const Variant& v) {
  // Null and empty values become an empty text first, since the conversions below expect a real
  // value.
  if (VarIsEmptyOrNull(v)) return QString();
  switch (f.DataType()) {
    case TFieldType::ftDateTime: return FormatDayCount(VarToDate(v));
    case TFieldType::ftFloat: {
      const double d = VarToDouble(v);
      // The bound keeps the cast to qint64 exact and within range. 1500.0 gives "1500", while
      // 1500.5 falls through to VarToStr. NaN fails the equality and infinity fails the bound, so
      // neither reaches the cast.
      if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
      return VarToStr(v);
    }
    default: {
      // Trailing blanks are cut one at a time and leading ones stay, so a char(6) value "AB    "
      // comes out as "AB". BuscarIncremental and the returned values both rely on this.
      QString t = VarToStr(v);
      while (t.endsWith(QLatin1Char(' '))) t.chop(1);
      return t;
    }
  }
}

// Whether a search text reads as a value of the column's type.
bool ConvertsTo(TFieldType type, const QString& text) {
  const QString t = text.trimmed();
  if (IsNumeric(type)) {
    bool ok = false;
    // A comma counts as the decimal sign, so "12,5" is tested as 12.5. The replacement works on a
    // copy because t is const. Blank text does not convert and is refused.
    QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
  }
  if (type == TFieldType::ftDateTime) {
    // VarToDate reports unreadable text by throwing, so the exception is the answer here and must
    // not reach the caller.
    try {
      VarToDate(t);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

}  // namespace

TCaptura::TCaptura(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Captura"));
  setWindowTitle(QStringLiteral("Captura"));
  // Dialog border without border icons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);

  CdsTmp = new SClientDataSet(QStringLiteral("CdsTmp"), this);
  // The same provider is catalogued as QryTemporal, an entry with neither statement nor fields:
  // the text comes with each lookup and the columns follow from it.
  CdsTmp->SetProviderName(QStringLiteral("DtsPTemporal"));
  // Hooked up before the set is ever opened, because EjecutarCaptura opens it twice and both
  // openings need their titles applied.
  CdsTmp->AfterOpen = [this](SClientDataSet&) { CdsTmpAfterOpen(); };
  Datos1 = new SDataSource(this);
  Datos1->setObjectName(QStringLiteral("Datos1"));
  Datos1->SetDataSet(CdsTmp);
  Datos1->OnDataChange = [this](SDataSource&) { Datos1DataChange(); };

  auto* layout = new QVBoxLayout(this);

  auto* search = new QGridLayout;
  Label3 = new QLabel(QStringLiteral("Campo"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  CmbCampos = new TQsCmbCodigo(this);
  CmbCampos->setObjectName(QStringLiteral("CmbCampos"));
  CmbCampos->setMaxVisibleItems(15);
  CmbCampos->setMinimumWidth(160);
  Label4 = new QLabel(QStringLiteral("Busqueda Incremental"), this);
  Label4->setObjectName(QStringLiteral("Label4"));
  edtBusqueda = new QLineEdit(this);
  edtBusqueda->setObjectName(QStringLiteral("edtBusqueda"));
  Label5 = new QLabel(QStringLiteral("Busqueda por Valor"), this);
  Label5->setObjectName(QStringLiteral("Label5"));
  edtValor = new QLineEdit(this);
  edtValor->setObjectName(QStringLiteral("edtValor"));
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setText(QStringLiteral("Buscar"));
  search->addWidget(Label3, 0, 0);
  search->addWidget(Label4, 0, 1);
  search->addWidget(Label5, 0, 2);
  search->addWidget(CmbCampos, 1, 0);
  search->addWidget(edtBusqueda, 1, 1);
  auto* valueRow = new QHBoxLayout;
  valueRow->addWidget(edtValor, 1);
  valueRow->addWidget(SpeedButton1);
  search->addLayout(valueRow, 1, 2);
  layout->addLayout(search);

  DBGrid1 = new TQuelvoDBgrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->SetDataSource(Datos1);
  DBGrid1->setAlternatingRowColors(true);
  QPalette pal = DBGrid1->palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::AlternateBase, pal.color(QPalette::ToolTipBase));
  DBGrid1->setPalette(pal);
  DBGrid1->setShowGrid(true);
  DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(DBGrid1, 1);

  auto* bottom = new QHBoxLayout;
  QNavegador1 = new TQNavegador(this);
  QNavegador1->setObjectName(QStringLiteral("QNavegador1"));
  QNavegador1->SetDataSource(Datos1);
  QSDBQbe1 = new TQSDBQbe(this);
  QSDBQbe1->setObjectName(QStringLiteral("QSDBQbe1"));
  QSDBQbe1->setText(QStringLiteral("Query     "));
  QSDBQbe1->setToolTip(QStringLiteral("Query By Example"));
  QSDBQbe1->setFlat(true);
  BitBtnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
  BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
  BitBtnAceptar->setDefault(true);
  BitBtnAceptar->setAutoDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setAutoDefault(false);
  BitBtn3 = new QPushButton(QStringLiteral("Ayuda"), this);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn3->setAutoDefault(false);
  bottom->addWidget(QNavegador1);
  bottom->addWidget(QSDBQbe1);
  bottom->addStretch();
  bottom->addWidget(BitBtnAceptar);
  bottom->addWidget(BitBtn2);
  bottom->addWidget(BitBtn3);
  layout->addLayout(bottom);

  auto* info = new QFrame(this);
  info->setObjectName(QStringLiteral("PnlInformacion"));
  info->setFrameShape(QFrame::StyledPanel);
  auto* infoRow = new QHBoxLayout(info);
  auto* logo = new QLabel(info);
  logo->setObjectName(QStringLiteral("ImgLogo"));
  logo->setPixmap(ProductMark(32));
  auto* product = new QLabel(QStringLiteral("Quelvo"), info);
  product->setObjectName(QStringLiteral("LblProducto"));
  LblVersion = new QLabel(info);
  LblVersion->setObjectName(QStringLiteral("LblVersion"));
  infoRow->addWidget(logo);
  infoRow->addWidget(product);
  infoRow->addStretch();
  infoRow->addWidget(LblVersion);
  layout->addWidget(info);

  // What reaches an event handler is shown by the host's error display.
  auto guarded = [](auto handler) {
    // Qt does not support exceptions that leave a slot, so each wrapped handler catches them here.
    // The handler is copied into the returned closure, which outlives this constructor.
    return [handler]() {
      try {
        handler();
      } catch (const std::exception& e) {
        Application()->ShowException(e);
      }
    };
  };
  connect(BitBtnAceptar, &QPushButton::clicked, this, guarded([this]() { BitBtnAceptarClick(); }));
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(DBGrid1, &QAbstractItemView::doubleClicked, this, guarded([this]() { DBGrid1DblClick(); }));
  connect(CmbCampos, qOverload<int>(&QComboBox::activated), this, guarded([this]() { CmbCamposClick(); }));
  // textChanged also fires when code sets the text. SpeedButton1Click depends on that to start a
  // search, and the places that must not search block the signal.
  connect(edtBusqueda, &QLineEdit::textChanged, this, guarded([this]() { edtBusquedaChange(); }));
  connect(SpeedButton1, &QToolButton::clicked, this, guarded([this]() { SpeedButton1Click(); }));
  // The filter sees a key before the line edit does, which is how the text before the keystroke
  // can be remembered.
  edtBusqueda->installEventFilter(this);

  BitBtnAceptar->setEnabled(false);
  resize(640, 460);
}

TCaptura::~TCaptura() {
  // Only the form that installed itself takes the executor away, so destroying another instance
  // leaves the installed one working.
  if (mInstalada) TQPField::SetEjecutorCaptura(nullptr);
  // The data set and data source are child objects, deleted by the QObject base after this class's
  // own members are gone. Dropping the handlers now keeps a late event from calling into a
  // half-destroyed form.
  CdsTmp->AfterOpen = nullptr;
  Datos1->OnDataChange = nullptr;
}

void TCaptura::InstalarComoCaptura() {
  // The executor may be held longer than the form lives. The guarded pointer turns null on
  // destruction, and a lookup then raises an error instead of using a dead object.
  QPointer<TCaptura> self(this);
  TQPField::SetEjecutorCaptura([self](TQPField& field) {
    if (!self) throw EDatabaseError(QStringLiteral("El formulario de captura ya no está disponible"));
    return self->EjecutarCapturaCampo(field);
  });
  mInstalada = true;
}

void TCaptura::MostrarMensaje(const QString& message) {
  if (Mensaje) Mensaje(message);
  else Application()->ShowErrorMessage(message);
}

bool TCaptura::EjecutarCapturaCampo(TQPField& field) {
  // Tag 0 makes FormShow run the full list at once; other tags make it start with the
  // query-by-example dialog.
  FBoAbrir = field.Tag == 0;
  mCampo = &field;
  // The field's own Valores is passed by reference, so a pick writes straight into the button, and
  // a cancelled lookup leaves its earlier values.
  const bool ok = EjecutarCaptura(field.Connection, field.SqlLineas(), field.Variables, field.Titulo, field.Titulos,
                                  field.Valores);
  mCampo = nullptr;
  return ok;
}

bool TCaptura::EjecutarCaptura(SDCOMConnection* connection, const QStringList& query, const QStringList& variables,
                               const QString& title, const QStringList& titles, QStringList& valores) {
  // 1. A fresh lookup.
  mDobleClick = false;
  mTitulosAvisados = false;
  FVariables.clear();
  FValores.clear();
  FDestino.clear();
  FDataSet = nullptr;
  FVariables = variables;
  setWindowTitle(title);

  // 2. The list's statement.
  CdsTmp->Close();
  CdsTmp->SetRemoteServer(connection);
  CdsTmp->SetCommandText(QString());
  CdsTmp->SetCommandText(query.join(QLatin1Char('\n')));

  // 3. The query-by-example button narrows this list.
  QSDBQbe1->SetDataset(CdsTmp);
  // Must be set before the Qquery call below, because that call opens the set and CdsTmpAfterOpen
  // then reads the titles.
  mTitulos = titles;

  // 4. Whether the statement already has a condition.
  bool hasWhere = false;
  // A plain text search, in either letter case, that decides how an added condition begins: " AND
  // 1=0" after an existing WHERE, " WHERE 1=0" otherwise.
  for (const QString& line : query)
    if (line.toUpper().contains(QLatin1String("WHERE"))) hasWhere = true;
  QSDBQbe1->Tag = hasWhere ? 1 : 0;

  // 5. Dates in conditions are read in the session's short form.
  TLocaleSettings& locale = TLocaleSettings::Current();
  if (locale.ShortDateFormat.trimmed().isEmpty()) locale.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
  QString qtDate = locale.ShortDateFormat.trimmed();
  // Qt reads "m" as minutes and "M" as months, so "dd/mm/yyyy" becomes "dd/MM/yyyy".
  qtDate.replace(QLatin1Char('m'), QLatin1Char('M'));
  QSDBQbe1->FormatoFecha = qtDate;
  QSDBQbe1->UsarFormatoFecha = true;
  QSDBQbe1->Inicializar(false);

  struct CloseOnExit {
    SClientDataSet* ds;
    // Closes the list on every way out, exceptions included. The picked texts are already copied
    // into FValores by then.
    ~CloseOnExit() { ds->Close(); }
  } closeOnExit{CdsTmp};

  // 6. Open it empty: the columns, without the rows.
  QSDBQbe1->Qquery(hasWhere ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));

  // 7. The user picks.
  DBGrid1->setEnabled(true);
  // exec() blocks until the dialog ends; FormShow and the click handlers run inside it.
  const bool confirmed = exec() == QDialog::Accepted || mDobleClick;

  // 8. The picked values replace the caller's.
  if (!FValores.isEmpty()) valores = FValores;
  return confirmed;
}

void TCaptura::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once the form is on screen, so that a query-by-example dialog opens
  // above it.
  QTimer::singleShot(0, this, [this]() {
    // The timer fires on a later turn of the event loop, when the dialog may already have been
    // closed.
    if (!isVisible()) return;
    try {
      FormShow();
    } catch (const std::exception& e) {
      Application()->ShowException(e);
    }
  });
}

void TCaptura::FormShow() {
  QSDBQbe1->setFlat(false);
  const QDate today = QDate::currentDate();
  LblVersion->setText(QStringLiteral("Versión ") + today.toString(QStringLiteral("yy")) + QStringLiteral(".0 ") +
                      today.toString(QStringLiteral("yyyy")));
  // Either branch may reopen the set with its rows. The selector is filled afterwards, from the
  // columns that are then open.
  if (FBoAbrir) QSDBQbe1->Qquery(QString());
  else QSDBQbe1->click();
  // The column selector: field names as codes, titles (or names) as entries.
  QStringList entries, codes;
  for (int i = 0; i < CdsTmp->FieldCount(); ++i) {
    const QString name = CdsTmp->Fields(i)->FieldName();
    codes << name;
    // The index fallback covers a title list shorter than the columns: with two titles and three
    // columns, the third entry shows its field name.
    entries << (mTitulos.isEmpty() ? name : mTitulos.value(i, name));
  }
  CmbCampos->SetEntradas(entries, codes);
  // Clearing the box would otherwise run edtBusquedaChange in the middle of the setup.
  QSignalBlocker block(edtBusqueda);
  edtBusqueda->clear();
  edtValor->clear();
}

void TCaptura::CdsTmpAfterOpen() {
  // The list keeps its field objects from one opening to the next: start
  // from the field names, as a fresh list shows them.
  for (int i = 0; i < CdsTmp->FieldCount(); ++i) CdsTmp->Fields(i)->SetDisplayLabel(QString());
  if (!mTitulos.isEmpty()) {
    if (mTitulos.size() != CdsTmp->FieldCount()) {
      // Said once per lookup: the list opens more than once (its columns
      // first, then its rows).
      if (!mTitulosAvisados) {
        mTitulosAvisados = true;
        MostrarMensaje(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
      }
    } else {
      for (int i = 0; i < CdsTmp->FieldCount(); ++i) CdsTmp->Fields(i)->SetDisplayLabel(mTitulos[i]);
    }
  }
  // Redraw with the new labels.
  DBGrid1->resize(DBGrid1->width() + 1, DBGrid1->height());
  DBGrid1->resize(DBGrid1->width() - 1, DBGrid1->height());
  DBGrid1->horizontalHeader()->viewport()->update();
}

void TCaptura::Datos1DataChange() {
  // Runs on every data change, so a query that finds nothing turns the button off again.
  BitBtnAceptar->setEnabled(CdsTmp->Active() && CdsTmp->RecordCount() > 0);
}

void TCaptura::BitBtnAceptarClick() {
  // Values are collected in the order of the variables. A blank name stops the loop with a
  // message, yet the dialog still accepts: for "COD_EMPL", "", "NOM_EMPL" the caller gets one
  // value.
  for (int i = 0; i < FVariables.size(); ++i) {
    const QString name = FVariables[i].toUpper().trimmed();
    if (name.isEmpty()) {
      MostrarMensaje(QStringLiteral("[Error en VARIABLES][Linea (") + QString::number(i + 1) +
                     QStringLiteral(") vacia ]"));
      break;
    }
    FVariables[i] = name;
    const TField* f = CdsTmp->FieldByName(name);
    // The shown text is returned, not the raw value, so padding is gone and dates have the
    // session's form.
    FValores << ShownText(*f, f->Value());
  }
  accept();
}

void TCaptura::DBGrid1DblClick() {
  // The grid takes double clicks even while the accept button is disabled, so the same condition
  // is tested here.
  if (!CdsTmp->Active() || CdsTmp->RecordCount() == 0) return;
  BitBtnAceptarClick();
  // Set last, so an exception while collecting the values does not count as a pick.
  mDobleClick = true;
}

void TCaptura::CmbCamposClick() {
  QSignalBlocker block(edtBusqueda);
  edtBusqueda->clear();
  edtValor->clear();
}

bool TCaptura::eventFilter(QObject* watched, QEvent* event) {
  // The key is only observed: the base class result lets it go on to the line edit.
  if (watched == edtBusqueda && event->type() == QEvent::KeyPress) edtBusquedaKeyPress();
  return QDialog::eventFilter(watched, event);
}

void TCaptura::edtBusquedaKeyPress() { mBusquedaAnterior = edtBusqueda->text(); }

void TCaptura::edtBusquedaChange() {
  const QString text = edtBusqueda->text();
  if (text.isEmpty() || !CdsTmp->Active()) return;
  const TField* f = CdsTmp->FindField(CmbCampos->Codigo());
  if (!f) return;
  if (!ConvertsTo(f->DataType(), text)) {
    // Not a value of the column: back to the text before the keystroke.
    QSignalBlocker block(edtBusqueda);
    // On a numeric column, typing "x" after "12" puts "12" back. The blocked signal keeps this
    // setText from starting the handler again.
    edtBusqueda->setText(mBusquedaAnterior);
    edtValor->clear();
    return;
  }
  BuscarIncremental(text);
}

bool TCaptura::BuscarIncremental(const QString& text) {
  const QString wanted = text.trimmed();
  const TField* f = CdsTmp->FindField(CmbCampos->Codigo());
  if (!f) return false;
  // Scans from the first row and stops at the first prefix match on the shown text. Without a
  // match the current row stays where it is.
  for (int row = 0; row < CdsTmp->RecordCount(); ++row) {
    if (ShownText(*f, CdsTmp->VisibleValue(row, f->Index())).startsWith(wanted, Qt::CaseInsensitive)) {
      // Record numbers start at 1, while the loop's rows start at 0.
      CdsTmp->SetRecNo(row + 1);
      return true;
    }
  }
  return false;
}

void TCaptura::SpeedButton1Click() {
  // No key press comes before this change, so the text to fall back to is saved by hand. The
  // setText below then starts the search through textChanged.
  mBusquedaAnterior = edtBusqueda->text();
  edtBusqueda->setText(edtValor->text());
}

}  // namespace quelvo
