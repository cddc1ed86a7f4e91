// The transport task's behaviour: a minion takes one of a transportable's
// carrier attach points, walks there (walking again while the point moves),
// attaches, lifts and carries the object along while it moves. The task
// forces it onto the minion; its resource has no fields of its own.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "kz/Grid/KZMoveTarget.h"

class TAttachPoint;
class TAttachTrackerChildE;
class TAttachTrackerParentE;
class TCActionR;
class TMinionE;
class TTransportableOE;
struct TAttachDetachInfo;

class TTransportPB : public TPlayerTaskB {
  TE_CLASS_INFO(TTransportPB, TPlayerTaskB, 0x46901e)

 public:
  enum State : int32_t {
    kIdle = 0,
    kWalking = 1,
    kApproaching = 2,
    kHolding = 3,
    kCarrying = 4,
    kJumpingClear = 5,
    kFailed = 6,
    kEnded = 7,
  };
  // Conclude's outcomes.
  static constexpr int32_t kOutcomeFailed = 6;
  static constexpr int32_t kOutcomeEnded = 7;
  static constexpr int32_t kColour = 4;
  static constexpr int64_t kReachTime = 10000000;
  static constexpr int64_t kRetryTime = 2000000;
  static constexpr int64_t kHoldOff = 250000;
  static constexpr int64_t kReplanTime = 250000;
  static constexpr int64_t kPreferredLife = 500000;
  static constexpr float kNearSquared = 0.25f;   // 0.5 m horizontally
  static constexpr float kMovedSquared = 0.01f;  // 0.1 m
  static constexpr float kWalkRadius = 2.5f;
  static constexpr int32_t kLiftKind = 0x80000;

  TTransportPB() = default;
  TTransportPB(const TTransportPB&) = delete;
  TTransportPB& operator=(const TTransportPB&) = delete;
  ~TTransportPB() override;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  // The finish operation: outcome 6 for a dead minion or a death or
  // drowning behaviour next (the minion then leaves the task), else 7.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // 80, or 0 while the minion stands in water that drowns it.
  int32_t GetPriority() override;
  int32_t GetIdlePriority() override { return GetPriority(); }
  int32_t GetRunningPriority() override { return GetPriority(); }
  // Running, or once the minion's transport hold-off has passed.
  bool IsApplicable() override;
  void Reset(TCharacterE* owner) override;

  TTransportableOE* GetTransportable() const;
  // The point's position plus its direction times the transport action's
  // "Attach Offset"; false without a point.
  bool GetAttachPosition(TEVector3* out);
  // Within 0.5 m of the attach position horizontally, whatever the height.
  bool IsNearAttachPosition();

  int32_t state = kIdle;
  TMoveTarget target;
  int32_t actionId = -1;
  int64_t deadline = 0;
  int32_t attachKey = -1;
  uint8_t failed = 0;
  int64_t drownDeadline = -1;
  uint8_t detached = 0;
  TEVector3 sampledPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  uint8_t moved = 0;
  int64_t replanTime = 0;
  TCActionR* transportAction = nullptr;  // the character resource's; not counted
  float attachOffset = 0.0f;
  uint8_t rewalkRequested = 0;
  uint8_t liftAnimationRunning = 0;
  int32_t rememberedIndex = -1;

 private:
  static void OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                         const TAttachDetachInfo* info, void* data);
  TMinionE* GetMinion() const;
  TAttachTrackerChildE* GetChild() const;
  bool IsRequestValid() const;
  int32_t RequestPoint(const int32_t* preferred);
  void GiveBack();
  void StopAction();
  void SetPushState(int32_t a, int32_t b, int32_t c);
  void Sample();
  bool PointMovedSinceSample();
  int32_t Walk();
  void Attach(bool checkMovement);
  void StartLift();
  int32_t StartCarry();
  void EndWithoutSuccess();
  void End();
  void Conclude(int32_t outcome, bool mayJump);
  void JumpClear();
  void ClearFields();
};

class TTransportPBR : public TCBehaviorResource {
  TE_CLASS_INFO(TTransportPBR, TCBehaviorResource, 0x46902e)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Transport"; }
};

void RegisterTransportBehaviorClasses();
