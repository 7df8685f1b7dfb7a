#pragma once
// Stand-ins for the process screen and the capture form until their areas
// are built. They have the names, the titles and the
// start-up order of the real ones, and nothing more.
#include <QDialog>
#include <QObject>
#include <QPointer>

#include "host/FormaProcesos.h"

namespace quelvo {

// The process screen: the base screen with the module's title.
class TFrmNmRpconShell : public TFrmFormaProcesos {
  Q_OBJECT
 public:
  TFrmNmRpconShell(QObject* dtmNmRpcon, QObject* dtmGnLibre);
  void FormCreate(QObject* sender) override;

 private:
  QPointer<QObject> mDtmNmRpcon, mDtmGnLibre;
};

class TCapturaShell : public QDialog {
  Q_OBJECT
 public:
  explicit TCapturaShell(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("Captura"));
    setWindowTitle(QStringLiteral("Captura"));
  }
};

}  // namespace quelvo
