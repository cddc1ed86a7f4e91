// The game's world: the engine world of every loaded map plus what the game
// needs beyond it. The physics world with the terrain's tile actors (none in
// a networked or split-screen match), the twelve typed entity selections
// that the entity manager keeps up to date, the perception manager, the
// cut-scene and speech managers, the game's property list and location, map
// transitions, the end-of-match music, the debug switches characters read,
// and the world services other game code calls (area damage and the spatial
// queries are in AreaDamage.h). It creates the game's level-script manager.
//
// Everything here runs on the simulation thread; its core messages go
// through the core's message ring and those to the main thread's physics
// world (20, 22, 23) through its view ring, each under the ring's own lock.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "game/Characters/Movement/FootprintSessionController.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/CutScene/CutScene.h"
#include "game/CutScene/ObjectMover.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Entity/Core/Perception.h"
#include "game/Physics/SceneDebrisWorld.h"
#include "game/World/Selections.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsWorld.h"

struct TDockingZone;
class TGoalData;
class TMoveLinks;

class TCharacterE;
class TCharacterR;
class TPlayerE;
struct TSharedReserveRecord;
class TPlayerTower;
class TSideE;

class TWorldScriptManager;
// Registers the game's script commands into a freshly opened state: the
// game's command folder installs it at start-up.
using TScriptCommandRegistrar = void (*)(TWorldScriptManager* manager, lua_State* state);
void SetScriptCommandRegistrar(TScriptCommandRegistrar registrar);

// The game's level-script manager: the engine's world script manager that
// also sets the game's 157 constants and registers the game's commands when
// it opens.
class TWorldScriptManager : public TKZWorldScriptManager {
  TE_CLASS_INFO(TWorldScriptManager, TKZWorldScriptManager, 0x46000C)

 public:
  TWorldScriptManager() = default;
  // The engine's state, then the constants, then the registrar's commands.
  void Open() override;

  TEIntList values;
};

// One record of the world's player table: a player id, the lock that keeps the
// simulation from changing the record while the main thread reads it, and the
// player's simulation data. Never archived: it keeps TEObject's class answers.
class TPlayerTableEntry : public TEObject {
 public:
  int32_t playerId = -1;
  TEShareReadLock lock;
  TERef simulationData;
};

// A breaking joint of a fragment list posts the list's link break
// explosion; the physics world is always told to keep the joint (the list
// releases its own).
class TSimJointBreakReporter : public TPXCJointBreakReporter {
 public:
  bool OnJointBreak(TPXCJoint* joint, const TEVector3& globalAnchor, float impulse) override;
};

// A spawn request: the resource and appearance of the new character, the
// entity that takes it, where it stands.
struct TSpawnRequest {
  TCharacterR* resource = nullptr;
  TEObject* appearance = nullptr;
  TKZEntity* parent = nullptr;
  TKZTransform transform;
  TKZNode node;
};

// What a spawn answers: the new character's alias (or "#" and its id in
// hexadecimal) and 0, or an empty text and -1.
struct TEntityReference {
  TEString text;
  int32_t status = -1;
};

// A cut-scene request: the entity's alias, the track index (-1 none) and the
// start value.
struct TCutSceneRequest {
  const char* alias = nullptr;
  int32_t trackIndex = -1;
  int32_t startValue = -1;
};

class TWorld : public TKZWorld, public ICampaignWorld {
  TE_CLASS_INFO(TWorld, TKZWorld, 0x460002)

 public:
  // Flag of the engine world that marks the player table ready.
  static constexpr uint32_t kFlagPlayersReady = 0x4;
  // How long the end song waits after the music fade began (microseconds).
  static constexpr int64_t kEndMusicDelay = 600000;
  // The core messages to the main thread's physics world (the level's static
  // collision, create, release) and the other core messages.
  static constexpr int32_t kMessagePhysicsBatch = 20;
  static constexpr int32_t kMessagePhysicsCreate = 22;
  static constexpr int32_t kMessagePhysicsRelease = 23;
  static constexpr int32_t kMessageTransition = 0x10004;
  static constexpr int32_t kStatusServerCommand = 0x10001;
  static constexpr int32_t kViewCommand = 8263;

  // Builds the members, appends the twelve selections to the entity
  // manager's list (side, group, character, player, gate, physics object,
  // gnome hole, rally point, ship, magnet marker, commit gate, red wheel
  // axle) and attaches the world's perception set.
  TWorld();
  // Deactivates an active world, then takes the selections out of the
  // manager's list.
  ~TWorld() override;

