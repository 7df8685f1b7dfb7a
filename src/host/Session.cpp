// Session globals, the host application object, the BSTR allocator and the
// window-handle table.
#include "host/Session.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/RunContext.h"

namespace quelvo {

QString gStProtocolo;
QString gStAliasCnx;
QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
QString gStVersionCliente;
QString gStFechaCliente;

QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;

QStringList gSlParams;

QString gStNombProg;
QString gStCodiUsua;
QString gStTipoUsuario;
QString gStCodiEmpr;
QString gStPassUsua;
QString gStDriver;
int gInSessionID = 0;

namespace {
TServerSettings& SettingsSlot() {
  static TServerSettings settings;
  return settings;
}
bool gHasSettings = false;
}  // namespace

TServerSettings& SessionServerSettings() {
  if (!gHasSettings) {
    SettingsSlot() = DemoServerSettings();
    gHasSettings = true;
  }
  return SettingsSlot();
}

void SetSessionServerSettings(const TServerSettings& settings) {
  SettingsSlot() = settings;
  gHasSettings = true;
}

bool HasSessionServerSettings() { return gHasSettings; }

TRemoteServerSettings& SessionRemoteServer() {
  static TRemoteServerSettings settings;
  return settings;
}

void ResetSession() {
  for (QString* s : {&gStProtocolo, &gStAliasCnx, &gStParSrv, &gStParUsu, &gStParPas, &gStParEmp, &gStParHpv,
                     &gStVersionCliente, &gStFechaCliente, &gStServerGUID, &gStServerName, &gStServerGUIDNet,
                     &gStServerNameNet, &gStPublicKeyToken, &gStNombProg, &gStCodiUsua, &gStTipoUsuario,
                     &gStCodiEmpr, &gStPassUsua, &gStDriver})
    s->clear();
  gSlParams.clear();
  gInSessionID = 0;
  Application()->SetTag(0);
}

// ---- Host application object ------------------------------------------------

bool THostApplication::InteractiveDisplay() {
  if (!QGuiApplication::instance()) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void THostApplication::ShowException(const std::exception& e) {
  ShowErrorMessage(QString::fromUtf8(e.what()));
}

qint16 THostApplication::Tag() const {
  const TRunContext& run = TRunContext::Active();
  return run.company ? *run.company : mTag;
}

void THostApplication::SetTag(qint16 tag) {
  TRunContext& run = TRunContext::Active();
  if (run.IsProcess()) mTag = tag;
  else run.company = tag;
}

QString THostApplication::LastErrorMessage() const {
  QMutexLocker lock(&mErrorMutex);
  return mLastError;
}

int THostApplication::ErrorCount() const {
  QMutexLocker lock(&mErrorMutex);
  return mErrorCount;
}

void THostApplication::ClearErrors() {
  QMutexLocker lock(&mErrorMutex);
  mLastError.clear();
  mErrorCount = 0;
}

void THostApplication::ShowErrorMessage(const QString& message) {
  {
    QMutexLocker lock(&mErrorMutex);
    mLastError = message;
    ++mErrorCount;
  }
  if (mDisplay) {
    mDisplay(message);
    return;
  }
  QByteArray bytes = message.toUtf8();
  std::fprintf(stderr, "%s\n", bytes.constData());
  if (InteractiveDisplay() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    QMessageBox::critical(nullptr, QStringLiteral("Error"), message);
}

THostApplication* Application() {
  static THostApplication app;
  return &app;
}

// ---- BSTR allocator ---------------------------------------------------------

namespace {
std::atomic<qint64> gLiveStrings{0};
}

BSTR SysAllocStringLen(const char16_t* text, quint32 length) {
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(quint32) + (size_t(length) + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  const quint32 bytes = length * quint32(sizeof(char16_t));
  std::memcpy(block, &bytes, sizeof(bytes));
  auto* chars = reinterpret_cast<char16_t*>(block + sizeof(quint32));
  if (text && length) std::memcpy(chars, text, size_t(length) * sizeof(char16_t));
  else if (length) std::memset(chars, 0, size_t(length) * sizeof(char16_t));
  chars[length] = 0;
  ++gLiveStrings;
  return chars;
}

BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  quint32 n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text) {
  if (!text) return;
  --gLiveStrings;
  std::free(reinterpret_cast<unsigned char*>(text) - sizeof(quint32));
}

quint32 SysStringLen(BSTR text) {
  if (!text) return 0;
  quint32 bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - sizeof(quint32), sizeof(bytes));
  return bytes / quint32(sizeof(char16_t));
}

BSTR BstrFromQString(const QString& text) {
  return SysAllocStringLen(reinterpret_cast<const char16_t*>(text.utf16()), quint32(text.size()));
}

QString QStringFromBstr(BSTR text) {
  if (!text) return QString();
  return QString::fromUtf16(text, qsizetype(SysStringLen(text)));
}

QString QStringFromWide(const char16_t* text) {
  if (!text) return QString();
  return QString::fromUtf16(text);
}

qint64 SysLiveStrings() { return gLiveStrings.load(); }

// ---- Window-handle table ------------------------------------------------------

namespace {
struct HandleTable {
  QHash<HWND32, QPointer<QWidget>> byHandle;
  QHash<QWidget*, HWND32> byWidget;
  HWND32 next = 0x10000;
};
HandleTable& Handles() {
  static HandleTable table;
  return table;
}
}  // namespace

HWND32 RegisterWindow(QWidget* widget) {
  if (!widget) return 0;
  HandleTable& t = Handles();
  auto it = t.byWidget.find(widget);
  if (it != t.byWidget.end() && t.byHandle.value(it.value())) return it.value();
  const HWND32 handle = t.next;
  t.next += 4;  // handles keep the low bits clear, as window handles do
  t.byHandle.insert(handle, QPointer<QWidget>(widget));
  t.byWidget.insert(widget, handle);
  QObject::connect(widget, &QObject::destroyed, [handle, widget]() {
    HandleTable& table = Handles();
    table.byHandle.remove(handle);
    table.byWidget.remove(widget);
  });
  return handle;
}

QWidget* WindowFromHandle(HWND32 handle) {
  if (handle == 0) return nullptr;
  return Handles().byHandle.value(handle).data();
}

void UnregisterWindow(HWND32 handle) {
  HandleTable& t = Handles();
  QPointer<QWidget> w = t.byHandle.take(handle);
  for (auto it = t.byWidget.begin(); it != t.byWidget.end();) {
    if (it.value() == handle) it = t.byWidget.erase(it);
    else ++it;
  }
}

}  // namespace quelvo
