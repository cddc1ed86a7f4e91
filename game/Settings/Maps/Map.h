// The game's map, its layers and its header: the engine's map with the
// game's placed lists, the level scripts that run at fixed moments, the match
// values of multiplayer maps and the minions the player starts with.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"
#include "game/Settings/Maps/MapHeader.h"
#include "game/Settings/Maps/MapResources.h"
#include "game/Settings/Maps/MapState.h"
#include "kz/Script/KZScript.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"

class TSideE;

// A layer whose active state comes from the world variable named after it.
class TLayer : public TKZLayer {
  TE_CLASS_INFO(TLayer, TKZLayer, 0x460009)

 public:
  // Only in the game's world: the active state is the world variable named
  // after the layer (created with -1 when missing), -1 meaning the default
  // state; a layer without a name logs that and takes its default state.
  void ApplyLayerState(TKZWorld* world) override;
  // The state a layer takes when its variable says nothing (saved as 36).
  int32_t GetDefaultState() const { return integer36; }
};

class TMap : public TKZMap {
  TE_CLASS_INFO(TMap, TKZMap, 0x460003)

 public:
  static constexpr const char* kBeginTitleWindow = "[Begin Title Window]";
  static constexpr const char* kEndTitleWindow = "[End Title Window]";
  static constexpr const char* kMapTransition = "[Map Transition]";
  static constexpr const char* kFirstPlayerName = "Player 1";
  static constexpr uint32_t kWorldClassId = 0x460002;  // TWorld
  static constexpr uint32_t kCharacterClassId = 0x464016;  // TCharacterE

  // What the player library installs: a new player entity of the side, into
  // `out`; negative when none can be made.
  using PlayerFactory = int32_t (*)(TSideE* side, const char* name, TERef& out);
  static void SetPlayerFactory(PlayerFactory factory);
  // What the player library installs: the map's tower settings applied to
  // every player's tower of the world (multiplayer matches).
  using TowerSettingsHook = void (*)(TMap* map, TKZWorld* world);
  static void SetTowerSettingsHook(TowerSettingsHook hook);

  // The engine map's fields, then 100-134 in ascending order.
  void SerializeFields(TEStorageStream* stream) override;

  void CreateLayer(TERef& out) override;
  void CreateHeader(TERef& out) override;
  // Header 20 and 21 from the engine map, then the match values: the time
  // limit rounded down to a multiple of 5 (-1 unless above 4), player counts
  // 0 -> 1 and above 4 -> 4.
  void FillHeader(TKZMapHeader* header) override;
  // The engine's test, and for a local entity the script triggers of its
  // enabled life-tracker component.
  bool HasScriptReference(TKZEntity* entity, TKZScript* script) override;
  void RemoveScriptReference(TKZEntity* entity, TKZScript* script) override;
  // The engine map's Create, then the side "Player 1" with its player in the
  // base layer and the "DEFAULT" state.
  int32_t Create(int32_t width, int32_t depth) override;
  // The engine map's Activate; the first time also the minimap resources and
  // the default state's flag; in a match the players' towers take the map's
  // settings.
  int32_t Activate() override;
  int32_t Deactivate() override;
  // Hands the match values to the world (the world's own operation); 0.
  int32_t ApplySettings(void* settings) override;
  // Character sets, item-object sets, camera settings, camera map resources
  // and cut-scene events, then the engine map's.
  int32_t RegisterEntities() override;
  int32_t UnregisterEntities() override;
  // A TMapState named "noname".
  TKZMapState* AddNewMapState() override;
  // A TMapState named "DEFAULT" with its default flag set.
  void CreateDefaultMapState(TERef& out) override;
  // The engine's, then the script's triggers in every registered character.
  void RemoveScriptReferences(TKZScript* script) override;

  // Run the script through the world's script manager, with no entity and the
  // label as the run's origin: the manager's result, or -1 without a world or
  // a script manager.
  int32_t RunBeginTitleWindowScript();
  int32_t RunEndTitleWindowScript();

  bool IsMinimapActive() const { return (minimapFlags & 1) != 0; }

  TMinimapRList minimapResources;    // 130
  TCharacterSets characterSets;      // 100
  TItemObjectSets itemObjectSets;    // 124
  TCameraSettingList cameraSettings;  // 102
  TConversationList conversations;
  uint32_t minimapFlags = 0;         // bit 0: minimap resources activated
  TCameraMRList cameraResources;     // 103
  TCutSceneListMR cutSceneEvents;    // 120
  int32_t value104 = 0;
  TEString displayName;              // 114
  TEString secondText;               // 134
  int32_t timeLimit = -1;            // 115, minutes
  uint8_t minPlayers = 1;            // 116
  uint8_t maxPlayers = 1;            // 117
  uint8_t byte105 = 1;
  uint8_t redMinionsAllowed = 1;     // 106
  uint8_t greenMinionsAllowed = 1;   // 107
  uint8_t blueMinionsAllowed = 1;    // 108
  int32_t startingMinions[4] = {};   // 110-113: brown, red, green, blue
  int32_t minionCap = 20;            // 121
  int32_t value109 = 1;
  int32_t gameKind = 0;              // 125: the game mode, 1 and 4 survival, 2 plunder, 3 death match
  int32_t scoreLimit = 0;            // 126
  int32_t value38 = -1;              // 128
  int32_t value39 = -1;              // 129
  TKZScriptData beginTitleWindowScript;  // 122
  TKZScriptData endTitleWindowScript;    // 123
  TKZScriptData playStartScript;         // 127: run by the world when play starts
  TKZScriptData transitionScript;        // 133: run when a map transition begins
  TMovePathManager movePaths;            // 131
  TMachineWallManager machineWalls;      // 132

 private:
  int32_t RunTitleWindowScript(TKZScriptData& script, const char* label);
  // Registers (or unregisters) every entity of the game's placed lists.
  void ForEachPlacedEntity(bool registering);
};

// Registers the game's map classes that the class table does not list (the
// list holders and the machine walls).
void RegisterGameMapClasses();
