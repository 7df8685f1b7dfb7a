#pragma once
// Session globals of the host framework, the host application object, the
// BSTR allocator and the 32-bit window-handle table.
//
// The module writes the session values it receives at load time into these
// globals; the base process screen and the rest of the module read them from
// here. Everything lives in libquelvo_host.so so that the host program and the
// module (both link it) see one copy.
//
// The user's password (gStParPas, gStPassUsua) is kept only in memory: nothing
// in the host library logs, shows or writes it.
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <exception>
#include <functional>

#include "net/RemoteServer.h"
#include "server/EmbeddedServer.h"

#define QUELVO_HOST_EXPORT __attribute__((visibility("default")))

class QWidget;

namespace quelvo {

// ---- Session values written at module load ---------------------------------
extern QUELVO_HOST_EXPORT QString gStProtocolo;       // protocol to reach the application server
extern QUELVO_HOST_EXPORT QString gStAliasCnx;        // connection alias
extern QUELVO_HOST_EXPORT QString gStParSrv;          // server
extern QUELVO_HOST_EXPORT QString gStParUsu;          // user
extern QUELVO_HOST_EXPORT QString gStParPas;          // password (never logged or shown)
extern QUELVO_HOST_EXPORT QString gStParEmp;          // company
extern QUELVO_HOST_EXPORT QString gStParHpv;          // host parameter string
extern QUELVO_HOST_EXPORT QString gStVersionCliente;  // client version
extern QUELVO_HOST_EXPORT QString gStFechaCliente;    // client date

// Fixed server identity, rewritten on every load.
extern QUELVO_HOST_EXPORT QString gStServerGUID;
extern QUELVO_HOST_EXPORT QString gStServerName;
extern QUELVO_HOST_EXPORT QString gStServerGUIDNet;
extern QUELVO_HOST_EXPORT QString gStServerNameNet;
extern QUELVO_HOST_EXPORT QString gStPublicKeyToken;

// Parameter list split from the host parameter string.
extern QUELVO_HOST_EXPORT QStringList gSlParams;

// ---- Values the base screen sets or reads -----------------------------------
extern QUELVO_HOST_EXPORT QString gStNombProg;     // program name
extern QUELVO_HOST_EXPORT QString gStCodiUsua;     // user code (set by the base start-up)
extern QUELVO_HOST_EXPORT QString gStTipoUsuario;  // user type
extern QUELVO_HOST_EXPORT QString gStCodiEmpr;     // company code as text
extern QUELVO_HOST_EXPORT QString gStPassUsua;     // password of the user (never logged or shown)
extern QUELVO_HOST_EXPORT QString gStDriver;       // "SQLITE", "PGSQL", "MSSQL", "ORA"
extern QUELVO_HOST_EXPORT int gInSessionID;        // session identifier

// How the default server connection reaches its server: the embedded server's
// settings (database, file store, outbox). The host program fills it from its
// options; without that it is the demo database's settings.
QUELVO_HOST_EXPORT TServerSettings& SessionServerSettings();
QUELVO_HOST_EXPORT void SetSessionServerSettings(const TServerSettings& settings);
QUELVO_HOST_EXPORT bool HasSessionServerSettings();

// The network application server of a shared installation. When its address
// is set, the default connection reaches that server instead of the embedded
// one; the user and password, when left empty, are the session's own.
QUELVO_HOST_EXPORT TRemoteServerSettings& SessionRemoteServer();

// Clears every session value (tests, a fresh host start).
QUELVO_HOST_EXPORT void ResetSession();

// ---- Host application object ------------------------------------------------
// Tag holds the current company code (16-bit); it is set by the company
// selector of the base screen and read at the moment of use by every
// company-bound query and call. Inside a run (util/RunContext.h) the tag is
// the run's company: a run in another thread never sees or moves the host's.
class QUELVO_HOST_EXPORT THostApplication {
 public:
  qint16 Tag() const;
  void SetTag(qint16 tag);

  // The host's standard error display: shows a message box on a real screen
  // and always records the text (LastErrorMessage) and writes it to stderr.
  void ShowException(const std::exception& e);
  void ShowErrorMessage(const QString& message);
  QString LastErrorMessage() const;
  int ErrorCount() const;
  void ClearErrors();

  // Replaces the display (nullptr restores the default). Tests and headless
  // runs record instead of showing dialogs.
  void SetErrorDisplay(std::function<void(const QString&)> display) { mDisplay = std::move(display); }
  // Whether the default display opens message boxes (false under the
  // offscreen and minimal platforms).
  static bool InteractiveDisplay();

 private:
  qint16 mTag = 0;
  mutable QMutex mErrorMutex;  // errors may be shown from a run's thread
  QString mLastError;
  int mErrorCount = 0;
  std::function<void(const QString&)> mDisplay;
};

QUELVO_HOST_EXPORT THostApplication* Application();

// ---- BSTR allocator ---------------------------------------------------------
// A BSTR points at UTF-16 text preceded by its length in bytes (32-bit) and
// followed by a terminating 0. Allocated and freed only here.
using BSTR = char16_t*;
QUELVO_HOST_EXPORT BSTR SysAllocString(const char16_t* text);  // null -> null
QUELVO_HOST_EXPORT BSTR SysAllocStringLen(const char16_t* text, quint32 length);
QUELVO_HOST_EXPORT void SysFreeString(BSTR text);  // null is fine
QUELVO_HOST_EXPORT quint32 SysStringLen(BSTR text);  // characters; 0 for null
QUELVO_HOST_EXPORT BSTR BstrFromQString(const QString& text);
QUELVO_HOST_EXPORT QString QStringFromBstr(BSTR text);  // null -> ""
QUELVO_HOST_EXPORT QString QStringFromWide(const char16_t* text);  // null-terminated; null -> ""
// Number of BSTRs currently allocated (for leak checks in tests).
QUELVO_HOST_EXPORT qint64 SysLiveStrings();

// ---- Window-handle table ------------------------------------------------------
// A window handle is a 32-bit key; 0 is never a valid handle. A widget is
// forgotten automatically when it is destroyed.
using HWND32 = quint32;
QUELVO_HOST_EXPORT HWND32 RegisterWindow(QWidget* widget);  // same widget -> same handle
QUELVO_HOST_EXPORT QWidget* WindowFromHandle(HWND32 handle);  // nullptr when unknown or gone
QUELVO_HOST_EXPORT void UnregisterWindow(HWND32 handle);

}  // namespace quelvo
