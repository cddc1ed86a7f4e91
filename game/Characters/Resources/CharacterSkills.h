// What the character resource holds of the skills so far: its owning list
// of skill resources (game/Skills) and the vacuum-gun impact buffer settings.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "game/Skills/Skill.h"

// "Vacuum Gun Impact Buffer".
class TSuckIntoCharacterBufferTrackerR : public TEObject {
  TE_CLASS_INFO(TSuckIntoCharacterBufferTrackerR, TEObject, 0x464168)

 public:
  // 40 maximum hit points (1.0), 41 regeneration rate (1.0).
  void SerializeFields(TEStorageStream* stream) override;
  // Sets of 0 or less store 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float maxHitPoints = 1.0f;
  float regenRate = 1.0f;
};

