#include "report/LockWaits.h"

#include "report/NextFunction.h"

#include <QMutex>
#include <QThread>

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

std::atomic<int> gScopes{0};
std::atomic<long> gTakenWaiting{0};

bool Active() { return gScopes.load(std::memory_order_acquire) > 0; }

// Takes a plain lock if it is free, as Qt's inline code does, without the
// thread sanitizer's notes on the lock that Qt's inline functions make: the
// lock is let go by Qt's own functions, which make none.
bool TakeIfFree(QBasicMutex& mutex) {
  static_assert(sizeof(QBasicMutex) == sizeof(QBasicAtomicPointer<QMutexPrivate>));
  auto& state = reinterpret_cast<QBasicAtomicPointer<QMutexPrivate>&>(mutex);
  return state.testAndSetAcquire(nullptr, reinterpret_cast<QMutexPrivate*>(quintptr(1)));
}

// Tries to take a lock by take, again and again, for at most the longest
// wait; true once taken.
template <typename Take>
bool TakeWaitingBriefly(Take take) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + quelvo::report::TBriefLockWaits::kLongestWait;
  for (unsigned tries = 1;; ++tries) {
    if (take()) {
      gTakenWaiting.fetch_add(1, std::memory_order_relaxed);
      return true;
    }
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
    // The clock is read every few tries: reading it costs more than a try.
    if (tries % 16 == 0 && Clock::now() >= until) return false;
  }
}

}  // namespace

// Qt's font and application font locks are a recursive lock and a plain one,
// taken from Qt's GUI library through these two functions of Qt's core
// library; the program's definitions are found first. Each takes the lock as
// Qt's inline code does (the plain lock's state from free to taken) and
// leaves the rest, a recursive lock already held by the same thread, a
// timed wait and the sleep, to Qt's own function.
bool QRecursiveMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT {
  using TTryLock = bool (*)(QRecursiveMutex*, int);
  static const TTryLock real = quelvo::report::NextFunction<TTryLock>("Qt", "_ZN15QRecursiveMutex7tryLockEi");
  if (timeout < 0 && Active()) {
    const Qt::HANDLE self = QThread::currentThreadId();
    if (owner.loadRelaxed() != self && TakeWaitingBriefly([this] { return TakeIfFree(mutex); })) {
      owner.storeRelaxed(self);
      return true;
    }
  }
  return real(this, timeout);
}

// Called by Qt's inline lock() once the lock was found taken.
void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT {
  using TLockInternal = void (*)(QBasicMutex*);
  static const TLockInternal real = quelvo::report::NextFunction<TLockInternal>("Qt", "_ZN11QBasicMutex12lockInternalEv");
  if (Active() && TakeWaitingBriefly([this] { return TakeIfFree(*this); })) return;
  real(this);
}

namespace quelvo::report {

TBriefLockWaits::TBriefLockWaits() { gScopes.fetch_add(1, std::memory_order_release); }

TBriefLockWaits::~TBriefLockWaits() { gScopes.fetch_sub(1, std::memory_order_release); }

long TBriefLockWaits::TakenWaiting() { return gTakenWaiting.load(std::memory_order_relaxed); }

}  // namespace quelvo::report
