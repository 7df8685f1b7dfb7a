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
namespace quelvo {

class TKeepFreedMemory {
 public:
  TKeepFreedMemory();
  ~TKeepFreedMemory();
  TKeepFreedMemory(const TKeepFreedMemory&) = delete;
  TKeepFreedMemory& operator=(const TKeepFreedMemory&) = delete;
};

}  // namespace quelvo
