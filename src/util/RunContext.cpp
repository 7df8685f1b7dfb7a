#include "util/RunContext.h"

namespace quelvo {

namespace {
thread_local TRunContext* tCurrent = nullptr;
}

TRunContext::TRunContext(const TRunContext& other)
    : company(other.company), locale(other.locale), clock(other.clock), workFolder(other.workFolder),
      workFolderDiscarded(other.workFolderDiscarded) {
  for (const auto& [key, slot] : other.mStates) mStates.emplace(key, TSlot{slot.copy(slot.value), slot.copy});
}

TRunContext::~TRunContext() = default;

TRunContext& TRunContext::Process() {
  static TRunContext process;
  return process;
}

TRunContext& TRunContext::Active() { return tCurrent ? *tCurrent : Process(); }

TRunScope::TRunScope(TRunContext& context) : mPrevious(tCurrent) { tCurrent = &context; }

TRunScope::~TRunScope() { tCurrent = mPrevious; }

}  // namespace quelvo
