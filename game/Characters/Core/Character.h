// Characters: the live character and its resource, so far the least that
// the world's resource changes ask of them: a resource change that honours
// the request's keep-life, take-resists and keep-mana options, the
// recomputation of maximum life and resists, the maximum mana and the
// dismount step.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "game/Characters/Resources/AvatarLook.h"
#include "game/Characters/Core/CharacterActionControl.h"
#include "game/Characters/Core/CharacterAttachTrackers.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Core/CharacterCollider.h"
#include "game/Characters/Core/CharacterFootprint.h"
#include "game/Characters/Core/CharacterLife.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Core/CharacterMultimedia.h"
#include "game/Characters/Core/CharacterQueries.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Core/CharacterEffectList.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Settings/Records/PriorityCharacter.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZStatistics.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Core/CharacterLists.h"

struct TKZPickProbe;
struct TCDirectionMoveDescription;
struct TCDirectMoveDescription;
struct TCHopDescription;
struct TCSkidDescription;
struct TCPushBackDescription;
struct TCChargeMoveRequest;
struct TCEruptRequest;
struct TCSendRequest;
struct TCStepDescription;
struct TCFallRequest;
struct TCTumbleRequest;
struct TCGlobalSkillRequest;
struct TCLocation;
struct TKZMoveSearchRecord;
struct TCMoveRequest;
struct TCLaunchRecord;
struct TCStumbleDescription;
struct TCKnockBackRecord;
struct TCKnockBackImpulse;
struct TCThreatRecord;
struct TCMovementLink;
struct TCAnimationStart;
struct TCSuctionMotion;
struct TCGiveRequest;
struct TCTalkRequest;
class TKZAnimationLink;
class TKZGoalEdge;
struct TKZResourceChangeRequest;
class TCharacterE;
class TDismountBehaviorContext;
class TKZAnnouncementE;
class TREModelResource;

class TSideE;
class TAvatarData;
struct TMovementController;

struct TFormationPlacement;
class TTroopFormation;

// A named gathering of characters: an enemy squad, the player's minions, a
// set scripts address together. It gives its members a side, a leader, a
// shared memory of noticed entities (alerts), a count of what threatens
// them, and hostility that spreads when one is hurt or killed.
class TGroupE : public TKZEntity {
  TE_CLASS_INFO(TGroupE, TKZEntity, 0x460013)

 public:
  TGroupE() = default;

  // Saved after the entity's fields: 60 name, 61 side id (no default: 0
  // when absent), 62 leader id (-1), 63 on-damage and 64 on-death
  // hostility (0).
  void SerializeFields(TEStorageStream* stream) override;
  // "Name", "Side", "OnDamageHostile", "OnDeathHostile".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  TKZEntityMemberList* GetMemberList() override { return &members; }

  // How long the group keeps remembering an entity it has seen
  // (microseconds, -1 none), by entity id. Set replaces; if-more takes a
  // larger delay (or any where none is kept), if-less a smaller one.
  enum TForgetDelayMode : int32_t { kForgetDelaySet = 0, kForgetDelayIfMore = 1, kForgetDelayIfLess = 2 };
  void SetSharedVisionForgetDelay(int32_t entityId, int64_t delay, TForgetDelayMode mode) {
    auto found = sharedVisionForgetDelays.try_emplace(entityId, -1).first;
    const int64_t kept = found->second;
    if (mode == kForgetDelaySet || kept < 0 || (mode == kForgetDelayIfMore ? delay > kept : delay < kept))
      found->second = delay;
  }
  // -1 when none is kept.
  int64_t GetSharedVisionForgetDelay(int32_t entityId) const {
    const auto found = sharedVisionForgetDelays.find(entityId);
    return found == sharedVisionForgetDelays.end() ? -1 : found->second;
  }
  std::map<int32_t, int64_t> sharedVisionForgetDelays;

  // Takes the player number, binds the leader by id among the members (or
  // forgets the id), takes a set side's id and clears the alerts.
  void Activate(TKZWorld* world) override;
  // Leaves its side's group list; the alert and threat tables and the
  // leader are emptied, so nothing of this run outlives it.
  void Deactivate() override;
  // Entering the map binds the side of the side id and joins its groups;
  // leaving it forgets the side.
  void MarkSimulating(TKZWorld* world) override;
  void ClearSimulating() override;
  TSideE* GetSide() const;

  // ---- The group's own operations ----------------------------------------
  // Whether the entity showed hostility to the group (one of its hostility
  // links points at a member).
  bool HasHostile(const TKZEntity* entity) const { return IsThreat(entity); }
  // 1: a follow group (the player's followers); 0 otherwise.
  int32_t groupMode = 0;
  // Active and not dead (state flag 0x100000 clear).
  virtual bool IsValidMember(TCharacterE* member);
  // Removes every member IsValidMember rejects, last to first.
  virtual void PurgeMembers();
  // Keeps the side (null: none) and its id; while the group is active it
  // leaves the old side's group list and joins the new side's.
  virtual void SetSide(TSideE* newSide);
  // Appends the character (a second join lists it twice), makes this its
  // group, binds it as leader when it has the leader id and counts its
  // threats.
  virtual void AddMember(TCharacterE* member);
  // Removes the first entry of the character; a character that is not a
  // member changes nothing.
  virtual void RemoveMember(TCharacterE* member);
  // The member's place in the group's formation: -1 here (the player
  // answers from its wedge).
  virtual int32_t GetMemberPlacement(TCharacterE* member, TFormationPlacement* out) {
    (void)member;
    (void)out;
    return -1;
  }
  // A second per-member query; -1 everywhere.
  virtual int32_t GetMemberPlacementExtra(TCharacterE* member, TFormationPlacement* out) {
    (void)member;
    (void)out;
    return -1;
  }
  // The leader becomes the character; a character given also sets the
  // leader id (clearing keeps it).
  virtual void SetLeader(TCharacterE* member);
  // Every member adds the side to its personal hostile sides.
  void MakeMembersHostile(TSideE* hostileSide);
  // The tick's work: invalid members leave, then the alerts count down;
  // in an online match the state is then reported to the out-of-sync check.
  // The world runs it every tick for every group.
  void UpdateGroup(int64_t elapsed);
  // A checksum of the state every station must share: the members' ids in
  // order, the leader's, the side id, the alerts and the threat counts.
  int32_t GetSyncStateValue() const;
  // Exchanges the leader's entry with the entry at `index`; nothing when
  // the leader is no member.
  void MoveLeaderTo(int32_t index);
  TCharacterE* GetLeader() const;
  int32_t GetMemberCount() const { return members.members.GetCount(); }
  TCharacterE* GetMember(int32_t index) const;

  // ---- Alerts: the group's memory of noticed entities (microseconds) -----
  // Mode 0 stores the time, 1 keeps the smaller, 2 the larger; a negative
  // stored time (permanent) is replaced by either. A new entry starts at 0.
  void SetAlert(TKZEntity* entity, int64_t time, int32_t mode);
  void RaiseAlert(TKZEntity* entity, int64_t time) { SetAlert(entity, time, 2); }
  bool IsAlertedTo(const TKZEntity* entity) const;
  // Counts the times down; expired entries stay (not alerted) until the
  // sweep, five seconds after the first count while any is alerted, at
  // once when none is.
  void UpdateAlerts(int64_t elapsed);
  // ---- Threats: per entity, how many of its hostility links point at members
  void AddThreat(TKZEntity* entity);
  void RemoveThreat(TKZEntity* entity);
  bool IsThreat(const TKZEntity* entity) const;
  // Whether the group holds a target lock on the entity (a player whose
  // control has locked on it); plain groups lock nothing.
  virtual bool HoldsTargetLockOn(const TKZEntity* entity) const {
    (void)entity;
    return false;
  }
  // A member of the group's formation was knocked back by a charge; plain
  // groups have no formation.
  virtual void OnFormationChargeHit(TCharacterE* victim, TCharacterE* attacker) {
    (void)victim;
    (void)attacker;
  }
  // The state of the group's formation (2: broken); -1 for a group without
  // a formation.
  virtual int32_t GetFormationState() const;
  // The group's formation counts one more engaged member; false (nothing
  // counted) for a group without a formation.
  virtual bool CountFormationEngagement(TCharacterE* member);
  // The troop formation that drives the group, or null; the formation sets
  // it when it binds the group and clears it when it lets the group go.
  TTroopFormation* GetTroopFormation() const { return troopFormation; }
  void SetTroopFormation(TTroopFormation* formation) { troopFormation = formation; }
  // Whether a member's footprint is left out of the mover's path search
  // because both march in one of the group's formations (and neither runs a
  // formation behaviour that lets the other be blocked); plain groups have
  // no formation.
  virtual bool SharesFormationWith(TCharacterE* member, TCharacterE* mover) {
    (void)member;
    (void)mover;
    return false;
  }

  // A member's action event (kinds 2 ended, 3 succeeded, 1 fired; 4 a stop
  // request); a plain group does nothing with it.
  virtual void OnMemberEvent(TCharacterE* member, const TCActionEvent& event) {
    (void)member;
    (void)event;
  }

  // ---- What the avatar asks of its player (the player answers; a plain
  // group is no player and answers these defaults) ------------------------
  virtual bool IsPlayerGroup() const { return false; }
  // The player's avatar, or null.
  virtual TCharacterE* GetPlayerAvatar() { return nullptr; }
  // The player's corruption in percent, -100 to 100.
  virtual float GetCorruptionPercent() { return 0.0f; }
  // The player's banner id (0 or less: none), read under its record's lock.
  virtual int32_t GetBannerId() { return 0; }
  virtual int32_t GetGold() { return 0; }
  // The player clamps the gold by its own rules.
  virtual void SetGold(int32_t gold) { (void)gold; }
  virtual float GetPlayerMaxMana() { return 0.0f; }
  virtual void StoreHelmetKind(int32_t kind) { (void)kind; }
  // The avatar's maximum hit points from the player's record; false (out
  // untouched) for a plain group.
  virtual bool GetPlayerMaxHitPoints(float* out) {
    (void)out;
    return false;
  }
  // The player's minion list is to be refreshed (a minion's task holds
  // changed).
  virtual void SetMinionListRefresh() {}
  // The player orders its followers again (a minion started following).
  virtual void SortFollowers() {}
  // An attacker of the avatar for the player's attacker memory.
  virtual void RememberAttacker(TKZEntity* attacker) { (void)attacker; }
  // The entities the player's minions defend it against (its recent
  // attackers), appended in entity-id order; a plain group has none.
  virtual void GetDefendList(std::vector<TKZEntity*>* out) { (void)out; }
  virtual bool IsInDefendList(const TKZEntity* entity) {
    (void)entity;
    return false;
  }
  // Where the player wants this follower to go; false (out untouched) for
  // none.
  virtual bool GetFollowPoint(TCharacterE* follower, TEVector3* out) {
    (void)follower;
    (void)out;
    return false;
  }
  // The player's own node and position; false (out untouched) without one.
  virtual bool GetPlayerNode(TKZNode* node, TEVector3* position) {
    (void)node;
    (void)position;
    return false;
  }
  // A minion of the colour (index 0-3) was seen at the position at the world
  // time: the player's alert record of that colour takes them.
  virtual void RefreshColourAlert(int32_t colourIndex, const TEVector3& position, int64_t time) {
    (void)colourIndex;
    (void)position;
    (void)time;
  }
  // Chooses the respawn point and places the avatar there; negative on
  // failure.
  virtual int32_t PrepareRespawn(TCharacterE* avatar) {
    (void)avatar;
    return -1;
  }
  virtual void OnAvatarRespawned() {}
  // Counts the death (and, unless killed by another player, lowers the
  // score), then resets the player control.
  virtual void OnAvatarKilled(bool byAnotherPlayer) { (void)byAnotherPlayer; }
  // The player killed another player's avatar.
  virtual void CountAvatarKill() {}
  // The player's stored avatar data, or null.
  virtual TAvatarData* GetAvatarData() { return nullptr; }
  // The player's index among the match's players; -1 for none.
  virtual int32_t GetPlayerIndex() const { return -1; }
  virtual bool IsAvatarSkillEnabled(const char* name, int32_t level) {
    (void)name;
    (void)level;
    return false;
  }
  // The player's spell state is running and the spell id (below 1: any)
  // matches its current spell.
  virtual bool IsCastingSpell(int32_t spellId) {
    (void)spellId;
    return false;
  }

  // Alert and threat entries in entity-id order: the tick walks them the
  // same on every station.
  struct AlertEntry {
    TERef entity;
    int64_t time = 0;
  };
  struct ThreatEntry {
    TERef entity;
    int32_t count = 0;
  };
  static constexpr int64_t kAlertSweepTime = 5000000;

  int32_t groupId = -1;
  std::vector<AlertEntry> alerts;
  int64_t alertSweep = -1;  // -1 idle
  std::vector<ThreatEntry> threats;
  // 1-4 for a player whose alias is "PLAYER1"-"PLAYER4", else 0.
  int32_t playerNumber = 0;
  TEString name;
  TERef side;  // TSideE
  int32_t sideId = -1;
  TERef leader;  // TCharacterE, or none
  int32_t leaderId = -1;
  TKZEntityMemberList members{this};  // in joining order; a character may stand twice
  // How far hostility spreads when a member is hurt or killed (the largest of
  // the member's, the group's and the side's counts): 1 the member, 2 the
  // group, 3 the side.
  int32_t onDamageHostile = 0;
  int32_t onDeathHostile = 0;
  TTroopFormation* troopFormation = nullptr;  // not counted
};

// What a rider keeps while mounted: its resource from before mounting.
class TCDismountContext : public TEObject {
  TE_CLASS_INFO(TCDismountContext, TEObject, 0x464128)

 public:
  TCDismountContext() = default;

  TERef resource;  // TCharacterR
};

