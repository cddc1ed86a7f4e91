// The meta-game settings of the system pack (TGameplayRS): what a new
// campaign starts with, the tower and ten domains with their maps, the
// quests and buyables, the meta variables and the campaign's progression
// data, which travel in a file of their own ("Resources\System_Quests.spf");
// an expansion's own settings (TExpansionRS), which stand in for the quests,
// the tower, the domains and the QA cheat scripts while resolved; the domain
// and location lookups over them.
#pragma once
#include <cstdint>

#include "base/Storage/EDataBuffer.h"
#include "base/Text/EStrings.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/Records/QACheats.h"
#include "game/Settings/System/ResourceSettings.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "kz/Script/KZProgressionResource.h"

class TEStream;
class TLocationData;

constexpr int32_t kDomainCount = 10;  // domains 1 to 10 beside the tower (0)
constexpr const char* kProgressionFileName = "Resources\\System_Quests.spf";
constexpr const char* kProgressionFailsafeSuffix = ".failsafe";

class TExpansionRS;

class TGameplayRS : public TResourceSettings {
  TE_CLASS_INFO(TGameplayRS, TResourceSettings, 0x460057)

 public:
  static const TSettingsField kFieldRows[];
  static const TSettingsTable kFields;

  TGameplayRS();
  ~TGameplayRS() override;

  // Every archived field in ascending id order up to 98; then, writing, the
  // progression file in place of ids 99 and 103, reading, ids 99 and 103 and
  // the progression file; then 105 to 108.
  void SerializeFields(TEStorageStream* stream) override;
  // The fields in editor order. With an expansion resolved, "Quests", "The
  // Tower", "Domain 1" to "Domain 10" and "Script-based QA Cheats" answer the
  // expansion's members.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Keeps the manager; resolves the quests, buyables and dungeon enemies;
  // attaches the progression data to the manager and hands it to the manager.
  int32_t ResolveLinks(TResourceManager* manager) override;
  // Takes the progression data back from the manager, detaches it and
  // releases the buyables' links. The manager stays known.
  int32_t ReleaseLinks() override;

  // --- The progression file ----------------------------------------------------
  // The game's base path followed by "Resources\System_Quests.spf".
  static void BuildProgressionFilePath(TEString* out);
  // Writes the quest list, then the progression data, to the progression
  // file, else to the same name followed by ".failsafe". 0, or E_FAIL (logged)
  // when neither could be written whole.
  HRESULT WriteProgressionFile();
  // Reads the whole progression file into the progression buffer; a missing
  // or unreadable file leaves it empty.
  void LoadProgressionFile();
  // When the buffer holds bytes: reads the quest list and the progression data
  // from it and frees it. Both are adopted only when both read whole;
  // otherwise the quest list stays empty and the progression data as it was
  // (logged). Nothing for an empty buffer.
  void ReadProgressionBuffer();
  // The result of the last WriteProgressionFile (0 before any).
  HRESULT GetProgressionWriteResult() const { return progressionWriteResult_; }

  // --- Lookups -----------------------------------------------------------------
  // Domain 1 to 10 of the index, any other index the tower; the resolved
  // expansion's while one is resolved. Never null.
  TDomainSettings* GetDomainSettings(int32_t index) const;
  // The first of domains 0 to 10 whose name equals the text ignoring case
  // (null matches only null), else -1.
  int32_t FindDomainIndex(const char* name) const;
  // The first map of the type over domains 0 to 10 in order, or null.
  TMapSettings* FindMapByType(int32_t type) const;
  // The last map of the type over domains 0 to 10: its domain and map index,
  // and the location kind of its type. -1 (location cleared) when none.
  int32_t LocateMapType(TLocationData* out, int32_t type) const;
  // The location kind of a map type.
  static int32_t LocationKindOfMapType(int32_t type);
  // The last quest with the id in the own quest list (never the expansion's).
  TQuestSettings* FindQuestById(int32_t id) const;
  // The last quest of exactly that name in the resolved expansion's quests,
  // else in the own.
  TQuestSettings* FindQuestByName(const char* name) const;
  // The last buyable with the id, or null.
  TBuyableSettings* FindBuyableById(int32_t id) const;
  // The resolved expansion's QA cheat scripts, else the own.
  const TResourceCheatScriptList* GetCheatScripts() const;
  // The resolved expansion, or null.
  TExpansionRS* GetResolvedExpansion() const;
  TResourceManager* GetResourceManager() const { return manager_; }