  // --- Engine world slots ------------------------------------------------------
  // No limit while a cut-scene plays; else the engine's 66,666.
  int64_t GetMaxTickDuration() override;
  HRESULT CreateScriptManager(TERef& out) override;
  // Every player's view ranges.
  void BeginTick() override;
  void SimulateTick(int64_t newTime) override;
  // Kind 1 posts the status 0x10001 to the main thread.
  void ExecuteServerCommand(TKZServerCommand* command) override;
  int32_t OnActivate() override;
  // The game's manager (the engine's when that class is not registered),
  // started with the world's footprint build hooks.
  void CreateGoalGraphManager() override;
  int32_t OnDeactivate() override;
  // The smooth-path linker (game/World/WorldWaypoints.cpp).
  void CreateWaypointLinker() override;
  void LinkWaypoints() override;
  void ResetWaypointLinker() override;
  // Applies the game settings' bounds to the map, then the engine's attach;
  // the perception manager learns the world.
  int32_t AttachMap(const TKZWorldAttachRecord& record) override;
  // Flag 0x20 for a true byte; the options reach every player; the map's
  // play-start script runs with the label "[Begin Title Window]".
  int32_t SetOptions(TKZStartSimulationTCD* command) override;
  // Every player starts. 0.
  int32_t StartPlayers() override;
  int32_t GetLocationKind() override { return locationKind; }

  // --- Services ----------------------------------------------------------------
  // Copies the location and its kind; the record reaches every player.
  void SetLocationData(const TLocationData& location);
  // Ignored while one is pending or for an unknown alias; a busy cut-scene
  // manager is stopped first.
  void RequestCutScene(const TCutSceneRequest& request);
  // Once per activation; while deferred the last request is kept instead.
  int32_t StartMapTransition(const TGameTransitionInfo& transition);
  // Posts the kept transition (or none) and marks the transition started.
  void PostStoredTransition();
  void SetTransitionDeferred(bool deferred) { transitionDeferred = deferred ? 1 : 0; }
  // Core notices 0x10006, 0x10007, 0x10008.
  void PostCoreNotice(int32_t code);
  // Entity command 8263 to the scene dispatcher.
  void PostViewCommand();
  // The music fades out now; the end song follows 600,000 microseconds of
  // world time later. A second call keeps the first start.
  void StartEndMusic();
  // "Victory Song" or "Defeat Song" of the end-game settings by the map's
  // game kind.
  TEString GetEndMusicName();
  TEntityReference SpawnCharacterFromRequest(const TSpawnRequest& request);
  // The new relation both ways between sides of different factions; each
  // side whose relation changed is told.
  void SetSideRelation(TSideE* a, TSideE* b, uint8_t relation);
  // Players from the last to the first whose number is at least `first`
  // leave the entity root with their members.
  void RemovePlayersFrom(int32_t first);
  // Appends every item of the source list to the target list in order.
  static void AppendListItems(const TEList& source, TEList& target);
  // Hands a one-node mark to the first player.
  void AddDebugNodeMark(const TKZNode& node, uint32_t colour);
  // The designers' test hook: modes 0 and 1 probe the nodes below (244,
  // 128 + mode) through the node manager; the answer is discarded.
  void RunTest(int32_t mode);

  // Keeps the entity that the alias names as the previewed cut-scene, with
  // the start index and value; nothing while a preview is held or when the
  // alias names no entity.
  void StartCutScenePreview(const char* alias, int32_t startIndex, int32_t value);
  // Forgets the previewed cut-scene; false when none was held.
  bool StopCutScenePreview();
  TKZEntity* GetPreviewedCutScene() const;
  int32_t GetPreviewStartIndex() const { return previewStartIndex_; }
  int32_t GetPreviewValue() const { return previewValue_; }

  // The last record with the player id, or null.
  TPlayerTableEntry* FindEntryByOwnerId(int32_t playerId) const;
  // The tower set here, else the first player's; null before players exist.
  TPlayerTower* GetFirstPlayerTower() const;
  void SetFirstPlayerTower(TPlayerTower* tower) { firstPlayerTower_ = tower; }

