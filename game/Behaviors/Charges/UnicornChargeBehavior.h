// The crowd-shy charge: the older charge for a character that will not
// charge into a crowd. It does not apply while more hostile characters than
// its resource allows stand within the charge start distance, gives up its
// choice when too many valid targets are around, and ends after its turn
// (without charging) when "Terminate after charge" is on; after a charge it
// always turns toward the target again.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Behaviors/Charges/ChargeBehavior.h"

// 60, stored unclamped.
class TUnicornChargeBR : public TChargeBR {
  TE_CLASS_INFO(TUnicornChargeBR, TChargeBR, 0x4640c3)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Old Unicorn charge (Obsolete)"; }
  void CreateBehavior(TERef& out) override;

  int32_t maxEnemiesNearby = 5;
};

class TUnicornChargeB : public TChargeB {
  TE_CLASS_INFO(TUnicornChargeB, TChargeB, 0x4640c2)

 public:
  bool IsApplicable() override { return !TooManyEnemiesNearby(); }
  void FindChargeTarget(TMoveTarget* out) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  // Perceived characters this one may act on, nearer than the charge start
  // distance, above the resource's maximum.
  bool TooManyEnemiesNearby();
  int32_t MaxEnemiesNearby() const;
};
