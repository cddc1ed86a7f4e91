// The player entity as far as the world uses it so far: the player's
// number, its main character, its view entities and frustum, the view ranges
// of the four entity size classes, its score, and the hand-overs the world
// makes to it (options, start record, start, physics step stamp, debug node
// marks); it owns the player's tower. While active it holds its slot in the
// world's client control objects, so the world hands the commands of the
// client with its stored index to its control.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "base/Object/EList.h"
#include "base/Text/EString.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterLists.h"
#include "game/CutScene/CutScene.h"
#include "game/Entity/Scene/Minimap.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/PlayerDrawings.h"
#include "game/Player/PlayerParts.h"
#include "game/Player/PlayerSweepManager.h"
#include "game/Player/PlayerTasks.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "render/Geometry/REGeometry.h"

class TPlayerE : public TGroupE {
  TE_CLASS_INFO(TPlayerE, TGroupE, 0x46001F)

 public:
  static constexpr const char* kDefaultAvatarName = "Vorthane";
  // How long an attacker stays in the recent-attacker memory.
  static constexpr int64_t kAttackerMemory = 6000000;

  TPlayerE();
  // The client control object no longer points at the control.
  ~TPlayerE() override;

  // After the group's fields: 65 the player index (0-3, kept in the client
  // control object; a reader refuses any other), 66 the default entry
  // point, 67 the multiplayer gate, 68 the script control (embedded), 69 the
  // minimap manager (embedded), 70 the name of its current minimap.
  void SerializeFields(TEStorageStream* stream) override;
  // "DefaultEntryPoint", "Multiplayer Vorthane Gate", "Player Scripts".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  TEObject* GetScriptControl() override { return &scriptControl; }
  // A TPlayerV.
  void CreateView(TERef& out) override;
  // The group's, and seen without a place in the world: its view reaches
  // every player view.
  uint32_t GetPresenceFlags() override { return TGroupE::GetPresenceFlags() | kPresenceView; }

  // The group's activation; the control attaches to the world (client id:
  // the stored index; "PLAYER1" is player 0) and takes the leader as its avatar; the links resolve; the script
  // control registers with the world's script manager; the client control
  // object joins the world's list; the marker cycle is set up and the
  // activated gates and recent attackers are emptied.
  void Activate(TKZWorld* world) override;
  // Runs once however often it is reached from inside itself: the client
  // control object leaves the world's list, the control detaches (its focus,
  // history and avatar released), the links and the script control let go,
  // the avatar names return to "Vorthane", the parked members and recent
  // attackers are emptied; then the group's deactivation.
  void Deactivate() override;
  // The tick, run by the world for every active player: the group's tick
  // (members pruned, alerts counted down, the state reported), then, unless
  // the world is stopped, the control's and the task manager's updates, the
  // marker cycle and the recent attackers' expiry.
  void Update(int64_t time, int64_t elapsed) override;
  // The entity's pause, then the control releases its focus target.
  void Pause() override;

  // ---- Members ------------------------------------------------------------
  // The previous leader loses the controlled flag, the new one gains it; an
  // avatar keeps its stored data unless the avatar was changed by script.
  void SetLeader(TCharacterE* member) override;
  // The leader always; any other member while active and not fading out.
  bool IsValidMember(TCharacterE* member) override { return IsMemberActive(member); }
  bool IsMemberActive(TCharacterE* member);
  void AddMember(TCharacterE* member) override;
  void RemoveMember(TCharacterE* member) override;
  // The leader when it is an avatar; else the first avatar among the
  // members, then among the parked members; else null.
  TCharacterE* GetAvatar() const;
  // The id of the first avatar among the members, then the parked members
  // (the leader is not looked at first); 0 when none.
  int32_t GetAvatarId() const;
  // With an avatar leader: the tower's base maximum plus the minion bonus;
  // with another leader: the alternative maximum; without one: 0.
  int32_t GetMaxMinions();
  // "ChangeVorthane": the next spawned avatar is of this kind and variant.
  void ChangeAvatar(const char* kindName, const char* variantName);
  // Queues the player's view for a refresh when it has a view and a world.
  void QueueViewUpdate();