// Image command 8206: fade the observer opacities to the three values.
struct TObserverFadeRecord {
  uint8_t force = 1;
  int64_t duration = 0;  // microseconds
  float delay = 0.0f;
  float friendly = 0.0f;
  float neutral = 0.0f;
  float hostile = 0.0f;
};
// Image command 8292: the observer opacities at once.
struct TObserverAlphaRecord {
  float friendly = 0.0f;
  float neutral = 0.0f;
  float hostile = 0.0f;
};

// A move that a level script asks of a character; the scripted-movement
// behaviour reads it.
struct TCScriptedMoveRequest {
  TERef target;  // TKZEntity
  int32_t movementKind = 2;
  float firstParameter = 2.0f;
  int64_t secondParameter = 500000;
  int32_t thirdParameter = 5;
  uint8_t flags[3] = {0, 0, 0};
  int32_t fourthParameter = 0;
};

// The combo state that a character's consecutive strikes share: each strike
// copies it at its start and writes it back at its stop.
struct TStrikeSequence {
  int32_t lastKind = 0;
  int32_t lastTargetId = -1;
  int32_t comboStep = 0;  // 0, 1 or 2
  int32_t spare = 0;
  int64_t lastStopTime = 0;
  TEObject* pose = nullptr;  // the last "End Pose"; null any, 1 only strikes without a start pose
  uint8_t frontStrikeUsed = 0;
};

class TCharacterE : public TPriorityCharacterE {
  TE_CLASS_INFO(TCharacterE, TLocalEntity, 0x464016)

 public:
  // Hostility answers.
  static constexpr uint8_t kNeutral = 0;
  static constexpr uint8_t kFriendly = 1;
  static constexpr uint8_t kHostile = 2;

  // stateFlags bits.
  static constexpr uint32_t kStateDead = 0x1;
  static constexpr uint32_t kStateActive = 0x4;
  static constexpr uint32_t kStateAvoidHazards = 0x100;
  // May be bullied (a level script's switch): a hostile living character
  // then offers the bully task in place of the attack.
  static constexpr uint32_t kStateBullyable = 0x200;
  static constexpr uint32_t kStateNoAttachPoint = 0x1000;
  static constexpr uint32_t kStateAttached = 0x4000;
  static constexpr uint32_t kStatePlaceOnValidNode = 0x40000;
  static constexpr uint32_t kStateInPlay = 0x200000;
  static constexpr uint32_t kStateInitial = 0x8000000;
  static constexpr uint32_t kStateNodeCheck = 0x10000000;

  // Messages the character handles besides its life tracker's.
  static constexpr int32_t kMessageTurn = 0x50005;  // word 0: the angle (radians, a float's bits)
  static constexpr int32_t kMessageResetRotation = 0x50007;
  static constexpr int32_t kMessageRefreshFootprint = 0x50008;
  static constexpr int32_t kMessageRequestNodeCheck = 0x5000e;
  static constexpr int32_t kMessageDeathEvent = 0x7000e;  // not forwarded to the life tracker
  static constexpr int32_t kMessageManaDrain = 0x7001b;   // word 0: the TDamageRecord, or null

  // Contact radius limits: bosses allowed a large one, everyone else.
  static constexpr float kBossContactRadiusLimit = 100.0f;
  static constexpr float kContactRadiusLimit = 50.0f;

  TCharacterE();
  ~TCharacterE() override;

  // The local entity's fields, then 40 scaleSeed (the bool's one-byte form,
  // the whole byte kept, left out at 0), 41 name, 42 groupId, 46
  // appearanceId, 47 the default behaviour mode, 48 the life tracker, 49
  // the announcements, 53 the items, 54 and 55 the attach trackers, 56
  // the script control, 57 contactRadius (-1.0), 58 onDamageHostile (0), 59 onDeathHostile (0), 60
  // the way-points, 61 waterReflect (0), 62 contactRadiusOnHit (-1.0), 63
  // walkAway (1), 64 the announcement sets, 65 disableShadow (0), 66
  // highBiasShadow (0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The local entity's part first; an inactive character stops there. Then
  // the character's own codes, and every message but the death event goes on
  // to the life tracker unless the world is still activating.
  void Notify(TENotifyMessage* message) override;
  // Scale from the seed, the entity's activation, an update group of the
  // world's emptier half, and the character's own state reset.
  void Activate(TKZWorld* world) override;
  // Leaves the update group (its count drops once), the world and the
  // character's per-activation state.
  void Deactivate() override;
  void RequestNodeCheck() { stateFlags |= kStateNodeCheck; }
  TEObject* GetScriptControl() override { return scriptControl.Get(); }
  // Puts the character on the nearest node within 1.0 of its position where
  // it may stand and clears the placement flag; -1 (nothing changed) when
  // none is found or without a world.
  int32_t PlaceOnValidNode(TKZWorld* world);
  TCharacterESC* GetCharacterScriptControl() const { return scriptControl.As<TCharacterESC>(); }
  // Suspension: no longer active (0x4 clear) while suspended; resuming sets
  // it again unless the character is held.
  void MarkSuspended() override;
  void ClearSuspended() override;
  // Simulation start joins the group of groupId; the stop leaves it and
  // keeps groupId.
  void StartSimulation(TKZWorld* world) override;
  void StopSimulation() override;
  // `group` while it is the entity of groupId, else that entity from the
  // manager's table; null for -1.
  TGroupE* GetGroup();
  // Moves the character from its group to the group of groupId (nothing
  // for -1 or when it is already there).
  void JoinGroupById();

  // (A + R) x (1 - s) + (B + S) x s with s = scaleSeed / 255: A and B the
  // appearance's scale modifiers (0 without an appearance), R and S the
  // resource's "Scale Min" and "Scale Max" (1.0 without a resource).
  float ComputeScale() const;
  // The scale override while one is on (an interaction's blend), else the
  // character's own scale.
  float GetScale() override { return scaleOverride >= 0.0f ? scaleOverride : scale; }
  // The editor's clamp: at most 100 for a boss with a large contact radius,
  // else at most 50; a negative value is stored as -1.0.
  void SetContactRadius(float value);
  void SetContactRadiusOnHit(float value);
  // A drain: the amount, at most the current mana, is taken; answers what
  // was spent.
  float DrainMana(float amount);
  // The number of active characters in the world's update group (1 or 2).
  static int32_t GetUpdateGroupCount(const TKZWorld* world, int32_t group);
  // Gives back the character's update-group count (none when it holds none).
  void LeaveUpdateGroup();

  bool IsCharacter() override { return true; }
  TLifeTrackerE* GetLifeTracker() override { return &lifeTracker; }
  // The tracker of the entities aiming at the character (while simulating).
  THostilityTrackerE* GetHostilityTracker() override { return hostilityTracker.As<THostilityTrackerE>(); }
  // Dead when marked so or without life left.
  virtual bool IsDead();
  // Not IsDead, through the virtual operation.
  bool IsAlive() { return !IsDead(); }
  bool IsUnnoticed() const { return (stateFlags & 0x400000u) != 0; }
  // Movement abilities from the resource (none without one): jumps when
  // "Jump Ability" is not 0, long jumps when it is 2 or stateFlags
  // 0x20000000 allows them, tunnels when the resource holds a tunnel action,
  // walls by "Moves On Walls".
  static constexpr uint32_t kStateLongJumps = 0x20000000;
  bool CanJump() override;
  bool CanLongJump() override;
  bool CanMoveOnWalls() override;
  bool CanTunnel() const;
  int32_t GetAppearanceId() const { return appearanceId; }
  // The resource's "Touch Range(m)" times the character's scale; 0 without
  // a character resource.
  float GetTouchRange();
  // A new TCharacterV.
  void CreateView(TERef& out) override;
  // The relation towards the other (CharacterHostility.cpp): hostile to the
  // root's attack target and whenever either has no side; between sides
  // what this side stores (unlisted: hostile); then personal hostility.
  virtual uint8_t GetHostility(TKZEntity* other);
  // Not for the asker itself, paused, dead, untargetable or (unless the
  // query ignores immunity) fully resisting; a character's query about
  // another than its attack target also needs the relation allowed.
  bool CanBeTargetedBy(const DamageQuery* query) override;
  // The side of the group of the root of the leader chain, or null.
  TSideE* GetSide();
  // The root of the leader chain (the character itself without a leader).
  TCharacterE* GetTopParent();
  // Personal hostility: the side joins the list unless a side of its id is
  // listed; forgetting drops every entry of the id and, from hostile to
  // friendly, a current target of that side.
  void AddHostileSide(TKZEntity* hostileSide) override;
  void ForgetHostileSide(int32_t hostileSideId, uint8_t oldCode, uint8_t newCode) override;
  bool IsHostileSide(int32_t hostileSideId) const;
  // The reachable spots around the entity for a walk to within reach of it
  // (its approach nodes as the character's walks ask them); -1 when none.
  int32_t PlanMoveToReach(TKZEntity* target, TKZMoveTargetList* out);

