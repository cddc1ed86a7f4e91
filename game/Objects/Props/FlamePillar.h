// Flame pillars: short-lived fire columns a skill spawns on a target. A
// pillar runs through lead-in, sustain and decay, each with its own
// multimedia, follows its target, burns it during the sustain phase with the
// damage values the skill hands it, and leaves the world after the decay.
// It has no model: everything seen and heard comes from its multimedia.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Entity/Values/Damage.h"
#include "game/Objects/ObjectBase.h"
#include "kz/Core/KZResourceLink.h"
#include "sound/Multimedia.h"

// Lead-in and decay settings: a duration (0 or below stores 0) and the
// phase's multimedia.
class TFlamePillarOLeadInR : public TEObject {
  TE_CLASS_INFO(TFlamePillarOLeadInR, TEObject, 0x463084)

 public:
  // 30 duration, 31 multimedia.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float duration = 1.0f;
  TMultimediaR multimedia;
};

class TFlamePillarODecayR : public TEObject {
  TE_CLASS_INFO(TFlamePillarODecayR, TEObject, 0x463086)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float duration = 1.0f;
  TMultimediaR multimedia;
};

// Sustain settings: the minimum and maximum duration (negative stores 0;
// each set keeps minimum <= maximum) and the phase's multimedia.
class TFlamePillarOSustainR : public TEObject {
  TE_CLASS_INFO(TFlamePillarOSustainR, TEObject, 0x463085)

 public:
  // 30 minimum, 31 maximum, 32 multimedia.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void SetMinimum(float seconds);
  void SetMaximum(float seconds);

  float minimum = 1.0f;
  float maximum = 5.0f;
  TMultimediaR multimedia;
};

class TFlamePillarORPD : public TORPreviewData {
  TE_CLASS_INFO(TFlamePillarORPD, TORPreviewData, 0x463083)
};

class TFlamePillarOR : public TObjectR {
  TE_CLASS_INFO(TFlamePillarOR, TObjectR, 0x463087)

 public:
  // The object resource's fields, then 70 lead-in, 71 sustain, 72 decay.
  void SerializeFields(TEStorageStream* stream) override;
  // "State: Lead-in", "State: Sustain", "State: Decay".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;
  void CreatePreviewData(TERef& out) override;

  TFlamePillarOLeadInR leadIn;
  TFlamePillarOSustainR sustain;
  TFlamePillarODecayR decay;
};

class TFlamePillarOE : public TObjectE {
  TE_CLASS_INFO(TFlamePillarOE, TObjectE, 0x463088)

 public:
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kLeadIn = 1;
  static constexpr int32_t kSustain = 2;
  static constexpr int32_t kDecay = 3;
  static constexpr int32_t kFinished = 4;
  static constexpr int64_t kDamageTick = 250000;
  static constexpr int32_t kDamageKind = 5;

  // Whether the target is a character already burning (its burning effect
  // active): the pillar then stops early too. The game world installs it.
  using BurningQuery = bool (*)(TKZEntity* target);
  static void SetBurningQuery(BurningQuery query);

  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TFlamePillarOR::kClassId; }
  // Phases pass by time alone; a phase that ends hands the rest of the
  // tick to the next one.
  void Update(int64_t time, int64_t elapsed) override;
  // The local entity's activation, then the lead-in.
  void Activate(TKZWorld* world) override;
  TEObject* GetMultimedia() override { return &multimedia; }
  // The phase and the hits dealt for the out-of-sync check.
  int32_t GetSyncStateValue() override { return phase | (hitsDealt << 4); }

  // Leaves the current phase (the sustain's final hit) and enters the new
  // one; phase 4 takes the pillar out of the world.
  void ChangePhase(int32_t next);
  TFlamePillarOR* GetPillarResource() const;

  int32_t phase = kNone;
  TMultimediaE multimedia;
  int64_t timeLeft = -1;
  int64_t phaseLength = -1;
  uint8_t stopEarly = 0;
  TERef target;  // TKZEntity
  TDamageValues damage;
  TDamageValues damagePerSecond;
  int64_t tickCountdown = 0;
  int32_t hitsDealt = 0;

 private:
  void FollowTarget();
  void Hit(float factor);
  void DealTicks(int64_t elapsed);
  const TMultimediaR* PhaseMedia(int32_t which) const;
};

class TFlamePillarOV : public TObjectV {
  TE_CLASS_INFO(TFlamePillarOV, TObjectV, 0x463089)

 public:
  void CreateImage(TERef& out) override;
};

// Everything the pillar shows comes from its phases' multimedia: the image
// carries the player their items start in.
class TFlamePillarOI : public TObjectI {
  TE_CLASS_INFO(TFlamePillarOI, TObjectI, 0x463090)

 public:
  TMultimediaI* GetMultimediaPlayer() override { return &multimedia; }

  TMultimediaI multimedia;
};

// The link the flame-pillar skill names its pillar by.
class TFlamePillarOLinkR : public TKZResourceLink {
  TE_CLASS_INFO(TFlamePillarOLinkR, TKZResourceLink, 0x463091)

 public:
  uint32_t GetTargetClassId() override { return TFlamePillarOR::kClassId; }
  bool AcceptsResource(TEResource* resource) override {
    return resource && resource->IsKindOf(TFlamePillarOR::kClassId);
  }
};

void RegisterFlamePillarSupportClasses();
void RegisterFlamePillarClasses();