  // The player selection's entries as players.
  int32_t GetPlayerCount() const { return players.GetCount(); }
  TPlayerE* GetPlayer(int32_t index) const;
  TPXCWorld* GetPhysicsWorld() const { return physicsWorld_; }
  // The world's footprint sessions (the engine world's footprint controller).
  TCFootPrintSessionControler& GetFootprints() { return *footprints_; }
  // What activation derives from the map's meta graph (emptied on
  // deactivation): the goal data and the movement links.
  TGoalData& GetGoalData() { return *goalData_; }
  TMoveLinks& GetMoveLinks() { return *moveLinks_; }
  // The wall threshold of the goal edges, read from the character settings
  // at the first tick and kept (+infinity: no settings, no wall judged).
  float GetWallThreshold() const { return wallThreshold_; }
  // The local player's number: the network layer's while a match flag is
  // set, else 0.
  static int32_t GetLocalPlayerNumber();

  TEObjectList playerTable;    // TPlayerTableEntry only
  TEObjectList questMarkers;   // the markers of the quest the player follows
  bool collectingQuestMarkers = false;

  // --- The campaign's questions (CampaignWorld.cpp) --------------------------------
  // Items come from the resource manager's item list through the item
  // family; the other answers wait for their subsystems and find nothing.
  TGameplayRS* GetGameplaySettings() override;
  void GetMinionNameCounts(TMinionNameCounts* out) override;
  const TLoadingWindowSettings* GetLoadingWindowSettings() override { return nullptr; }
  TQuestSettingsList* GetMapQuests() override { return nullptr; }
  bool GetCurrentLocation(TLocationData* out) override;
  bool IsMultiplayer() override;
  // The network layer's session timer as of the running tick (the same on
  // every station of a match); 0 without a network layer.
  float GetSessionTimer() override;
  void SendPlayerImageCommand(int32_t, const void*, int32_t) override {}
  void RaiseAchievement(int32_t, bool) override {}
  void PlaySound(TQuestSound) override {}
  void RunScript(const TKZScriptData&, const TQuestScriptArgs*) override {}
  void QueuePlayerViewRefresh() override {}
  void PostNetworkThreadCommand(int32_t command, const void* data, int32_t size) override;
  int32_t FillMinionData(TEObject*, TMinionData*) override { return -1; }
  // The minion resource of the record's colour with its resource id, in
  // the record's look (else the first), with the record's name index and
  // level; -1 when the record names no such resource. Equipment waits for
  // the items the record names.
  int32_t SpawnMinion(const TMinionData& record, bool withEquipment, TERef& out) override;
  int32_t CreateMinionRecord(int32_t, int32_t, TERef&) override { return -1; }
  // The character resource registered under the name, in its last look
  // of that name; -1 when either is missing.
  int32_t SpawnCharacterByName(const char* resource, const char* appearance, TERef& out) override;
  void SetMinionNameIndex(TEObject* minion, int32_t nameIndex) override;
  // A minion's level: its appearance's "Minion Level"; set, an appearance
  // of that level chosen. Anything but a minion: 0, nothing set.
  void SetMinionLevel(TEObject* minion, int32_t level) override;
  int32_t GetMinionLevel(TEObject* minion) override;
  void UpdateAvatarLife() override {}
  int32_t GetDeathCauseId(int32_t, TEObject*) override { return -1; }
  int32_t GetFirstPlayerUpgradeLevel(int32_t) override { return -1; }
  void GetRevivePrice(int32_t* base, int32_t* perLevel) override;
  // The system pack's spell library's cost of the level after `level`.
  int32_t GetSpellUpgradeCost(int32_t spell, int32_t level) override;
  void CountMatchEndOnAvatars() override {}
  bool FindItemResource(int32_t id, TItemResourceInfo* out) override;
  int32_t FindForgeableItem(int32_t itemKind, const int32_t minions[4]) override;
  int32_t SpawnItem(int32_t resourceId, const int32_t values[4], TERef& out) override;
  bool EquipAvatarItem(int32_t, TEObject*, int32_t[4], int32_t*) override { return false; }

