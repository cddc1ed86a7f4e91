// The live minion: a character whose resource is a minion resource (a
// mounted minion's while it rides). On top of the character it keeps its
// colour and level, the strength percentage of its level, its order
// ("command") state with the looping sounds, the task holds of its player's
// tasks, the short memory of a task slot, the delay before it may mount
// again, the blinking of blue minions and the automatic stealth of green
// ones; its view and image carry its player's index and the hit flash.
//
// What a minion asks of its player goes through its group's player
// questions (a plain group answers nothing); what it asks of the player task
// that holds it goes through the task calls below, which the player tasks
// install.
//
// Simulation thread only (the image: the client scene's thread).
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Text/ELocalizedString.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/View/CharacterImage.h"
#include "kz/Grid/KZMoveTarget.h"

class TMinionE;
class TMinionR;
class TMountedMinionR;

// The calls a minion makes on the player task that holds it. Unset, no task
// answers (kind -1, release refused).
struct TMinionTaskCalls {
  // The task's kind number; -1 for none.
  int32_t (*kind)(TEObject* task) = nullptr;
  // The minion leaves the task, or joins it again.
  void (*removeMinion)(TEObject* task, TMinionE* minion) = nullptr;
  void (*addMinion)(TEObject* task, TMinionE* minion) = nullptr;
  // The task lets the minion go; negative when it refuses.
  int32_t (*releaseMinion)(TEObject* task, TMinionE* minion) = nullptr;
  // The task's champion level (0-3) of the minion kind index (0 brown to 3
  // blue); 0 for none.
  int32_t (*championLevel)(TEObject* task, int32_t kindIndex) = nullptr;
  // The guard radius of a guard task (0 for any other task).
  float (*guardRadius)(TEObject* task) = nullptr;
  // The task's stance byte for the brown colour (1-3 choose a resist set of
  // the settings; 0 none).
  int32_t (*brownStance)(TEObject* task) = nullptr;
  // The task behaviour of a dismount to resurrect at the location, with the
  // blue resurrect task that holds the minion (null for none); negative
  // when none is made.
  int32_t (*startTaskBehaviorAt)(TMinionE* minion, const TCLocation& location, TEObject* resurrectTask) = nullptr;
  // A guard task that is not locked and whose marker owner is none or the
  // player's current one lets its minions be called back by the task rule.
  bool (*guardLetsGo)(TEObject* task) = nullptr;
  // The task's id (unique for its player's life); -1 for none.
  int32_t (*taskId)(TEObject* task) = nullptr;
  // The task's target into out; -1 for none.
  int32_t (*taskTarget)(TEObject* task, TMoveTarget* out) = nullptr;
};
void SetMinionTaskCalls(const TMinionTaskCalls& calls);
const TMinionTaskCalls& GetMinionTaskCalls();

// What a send hands the minion: where it starts, which way, and where to.
struct TMinionSendData {
  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  TEVector3 direction = {0.0f, 0.0f, 1.0f};
  TCLocation target;
};

// The send behaviour, which the minion behaviours install: its maker (a new
// behaviour set up with the data, counted into out; negative for none) and
// its abort (the movement back to idle, the minion interrupted, the send
// done). Unset, no send is made.
struct TMinionSendCalls {
  int32_t (*make)(TMinionE* minion, const TMinionSendData& data, TERef& out) = nullptr;
  void (*abort)(TCBehavior* send) = nullptr;
};
void SetMinionSendCalls(const TMinionSendCalls& calls);
const TMinionSendCalls& GetMinionSendCalls();

