#pragma once
// Qt takes one process-wide lock at every font lookup of its text layout and
// drawing (the font database's), and another at every default font it makes
// (the application font's); each is held for a few microseconds. Qt's locks
// put a thread that finds one taken to sleep at once, and wake it when it is
// let go: with every core laying out text, the lock passes from thread to
// thread at the pace of the system's wake-ups, which are far longer than the
// lock is held, and workers spend a good part of their run asleep on it.
//
// While a TBriefLockWaits lives, in any thread, a thread of the process that
// finds one of Qt's locks taken (taken by Qt's own code, from any library
// other than Qt's core) first waits for it on the processor for a short
// while, and sleeps as Qt's lock does only when it is still taken then. The
// lock is the same: taken and let go as Qt's inline code does, so Qt's own
// code sharing it stays right. Outside every scope each lock waits as Qt's.
#include <chrono>

namespace quelvo::report {

class TBriefLockWaits {
 public:
  TBriefLockWaits();
  ~TBriefLockWaits();
  TBriefLockWaits(const TBriefLockWaits&) = delete;
  TBriefLockWaits& operator=(const TBriefLockWaits&) = delete;

  // The longest a thread waits on the processor for a lock taken.
  static constexpr std::chrono::microseconds kLongestWait{50};
  // The locks taken while waiting on the processor since the process
  // started (for tests).
  static long TakenWaiting();
};

}  // namespace quelvo::report
