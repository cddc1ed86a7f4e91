// Two behaviours without resources, queued by other parts of the game: the
// morph (the character interrupted, its resource's morph multimedia played
// for the resource's morph time, then the character replaced in the world
// by one spawned from another resource, which takes over its name, place,
// script variables, group and home) and the spawning (a new character's
// spawn animation). Both run on a dead character.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"

class TCAppearance;
class TCharacterR;
class TGroupE;

class TMorphB : public TCBehavior {
  TE_CLASS_INFO(TMorphB, TCBehavior, 0x4640b7)

 public:
  static constexpr int32_t kPriority = 88;
  // Phases.
  static constexpr int32_t kWaitingForInterrupt = 0;
  static constexpr int32_t kMorphing = 1;
  static constexpr int32_t kReplaceNow = 2;

  ~TMorphB() override;

  bool CanRunOn(TCharacterE* owner) override { return owner != nullptr; }
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  // The character resource of the id (in the character's resource table)
  // and its appearance of the id become the target, with the group to join
  // (none: the old character's); anything else changes nothing. False then.
  bool SetMorphTarget(int32_t resourceId, int32_t appearanceId, TGroupE* joinGroup);
  // The base's conditions and a target set.
  bool CanStart() override;
  // -1 without a target; else the character's action interrupted (phase 0).
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void Update(int64_t now, int64_t elapsed) override;

  // The replacement of the character by a new one from the target; false
  // when the new one could not be spawned (the old one is back in the
  // world, as it was).
  bool ReplaceCharacter();

  int32_t interruptId = -1;
  int64_t morphStart = 0;  // 0: not yet taken
  int32_t morphPhase = kWaitingForInterrupt;
  TCharacterR* target = nullptr;          // not counted
  TCAppearance* targetAppearance = nullptr;  // not counted
  TGroupE* joinGroup = nullptr;           // not counted

 private:
  // The morph multimedia started in phase 1, stopped once.
  const TEObject* playing = nullptr;  // not counted
};

class TSpawningB : public TCBehavior {
  TE_CLASS_INFO(TSpawningB, TCBehavior, 0x4640c1)

 public:
  static constexpr int32_t kPriority = 88;

  bool CanRunOn(TCharacterE* owner) override { return owner != nullptr; }
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  // The spawn animation; refused, the behaviour asks to stop and answers -1.
  int32_t Start(TCharacterE* owner) override;
  void RequestStop(TCBehavior* next) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  int32_t actionId = -1;
  uint8_t started = 0;
};

// The seconds a morph lasts: the stored time, 0 when it is not a finite
// number of at least 0.
double MorphSeconds(float stored);

// A morph of the character queued as the level scripts do: made, bound,
// its target set, queued with the default request. -1 (nothing queued)
// without a character, for the avatar, a negative id or a target the
// behaviour refuses.
int32_t RequestCharacterMorph(TCharacterE* character, int32_t resourceId, int32_t appearanceId, TGroupE* group);
