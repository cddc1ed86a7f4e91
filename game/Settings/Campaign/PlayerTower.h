// The player's live campaign state: a tower behind a many-readers, one-writer
// lock. The simulation thread changes it through the operations here, each
// taking the write section itself; the main thread's tower windows read it
// between GetLock().BeginRead() and EndRead(). What the operations need of
// the world, the player and its entities comes through the installed world.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/Settings/Campaign/Game.h"

class TAbstractQuestSettings;
class TBuyableSettings;
class TQuestSettings;
class TTaskSettings;

// What a map gives the tower when the player enters it.
struct TMapTowerSettings {
  uint8_t redAllowed = 0;
  uint8_t greenAllowed = 0;
  uint8_t blueAllowed = 0;
  int32_t maxMinions = 20;
  int32_t grants[4] = {};  // brown, red, green, blue minions granted
};

// The 12-byte notification of a quest or task change (image commands 8255
// and 8287): state, counter or 0, the settings.
struct TQuestNotification {
  int32_t state;
  int32_t counter;
  const TAbstractQuestSettings* settings;
};

class TPlayerTower : public TEObject {
  TE_CLASS_INFO(TPlayerTower, TEObject, 0x46004e)

 public:
  // Image commands to the player.
  static constexpr int32_t kImageMinionAdded = 8245;    // with the minion type
  static constexpr int32_t kImageSkillEnabled = 8221;
  static constexpr int32_t kImageDungeonEnemy = 8246;
  static constexpr int32_t kImageQuestState = 8255;
  static constexpr int32_t kImageBoughtChanged = 8268;  // banner or buyable, no data
  static constexpr int32_t kImageQuestCounter = 8287;
  static constexpr int32_t kNetworkEndMatch = 223;
  static constexpr int32_t kAvatarDeathScoreLoss = 200;

  TPlayerTower() = default;
  TPlayerTower(const TPlayerTower&) = delete;
  TPlayerTower& operator=(const TPlayerTower&) = delete;

  // Holds the write section for its lifetime: enters the lock's writer
  // section, then waits for the last reader to leave. Re-entrant on the
  // writing thread; a thread that holds a read must not open one.
  class WriteSection {
   public:
    explicit WriteSection(TPlayerTower& tower) : lock_(tower.lock) { lock_.BeginWrite(); }
    ~WriteSection() { lock_.EndWrite(); }
    WriteSection(const WriteSection&) = delete;
    WriteSection& operator=(const WriteSection&) = delete;

   private:
    TEShareReadLock& lock_;
  };

  // Readers open with GetLock().BeginRead() and close with EndRead().
  TEShareReadLock& GetLock() { return lock; }
  void EndRead() { lock.EndRead(); }

  // --- Currencies and values ----------------------------------------------------
  void IncreaseGold(int32_t delta);
  // Achievement 25 (fifteen kills by one massive shot of a machine the
  // avatar operates): raised as a scene message, once per record.
  void GrantMultiKillAchievement();
  void SetGold(int32_t value);
  void IncreaseValue2(int32_t delta);
  void IncreaseValue3(int32_t delta);
  // The collected-currency adds with their image command to the player:
  // gold 8242, fairy gems (value 2) 8311, dark crystals (value 3) 8312,
  // each with the amount.
  static constexpr int32_t kImageGoldAdded = 8242;
  static constexpr int32_t kImageFairyGemsAdded = 8311;
  static constexpr int32_t kImageDarkCrystalsAdded = 8312;
  void AddTowerGold(int32_t amount);
  void AddTowerFairyGems(int32_t amount);
  void AddTowerDarkCrystals(int32_t amount);
  void SetMaxHitPoints(float value);
  void SetMaxMana(float value);
  void SetCurrentBanner(int32_t index);
  int32_t GetCurrentBanner();
  // Spell 0 "target", 1 "halo", 2 "minion"; the level clamped to 0..6.
  void SetSpellUpgradeLevel(int32_t level, int32_t spell);
  void UpgradeSpell(int32_t spell);
  void ActivateCorruptionTitle(const char* name);
  int32_t NextNameIndex(int32_t type);
  void AwardAchievement9();
  void AwardAchievement25();
  void AwardAchievement32();
  void CountAchievement10();
  void CountAchievement11();
  // Adds the skill to the enabled skills and tells the player's image.
  void EnableSkill(const char* name, int32_t key);
  void DisableSkill(const char* name, int32_t key);

