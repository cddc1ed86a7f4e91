// The whole campaign state of one player. The live copy sits in the player's
// TPlayerTower, where every change is made under its lock; a second copy sits
// in the saved game. The tower itself holds no lock.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EStrings.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Records/Statistics.h"
#include "kz/Core/KZPropertyList.h"

class TGameplayRS;
class TELocalizedString;
class TQuestSettings;
class TQuestSettingsList;
class TTaskSettings;
class TLoadingWindowSettings;
class TLoadingHintSettings;
class TESettingsList;
class ICampaignWorld;

// The minion-name table: the names of each colour (brown, red, green, blue,
// one table in that order) and the first `unique` brown names used once only.
struct TMinionNameCounts {
  int32_t counts[4] = {};
  int32_t unique = 0;
};

// Kind, domain and map 0, an empty name, index -1.
void ClearLocationData(TLocationData& location);

// The journal line of a quest: its icon tag, then its description for the
// record's state and, in progress, the counter.
void BuildQuestJournalText(const TQuestSettings* quest, const TQuestData* record, TELocalizedString* out);

class TTower : public TEObject {
  TE_CLASS_INFO(TTower, TEObject, 0x46004c)

 public:
  static constexpr int32_t kSpellCount = 3;   // "target", "halo", "minion"
  static constexpr int32_t kMaxSpellLevel = 6;

  TTower() { Reset(); }
  TTower(const TTower&) = delete;
  TTower& operator=(const TTower&) = delete;

  // The fields by id in ascending order with the sorted marker 88 (written
  // 1); a roster read without the marker is sorted.
  void SerializeFields(TEStorageStream* stream) override;
  // Every field its reset value: lists, properties and statistics emptied.
  void Reset();
  // Copies the source into this tower except the per-map permissions, the
  // four selections and the failure reason.
  void CopyFrom(const TTower& source);
  using TEObject::CopyFrom;

  // Gold clamped at 0; GoldBalance follows the change. The stored gold.
  int32_t SetGold(int32_t value);
  // Brown always; red, green, blue by their permissions; anything else not.
  bool IsMinionTypeUnlocked(int32_t type) const;

  // Minion names: each colour's counter drawn in [a, N - 1] with a the least
  // of U and every N - 1 (a colour without names gets -1).
  void InitNameIndices(const TMinionNameCounts& names);
  // The next name of the colour (any other type: brown), its table index;
  // -1 when the colour has no names. Brown wraps to U, the others to 0.
  int32_t NextNameIndex(int32_t type, const TMinionNameCounts& names);

  void RemoveWeakest(int32_t n, int32_t type) { minions.RemoveWeakest(n, type); }
  // Moves the graveyard's record into the roster; -1 (nothing changed) for
  // an index outside the graveyard.
  int32_t ReviveFromGraveyard(int32_t index);

  // Corruption titles of the gameplay settings, each activated once.
  void ActivateCorruptionTitle(const char* name, const TGameplayRS* settings);
  void DumpActiveCorruptionTitles(const TGameplayRS* settings) const;
  // Tyranny as a percentage of the settings' bound of its sign; 0 with a
  // bound of 0 or no settings.
  float CorruptionPercent(const TGameplayRS* settings) const;
  // 1 below the lower threshold, 0 above the upper, else 2.
  int32_t TyrannyBand(const TGameplayRS* settings, float lower, float upper) const;

  // Maps.
  TMapStatus* FindMapStatus(int32_t domain, int32_t mapIndex) const;
  TMapStatus* FindOrAddMapStatus(int32_t domain, int32_t mapIndex, const TGameplayRS* settings);
  void UnlockDefaultMaps(const TGameplayRS* settings);
  bool IsMapUnlocked(int32_t domain, int32_t mapIndex) const;
  bool IsGateActivated(int32_t domain, int32_t mapIndex, int32_t gate) const;

  // Collect queries for the tower windows (appended, in list order).
  void CollectTravelDestinations(const TGameplayRS* settings, TEObjectList* out) const;
  void CollectOfferedBuyables(const TGameplayRS* settings, int32_t category, TEObjectList* out) const;
  void CollectStoredItems(ICampaignWorld* world, int32_t storedKind, TEObjectList* out) const;
  void CollectStoredWeapons(ICampaignWorld* world, TEObjectList* out) const;
  void CollectStoredArmour(ICampaignWorld* world, TEObjectList* out) const;
  void CollectStoredHelmets(ICampaignWorld* world, TEObjectList* out) const;
  void CollectForgePlans(TEObjectList* out) const;

