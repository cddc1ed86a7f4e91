// The entity enumerator: on a script's request it collects the entities
// inside a sphere about its owner that pass its filter, optionally only the
// living ones or only flammable objects, and holds them (counted) as a cache
// that scripts read by index or at random; the cache clears itself once its
// delay has run out on the owner's clock.
//
// Simulation thread only; random picks come from the simulation's
// generator.
#pragma once
#include <cstdint>

#include "game/Entity/Values/EntityFilter.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/LocalEntityList.h"

class TEntityEnumeratorCR;

// The enumerator's filter options; its "Entity Filter" edits the resource's
// filter.
class TEECFilterR : public TEObject {
  TE_CLASS_INFO(TEECFilterR, TEObject, 0x460173)

 public:
  // 40 alive, 41 always ignore flammables.
  void SerializeFields(TEStorageStream* stream) override;
  // "Entity Filter", "Alive", "Always Ignore Flammables".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEntityEnumeratorCR* owner = nullptr;  // not counted
  uint8_t alive = 0;
  // On, only flammable objects are kept (the stored meaning, whatever the
  // name says).
  uint8_t ignoreFlammables = 0;
};

class TEntityEnumeratorCR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TEntityEnumeratorCR, TLocalEntityComponentR, 0x460170)

 public:
  static constexpr uint32_t kPropertyTypeVolume = 0x460172;
  static constexpr int32_t kVolumeSphere = 0;

  TEntityEnumeratorCR();
  // The component fields, then 200 entity filter, 201 volume type, 202
  // sphere radius, 203 auto cache clear delay, 204 filter options.
  void SerializeFields(TEStorageStream* stream) override;
  // "Filter", "Volume Type", "Sphere Radius (>= 0.0) (m)" (not above 0
  // stores 0), "Auto Cache Clear Delay (>= 0.0) (s)" (0..10).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Entity Enumeration".
  void GetTypeText(TEString& out) override;
  // The filter's accept-all byte from its criteria; the delay in µs.
  HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner) override;

  TEntityFilter filter;
  int32_t volumeType = kVolumeSphere;
  float radius = 1.0f;      // m
  float clearDelay = 1.0f;  // s
  TEECFilterR options;
  int64_t clearDelayMicroseconds = 1000000;  // not saved
};

class TEntityEnumeratorCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TEntityEnumeratorCE, TLocalEntityComponentE, 0x460171)

 public:
  ~TEntityEnumeratorCE() override;

  // Clears the cache, then the base's (off the scheduler, out of the world).
  void LeaveWorld() override;
  // Clears the cache once its expiry has come.
  void ScheduledTick(int64_t time) override;

  TEntityEnumeratorCR* GetEnumeratorResource() const;
  // A fresh cache of the sphere's entities: 0, or -1 (no cache) for a
  // volume type other than the sphere or a failed collection.
  int32_t Refresh();
  // Releases the cache; no cache afterwards.
  void ClearCache();
  bool HasCache() const { return expiry >= 0; }
  // The cached count; 0 without a cache.
  int32_t GetCount() const { return cache.GetCount(); }
  // 0 with the entity at the index; -1 and null without a cache or outside
  // 0..count-1.
  int32_t GetEntity(int32_t index, TERef& out) const;
  // 0 with a uniformly drawn entry (null for an empty cache); -1 and null
  // without a cache.
  int32_t GetRandomEntity(TERef& out) const;
  // Removes the first occurrence; -1 without a cache.
  int32_t RemoveEntity(TKZEntity* entity);
  // The owner's clock: a character's own, the world time otherwise.
  int64_t Now() const;

  TLocalEntityList cache;
  int64_t expiry = -1;  // µs; -1 without a cache
};

void RegisterEntityEnumeratorClasses();
