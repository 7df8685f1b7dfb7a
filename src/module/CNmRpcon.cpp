// Entry points of the module.
#include "module/CNmRpcon.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <exception>
#include <stdexcept>

#include "host/Session.h"
#include "module/ModuleFactory.h"
#include "module/ModuleSession.h"
#include "words/MontoEscrito.h"

namespace quelvo {
namespace {

// Objects created by a load, released by the unload.
struct TModuleState {
  QPointer<QObject> dtmNmRpcon;
  QPointer<QObject> dtmGnLibre;
  QPointer<TFrmFormaProcesos> frmNmRpcon;
  QPointer<QWidget> captura;
  QPointer<TFrmFormaProcesos> resizeScreen;  // the screen the resize exports act on
};

TModuleState& State() {
  static TModuleState state;
  return state;
}

void Release() {
  TModuleState& s = State();
  if (s.frmNmRpcon) {
    s.frmNmRpcon->close();
    delete s.frmNmRpcon.data();
  }
  if (s.captura) delete s.captura.data();
  if (s.dtmGnLibre) delete s.dtmGnLibre.data();
  if (s.dtmNmRpcon) delete s.dtmNmRpcon.data();
  s = TModuleState();
  // The currency words belong to the company of this load; the next load
  // reads them again.
  LimpiarEstadoMonto();
}

void ShowFailure(const std::exception& e) { Application()->ShowException(e); }
void ShowUnknownFailure() { Application()->ShowErrorMessage(QStringLiteral("Error desconocido en el módulo CNmRpcon")); }

uint32_t Load(const TLoadArguments& args) {
  // The screens need the host's graphical application object.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw std::runtime_error("El módulo CNmRpcon necesita la aplicación gráfica del anfitrión");
  // A second load without an unload first releases what the first created.
  Release();
  StoreSession(args);
  TModuleState& s = State();
  try {
    s.dtmNmRpcon = CreateDtmNmRpcon();
    s.dtmGnLibre = CreateDtmGnLibre();
    s.frmNmRpcon = CreateFrmNmRpcon(s.dtmNmRpcon, s.dtmGnLibre);
    s.captura = CreateCaptura(s.frmNmRpcon);
  } catch (...) {
    Release();  // nothing half-built stays behind
    throw;
  }
  s.resizeScreen = s.frmNmRpcon;
  return RegisterWindow(s.frmNmRpcon);
}

bool ParseDecimal(const char16_t* text, int32_t& value) {
  const QString t = QStringFromWide(text).trimmed();
  static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
  bool ok = false;
  if (re.match(t).hasMatch()) value = t.toInt(&ok);
  return ok;
}

void CopyConstant(QuelvoBstr* target, const char16_t* constant) {
  if (!target) return;
  BSTR fresh = SysAllocString(constant);
  SysFreeString(*target);
  *target = fresh;
}

const char16_t* PointConstant(const char16_t** target, const char16_t* constant) {
  if (target) *target = constant;
  return constant;
}

}  // namespace
}  // namespace quelvo

using namespace quelvo;

extern "C" {

uint32_t QOpLoadDll(int32_t, QuelvoBstr protocolo, QuelvoBstr aliasCnx, QuelvoBstr parSrv, QuelvoBstr parUsu,
                    QuelvoBstr parPas, QuelvoBstr parEmp, QuelvoBstr parHpv, QuelvoBstr versionFecha) {
  try {
    return Load({QStringFromBstr(protocolo), QStringFromBstr(aliasCnx), QStringFromBstr(parSrv),
                 QStringFromBstr(parUsu), QStringFromBstr(parPas), QStringFromBstr(parEmp), QStringFromBstr(parHpv),
                 QStringFromBstr(versionFecha)});
  } catch (const std::exception& e) {
    ShowFailure(e);
  } catch (...) {
    ShowUnknownFailure();
  }
  return 0;
}

uint32_t QOpLoadDllW(int32_t, const char16_t* protocolo, const char16_t* aliasCnx, const char16_t* parSrv,
                     const char16_t* parUsu, const char16_t* parPas, const char16_t* parEmp, const char16_t* parHpv,
                     const char16_t* versionFecha) {
  try {
    return Load({QStringFromWide(protocolo), QStringFromWide(aliasCnx), QStringFromWide(parSrv),
                 QStringFromWide(parUsu), QStringFromWide(parPas), QStringFromWide(parEmp), QStringFromWide(parHpv),
                 QStringFromWide(versionFecha)});
  } catch (const std::exception& e) {
    ShowFailure(e);
  } catch (...) {
    ShowUnknownFailure();
  }
  return 0;
}

void QOpUnLoadDll(void) {
  // Before any load, or a second time, there is nothing to release.
  try {
    Release();
  } catch (const std::exception& e) {
    ShowFailure(e);
  } catch (...) {
    ShowUnknownFailure();
  }
}

void getServerGuidNet(QuelvoBstr* target) { CopyConstant(target, kServerGUIDNet); }
void getServerNameNet(QuelvoBstr* target) { CopyConstant(target, kServerNameNet); }
void getServerPublicT(QuelvoBstr* target) { CopyConstant(target, kPublicKeyToken); }

const char16_t* getServerGuidNetW(const char16_t** target) { return PointConstant(target, kServerGUIDNet); }
const char16_t* getServerNameNetW(const char16_t** target) { return PointConstant(target, kServerNameNet); }
const char16_t* getServerPublicTW(const char16_t** target) { return PointConstant(target, kPublicKeyToken); }

void CambiarAltura(int32_t height) {
  try {
    if (TFrmFormaProcesos* screen = State().resizeScreen) screen->CambiarAltura(height);
  } catch (const std::exception& e) {
    ShowFailure(e);
  } catch (...) {
    ShowUnknownFailure();
  }
}

void CambiarTamano(int32_t width, int32_t height) {
  try {
    if (TFrmFormaProcesos* screen = State().resizeScreen) screen->CambiarTamano(width, height);
  } catch (const std::exception& e) {
    ShowFailure(e);
  } catch (...) {
    ShowUnknownFailure();
  }
}

void CambiarTamanoW(const char16_t* width, const char16_t* height) {
  int32_t w = 0, h = 0;
  if (!ParseDecimal(width, w) || !ParseDecimal(height, h)) {
    const QString bad = ParseDecimal(width, w) ? QStringFromWide(height) : QStringFromWide(width);
    Application()->ShowErrorMessage(QStringLiteral("'%1' no es un número entero válido").arg(bad));
    return;
  }
  CambiarTamano(w, h);
}

}  // extern "C"