  // One record per dungeon enemy type, enabled by the settings' initial flag.
  void InitDungeonEnemies(const TESettingsList& types);
  // Loading tips: the ids enabled from the start; two picked at random.
  void ResetLoadingTips(const TLoadingWindowSettings* settings);
  void PickLoadingTips(const TLoadingWindowSettings* settings, int32_t category, TLoadingHintSettings** first,
                       TLoadingHintSettings** second) const;

  // Quest journal (quests looked up by id in the given list; records whose
  // settings are gone are left out). Ordered by "Priority", highest first;
  // equal priorities in the reverse of the records' order.
  void CollectOpenQuests(const TQuestSettingsList* settings, TEObjectList* out, bool includeAudiences) const;
  void CollectTownControlQuests(const TQuestSettingsList* settings, TEObjectList* out) const;
  void CollectDoneQuests(const TQuestSettingsList* settings, TEObjectList* out) const;
  // The enabled, shown quest of the highest priority (the first of equals;
  // below 0 never); -1 when none.
  int32_t PickActiveQuest(const TQuestSettingsList* settings) const;
  // The quest's live task of the highest priority above -1, or null.
  TTaskData* PickCurrentTask(const TQuestData* record, const TQuestSettings* quest) const;
  int32_t CountEnabledQuestsAt(const TLocationData& location, const TQuestSettingsList* settings) const;
  // The record of the quest's id, or null.
  TQuestData* FindQuest(int32_t id) const;

  // The colour's upgrade level (brown..blue); null for another type.
  uint8_t* UpgradeLevelOf(int32_t type);

  int32_t savedInt30 = 0;
  int32_t savedInt31 = 0;
  TMinionDataList minions;
  TMinionDataList deadMinions;
  TItemDataList items;
  TBonusDataList bonuses;
  TQuestDataList quests;
  TForgePlanList forgePlans;
  TBuyableDataList buyables;
  TKZPropertyList variables;
  TMapStatusList mapStatuses;
  int32_t gold = 0;
  int32_t value2 = 0;
  int32_t value3 = 0;
  int32_t activeQuest = 0;
  int32_t reputation = 0;
  int32_t tyranny = 0;
  int32_t maxMinions = 20;
  int32_t savedInt27 = 0;
  TDungeonEnemyDataList dungeonEnemies;
  int32_t currentBanner = -1;
  uint8_t achievement23Awarded = 0;
  uint8_t achievement9Awarded = 0;
  uint8_t achievement25Awarded = 0;
  uint8_t redMinionsAllowed = 0;
  uint8_t greenMinionsAllowed = 0;
  uint8_t blueMinionsAllowed = 0;
  uint8_t redMinionsAllowedTemp = 0;
  uint8_t greenMinionsAllowedTemp = 0;
  uint8_t blueMinionsAllowedTemp = 0;
  uint8_t towerRoomsOpen = 0;
  uint8_t teleportationGateEnabled = 0;
  uint8_t dungeonLocked = 1;
  uint8_t goodMistressJoined = 0;
  uint8_t darkMistressJoined = 0;
  uint8_t magicObjectCounts[4] = {};  // fire, mind, minion, shield
  uint8_t minionsUpgraded[4] = {};    // brown, red, green, blue
  uint8_t duriumUpgraded = 0;
  uint8_t arcaniumUpgraded = 0;
  float maxHitPoints = 0.0f;
  float maxMana = 0.0f;
  uint8_t minionUpgradeLevels[4] = {1, 1, 1, 1};  // brown, red, green, blue
  int32_t selectedMistress = 0;
  int32_t achievement10Count = 0;
  int32_t achievement11Count = 0;
  int32_t selectedForgeItem = -1;
  int32_t selectedBarracksMinion = -1;
  int32_t selectedGraveyardMinion = -1;
  int32_t towerInterfaceFailureReason = 0;
  TLocationData selectedLocation;
  uint8_t savedByte85 = 0;
  uint8_t resurrectionEnabled = 0;
  TLocationData lastLocation;
  int32_t lastGateAccessed = -1;
  TGameStatistics statistics;
  TEIntList savedIntList32;
  TEnabledSkillList enabledSkills;
  TEStringList activeCorruptionTitles;
  int32_t difficultyLevel = 0;
  int32_t nameIndices[4] = {-1, -1, -1, -1};  // brown, red, green, blue
  int32_t spellUpgradeLevels[kSpellCount] = {};
  int32_t spellUpgrades = 0;
  TEIntList enabledLoadingTips;
  int32_t startMapType = 2;
  uint8_t achievement32Awarded = 0;
  TMinionDataList cocoonedMinions;
};
