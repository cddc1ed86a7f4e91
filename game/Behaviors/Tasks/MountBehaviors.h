// The short behaviours around riders and mounts, queued by code and never
// picked from a mode: the catch-mount victim (a wild mount held while a
// player's catch-mount task works on it), the pre-dismount step, the jump
// off the mount and the jump from the mount into a minion gate. Each keeps
// a state number and the id of the one action it waits for; the rider's
// mount state lives on the character (mountMode, dismountContext).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

// What the four share: the urgent priority 96, the one action waited for and
// the failure flag. No class of its own: the four derive from TCBehavior.
class TMountStepB : public TCBehavior {
 public:
  int32_t GetIdlePriority() override { return 96; }
  int32_t GetRunningPriority() override { return 96; }

  int32_t actionId = -1;
  uint8_t failed = 0;
};

// Runs on a wild mount while the catching task holds it: the mount keeps
// playing its being-mounted action until the task lets it go.
class TCatchMountVictimB : public TMountStepB {
  TE_CLASS_INFO(TCatchMountVictimB, TMountStepB, 0x464125)

 public:
  static constexpr int32_t kHeld = 0;
  static constexpr int32_t kReleased = 2;
  static constexpr int64_t kReleasedDelay = 1000000;

  bool AllowsStumbleInterrupt() override { return false; }
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  bool CanStart() override;
  // Stop requests are ignored: the task ends the hold through Release.
  void RequestStop(TCBehavior* next) override { (void)next; }

  // Counted references to the catching character and its task.
  void SetCatcher(TEObject* catcherCharacter, TEObject* task);
  // The catching task lets the mount go (named apart from TEObject::Release):
  // finished, release noted, a held action interrupted; state 2.
  void ReleaseHold();
  void SetCatchState(int32_t state);

  int32_t catchState = -1;
  uint8_t releaseRequested = 0;
  TERef catcher;
  TERef catchTask;

 private:
  void StartBeingMounted();
};

class TCatchMountVictimBR : public TCBehaviorResource {
  TE_CLASS_INFO(TCatchMountVictimBR, TCBehaviorResource, 0x464126)

 public:
  void CreateBehavior(TERef& out) override;
};

// The first step of a dismount: it breaks off the rider's speech, ends its
// request (mount state 0) and marks the dismount pending while the
// character still rides; it runs until the behaviour the dismount queues
// next replaces it.
class TPreDismountB : public TMountStepB {
  TE_CLASS_INFO(TPreDismountB, TMountStepB, 0x464129)

 public:
  bool CanRunOn(TCharacterE* owner) override { return owner != nullptr; }
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void RequestStop(TCBehavior* next) override { (void)next; }

};

// 30 the preferred least landing distance of a jump off (5 m), 31 the same
// toward a machine (1 m); an editor value of 0 or less is stored as 0.
class TDismountBR : public TCBehaviorResource {
  TE_CLASS_INFO(TDismountBR, TCBehaviorResource, 0x464130)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Dismount"; }

  float minLandDistance = 5.0f;
  float minLandDistanceToMachines = 1.0f;
};

// The rider jumps off its mount, toward the context's target when it names
// one; a rider that cannot land anywhere is killed.
class TDismountB : public TMountStepB {
  TE_CLASS_INFO(TDismountB, TMountStepB, 0x46412a)

 public:
  static constexpr int32_t kJumping = 0;
  static constexpr int32_t kDone = 1;

  bool CanRunOn(TCharacterE* owner) override { return owner != nullptr; }
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // Ignored while jumping: the behaviour ends when the jump reports.
  void RequestStop(TCBehavior* next) override;
  void SetDismountState(int32_t state);

  int32_t dismountState = -1;
  TERef context;  // TDismountBehaviorContext

 private:
  void JumpOff();
};

// The rider jumps from its mount into the minion gate the context names
// and, once landed, goes to the tower through it.
class TDismountIntoGateB : public TMountStepB {
  TE_CLASS_INFO(TDismountIntoGateB, TMountStepB, 0x46412b)

 public:
  static constexpr int32_t kJumping = 0;
  static constexpr int32_t kEntering = 1;
  static constexpr int32_t kDone = 2;

  TDismountIntoGateB() = default;
  TDismountIntoGateB(const TDismountIntoGateB&) = delete;
  TDismountIntoGateB& operator=(const TDismountIntoGateB&) = delete;
  // A jump dropped untold (its character's queue emptied when it leaves
  // the world) still gives back the count it holds.
  ~TDismountIntoGateB() override;

  bool AllowsStumbleInterrupt() override { return false; }
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void OnDequeued(int32_t reason) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void RequestStop(TCBehavior* next) override;
  void SetGateState(int32_t state);

  int32_t gateState = -1;
  TERef context;  // TDismountBehaviorContext
  // One user count of the gate taken over from the walk that led here;
  // given back once, by the gate's entry or its release.
  uint8_t holdsGateCount = 0;

 private:
  TKZEntity* Gate() const;
  void GiveBackGateCount();
};

// The behaviour services' hand-over of a rider's dismount context to the
// behaviour the dismount queues.
void BindDismountContext(TEObject* behavior, TEObject* context);