  // A minion made by a converter, counted by its kind bit (1, 2, 4, 8);
  // other values are ignored.
  void CountConversion(int32_t kind) {
    const int32_t slot = kind == 1 ? 0 : kind == 2 ? 1 : kind == 4 ? 2 : kind == 8 ? 3 : -1;
    if (slot >= 0) ++conversions[slot];
  }
  int32_t conversions[4] = {0, 0, 0, 0};

  // ---- Recent attackers ---------------------------------------------------
  // Remembers the attacker at the world time, unless the recording pause
  // runs.
  void RecordAttacker(TKZEntity* attacker, int64_t now);
  bool IsRecentAttacker(const TKZEntity* attacker) const;
  void RememberAttacker(TKZEntity* attacker) override;
  // The recent attackers still in the world, in entity-id order.
  void GetDefendList(std::vector<TKZEntity*>* out) override;
  bool IsInDefendList(const TKZEntity* entity) override { return IsRecentAttacker(entity); }
  // The player's index as stored (the client control object's).
  int32_t GetStoredPlayerIndex() const;

  // A player never changes its resource.
  HRESULT ChangeResource(const TKZResourceChangeRequest*, TKZWorld*, TKZEntityResource*) override { return -1; }

  // While its control is locked on the entity.
  bool HoldsTargetLockOn(const TKZEntity* entity) const override { return control.HasLockOn(entity); }

  // ---- The avatar's questions (TGroupE) ---------------------------------------
  bool IsPlayerGroup() const override { return true; }
  TCharacterE* GetPlayerAvatar() override { return GetAvatar(); }
  // The tower's corruption percentage by the game settings' tyranny bounds.
  float GetCorruptionPercent() override;
  int32_t GetBannerId() override { return tower.GetCurrentBanner(); }
  int32_t GetGold() override;
  void SetGold(int32_t gold) override { tower.SetGold(gold); }
  float GetPlayerMaxMana() override;
  // The tower's "MaxHitPoints", read under its lock.
  bool GetPlayerMaxHitPoints(float* out) override;
  bool IsAvatarSkillEnabled(const char* name, int32_t level) override;
  void OnAvatarKilled(bool byAnotherPlayer) override;
  TAvatarData* GetAvatarData() override { return &avatarData; }
  // A minion's stop request (kind 4) counts in the tower's per-colour
  // member-event counters, under the tower's lock; other events and other
  // members change nothing.
  void OnMemberEvent(TCharacterE* member, const TCActionEvent& event) override;
  int32_t GetPlayerIndex() const override { return playerNumber; }

  // ---- What a minion asks of its player (TGroupE; PlayerMinions.cpp) -------
  // Where a follower goes: the main character's place (the follower
  // formation's slots come with the player's formation). False without one.
  bool GetFollowPoint(TCharacterE* follower, TEVector3* out) override;
  // The member's slot position: a swept minion's in the sweep formation,
  // another minion's in the follower formation (sorted first when the
  // formation is out of date), both by its formation slot number; -1 for a
  // character that is no minion or a slot the formation cannot place.
  int32_t GetMemberSlot(TCharacterE* member, TEVector3* out);
  // The main character's node and position; false without one.
  bool GetPlayerNode(TKZNode* node, TEVector3* position) override;
  // The colour's alert record (0-3; others change nothing) takes the place
  // and the time.
  void RefreshColourAlert(int32_t colourIndex, const TEVector3& position, int64_t time) override;
  struct ColourAlert {
    TEVector3 position = {0.0f, 0.0f, 0.0f};
    int64_t time = -1;  // none yet
  };
  ColourAlert colourAlerts[4];
  // The minion alerts the reports drive, set up from the combat assist's
  // "Minion Damage Failed" settings when the player enters a world.
  TMinionAlerts minionAlerts;