class TControlRS;
// What the send behaviour asks of the sending player, which the player
// side installs. Unset, a send finds nothing along its path, no target is
// usable and none takes the minion.
struct TMinionSendTargetCalls {
  // The best target along the send path from the origin in the direction
  // (x, z), for the minion (as a missile or not); -1 when none.
  int32_t (*findTarget)(TMinionE* minion, const TEVector3& origin, float directionX, float directionZ, bool missile,
                        TMoveTarget* out) = nullptr;
  // The target offers the minion's player an interaction the minion can do.
  bool (*isUsable)(TMinionE* minion, const TMoveTarget& target) = nullptr;
  // The minion onto the player's task for the interaction on the target,
  // with the interaction's flag byte; -1 when refused.
  int32_t (*assign)(TMinionE* minion, const TMoveTarget& target, int32_t interaction, uint8_t flag) = nullptr;
  // The player's control settings; null for none (the defaults hold).
  const TControlRS* (*controlSettings)(TMinionE* minion) = nullptr;
  // The missile's blast at the minion: area damage of the radius, with the
  // minion as source and its side as killer.
  void (*blast)(TMinionE* minion, float radius, const TDamageValues& damage) = nullptr;
  // The player's spell level bracket (0, 1 or 2), which picks the missile's
  // impact event; unset or without a player, 0.
  int32_t (*spellBracket)(TMinionE* minion) = nullptr;
};
void SetMinionSendTargetCalls(const TMinionSendTargetCalls& calls);
const TMinionSendTargetCalls& GetMinionSendTargetCalls();

// The interaction an entity that is no character (an object, a block, an
// item) offers a player, in the character's answer record; the world
// objects and blocks install it. Unset, such entities offer nothing.
using TMinionObjectInteractionQuery = int32_t (*)(TKZEntity* target, TGroupE* player, TCharacterE::TaskDetail* out);
void SetMinionObjectInteractionQuery(TMinionObjectInteractionQuery query);

// The ground walk of the movement grid: from a node and point straight
// towards a point, the mover's movement mask deciding what is walkable
// (with the flag also the footprint occupancy); the node and point reached,
// negative when the walk cannot be made. Unset, no walk is made.
using TMinionGroundWalk = int32_t (*)(TCharacterE* mover, const TKZNode& fromNode, const TEVector3& from,
                                      const TEVector3& to, bool useFootprints, TKZNode* outNode, TEVector3* outPoint);
void SetMinionGroundWalk(TMinionGroundWalk walk);
// The straight walk over the node grid (quarter-metre steps while the mover
// may stand on the nodes), installed at start-up.
void InstallMinionGroundWalk();

// A minion gate as a jumping minion sees it: its place, how far below it
// the jump lands (the gate's own override, else its resource's) and the
// arc's two heights.
struct TMinionGateJump {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  float jumpInHeight = 0.0f;
  float minimumHeight = 0.0f;
  float maximumHeight = 0.0f;
};

// The minion gates of blocks and objects, which the world objects and the
// blocks install: a gate's jump (false for anything that is no minion gate)
// and the gate told that a minion went in. Unset, no gate is known.
struct TMinionGateCalls {
  bool (*jumpIn)(TKZEntity* gate, TMinionGateJump* out) = nullptr;
  void (*minionEntered)(TKZEntity* gate, TMinionE* minion) = nullptr;
};
void SetMinionGateCalls(const TMinionGateCalls& calls);

// The tower behind the gates: the minion going in stored in its player's
// tower (in game modes 1 and 4 the world's first player's); the game world
// installs it. Unset, no tower stores.
using TMinionTowerStore = void (*)(TMinionE* minion);
void SetMinionTowerStore(TMinionTowerStore store);

struct TMinionAppearance {
  int32_t resourceId = -1;
  int32_t appearanceId = -1;
  int32_t level = 0;
};

// A changing room a minion took its outfit from gets a charge back when the
// minion leaves the world; the machines install it. Unset, no room is told.
using TMinionOutfitRoomReturn = void (*)(TKZEntity* room);
void SetMinionOutfitRoomReturn(TMinionOutfitRoomReturn giveBack);

// The context a minion fills while it mounts: the mounted resource's damage
// mitigation mode.
class TCMinionMountContext : public TCMountContext {
  TE_CLASS_INFO(TCMinionMountContext, TCMountContext, 0x46412e)

 public:
  int32_t mitigationMode = 0;
};

class TMinionE : public TCharacterE {
  TE_CLASS_INFO(TMinionE, TCharacterE, 0x464026)

