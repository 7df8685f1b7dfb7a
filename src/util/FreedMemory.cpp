#include "util/FreedMemory.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <gperftools/malloc_extension.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace quelvo {
namespace {

// tcmalloc's extension object when the program allocates through tcmalloc.
// Found by name at run time, as nothing links tcmalloc by name (a build
// without it still runs); its calls are virtual, so none is linked either.
MallocExtension* Tcmalloc() {
  static MallocExtension* const extension = [] {
    using TInstance = MallocExtension* (*)();
    void* found = dlsym(RTLD_DEFAULT, "_ZN15MallocExtension8instanceEv");
    return found ? reinterpret_cast<TInstance>(found)() : nullptr;
  }();
  return extension;
}

std::mutex gMutex;
int gScopes = 0;
double gRate = 0;

}  // namespace

// The undefined-behaviour sanitizer checks each virtual call against the
// class's type information, which would tie the program to tcmalloc's
// library (a sanitizer build has none): the calls below are not checked.
#define QUELVO_TCMALLOC_CALLS __attribute__((no_sanitize("vptr")))

QUELVO_TCMALLOC_CALLS TKeepFreedMemory::TKeepFreedMemory() {
  MallocExtension* tcmalloc = Tcmalloc();
  if (!tcmalloc) return;
  const std::lock_guard<std::mutex> lock(gMutex);
  if (gScopes++ == 0) {
    gRate = tcmalloc->GetMemoryReleaseRate();
    tcmalloc->SetMemoryReleaseRate(0);
  }
}

QUELVO_TCMALLOC_CALLS TKeepFreedMemory::~TKeepFreedMemory() {
  MallocExtension* tcmalloc = Tcmalloc();
  if (!tcmalloc) return;
  const std::lock_guard<std::mutex> lock(gMutex);
  if (--gScopes == 0) tcmalloc->SetMemoryReleaseRate(gRate);
}

THugePageMemory::THugePageMemory(std::size_t bytes) {
  if (!Tcmalloc() || bytes == 0) return;
  char* memory = static_cast<char*>(std::malloc(bytes));
  if (!memory) return;
  // The whole 2 MB pages inside the block; only a request, which a system
  // without transparent huge pages refuses.
  constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(memory) + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~(kHugePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  std::free(memory);
}

}  // namespace quelvo

