// The mail message dialog.
#include "screen/UMensaje.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "host/Session.h"
#include "screen/Banner.h"

namespace quelvo {

// Collects a subject, a greeting and a body in a modal form that closes with Accepted only when
// all three hold more than blanks. The greeting box is editable, so its text and its selected
// entry can differ: btnAceptarClick checks the text, while SaludoElegido and SaludoPosicion answer
// from the entry. A caller must therefore be ready for an empty greeting and position -1 even
// after an OK close.
TFrmMensaje::TFrmMensaje(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FrmMensaje"));
  setWindowTitle(QStringLiteral("Mensaje Correo - Reportes de Contratación"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* bannerLayout = new QVBoxLayout(Panel1);
  bannerLayout->setContentsMargins(0, 0, 0, 0);
  img1 = new QLabel(Panel1);
  img1->setObjectName(QStringLiteral("img1"));
  img1->setPixmap(screen::DibujarBanner(QSize(520, 64), screen::TBannerEmblem::Sobre,
                                        QStringLiteral("Envío de documentos por correo")));
  img1->setScaledContents(true);
  bannerLayout->addWidget(img1);
  layout->addWidget(Panel1);

  auto* form = new QGridLayout;
  form->setContentsMargins(12, 6, 12, 0);
  Label1 = new QLabel(QStringLiteral("Asunto"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  edtAsunto = new QLineEdit(this);
  edtAsunto->setObjectName(QStringLiteral("edtAsunto"));
  Label2 = new QLabel(QStringLiteral("Saludo"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  QsCmbSaludo = new TQsCmbCodigo(this);
  QsCmbSaludo->setObjectName(QStringLiteral("QsCmbSaludo"));
  QsCmbSaludo->setEditable(true);
  // Text typed by hand is not added as a new entry, so positions in the box keep matching those in
  // Saludos().
  QsCmbSaludo->setInsertPolicy(QComboBox::NoInsert);
  QStringList codes;
  // Each code is the entry's position as text, "0" to "4" for the five greetings.
  for (int i = 0; i < Saludos().size(); ++i) codes << QString::number(i);
  QsCmbSaludo->SetEntradas(Saludos(), codes);
  // Starts with no greeting selected, so Aceptar is refused until one is picked, typed or preset
  // by the caller.
  QsCmbSaludo->setCurrentIndex(-1);
  Label3 = new QLabel(QStringLiteral("Mensaje"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  mmoMensaje = new QPlainTextEdit(this);
  mmoMensaje->setObjectName(QStringLiteral("mmoMensaje"));
  form->addWidget(Label1, 0, 0);
  form->addWidget(edtAsunto, 0, 1);
  form->addWidget(Label2, 1, 0);
  form->addWidget(QsCmbSaludo, 1, 1);
  form->addWidget(Label3, 2, 0, Qt::AlignTop);
  form->addWidget(mmoMensaje, 2, 1);
  layout->addLayout(form, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(12, 0, 12, 0);
  buttons->addStretch();
  btnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
  btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  // Push buttons in a dialog are auto-default; switching that off here leaves Aceptar as the
  // button that Enter triggers.
  btnCancelar->setAutoDefault(false);
  buttons->addWidget(btnAceptar);
  buttons->addWidget(btnCancelar);
  layout->addLayout(buttons);

  connect(btnAceptar, &QPushButton::clicked, this, [this]() { btnAceptarClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
  // Fixed border: the dialog keeps the size its contents ask for.
  resize(520, 380);
  setFixedSize(size());
}

// The order matters beyond display: the mail run stores the chosen position and presets the box
// from it the next time, so moving an entry changes what a stored number means.
QStringList TFrmMensaje::Saludos() {
  return {QStringLiteral("Hola:"), QStringLiteral("Estimado(a):"), QStringLiteral("Buenos Días"),
          QStringLiteral("Buenas Tardes"), QStringLiteral("Señor(a)")};
}

void TFrmMensaje::btnAceptarClick() {
  QString falla;
  // The chain stops at the first blank field, in form order. Trimming serves the test alone; the
  // caller reads the fields as typed.
  if (edtAsunto->text().trimmed().isEmpty()) falla = QStringLiteral("Debe diligenciar el campo Asunto");
  else if (QsCmbSaludo->currentText().trimmed().isEmpty()) falla = QStringLiteral("Debe diligenciar el campo Saludo");
  else if (mmoMensaje->toPlainText().trimmed().isEmpty()) falla = QStringLiteral("Debe diligenciar el campo Mensaje");
  if (falla.isEmpty()) {
    accept();
    return;
  }
  const QString texto = QStringLiteral("Error al diligenciar el formulario de mensaje de correo. Error: ") + falla;
  if (Mensaje) Mensaje(texto);
  else Application()->ShowErrorMessage(texto);
}

QString TFrmMensaje::SaludoElegido() const {
  const int i = SaludoPosicion();
  return i < 0 ? QString() : QsCmbSaludo->itemText(i);
}

int TFrmMensaje::SaludoPosicion() const {
  // Editing the text of a picked entry leaves currentIndex where it was. With "Hola:" picked and
  // changed to "Hola Ana:", the index is still 0 but the texts differ, so the result is -1.
  const int i = QsCmbSaludo->currentIndex();
  // An entry counts as selected only while the box shows it.
  if (i < 0 || QsCmbSaludo->currentText() != QsCmbSaludo->itemText(i)) return -1;
  return i;
}

}  // namespace quelvo
