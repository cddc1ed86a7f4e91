// The grasp behaviour: a big creature seizes a hostile character within the
// reach of its grasp action, then turns and throws it at another hostile, or
// devours it, and rests a while after each success. The chain runs grasp,
// turn, throw and devour actions one after another.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Settings/Records/TargetPriorities.h"

class TCActionR;

// 71-73, 76-78.
class TGraspBR : public TCBehaviorResource {
  TE_CLASS_INFO(TGraspBR, TCBehaviorResource, 0x464098)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // The three ranges and the rest time store 0 when set to 0 or less.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;
  const char* GetDisplayName() override { return "Grasp"; }
  void CreateBehavior(TERef& out) override;

  uint8_t throwEnabled = 0;
  float throwMinRange = 5.0f;       // m
  float throwMaxRange = 20.0f;      // m
  float postSuccessSleep = 5.0f;    // s
  TTargetPriorityLink targetPriorities;
  uint8_t forceDevour = 0;
};

class TGraspB : public TCBehavior {
  TE_CLASS_INFO(TGraspB, TCBehavior, 0x464099)

 public:
  enum : int32_t { kStageNone = 0, kStageGrasping = 1, kStageDevouring = 2, kStageTurning = 3, kStageThrowing = 4 };
  static constexpr int32_t kPriority = 80;
  static constexpr int32_t kScriptEventGraspStarts = 41;
  static constexpr int32_t kScriptEventGraspEnds = 42;
  static constexpr int32_t kGraspAttachPointType = 5;

  void Reset(TCharacterE* owner) override;
  void OnModeChanged(TCBehaviorMode* mode) override;
  // A grasp action and the rest over.
  bool IsApplicable() override;
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  // Lets go of what the grasp holds and rests for "Post Success Sleep Time".
  void Stop() override;
  // Finishes at once.
  void RequestStop(TCBehavior* next) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }

  // The first hostile, liftable, prioritised character in reach (only for a
  // grasper in a group), or the forced target.
  bool FindGraspTarget();
  // The nearest hostile strictly between the throw ranges (in a group only).
  bool FindThrowTarget();
  // The pending action ended well: the next link of the chain.
  void NextStage();
  bool TurnToThrow();
  bool Throw();
  bool Devour();

  TCActionR* graspAction = nullptr;  // not counted; the character resource keeps it
  int64_t restUntil = 0;             // world time, microseconds
  TERef graspTarget;
  TERef throwTarget;
  int32_t actionId = -1;
  int32_t graspStage = kStageNone;

 private:
  const TGraspBR* Own() const;
  void LookUpGraspAction();
  // Asks to stop and finishes: nothing more of the chain can start.
  void EndChain();
};
