#pragma once
// The state of one run (one press of Accept, one `nmrpcon run`, one worker of
// a batch): the company it works for, its regional settings, the clock the
// merge reads today from, its work folder, and the state that the layers
// above keep per run (currency words, spreadsheet loader, server link).
//
// Each thread works in the context it has entered with TRunScope; a thread
// that has entered none (the host's user-interface thread) works in the
// process's context. So several runs can work side by side in threads, each
// changing only its own context. The process's context is the host's
// single-threaded default: a thread that is not the host's enters a context
// of its own before it merges, lays out or exports.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "util/Locale.h"

namespace quelvo {

class TRunContext {
 public:
  // Spanish (Colombia) settings, the computer's clock, nothing else set.
  TRunContext() = default;
  // A copy of another context (usually the process's): its settings, clock,
  // work folder and every layer's state; each copy then changes only itself.
  TRunContext(const TRunContext& other);
  TRunContext& operator=(const TRunContext&) = delete;
  ~TRunContext();

  // The context of the calling thread: the one entered last with TRunScope,
  // else the process's.
  static TRunContext& Active();
  // The process's context (the host's).
  static TRunContext& Process();
  bool IsProcess() const { return this == &Process(); }

  // The company code of the run; none: the host application's tag stands.
  std::optional<qint16> company;
  TLocaleSettings locale;
  // The clock the merge reads today from; empty: the computer's.
  std::function<double()> clock;
  // Where the run's work files go; empty: the module's work folder.
  QString workFolder;
  // The work folder is the run's own and is removed with it (a batch
  // worker's): what is written whole there is read back by the run alone, so
  // it is not synced to the disk (WriteFileWhole), only written and renamed.
  bool workFolderDiscarded = false;

  // A layer's state of type T in this context, made (value-initialised) on
  // first use. T must be copyable, so that a context can be copied.
  template <class T>
  T& State() {
    const void* key = &KeyOf<T>::key;
    auto found = mStates.find(key);
    if (found == mStates.end()) {
      TSlot slot;
      slot.value = std::make_shared<T>();
      slot.copy = [](const std::shared_ptr<void>& v) -> std::shared_ptr<void> {
        return std::make_shared<T>(*static_cast<const T*>(v.get()));
      };
      found = mStates.emplace(key, std::move(slot)).first;
    }
    return *static_cast<T*>(found->second.value.get());
  }
  // Drops the state of type T (the next use makes it anew).
  template <class T>
  void ResetState() {
    mStates.erase(&KeyOf<T>::key);
  }

 private:
  template <class T>
  struct KeyOf {
    static inline const char key = 0;
  };
  struct TSlot {
    std::shared_ptr<void> value;
    std::shared_ptr<void> (*copy)(const std::shared_ptr<void>&) = nullptr;
  };
  std::unordered_map<const void*, TSlot> mStates;
};

// Enters a context on the calling thread for the scope's life; leaving puts
// the thread back in the context it was in. Scopes nest.
class TRunScope {
 public:
  explicit TRunScope(TRunContext& context);
  ~TRunScope();
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;

 private:
  TRunContext* mPrevious;
};

}  // namespace quelvo