  // --- Minion roster --------------------------------------------------------------
  void AddNewMinions(int32_t type, int32_t n);
  void AddMinionRecord(TMinionData* record);
  // The next slot (name index) of the colour, under the write section.
  int32_t TakeSlotNumber(int32_t type) { return NextNameIndex(type); }
  // One more new minion of the colour (1, 2, 4, 8; others change nothing).
  void CountNewMinion(int32_t type);
  void AddMinionRecords(const TEObjectList& records);
  void RemoveWeakestMinions(int32_t n, int32_t type);
  int32_t StoreMinion(TEObject* minion);
  int32_t StoreDeadMinion(TEObject* minion, int32_t deathKind, TEObject* killer);
  // The colour's weakest record spawned (with equipment) and removed; -1
  // (nothing changed) for an empty colour or a type that is no colour.
  int32_t TakeMinion(int32_t type, TERef& out);
  // The colour's strongest record (another value: an index into the roster)
  // spawned; records that fail to spawn are dropped and the next is tried.
  int32_t ExtractMinion(int32_t type, TERef& out);
  int32_t StoreCocoon(TEObject* minion);
  void ClearCocoons();
  int32_t RespawnStrongestCocoon(TERef& minion);
  // Buys back a dead minion with living ones of its colour; -1 for an index
  // outside the graveyard or when the price cannot be paid.
  int32_t ReviveDeadMinion(int32_t index);
  // 0, or -1 (selection unchanged) when the index falls outside its list.
  int32_t SelectBarracksMinion(int32_t type, int32_t offset);
  int32_t SelectGraveyardMinion(int32_t index);
  void ClearTowerObjectSelection(int32_t towerObjectKind);
  // A tower window's location choice, and the failure code of its use.
  void SetSelectedLocation(const TLocationData& location);
  void SetTowerInterfaceFailureReason(int32_t reason);
  void ApplyMapTowerSettings(const TMapTowerSettings& map);
  void SetLastLocation(const TLocationData& location);

  // --- Items and the forge --------------------------------------------------------
  void EquipStoredItem(const TItemData& data);
  void SellStoredItem(const TItemData& data);
  int32_t TakeStoredItem(const TItemData& data, TERef& item);
  void ExecuteItemCommand(int32_t action, const TItemData& data);
  void AddForgePlan(int32_t itemId);
  void SelectForgeItem(int32_t itemKind, int32_t browns, int32_t reds, int32_t greens, int32_t blues);
  void GetSelectedForgeItemName(TEString* out);
  void ForgeItem();

  // --- Buyables, dungeon enemies, maps --------------------------------------------
  bool GetBuyableUnlocked(const TBuyableSettings* buyable);
  void SetBuyableUnlocked(const TBuyableSettings* buyable, bool unlocked);
  bool GetBuyableBought(const TBuyableSettings* buyable);
  void SetBuyableBought(const TBuyableSettings* buyable, bool bought);
  void BuyBuyable(int32_t action, int32_t buyableId);
  // Whether a buy of the buyable may go through: it is on offer (unlocked,
  // not bought) and the tower holds every currency and minion it costs. A
  // client command's purchase is checked here again on every station.
  bool CanBuyBuyable(int32_t buyableId);
  bool IsDungeonEnemyTypeEnabled(int32_t typeId);
  bool IsDungeonEnemyTypeDefeated(int32_t typeId);
  void SetDungeonEnemyTypeEnabled(int32_t typeId, bool enabled);
  void DefeatDungeonEnemyType(int32_t typeId);
  void ExecuteDungeonEnemyCommand(int32_t action, int32_t typeId);
  void SetMapUnlocked(int32_t domain, int32_t map, bool unlocked);
  void ActivateGate(int32_t domain, int32_t map, int32_t gate);
  void DeactivateGate(int32_t domain, int32_t map, int32_t gate);

  // --- Kills, deaths and score ------------------------------------------------------
  int32_t GetKillCount(const char* name);
  // One kill of the creature; the score rises by the resource's and the
  // appearance's score values.
  void RecordKill(const char* creatureName, int32_t typeId, int32_t resourceScore, int32_t appearanceScore);
  void OnAvatarDied(bool noScoreLoss);
  void ChangePlayerScore(int32_t delta);
  void ChangePlayerTowerObjectCounter(int32_t delta);
  void RecordMinionLost(int32_t type);
  void CheckMatchEnd();
  void EndMatch();

