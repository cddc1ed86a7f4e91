// Item spawners: spawners whose set is an item set (items and placed
// objects). The timer, capacity and modes are the spawner base's; mode 2
// draws once, so an entry may come twice in a row. Entities they made leave
// them through their spawner link. Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Items/ItemSets.h"
#include "game/Objects/ObjectFootprint.h"
#include "game/Objects/Spawners/Spawners.h"

struct TCSpawnRequest;

class TItemSpawnerSC : public TKZScriptControl {
  TE_CLASS_INFO(TItemSpawnerSC, TKZScriptControl, 0x46468a)

 public:
  TItemSpawnerSC();
  ~TItemSpawnerSC() override;
  // "OnSpawn" 40, "OnKill" 41, "OnItemPickup" 42.
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger onSpawn;
  TKZScriptTrigger onKill;
  TKZScriptTrigger onItemPickup;
};

class TItemSpawnerOE : public TSpawnerIF {
  TE_CLASS_INFO_WITH_BASE_ID(TItemSpawnerOE, TSpawnerIF, 0x464686, 0x46468c)

 public:
  ~TItemSpawnerOE() override;
  // The custom object's fields, then 70-83 (no SpawnsBeforeDisable: the
  // remaining count stays unlimited).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // Enabling keeps the remaining count unlimited.
  void OnEnabled() override;
  // The base's, then the Initial Spawn Delay applies again.
  void OnDisabled() override;
  TEObject* GetScriptControl() override { return &triggers; }
  TEObjectList* GetSpawnSet() override { return GetItemSet(); }
  TLocalEntityList* GetSpawnedList() override { return &spawnedEntities; }
  // Modes 0 and 1 as every spawner; mode 2 one draw, used flags unread.
  void Spawn(int64_t now) override;
  void SpawnEntry(int32_t index, int64_t now) override;
  // Off the list with "OnKill" and its result; -1 when not listed.
  int32_t RemoveSpawnedEntity(TKZEntity* entity) override;

  // The linked set's entries, or null: logs "could not find its ItemSet" and
  // disables.
  TEObjectList* GetItemSet();
  void SpawnWholeSet(bool force);
  // The listed items forget this spawner (the list is emptied next).
  void LetItemsGo();
  // A drawn point around the spawner for the new entity: its nearest node
  // within 5 m, which with the nodes an object's footprint covers there
  // must pass the cell test. False (the placement still filled) otherwise.
  bool FindSpawnPlace(TKZEntity* entity, TCSpawnRequest* out);

  TItemSetLink items;
  TLocalEntityList spawnedEntities;
  TItemSpawnerSC triggers;
  TLifeTrackerSC objectTriggers;
  float itemSpawnAltitude = 0.5f;
  uint8_t allowSpawnWithoutNode = 0;
  // Measures an object's footprint at a spawn point (registers no nodes).
  TOFootprint placeFootprint;
};

class TItemSpawnerOR : public TMarkerObjectR {
  TE_CLASS_INFO(TItemSpawnerOR, TMarkerObjectR, 0x464687)

 public:
  HRESULT CreateEntity(TERef& out) override;
  const char* GetDisplayName() const override { return "Item Spawner"; }
};

class TItemSpawnerOV : public TMarkerObjectV {
  TE_CLASS_INFO(TItemSpawnerOV, TMarkerObjectV, 0x464689)

 public:
  void CreateImage(TERef& out) override;
};

class TItemSpawnerOI : public TMarkerObjectI {
  TE_CLASS_INFO(TItemSpawnerOI, TMarkerObjectI, 0x464688)
};

// Registers the classes and installs what items ask of their spawner.
void RegisterItemSpawnerClasses();
