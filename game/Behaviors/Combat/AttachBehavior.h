// The attach behaviour: a small character jumps onto a bigger entity that
// offers attach points (a character, a damage block or a damage object),
// hangs on and strikes it, or rides it without striking, and jumps down
// again when the host dies, a strike limit is reached, it slips, it is
// asked to stop or the host becomes unfit.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Combat/RunAndGun.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"


class TAttachTrackerChildE;
class TAttachTrackerParentE;
struct TAttachDetachInfo;

// 73-89; the retry durations are stored and edited only.
class TAttachBR : public TCBehaviorResource {
  TE_CLASS_INFO(TAttachBR, TCBehaviorResource, 0x464059)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // Clamps: the durations and the delay to 0 or more, the angle to 0..π.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Attach"; }
  void CreateBehavior(TERef& out) override;

  float approachRetryDuration = 4.0f;
  float jumpRetryDuration = 4.0f;
  float maxLookAngle = 0.31415927f;
  uint8_t attachFriendlies = 0;
  uint8_t attachNeutrals = 1;
  uint8_t attachHostile = 1;
  uint8_t attachPC = 1;
  uint8_t attachNPC = 1;
  int32_t maxStrikes = -1;
  uint8_t showAnticipation = 0;
  uint8_t showLanding = 0;
  TKZScriptData onAttachScript;
  TKZScriptData onDetachScript;
  TKZScriptData onAttachedDurationScript;
  float attachDurationTriggerDelay = 0.0f;
};

class TAttachB : public TCBehavior {
  TE_CLASS_INFO(TAttachB, TCBehavior, 0x464058)

 public:
  enum : int32_t { kUndefined = 0, kJumpingOn, kAttached, kJumpingDown, kSuccess, kFailure };
  static constexpr int32_t kPriority = 80;
  static constexpr int64_t kReattachDelay = 2000000;

  TAttachB();
  ~TAttachB() override;
  TAttachB(const TAttachB&) = delete;
  TAttachB& operator=(const TAttachB&) = delete;

  bool IsApplicable() override;
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  void RequestStop(TCBehavior* next) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  bool AcceptsFlaggedTarget() override;
  bool AcceptsUnflaggedTarget() override;
  TEString GetDebugStateName() override;

  void ClearAttachState();
  TKZEntity* FindAttachTarget();
  bool IsAttachCandidate(TKZEntity* candidate);
  bool CanAttachToCharacter(TCharacterE* candidate);
  bool IsWithinLookAngle(TKZEntity* candidate);
  bool IsTargetAlive();
  bool IsStrikeable();
  bool IsRiding();
  // 1 for one side; else the host side's relation toward the rider's; 0
  // (logged) when either has none.
  int32_t GetSideRelation();
  void UpdateTargetPoint();
  void AttachedTick();
  void OnActionDone();
  void OnActionFailed();
  bool JumpDown();
  void KillOrFail();
  void Fail();
  void Succeed();
  // The slip test against the tracker's chance, drawn from the simulation's
  // generator.
  bool SlipTest();
  // The child tracker's request given back and its callback cleared; a
  // second call does nothing.
  void ReleaseAttachRequest();
  const TAttachBR* GetAttachResource() const;

  static void OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                         const TAttachDetachInfo* info, void* data);

  int32_t attachState = kUndefined;
  TERef attachTarget;  // TKZEntity
  TEVector3 targetPoint = {0.0f, 0.0f, 0.0f};
  float targetReach = -1.0f;
  int32_t actionId = -1;
  TEVector3 attachPointPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  TERef slipTracker;  // TCSlipperyDetachTracker
  float cosMaxLookAngle = 1.0f;
  int32_t attachRequestKey = -1;
  int32_t jumpMode = 1;
  uint8_t resetRequested = 0;
  int32_t detachReason = 0;
  THostilityLink hostilityLink;
  uint8_t attachScriptFired = 0;
  int32_t strikeCount = 0;
  int64_t attachedCountdown = -1;
  uint8_t stopping = 0;  // while Stop runs

 private:
  void RecordStopRequest();
  void RunScript(TKZScriptData* script, const char* name);
  void FireDetachScript();
};