 public:
  // Colour bits of the resource's "Type".
  static constexpr int32_t kBrown = 1;
  static constexpr int32_t kRed = 2;
  static constexpr int32_t kGreen = 4;
  static constexpr int32_t kBlue = 8;
  static constexpr int32_t kNoColourIndex = 5;
  // State word bits the minion uses.
  static constexpr uint32_t kStateOutOfPlayerList = 0x100;
  static constexpr uint32_t kStateBehaviorsOff = 0x2000000;
  // Command states.
  static constexpr int32_t kCommandNone = 0;
  static constexpr int32_t kCommandFollow = 1;
  static constexpr int32_t kCommandSent = 3;
  static constexpr int32_t kCommandSweep = 4;
  static constexpr int32_t kCommandRefollow = 5;
  // Messages and image commands.
  static constexpr int32_t kMessageDamaged = 0x7000D;
  static constexpr int32_t kImageFlash = 8315;
  // How long a task slot is remembered after a minion stops working.
  static constexpr int64_t kTaskSlotMemoryTime = 500000;
  static constexpr int64_t kNever = -1;  // the "all ones" of unset times

  TMinionE();

  void CreateView(TERef& out) override;
  bool KeepsOwnOccupancyTest() const override;
  // After the character's handling, damage (0x7000D, the sender the
  // attacker) ends a blink and, for a minion its player controls or one in
  // command state 1, lets the player remember the attacker.
  void Notify(TENotifyMessage* message) override;
  // The character's update, then the speed boost, the remount delay counts down (a negative
  // one stays), blinking, the command state's sound, stealth and the task
  // slot memory's expiry.
  void Update(int64_t time, int64_t elapsed) override;
  // State bit 0x100, command state 1.
  void Activate(TKZWorld* world) override;
  // Leaves its task, command state 0 without stopping the sound, the
  // outfit's room gets its charge back and is forgotten, the task slot
  // memory forgotten, then the character's.
  void Deactivate() override;
  // A new TCMinionMountContext (mode 0).
  int32_t CreateMountContext(TERef& out) override;
  // -1 without all three or for a foreign context, and for a mounted
  // resource whose mitigation mode is outside 0..2 (refused before the
  // resource changes, so rider and mount stay as they were); else the
  // context takes the mode.
  int32_t PrepareMountContext(TEObject* context, TKZEntityResource* current, TKZEntityResource* mounted) override;
  // On the mount: the remount delay and the mounted resource's "Become
  // Mounted Multimedia" played; modes 1 and 2 link the minion's life tracker
  // to the mount's in that mode.
  int32_t OnMounted(TEObject* context) override;
  // A blinking minion counts as hidden.
  bool IsHiddenFromOthers() const { return blinkTime > 0.0f; }
  // The character's items, then the minion's own: "Become Dismounted
  // Multimedia", the speed boost's three and, on a mounted resource,
  // "Become Mounted Multimedia"; stopped the same way.
  void StartMultimedia() override;
  void StopMultimedia() override;
  // Off the mount: the remount delay, out of its task and in again, "Become
  // Dismounted Multimedia" played.
  void OnDismounted() override;
  // The stealth action's end (ended or succeeded) forgets it.
  void OnActionEnded(const TCActionEvent& event) override;
  void OnActionSucceeded(const TCActionEvent& event) override;
  // The character's source; then life and defences again and the resource's
  // "PossessedHP (mod)" healed (a ridden mount likewise by its own), the
  // "Possessed Minion" marker, the view queued. Removed: the sources end,
  // life and defences (its mount's too) again, the view queued.
  void AddEvilPresenceSource() override;
  void RemoveEvilPresenceSource() override;
  static constexpr const char* kPossessedMarker = "Possessed Minion";
  // A dismount to resurrect: the task calls make the task behaviour at the
  // location (with the minion's task when it is a blue resurrect task);
  // when that fails the minion dies.
  int32_t StartTaskAtLocation(const TCLocation& location) override;
  static constexpr int32_t kTaskBlueResurrect = 28;
  // Asked by the dead behaviour: the last resurrected behaviour of its set
  // queued when it neither runs nor waits; else -1.
  int32_t QueueResurrectedBehavior();
  static constexpr uint32_t kResurrectedBehaviorClassId = 0x4640dd;  // TMinionResurrectedB
  // The last drown behaviour of its set (never for blue minions).
  bool HasDrownBehavior() const;
  static constexpr uint32_t kDrownBehaviorClassId = 0x46a006;  // TDrownMB