  // ---- Targeting, hostility, damage, death and strikes ---------------------------
  // (CharacterHostility.cpp, CharacterDamage.cpp, CharacterStrikes.cpp)
  static constexpr uint32_t kStateControlled = 0x80;
  static constexpr uint32_t kStateNotTargetable = 0x10000;
  static constexpr uint32_t kStateFalling = 0x20000;
  static constexpr uint32_t kStateDeathFade = 0x100000;
  static constexpr uint32_t kStateGibbed = 0x1000000;
  static constexpr int64_t kHitReactionInterval = 1500000;
  static constexpr int32_t kImageEventDamageFeedback = 0x2002;
  static constexpr int32_t kMultimediaExplode = 13;
  static constexpr int32_t kMultimediaImpact = 40;
  static constexpr int32_t kMultimediaGib = 42;
  static constexpr int32_t kScriptEventBurning = 23;
  static constexpr int32_t kScriptEventBurningEnded = 24;
  // Queries.
  bool CanTarget(TLocalEntity* target, bool ignoreImmunity);
  // Appends the entities of the world's grid inside the sphere that the
  // character may target (flags[0] friendly allowed, flags[1] ignore
  // immunity); 0.
  static int32_t CollectTargetableCharacters(const TEVector3& centre, TCharacterE* character, float radius,
                                             TKZEntityList* list, const uint8_t flags[2]);
  bool IsHostileNearby();
  // Behaviour, waiting movement state, group, listeners, then the partner
  // operations for events 2 and 3 (their answer is the result).
  int32_t BroadcastCharacterEvent(const TCCharacterEvent& event);
  void AddInteractionListener(TCCharacterEventCallback callback, void* user);
  float GetWeaponRange();
  float GetStrikeReach();
  float GetRangeReach(const TCRangeRecord* range);
  // +infinity and -1 when the location names no active entity.
  int32_t DistanceToLocation(const TMoveTarget& location, float* out);
  bool IsInStrikeRange(const TMoveTarget& location, float* outDistance, float extra);
  // A unit vector toward the location; -1 unless it has unit length.
  int32_t DirectionToLocation(const TMoveTarget& location, TEVector3* out);
  // The nearest point of the collider's capsule (mode 0, standing on the
  // character's position, scaled) and its signed distance (negative
  // inside); -1 for the other collider modes.
  int32_t GetClosestPoint(const TEVector3& point, TEVector3* out, float* distance) override;
  int32_t GetBonePosition(int32_t slot, TEVector3* out) override;
  // To bone-table slot 20; to the position while the table has 20 slots or
  // fewer.
  float DistanceTo(const TEVector3& point) override;
  bool GetLockoutSideGroup(int32_t* out) override;
  int32_t GetCombatState() override { return stance; }
  // The facing follows every change of the transform.
  void OnTransformChanged() override;
  // The footprint places itself again when it is wanted and marked.
  virtual void LeaveFootprint();
  // The footprint step of a player's own character: when its cells were due
  // for placing again, every entity standing on a node of the old or new
  // cells is told (the message, sender the character) once new nodes were
  // covered; otherwise the plain step.
  void LeaveFootprintTellingNodes(int32_t message);
  // Damage and death.
  // The life tracker's damaged (0x7000d, its record in word 0) and died
  // (0x70014) messages reach OnDamaged with the hurt reactions and
  // DieFromDamage; false for other codes.
  bool HandleDamageMessage(TENotifyMessage* message);
  virtual void OnDamaged(const TCHitRecord& record);
  virtual void PlayHitReaction();
  virtual void TriggerHurtReactions(const TCHitRecord& record, float healthBefore);
  virtual void DieFromDamage(TKZEntity* killer, const TCHitRecord* record, const TCHitRecord* extra);
  virtual void Die(TKZEntity* killer, int32_t deathKind, bool gibbed, bool extraFlag, const TCHitRecord* record);
  void GibDie(TKZEntity* killer, int32_t deathKind, const TCHitRecord* record);
  virtual bool IsNotMountedOrKnockedBack();
  virtual int32_t Resurrect(TKZEntity* source, const TKZNode& node, float fraction);
  virtual void ResetStats();
  void KillOnRemove(TKZEntity* killer);
  void Kill();
  static void KillCharacter(TKZEntity* killer, TCharacterE* victim);
  void KillWithoutKiller();
  // Killed through the life tracker when in the world, alive and not
  // protected by its state flag 0x100000.
  void KillUnlessProtected();
  bool IsUsableCorpse();
  void StartDeathFade(int64_t duration);
  float GetDeathFadeProgress() const;
  void Heal(TKZEntity* source, float amount);
  // Sets a damage effect of a notification up (endless, one tick a second,
  // the sender as source, the amount as damage) and adds it.
  void ApplyStatusEffect(TCEffect* effect, TKZEntity* source, float damage);
  void AnnounceBurning();
  void AnnounceBurningEnded();
  bool IsBurning() const;
  int32_t SpendMana(float cost);
  // The live skills made again from the resource's skill list (bound
  // when the manager has an owner); nothing without a resource.
  void RebuildOwnSkills();
  // The current mana; SetMana keeps it between 0 and the maximum.
  float GetMana() const { return mana; }
  void SetMana(float value);
  void AddMana(float amount);
  void RegenerateMana(float seconds);
  bool IsInWorld() const { return (flags & kFlagActive) && !(flags & kFlagLeaving); }
  // Strikes.
  int32_t Strike(const TStrikeRequest& request, const float* eventTime);
  int32_t AttackTarget(const TMoveTarget& target, const float direction[2], const float* eventTime,
                       uint32_t callerValue);
  int32_t StartGrasp(const TMoveTarget& target, uint8_t flag, TCActionR* graspResource, int32_t value);
  void ComputeStrikeDamage(TDamageValues* damage);
  // Queues a turn toward the request's direction (QueueAction priority 1,
  // flags 9); the turn action's queue answer.
  int32_t QueueTurnAction(const TCStrikeTurnRequest& request);
  static bool TestSkillRange(const TMoveTarget& target, TCharacterE* character, const TCAttackRangeQuery* query,
                             TCSkillRangeResult* out);
  static int32_t BuildRangeBand(TCRangeBand* band, TCharacterE* character, const TMoveTarget* target,
                                const TCAttackRangeQuery* query);
  static bool IsTargetInBand(const TMoveTarget& target, TCBandHit* out, TCharacterE* character,
                             const TCRangeBand& band);
  static int32_t GetRangeOrigin(TCharacterE* character, const TKZMoveDestination* target, TCRangeOrigin* out,
                                bool fromStanding);
  // The equipped weapon's damage; false without a weapon (the items'
  // operation).
  virtual bool GetWeaponDamage(TDamageValues* out) {
    (void)out;
    return false;
  }
  virtual float GetExtraReach(const TKZMoveDestination* target) {
    (void)target;
    return 0.0f;
  }
  // ---- Home, facing and locations (CharacterHostility.cpp) ----
  // The home location, filled from the character's layer position and node
  // the first time it is asked while it names neither a living entity nor a
  // position.
  const TMoveTarget& GetHomePosition();
  // homeMode 1: the home location's world position; else, and when that
  // does not resolve, the character's position.
  TEVector3 GetStandingPosition();
  // Turns the layer rotation about the vertical axis to face (x, z) in the
  // layer frame, unless that is the facing already.
  void SetFacingDirection(float x, float z);
  // The nearest point to the character's position of the active entity the
  // location names; +infinity and -1 otherwise.
  int32_t NearestPointOfLocation(const TMoveTarget& location, TEVector3* out);
  TMoveTarget homeLocation;
  int32_t homeMode = 0;  // 1: the home is the standing position
  // ---- Approaches, surround ring and bounds (CharacterApproach.cpp) ----
  // The nodes within (steps + extra rings + 1) of the character's footprint
  // (its own node when the footprint covers none) as targets of `out`, each
  // with the request's weight. The extra rings are the footprint's enemy or
  // friendly rings plus the running behaviour's addition, by the relation to
  // an asking character; 0 for other askers. -1 when no target results.
  int32_t CollectApproachNodes(const TApproachRequest& request, TKZMoveTargetList* out) override;
  // The search configured for the character, then the approach targets of
  // the entity the location names, when that entity is in the world, with
  // the location's position as goal and weight 1. With `recordStart` the
  // first target's node becomes the search's origin. The entity's answer;
  // -1 without an entity.
  int32_t BuildApproachTargets(const TMoveTarget& location, TKZMoveSearchRecord* search, bool recordStart = false);
  // Whether the world's move finder reaches one of the location's approach
  // targets from the character's node with its move node radius and masks.
  bool HasPathTo(const TMoveTarget& location, int32_t value);
  // The surround ring: the task settings' "Surround Slots", else slots by
  // the footprint's size and the minion settings' "Surround Slot Spacing";
  // the "Surround Queue Radius", else the strike reach + 1. 0.
  int32_t GetApproachInfo(TSurroundSettings* out);
  int32_t GetSurroundSettings(TSurroundSettings* out) override { return GetApproachInfo(out); }
  // The running behaviour's ring addition for enemies or friends (its
  // resource's "Footprint Mod"); 0 without one.
  int32_t GetBehaviorFootprintAddition(bool enemies) const;
  // The collider's and the model's spheres enclosed (radius 0.1 at the
  // position without either), with the shield effect's sphere; becomes the
  // entity's bounding sphere.
  void UpdateBoundingSphere() override;
  TRESphere shieldBoundingSphere = {{0.0f, 0.0f, 0.0f}, 0.0f};  // the shield's sphere at the last update
  uint8_t shieldBoundingSphereHit = 0;
  float boundingScale = 0.0f;
  // Explosions (CharacterDamage.cpp): the world's area damage, installed by
  // the game's world (none: no area damage is dealt).
  using AreaDamageDealer = int32_t (*)(TKZWorld* world, const TRESphere* sphere, TDamageEvent* event);
  static void SetAreaDamageDealer(AreaDamageDealer dealer);
  // The installed dealer's answer for the event inside the sphere; 0 without one.
  static int32_t DealAreaDamage(TKZWorld* world, const TRESphere& sphere, TDamageEvent* event);
  // For a character in the world and not leaving it: multimedia event 13,
  // the life tracker's kill (by the source entity when `hasKiller`), then
  // the world's area damage of the event inside the sphere. The victims, or
  // -1 when the character is not in the world.
  int32_t Explode(const TRESphere& sphere, TDamageEvent* event, TKZEntity* source, bool hasKiller);
  // Explode with the event's source as killer, gibbed when asked; the
  // same answers.
  int32_t SelfDestruct(const TRESphere& sphere, TDamageEvent* event, bool gibbed);
  // While the resource's "Impact Multimedia" plays, raises on it the other
  // entity's "Impact Material Type" (0 for an entity without one): its
  // items of that trigger value or 0 fire. -1 when it does not play.
  int32_t PlayImpactMultimedia(TKZEntity* other);
  // The bolt skill of the appearance's minion level, else the last level-0
  // one; without an appearance only a level-0 one.
  TCSkill* FindAppearanceSkill();
  // What the damage steps reach of later subsystems; least forms here.
  // The active behaviour's answers: whether one runs, its event handler
  // and whether it refuses interruption.
  virtual bool HasActiveBehavior() { return behaviorManager.GetRunning() != nullptr; }
  // For the out-of-sync check: the class id of the running behaviour, -1
  // without one.
  int32_t GetSyncStateValue() override;
  virtual void SendBehaviorEvent(const TCCharacterEvent& event) { (void)event; }
  virtual bool BehaviorRefusesInterruption();
  // Queues a behaviour the damage steps make (the death behaviour with
  // priority -1, the stumble) on the behaviour manager's queue.
  virtual int32_t QueueCombatBehavior(TEObject* behavior, int32_t priority);
  // Starts a multimedia event of the resource's "Multimedia" (at a point
  // when given).
  void TriggerMultimediaEvent(int32_t eventId, const TEVector3* at);

  // A knock-back behaviour running with its own answer, queued or stacked,
  // or a current action that counts as one (a plummet lying stunned)
  // (CharacterKnockBack.cpp).
  bool IsKnockedBack() const;

