// The ship pusher: a triggerable component that pushes every ship of the
// world away from a point on its owner, once per trigger or, once
// triggered, on every pass with its force per second. The push is full up
// to the minimum range from the ship's hull and falls off linearly to
// nothing at the maximum range; a negative force pulls.
//
// Simulation thread only; the world's ships are reached through the hook
// start-up installs.
#pragma once
#include <cstdint>

#include "game/Components/Triggerable.h"

class TKZWorld;

// Pushes each ship of the world, in list order, from the point (x, z); unset
// it pushes nothing.
using TPushWorldShipsFn = void (*)(TKZWorld* world, float x, float z, float minRange, float maxRange, float force);
void SetPushWorldShips(TPushWorldShipsFn push);

// The force a ship at `distance` from the point (its hull's distance) gets:
// none from the maximum range on, all of it up to the minimum, linear
// between.
float ShipPushForce(float distance, float minRange, float maxRange, float force);

class TShipPushCR : public TTriggerableComponentR {
  TE_CLASS_INFO(TShipPushCR, TTriggerableComponentR, 0x46be26)

 public:
  // The trigger's fields, then 50 offset, 52 min range, 51 max range, 53
  // force, 54 continuous.
  void SerializeFields(TEStorageStream* stream) override;
  // "Offset", "Min Effect Range" (at least 1, at most the maximum), "Max
  // Effect Range" (at least the minimum), "Base Force", "Continuous".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Ship Pusher".
  void GetTypeText(TEString& out) override;

  TEVector3 offset = {0.0f, 0.0f, 0.0f};
  float minRange = 5.0f;   // m
  float maxRange = 50.0f;  // m
  float force = 100.0f;
  uint8_t continuous = 0;
};

class TShipPushCE : public TTriggerableComponentE {
  TE_CLASS_INFO(TShipPushCE, TTriggerableComponentE, 0x46be25)

 public:
  // One push, or the scheduled pushes of a continuous pusher from now on.
  void Execute() override;
  // A continuous push scaled by the pass's elapsed seconds.
  void ScheduledTick(int64_t time) override;
  // The offset through the owner's transform, then every ship pushed with
  // the force times `factor`.
  void Push(float factor);

  int64_t lastTime = 0;
};

void RegisterShipPusherClasses();