  int32_t GetMinionKind() const;
  // 1, 2, 4, 8 give 0 to 3; anything else 5 (no colour).
  int32_t GetColourIndex() const;
  // The "Minion Level" of the current appearance; 0 when it is not in the
  // resource's list.
  int32_t GetMinionLevel() const { return GetAppearanceLevel(); }
  // The champion level (0-3) its player task keeps for its kind; 0 without
  // a task.
  int32_t GetChampionLevel() const;
  // 100 + ((L + W + H) x 300 - 300) / 29 for brown (W, H the weapon's and
  // helmet's power levels), else 100 + (L x 100 - 100) / 3; truncated,
  // capped at 400.
  int32_t GetLevelPercent() const;
  // The minion owning player's group (a player group), or null.
  TGroupE* GetOwningPlayerGroup() const;

  // ---- Command state -------------------------------------------------------
  // Every state is 0 while inactive; setting the current one does nothing.
  // Leaving 1 or 3 stops its sound; entering 1 makes the player sort its
  // followers; entering 4 forgets the remembered target.
  void SetCommandState(int32_t state);
  // State 0 without stopping a sound (it only stops being kept alive).
  void ClearCommandState() { commandState = kCommandNone; }
  // Keeps the sound of states 1 and 3 alive.
  void UpdateCommandMultimedia();

  // ---- Tasks ---------------------------------------------------------------
  // A task where there was none adds a hold, none where there was one
  // releases it; another task than the remembered slot's forgets the slot.
  void SetPlayerTask(TEObject* newTask);
  // The first hold sets the player's refresh flag and turns command state 4
  // into 0; the last release stores the world time and sets it again.
  void AddTaskHold();
  void ReleaseTaskHold();
  // No holds and the behaviour mode is neither "LURED" nor "CORRUPT".
  bool IsFree();
  // The behaviour mode is neither "LURED" nor "CORRUPT" (holds aside).
  bool IsUnderPlayerControl();
  // Remembers the slot on the task until the minion's clock + delay.
  void RememberTaskSlot(int64_t delay, int32_t slot, TEObject* slotTask);
  // The remembered slot when it was on this task and has not expired; -1
  // otherwise.
  int32_t GetRememberedTaskSlot(const TEObject* slotTask) const;
  void ForgetTaskSlot();
  // Remembered target: position (+infinity in x: none), value, target.
  void ClearRememberedTarget();
  bool HasRememberedTarget() const;
  // Only one target at a time: another than the stored one changes nothing.
  // An active entity's target is remembered when it offers the owning
  // player an interaction and its destination resolves: the position, the
  // interaction code as the value, the target. 0 when remembered, else -1.
  int32_t RememberTarget(const TCLocation& target);
  // The task leaves the minion (the task calls, then no task).
  void ClearPlayerTask();

  // ---- Orders (MinionOrders.cpp) -------------------------------------------
  static constexpr uint32_t kSendBehaviorClassId = 0x469012;  // TSendMB
  static constexpr int32_t kTaskGuard = 2;
  // Freed from its task, a send behaviour made and queued, command state 3
  // (0 when inactive), "MM Send" started. -1 when no send can be made (the
  // minion then stays as it was).
  int32_t Send(const TMinionSendData& data);
  // Never for a detached clone or with the call-back disabled. Held by a
  // task (of a guard only when it lets go): with fromTask any kind but 39,
  // without it none of 2, 29, 39. Otherwise a remembered target with no
  // holds, or being sent.
  bool CanBeCalledBack(bool fromTask);
  // Not for the dead. The task lets it go (a refusal ends the call-back)
  // and it flashes; the remembered target goes once nothing holds it; a
  // running send is aborted with "MM Callback"; command state 0 directly.
  void CallBack();
  // The interaction the target offers the owning player: the asked entity's
  // answer record; -1 when none (no owning player, no active entity, no
  // offer).
  int32_t QueryTargetInteraction(TKZEntity* target, TCharacterE::TaskDetail* out);
  // The range of that interaction, +infinity without one; codes 4 and 37
  // add the settings' attack-task spawn radius of the colour (a minion
  // carrying a minion-missile effect counts as brown).
  float GetInteractionReach(TKZEntity* target);
  // Distance to the target at most reach + extra + touch range.
  bool IsTargetInReach(TKZEntity* target, float extra);
  // The player's follow point walked to from the player's node: -1 without
  // a point, an unset player node, a ground walk, or when the walk ends on
  // the start node where the minion cannot stand; a point not farther than
  // 0 gives the player's node and point.
  int32_t FindFollowDestination(TKZNode* outNode, TEVector3* outPoint, bool useFootprints);