  // --- Quests -------------------------------------------------------------------------
  void AddQuestAsAudience(const TQuestSettings* quest);
  bool GetQuestAudience(const TQuestSettings* quest);
  bool GetQuestEnabled(const TQuestSettings* quest);
  bool GetQuestCompleted(const TQuestSettings* quest);
  bool GetQuestCompletedEvil(const TQuestSettings* quest);
  bool GetQuestFailed(const TQuestSettings* quest);
  int32_t GetQuestCounter(const TQuestSettings* quest);
  bool GetQuestTaskEnabled(const TQuestSettings* quest, const TTaskSettings* task);
  bool GetQuestTaskCompleted(const TQuestSettings* quest, const TTaskSettings* task);
  bool GetQuestTaskCompletedEvil(const TQuestSettings* quest, const TTaskSettings* task);
  bool GetQuestTaskFailed(const TQuestSettings* quest, const TTaskSettings* task);
  int32_t GetQuestTaskCounter(const TQuestSettings* quest, const TTaskSettings* task);
  void SetQuestEnabled(const TQuestSettings* quest);
  void SetQuestDisabled(const TQuestSettings* quest);
  void SetQuestCompleted(const TQuestSettings* quest, bool silent);
  void SetQuestCompletedEvil(const TQuestSettings* quest, bool silent);
  void SetQuestFailed(const TQuestSettings* quest);
  void IncreaseQuestCounter(const TQuestSettings* quest, int32_t delta);
  void SetQuestTaskEnabled(const TQuestSettings* quest, const TTaskSettings* task);
  void SetQuestTaskDisabled(const TQuestSettings* quest, const TTaskSettings* task);
  void SetQuestTaskCompleted(const TQuestSettings* quest, const TTaskSettings* task, bool silent);
  void SetQuestTaskCompletedEvil(const TQuestSettings* quest, const TTaskSettings* task, bool silent);
  void SetQuestTaskFailed(const TQuestSettings* quest, const TTaskSettings* task);
  void ChangeQuestTaskCounter(const TQuestSettings* quest, const TTaskSettings* task, int32_t delta, bool silent);
  void SelectActiveQuestTasks();
  void DeselectActiveQuestTasks();
  // The last campaign quest of exactly that name (case counts): the map's
  // own quest list when it has one, else the gameplay settings'. Null for
  // none or a null name.
  TQuestSettings* FindQuestSettings(const char* name) const;
  // The quest whose tasks are selected; nothing when unchanged.
  void SetActiveQuest(int32_t questId);
  int32_t GetActiveQuest();
  void RefreshActiveQuest();
  void ExecuteQuestCommand(int32_t action, int32_t questId);
  void RunQuestScript(const TQuestScriptArgs* args, const TKZScriptData& script);

  ICampaignWorld* world = nullptr;  // installed with the player; not owned
  uint8_t multiKillGranted = 0;     // achievement 25 raised
  TEObject* owner = nullptr;        // the player entity; not counted
  int32_t playerNumber = 0;
  TMinionNameCounts nameCounts;     // from the system pack
  uint8_t muted = 0;                // quest and task completions play no sound
  TTower tower;
  TEShareReadLock lock;

 private:
  int32_t SetGoldLocked(int32_t value);
  void RaiseAchievement(int32_t number);
  void SendImage(int32_t command, const void* data = nullptr, int32_t size = 0);
  void Notify(int32_t command, int32_t state, int32_t counter, const TAbstractQuestSettings* settings);
  void Sound(TQuestSound sound);
  TGameplayRS* Gameplay() const;
  TItemData* FindStoredItem(const TItemData& data) const;
  // Quest helpers.
  TQuestSettings* FindQuestSettings(int32_t id) const;
  bool IsActiveQuest(const TQuestSettings* quest) const;
  bool IsTaskOnCurrentMap(const TTaskSettings* task) const;
  void RunTaskSelection(const TQuestSettings* quest, const TTaskSettings* task, bool select);
  void CompleteQuest(const TQuestSettings* quest, bool silent, bool evil);
  void CompleteTask(const TQuestSettings* quest, const TTaskSettings* task, bool silent, bool evil);
  void CheckAllTasks(const TQuestSettings* quest);
  void ForEachLiveTask(bool select, bool selectedStatesOnly);
};

// What the shell hands over when it stores the player into the game.
struct TPlayerStoreArgs {
  int64_t elapsedMicroseconds = 0;               // the world's counter (the caller clears it)
  int32_t savedMode = 1;                         // from the client
  const TEObjectList* minimapData = nullptr;     // TMinimapData entries of the map
  const TEObjectList* travellingMinions = nullptr;  // minion entities that go along
  const TAvatarData* avatar = nullptr;           // the avatar's data
};

// When a map is left or the game saved: under a read of the player tower the
// play time grows, the game's tower becomes a copy of the player's, the mode
// and minimap data are taken, the travelling minions recorded again and the
// avatar data taken.
void StorePlayerIntoGame(TPlayerTower& player, TGame& game, ICampaignWorld* world, const TPlayerStoreArgs& args);
// When a map is entered: under the player tower's write section its tower
// becomes a copy of the game's; the minimap entries of the location are
// handed out. The player takes the avatar data and travelling minions from
// the game.
void HandGameToPlayer(const TGame& game, TPlayerTower& player, const TLocationData& location,
                      TEObjectList* minimapOut);