  uint32_t GetResourceClassId() override { return TCharacterR::kClassId; }
  // Every tick: a character that did not schedule its next update itself
  // stays scheduled for the next one.
  int64_t GetUpdateInterval() override { return 1; }
  // The entity's change (a failure is answered unchanged), then life and
  // defences recomputed and the request's options applied in the order
  // take-resists, keep-life, keep-mana.
  HRESULT ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                         TKZEntityResource* newResource) override;

  // The dismounting routine (Mounting.cpp): back to the resource kept in
  // mountContext with a "Dismounting" request that sets all three options,
  // the mount released and the follow-up behaviour started; -1 (nothing
  // changed) without mountContext.
  int32_t PerformDismount(TKZWorld* world);

  TCharacterR* GetCharacterResource() const;
  TCharacterMixer* GetMixer() { return &mixer; }
  // The turn action the mixer takes its turn animations from: the first
  // "Turn(Old)" action of type 0 in the resource's actions; null without.
  const TCTurnOldAR* FindTurnAction() const;
  // The turn action turning the same way as `angle` (radians) whose angle
  // is closest to it, the first of equals; turns of |angle| 0.00001 or
  // less are skipped. Null for none.
  TCTurnAR* FindTurnActionForAngle(float angle);
  // Plays the turn action for `angle` on mixer track 1 at the speed that
  // turns through `angle` (its ratio to the animation's angle, clamped to
  // half and twice): 0. When that plays for at most two ticks, or there is
  // no turn for it, the character faces its desired direction at once
  // (none: -1) and answers -1.
  int32_t StartTurnAnimation(float angle);
  // Ends the held turn-animation track.
  void ReleaseTurnAnimationTrack();
  // Whether a remaining turn of `angle` (radians) counts as done: below
  // 0.5 rad along a path, below 0.02 rad without one.
  static bool IsTurnDone(float angle, bool hasPath);
  // Whether the animated turn starts its animation again: no track held, a
  // track without rotation, or a ratio (remaining angle over the
  // animation's) outside half to twice the stored one while the angle is
  // at least pi/4 or the turn timer ran out.
  static bool TurnNeedsRestart(bool held, float rotation, float storedRatio, float angle, float timer);
  // One tick (seconds) of the animated turn toward the motion's heading:
  // done, the character faces it and the turn state clears (true); else
  // the turn animation is (re)started or carried on and the facing turns
  // by its share of the step (false). With no turn animation to play, the
  // heading is faced at once (true).
  bool AnimatedTurnStep(float seconds, bool hasPath);
  // The pose update: with force a pose the mixer holds pending is evaluated
  // now with the tick it recorded. Then the pose action that fits the weapon
  // kind and the state (condition bit 0 without enemy contact, 1 with; bit
  // 2 floating, 3 not) is found; when it differs (or with force) the old
  // pose's multimedia stops, the new one's plays and its animation starts on
  // the base track unless that track plays it already.
  virtual void UpdatePose(bool force);
  // The kind the weapon in the weapon slot's resource reports; 0 without a
  // weapon (CharacterItems.cpp).
  virtual int32_t GetWeaponKind();
  // The "Type" the armour in the armour slot reports (forge armour; 0 for
  // other armour or none): the armour kind the resource's models are chosen
  // by (CharacterItems.cpp).
  virtual int32_t GetArmorKind();
  // What the pose query reads: the float state's floating flag (false
  // without a float state).
  virtual bool IsFloating();

  // ---- Per-tick step (CharacterUpdate.cpp) --------------------------------------
  // The character's step in a fixed order: own clock, behaviour step due,
  // movement, the local entity's step, effects, regeneration, behaviours,
  // motion, actions, visibility, the pose (evaluated every tick, seen or
  // not), attached things (placed every tick), multimedia, timers, velocity
  // estimate and the mount transitions last.
  void Update(int64_t time, int64_t elapsed) override;
  // Told the number (1 to 45) of each step of Update as the step begins,
  // conditional steps included, so the order can be followed from outside.
  // Update tests the pointer once per call; without a listener it runs a
  // copy of its steps that has no calls to tell.
  class UpdateStepListener {
   public:
    virtual ~UpdateStepListener() = default;
    virtual void OnUpdateStep(int32_t step) = 0;
  };
  UpdateStepListener* updateStepListener = nullptr;
  // Placed, viewed and updated every tick from its entry on.
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceView | kPresenceScheduled; }
  // 1 while timeScaleLock is above 0, else timeScaleMixer's mean clamped to
  // 0..1 (1 without values).
  float GetTimeFactor() const;
  // The node check: a still-valid node ends the check and any stacked
  // fall; a vanished one is dropped (movement idle, an interrupt queued,
  // the motion reset); without a node the character starts falling.
  void ValidateStandingNode();
  // Places everything attached to the character once per localTime value.
  void UpdateAttachedTransforms();
  // Stores the stance and raises 15 (0), 16 (1) or 14 (2), then checks
  // the pose again; nothing when it is the stance already.
  void SetStance(int32_t value);
  // The pose is chosen again once the world time passes poseRefreshTime:
  // every update when it is armed (not negative); after a start, when a
  // base track plays, the negative mark becomes positive first, and without
  // a base track the pose is chosen at once.
  virtual void RefreshPoseIfDue();
  void RefreshPoseAfterStart();
  // The current pose's multimedia handed to the multimedia component again:
  // its timed items, and the base track's position over its length when the
  // mixer plays one.
  virtual void ReapplyPoseMultimedia();
  // "OnEvent" of the script control, then the resource's "Global OnEvent
  // Script" through the world's script manager; nothing while the
  // character is not in the world.
  void FireScriptEvent(int32_t eventId, TKZEntity* data);
  // The update's later steps (CharacterUpdateSteps.cpp). The equipped
  // items onto their bones (weapon 2, helmet 4, shield 3; the carried
  // object onto 5 with a flag's carrying offset, else onto 2), each at the
  // bone's pose placed by the character; an item whose bone is absent stays.
  virtual void PlaceItemsOnBones();
  // The hostility toward the world's first player's character, kept for
  // the view (which is queued when it changed); installed by the game's
  // world, which holds the players (none: left alone).
  using FirstPlayerCharacterLookup = TCharacterE* (*)(TKZWorld* world);
  static void SetFirstPlayerCharacterLookup(FirstPlayerCharacterLookup lookup);
  virtual void UpdateHostilityToPlayer();
  // "Normal Death Effect": started at state 0; Start sets state 1, Advance
  // 2; Stop stops it and returns to 0. The update keeps its progress at
  // 1/100 (state 1) or 50/100 (state 2), and the "Being Resurrected
  // Effect" at 1/100 while it runs.
  void StartDeathEffect();
  void AdvanceDeathEffect();
  void StopDeathEffect();
  virtual void UpdateDeathEffectProgress();
  void UpdateResurrectEffectProgress();
  // Makes the death set-up when there is none and fills it; -1 without one.
  int32_t PrepareDeathSetup(int32_t deathKind, bool gibbed, bool extraFlag, TKZEntity* killer);
  // A dead, not fading body with none of the death, pre-dismount and
  // dismount behaviours gets a death behaviour queued {-1, -1}.
  virtual void EnsureDeathBehavior();
  // The collider has animated parts, or the shield sphere or the scale
  // moved since the bounding sphere was made.
  virtual bool IsBoundsStale();
  // The mixer's root motion moved through walkable nodes (step 23).
  virtual void ApplyMixerRootMotion();
  // With a damage-capsule skill, alive, in a world that deals damage: the
  // cooldown runs down by the seconds and, once at 0, every entity the
  // capsule overlaps and the character may target is struck (0x70009);
  // the cooldown starts again at the skill's interval (DamageCapsule.cpp).
  virtual void UpdateDamageCapsule(float seconds);
  float damageCapsuleCooldown = 0.0f;
  // Extends a reservation only: a later end keeps or replaces the holder.
  void Reserve(TKZEntity* holder, float seconds);
  bool IsReservedFor(const TKZEntity* entity) const;
  void ResetVelocityEstimate();
  void UpdateVelocityEstimate(int64_t now);
  void UpdateParentPositionMemory(int64_t now);
  // The safe position's time runs down by the elapsed seconds unless the
  // smart-avoid behaviour holds it; with nothing left it is released.
  void CountDownSafePosition(int64_t elapsed);
  // Remembers the entity for at least the time (never shortened).
  void RememberEntity(TKZEntity* entity, float seconds);
  // True for null, else whether the entity is remembered.
  bool IsEntityRemembered(const TKZEntity* entity) const;
  bool IsBoltHoldActive() const { return boltHoldTime > 0; }
  static constexpr int32_t kCommandObserverFade = 8206;
  static constexpr int32_t kCommandObserverAlpha = 8292;
  // The fade record: a negative duration is sent as 0; neutral or hostile
  // -1.0 stand for the friendly value.
  static TObserverFadeRecord MakeObserverFade(float seconds, float friendly, float neutral, float hostile);
  // Posts 8206 with the record; -1 (nothing posted) without a view unless
  // the presence flags' low bits say 2.
  int32_t FadeImageOpacity(float seconds, float friendly, float neutral, float hostile);
  // Posts 8292 with three zeros.
  int32_t HideFromObservers();
  // ---- Actions --------------------------------------------------------------------
  // An action event in order: the listener, the state waiting for the
  // sequence number, the controlling player, the callbacks, then the ended
  // (kind 2) or succeeded (kind 3) operation.
  void OnActionEvent(const TCActionEvent& event);
  // QueueAction with priority 1.
  int32_t QueueActionDefault(TActionEntity* action, uint8_t flags) {
    return actionControl.QueueAction(action, 1, flags);
  }
  // The last queued interrupt's number when the queue ends with one; else a
  // new interrupt queued with priority 2 and flags 0x05. -1 when no maker of
  // interrupts is installed.
  int32_t QueueInterruptAction();
  // An interrupt with priority 1 and flag 0x01, queued only while the
  // current action is one of the movements (a path move, an old-style turn,
  // a turn or a step); else -1.
  int32_t InterruptMovement();
  // What makes the interrupt action (installed with the action classes).
  static void SetInterruptActionCreator(TECreatorFn creator);
  TEObject* GetMultimedia() override { return &multimedia; }
  // The first of: the given selection, the active behaviour's selection,
  // the current behaviour mode's (unless it is the given one), the
  // resource's default set, that yields an action for the query; or null.
  TCActionR* FindActionResource(const TCActionSelection* selection, const TCActionQuery& query);
  // The selections of the running behaviour's resource and of the behaviour
  // manager's current mode; none without them.
  virtual const TCActionSelection* GetBehaviorSelection();
  virtual const TCActionSelection* GetBehaviorModeSelection();
  // Called with every action event.
  using ActionCallback = void (*)(void* context, TCharacterE* character, const TCActionEvent& event);
  void AddActionCallback(ActionCallback callback, void* context);
  void RemoveActionCallback(ActionCallback callback, void* context);

  // ---- Queries --------------------------------------------------------------------
  // Positive infinity unless the resource moves in deep water; then the
  // world's water level plus the resource's float height offset.
  float GetFloatHeight();
  // 0 with stateFlags 0x400, else the resource's move node radius (0
  // without a resource).
  int32_t GetMoveNodeRadius() const;
  // The same with the character's resource (GetCharacterResource) given.
  int32_t GetMoveNodeRadius(const TCharacterR* own) const;
  // Posture 0 or 5.
  bool IsUpright() const { return posture == 0 || posture == 5; }

  // ---- Action starters and state animations (CharacterStarters.cpp,
  // CharacterAnimations.cpp) --------------------------------------------------------
  // Each starter makes the action (directly, or from a resource of the
  // character's), fills it from the caller's record, queues it with its
  // (priority, flags) pair and drops its own reference: the queue's number,
  // or negative with nothing queued.
  int32_t StartDirectionMove(const TCDirectionMoveDescription& description);  // (1, 9)
  int32_t StartSmartMove(const TCSmartMoveRequest& request);                   // (1, 9)
  int32_t StartDirectMove(const TCDirectMoveDescription& description);         // (1, 9)
  int32_t StartHopMove(const TCHopDescription& description);                   // (1, 9)
  // (1, 1); refused while a slide runs.
  int32_t StartSkid(const TCSkidDescription& description);
  int32_t StartPushBack(const TCPushBackDescription& description);  // (2, 5)
  // The request's resource, else a random charge move, roll charge or
  // impale charge of the resource, in that order.
  int32_t StartChargeMove(const TCChargeMoveRequest& request);
  int32_t StartSpawnAnimation();
  int32_t StartWakeUp();
  int32_t StartErupt(const TCEruptRequest& request);
  int32_t StartHibernate();
  int32_t StartGesture();
  // A running send of the same resource that accepts the request answers
  // its number; else a new one, (1, 8) while an old-style turn runs.
  int32_t StartSend(const TCSendRequest& request);
  // The devour action, from the selection first (none: the character's own).
  int32_t StartDevour(const TCActionSelection* selection = nullptr);
  int32_t StartStep(const TCStepDescription& description);  // (1, 9)
  // Queues a drive-back with the default entry unless one is present or the
  // running behaviour refuses (or handles the push itself: true).
  bool StartDriveBack(const TDriveBackInfo& request);
  // The leader of the character's group; null without a group.
  TCharacterE* GetGroupLeader();
  // The state animation for the situation type: the first step of seven
  // that applies names the usage flags of the resource's weighted pick.
  TCAnimationAR* PickStateAnimation(int32_t type);
  // The pose's animation looping on the base track at its speed times
  // 0.8 + 0.5 r (the thread's generator); the mixer's result.
  int32_t PlayPoseAnimation(TCCustomAR* pose);
  // A new enchanted behaviour in the slot (what it held released).
  static void MakeEnchantedBehavior(TERef& slot);
  // An attach point of kind 5 holds an attached child.
  bool HasGraspAttachment();
  // The item in the carried-object slot, and the timed alert flag (none
  // until the hostility queries answer it).
  virtual TKZEntity* GetCarriedItem() { return items.GetEquipped(TCItems::kSlotCarried); }
  virtual bool HasTimedAlert() { return false; }

  // Every match of the running behaviour's selection, else the mode's, else
  // the resource's set: the first source that adds any.
  void CollectActionResources(TEObjectList* list, const TCActionQuery& query);
  // cachedAction while it still matches; else FindActionResource, whose
  // answer becomes cachedAction.
  TCActionR* FindActionResourceCached(const TCActionSelection* selection, const TCActionQuery& query);
  // A query of the class and kind with the weapon kind and the stance
  // flags: 1 (2 in stance 2), plus 4 while floating, else 8.
  void InitStanceQuery(TCActionQuery* query, uint32_t classId, int32_t kind);
  // A TCAnimationAR only: a new animation action from the resource, (1, 13)
  // when urgent, else (1, 9).
  int32_t StartAnimationAction(const TCAnimationStart& start, TCActionR* resource, bool urgent);
  // The action to the action control with priority 1 and the flags.
  int32_t StartAction(TActionEntity* action, uint8_t flags) { return actionControl.QueueAction(action, 1, flags); }
  // -1 without an animation; else a new animation action, (1, 9).
  int32_t StartAnimationElementAction(TKZAnimationLink* element, const TCAnimationStart& start,
                                      TREAnimationResource* animation);
  // -1 when dead, within a second of world time of the last one (unless
  // forced) or without a pick.
  int32_t PlayStateAnimation(int32_t situation, bool force);
  // 0 while busy; the posed animation again keeps it busy for its length.
  int32_t PlayAnimationAction(int32_t kind, const TCActionSelection* selection);
  int32_t PlayActionFromSet(const TCActionSelection* selection, const TCAnimationStart& start);
  // An animation action of the selection (then the usual sets) started at
  // once, whatever the animation block; its id, or -1.
  int32_t StartSelectedAction(const TCActionSelection* selection);
  // Back from an attached placement to the walk grid by the snap state: on
  // its node at once (true); moved (1 or 3) snapped now (true); off its
  // node (2) moved onto a walk node found for it (0, 0, 0 when none) and
  // snapped (false); otherwise false.
  bool LeaveAttachedPlacement();
  // An animation action of the selection played for the duration
  // (microseconds; -1 until interrupted, 0 once at its own length), its
  // fade-out taken from the duration when `trim` is not 0; its id, -1 when
  // none fits.
  int32_t PlayActionSelection(const TCActionSelection* selection, int64_t duration, int32_t trim);
  int32_t PlayDefaultAnimation(const TCActionSelection* selection);
  // (2, 4); without a death action "Dead Action Missing" at level 3 and -1.
  int32_t PlayDeadAction(int32_t option, const TCActionSelection* selection);
  // The play length of the animation of the death action PlayDeadAction
  // would start, microseconds; 0 without one.
  int64_t GetDeadActionLength(int32_t option, const TCActionSelection* selection);
  // Life and defences, scale; for a character in the world (or flagged
  // 0x1000) the mount frame map, ApplyAppearanceSettings and the bounding
  // sphere; then the mixer's model: the appearance's, else the resource's
  // default.
  void ApplyAppearance();
  // The current appearance applies its own settings to the character: its
  // default items (EquipAppearanceItems).
  virtual void ApplyAppearanceSettings();
  // The model the resource gives for the current appearance.
  virtual TREModelResource* GetModelResource();
  // Its model, else the current appearance's.
  TREModelResource* GetActorModel() override;
  // Binds the mixer to the model and the resource when there is a model.
  void RefreshMixerModel();
  // The locomotion input evaluated now, seen or not (never deferred: the
  // pose feeds the simulation).
  void UpdateMixerPose(int64_t time, int64_t elapsed, bool force);

  TCBehaviorManager behaviorManager;
  int64_t lastStateAnimationTime = 0;  // world time
  int64_t animationBusyUntil = -1;     // local time

  // ---- Multimedia, footsteps and description (CharacterMultimedia.cpp) ---------------
  static constexpr int32_t kFootstepWater = 5;
  static constexpr int32_t kFootstepNoWalkPlane = 1;
  // "Multimedia" plays for the character, the slots take it as owner, then
  // "Impact Multimedia" plays.
  virtual void StartMultimedia();
  // The death and resurrection effects, everything of both components
  // (the slots emptied) and "Impact Multimedia" stop.
  virtual void StopMultimedia();
  // The slot items follow the primary locomotion track: started as its
  // weight rises above 0, stopped as it falls to 0, handed its phase.
  void UpdateMultimediaSlots(int64_t elapsed);
  // The ground kind under the character's node: water 5, a vanished walk
  // plane 1, else the terrain material's, block's or walk plane's kind;
  // false (out untouched) where the ground has none.
  bool GetSurfaceType(int32_t* type);
  // The entity's text, the running behaviour and mode, position and node.
  void Describe(TEString& out) override;
  // The group when it is a player, else null.
  TEObject* GetOwningPlayer() override;
  // ---- Queries and placement (CharacterQueries.cpp) -----------------------------
  // The nearer of the model's and the collider's hits (a tie goes to the
  // model); false when neither hits.
  bool RayCastModel(const TKZPickProbe& ray, TCRayHit* out, int32_t option);
  // Node and world transform of the source; a character source passes on
  // its float state and, when it moves between nodes or falls, a node check.
  void CopyPlacementFrom(TKZLocalEntity* source) override;
  // In the world, in play and not vanished.
  bool IsEntityActive() override;
  // Not taken out of sight for a while (vanishCount 0 or below): the part of
  // IsEntityActive that asks nothing of the world.
  virtual bool IsInSight() const { return vanishCount <= 0; }
  // Movement back to idle (interrupting the character), motion reset, then
  // the local entity's snap.
  void ApplyPendingSnap() override;
  // No track, no final facing, movement idle, motion none or blocked, and
  // no jump or strike running.
  virtual bool IsIdle();
  // On a moving walk plane without a node move pending, the plane a wall
  // or steeper than the characters settings' wall angle.
  bool IsOnSteepWalkPlane();
  // The riders' "Attached Slow-down (%)" of every colour-0 attach point a
  // character occupies, x 0.01 clamped to 0..1, when the slippery settings
  // ask for it.
  float GetAttachedSlowDown();
  // No sync attack running, the table enabled and an entry of the key.
  bool CanBeSyncAttackVictim(int32_t key) const;
  // ---- Node occupancy (LocomotionOccupancy.cpp) -----------------------------------
  static constexpr uint32_t kStateNoMoveRadius = 0x400;
  static constexpr uint32_t kStateFindingFreeNode = 0x80000;
  // The node masks stored when the resource was bound.
  TCNodeMasks GetNodeMasks() const { return {nodeMaskBlocked, nodeMaskRequired}; }
  // The node's move cell exists and fits the move node radius (0..3) with the
  // node masks; sees the marks of an open footprint session.
  bool CanOccupyNode(const TKZNodeManager* nodes, const TKZNode& node) override;
  // Whether this object's exact class answers CanOccupyNode with the test
  // above, so a walk may ask the cell test directly. Each class that keeps
  // the test answers for its own exact type only: a subclass, which may
  // override the test, answers false until it says otherwise (and then
  // holds kKeepsOwnOccupancy, below).
  virtual bool KeepsOwnOccupancyTest() const;
  using TKZLocalEntity::CanStandAt;
  // CanOccupyNode inside a footprint session of radius (move node radius + 1)
  // x 0.707106 around the node.
  bool CanStandAt(const TKZNode& node);
  // Asked by the session the character opened: when it stands where it may
  // not, the cells between its node and the nearest free node get the
  // corridor mark, widened by its move node radius.
  void MarkEscapeCorridor(TKZFootPrintSessionControler* session);
  void AdjustOwnFootprint(const TKZFootprintRequest& request, TKZFootPrintSessionControler* session) override;
  // The footprint's marks for the session's mover (CharacterFootprint.cpp).
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) override;

  // Whether any player sees the character: the world's players answer
  // through the test the game's world installs; none installed: unseen.
  using VisibilityTest = bool (*)(TCharacterE* character);
  static void SetVisibilityTest(VisibilityTest test);
  bool IsSeenByAnyPlayer();
  // Whether the world's AI switch is on: the game's world answers through
  // the test it installs; none installed (or no world): on.
  using AiSwitchTest = bool (*)(TKZWorld* world);
  static void SetAiSwitchTest(AiSwitchTest test);
  bool IsWorldAiEnabled();

  // ---- Perception, interactions, look-at, jumps and run-and-gun ------------------
  // (CharacterPerception.cpp)
  // The eye point of the perception settings in the world; false without
  // a resource or when the eye cannot be found.
  bool GetPerceptionPoint(TEVector3* out) override;
  // The interaction manager (InteractionManager.cpp): its partners, and the
  // stance they give: 2 with a hostile partner, 1 with a friendly player's
  // character of another group, else 0.
  virtual void UpdateEnemySpotted();
  TCInteractionManager interactionManager;
  // Interaction offers (CharacterInteractions.cpp).
  // Not held, paused, inactive or subdued.
  bool IsInteractable();
  // What the character offers the actor: a dead one 28 (its resurrection)
  // by the offer rule, a living one 9 when not hostile, else 41 (state 0x200)
  // or 4 and, with a free attach point, 24. -1 when refused.
  virtual int32_t ListInteractionsFor(TLocalEntity* actor, TEIntList* list);
  // 0: a dead character offers 28 to its own group; 1 (minions) to the same
  // class that is not hostile.
  virtual int32_t GetResurrectOfferRule() { return 0; }
  // Microseconds the character stays busy, counted down each update to 0.
  int64_t busyCountdown = 0;
  // The character state value: 0 normal; 0 and 5 allow riders to attach.
  int32_t characterState = 0;
  // Marked as enslaved by the player (the level scripts set it): no longer
  // taken by the subdued behaviour.
  uint8_t playerEnslaved = 0;
  bool IsInAttachableState() const { return characterState == 0 || characterState == 5; }
  int32_t resurrectClaimCount = 0;  // resurrection behaviours that chose this body
  int32_t resurrectorCount = 0;     // resurrection behaviours resurrecting it now
  // Behaviour queries: the running behaviour by kind, else the queue by
  // kind, else the stacked list by exact class.
  bool HasBehavior(uint32_t classId) const;
  bool IsCurrentBehavior(uint32_t classId) const;
  // The running behaviour's class id, -1 without one.
  int32_t GetBehaviorClassId() const;
  // The current action is of the class, or a queued one of exactly it.
  bool IsActionRunning(uint32_t classId) const;
  // An avoid or smart-avoid behaviour runs or waits in the queue.
  bool IsAvoiding() const;
  // A being-resurrected effect, or a resurrection behaviour at work on it.
  bool IsBeingResurrected() const;
  // Dead and gibbed, or dead with a death kind of 8 or 16.
  bool IsBodyDestroyed();
  // A minion spell holds the character, of the kind (0: of any kind).
  bool HasMinionSpell(int32_t kind) const;
  // 1 while alive, not sucked in and not paused; 0 otherwise. The filter is
  // the entity's and plays no part for characters.
  int32_t IsNotPaused(uint32_t filter) override;
  // The task a group may give its minions on the character: a dead one's
  // resurrection (28, "ResurrectTask") when it offers that task, a living
  // one's attack (4, or 41 with state 0x200, "Task") to a hostile group or,
  // with the request's flag, to any other group. -1 when none.
  struct TaskRequest {
    TKZEntity* group = nullptr;  // TGroupE
    uint8_t flag = 0;
  };
  struct TaskDetail {
    int32_t interaction = 0;
    TTargetPrioritySet* prioritySet = nullptr;  // not counted
    float spawnRadius = 0.0f;
    uint8_t sweepEnabled = 0;
  };
  virtual int32_t QueryComponentInteraction(const TaskRequest& request, TaskDetail* out);
  using TLocalEntity::QueryComponentInteraction;
  // The entity's answer when a component decides; else the bar's two
  // colours by the relation to the player's character (its leader, else its
  // first member): the task colour "Friendly" for a friend, "Attack" for a
  // hostile, and the fourth word 0 when something may attach to the
  // character from that character's side. 0.
  int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject* player) override;
  // Dead minions offer their resurrection as a task; characters do not.
  virtual bool OffersResurrectTask() { return false; }
  // Behaviour manager set-up: the mode forgotten and the manager emptied;
  // a clone's mark and the candidates rebuilt.
  void ClearBehaviors();
  // The default mode resolved against the resource's behaviour modes (by
  // name, else the default mode); the manager forgets its running
  // behaviour, takes the character and that mode, and rebuilds its
  // candidates.
  void ResetBehaviors();
  void MarkAsClone();
  // The enchantment behaviour held on the source, queued {-1, forever};
  // null for a dead character or one already enchanted.
  TCBehavior* StartEnchanted(TKZEntity* source);
  // Raised while an enchanted effect runs on the character.
  int32_t enchantmentCount = 0;
  // The scripted multimedia window ("PlayCharacterMultiMedia"): the
  // multimedia update counts the time (microseconds) down to 0; while it is
  // above 0 the multimedia conditions of the kind (0 to 2) hold.
  int64_t scriptMultimediaTime = 0;
  uint8_t scriptMultimediaKind = 0;
  // The surround slots around the character that hold someone: a slot
  // raises it when a character is assigned to it and lowers it when cleared.
  int32_t occupiedSurroundSlots = 0;
  // A minion whose blink timer runs; false for every other character.
  bool IsBlinking();
  // Set while the character moves on a wall.
  uint8_t onWall = 0;
  // The hurting-toe behaviour on the source, queued with the default entry,
  // unless one is there already: whether one was queued.
  bool StartHurtingToe(TKZEntity* source);
  // Small services (CharacterInteractions.cpp).
  // 0 when the resource's scale bounds are equal, else 255 r truncated, at
  // most 254 (the thread's generator).
  void RandomizeScaleSeed();
  // A resource change without ChangeResource: the default appearance (the
  // first of the new resource's list) when it is found, else none; the
  // appearance never stays that of the released resource.
  void SwapResource(TCharacterR* newResource);
  // Run-and-gun (RunAndGun.cpp): the tracker is made once on activation
  // when the skills hold a run-and-gun skill (-2 when it cannot be made);
  // every behaviour step switches it on while a usable run-and-gun skill is
  // left, off otherwise, and runs it; deactivation switches it off (its aim
  // leaves the mixer) and releases it.
  int32_t EnsureRunAndGunTracker();
  void DestroyRunAndGunTracker();
  void UpdateRunAndGun(int64_t elapsed);
  TERef runAndGunTracker;  // TCRunAndGunTracker
  uint8_t runAndGunActive = 0;

 protected:
  // The steps of later subsystems the update drives; nothing here yet.
  // The movement controller's step, when the character has one
  // (MovementController.cpp).
  virtual void UpdateMovementController(int64_t elapsed);
  virtual void UpdateEffects(int64_t elapsed) { effects.AdvanceEffects(elapsed); }
  // The behaviour manager's step with the character's time.
  virtual void UpdateBehaviors(int64_t stepElapsed, int64_t time) { behaviorManager.Update(time, stepElapsed); }
  // The motion state's step (LocomotionMotion.cpp).
  virtual void UpdateMotion(int64_t elapsed);
  virtual void UpdateActions(int64_t time, int64_t elapsed) { actionControl.Update(&time, &elapsed); }
  // The steps of an action event: the movement controller's current state
  // when it waits for the event's number (kind 2 its abort, kind 3 its
  // completion), the player the character belongs to (its member event),
  // and the character's own ended and succeeded operations.
  virtual void NotifyStateOfActionEvent(const TCActionEvent& event);
  virtual void NotifyPlayerOfActionEvent(const TCActionEvent& event);
  virtual void OnActionEnded(const TCActionEvent& event) { (void)event; }
  virtual void OnActionSucceeded(const TCActionEvent& event) { (void)event; }
  // The multimedia clock, the timed and then the conditional items of the
  // resource's "Multimedia" (at now); the slot items are the next step.
  virtual void UpdateMultimedia(int64_t now, int64_t elapsed);
  // The mixer's pose for the tick, not forced.
  virtual void UpdateMixerPose(int64_t time, int64_t elapsed);
  // The update's steps 40 and 43 to 45 (DeathDrops.cpp, Mounting.cpp).
  virtual void UpdateCatchMount();
  virtual void PerformMount();
  virtual void PerformDismountStep();
  // The attach-parent tracker places every attached thing from the
  // character's world transform, scale and model (its mixer's pose once the
  // mixer has the model) (CharacterAttachTrackers.cpp).
  virtual void PlaceAttachedThings();

 private:
  // Update's steps, telling updateStepListener of each when kTell is set.
  template <bool kTell>
  void RunUpdateSteps(int64_t time, int64_t elapsed);

 protected:
  // What later subsystems answer for the queries: the model's and the
  // collider's ray tests, the movement controller, the motion state, the
  // action control and the behaviour manager. Defaults: no hit, idle, at
  // rest, nothing running.
  virtual bool RayCastEntityModel(const TKZPickProbe& ray, TCRayHit* out, int32_t option) {
    (void)ray, (void)out, (void)option;
    return false;
  }
  // The collider's nearest hit along the ray (CharacterCollider.cpp).
  virtual bool RayTestCollider(const TKZPickProbe& ray, TCRayHit* out);
  // A behaviour's stop puts the movement back to idle.
  friend class TCBehavior;

 public:
  // The movement controller's stage (idle without one) and its reset; the
  // target behaviours walk with them (LocomotionNodes.cpp).
  virtual bool IsMovementIdle();
  virtual void ResetMovementToIdle();

 protected:
  // The motion state's reset (LocomotionNodes.cpp).
  virtual void ResetMotion(bool release);
  // Final facing zero and motion mode none (0) or blocked (4).
  virtual bool IsMotionAtRest();
  virtual bool IsJumpOrStrikeRunning() { return false; }
  // The running behaviour's class name and the current mode's name; null
  // without one.
  virtual const char* GetRunningBehaviorName();
  virtual const char* GetBehaviorModeName();

  // Hands a message to the life tracker (Notify's last step).
  virtual void NotifyLifeTracker(TENotifyMessage* message) { lifeTracker.Notify(message); }

 public:
  int32_t updateGroup = 0;        // 1 or 2 while active
  int32_t freezeCount = 0;        // while above 0 the character is held
  uint8_t forceBehaviorStep = 1;  // the next update runs the behaviour step
  int64_t lastBehaviorStepTime = 0;
  // Attach trackers (CharacterAttachTrackers.cpp): riders and carried things
  // on the character's attach points, and how it sits on a parent. Saved
  // as 54 and 55.
  TCAttachChildState attachChildState;
  TCAttachTrackerParentE attachParent{this};
  TCAttachTrackerChildE attachChild{this, &attachChildState};
  TEObject* GetAttachTrackerParent() override { return &attachParent; }
  TEObject* GetAttachTrackerChild() override { return &attachChild; }
  // A resource with an attach tracker, alive, in the world, not attached
  // itself, a free point for any type, and nothing attached yet or the
  // tracker not locked for any type.
  bool CanTakeAttachment();
  // Whether riders may be carried: CanTakeAttachment, kept in 0x1000.
  bool CanCarryRiders() { return attachParent.RefreshCapacity(); }
  // Protected from dying: invulnerable or its protection count above 0.
  bool IsProtectedFromDying() const { return lifeTracker.invulnerable || lifeTracker.protectionCount > 0; }
  // Whether something may attach to the character from the direction: a
  // zero direction always, none never; else while 0x1000 is clear, nothing
  // is attached or the tracker is not locked for any type, and an attach
  // volume faces the direction.
  bool CanBeAttachedFrom(const TEVector3* direction);
  // The child tracker's events: an attach sets stateFlags 0x4000, a detach
  // clears it, and either re-evaluates 0x1000 (CanTakeAttachment); every
  // event then remembers the parent's position.
  void SetSuspendState(int32_t event);
  // The update's parent-position memory at the world's time now.
  void RememberParentPosition();
  // Activation: the parent tracker takes the resource's attach points placed
  // on the character and its triggers join the world's script manager; the
  // child tracker starts unattached, a delayed unlock left from before is
  // dropped; 0x1000 is re-evaluated. Deactivation: everything attached to
  // the character is let go, and the character lets go of its parents.
  void BindAttachTrackers(TKZWorld* world);
  void UnbindAttachTrackers();
  int64_t attachRefreshTime = -1;
  TCWayPointTable wayPoints;      // "Way-Points"
  TCTimedEntities timedEntities;  // remembered for a second
  TCMoveTrack moveTrack;
  uint32_t stateFlags = kStateInitial | kStateInPlay | kStateAvoidHazards;
  TEString name;                  // "Name"
  int32_t groupId = -1;
  int32_t appearanceId = -1;  // id of the current appearance in the resource
  float contactRadius = -1.0f;       // "Contact Radius"
  float contactRadiusOnHit = -1.0f;  // "Contact Radius (OnHit)"
  uint8_t scaleSeed = 0;             // 0..255 between the scale limits
  float scale = 1.0f;
  int32_t onDamageHostile = 0;  // "OnDamageHostile"
  int32_t onDeathHostile = 0;   // "OnDeathHostile"
  uint8_t waterReflect = 0;     // "Water Reflect"
  uint8_t disableShadow = 0;    // "Disable Shadow"
  uint8_t highBiasShadow = 0;   // "High-Bias Shadow"
  uint8_t walkAway = 1;         // "WalkAway (Deprecated!)"
  int64_t localTime = 0;        // the character's own clock, microseconds
  int32_t speechHandle = -1;    // the speech being said, -1 none
  int64_t poseRefreshTime = -1;
  TERef scriptControl;      // TCharacterESC, made by the constructor
  TERef hostilityTracker;   // TCHostilityTrackerE while simulating
  // The world whose update-group count this character holds; not counted.
  const TKZWorld* updateGroupWorld = nullptr;

  TLifeTrackerE lifeTracker;
  float mana = 0.0f;
  float manaBonus = 0.0f;
  // The target spell's hold on the character: 0 none; 2, 3 or 4 the stage
  // it has reached while targeted.
  int32_t targetState = 0;
  TERef mountContext;  // TCDismountContext: the resource from before mounting
  TCharacterE* parentCharacter = nullptr;  // the character this one rides on or belongs to; not counted
  TERef group;                             // TGroupE
  uint8_t dead = 0;
  TERef appearance;
  TKZAnnouncementSetLinkListE announcementSets;  // the sets the character picks lines from
  uint8_t muteAnnouncements = 0;                  // a level script's switch
  TAnnouncementList announcements;               // "Announcements (old)"
  // "Default Behavior Mode": the mode the behaviour manager takes when the
  // behaviours are reset, resolved against the resource's modes.
  TCBehaviorModeLink defaultBehaviorMode;
  TKZEntityList hostileSides;                    // sides this character is personally hostile to
  TERef currentTarget;                           // what the character attacks, or none
  // The target that commands, scripts and the attack task give the
  // character; the target and attack searches take it alone while it names
  // an entity or a position.
  TMoveTarget forcedTarget;
  // Combat state (CharacterHostility.cpp, CharacterDamage.cpp).
  TERef leader;  // TCharacterE that owns this one, or none
  TKZEntityList interactionPartners;
  uint8_t hostileNearby = 0;
  int64_t hostileNearbyRecheckTime = 0;
  // The event listeners are the collider's (collider.listeners).
  TCEffectList effects;
  TCSkillManager skillManager;  // the live skills (TCSkillList)
  TERef deadSetup;  // TDeadBSetupInfo
  int64_t lastHitReactionTime = 0;
  int32_t hitAnimationCount = 0;
  int32_t corpseHoldCount = 0;
  int64_t deathFadeStart = 0;
  int64_t deathTime = -1;  // RecordDeathTime's clock; -1 none
  // The time of death kept; the body no longer counts as a usable corpse.
  void RecordDeathTime() {
    deathTime = localTime;
    stateFlags |= kStateDeathFade;
  }
  int64_t deathFadeDuration = 0;
  uint8_t burningAnnounced = 0;
  float manaRegenOverride = -1.0f;
  int32_t resurrectWords[6] = {-1, -1, -1, -1, -1, -1};
  float resurrectFloats[2] = {0.0f, 0.0f};
  uint8_t resurrectByte = 0;
  int32_t resurrectExtraWord = 0;
  TCharacterMixer mixer;
  TCActionControl actionControl;
  TCActionR* currentPose = nullptr;  // not counted: the resource keeps its actions
  // The panic action override: while set, the selection the character's
  // actions and pose are picked from before the running behaviour's (the
  // lost behaviour's panic stages). Not counted: the behaviour resource keeps it.
  const TCActionSelection* panicActions = nullptr;
  TCActionListener* actionListener = nullptr;  // told of every action event first; not counted
  struct ActionCallbackEntry {
    ActionCallback callback = nullptr;
    void* context = nullptr;
  };
  std::vector<ActionCallbackEntry> actionCallbacks;
  TCFootprint footprint;  // the cells it covers and its marks in footprint sessions
  TCCollider collider{this};  // the shape that hits, aim points and the camera see
  // The collision parts, the bounding box (and through it the vertical
  // extent) and the shape tests of entity searches, strike sweeps and area
  // hits are the collider's (CharacterCollider.cpp).
  int32_t ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) override;
  bool GetBoundingBox(TREAABox* box) override;
  bool ModelsIntersectFrustum(const TREViewFrustum& frustum) override;
  bool ModelsIntersectBox(const TREAABox& box) override;
  bool ModelsIntersectOrientedBox(const TREOrientedBox& box) override;
  bool ModelsIntersectCapsule(const TRECapsule& capsule) override;
  bool ModelsIntersectSphere(const TRESphere& sphere) override;
  // The detection settings' visibility sphere, grown over the collider's
  // bone spheres, placed in the world (the radius kept); negative when the
  // settings give none.
  int32_t GetVisibleAreaSphere(TRESphere* out);
  // Kind 4 only: the visibility sphere along the ray lowers the best hit;
  // then a part visitor runs over the collision parts in the world.
  void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override;
  // The last shield effect's sphere when it has one; else cleared, false.
  bool GetShieldSphere(TRESphere* out);
  TCMotionState motion;   // the locomotion the motion update follows (LocomotionMotion.cpp)
  // The procedural deformation the running action switched on, with the
  // five turn values taken from its animation (the blend value among them).
  TERef activeDeformation;  // TDeformation
  float activeDeformationValues[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // Fades the active deformation out, lets go of it and clears its values.
  void ReleaseActiveDeformation();
  // Made on first use and bound to the character then (MovementController.cpp).
  TMovementController* GetMovementController();
  std::unique_ptr<TMovementController> movementController;
  // Node moves and nearby-node searches (LocomotionNodes.cpp).
  struct ResurrectionSpotCache {
    TKZNode start;
    TKZNode found;
    int64_t searchTime = -1;
  };
  ResurrectionSpotCache resurrectionSpot;
  // The entity's SetNode; a move onto another layer's node the node manager
  // does not know requests the standing-node check.
  void SetNode(const TKZNode& node) override;
  void MoveToNode(const TKZNode& node) override;
  void LeaveNode() override;
  void MoveToNodeDeferred(const TKZNode& node) override;
  void SnapToNode(bool skip) override;
  // Ends a pending node move: true after a move onto a node (or none). After
  // leaving a node the ground below is searched: found, the character moves
  // onto it; not found, it stays off every node with the standing-node check
  // requested (its fall takes over). False then.
  bool CompleteNodeMove();
  // The node nearest to the ground within 10.5 m below; 0 or negative.
  int32_t FindGroundNodeBelow(TKZNode* out);
  // The nearest node within a quarter, a half and the whole radius, in that
  // order: 0, or -1 when none.
  int32_t FindNearbyNode(TKZNode* outNode, TEVector3* outPosition, float radius);
  // A free node near the start (the own node when none): one search a second
  // at most, the result kept until the character leaves the start node.
  int32_t FindResurrectionSpot(float radius, TKZNode* out, const TKZNode* start);
  TERef cachedAction;  // the last action resource the cached lookup found
  // Node masks handed to the movement grid, taken from the resource's
  // movement switches when it is bound.
  uint32_t nodeMaskBlocked = 0;
  uint32_t nodeMaskRequired = 16;

  // The per-tick step's state.
  TKZFloatMixer timeScaleMixer;  // slowing effects add values
  int32_t timeScaleLock = 0;     // above 0: normal speed whatever the mixer holds
  int32_t visibilityState = 0;   // 1 seen, 2 unseen, 0 before the first update
  int32_t previousVisibilityState = 0;
  int32_t stance = 0;            // 0 no contact, 1 friendly, 2 enemy
  int32_t vanishCount = 0;  // above 0: out of sight for a while (warps, whirlwind)
  // Creature actions: above 0 the character counts as stealthed
  // for targeting (raised and lowered once by each stealth action).
  int32_t stealthCount = 0;
  int32_t posture = 0;
  uint8_t hostileToPlayer = 0;   // toward the first player's character: 1 friendly, 2 hostile, 0 not yet known
  TEVector3 moveDirection = {0.0f, 0.0f, 0.0f};
  int64_t reservedUntil = 0;
  TERef reservedBy;
  int64_t boltHoldTime = 0;
  // The animated turn: the held mixer track that plays the turn animation,
  // the animation's angle, the wanted angle's ratio to it, the animation's
  // own speed, a speed factor and a timer (seconds).
  struct TCTurnAnimationState {
    TERef track;  // TRETrackAM
    float angle = 0.0f;
    float ratio = 0.0f;
    float animationSpeed = 0.0f;
    float speedFactor = 1.0f;
    float timer = 0.0f;
  } turnAnimation;
  int64_t attachStamp = -1;      // localTime of the last placement of attached things
  int64_t lastStepElapsed = 0;   // the behaviour step's elapsed time of the last update
  uint8_t behaviorStepRan = 0;   // the last update ran the behaviour step
  uint8_t mountTransition = 0;
  uint8_t dismountPending = 0;
  TERef mountTarget;
  // Velocity estimate.
  TEVector3 lastPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  TEVector3 averageVelocity;
  TEVector3 velocitySamples[4];
  int32_t velocitySampleIndex = 0;
  float stepDistance = 0.0f;
  int64_t lastSampleTime = 0;
  // Set by a jump to a new place (a teleport): the next estimate starts
  // afresh there instead of counting the jump as movement.
  uint8_t motionReset = 0;
  // The entity this character was last attached to: its position and when.
  TEVector3 parentPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  int64_t parentSeenTime = 0;
  // Entities remembered for a while (remaining microseconds).
  struct TimedEntry {
    TERef entity;
    int64_t remaining = 0;
  };
  std::vector<TimedEntry> timedList;
  // The smart-avoid behaviour's safe position (TCSmartAvoidSafePosInfo);
  // released on activation and deactivation.
  TERef safePosInfo;
  // Multimedia.
  TCMultimediaE multimedia;
  TCMultimediaSlots multimediaSlots;
  int32_t deathEffectState = 0;  // 1 or 2 while the death effect plays
  uint8_t resurrectEffectOn = 0;
  // Queries.
  TCSyncAttackVictims syncAttackVictims;
  // Interactions and paired attacks the character takes part in (each holds
  // one count while it runs).
  int32_t interactionCount = 0;
  // Negative: off.
  float scaleOverride = -1.0f;
  uint8_t onSteepWalkPlane = 0;  // recomputed by every update
  std::unique_ptr<TCFloatState> floatState;  // while the character can float
  // The ground under the water while floating; +infinity once out of it.
  float floatGroundHeight = __builtin_huge_valf();
  // One step of floating over the elapsed microseconds (1 m/s): on a water
  // node (deep or shallow cell bits) with no node move pending, the
  // character floats while the ground there lies below the float height,
  // rising or sinking to it; out of deep water it returns to the ground of
  // a water node. True when the floating flag changed. Needs floatState.
  bool UpdateFloatState(int64_t elapsed);
  // Strikes.
  TStrikeSequence strikeSequence;
  // ---- Reaction, machine, ship and posture starters, knock-back and jumping
  // away (CharacterStartersMore.cpp, CharacterKnockBack.cpp,
  // CharacterBehaviorsMore.cpp) -------------------------------------------------------
  // Each starter finds its action resource (given, picked at random of the
  // exact class, or found by query), makes the running action, fills it and
  // queues it with its pair: the queue's number; -1 without a resource, the
  // creation's or the fill's negative answer, -2 for a created action that
  // is null where so marked; nothing is queued on failure.
  int32_t StartStandUp();                                // (2, 2)
  int32_t StartFall(const TCFallRequest& request);       // (2, 5)
  int32_t StartTumble(const TCTumbleRequest& request);   // (2, 5)
  // The first action of the resource's list with the request's id; (2, 1)
  // urgent, else (1, 0).
  int32_t StartGlobalSkillAction(const TCGlobalSkillRequest& request);
  int32_t StartTargetedAction(TCActionR* resource, const TCLocation& target, int32_t value);
  // Given, else the resource's turn-wheel action; none: logged at level 1.
  int32_t StartTurnWheel(const TCLocation& target, int32_t value, TCActionR* resource);
  // The query's variant: 1 a flag, 2 an explosive, 3 a life force, 0 any
  // other item; a target that is no item queues nothing.
  int32_t StartPickup(TCActionR* resource, const TCActionSelection* selection, const TCLocation& item, uint8_t flag);
  int32_t StartEquip(TKZEntity* item);
  int32_t StartDanceOnObelisk(const TCActionSelection* selection);
  int32_t StartEnemySpottedAction(const TCActionSelection* selection);
  int32_t StartDrink(const TCActionSelection* selection);
  int32_t StartEat();
  // The behaviour's, mode's or resource's weighted pick by weapon kind;
  // none: logged at level 1.
  int32_t StartTransport(const TCLocation& target, int32_t value);
  int32_t StartAbsorb(const TCLocation& target);
  // The jump resource of the request's context, searched first in its
  // selection; (2, 0).
  int32_t StartJumpAction(const TCMoveRequest& request, int64_t* outDuration);
  int32_t StartTunnelAction(const TCActionSelection* selection, const TCLocation& target, int32_t value);
  // Along a goal-graph edge (the slot that holds it) in the kind; (2, 0).
  int32_t StartTunnelAction(const TCActionSelection* selection, TKZGoalEdge* const* edge, int32_t kind);
  int32_t StartTriggerAction(const TCLocation& source);  // (1, 1)
  int32_t StartPossessAction();
  int32_t StartSweepCommand(const TCActionRequest& command);  // (0, 1)
  // A path move along the search: the move resource for its move kind (6
  // while carrying), searched first in its action set; (1, 9).
  // The move action's direction is the given one (a stroll's "MoveDirection";
  // 0 the plain forward walk).
  int32_t StartMoveAction(const TKZMoveSearchRecord& search, int32_t moveDirection = 0);
  int32_t StartSmartMoveTo(const TCLocation& target, int32_t value);
  int32_t StartWarp(const TCActionRequest& request);
  int32_t StartHover(const TCActionRequest& request);
  int32_t StartEnchantedAction(TKZEntity* source);
  int32_t StartBlueMinionResurrectAction(const TCActionRequest& request);
  int32_t StartMinionResurrectedAction(const TCActionRequest& request);
  int32_t StartBeingMountedAction();
  int32_t StartHurtingToeAction();  // ends at localTime + 1.5 s
  int32_t StartStealth();           // (0, 0)
  int32_t StartTransitionAction();
  int32_t StartSideStep(const TCActionRequest& request);
  // -2 when the creation yields no action.
  int32_t StartParkMount(const TCActionRequest& request, const TCActionSelection* selection);
  // Reactions, machines and ships.
  // The source must be a forced slide of the walk plane; directable for the
  // player's character or a source of mode 1.
  int32_t StartSlide(const TCActionSelection* selection, TEObject* source);
  int32_t StartPlummet(const TCActionSelection* selection, const TCLaunchRecord& request);
  int32_t StartThrow(const TCActionSelection* selection, const TCLocation& target);
  int32_t StartThrown(const TCLaunchRecord& request);
  // Kind 0: -1, nothing queued.
  int32_t StartSubduedAction(int32_t kind);
  int32_t StartInteraction(TCActionR* resource, const TCActionSelection* selection, int32_t interactionKind,
                           const TCActionRequest& request);
  int32_t StartSuckedInto(const TCActionSelection* selection, const TCActionRequest& request);
  int32_t StartStumbleBack(const TCActionSelection* selection, int32_t value, const TCStumbleDescription& stumble);
  int32_t StartCharge(const TCActionSelection* selection, const TCLocation& target);
  int32_t StartBully(const TCActionSelection* selection, const TCLocation& target);
  int32_t StartFormationCollision(const TCActionSelection* selection);
  int32_t StartAttackMove(TCActionR* resource, const TCActionRequest& request);
  TCActionR* FindAttackMoveAction();
  int32_t StartShipDrummer(TKZEntity* ship);
  int32_t StartShipOarsman(TKZEntity* ship, uint8_t oarSide);
  int32_t StartShipCrowsnest(TKZEntity* ship);
  int32_t StartAvatarShipSteer(TEObject* steering);
  int32_t StartMinionCatapult(TKZEntity* machine, int32_t seat);
  int32_t StartMinionBallista(TKZEntity* machine, int32_t seat);
  int32_t StartAvatarCatapult(TKZEntity* machine);
  int32_t StartAvatarBallista(TKZEntity* machine);
  // The nearest usable node of the link, inside a footprint session: a hop
  // over a flat link when a hop is described, else a jump of kind 3 (4 for
  // a flagged link), retried once as kind 0. -1 without a node.
  int32_t StartLinkJump(const TCMovementLink& link, TCHopDescription* hop);
  // Behaviour starters.
  // The hold behaviour made by its class with the hold time (microseconds,
  // -1 until stopped) and queued; nothing for a dead character.
  void StartHold(int64_t holdTime = -1);
  // A hold action of the time queued (2, 0): its id, or -1.
  int32_t StartHoldAction(int64_t holdTime);
  void StopHold();
  void StartPossess();
  // A running possess behaviour is asked to stop.
  void EndPossess();
  // Every skill whose script name (any case) and key match: its script
  // skill behaviour queued with {88, 500000} when it can run.
  void StartScriptSkill(const char* scriptName, int32_t key);
  // The same for every skill whose resource's "Name" (any case) and key
  // match.
  void UseSkillByName(const char* skillName, int32_t key);
  void UpdateSweepCommand();
  // Knock-back.
  bool CanBeKnockedBack();
  void ApplyKnockBack(const TCKnockBackRecord& record);
  // On a steep moving walk plane the character falls instead of being
  // knocked back: its falling state begins (the fall behaviour takes it
  // from there).
  virtual void BeginKnockBackFall();
  void KnockBackInDirection(const TCKnockBackImpulse& impulse);
  void KnockBackByCharge(TCharacterE* victim, const TEVector3& direction, TCharacterE* attacker, bool strong);
  // The resource's charge strength score times the modifier.
  virtual float GetChargeStrength();
  // The own strength plus that of each other member of the group strictly
  // within the charge check range.
  float GetGroupChargeStrength();
  // The combat stats' "Charge Strength Modifier" (1.0 unless a combat
  // effect changes it).
  virtual float GetChargeStrengthModifier() { return combatStats.chargeStrengthModifier; }
  // Kind 1, 2 or 3; threat may be null. -2 without a node filter, -1
  // without a spot, else the jump's answer.
  int32_t JumpAwayFrom(const TCThreatRecord* threat, int32_t kind);
  // The item's class answers which pickup variant it needs.
  static int32_t PickupVariantOf(const TKZEntity* item);
  int64_t lastKnockBackTime = 0;  // localTime of the last knock-back's end
  // Above 0 a strike at the character chooses its fatality kind (the level
  // script's "IncTakeFatalityLock" / "DecTakeFatalityLock").
  int32_t takeFatalityLock = 0;

  // What target priorities read of a character (riddenCharacter,
  // weakenedLock, blinkTime, knockedBack, playerControlled and the priority
  // overrides) is kept in TPriorityCharacterE.

  // ---- Life and defences (CharacterLife.cpp) -------------------------------------
  static constexpr int32_t kEquipShield = 0;
  static constexpr int32_t kEquipArmour = 2;
  static constexpr int32_t kEquipHelmet = 3;
  // Recomputed from scratch: the life tracker's defences (with the
  // multiplayer override), then the appearance, the worn shield, armour and
  // helmet, the network game's raise, the bonus effects that have not
  // ended, the combat stats and the extra resists. Every resist is capped
  // at 1.0 after each addition; the maximum (hit points times the bonus
  // multiplier) is at least 1.0 and current life is lowered to it, never
  // raised. Then the regeneration rate, the mana bonus and the helmet kind.
  void UpdateLifeAndDefenses();
  // The entry item and minion code calls.
  virtual void UpdateLifeAndDefensesSlot() { UpdateLifeAndDefenses(); }
  // The resource's "Mana" plus the mana bonus.
  float GetMaxMana();
  // Every resist 0 but "Siege (0-1)" 1.0.
  virtual void GetExtraResists(TDamageResists* out);
  // In a network game with the resource's multiplayer life override
  // enabled, its maximum hit points and resists replace the record's.
  virtual void GetMultiplayerDefenses(TDefenseValues* values);
  // The multiplayer slippery override's settings in a network game when it
  // is enabled, else the resource's "Slippery Surface"; null without a
  // resource.
  const TCSlipperyDetachInfo* GetSlipperySurfaceInfo() const;
  // Invulnerable, healed to the maximum (through the tracker's heal), mana
  // full (0 when the maximum is negative).
  void RestoreLifeAndMana();
  // Takes the modifier's values, then recomputes.
  void ApplyCombatStats(const TCombatStatsModifier& modifier);
  // Invulnerable (flag or count): immune to everything; else only a boss,
  // by its spell immunities for the slow, submission, betrayal, terror,
  // honour and confusion effect classes.
  bool IsImmuneToEffect(uint32_t effectClassId);
  // The worn helmet's kind after each recomputation (0 without a helmet).
  virtual void OnHelmetKindChanged(int32_t kind) { (void)kind; }
  // The item in an equip slot (0 shield, 1 weapon, 2 armour, 3 helmet, 4
  // carried object): the items' answer, as every caller asks it.
  TKZEntity* GetEquippedItem(int32_t slot) { return items.GetEquipped(slot); }
  TCombatStatsModifier combatStats;
  float maxHitPointsIncrease = 0.0f;  // raised by scripts; counts in a network game only

  // ---- Reactions: stumbles, falls, suction, stealth (CharacterReactions.cpp) -------
  // -1 when the running behaviour may not be interrupted, the strength is
  // at most the resource's "Driveback [0 .. 1]", or no own stumble
  // behaviour applies and can start; else it takes the origin and is
  // queued (default entry): 0.
  int32_t StumbleBackFrom(const TEVector3& origin, float strength);
  // The same tests, then the stumble behaviour is forced with the source
  // point (components that drive characters back): 0, or -1 when the
  // character does not stumble.
  int32_t StumbleBack(const TEVector3& source, float strength);
  // -1 while a hit-hard effect is present or the running behaviour may not
  // be interrupted. Else a hit-hard effect lasting the repeat delay ± its
  // delta (combat defaults for negative values) and a new hit-hard
  // behaviour toward the origin, queued (default entry): 0.
  int32_t StartHitHard(const TEVector3& origin);
  // 1 while riding (riddenCharacter set), else 0; a mount carrying a rider
  // answers 2.
  virtual int32_t IsMounted() { return riddenCharacter ? 1 : 0; }
  // Nothing (0) for a mount carrying a rider. Else the automatic selection
  // is set, the own fall behaviour (made, reset and added once) takes the
  // velocity and the falling bit is set; the velocity's third value.
  float BeginFalling(const TEVector3& velocity);
  // A fall launched toward the target: below minus a quarter turn straight
  // down at |speed|, above a quarter turn straight up; else the horizontal
  // direction to the target at cos(angle) x speed with sin(angle) x |speed|
  // upward.
  float PlummetTowards(const TEVector3& target, float angle, float speed);
  // A suction projectile's hit (nothing while a source is set): feedback
  // to a player's own character, the forced stealth delay, the impact
  // buffer drawn on and, when it is used up and the owner is a local
  // entity, the owner becomes the suction source.
  virtual void OnVacuumProjectileHit(TKZEntity* projectile, TKZEntity* owner);
  // False for a null source, a source already set, or without an own
  // sucked-into behaviour.
  bool SetSuctionSource(TKZEntity* source);
  void ClearSuctionSource() { suctionSource.ReleaseRef(); }
  // The update's step: a player's character with a source queues its own
  // sucked-into behaviour unless one is running, queued or stacked.
  virtual void UpdateSuckedInto();
  // On the sucking character: the motion from its first vacuum gun skill
  // (hook-up, accelerations and speeds drawn between the skill's limits),
  // else 100, 0 and 100 without a hook-up; then 0.9 and 0.5. 0.
  int32_t SetUpSuctionMotion(TCSuctionMotion* record);
  // Stealth stays blocked until localTime + seconds (negative as 0); the
  // limit is only ever extended. Saturates at the ends of the time range; a
  // value that is not a number counts as 0.
  void ForceStealthDelay(float seconds);
  // False while stealth is blocked, or when a character within touch range
  // + 1.1 m that is not a critter and not friendly stands within 0.6 m.
  bool CanEnterStealth();
  TERef suctionSource;  // TKZEntity sucking the character in
  struct VacuumImpactBuffer {
    const TSuckIntoCharacterBufferTrackerR* settings = nullptr;  // not counted
    float value = 0.0f;
  };
  VacuumImpactBuffer vacuumImpactBuffer;
  // Grows the buffer by seconds x its regeneration rate, capped at its
  // maximum; nothing without settings.
  void RefillVacuumImpactBuffer(float seconds);
  int64_t stealthBlockedUntil = 0;  // local time

  // ---- Carried items, drops, throws, mounting, death drops, pick-ups, script
  // hooks and announcements (CharacterItems.cpp, Mounting.cpp, DeathDrops.cpp,
  // Announcements.cpp) --------------------------------------------------------
  // Items.
  static constexpr int32_t kCommandThrowMotion = 8222;
  static constexpr double kThrowDisplaySeconds = 1.0;
  // A thrown item's picture hops to rest (the motion manager's bounce).
  static constexpr int32_t kThrowMotionMode = 2;
  TKZEntityMemberList* GetMemberList() override { return &members; }
  // Called after every equipment change; nothing in the character classes.
  virtual void OnEquipmentChanged() {}
  // The carried item of the id into the world; -1 when not carried.
  int32_t DropItem(int32_t key);
  // Nothing (0) while the world's flag 0x10 is set. Else the item leaves the
  // items (-1 when not listed), joins the world at the character's place and
  // is pushed backwards, away from the facing.
  int32_t PutItemIntoWorld(TKZEntity* item, int32_t key);
  // Last to first.
  void DropAllItems();
  // -1 (the item kept) without the item, the right-hand item bone or the
  // resource's motion description; else the item leaves the items and its
  // picture flies along the direction (x, z) by command 8222.
  int32_t ThrowCarriedItem(int32_t key, const float direction[2]);
  // The life force, treasure and potions lying ready within the control
  // settings' "LifeForce Pull Range"; a taken one leaves the world.
  void CollectPickUps();
  TCItems items;
  TKZEntityMemberList members{this};  // carried items and the ridden mount

  // Mounting.
  // -1 for null or with a target pending; else stored for the next update.
  int32_t SetMountTarget(TKZEntity* target);
  virtual int32_t CreateMountContext(TERef& out);
  // 0 when all three are given (minions also fill the context).
  virtual int32_t PrepareMountContext(TEObject* context, TKZEntityResource* current, TKZEntityResource* mounted);
  int32_t CreateDismountContext(TERef& out);
  // The context keeps the character's resource; -1 for null.
  int32_t StoreResourceRef(TEObject* context);
  virtual int32_t OnMountContextStored(TEObject* context) {
    (void)context;
    return 0;
  }
  virtual int32_t OnBeforeDismount() { return 0; }
  // Off the mount and back in its own form, after the float height.
  virtual void OnDismounted() {}
  // On the mount, before the motion is restored; a failure takes the rider
  // off again as a refused mounting does.
  virtual int32_t OnMounted(TEObject* context) {
    (void)context;
    return 0;
  }
  // The rider takes the mount's place, adds it to its members and makes it
  // its slave (the mount refuses a second rider: -1).
  int32_t MountTarget(TEObject* context, uint8_t* flag);
  // The frame map again and the float height.
  int32_t RestoreMotion();
  int32_t ReleaseMount(TEObject* context);
  int32_t FinishDismount(TEObject* context);
  int32_t UpdateFloatHeight();
  // Riding and idle: the mount's dismount delay (seconds x 1,000,000
  // truncated, -1 when negative), the parameters (kind 1 without), mode 1
  // and the dismount step. Not riding: the catch-mount behaviour gives up.
  void Dismount(float delaySeconds, const TDismountBehaviorContext* parameters);
  // A dismount of kind 4 completed at once; 0 when none is pending.
  int32_t ForceDismount();
  // The dismount step by mountMode: 1 queues the pre-dismount behaviour, 2
  // the follow-up behaviour of the context's kind.
  void RunDismountStep();
  // The rider's own model for the current appearance from the kept
  // resource; null unless riding.
  TREModelResource* GetMountedModel(int32_t flag);
  int32_t BuildMountFrameMap();
  // The mixer's pose matrices, through mountFrameMap while riding.
  void CopyPoseToView(std::vector<TEMatrix4x4>* poses);
  struct PlacementRecord {
    float scale = 1.0f;
    const TEMatrix4x4* matrix = nullptr;
    const TEMatrix4x4* poses = nullptr;
    int32_t poseCount = 0;
  };
  void GetPlacementRecord(PlacementRecord* out, TEMatrix4x4* matrix);
  void ClearMountState();
  // The mount this character rides lets it go (after the delay, µs), unless
  // it carries another rider by now.
  void ReleaseRiddenMount(int64_t delay);
  void ResetPoseAndMixer();
  // freezeCount down by one; from 1 the character is active again.
  void Unfreeze();
  // The slave side, answered by mountable characters: the rider is taken
  // (-1 when one rides already), released (with a delay above 0, else at
  // once) and its dismount delay set.
  virtual int32_t AcceptRider(TCharacterE* rider) {
    (void)rider;
    return -1;
  }
  virtual void ReleaseRider(int64_t delay) { (void)delay; }
  virtual void SetDismountDelay(int64_t delay) { (void)delay; }
  // The follow-up of a dismount to resurrect; only minions have tasks.
  virtual int32_t StartTaskAtLocation(const TCLocation& location) {
    (void)location;
    return -1;
  }
  TERef dismountContext;      // TDismountBehaviorContext of the dismount in progress
  int32_t mountMode = 0;      // 0 idle, 1 dismount requested, 2 follow-up due
  // Dead, and dissolving (0x1000000) or dead by a kind that leaves no body
  // to move (8 or 16).
  bool IsInertCorpse();
  // The motion still has a turn direction (its x or z non-zero): a turn
  // sets it and the character clears it once it faces that way.
  bool IsTurning() const { return motion.finalFacing.x != 0.0f || motion.finalFacing.z != 0.0f; }
  // The holders that keep the character parked: raising the count from 0
  // clears the footprint flag (0x4), lowering it to 0 sets it again; each
  // change of the flag refreshes the footprints.
  void RaiseParkedCount();
  void LowerParkedCount();
  // With the footprint flag the footprint is wanted and placed again;
  // without it the cells are given up.
  void UpdateFootprints();
  int32_t parkedCount = 0;
  TERef parkedMount;  // the mount this rider parked, while its park holds it
  std::vector<int32_t> mountFrameMap;

  // Death drops, pick-ups and hooks.
  static constexpr int32_t kCoreMessageDeathDrops = 27;
  static constexpr uint32_t kStateFormationEngaged = 0x40000000;
  // Set while the member stands in its formation slot (the formation move
  // behaviour sets it on arrival; walking or leaving the block clears it).
  uint8_t inFormationSlot = 0;
  // The appearance's death drops as message 27 to the core's view ring,
  // then the appearance named for death.
  void DropOnDeath();
  // The message's block for the current appearance's drops (empty without
  // any): the header, one entry per drop, 32 bytes left zero.
  void BuildDeathDropBlock(std::vector<uint8_t>* out);
  void SetPendingMountStart(TKZEntity* entity);
  // Alive and no mount target.
  virtual bool CanStartMount();
  void SetScriptedMove(const TCScriptedMoveRequest& request);
  void FreeScriptedMove();
  virtual void AddEvilPresenceSource();
  virtual void RemoveEvilPresenceSource();
  // Nothing for the current group; else it leaves its group for the given
  // one (null: none).
  void MoveToGroup(TGroupE* target);
  void JoinFormationEngagement();
  int32_t ReleaseHoldingSpell(TEObject* spell);
  // Every run-and-gun skill's block-lock count up or down; a count never
  // goes below 0.
  void IncRunAndGunSkillBlockLock();
  void DecRunAndGunSkillBlockLock();
  // -1 without a resource, -2 for a created null action, else the queue's
  // answer with (2, 0).
  int32_t StartActionFromResource(TCActionR* resource);
  TERef pendingMountStart;
  std::unique_ptr<TCScriptedMoveRequest> scriptedMove;
  TERef holdingSpell;  // the player's minion spell (TMinionSpellHook)

  // Announcements.
  void CollectAnnouncements(float distance);
  TKZAnnouncementE* PickRandomAnnouncement();
  TKZAnnouncementE* FindAnnouncementByName(const char* name);
  TKZAnnouncementListE announcementCandidates;

  // ---- Item actions: the give (CharacterStartersMore.cpp) -------------------------
  // The give resource found by query (the given one when set), the request
  // handed over, queued (1, 9): the queue's number; -1 without a resource.
  int32_t StartGive(TCActionR* resource, const TCGiveRequest& request);

  // ---- Talk, possess, sweep and interaction actions (CharacterStartersMore.cpp)
  // The first talk resource of the request's mood in the resource's list,
  // its action filled with the request and queued (2, 1) when forced, else
  // (1, 0); -1 without one.
  int32_t StartTalk(const TCTalkRequest& request);
  // A current sweep command gives way, which ends it.
  void StopSweepCommand();
  std::vector<int32_t> spokenLines;  // ids of the lines the talks said, in order

  // Binds through the base, then finds the appearance of `appearanceId`
  // (unless -1) in a character resource and has the resource check it with
  // the armour kind: -1 when it is missing or refused, the character staying
  // bound. Synchronised attacks: the victim resources of the action list by
  // their "Animation ID (>= 0)", built when the resource is bound; the first
  // resource of an id wins.
  HRESULT BindResource(TKZEntityResource* newResource) override;
  void BuildSyncVictimTable();
  // The victim resource of the id, or null.
  TCActionR* FindSyncVictim(int32_t animationId) const;
  std::vector<std::pair<int32_t, TCActionR*>> syncVictims;  // in list order; not counted
  uint8_t hasSyncVictims = 0;

  // Siege-engine and ship crews.
  // While set, the pose choice leaves the base track to the crew action
  // that plays its idle there.
  uint8_t poseOverride = 0;
  // Set on a minion while a ship drummer's own look replaces its
  // appearance: the minion reports the drummer's saved appearance.
  uint8_t appearanceOverride = 0;
};