  // ---- Gates and the tower ---------------------------------------------
  // A jump toward the gate landing its jump-in height below it, between the
  // gate's two arc heights (until the gates answer them, a plain jump to the
  // gate's position); the jump's action id, -1 for no gate or no jump.
  int32_t JumpIntoGate(TKZEntity* gate);
  // Stored in the tower, the gate (when it is one) told, then out of the
  // world; -1 without a gate or outside the world.
  int32_t EnterTower(TKZEntity* gate);

  // ---- Mounting --------------------------------------------------------
  // The remount delay from seconds: NaN and negative give 0 (no wait), a
  // huge value the longest wait the clock holds rather than an overflow.
  void SetRemountDelaySeconds(float seconds);
  // The green attacks do not attach before the minion's clock + seconds
  // (kept when already later); NaN and negative seconds change nothing.
  void BlockAttachFor(float seconds);
  // Filter 0 false, 2 riding, 3 not riding, others true.
  bool MatchesMountFilter(int32_t filter) const;
  // No mount while dead, while a mount is pending, or while a blue
  // resurrect behaviour runs.
  bool CanStartMount() override;

  // ---- Speed boost, strength, items and resists (MinionAbilities.cpp) -----
  static constexpr int64_t kBoostMinimumDecay = 250000;
  static constexpr int64_t kBoostCycle = 1000000;
  // The sweep's request (a repeat of the same value does nothing).
  void SetSweepBoost(bool on);
  // A send behaviour's request: counted up and down.
  void AddSendBoost();
  void ReleaseSendBoost();
  void StartSpeedBoost();
  void BeginBoostDecay();
  void StopSpeedBoost();
  void UpdateSpeedBoost(int64_t now);
  // The character's charge strength, with the boost's bonus (times the
  // modifier) while boosted.
  float GetChargeStrength() override;
  // Whether the item would be an improvement to pick up.
  bool IsBetterItem(TKZEntity* item);
  // The character's, plus for an active brown minion held by a task with
  // brown stance 1-3 the settings' resist set of that stance.
  void GetExtraResists(TDamageResists* out) override;
  // "Jump Ability" 2 or the long-jump bit, and no guard task holds it.
  bool CanLongJump() override;

