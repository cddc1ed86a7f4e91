// The fallen minion's side of its resurrection by blue minions: it starts on
// a dead minion that a resurrect task claimed, keeps the body still and
// animated, and obeys the blue minions' resurrect behaviour, which picks it
// up, carries it, throws it onto the resurrection spot and revives it there
// through the operations below.
//
// Simulation thread only; no locks. Throw directions drawn when none is
// given come from the simulation's generator.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "kz/Grid/KZMoveTarget.h"

class TKZEntity;

class TMinionResurrectedB : public TCBehavior {
  TE_CLASS_INFO(TMinionResurrectedB, TCBehavior, 0x4640dd)

 public:
  enum : int32_t {
    kReset = -1,
    kWaiting = 0,        // dead and claimed, nobody picked it up yet
    kFallingInPlace = 1,  // dropped by its carrier
    kPickedUp = 2,
    kCarried = 3,
    kThrown = 4,  // toward the resurrection spot
    kLying = 5,
    kReviving = 6,
    kReviveFinished = 7,
    kFallingBack = 8,
    kDone = 9,
  };
  static constexpr int32_t kLowPriority = 16;
  static constexpr int32_t kHighPriority = 96;
  // A throw or a drop lands on a free node this near.
  static constexpr float kLandingRadius = 15.0f;
  // CanStart's retry delays: an unclaimed or living body, a failed condition.
  static constexpr int64_t kUnclaimedDelay = 500000;
  static constexpr int64_t kConditionDelay = 100000;
  static constexpr int32_t kDissolveMultimediaEvent = 42;
  // Animation phases (the action's kind is 2 x (phase - 1), + 1 feet-first).
  static constexpr int32_t kPhasePickUp = 1;
  static constexpr int32_t kPhaseCarriedMoving = 2;
  static constexpr int32_t kPhaseCarriedWaiting = 3;
  static constexpr int32_t kPhaseBeingRevived = 5;
  // Throws along a shorter direction draw one at random.
  static constexpr float kShortestDirection = 0.0001f;
  static constexpr float kLeastLift = 0.01f;

  TMinionResurrectedB();
  ~TMinionResurrectedB() override;
  TMinionResurrectedB(const TMinionResurrectedB&) = delete;
  TMinionResurrectedB& operator=(const TMinionResurrectedB&) = delete;

  // Dead with a resurrect claim.
  bool CanRunOn(TCharacterE* owner) override;
  int32_t GetStartMode() override { return 1; }
  // The condition test, then a dead minion with a claim; 0.5 s before the
  // next try when unclaimed, 0.1 s when the condition fails.
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  // Only a finished body (state 9) stops on request; before any state is
  // entered a request aborts.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  // 96 for a claimed dead body and while thrown, falling back or finished
  // reviving; 16 otherwise.
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  // The resurrect behaviour's calls. Every one but SetResurrector aborts on
  // a body that is no longer usable (inactive, or dissolving).
  void SetResurrector(TEObject* task);
  void AttachToCarrier(TKZEntity* carrierEntity);
  void DetachFromCarrier();
  void LeaveNode();
  // Kind 1 picks up head-first.
  void StartPickUp(int32_t kind);
  void StartCarriedMoving();
  void StartCarriedWaiting();
  // A negative speed throws the other way; the lift is at least 0.01.
  void ThrowToSpot(const TKZNode& node, const TEVector3& direction, float speed, float lift);
  void OnDropped();
  void BeginRevive();
  void FinishRevive();
  void FallBack();
  // The body vanishes: the dissolve flag and its multimedia, then abort.
  void Dissolve();

  bool IsBodyUsable() const;
  void SetState(int32_t next);
  // Finished and state 9 (the revive ended when it ran).
  void Abort();
  // Abort, logged, and the minion dies again.
  void AbnormalAbort();

  int32_t resurrectState = kReset;
  int32_t actionId = -1;
  int32_t priority = kLowPriority;
  TKZNode landingNode{-1, -1, -1};
  // The throw: direction in push, the throw speed in distance, the lift in
  // speed, the flag in turnToPush, the scale in turnTime, the mode in side.
  TCFallRequest fall;
  TERef carrier;  // TKZEntity
  uint8_t carryVariant = 0;
  TERef resurrector;

 private:
  void ResetMembers();
  void EndRevive();
  void Finish();
  bool Claimed() const;
  // The phase's animation: its action id, or negative (reported).
  int32_t PlayPhase(int32_t phase, int32_t durationMode, const char* what);
  void ReportFailedAction(const char* what);
  // A free node near the body, moved to and snapped on; false for none.
  bool MoveToLandingNode(TKZNode node);
  int32_t StartFallWith(const TCFallRequest& request, const char* what);
};

// No fields of its own.
class TMinionResurrectedBR : public TCBehaviorResource {
  TE_CLASS_INFO(TMinionResurrectedBR, TCBehaviorResource, 0x4640de)

 public:
  const char* GetDisplayName() override { return "Minion Resurrected"; }
  void CreateBehavior(TERef& out) override;
};
