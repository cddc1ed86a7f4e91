// The push task's behaviour: a minion takes one of a pushable's pusher
// attach points, walks there, attaches and holds on or pushes along while
// the pushable moves (the pushable decides how it moves). The task forces
// it onto the minion; its resource has no fields of its own.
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
class TPushableOE;
struct TAttachDetachInfo;

class TPushPB : public TPlayerTaskB {
  TE_CLASS_INFO(TPushPB, TPlayerTaskB, 0x469010)

 public:
  enum State : int32_t {
    kIdle = 0,
    kWalking = 1,
    kApproaching = 2,
    kHolding = 3,
    kPushing = 4,
    kJumpingClear = 5,
    kFailed = 6,
    kEnded = 7,
  };
  static constexpr int32_t kColour = 2;
  // The push action resource (TCPushAR), asked by class id: the action
  // classes sit above the behaviours.
  static constexpr uint32_t kPushActionClassId = 0x46442d;
  static constexpr int64_t kReachTime = 10000000;
  static constexpr int64_t kRetryTime = 2000000;
  static constexpr int64_t kHoldOff = 250000;
  static constexpr int64_t kPreferredLife = 500000;
  static constexpr float kNearSquared = 9.0f;  // 3 m
  static constexpr float kWalkRadius = 3.0f;
  static constexpr float kSnapRadius = 2.0f;
  static constexpr int32_t kIdleMovingKind = static_cast<int32_t>(0x80000000u);
  static constexpr int32_t kIdleKind = 0x10000;
  // The longest drown delay a pack may give (an hour).
  static constexpr int64_t kLongestDelay = 3600LL * 1000000LL;

  TPushPB() = default;
  TPushPB(const TPushPB&) = delete;
  TPushPB& operator=(const TPushPB&) = delete;
  ~TPushPB() override;

  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  // The finish operation: the replacing behaviour, when a push behaviour
  // too, keeps the current point as the one to take again.
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // Running, or once the minion's push hold-off has passed.
  bool IsApplicable() override;
  // Bound to the character; every field back to its constructed value.
  void Reset(TCharacterE* owner) override;

  // The pushable the target names; null when it is none.
  TPushableOE* GetPushable() const;
  // The held point's position plus its direction times the push action's
  // "Attach Offset"; false without a point.
  bool GetAttachPosition(TEVector3* out);
  // Squared distance to the attach position at most 9.
  bool IsNearAttachPosition();
  // The push action for the pushable's current direction and push state:
  // context 2 while it is being moved (1 or 2), else 1, falling back to 1.
  // Its "Attach Offset" is read then.
  TCActionR* ChoosePushAction();

  // ---- Fields -------------------------------------------------------------
  int32_t state = kIdle;
  TMoveTarget target;
  int32_t actionId = -1;
  int64_t deadline = 0;
  int32_t attachKey = -1;
  int64_t drownDeadline = -1;
  uint8_t detached = 0;
  uint8_t firstSample = 1;
  TEVector3 samplePosition = {0.0f, 0.0f, 0.0f};
  TEVector3 sampleDirection = {0.0f, 0.0f, 0.0f};
  int32_t animationType = 0;
  int32_t handOrientation = 0;
  int32_t context = 1;
  TCActionR* pushAction = nullptr;  // the character resource's; not counted
  float attachOffset = 0.0f;        // the push action's "Attach Offset"
  uint8_t movingContext = 0;
  uint8_t idleAnimationRunning = 0;
  int32_t rememberedIndex = -1;

 private:
  static void OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                         const TAttachDetachInfo* info, void* data);
  TMinionE* GetMinion() const;
  TAttachTrackerChildE* GetChild() const;
  TAttachPoint* GetAttachPoint() const;
  bool IsRequestValid() const;
  // The pushable's attach point for colour 2, the preferred index first;
  // the key, -1 when none is free.
  int32_t RequestPoint(const int32_t* preferred);
  // The point's request given back (its detach callback off first).
  void GiveBack();
  int32_t Walk();
  void Attach();
  void EndWithoutSuccess();
  void End();
  void Conclude();
  void JumpClear();
  void StartIdleAnimation();
  int32_t StartPushAction();
  void SetPushState(int32_t a, int32_t b, int32_t c);
  bool SampleMoved();
  bool PushingOver();
  void StopAction();
  void PenalisePoint();
  void ClearFields();
};

class TPushPBR : public TCBehaviorResource {
  TE_CLASS_INFO(TPushPBR, TCBehaviorResource, 0x46902d)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Push"; }
};

// Seconds from packs as microseconds: NaN, 0 and below give 0, past an hour
// an hour.
int64_t PushDelayMicroseconds(float seconds);
// Water under the character that it cannot float on.
bool StandsInDrowningWater(TCharacterE* character);

// The push behaviour class (its resource is in the behaviour table).
void RegisterPushBehaviorClasses();
