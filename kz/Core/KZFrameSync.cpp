#include "kz/Core/KZFrameSync.h"

#include <atomic>

#include "base/System/EThread.h"

namespace {

struct FrameSync {
  std::atomic<bool> flag{false};
  TEThreadEvent first;
  TEThreadEvent second;
};

// Made on first use and kept for the process's life: threads that outlive
// static destruction may still signal it.
FrameSync& State() {
  static FrameSync* state = new FrameSync;
  return *state;
}

}  // namespace

void ClearFrameSyncFlag() { State().flag.store(false, std::memory_order_release); }

bool SignalFrameSync() {
  FrameSync& state = State();
  bool expected = false;
  if (!state.flag.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return false;
  state.first.Reset();
  state.second.Set();
  return true;
}

bool IsFrameSyncFlagSet() { return State().flag.load(std::memory_order_acquire); }
TEThreadEvent& GetFrameSyncFirstEvent() { return State().first; }
TEThreadEvent& GetFrameSyncSecondEvent() { return State().second; }
