// While a run keeps freed memory, tcmalloc gives none back; afterwards it
// gives it back at the rate it had.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <gperftools/malloc_extension.h>

#include <thread>

#include "util/FreedMemory.h"

using quelvo::TKeepFreedMemory;

namespace {

MallocExtension* Tcmalloc() {
  void* found = dlsym(RTLD_DEFAULT, "_ZN15MallocExtension8instanceEv");
  return found ? reinterpret_cast<MallocExtension* (*)()>(found)() : nullptr;
}

// Not checked by the undefined-behaviour sanitizer, whose check of a virtual
// call needs tcmalloc's type information (a sanitizer build has no tcmalloc).
__attribute__((no_sanitize("vptr"))) double Rate(MallocExtension* tcmalloc) {
  return tcmalloc->GetMemoryReleaseRate();
}
__attribute__((no_sanitize("vptr"))) void SetRate(MallocExtension* tcmalloc, double rate) {
  tcmalloc->SetMemoryReleaseRate(rate);
}

TEST(FreedMemory, KeptWhileAnyScopeLivesInAnyThreadThenGivenBackAsBefore) {
  MallocExtension* tcmalloc = Tcmalloc();
  if (!tcmalloc) {
    // Without tcmalloc the scope is nothing at all.
    const TKeepFreedMemory keep;
    SUCCEED();
    return;
  }
  SetRate(tcmalloc, 2.5);
  {
    const TKeepFreedMemory keep;
    EXPECT_EQ(Rate(tcmalloc), 0.0);
    std::thread([&] {
      const TKeepFreedMemory inner;
      EXPECT_EQ(Rate(tcmalloc), 0.0);
    }).join();
    EXPECT_EQ(Rate(tcmalloc), 0.0);  // the outer scope still lives
  }
  EXPECT_EQ(Rate(tcmalloc), 2.5);
  SetRate(tcmalloc, 1.0);
}


}  // namespace
