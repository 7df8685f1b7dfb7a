#pragma once
// TFrmCertDir: asks for the addressee printed on a certificate of template
// kind "N". Every letter typed becomes a capital (accented ones and "ñ"
// too); an empty name is refused.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quelvo {

class TFrmCertDir : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmCertDir(QWidget* owner = nullptr);

  QLabel* ImgBanner = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLineEdit* EdtCertDir = nullptr;
  QPushButton* BitBtnAcepar = nullptr;

  // The confirmed addressee, read by the caller after an OK close.
  QString gStDestinatario;

  void BitBtnAceparClick();

  // How the refusal of an empty name is shown; the host's error display by
  // default.
  std::function<void(const QString& message)> Mensaje;
};

// Shows the addressee dialog modally over owner: the addressee after an OK
// close, no value when the dialog was closed any other way.
std::optional<QString> PedirDestinatario(QWidget* owner);

}  // namespace quelvo
