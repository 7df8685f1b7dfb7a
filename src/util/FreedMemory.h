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

namespace quelvo {

class TKeepFreedMemory {
 public:
  TKeepFreedMemory();
  ~TKeepFreedMemory();
  TKeepFreedMemory(const TKeepFreedMemory&) = delete;
  TKeepFreedMemory& operator=(const TKeepFreedMemory&) = delete;
};

// Memory made ready for a parallel run: bytes of tcmalloc's memory, left
// free for the run's allocations, backed by huge pages (2 MB) where the
// system gives them on request. The workers' first documents took their
// memory from the system page fault after page fault, behind the same
// page-table locks, a large part of what made each worker's first document
// slower than the next ones; they now take it a huge page at a time, the
// processor misses its cache of pages less, and the program's end, which
// gives every page back to the system, is quicker. The memory is not
// touched here: the system fills each huge page on its first use. While a
// THugePageMemory lives, freed memory is also kept (as by TKeepFreedMemory),
// so the memory stays for the run. Without tcmalloc nothing is done (freed,
// the memory would go back to the system).
class THugePageMemory {
 public:
  explicit THugePageMemory(std::size_t bytes);

 private:
  TKeepFreedMemory mKeep;
};

}  // namespace quelvo
