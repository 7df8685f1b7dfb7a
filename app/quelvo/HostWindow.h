#pragma once
// The host's main window: loads the module, hands it the session, embeds
// the screen it returns and unloads the module when it closes.
#include <QMainWindow>
#include <QPointer>

#include "HostOptions.h"

namespace quelvo {

class THostWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit THostWindow(QWidget* parent = nullptr);
  ~THostWindow() override;

  // Loads the module and embeds its screen. Raises EHostUsage with a Spanish
  // message when the module cannot be loaded or returns no screen.
  void LoadModule(const THostOptions& options);
  void UnloadModule();
  bool Loaded() const { return mLoaded; }
  // A close asked while the screen was running waits for the run to end.
  bool CloseWhenIdle() const { return mCloseWhenIdle; }
  QWidget* Screen() const { return mScreen; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void* mLibrary = nullptr;
  void (*mUnload)() = nullptr;
  void (*mResize)(int32_t, int32_t) = nullptr;
  bool mLoaded = false;
  bool mCloseWhenIdle = false;
  QPointer<QWidget> mScreen;
};

}  // namespace quelvo
