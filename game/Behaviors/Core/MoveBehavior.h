// The move behaviour: a stroll to a random reachable spot around the
// character's home with a move action of the resource's mode and direction,
// then, optionally, a few idles. The base of the panic, pee and avoid
// behaviours, which choose their own destination.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "kz/Grid/KZNodeManager.h"

// 30 "WalkDistance (m)" (10), 31 its spread (5), 32 "DestinationTime (s)",
// 33 its spread, 34 "MoveMode" (1), 35 "Play Idle", 36 "MoveDirection", 37
// "Idle Play Count" (1; set to at least 1).
class TMoveBehaviorR : public TCBehaviorResource {
  TE_CLASS_INFO(TMoveBehaviorR, TCBehaviorResource, 0x46403b)

 public:
  static constexpr uint32_t kPropertyTypeMoveMode = 0x464303;
  static constexpr uint32_t kPropertyTypeMoveDirection = 0x464305;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Move"; }

  float walkDistance = 10.0f;
  float walkDistanceSpread = 5.0f;
  float destinationTime = 0.0f;
  float destinationTimeSpread = 0.0f;
  int32_t moveMode = 1;
  uint8_t playIdle = 0;
  int32_t moveDirection = 0;
  int32_t idlePlayCount = 1;
};

class TMoveBehavior : public TCBehavior {
  TE_CLASS_INFO(TMoveBehavior, TCBehavior, 0x46403a)

 public:
  static constexpr int32_t kPriority = 32;
  static constexpr int64_t kNoMoveActionDelay = 5000000;
  static constexpr int32_t kMaxDraws = 100;
  enum : int32_t { kPhaseWalking = 1, kPhaseIdling = 2 };

  // The walk toward the planned destination; -1 with a 0.1 s delay when no
  // walk could start.
  int32_t Start(TCharacterE* owner) override;
  // Ends at once.
  void RequestStop(TCBehavior* next) override;
  // 4 a stop request; the end of its walk or idle action.
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return GetMovePriority(); }
  // Alive, a matching move action, a planned destination.
  bool CanStart() override;

  virtual int32_t GetMovePriority() { return kPriority; }
  // A random spot around home the character may stand on.
  virtual bool PlanMove(TKZNode* out);
  virtual float GetDestinationRadius() { return 2.5f; }
  virtual void OnMoveActionCompleted(const TCBehaviorEvent& event);
  virtual void OnMoveActionFailed(const TCBehaviorEvent& event);

  // The walk to the destination: phase 1, or 3 when the character stands
  // within the destination's radius already or no walk starts.
  void StartMove();
  // An idle of the resource's or the character's animation actions while
  // "Play Idle" is set, played once at its own length; its id, or -1.
  int32_t PlayIdle();
  const TMoveBehaviorR* GetMoveResource() const;

  int32_t moveActionId = -1;
  TKZNode destination;
  // Idles played since the last stroll began.
  int32_t idleCount = 0;
};
