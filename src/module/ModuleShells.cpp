// Shell objects created at load time until their areas replace them.
#include "module/ModuleShells.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "contracts/DNmRpcon.h"
#include "host/Session.h"
#include "library/TDtmGnLibre.h"
#include "module/ModuleFactory.h"

namespace quelvo {

TFrmNmRpconShell::TFrmNmRpconShell(QObject* dtmNmRpcon, QObject* dtmGnLibre)
    : mDtmNmRpcon(dtmNmRpcon), mDtmGnLibre(dtmGnLibre) {
  setObjectName(QStringLiteral("FrmNmRpcon"));
  setWindowTitle(QStringLiteral("GESTION ADMON. REC. HUMANOS - Nómina - Reportes de Contratación"));
  NotasQuelvo->SetTituloForma(QStringLiteral("Reportes de Contratación"));
  NotasQuelvo->SetNombreForma(QStringLiteral("FrmNmRpcon"));
  QSDBQbe1->Tag = 1;
  QSDBQbe1->PregTodo = true;
  QSDBQbe1->ExcluirCampos = QStringList{QStringLiteral("COD_EMPR")};
  BitBtnAcepta->setEnabled(false);
  auto* layout = new QVBoxLayout(ScrollContent());
  auto* info = new QLabel(QStringLiteral("Empresas"), ScrollContent());
  info->setObjectName(QStringLiteral("LblEmpresas"));
  layout->addWidget(info);
  // The companies the user may use, until the contract grid takes this place.
  auto* source = new SDataSource(this);
  source->setObjectName(QStringLiteral("DtsGnEmpre"));
  source->SetDataSet(CdsGnEmpre);
  auto* grid = new TQuelvoDBgrid(ScrollContent());
  grid->setObjectName(QStringLiteral("DBGEmpresas"));
  grid->SetDataSource(source);
  grid->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(grid, 1);
}

void TFrmNmRpconShell::FormCreate(QObject* sender) {
  gStNombProg = QStringLiteral("QNmRpcon");
  TFrmFormaProcesos::FormCreate(sender);
  PvAsignarRptPreview({mDtmNmRpcon.data()});
}

QObject* CreateDtmNmRpcon() { return new TDtmNmRpcon(); }

QObject* CreateDtmGnLibre() {
  auto* library = new TDtmGnLibre();
  library->setObjectName(QStringLiteral("DtmGnLibre"));
  return library;
}

TFrmFormaProcesos* CreateFrmNmRpcon(QObject* dtmNmRpcon, QObject* dtmGnLibre) {
  auto* screen = new TFrmNmRpconShell(dtmNmRpcon, dtmGnLibre);
  try {
    screen->FormCreate(screen);
  } catch (...) {
    delete screen;
    throw;
  }
  return screen;
}

QWidget* CreateCaptura(TFrmFormaProcesos* screen) {
  Q_UNUSED(screen);
  return new TCapturaShell();
}

}  // namespace quelvo
