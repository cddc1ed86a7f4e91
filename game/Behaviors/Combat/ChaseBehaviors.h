// The behaviours that run after a character and stay near it: the chases
// (enemies, anybody outside the own group, bombers, the unlured) stop at
// the stop range or, without one, at the character's strike reach; the
// follows walk to free ground around the one they follow.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Behaviors/Core/TargetBehavior.h"

// The stop range of the kind of target; when 0 or less the character's
// strike reach (strike range × scale + weapon range).
float ChaseStopRange(TTargetB* behavior, TKZEntity* entity);

#define VT_TARGET_RESOURCE(Class, classId, displayName) \
  class Class : public TTargetBR {                     \
    TE_CLASS_INFO(Class, TTargetBR, classId)           \
                                                       \
   public:                                             \
    const char* GetDisplayName() override { return displayName; } \
    void CreateBehavior(TERef& out) override;          \
  };
VT_TARGET_RESOURCE(TChaseBR, 0x46403d, "Chase Enemy")
VT_TARGET_RESOURCE(TChaseAllBR, 0x464086, "Chase All")
VT_TARGET_RESOURCE(TChaseUnLuredBR, 0x4640d7, "Chase UnLured")
VT_TARGET_RESOURCE(TFollowVorthaneBR, 0x464090, "Follow Vorthane")
VT_TARGET_RESOURCE(TFollowLurerBR, 0x4640aa, "Follow Lurer")
VT_TARGET_RESOURCE(TFollowEnemyBR, 0x46410a, "Follow Enemy")
VT_TARGET_RESOURCE(TFollowCorrupterBR, 0x4640c0, "Follow Corrupter")
#undef VT_TARGET_RESOURCE

// 40 "GoHomeDelay (s)", whole seconds.
class TChaseBomberBR : public TTargetBR {
  TE_CLASS_INFO(TChaseBomberBR, TTargetBR, 0x4640ca)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Chase Bomber"; }
  void CreateBehavior(TERef& out) override;

  int32_t goHomeDelay = 0;
};

class TChaseB : public TTargetB {
  TE_CLASS_INFO(TChaseB, TTargetB, 0x46403c)

 public:
  bool UsesWideMoveFlags() override { return true; }
  bool TracksTargetLinks() override { return true; }
  float GetStopRange(TKZEntity* entity) override { return ChaseStopRange(this, entity); }
};

// Anybody the targeting rules allow, friends too, outside its own group.
class TChaseAllB : public TTargetB {
  TE_CLASS_INFO(TChaseAllB, TTargetB, 0x464085)

 public:
  bool TracksTargetLinks() override { return true; }
  float GetStopRange(TKZEntity* entity) override { return ChaseStopRange(this, entity); }
  uint32_t GetTargetClassId() override;
  bool IsValidTarget(TKZEntity* entity) override;
};

// Characters carrying an explosive. While it runs the character does not
// avoid hazards (state 0x100); ending with a target it leaves a temporary
// home where the target was.
class TChaseBomberB : public TTargetB {
  TE_CLASS_INFO(TChaseBomberB, TTargetB, 0x4640c9)

 public:
  static constexpr int32_t kPriority = 72;
  bool TracksTargetLinks() override { return true; }
  float GetStopRange(TKZEntity* entity) override { return ChaseStopRange(this, entity); }
  bool IsValidTarget(TKZEntity* entity) override;
  int32_t GetRunningPriority() override { return kPriority; }
  int32_t GetActiveIdlePriority() override { return kPriority; }
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
};

// Living characters that no lure holds.
class TChaseUnLuredB : public TTargetB {
  TE_CLASS_INFO(TChaseUnLuredB, TTargetB, 0x4640d6)

 public:
  bool TracksTargetLinks() override { return true; }
  float GetStopRange(TKZEntity* entity) override { return ChaseStopRange(this, entity); }
  bool IsValidTarget(TKZEntity* entity) override;
};

// The follows' walk: every walkable node within the target's stop range (5 m
// for a range of 0) of it.
int32_t PlanFollowMove(TTargetB* behavior, const TMoveTarget& target, TMovementController* controller);

// Follows the player's characters (state 0x80): 16 while one is within its
// stop range, 18 once all perceived are beyond it, until the stop.
class TFollowVorthaneB : public TTargetB {
  TE_CLASS_INFO(TFollowVorthaneB, TTargetB, 0x46408f)

 public:
  static constexpr int32_t kNear = 16;
  static constexpr int32_t kFar = 18;
  bool IsValidTarget(TKZEntity* entity) override;
  int32_t MoveToTarget(const TMoveTarget& target, TMovementController* controller) override {
    return PlanFollowMove(this, target, controller);
  }
  int32_t GetIdlePriority() override { return followPriority; }
  int32_t GetRunningPriority() override { return kFar; }
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  void Stop() override;

  int32_t followPriority = kNear;
};

// Follows the source of the lure that holds the character.
class TFollowLurerB : public TTargetB {
  TE_CLASS_INFO(TFollowLurerB, TTargetB, 0x4640a9)

 public:
  static constexpr int32_t kPriority = 87;
  bool IsValidTarget(TKZEntity* entity) override;
  int32_t MoveToTarget(const TMoveTarget& target, TMovementController* controller) override {
    return PlanFollowMove(this, target, controller);
  }
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
};

class TFollowEnemyB : public TTargetB {
  TE_CLASS_INFO(TFollowEnemyB, TTargetB, 0x464109)

 public:
  static constexpr int32_t kPriority = 48;
  int32_t MoveToTarget(const TMoveTarget& target, TMovementController* controller) override {
    return PlanFollowMove(this, target, controller);
  }
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  bool StopsWhenInRange() override { return false; }
  bool IgnoresFailedTargets() override { return true; }
};

// Follows the source of the corruption that holds the character.
class TFollowCorrupterB : public TTargetB {
  TE_CLASS_INFO(TFollowCorrupterB, TTargetB, 0x4640bf)

 public:
  static constexpr int32_t kPriority = 48;
  bool IsValidTarget(TKZEntity* entity) override;
  int32_t MoveToTarget(const TMoveTarget& target, TMovementController* controller) override {
    return PlanFollowMove(this, target, controller);
  }
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
};
