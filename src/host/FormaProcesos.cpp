// The base process screen.
#include "host/FormaProcesos.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "host/Session.h"

namespace quelvo {

TFrmFormaProcesos::TFrmFormaProcesos(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrmFormaProcesos"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);

  NotasQuelvo = new TQNotas(this);
  NotasQuelvo->setObjectName(QStringLiteral("NotasQuelvo"));
  layout->addWidget(NotasQuelvo);

  auto* empresaRow = new QHBoxLayout;
  LblEmpresa = new QLabel(QStringLiteral("Empresa"), this);
  LblEmpresa->setObjectName(QStringLiteral("LblEmpresa"));
  cmbEmpresa = new TQsCmbCodigo(this);
  cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
  cmbEmpresa->setMinimumWidth(320);
  empresaRow->addWidget(LblEmpresa);
  empresaRow->addWidget(cmbEmpresa, 1);
  empresaRow->addStretch();
  layout->addLayout(empresaRow);

  ScbProceso = new QScrollArea(this);
  ScbProceso->setObjectName(QStringLiteral("ScbProceso"));
  ScbProceso->setWidgetResizable(true);
  mContent = new QWidget(ScbProceso);
  mContent->setObjectName(QStringLiteral("ScbProcesoContenido"));
  ScbProceso->setWidget(mContent);
  layout->addWidget(ScbProceso, 1);

  PnlBotones = new QFrame(this);
  PnlBotones->setObjectName(QStringLiteral("PnlBotones"));
  PnlBotones->setFrameShape(QFrame::StyledPanel);
  auto* buttons = new QHBoxLayout(PnlBotones);
  QSDBQbe1 = new TQSDBQbe(PnlBotones);
  QSDBQbe1->setObjectName(QStringLiteral("QSDBQbe1"));
  BitBtnAcepta = new QPushButton(QStringLiteral("&Aceptar"), PnlBotones);
  BitBtnAcepta->setObjectName(QStringLiteral("BitBtnAcepta"));
  buttons->addWidget(QSDBQbe1);
  buttons->addStretch();
  buttons->addWidget(BitBtnAcepta);
  layout->addWidget(PnlBotones);

  DCOMCnction = new SDCOMConnection(this);
  DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));
  CdsTemporal = new SClientDataSet(QStringLiteral("CdsTemporal"), this);
  CdsTemporal->SetRemoteServer(DCOMCnction);
  CdsTemporal->SetProviderName(QStringLiteral("DtsPTemporal"));
  CdsGnEmpre = new SClientDataSet(QStringLiteral("CdsGnEmpre"), this);
  CdsGnEmpre->SetRemoteServer(DCOMCnction);
  CdsGnEmpre->SetProviderName(QStringLiteral("DtsPTemporal"));
  CdsGnEmpre->SetCommandText(QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"));
  CdsGnEmpre->AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, 0, QStringLiteral("Empresa"), ffRequired);
  CdsGnEmpre->AddField(QStringLiteral("NOM_EMPR"), TFieldType::ftFixedChar, 80, QStringLiteral("Nombre"));

  connect(cmbEmpresa, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
    if (mFilling) return;
    try {
      cmbEmpresaChange(cmbEmpresa);
    } catch (const std::exception& e) {
      Application()->ShowException(e);
    }
  });
  resize(900, 620);
}

TFrmFormaProcesos::~TFrmFormaProcesos() = default;

void TFrmFormaProcesos::FormCreate(QObject*) {
  if (gStCodiUsua.isEmpty()) gStCodiUsua = gStParUsu.trimmed().toUpper();
  DCOMCnction->SetServerGUID(gStServerGUID);
  DCOMCnction->SetServerName(gStServerName);
  LlenarEmpresas();
  cmbEmpresaChange(this);
}

void TFrmFormaProcesos::LlenarEmpresas() {
  CdsGnEmpre->Close();
  CdsGnEmpre->Open();
  QStringList entries, codes;
  for (CdsGnEmpre->First(); !CdsGnEmpre->Eof(); CdsGnEmpre->Next()) {
    const QString code = QString::number(CdsGnEmpre->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger());
    codes << code;
    entries << code + QStringLiteral(" - ") + CdsGnEmpre->FieldByName(QStringLiteral("NOM_EMPR"))->AsString().trimmed();
  }
  mFilling = true;
  cmbEmpresa->SetEntradas(entries, codes);
  // The session's company comes first when the user may use it.
  bool ok = false;
  const int wanted = gStParEmp.trimmed().toInt(&ok);
  if (ok) cmbEmpresa->SetCodigo(QString::number(wanted));
  mFilling = false;
}

qint16 TFrmFormaProcesos::EmpresaSeleccionada() const {
  bool ok = false;
  const int code = cmbEmpresa->Codigo().toInt(&ok);
  return ok ? qint16(code) : qint16(0);
}

void TFrmFormaProcesos::cmbEmpresaChange(QObject*) {
  const qint16 code = EmpresaSeleccionada();
  Application()->SetTag(code);
  gStCodiEmpr = code ? QString::number(code) : QString();
  // The company table stands on the selected company for whoever shows it.
  if (CdsGnEmpre->Active() && code) CdsGnEmpre->Locate(QStringLiteral("COD_EMPR"), int(code));
}

void TFrmFormaProcesos::CambiarAltura(int height) {
  if (height <= 0) return;
  resize(width(), height);
}

void TFrmFormaProcesos::CambiarTamano(int width, int height) {
  if (width <= 0 || height <= 0) return;
  resize(width, height);
}

void TFrmFormaProcesos::PvAsignarRptPreview(const QList<QObject*>& components) {
  for (QObject* c : components) {
    if (!c) continue;
    if (!ReportModules().contains(c)) mReportModules << QPointer<QObject>(c);
    const QMetaObject* mo = c->metaObject();
    if (mo->indexOfMethod("PrepararPreview()") >= 0) QMetaObject::invokeMethod(c, "PrepararPreview");
  }
}

QList<QObject*> TFrmFormaProcesos::ReportModules() const {
  QList<QObject*> out;
  for (const auto& m : mReportModules)
    if (m) out << m.data();
  return out;
}

void TFrmFormaProcesos::IniciarProceso() {
  if (mEnProceso++ == 0) emit EnProcesoCambiado(true);
}

void TFrmFormaProcesos::TerminarProceso() {
  if (mEnProceso == 0) return;
  if (--mEnProceso == 0) emit EnProcesoCambiado(false);
}

int TFrmFormaProcesos::ExecRemoteFunction(const QString& name, const VariantArray& input, VariantArray& output,
                                          QString& error) {
  return DCOMCnction->ExecRemoteFunction(name, input, output, error);
}

}  // namespace quelvo
