#pragma once
// TFrmMensaje: the dialog that asks for the subject, greeting and body of
// the e-mail that goes with each contract's PDF. The caller presets the
// three values, shows it modally and reads them back after an OK close.
#include <QDialog>
#include <functional>

#include "host/Components.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quelvo {

class TFrmMensaje : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmMensaje(QWidget* owner = nullptr);

  // The greetings offered, in order.
  static QStringList Saludos();

  QFrame* Panel1 = nullptr;
  QLabel* img1 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* edtAsunto = nullptr;
  QLabel* Label2 = nullptr;
  TQsCmbCodigo* QsCmbSaludo = nullptr;
  QLabel* Label3 = nullptr;
  QPlainTextEdit* mmoMensaje = nullptr;
  QPushButton* btnAceptar = nullptr;
  QPushButton* btnCancelar = nullptr;

  // Checks the three fields; closes with OK when they are filled, otherwise
  // reports the first empty one and stays open.
  void btnAceptarClick();
  void FormShow() {}

  // The greeting the caller uses: the selected entry (empty when none is
  // selected; text typed without selecting an entry is not used).
  QString SaludoElegido() const;
  int SaludoPosicion() const;  // -1 when none is selected

  // How a validation failure is shown; the host's error display by default.
  std::function<void(const QString& message)> Mensaje;
};

}  // namespace quelvo
