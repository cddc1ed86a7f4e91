// What the campaign state (the tower, the player tower, the saved game) asks
// of the world, the player and the entities, which live above the settings
// library: the game installs an implementation with the player; tests install
// a recording one.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TEString;
class TGameplayRS;
class TKZScriptData;
class TLocationData;
class TLoadingWindowSettings;
struct TMinionNameCounts;
class TMinionData;
class TQuestSettingsList;
class TAbstractQuestSettings;
class TQuestSettings;
class TTaskSettings;

// The four words a quest or task script gets: 4, the source text
// "PlayerTower", the quest's settings, the task's settings or null. A run
// with no arguments passes no record (four zero words).
struct TQuestScriptArgs {
  int32_t count = 4;
  const char* source = "PlayerTower";
  const TQuestSettings* quest = nullptr;
  const TTaskSettings* task = nullptr;
};

// The interface sounds of quest progress.
enum class TQuestSound : int32_t {
  kQuestEnabled,
  kQuestCompletedRedemption,
  kQuestCompletedType1,
  kQuestCompletedOther,
  kCounterCompletedType1,
  kCounterCompletedOther,
  kCompletedEvil,
  kRedemptionTaskCompleted,
};

// Item kinds the tower tells apart among its stored items.
enum class TStoredItemKind : int32_t { kOther, kWeapon, kArmour, kHelmet };

// What the forge and the tower read of an item resource.
struct TItemResourceInfo {
  int32_t id = -1;
  int32_t itemKind = 0;  // 4 armour, 5 helmet
  TStoredItemKind storedKind = TStoredItemKind::kOther;
  int32_t value = 0;     // price
  int32_t gold = 0;
  int32_t value2 = 0;
  int32_t value3 = 0;
  int32_t minions[4] = {};  // brown, red, green, blue needed to forge it
  bool forgeable = false;
  int32_t appearance = -1;  // of an armour
  const char* name = "";
};

class TEResourceManager;

// What the item family answers for a campaign world over a resource
// manager's item list (searched from its end): installed with the item
// classes; a missing answer finds nothing.
struct TCampaignItemServices {
  bool (*findItemResource)(TEResourceManager* resources, int32_t id, TItemResourceInfo* out) = nullptr;
  int32_t (*findForgeableItem)(TEResourceManager* resources, int32_t itemKind, const int32_t minions[4]) = nullptr;
  int32_t (*spawnItem)(TEResourceManager* resources, int32_t resourceId, const int32_t values[4], TERef& out) =
      nullptr;
};
void SetCampaignItemServices(const TCampaignItemServices& services);
const TCampaignItemServices& GetCampaignItemServices();

class ICampaignWorld {
 public:
  virtual ~ICampaignWorld() = default;

  // --- Settings and state of the session --------------------------------------
  // The system pack's gameplay settings; null when none is loaded.
  virtual TGameplayRS* GetGameplaySettings() = 0;
  // The system pack's minion-name counts.
  virtual void GetMinionNameCounts(TMinionNameCounts* out) = 0;
  // The interface settings' loading window (its tips); null when none.
  virtual const TLoadingWindowSettings* GetLoadingWindowSettings() = 0;
  // The current map's quest list, null when the map has none.
  virtual TQuestSettingsList* GetMapQuests() = 0;
  // The world's current location (kind, domain, map); false without a world.
  virtual bool GetCurrentLocation(TLocationData* out) = 0;
  // A networked or split-screen match.
  virtual bool IsMultiplayer() = 0;
  // The match timer mirrored from "SessionTimer".
  virtual float GetSessionTimer() = 0;

  // --- Notifications -----------------------------------------------------------
  // An image command to the player (sent only when the player has an image or
  // is in state 2: the implementation's test).
  virtual void SendPlayerImageCommand(int32_t command, const void* data, int32_t size) = 0;
  // Achievement n: command 4107 to the world's achievement receiver, or, for
  // `asSceneMessage`, scene message 4107.
  virtual void RaiseAchievement(int32_t number, bool asSceneMessage) = 0;
  virtual void PlaySound(TQuestSound sound) = 0;
  // Runs the script list through the world's script manager with no entity;
  // null arguments pass four zero words.
  virtual void RunScript(const TKZScriptData& script, const TQuestScriptArgs* args) = 0;
  virtual void QueuePlayerViewRefresh() = 0;
  virtual void PostNetworkThreadCommand(int32_t command, const void* data, int32_t size) = 0;

  // --- Minions and the avatar --------------------------------------------------
  // Fills the record from a minion entity; negative when it cannot be read.
  virtual int32_t FillMinionData(TEObject* minion, TMinionData* record) = 0;
  // Spawns the record's character (and its equipment); negative on failure.
  virtual int32_t SpawnMinion(const TMinionData& record, bool withEquipment, TERef& out) = 0;
  // A new minion record of the colour (its resource, id, appearance) with the
  // name index; null when the colour's resource is missing.
  virtual int32_t CreateMinionRecord(int32_t minionType, int32_t nameIndex, TERef& out) = 0;
  // Spawns a character by resource and appearance names; negative when either
  // is missing.
  virtual int32_t SpawnCharacterByName(const char* resource, const char* appearance, TERef& out) = 0;
  virtual void SetMinionNameIndex(TEObject* minion, int32_t nameIndex) = 0;
  virtual void SetMinionLevel(TEObject* minion, int32_t level) = 0;
  virtual int32_t GetMinionLevel(TEObject* minion) = 0;
  // The avatar recomputes its life after a new maximum.
  virtual void UpdateAvatarLife() = 0;
  // The id of the death cause the killer's resource names; -1 when none.
  virtual int32_t GetDeathCauseId(int32_t deathKind, TEObject* killer) = 0;
  // The upgrade level of the colour in the first player's tower; -1 to use
  // this tower's own.
  virtual int32_t GetFirstPlayerUpgradeLevel(int32_t minionType) = 0;
  // Resurrection price: base count and count per level.
  virtual void GetRevivePrice(int32_t* base, int32_t* perLevel) = 0;
  // Upgrade cost of a spell level 1-4.
  virtual int32_t GetSpellUpgradeCost(int32_t spell, int32_t level) = 0;
  // Raises the count kept by each avatar's life tracker (the match ends).
  virtual void CountMatchEndOnAvatars() = 0;

  // --- Items --------------------------------------------------------------------
  // The item resource of the id (searched from the end); false when none.
  virtual bool FindItemResource(int32_t id, TItemResourceInfo* out) = 0;
  // The forgeable item resource of the kind whose four requirements equal
  // the given ones, else the last without requirements; -1 when none.
  virtual int32_t FindForgeableItem(int32_t itemKind, const int32_t minions[4]) = 0;
  // Spawns the item of the resource with its four values; negative when the
  // resource is missing.
  virtual int32_t SpawnItem(int32_t resourceId, const int32_t values[4], TERef& out) = 0;
  // Equips a stored item on the avatar in the slot (1 weapon, 2 armour, 3
  // helmet), handing back the item it replaces as values and a resource id
  // (false when the slot was empty).
  virtual bool EquipAvatarItem(int32_t slot, TEObject* item, int32_t replacedValues[4], int32_t* replacedId) = 0;
};
