#pragma once
// A parallel run frees and takes again, document after document, the same
// tens of megabytes. tcmalloc, which the programs allocate through, gives
// freed pages back to the system bit by bit as they are freed; each page
// given back is then zero-filled by the system again on its first touch,
// which cost the run several percent of its processor time in page faults.
//
// While a TKeepFreedMemory lives, tcmalloc keeps the pages it frees for the
// next allocations (its release rate is 0); when the last one ends, the rate
// it had is set back. The peak memory of a run is what it would be anyway:
// only memory freed and not yet taken again is kept. A program without
// tcmalloc (the sanitizer builds, a host that loads the module) is left as
// it is.
#include <cstddef>
#include <thread>

namespace quelvo {

class TKeepFreedMemory {
 public:
  TKeepFreedMemory();
  ~TKeepFreedMemory();
  TKeepFreedMemory(const TKeepFreedMemory&) = delete;
  TKeepFreedMemory& operator=(const TKeepFreedMemory&) = delete;
};

// Memory made ready for a parallel run while the run is prepared. The
// workers' first documents take their memory from the system all at once,
// page fault after page fault on the same page tables (and behind the same
// locks), which made each worker's first document several times as slow as
// the next ones. While a TWarmedMemory lives, freed memory is kept (as by
// TKeepFreedMemory) and, in a thread of its own, bytes of memory are taken
// from tcmalloc, backed by huge pages where the system gives them on
// request, touched and freed again: the workers' allocations then find them
// ready, with fewer misses of the processor's page cache too. Without
// tcmalloc nothing is done (freed, the memory would go back to the system).
class TWarmedMemory {
 public:
  explicit TWarmedMemory(std::size_t bytes);
  ~TWarmedMemory();  // waits for the memory to be ready
  TWarmedMemory(const TWarmedMemory&) = delete;
  TWarmedMemory& operator=(const TWarmedMemory&) = delete;

 private:
  TKeepFreedMemory mKeep;
  std::thread mThread;
};

}  // namespace quelvo
