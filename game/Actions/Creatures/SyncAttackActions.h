// Synchronised attacks: paired animations of an attacker and its victim,
// both moved by the motion bone. An attacker resource and the victim
// resource with the same "Animation ID (>= 0)" belong together; the
// behaviours pair them and start both in one tick, and each action runs
// for its animation's full length.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"

class TEStrings;

// The fields both resources share.
class TCSyncAttackPairR : public TCActionR {
 public:
  TCSyncAttackPairR() { significance = 2; }
  // The action resource's fields, 15 "Multimedia", 40 "Animation", 41
  // "Multimedia" (the animation's), 42 "Animation ID (>= 0)".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink animation;
  TMultimediaR animationMultimedia;
  int32_t animationId = 0;
};

// Attacker and victim run the same code.
class TCSyncAttackPairE : public TCActionE {
 public:
  static constexpr int64_t kTrackFade = 200000;

  // -1 without an animation. Plays it once with the motion bone; the end
  // comes after the animation's length whatever its speed.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Gives way at once, as not achieved.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  void Stop(const int64_t* now) override;

  int64_t endTime = 0;

 private:
  void LetGo();
};

class TCSyncAttackAR : public TCSyncAttackPairR {
  TE_CLASS_INFO(TCSyncAttackAR, TCActionR, 0x4644ca)

 public:
  const char* GetDisplayName() const override { return "(Work In Progress) Sync Attack"; }
  void CreateActionEntity(TERef& out) override;
};

class TCSyncAttackAE : public TCSyncAttackPairE {
  TE_CLASS_INFO(TCSyncAttackAE, TCActionE, 0x4644cb)
};

class TCSyncAttackVictimAR : public TCSyncAttackPairR {
  TE_CLASS_INFO(TCSyncAttackVictimAR, TCActionR, 0x4644cc)

 public:
  const char* GetDisplayName() const override { return "(Work In Progress) Sync Attack Victim"; }
  void CreateActionEntity(TERef& out) override;
};

class TCSyncAttackVictimAE : public TCSyncAttackPairE {
  TE_CLASS_INFO(TCSyncAttackVictimAE, TCActionE, 0x4644cd)
};
