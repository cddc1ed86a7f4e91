// Spawners: invisible markers through which characters (and, in the items'
// folder, items and objects) enter a running map. TSpawnerIF holds the
// timing, capacity and mode settings and runs the spawn timer every tick;
// the character spawner creates the entries of a character set around
// itself through the characters' services and keeps the living ones.
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntityList.h"
#include "game/Objects/MarkerObjects.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Script/KZScriptControl.h"

// Seconds to microseconds: NaN and negative zero count as 0, beyond the
// 64-bit range saturates.
int64_t SpawnDelayMicroseconds(float seconds);
// A map's float with NaN taken as 0.
float SpawnFiniteOrZero(float value);

class TSpawnerIF : public TMarkerObjectE, public TSpawnedEntityOwner {
  TE_CLASS_INFO(TSpawnerIF, TMarkerObjectE, 0x46468c)

 public:
  static constexpr int32_t kModeWholeSet = 0;
  static constexpr int32_t kModeInOrder = 1;
  static constexpr int32_t kModeRandom = 2;
  static constexpr int64_t kWaitingForRoom = -1;
  static constexpr uint32_t kWorldFlagNoSpawn = 0x8;
  // From this many listed entities the capacity test answers "at capacity"
  // (unforced script spawns stop; the timer waits for room).
  static constexpr int32_t kListedLimit = 75;

  // A new spawner starts disabled.
  TSpawnerIF();

  // The timer, polled every tick (see the steps in the source).
  void Update(int64_t time, int64_t elapsed) override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // The base's enable, then the remaining count and the timer start over.
  void OnEnabled() override;
  bool IsSpawner() override { return true; }
  int32_t RemoveSpawnedEntity(TKZEntity* entity) override;

  // One spawn step by mode.
  virtual void Spawn(int64_t now);
  // The linked set's entries; null without one.
  virtual TEObjectList* GetSpawnSet() { return nullptr; }
  // The entities kept; null without a list.
  virtual TLocalEntityList* GetSpawnedList() { return nullptr; }
  // Spawns one entry of the set.
  virtual void SpawnEntry(int32_t /*index*/, int64_t /*now*/) {}

  // Whether the spawner must wait for room.
  bool IsAtCapacity();
  int32_t SpawnedCount();
  // Empties the spawned list; the entities let go forget this spawner.
  void ReleaseSpawned();
  // Sizes the used-entry flags to the set (cleared).
  void ResetUsedFlags();
  // The draws of a spawn point: u, then a, then b; the point keeps the
  // spawner's height.
  TEVector3 DrawSpawnPoint();
  int64_t WorldTime();

  std::vector<uint8_t> usedEntries;
  int32_t remaining = -1;
  int64_t nextSpawnTime = 0;
  TKZWorld* spawnWorld = nullptr;  // not counted; null while inactive
  int32_t spawnMode = kModeRandom;
  int32_t timingMode = 0;
  float spawnRadius = 0.0f;
  float spawnDelay = 1.0f;
  int32_t spawnCapacity = 1;
  float initialSpawnDelay = 1.0f;
  int32_t spawnsBeforeDisable = -1;
};

class TCharacterSpawnerSC : public TKZScriptControl {
  TE_CLASS_INFO(TCharacterSpawnerSC, TKZScriptControl, 0x46463d)

 public:
  TCharacterSpawnerSC();
  ~TCharacterSpawnerSC() override;
  // "OnSpawned" 40, "OnKilled" 41.
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger onSpawned;
  TKZScriptTrigger onKilled;
};

class TCharacterSpawnerOE : public TSpawnerIF {
  TE_CLASS_INFO_WITH_BASE_ID(TCharacterSpawnerOE, TSpawnerIF, 0x46463c, 0x46468c)

 public:
  static constexpr int32_t kCharacterEventDied = 4;

  TCharacterSpawnerOE();
  ~TCharacterSpawnerOE() override;
  // The custom object's fields, then 70-86.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  TEObject* GetScriptControl() override { return &localTriggers; }
  TEObjectList* GetSpawnSet() override { return GetCharacterSet(); }
  TLocalEntityList* GetSpawnedList() override { return &spawnedCharacters; }
  void SpawnEntry(int32_t index, int64_t now) override;

  // The set's entries through the characters' services, or null: logs
  // "could not find its CharacterSet" and disables.
  TEObjectList* GetCharacterSet();
  void SpawnWholeSet(bool force);
  void SpawnAmount(int32_t count, bool force);
  bool HasSpawned(const TKZEntity* entity) const;
  // A character's event; a death (kind 4) forgets it.
  static void OnCharacterEvent(TKZEntity* character, int32_t kind, void* spawner);
  // Takes the character off the list; "OnKilled" when it was listed.
  void ForgetCharacter(TKZEntity* character);

  TKZELink characters;
  TKZELink targetGroup;
  TLocalEntityList spawnedCharacters;  // the living characters (unsaved)
  TCharacterSpawnerSC localTriggers;
  TLifeTrackerSC remoteLifeTriggers;
  // Handed to the characters' own controls by event name.
  TKZScriptControl remoteCharTriggers;
  TKZScriptControl remoteMountableTriggers;
  uint8_t scheduleSpawnBehavior = 1;
};

class TCharacterSpawnerOR : public TMarkerObjectR {
  TE_CLASS_INFO(TCharacterSpawnerOR, TMarkerObjectR, 0x464639)

 public:
  HRESULT CreateEntity(TERef& out) override;
  const char* GetDisplayName() const override { return "Character Spawner"; }
};

class TCharacterSpawnerOV : public TMarkerObjectV {
  TE_CLASS_INFO(TCharacterSpawnerOV, TMarkerObjectV, 0x46463b)

 public:
  void CreateImage(TERef& out) override;
  // The base's, then the Spawn Radius.
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  float spawnRadius = 0.0f;
};

class TCharacterSpawnerOI : public TMarkerObjectI {
  TE_CLASS_INFO(TCharacterSpawnerOI, TMarkerObjectI, 0x46463a)

 public:
  float spawnRadius = 0.0f;
};

class TCharacterSpawnerOELink : public TKZELink {
  TE_CLASS_INFO(TCharacterSpawnerOELink, TKZELink, 0x46468d)
};

void RegisterSpawnerClasses();