// The player's own character: its computed look, respawn and death rules,
// and the values its player drives (game/Characters/Avatar.cpp).
// Whether class T declares no CanOccupyNode of its own: what a class that
// answers KeepsOwnOccupancyTest with true must hold.
template <class T>
constexpr bool kKeepsOwnOccupancy =
    std::is_same_v<decltype(&T::CanOccupyNode), bool (TCharacterE::*)(const TKZNodeManager*, const TKZNode&)>;

class TAvatarE : public TCharacterE {
  TE_CLASS_INFO(TAvatarE, TCharacterE, 0x46401A)

 public:
  bool KeepsOwnOccupancyTest() const override;
  // Added to the character's presence flags (a local entity's 3 becomes
  // 35); the character's own "scheduled" bit stays, so the avatar updates.
  static constexpr uint32_t kPresenceAvatar = 0x20;
  static constexpr int32_t kCommandRespawnHighlight = 8233;
  static constexpr int32_t kCommandAvatarDied = 8215;
  static constexpr int32_t kCommandAmbientEffect = 8288;
  static constexpr int32_t kMessageFootprint = 0x2061;
  static constexpr float kResurrectFraction = 0.5f;
  // Below this session timer the avatar is invulnerable and not resurrected.
  static constexpr float kSessionTimerHold = -1.0f;

