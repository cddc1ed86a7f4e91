// The vacuum-gun impact buffer's settings: how many suction points a
// character, a suckable prop or a damage object takes before a vacuum gun
// pulls it in, and how fast they come back.
#pragma once

#include "base/Object/EObject.h"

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
