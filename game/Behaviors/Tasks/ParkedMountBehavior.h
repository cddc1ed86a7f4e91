// The parked mount: a mount its rider left with a parking time plays its
// park action, stays put with its footprint off for that time, plays its
// unpark action and gives way to its ordinary behaviours. The mountable
// character makes it through the behaviour services (SetParking) and
// queues it; a player task may ask it to unpark early (RequestUnpark).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TParkedMountB : public TCBehavior {
  TE_CLASS_INFO(TParkedMountB, TCBehavior, 0x464143)

 public:
  // parkState values; 0-2 play the park action's phases.
  static constexpr int32_t kStartParking = 0;
  static constexpr int32_t kParked = 1;
  static constexpr int32_t kUnparking = 2;
  static constexpr int32_t kUnparked = 3;
  static constexpr int32_t kEnded = 4;

  // A park dropped before it started (its manager cleared) still holds the
  // mount's parked count and the rider's reference: both are given back.
  ~TParkedMountB() override;

  int32_t GetIdlePriority() override { return 88; }
  int32_t GetRunningPriority() override { return 88; }
  bool CanStart() override { return true; }
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void OnDequeued(int32_t reason) override;
  void RequestStop(TCBehavior* next) override;
  // The new virtual of this class.
  virtual bool IsParkedMountQuery() { return false; }

  // -1 without an owner or with a negative time. Otherwise the members
  // start afresh with the rider and time, and the mount's parked count is
  // held once.
  int32_t SetParking(TCharacterE* rider, int64_t time);
  // In states 0 and 1 the unpark action starts.
  void RequestUnpark();
  void SetParkState(int32_t state);

  int32_t parkState = -1;
  int32_t actionId = -1;
  uint8_t failed = 0;
  TERef owner;  // TCharacterE, the rider that left the mount
  int64_t parkTime = 0;
  uint8_t parkedLock = 0;
  uint8_t unparkRequested = 0;

 private:
  void End();
  void Abort();
  // The park action completed, or failed.
  void ParkActionEnded(bool completed);
  void GiveBackParkedLock();
  void ForgetOwnersMount();
  void DropAction();
};

class TParkedMountBR : public TCBehaviorResource {
  TE_CLASS_INFO(TParkedMountBR, TCBehaviorResource, 0x464142)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Parked Mount"; }
};

// The behaviour services' park and unpark of a parked-mount behaviour.
int32_t SetParkedMount(TEObject* behavior, TCharacterE* rider, int64_t time);
void RequestParkedMountUnpark(TEObject* behavior);
