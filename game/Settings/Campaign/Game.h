// The campaign record of a game (the root object of a save game): the tower,
// the location to load next, the travelling minions, the avatar's data, the
// play time and the lists the campaign fills. Least forms of the tower and the
// avatar data, as far as the game flow uses them.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Object/EList.h"
#include "base/Text/EString.h"
#include "game/Entity/Scene/Minimap.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Campaign/Tower.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/Script/KZProgressionEvent.h"

class ICampaignWorld;
class TGameplayRS;
class TLoadingWindowSettings;

// What the player's character takes from one map to the next and gets back
// after a respawn: its equipped items by resource id with their data values,
// the other items it carries, health, mana and armour set. Stored and
// restored by the avatar (game/Characters/AvatarData.h).
class TAvatarData : public TEObject {
  TE_CLASS_INFO(TAvatarData, TEObject, 0x464a00)

 public:
  TAvatarData() { Reset(); }
  // Item ids -1, hit points and mana -1.0, item values 0, the other items
  // dropped, armour set 1.
  void Reset();
  // 21-24 the shield, weapon, armour and helmet ids (absent: -1, no item),
  // 25 the other items (an
  // int list), 26 hit points and 27 mana (default -1.0), 28-31 the four
  // items' data values (16 bytes each), 32 the armour set (4 bytes; 0 reads
  // as 1).
  void SerializeFields(TEStorageStream* stream) override;

  int32_t shield = -1;
  int32_t weapon = -1;
  int32_t armour = -1;
  int32_t helmet = -1;
  float hitPoints = -1.0f;
  float mana = -1.0f;
  int32_t armourSet = 1;
  int32_t itemValues[4][4] = {};  // shield, weapon, armour, helmet
  TEIntList items;
};


class TGame : public TKZGame {
  TE_CLASS_INFO(TGame, TKZGame, 0x460037)

 public:
  // A game carries this program's save version (the build stamp; a save
  // without one reads as version 1).
  TGame() {
    version = kSaveBuildStamp;
    Reset();
  }
  // The engine game's fields, then 20 tower, 21 next location, 22 travelling
  // minions, 23 avatar data, 24 new game, 25 play time, 26 saved mode (read
  // 1), 27 minimap data, 28 progression events, 29 the saved text.
  void SerializeFields(TEStorageStream* stream) override;
  // Clears the record's own fields; the engine game's fields and the saved
  // text stay.
  void Reset();
  // A new campaign from the world's gameplay settings: the location of the
  // last map of type 2, minion names, the starting minions (not in a match),
  // loading tips, gold and reputation, the tower's flags, dungeon enemies,
  // minion cap, default maps, the avatar's hit points and mana, the
  // difficulty and the installed content packs. Without a world only what
  // needs no settings.
  void InitNewGame(ICampaignWorld* world, int32_t difficulty);
  // The same from the given gameplay settings and loading window (the
  // shell's system pack) while no world is open: everything but the starting
  // minions, which need a world to spawn in; null settings leave the tower's
  // reset values.
  void InitNewGame(TGameplayRS* settings, const TLoadingWindowSettings* tips, int32_t difficulty);
  void SetNextLocation(const TLocationData& location);
  // A copy of every saved field and of the run-time values.
  void CopyGame(const TGame& other);

  // A record filled from the minion appended as it is (not grouped); -1
  // without a minion, else the fill result.
  int32_t AddTravellingMinion(ICampaignWorld* world, TEObject* minion);
  // Drops the travelling records whose colour the tower does not allow.
  void PruneTravellingMinions();
  // Copies of the source's entries; a stored entry with the same domain, map
  // and name (case ignored) is replaced.
  void StoreMinimapData(const TEObjectList& source);
  void CollectMinimapData(const TLocationData& location, TEObjectList* out) const;
  // Spawns the character of the named resource with the named appearance.
  static int32_t SpawnCharacterByName(const char* resource, const char* appearance, ICampaignWorld* world,
                                      TERef& out);
  // A minion of the colour spawned, named and kept in the tower as a record;
  // -1 for a type that is no colour or when it cannot be spawned.
  static int32_t CreateStartingMinion(ICampaignWorld* world, TGame* game, int32_t type);

