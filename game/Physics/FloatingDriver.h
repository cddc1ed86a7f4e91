// The floating physics driver: an object falls and tumbles as a driven body
// until it reaches the water; there the body is dropped and the object bobs
// on the surface under a damped spring instead of being simulated. It stays
// on the per-tick list in both phases; a new activation falls again.
//
// Simulation thread only. The water level is the world terrain data's.
#pragma once
#include <cstdint>

#include "game/Components/SelfRightingValue.h"
#include "game/Physics/PhysicsComponents.h"

class TWaterFloaterPhysicsDriverCR : public TPhysicsDriverComponentR {
  TE_CLASS_INFO(TWaterFloaterPhysicsDriverCR, TPhysicsDriverComponentR, 0x46C016)

 public:
  // The driver fields, then 72 float offset, 73 bob settings (embedded), 74
  // float trigger offset, 75 velocity carry-over (default 0.5).
  void SerializeFields(TEStorageStream* stream) override;
  // "Velocity Carry Over" is clamped to 0..1 when set.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  void GetTypeText(TEString& out) override;

  float floatOffset = 0.0f;
  TSelfRightingValueSettings bob;
  float triggerOffset = 0.0f;
  float velocityCarryOver = 0.5f;
};

class TWaterFloaterPhysicsDriverCE : public TPhysicsDriverComponentE {
  TE_CLASS_INFO(TWaterFloaterPhysicsDriverCE, TPhysicsDriverComponentE, 0x46C015)

 public:
  // The driver's activation (the body made), then the trigger height from
  // the world's water level.
  void EnterWorld() override;
  // Falling: the driver's update, and the switch to floating at the trigger
  // height. Floating: the bob advanced and the entity moved to it; the rest
  // event once settled after moving.
  void Update(int64_t elapsed) override;

  TWaterFloaterPhysicsDriverCR* GetFloaterResource() const;
  bool IsFloating() const { return floating; }

  float triggerHeight = 0.0f;
  TSelfRightingValue bobValue;
  bool floating = false;
};
