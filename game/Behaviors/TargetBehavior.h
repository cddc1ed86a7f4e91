// The target behaviours' resource: how far a target may be, which priority
// set scores candidates, whether immune targets count, and how far from each
// kind of target the walk stops.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Settings/Records/TargetPriorities.h"

class TKZEntity;

// The stop distance per kind of target, metres (40-43). A set of 0 or less
// stores 0.0.
class TTBRStopRanges : public TEObject {
  TE_CLASS_INFO(TTBRStopRanges, TEObject, 0x464135)

 public:
  enum Kind : int32_t { kDefault = 0, kCharacter, kDamageBlock, kDamageObject, kKindCount };

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Every range at once (0.0 for a value of 0 or less).
  void SetAll(float value);

  float ranges[kKindCount] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// The stop range for the entity: the character, damage block or damage
// object range by its kind, the default one for anything else or none.
float GetStopRangeFor(const TTBRStopRanges& ranges, TKZEntity* entity);

// 30-36. Older archives keep one stop range (33) that reading copies into
// every range of 35 once (36 records it).
class TTargetBR : public TCBehaviorResource {
  TE_CLASS_INFO(TTargetBR, TCBehaviorResource, 0x464043)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The base's, then the priority set from the game's behaviour settings.
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;
  const char* GetDisplayName() override { return ""; }

  float maxRange = 25.0f;
  float maxRangeSpread = 5.0f;
  TTargetPriorityLink targetPriorities;
  float legacyStopRange = 0.0f;
  uint8_t attackImmuneTargets = 1;
  TTBRStopRanges stopRanges;
  int32_t stopRangesConverted = 0;
};