  TKZProgressionResourceData progressionData;
  TQuestSettingsList quests;
  TBuyableSettingsList buyables;
  TDomainSettings tower;
  TDomainSettings domains[kDomainCount];
  TMetaVariableList variables;
  int32_t minionCap = 20;
  int32_t minionsInTower[4] = {10, 10, 10, 10};  // brown, red, green, blue
  int32_t defaultGold = 10000;
  int32_t defaultReputation = 0;
  bool redMinionsAllowed = false;
  bool blueMinionsAllowed = false;
  bool greenMinionsAllowed = false;
  bool towerRoomsOpen = false;
  bool teleportationGateEnabled = false;
  bool towerDungeonLocked = true;
  bool goodMistressJoined = false;
  bool darkMistressJoined = false;
  uint8_t magicUpgradeCounts[4] = {};  // fire, mind, minion, shield; 0-3
  bool minionUpgrades[4] = {};         // brown, red, green, blue
  bool armorUpgrades[3] = {};          // elithium, durium, arcanium
  TEString transitionSong;
  float messageDuration = 3.0f;
  float healthTimerTime = 0.0f;
  TCorruptionTitleList corruptionTitles;
  int32_t minionUniqueNameCount = 0;
  float defaultMana = 100.0f;
  float defaultHitPoints = 300.0f;
  TDungeonEnemySettingsList dungeonEnemies;
  float questPopupDuration = 3.0f;
  TResourceCheatScriptList cheatScripts;
  TEDataBuffer progressionBuffer;  // transient
  TEStringList saveGameSubtitles;
  int32_t tyrannyMin = -32000;
  int32_t tyrannyMax = 32000;

 private:
  // Writes the progression bytes whole to the path; E_FAIL when any step fails.
  static HRESULT ReplaceFile(const char* path, TEStream* bytes);

  TResourceManager* manager_ = nullptr;  // not counted; kept after ReleaseLinks
  bool resolved_ = false;
  HRESULT progressionWriteResult_ = 0;
};

class TExpansionRS : public TResourceSettings {
  TE_CLASS_INFO(TExpansionRS, TResourceSettings, 0x4600df)

 public:
  static const TSettingsField kFieldRows[];
  static const TSettingsTable kFields;

  TExpansionRS();
  ~TExpansionRS() override;

  // 50-59 domains 1 to 10, 60 the tower, 61 the QA cheat scripts, 62 the
  // quests.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Keeps the manager, becomes the manager's expansion settings, then
  // resolves its quests.
  int32_t ResolveLinks(TResourceManager* manager) override;
  // Clears the manager's expansion settings and forgets the manager.
  int32_t ReleaseLinks() override;

  TDomainSettings* GetDomainSettings(int32_t index) const;
  TResourceManager* GetResourceManager() const { return manager_; }

  TQuestSettingsList quests;
  TDomainSettings tower;
  TDomainSettings domains[kDomainCount];
  TResourceCheatScriptList cheatScripts;

 private:
  TResourceManager* manager_ = nullptr;  // not counted
};

// The gameplay settings of the system pack the manager holds, or null.
TGameplayRS* GetGameplaySettings(TKZResourceManager* manager);

// --- Location lookups -------------------------------------------------------------

// The map file of a location: kinds 1, 3, 4, 5 and 6 take the tower's first
// map of their type (the file name unchanged when there is none); other
// kinds the map at the domain and map index, domain -1 changing nothing and
// a missing map setting the error text "Subdomain with ID %d not found". The
// error text is emptied first; always 0.
int32_t GetLocationMapFile(TEString* error, const TGameplayRS* settings, const TLocationData& location,
                           TEString* fileName);
// Kind 2 and the domain and map of the first map of domains 0 to 6 whose file
// equals the name ignoring case: 0; else -1 with domain -1 and kind 0.
int32_t FindLocationByMapFile(const TGameplayRS* settings, const char* fileName, TLocationData* location);
// The "Autosave On Load" of the location's map: kinds 1, 3, 4, 5 and 6 the
// tower's first map of their type, kind 2 the map at the domain and map
// index; any other kind, or no map, false.
bool GetLocationAutosave(const TGameplayRS* settings, const TLocationData& location);
