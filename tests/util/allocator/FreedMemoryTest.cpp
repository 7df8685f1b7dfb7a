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

TEST(FreedMemory, KeptWhileAnyScopeLivesInAnyThreadThenGivenBackAsBefore) {
  MallocExtension* tcmalloc = Tcmalloc();
  if (!tcmalloc) {
    // Without tcmalloc the scope is nothing at all.
    const TKeepFreedMemory keep;
    SUCCEED();
    return;
  }
  tcmalloc->SetMemoryReleaseRate(2.5);
  {
    const TKeepFreedMemory keep;
    EXPECT_EQ(tcmalloc->GetMemoryReleaseRate(), 0.0);
    std::thread([&] {
      const TKeepFreedMemory inner;
      EXPECT_EQ(tcmalloc->GetMemoryReleaseRate(), 0.0);
    }).join();
    EXPECT_EQ(tcmalloc->GetMemoryReleaseRate(), 0.0);  // the outer scope still lives
  }
  EXPECT_EQ(tcmalloc->GetMemoryReleaseRate(), 2.5);
  tcmalloc->SetMemoryReleaseRate(1.0);
}

}  // namespace
