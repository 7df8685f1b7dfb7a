// The certificate addressee dialog.
#include "screen/UCertDir.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "host/Session.h"
#include "screen/Banner.h"
#include "util/Masks.h"

namespace quelvo {

// Asks for one line of text in a modal dialog and hands it back in capitals. The constructor
// builds the fixed-size window and wires two signals: edits are upper-cased in place, and the
// button runs BitBtnAceparClick, which copies the text to gStDestinatario before accepting.
// PedirDestinatario wraps the exchange and reads that field only after an Accepted result, so its
// caller can tell a dismissed dialog from a confirmed one.
TFrmCertDir::TFrmCertDir(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FrmCertDir"));
  setWindowTitle(QStringLiteral("Destinatario de Certificación"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);

  ImgBanner = new QLabel(this);
  ImgBanner->setObjectName(QStringLiteral("ImgBanner"));
  ImgBanner->setPixmap(screen::DibujarBanner(QSize(460, 56), screen::TBannerEmblem::Certificado,
                                             QStringLiteral("Certificación con destinatario")));
  ImgBanner->setScaledContents(true);
  layout->addWidget(ImgBanner);

  GroupBox1 = new QGroupBox(QStringLiteral(" Ingrese el nombre del Destinatario de la Certificación "), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* group = new QVBoxLayout(GroupBox1);
  EdtCertDir = new QLineEdit(GroupBox1);
  EdtCertDir->setObjectName(QStringLiteral("EdtCertDir"));
  group->addWidget(EdtCertDir);
  auto* frame = new QHBoxLayout;
  frame->setContentsMargins(12, 6, 12, 0);
  frame->addWidget(GroupBox1);
  layout->addLayout(frame);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(12, 0, 12, 0);
  buttons->addStretch();
  BitBtnAcepar = new QPushButton(QStringLiteral("&Aceptar"), this);
  BitBtnAcepar->setObjectName(QStringLiteral("BitBtnAcepar"));
  BitBtnAcepar->setDefault(true);
  buttons->addWidget(BitBtnAcepar);
  layout->addLayout(buttons);

  // Every letter the user types or pastes is a capital at once.
  connect(EdtCertDir, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString upper = UpperFull(text);
    // Text already in capitals is left alone, which keeps the undo history that setText would
    // clear. setText does not emit textEdited, so the replacement below cannot re-enter this
    // handler.
    if (upper == text) return;
    // setText moves the cursor to the end, so the position is saved first. Typing "b" between the
    // letters of "AC" gives "ABC" with the cursor still before the C.
    const int cursor = EdtCertDir->cursorPosition();
    EdtCertDir->setText(upper);
    EdtCertDir->setCursorPosition(cursor);
  });
  connect(BitBtnAcepar, &QPushButton::clicked, this, [this]() { BitBtnAceparClick(); });
  resize(460, 190);
  setFixedSize(size());
}

void TFrmCertDir::BitBtnAceparClick() {
  if (EdtCertDir->text().isEmpty()) {
    EdtCertDir->setFocus();
    const QString texto = QStringLiteral("Debe ingresar un nombre de Destinatario válido...");
    if (Mensaje) Mensaje(texto);
    else Application()->ShowErrorMessage(texto);
    return;
  }
  // Only an empty name is refused; blanks are kept as typed.
  gStDestinatario = EdtCertDir->text();
  accept();
}

std::optional<QString> PedirDestinatario(QWidget* owner) {
  // The dialog is a local object, so the name is copied into the result before it is destroyed.
  TFrmCertDir dialog(owner);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.gStDestinatario;
}

}  // namespace quelvo
