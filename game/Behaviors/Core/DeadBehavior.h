// The dead behaviour: runs a character's death from the set-up the
// character filled when it died. It silences the character, plays the death
// action, waits out the corpse time, then removes the body, hands it back
// (a minion returning to the tower, a revived character) and tells the
// group's formation and the player.
//
// Simulation thread only; no locks. The removal goes through the entity
// manager root, deferred while the root walks its entities, and nothing of
// the character is touched after it in that step.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TKZEntity;

class TDeadBR : public TCBehaviorResource {
  TE_CLASS_INFO(TDeadBR, TCBehaviorResource, 0x46902b)

 public:
  const char* GetDisplayName() override { return "Dead"; }
};

class TDeadB : public TCBehavior {
  TE_CLASS_INFO(TDeadB, TCBehavior, 0x46407d)

 public:
  enum : int32_t {
    kNotStarted = 0,
    kDying = 1,
    kWaiting = 2,
    kFalling = 3,
    kCorpse = 4,
    kWaitingForRules = 5,
    kDone = 6,
  };
  static constexpr int32_t kPriority = 96;
  static constexpr int32_t kLowPriority = 16;
  static constexpr int32_t kCorpseCommand = 8200;
  static constexpr int64_t kBurstWait = 250000;
  static constexpr int64_t kBodyWait = 1000000;
  static constexpr uint32_t kMinionResurrectedClassId = 0x4640dd;
  static constexpr uint32_t kStateCorpseDone = 0x20000;
  static constexpr uint32_t kStateDeathRecorded = 0x100000;
  static constexpr uint32_t kStateAttached = 0x4000;
  static constexpr uint32_t kDeadActionClassId = 0x464414;
  static constexpr int32_t kDeathMultimediaEvent = 52;
  static constexpr int32_t kRiderColour = 254;
  static constexpr float kFallNodeRadius = 5.0f;
  static constexpr float kFallBackSpeed = 0.5f;

  // Dead and not held.
  bool CanRunOn(TCharacterE* owner) override;
  bool IsApplicable() override;
  // A non-minion's manager picks nothing while it lies dead (a minion's
  // still picks its resurrection); Stop lets it pick again.
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  // Only a minion resurrection while dying stops it; anything else waits.
  void RequestStop(TCBehavior* next) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return runningPriority; }
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  bool AllowsStumbleInterrupt() override { return false; }
  // Whether the body may be used as a corpse: before and while dying.
  bool AllowsCorpseUse() const { return deadState == kNotStarted || deadState == kDying; }

  // The corpse state: a revive gets the character up at half life; else
  // the corpse wait, the tower or the player told; once.
  void EnterCorpse();

  TERef setup;  // TDeadBSetupInfo
  int32_t deadState = kNotStarted;
  int32_t deathKind = 1;
  int32_t actionId = -1;
  int64_t corpseEnd = 0;
  uint8_t quiet = 0;
  uint8_t revive = 0;
  uint8_t hasCorpseTransform = 0;
  // The killing hit's place and the push away from it (six floats), which
  // the quiet body's corpse command carries to its image.
  float corpseTransform[6] = {};
  TERef killer;  // TKZEntity
  int64_t deathAnimationTime = 0;
  int32_t runningPriority = kLowPriority;
  // Each told at most once: the formation of the death and of the body
  // leaving; the corpse entered.
  uint8_t memberDiedTold = 0;
  uint8_t memberLeftTold = 0;
  uint8_t corpseEntered = 0;
  // A death action started, or the fall back that stands in for one.
  uint8_t deathActionStarted = 0;
  uint8_t fellBack = 0;

 private:
  // A body without a death action falls over backwards, once; its fall's
  // end counts as the death action's.
  void FallBack();
  // The shattered body (kind 64) put on the nearest node and dropped.
  void DropOnNearestNode();
  // The corpse time over: removal, the quiet body's corpse command, then
  // done or waiting for the match's respawn rules.
  void FinishCorpse();
  int64_t DeathAnimationMicroseconds();
};

// What the character hands the death behaviour made by its class: the
// set-up it filled.
void BindDeathSetup(TEObject* behavior, TEObject* setup);
// The behaviour's answer whether the body may be used as a corpse.
bool AnswerCorpseUse(const TEObject* behavior);
