// The player entity as far as the world uses it so far: the player's
// number, its main character, its view entities and frustum, the view ranges
// of the four entity size classes, its score, and the hand-overs the world
// makes to it (options, start record, start, physics step stamp, debug node
// marks); it owns the player's tower. While active it holds its slot in the
// world's client control objects, so the world hands the commands of the
// client with its number to its control.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Player/PlayerControl.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "render/Geometry/REGeometry.h"

class TPlayerE : public TGroupE {
  TE_CLASS_INFO(TPlayerE, TGroupE, 0x46001F)

 public:
  TPlayerE();
  // The client control object no longer points at the control.
  ~TPlayerE() override;

  // The group's activation; then the control takes the world and the
  // player's client control object (client id: the player's number) joins
  // the world's list.
  void Activate(TKZWorld* world) override;
  // The client control object leaves the world's list and the control lets
  // the world go; then the group's deactivation.
  void Deactivate() override;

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

  // The character the player owns first, or null.
  TCharacterE* GetMainCharacter() const { return mainCharacter.As<TCharacterE>(); }
  // The player's avatar: its main character, or null.
  TCharacterE* GetAvatar() const { return GetMainCharacter(); }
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
  TERef mainCharacter;        // TCharacterE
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
  TPlayerTower tower;
  TAvatarData avatarData;  // restored when the avatar starts and after each respawn
};

// The process-wide match-won flag.
bool& MatchWon();

void RegisterPlayerClasses();

// What characters and behaviours ask of their player (the look-at's camera
// direction, a player's avatar); installed at start-up.
void InstallPlayerCharacterServices();
// The horizontal direction (x, 0, z) the group's camera looks along; false
// for a group that is no player, a camera its view has not reported, one
// looking straight up or down, and in a network game.
bool PlayerCameraDirection(TGroupE* group, TEVector3* out);