  TAvatarE();
  ~TAvatarE() override;

  // The character's fields, then 500 the armour set (4 bytes; 0 reads as 1).
  void SerializeFields(TEStorageStream* stream) override;
  // A damage message from a character also goes to the player's attacker
  // memory.
  void Notify(TENotifyMessage* message) override;
  uint32_t GetPresenceFlags() override { return TCharacterE::GetPresenceFlags() | kPresenceAvatar; }
  // A TAvatarV.
  void CreateView(TERef& out) override;
  void Update(int64_t time, int64_t elapsed) override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  void DieFromDamage(TKZEntity* killer, const TCHitRecord* record, const TCHitRecord* extra) override;
  void Die(TKZEntity* killer, int32_t deathKind, bool gibbed, bool extraFlag, const TCHitRecord* record) override;
  int32_t Resurrect(TKZEntity* source, const TKZNode& node, float fraction) override;
  // The same with the session timer given: in a match, below -1.0 nothing
  // happens and the answer is 0.
  int32_t ResurrectAt(TKZEntity* source, const TKZNode& node, float sessionTimer);
  void OnHelmetKindChanged(int32_t kind) override;
  // In a set-up match the player's entry of the session's player names;
  // else the appearance's screen name when it has one, else the resource's.
  const char* GetScreenName() override;
  // The entity-model clone (not the character's) marked 0x2000000, with its
  // behaviour candidates rebuilt, the armour set, and copies of a worn
  // weapon and helmet equipped in their slots.
  HRESULT CloneDetached(TERef& out) override;
  // The resource's own body model, whatever the appearance and armour.
  TREModelResource* GetModelResource() override;
  // In a network game the character's override; otherwise the maximum
  // hit points come from the player's record (a plain group leaves them).
  void GetMultiplayerDefenses(TDefenseValues* values) override;
  // The character's footprint step; when its cells were due for placing
  // again and the avatar is its player's, every entity standing on a node
  // of the old or new cells is told (0x2061) once new nodes were covered.
  void LeaveFootprint() override;
  // Refused (-1) by the match's lock-out, without a side of the player's,
  // to the player's own side and to a side that counts the player's as
  // friendly; otherwise the character's answer.
  int32_t QueryComponentInteraction(const TaskRequest& request, TaskDetail* out) override;
  using TCharacterE::QueryComponentInteraction;