  // When the minion was last lost (world microseconds), kNever unset.
  int64_t lostSince = kNever;
  // What its player task keeps on it (not saved): the task's target, the
  // guard home and slot of a guard or lost task with its guarding flag, and
  // the attack target of an attacking task.
  TMoveTarget taskTarget;
  TMoveTarget guardHome;
  uint8_t guardSlot = 0;
  int32_t guarding = 0;
  TMoveTarget attackTarget;
  // What the work tasks keep on it (not saved): the attach point it last
  // held on a task, kept a short while so that it takes the same one again
  // (expiry -1 unset), the hold-offs before its push or transport behaviour
  // starts again, and the three push-state words ((0, -1, 0) while it holds
  // its point, (1, -1, 0) once it let go).
  struct PreferredAttach {
    int64_t expiry = -1;
    int32_t index = -1;
    TERef task;
  };
  PreferredAttach preferredAttach;
  int64_t pushHoldOff = 0;
  int64_t transportHoldOff = 0;
  int32_t pushState[3] = {0, 0, 0};
  // The task target back to unset (its entity released).
  void ClearTaskTarget() { ClearMoveTarget(&taskTarget); }
  // The id of the task holding the minion; -1 without one.
  int32_t GetPlayerTaskId() const;
  // The entity copy with behaviours off (candidates rebuilt) and the tower
  // slot.
  HRESULT CloneDetached(TERef& out) override;
  // Active, alive, with an owning player and a colour: the player's alert
  // record for the colour takes the position and the world time.
  void RefreshOwnerAlert();
  // The character's; then a blue minion's killer, a living character, takes
  // the settings' "Blue Minion OnDeath killer effects".
  void DieFromDamage(TKZEntity* killer, const TCHitRecord* record, const TCHitRecord* extra) override;
  // The boost stops and the life-tracker link to the mount goes before the
  // minion gets off.
  int32_t OnBeforeDismount() override;
  // The character's; the minion its player controls adds the resource's
  // "PossessedHP (mod)" to its maximum life.
  void GetMultiplayerDefenses(TDefenseValues* values) override;
  static constexpr uint32_t kFollowBehaviorClassId = 0x464904;  // TFollowMB
  static constexpr uint32_t kDefendBehaviorClassId = 0x46490d;  // TDefendMB
  // Never the minion its player controls; else free and following or
  // defending.
  bool IsFollowingFree();
  // The guard task's radius, 0 when no guard task holds it.
  float GetHoldingGuardRadius();

  // ---- Blinking (blue) and stealth (green) --------------------------------
  void UpdateBlink(int64_t elapsed);
  void StartBlink();
  void StopBlink();
  // A green minion its player controls, idle, with stealth attributes for
  // its level (1..10; none outside, so it never cloaks) goes into stealth
  // after a random delay; otherwise a running stealth ends.
  void UpdateStealth(int64_t now);

  // ---- Image and names -----------------------------------------------------
  // What the player side keeps of a minion's look: {resource id, appearance
  // id, level}. Riding, the riding minion's resource and the appearance the
  // current one's "Mapping Name" names there (-1 without one); else its own
  // resource and appearance (an outfit is not reported). -1 without a record
  // or resource, or when the riding resource is no minion's.
  int32_t DescribeAppearance(TMinionAppearance* out);
  // The footprint step; for the minion its player controls, every entity
  // on a node the step newly covers or left is told (8289).
  void LeaveFootprint() override;
  static constexpr int32_t kMessageFootprint = 8289;
  // Image command 8315.
  void FlashImage();
  // The reaction to being knocked off an attach point: nothing when dead,
  // else the running action is interrupted.
  void OnKnockedOff();
  // "MINION_NAMES@BROWN@" (RED, GREEN, BLUE by the type bit) and the index,
  // translated; the key itself when no translation exists.
  static void GetMinionName(TELocalizedString& out, int32_t index, int32_t type);

  // ---- Levels and outfits (MinionLevels.cpp) ------------------------------
  int32_t GetAppearanceLevel() const;
  TCAppearance* FindAppearanceOfLevel(int32_t level) const;
  // While an outfit is worn only the outfit's model is applied again (0).
  // Else -1 for a level outside 1-10; an appearance of the level is looked
  // for from a random entry forward, then backward from just before it; a
  // different one is switched to (0); -1 when none is found or it is the
  // current one.
  int32_t SetAppearanceLevel(int32_t level);
  int32_t ChooseLevelAppearance(int32_t level) { return SetAppearanceLevel(level); }
  // Forgets the room (no charge back). A key: its appearance (-1 when the
  // resource has none), nothing more when already worn, else worn instead.
  // Key 0 takes a worn outfit off. A change picks the level's look again.
  int32_t SetOutfit(int32_t key);
  // No room, no outfit.
  void ClearOutfit();
  // The outfit of the room's key, then the room remembered.
  void TakeOutfitFrom(TKZEntity* room, int32_t key);
  // One of the resource's change-outfit actions at random, for the target
  // and key, queued with priority 2; -1 without one.
  int32_t StartChangeOutfitAction(const TCLocation& target, int32_t key);
  static constexpr uint32_t kChangeOutfitActionClassId = 0x4644a7;  // TCChangeOutfitAR
  // The model of the outfit worn, else of the current appearance, on the
  // mixer.
  void ApplyWornModel();