  TTower tower;
  TLocationData nextLocation;
  TMinionDataList travellingMinions;
  TAvatarData avatarData;
  uint8_t newGame = 0;
  float playTime = 0.0f;
  int32_t savedMode26 = 1;
  TMinimapDataList minimapData;
  TKZProgressionEventList progressionEvents;
  TEString savedText29;

  // Run-time values the load state reads (not saved).
  int32_t armourLevel = 0;
  int32_t mountKind = 0;
  int32_t cameraSetting = 0;

 private:
  void InitNewGameFrom(ICampaignWorld* world, TGameplayRS* settings, const TLoadingWindowSettings* tips,
                       int32_t difficulty);
};

// Registers the classes a saved campaign archives (the game, its tower and
// their records), for readers outside the game's class table.
void RegisterCampaignStateClasses();

// The shell's campaign record: a map's players take their tower from it as
// they enter the map. Null when there is none (tools, engine tests).
void SetCurrentCampaignGame(TGame* game);
TGame* GetCurrentCampaignGame();

// The campaign's map list as the game flow asks it (least form, until the
// campaign's settings resource lands): entries with a file name and a map
// type; type 1 is the map that runs behind the title menu, type 2 the
// campaign's first location.
class TCampaignSettings {
 public:
  struct Entry {
    TEString fileName;  // game-folder path
    int32_t type = 0;
    int32_t domain = 0;
    int32_t map = 0;
    bool starting = false;
  };
  static TCampaignSettings& Get();

  void Clear();
  void AddMap(const char* fileName, int32_t type, int32_t domain, int32_t map, bool starting);
  int32_t GetCount() const;
  // Fills the list from the game folder's "Maps\" when it is empty: the first
  // map (by name) is of type 1 and the starting location of type 2; further
  // maps are of type 3. The developer's debug map is left out.
  static constexpr const char* kDebugMapFileName = "DebugMap.vmp";
  void FillFromMapsFolder(const char* basePath);

  // The file of the first map of the type; false when none.
  bool FirstMapOfType(int32_t type, TEString* fileName) const;
  // The location of the last map of the type (kind 0, its domain and map,
  // index = its entry); false when none.
  bool LocateMapType(int32_t type, TLocationData* out) const;
  // The location of a map file (compared without case); false when none.
  bool LocateFileName(const char* fileName, TLocationData* out) const;
  // The map file of a location (by domain and map); false when none.
  bool ResolveMapPath(const TLocationData& location, TEString* path) const;
  bool IsStartingLocation(const TLocationData& location) const;

 private:
  const Entry* FindLocation(const TLocationData& location) const;
  Entry* entries_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

// The multiplayer match record and the match-settings globals (least form).
// The simulation thread reads the mode and score limit and writes the end
// time and the deciding player while the menus use the record: those four
// fields are read and written only while a Guard is held.
struct TMatchRecord {
  static TMatchRecord& Get();
  // Holds the record's lock for its lifetime; not re-entrant.
  class Guard {
   public:
    Guard();
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
  };
  // Under the guard.
  void Reset();

  bool active = false;
  int32_t mode = 0;  // 1 and 4 survival, 2 pillage, 3 dominate
  bool hasResult = false;
  int32_t result = 0;
  int32_t lastResult = -1;
  int32_t playerCount = 0;
  int32_t leavingPlayer = -1;
  bool peerLeft = false;
  int32_t scoreLimit = 0;       // 0: the match has no score limit
  float endTime = 0.0f;         // the match timer when the match ended
  int32_t decidingPlayer = -1;  // the player whose death ended a survival match
};
