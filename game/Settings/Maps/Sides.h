// Sides and what the world reads of the game settings: a side's relations
// towards other sides and its groups, the settings blocks the world applies
// (end-game songs, the gate spawn range, the bounds a map is given at
// attach).
#pragma once
#include <cstdint>

#include "base/Text/EString.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityList.h"

// How one side regards others, one item per listed side. A side not listed
// counts as hostile, so the list normally holds neutral and friendly items
// only.
class TSideRelationList : public TEObjectList {
  TE_CLASS_INFO(TSideRelationList, TEObjectList, 0x460016)

 public:
  // Relation codes.
  static constexpr uint8_t kNeutral = 0;
  static constexpr uint8_t kFriendly = 1;
  static constexpr uint8_t kHostile = 2;

  // The code of the last item for the side, hostile when there is none.
  uint8_t GetRelation(int32_t sideId) const;
  // The last item for the side: hostile removes it, another code rewrites
  // it. No item: hostile does nothing, another code appends one.
  void SetRelation(int32_t sideId, uint8_t code);
  // Appends a new item for the side with the code.
  void AddRelation(int32_t sideId, uint8_t code);
};

// The groups that belong to a side, filled at run time.
class TGroupListE : public TKZEntityList {
  TE_CLASS_INFO(TGroupListE, TKZEntityList, 0x460020)
};

// A faction: its relations, its groups, the player that owns it (if any) and
// how far hostility spreads when one of its characters is hurt or killed by a
// player's character (0 nobody, 1 the character, 2 its group, 3 the side).
class TSideE : public TKZEntity {
  TE_CLASS_INFO(TSideE, TKZEntity, 0x460015)

 public:
  static constexpr uint32_t kPropertyTypeHostileScope = 0x466021;

  TSideE();

  // The entity's fields, then 60 name, 61 relations, 62 player link, 63
  // OnDamageHostile, 64 OnDeathHostile.
  void SerializeFields(TEStorageStream* stream) override;
  // "Name", "Player Side" (read only: a write is not answered),
  // "OnDamageHostile", "OnDeathHostile".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The entity's activation, then the player link resolved.
  void Activate(TKZWorld* world) override;
  // A side has no resource to change: -1.
  HRESULT ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                         TKZEntityResource* newResource) override;

  // Whether a player entity still registered owns the side; a stale link is
  // dropped.
  bool IsPlayerSide();
  TKZEntity* GetPlayerEntity();
  // Every member of every group of the side adds the other side to its
  // personal hostile sides.
  void MakeGroupsHostile(TSideE* other);
  // Every member of every group forgets its personal hostility towards the
  // side; from hostile to friendly it also drops a target of that side.
  void NotifyRelationChanged(int32_t otherSideId, uint8_t oldCode, uint8_t newCode);

  TEString name;
  TSideRelationList relations;
  TGroupListE groups;
  TKZELink playerLink;
  int32_t onDamageHostile = 0;
  int32_t onDeathHostile = 0;
};

// Every member of the group adds the side to its personal hostile sides.
void MakeGroupMembersHostile(TKZEntity* group, TKZEntity* side);

// The game settings as far as the world applies them.
struct TGameSettings {
  // The bounds a map is given at attach (lower, upper).
  float lowerBound = -1.0f;
  float upperBound = -1.0f;
  // "Gate spawn safe range" of the multiplayer settings.
  float gateSpawnSafeRange = 20.0f;
  // "Victory Song" and "Defeat Song" of the end-game settings.
  TEString victorySong;
  TEString defeatSong;
  // The physics materials the world defines (their count).
  int32_t physicsMaterialCount = 0;
};
// The process's game settings (defaults until the game core fills them).
TGameSettings& GetGameSettings();

void RegisterSideClasses();