  // Fields, in order.
  TERef task;  // the player task holding the minion
  uint8_t taskHolds = 0;
  TEObject* drownBehavior = nullptr;  // not counted
  TEVector3 rememberedDestination;
  int32_t rememberedValue = 0;
  TCLocation rememberedTarget;
  int32_t commandState = kCommandNone;
  int64_t joinedPlayerTime = kNever;
  int64_t lastSweptTime = kNever;
  uint8_t inPlayerList = 0;
  uint8_t playerMark = 0;
  uint8_t beingSent = 0;
  int64_t sendStartTime = 0;
  int64_t sendTimer = kNever;
  uint8_t callbackDisabled = 0;
  float speedFactor = 1.0f;
  int64_t lastReleaseTime = 0;
  int64_t lostTime = kNever;
  int64_t greenTimers[3] = {kNever, kNever, kNever};  // next aggression, strike recovery, no attach before
  int64_t greenTime = 0;
  uint8_t useActionAppearance = 0;
  uint8_t sweepBoostRequested = 0;
  int32_t sweepBoostCount = 0;
  int32_t sendBoostCount = 0;
  int32_t boostSourceCount = 0;
  int64_t boostStartTime = 0;
  int64_t boostEndTime = 0;
  uint8_t boosted = 0;
  uint8_t boostSpecialActive = 0;
  int64_t remountDelay = 0;
  uint8_t blinkWanted = 0;
  // blinkTimeLeft is the priority record's blinkTime (-1 at rest).
  int32_t towerSlot = -1;
  int64_t stealthTime = kNever;
  int32_t stealthAction = -1;
  struct TaskSlotMemory {
    int64_t expiry = kNever;
    int32_t slot = -1;
    TERef task;
  } taskSlotMemory;
  int32_t outfitKey = 0;
  int32_t nameIndex = 0;  // which of its kind's names the minion bears (a level script sets it)
  int32_t outfitAppearance = -1;
  TERef outfitRoom;  // the changing room the outfit came from
  int32_t blinkStarts = 0;  // blinks started (the image fades)
  // What its player's roster and sweep keep on it: in the sweep, the world
  // time it joined (-1 out of it), its slot in the player's formation or the
  // sweep, picked by the player, sent by a sweep, and the relaxation time
  // left after a mount or dismount (microseconds).
  uint8_t inSweep = 0;
  int64_t sweepStamp = kNever;
  uint8_t formationSlot = 0;
  uint8_t picked = 0;
  uint8_t sentBySweep = 0;
  int64_t relaxTime = 0;
};

// The minion's view: the owning player's index (-1 without one).
class TMinionV : public TCharacterV {
  TE_CLASS_INFO(TMinionV, TCharacterV, 0x464029)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  int32_t playerIndex = -1;
  uint32_t colourFactor = 0xFFFFFFFFu;  // the resource's
};

// The minion's image: the player index and the hit flash (1.0 after a flash,
// falling by a second's worth per second).
class TMinionI : public TCharacterI {
  TE_CLASS_INFO(TMinionI, TCharacterI, 0x464027)

 public:
  void UpdateFrame(const TKZImageFrameRecord& frame) override;
  void HandleCommand(int32_t command, const void* data, int32_t length) override;
  // Only in a network game, for a player index neither -1 nor 0.
  bool UsesTeamTint() const;
  // The team tint (the resource's colour factor, 0..1 per channel) when it
  // applies, then x (2f + 1) while flashing.
  void ComputeTintColour(float rgb[3]) const;
  // The character's draw colour with the tint on its red, green and blue.
  void GetDrawColor(float out[4]) const override;

  int32_t playerIndex = -1;
  float flash = 0.0f;
  uint32_t colourFactor = 0xFFFFFFFFu;  // the resource's, from the view
};

// Installs what the attach tracker and the entity filter ask of minions.
void InstallMinionServices();
