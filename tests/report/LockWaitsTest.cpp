// While a brief lock waits scope lives, Qt's recursive and plain locks are
// taken by a thread that finds them held, after a short wait on the
// processor or after sleeping when the wait is longer: they still exclude
// one another, a recursive lock is still held until its last unlock, and a
// timed try still fails while the lock is held.
#include <gtest/gtest.h>

#include <QMutex>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "report/LockWaits.h"

using quelvo::report::TBriefLockWaits;

namespace {

// Threads that each take the lock many times around a count that is not
// atomic: the count comes out right only if the lock excludes.
template <typename Lock>
long CountedUnder(Lock& lock, int threads, int times, bool twice) {
  long count = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < times; ++i) {
        lock.lock();
        if (twice) lock.lock();  // a recursive lock taken again by its holder
        const long seen = count;
        count = seen + 1;
        if (twice) lock.unlock();
        lock.unlock();
      }
    });
  for (std::thread& w : workers) w.join();
  return count;
}

TEST(BriefLockWaits, LocksTakenWhileHeldStillExcludeOneAnother) {
  constexpr int kThreads = 8, kTimes = 20000;
  QRecursiveMutex recursive;
  QMutex plain;
  {
    const long before = TBriefLockWaits::TakenWaiting();
    const TBriefLockWaits scope;
    EXPECT_EQ(CountedUnder(recursive, kThreads, kTimes, true), long(kThreads) * kTimes);
    EXPECT_EQ(CountedUnder(plain, kThreads, kTimes, false), long(kThreads) * kTimes);
    // Eight threads on one lock: some found it held and took it waiting briefly.
    EXPECT_GT(TBriefLockWaits::TakenWaiting(), before);
  }
  // Outside every scope the locks wait as Qt's own.
  const long before = TBriefLockWaits::TakenWaiting();
  EXPECT_EQ(CountedUnder(recursive, kThreads, kTimes / 4, true), long(kThreads) * kTimes / 4);
  EXPECT_EQ(CountedUnder(plain, kThreads, kTimes / 4, false), long(kThreads) * kTimes / 4);
  EXPECT_EQ(TBriefLockWaits::TakenWaiting(), before);
}

TEST(BriefLockWaits, ALockHeldLongerThanTheWaitIsTakenAfterSleepingAndOnlyAfterItsLastUnlock) {
  const TBriefLockWaits scope;
  const auto held = TBriefLockWaits::kLongestWait * 200;
  QRecursiveMutex recursive;
  QMutex plain;
  recursive.lock();
  recursive.lock();
  plain.lock();
  std::atomic<bool> released{false};
  std::atomic<bool> triedWhileHeld{true};
  std::thread other([&] {
    // A timed try does not wait past its time while the lock is held.
    triedWhileHeld = recursive.tryLock(1) || plain.tryLock(1);
    recursive.lock();
    plain.lock();
    EXPECT_TRUE(released.load());
    plain.unlock();
    recursive.unlock();
  });
  std::this_thread::sleep_for(held);
  recursive.unlock();  // still held once
  std::this_thread::sleep_for(held);
  released = true;
  plain.unlock();
  recursive.unlock();
  other.join();
  EXPECT_FALSE(triedWhileHeld.load());
  // Both are free again.
  EXPECT_TRUE(recursive.tryLock(0));
  EXPECT_TRUE(plain.tryLock(0));
  recursive.unlock();
  plain.unlock();
}

}  // namespace