  // The character the player plays: its leader, or null.
  TCharacterE* GetMainCharacter() const { return GetLeader(); }
  // The player's live campaign state.
  TPlayerTower& GetTower() { return tower; }
  // The current view entity, else the default one, else null.
  TKZLocalEntity* GetViewEntity() const;
  void SetViewRanges(const float ranges[4]);
  // The range for an entity size class 0-3; -1.0 for any other class.
  float GetViewRange(int32_t sizeClass) const;
  // How far this player's view shows entities of every kind: the player
  // view whose owner is this player's client gets the radius for its four
  // regions. -1 when the player is not in a world or that view does not
  // exist on this station (another station's player).
  int32_t SetViewRadius(float radius);

  // Hand-overs from the world; counted so far (their effects are the
  // player's own).
  virtual void TakeOptions(TEObject* options) { ++optionsTaken; (void)options; }
  virtual void TakeStartRecord(const void* record) { ++startRecordsTaken; (void)record; }
  virtual int32_t Start() { ++starts; return 0; }
  void AddDebugNodeMark(const TKZNode& node, uint32_t colour) { debugNodeMarks.push_back({node, colour}); }

  TPlayerControl control;
  TERef clientControl;  // TKZClientControlObject: this player's slot in the world's list
  int32_t score = 0;
  TERef viewEntity;           // TKZLocalEntity: the current view entity
  TERef defaultViewEntity;    // TKZLocalEntity
  TREViewFrustum frustum{};
  float viewRanges[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint64_t physicsStepStamp = 0;
  int32_t optionsTaken = 0;
  int32_t startRecordsTaken = 0;
  int32_t starts = 0;
  struct NodeMark {
    TKZNode node;
    uint32_t colour;
  };
  std::vector<NodeMark> debugNodeMarks;
  TPlayerDebugDrawings debugDrawings;  // moved into the view at each refresh
  // A sound set for one player's screen at a point; the view takes it over
  // (the latest request wins until then).
  TPlayerPositionalSound pendingSound;
  void RequestPositionalSound(TEObject* set, int32_t playerId, const TEVector3& position);
  TPlayerTower tower;
  // What waits for the player's camera sequence to finish: {action number,
  // entity}; action 23 opens a tower object. Run and emptied when a camera
  // sequence completes.
  struct PendingAction {
    int32_t action = 0;
    TERef entity;  // TKZEntity
  };
  std::vector<PendingAction> pendingActions;
  void RunPendingActions();
  // The tower objects the avatar's presence activated, each once.
  std::vector<TERef> autoActivatedObjects;
  TAvatarData avatarData;  // restored when the avatar starts and after each respawn
  // The minions carried into this map, made again around the avatar when
  // it spawns (then emptied).
  TMinionDataList storedMinions;

  // ---- The player's own fields, in order ------------------------------------
  uint8_t avatarChanged = 0;
  TEString avatarKindName;     // "Vorthane"
  TEString avatarVariantName;  // "Vorthane"
  TPlayerTaskManager taskManager;
  TPlayerSurroundManager surroundManager;
  float renderProfileParameters[4] = {-1.0f, -1.0f, -1.0f, 1.0f};
  TPlayerSC scriptControl;
  // The player's own speech: announcements forced on this player.
  TSpeechManager speech;
  uint8_t formationDirty = 0;
  int32_t anchorMode = 0;  // 0 settled, 1 following
  TKZNode anchorNode;
  TEVector2 anchorDirection = {0.0f, 1.0f};
  TEVector3 anchorPosition = {0.0f, 0.0f, 0.0f};
  float anchorLead = 0.0f;
  float anchorSpeed = 0.0f;
  int32_t sweepAcceptanceMode = 0;
  uint8_t sweepActive = 0;
  int64_t lastOutOfMinionsMessage = 0;
  int32_t selectedColour = 0xFFFF;
  int32_t selectedKind = 0;
  TEntryPointLink defaultEntryPoint;  // "DefaultEntryPoint"
  TVorthaneGateLink multiplayerGate;  // "Multiplayer Vorthane Gate"
  TERef currentEntryPoint;            // TKZEntity
  int32_t constructionValue = -1;
  uint8_t viewByte = 1;
  uint8_t spawnFlags[3] = {0, 0, 0};
  int32_t minionBonus = 0;
  TPlayerTaskIconList taskIcons;
  // The player's resources (the flag item resource the guard task plants).
  TEObjectList resourceList;
  TERef gameFlagResource;  // the flag resource activation took from the game's items
  // Set whenever minion membership changes; the view picks it up.
  uint8_t minionStateChanged = 0;
  TKZWorld* statusListWorld = nullptr;  // the world whose status lists hold ours
  void SetMinionListRefresh() override { minionStateChanged = 1; }
  TCheatManagerE cheatManager;
  // The player's minimap: registered with the world's entities while the
  // player is active, bound to the map's minimaps.
  TMinimapManagerE minimapManager;
  TEString restoredMinimap;  // read with the player, selected once bound
  // Allow sweep, target locking, spawn flag, callback.
  uint8_t permissions[4] = {1, 1, 1, 1};
  uint64_t worldReportedValue = 0;
  MinionMarkerCycle markerCycle;
  float bottomGauge = 0.5f;
  int32_t bottomGaugeValue = -1;
  // 0 the sweep spawns by itself, 1 on the player's command.
  int32_t sweepSpawnMode = 0;
  // Camera profiles by their index in the game's profile list (-1 none):
  // the one scripts selected, an override that holds while it has
  // sources, and the one last sent to the image.
  int32_t selectedCameraProfile = -1;
  int32_t overrideCameraProfile = -1;
  int32_t cameraProfileOverrideSources = 0;
  int32_t appliedCameraProfile = -1;
  // The camera rail scripts put the camera on: the rail's and the target's
  // entity ids (-1 none) and the two numbers the camera reads.
  int32_t cameraRailId = -1;
  int32_t cameraRailTargetId = -1;
  float cameraRailNumbers[2] = {0.0f, 0.0f};
  int32_t matchColour = 0;
  int32_t ticksCounted = 0;
  TCharacterListE parkedMembers;
  int32_t alternativeMaximum = 0;
  TEIntList activatedGates;
  int32_t renderProfile = 1;
  struct Attacker {
    TERef entity;
    int64_t time = 0;
  };
  std::map<int32_t, Attacker> recentAttackers;  // by entity id
  int64_t lastAttackerRecord = 0;
  int64_t attackerRecordingPause = -1;  // not running
  // The follow formation the followers take their slots in, and the sweep
  // (PlayerRoster.cpp, PlayerSweepManager.cpp).
  TInverseWedgeFormation followFormation;
  TPlayerSweepManager sweepManager;
  // A minion started following: the followers take their slots again.
  void SortFollowers() override;

 private:
  uint8_t deactivating_ = 0;
};

// The process-wide match-won flag.
bool& MatchWon();

// The player entity and its parts; the game's class registration calls it.
void RegisterPlayerClasses();

// What characters and behaviours ask of their player (the look-at's camera
// direction, a player's avatar); installed at start-up.
void InstallPlayerCharacterServices();
// What the minions' follow and sweep behaviours ask of their player.
void InstallPlayerMinionCalls();
// What a machine asks of the player at its controls (PlayerPossession.cpp).
void InstallPlayerMachineCalls();
// The horizontal direction (x, 0, z) the group's camera looks along; false
// for a group that is no player, a camera its view has not reported, one
// looking straight up or down, and in a network game.
bool PlayerCameraDirection(TGroupE* group, TEVector3* out);
