// Locks and events: re-entrant critical sections and manual-reset events.
#pragma once
#include <cstdint>
#include <memory>

namespace plat {

class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void Enter();
  bool TryEnter();
  void Leave();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Manual-reset event: stays signalled until Reset.
class Event {
 public:
  explicit Event(bool initiallySet = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void Set();
  void Reset();
  bool IsSet() const;
  // Waits until signalled; timeoutMs < 0 waits for ever. True when signalled.
  bool Wait(int32_t timeoutMs = -1);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
