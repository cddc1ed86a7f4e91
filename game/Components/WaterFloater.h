// The water floater: a placed object or a lying item over water rises to a
// float height by the world's water level and then bobs about it on a
// damped spring. It ticks only while its entity stands on a water cell of
// the movement grid.
//
// Simulation thread only; the initial bob comes from the simulation's
// generator. What it asks of items, custom objects and players goes
// through the services record start-up installs.
#pragma once
#include <cstdint>

#include "game/Components/SelfRightingValue.h"
#include "game/Entity/Core/LocalEntity.h"

class TKZWorld;

// Unset services answer: not an item, nothing to tell the owner, within
// range.
struct TWaterFloaterServices {
  // The item's placement (1 lying in the world), -1 for an entity that is
  // no item.
  int32_t (*itemPlacement)(TKZEntity* owner) = nullptr;
  // A custom object owner learns the water height under it (+infinity for
  // none) and refreshes its footprint; nothing for other owners.
  void (*setWaterHeight)(TKZEntity* owner, float height) = nullptr;
  void (*refreshFootprint)(TKZEntity* owner) = nullptr;
  // Whether some player of the world is near enough to see the entity.
  bool (*withinPlayerRange)(TKZWorld* world, TKZEntity* entity) = nullptr;
};
void SetWaterFloaterServices(const TWaterFloaterServices& services);
const TWaterFloaterServices& GetWaterFloaterServices();

class TWaterFloaterCR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TWaterFloaterCR, TLocalEntityComponentR, 0x46bc81)

 public:
  static constexpr uint32_t kCharacterResourceClassId = 0x464019;
  static constexpr uint32_t kExcludedResourceClassId = 0x461030;
  static constexpr uint32_t kCustomResourceClassId = 0x46461d;  // TCustomOR
  static constexpr uint32_t kItemResourceClassId = 0x462003;
  static constexpr uint32_t kPhysicsDriverClassId = 0x46bc40;
  static constexpr uint32_t kPhysicsStaticPresenceClassId = 0x46bc42;

  // Bob settings: both multipliers 2, no drain.
  TWaterFloaterCR();
  // The component fields, then 40 offset, 41 speed, 43 bob settings
  // (embedded), 44 and 45 the initial bob speed range.
  void SerializeFields(TEStorageStream* stream) override;
  // "Float Height Offset", "Float Speed" (below -1 sets -1), "Bob
  // Settings", "Min Initial Bob Speed" (0 .. the maximum), "Max Initial Bob
  // Speed" (at least the minimum).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Water Floater".
  void GetTypeText(TEString& out) override;
  // A custom object's or an item's resource, no character's.
  bool AcceptsResource(TKZEntityResource* resource) override;
  // Not beside a physics driver or a static physics presence.
  bool AcceptsComponentList(TEObject* list) override;

  float heightOffset = -0.2f;  // m above the water level
  float speed = 1.0f;          // m/s; 0 or less: at once
  TSelfRightingValueSettings bob;
  float minimumBobSpeed = 0.15f;
  float maximumBobSpeed = 0.25f;
};

class TWaterFloaterCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TWaterFloaterCE, TLocalEntityComponentE, 0x46bc80)

 public:
  static constexpr float kNoWater = 3.3028235e38f;

  // The float height from the world's water level, the transform taken, a
  // custom object's footprint refreshed.
  void EnterWorld() override;
  // Over water: on the scheduler, bobbing when already at the float
  // height; out of it: off the scheduler, the owner told of no water.
  void OnTransformChanged() override;
  // Rising, or bobbing while a player is near; the owner moved.
  void ScheduledTick(int64_t time) override;

  TWaterFloaterCR* GetFloaterResource() const;
  // Scheduled, or the owner is eligible and over water.
  bool IsFloating() const;
  // Not an item, or an item lying in the world.
  bool IsEligible() const;
  bool IsInWater() const;
  // The height of the owner's node; kNoWater without one.
  float GetWaterHeight() const;
  // The spring from the float height with a random push and a random
  // number of first steps, so that floaters placed together bob apart.
  void StartBobbing(bool on);

  float floatHeight = __builtin_huge_valf();
  TKZTransform lastTransform{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  TSelfRightingValue bobValue;
  int32_t activated = 0;
  uint8_t bobbing = 0;
  int64_t lastTime = 0;
};

void RegisterWaterFloaterClasses();