  // The type of the forge armour last put on (1 at first), not the worn one.
  int32_t GetArmorKind() override { return armorSetIndex; }
  // A change queues a view refresh.
  void SetArmorSetIndex(int32_t index);
  // The override when set, else the player's percentage as a fraction; 0
  // without a player.
  float GetCorruption();
  // +infinity clears; any other value is held to [-1, 1].
  void SetCorruptionOverride(float value);
  // 0-6 for the player's banner among the seven named ones, else 8.
  int32_t GetBannerIndex();
  uint32_t GetItemColor() const { return lookValid ? look.itemColor : 0xFFFFFFFFu; }
  // The player's maximum mana plus the bonus; 0 without a player.
  float GetAvatarMaxMana();
  bool IsCastingSpell(int32_t spellId);
  bool IsSkillEnabled(const char* name, int32_t level);
  // A multiplayer match of type 0, 2 or 3 (none current counts as 0).
  bool IsVersusMatch() const;

  // The look from the corruption and colour; the result of the computation.
  int32_t ComputeLook(float corruption, uint32_t color);
  void RefreshLook();
  void SetCorruptionMultimedia(TEObject* multimedia);
  // Nothing for a clone (entity flag 0x10000), else the character's.
  void ApplyAppearanceSettings() override;
  // With the live match flags and the session timer of the tick.
  void UpdateInvulnerability(int64_t elapsed);
  void UpdateInvulnerabilityAt(int64_t elapsed, bool multiplayer, float sessionTimer);
  void StartRespawnInvulnerability();
  void SetHealthTimer(float seconds);
  void DropPlunderGold();
  // "amBXData\Effects\VorthaneDeath_Gibbed.xml" or "..._Normal.xml" as
  // command 8288 to the image; nothing (logged) when the path does not fit.
  bool PostDeathAmbientEffect(bool gibbed);

  uint8_t lookValid = 0;
  AvatarLook look;
  float corruptionOverride;
  TERef corruptionMultimedia;  // TMultimediaR
  uint32_t playerColor = 0xFFFFFFFFu;
  int64_t invulnerabilityTime = 0;
  uint8_t keepAvatarData = 0;
  int32_t armorSetIndex = 1;
  float respawnFadeTime = 0.0f;
  uint8_t debugSkillUnlock = 0;
  // The one invulnerability count held while the session timer holds the
  // avatar; given back when it rises.
  uint8_t holdsSessionInvulnerability = 0;
};

// Image command 8206 with the observer fade record, or 8212 without one, to
// the entity's image; without a view only when its presence flags say so.
int32_t PostImageFade(TKZEntity* entity, const TObserverFadeRecord* record);
// 8206 with {force 0, duration (negative: 0), delay 0, the opacity three
// times}.
int32_t FadeEntityImage(TKZEntity* entity, int64_t duration, float opacity);
