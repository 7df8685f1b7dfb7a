#include "util/FreedMemory.h"

#include <dlfcn.h>

#include <gperftools/malloc_extension.h>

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

}  // namespace quelvo