  // --- Members (declared order) ----------------------------------------------------
  uint16_t physicsCounter = 0;
  TSimJointBreakReporter jointBreakReporter;
  // The presences' poses of a tick: one message 26 at the tick's end.
  PresencePoseBatch presencePoses;
  struct PhysicsEvent {
    uint8_t bytes[32];
  };
  std::vector<PhysicsEvent> pendingPhysicsEvents;
  int32_t pendingPhysicsWords[2] = {0, 0};
  TPlayerSelectionE players;
  TSideSelectionE sides;
  TGroupSelectionE groups;
  TCharacterSelectionE characters;
  TVorthaneGateSelectionE gates;
  // The match's player count the spawning players told the world (-1 until
  // then), and the reserve of minions a match may share (none yet).
  int32_t matchPlayerCount = -1;
  TSharedReserveRecord* sharedReserve = nullptr;
  TGnomeHoleSelectionE gnomeHoles;
  TPXObjectSelectionE physicsObjects;
  TRallyPointSelectionE rallyPoints;
  TShipSelectionE ships;
  TPerceptionManager perceptionManager;  // where local entities post their perceptions
  TTransportableMagnetMarkerOSelectionE magnetMarkers;
  TCommitGateBSelectionE commitGates;
  TRedWheelAxleOSelectionE redWheelAxles;
  TKZPropertyList gameProperties;
  std::vector<TDockingZone*> dockingZones;  // the active ship docks' zones, in activation order
  TLocationData location;
  uint8_t transitionStarted = 0;
  uint8_t transitionDeferred = 0;
  // Whether subdued victims may be carried off anywhere (the scripts switch
  // it); off in a new world.
  uint8_t globalSubduedCarrying = 0;
  TERef storedTransition;  // TGameTransitionInfo
  uint8_t playerInvulnerable = 0;
  uint8_t minionInvulnerable = 0;
  uint8_t keepNotifications = 0;
  uint8_t aiEnabled = 1;
  TFaceFXManager faceFX;
  TCutSceneManager cutScenes;
  // The movers of the entities level scripts turn and move along paths.
  TObjectMoverTable movers;
  // While set, every marker a level script changes is kept in the records
  // (its place and marker resource id).
  uint8_t recordMarkers = 0;
  TMarkerDataList markerRecords;
  TKZEntity* pendingCutScene = nullptr;  // not counted
  TSpeechManager speech;
  // While set, flat announcements forced on the players go to the world's
  // own speech manager instead of each player's.
  uint8_t sharedSpeech = 0;
  // The level script's switch that mutes every announcement.
  uint8_t muteAnnouncements = 0;
  // Flammable objects burning in this world (their spread damping reads it).
  int32_t burningObjects = 0;
  uint8_t announcementSwitch = 0;
  int32_t locationKind = 0;
  TDialogueTiming dialogueTiming;
  int64_t endMusicStart = 0;  // world time the fade began; 0 none
  uint8_t endMusicStarted = 0;

 private:
  void CreatePhysicsWorld();
  void CreateTerrainPhysics();
  void PostPhysicsMessage(int32_t number);
  // Message 20 with the batch; the world forgets it either way.
  void PostPhysicsBatch();
  void ApplyPlayerViewRanges(TPlayerE* player);
  TKZEntitySelection* SelectionsInOrder(int32_t index);

  TPXCWorld* physicsWorld_ = nullptr;
  std::unique_ptr<TCFootPrintSessionControler> footprints_;
  std::unique_ptr<TGoalData> goalData_;
  std::unique_ptr<TMoveLinks> moveLinks_;
  float wallThreshold_ = 0.0f;
  uint8_t wallThresholdRead_ = 0;
  std::unique_ptr<TPXCNewActorCloneBuffer> physicsBatch_;
  TPlayerTower* firstPlayerTower_ = nullptr;  // not owned
  TERef previewedCutScene_;
  int32_t previewStartIndex_ = -1;
  int32_t previewValue_ = -1;
};

// The game's level-script commands on announcement sets, each finding its
// objects by alias: -1 when one is missing or of another kind, else 0.
// "ResetLinesCountAnnouncementSet" zeroes the lines-played count of a game
// announcement set; "AssignAnnouncementSet" gives the character a new link
// bound to the game set.
int32_t ResetLinesCountAnnouncementSet(TWorld* world, const char* setAlias);
int32_t AssignAnnouncementSet(TWorld* world, const char* characterAlias, const char* setAlias);

void RegisterWorldClasses();
// What characters and actions ask of the game world (who sees a character,
// the AI switch, the first player's character, area damage, the speech stop
// near a death, a minion leaving through a gate into its tower) and the map
// services below; the program's start-up installs them.
void InstallWorldServices();
// What the game's map and map list ask of the world above them: a new map's
// first player, the map's tower settings in a match, the players' towers for
// the score screen.
void InstallGameMapServices();
