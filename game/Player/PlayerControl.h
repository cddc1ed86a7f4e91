// The player's control: it executes the client commands of its player on
// the simulation thread. Continuous commands (move, sweep, aim) are kept as
// the input state, one per command id; every other command is executed by
// its id. What it keeps for the target priorities and the control direction
// frame: the focus target and whether the player has locked on it, the
// camera state the player's view reports and the control settings.
//
// Commands arrive from every station of a match alike, so whatever one
// station would refuse every station refuses: a frustum with values that
// make no view, cut-scene codes, lock actions and minion selections outside
// their lists are refused (or, for a cut-scene code, read as none) here.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "base/Math/EMath.h"
#include "base/System/EThread.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZPlayerControl.h"
#include "game/Player/PlayerFocus.h"
#include "game/Player/Spells/SpellManager.h"
#include "render/Device/REFrustumRecord.h"

class TAvatarR;
class TCharacterE;
class TControlRS;
class TGameTransitionInfo;
class TKZWorld;
class TMinionE;
class TPlayerE;
class TPlayerTask;
struct TCActionEvent;

// What the first-person aim camera takes, as the spell's aim settings give
// it (the camera's settings record: bone, -1 the pivot; offset; transition
// time in seconds; a second value; tilt in radians).
struct TAimCameraSettings {
  int32_t bone = -1;
  TEVector3 offset = {0.0f, 0.0f, 0.0f};
  float transitionTime = 0.0f;
  float second = 0.0f;
  TEVector3 tilt = {0.0f, 0.0f, 0.0f};
};
// The payload of view message 0x207C.
struct TAimCameraMessage {
  TAimCameraSettings camera;
  int32_t characterId = -1;   // the acting character
  int32_t boneOwnerId = -1;   // whose bone the camera sits on; -1 for the pivot
};

// Installed by the game world: whether the character stands on an active
// forced slide.
using PlayerForcedSlideQuery = bool (*)(TCharacterE* character);
void SetPlayerForcedSlideQuery(PlayerForcedSlideQuery query);
// Installed by the minimap: uncovers the player's map around the position
// of the character (the avatar's or a minion's reveal radius).
using PlayerMinimapReveal = void (*)(TPlayerE* player, TCharacterE* character, const TEVector3& position);
void SetPlayerMinimapReveal(PlayerMinimapReveal reveal);

// A command the control executed, with the values its operation reads
// (checked and normalised): kept for the player's own operations.
struct TExecutedCommand {
  int32_t typeId = 0;
  int32_t values[3] = {0, 0, 0};
  TERef command;
};

class TPlayerControl : public TKZPlayerControl {
  TE_CLASS_INFO(TPlayerControl, TKZPlayerControl, 0x46006c)

 public:
  // Cut-scene input code meaning "none".
  static constexpr int32_t kCutSceneEventNone = 14;

  // Control modes.
  static constexpr int32_t kModeNormal = 0;
  static constexpr int32_t kModeMachine = 1;
  static constexpr int32_t kModeAiming = 2;
  // How long the best-pick history lasts after its last addition.
  static constexpr int64_t kFocusHistoryLife = 1000000;
  static constexpr float kFocusUnset = __builtin_huge_valf();

  TPlayerControl() = default;
  // Takes the callback off the character that holds it.
  ~TPlayerControl() override;

  // Keeps every held command (flag 8: move, sweep, aim) as input state (one
  // per id; the kept one is replaced by a copy of the new one only when the
  // new one has changed from it), executes every kept state (so a held
  // command acts each tick until a changed one replaces it), then the
  // engine's walk, which passes every other command to ExecuteCommand. The
  // executed list starts empty each call.
  void ExecuteCommands(TKZClientCommandList* commands) override;
  bool HandleEntityEventCommand(TKZClientCommand* command) override { return ExecuteCommand(command); }
  // One command, true when taken: entity events go to the engine; while the
  // acting character is dead a command that does not run while dead is
  // taken and dropped; then by the control mode: normal (move, halo while
  // allowed, reset sweep, spin attack, game end), aiming (frustums, aim,
  // aim select) or machine control (frustums, the machine's commands; no
  // minion commands); what the mode leaves goes to HandleMinionCommand
  // (not in machine control) and then to the common table. Cheat and
  // console commands (9, 37, 17) are carried out only while QA cheats are
  // allowed and no network match runs; otherwise they are taken and
  // dropped with one warning.
  virtual bool ExecuteCommand(TKZClientCommand* command);
  // Action (2), skill (3), 4-6, skill cancel (18), send and call-back
  // streams (27-30); false for any other type.
  virtual bool HandleMinionCommand(TKZClientCommand* command);
  // Whether the acting character exists and is dead.
  virtual bool IsAvatarDead() const;

  // ---- Life cycle ---------------------------------------------------------
  // Takes the world (SetWorld), clears the idle time, takes the player's
  // avatar again, becomes active unless the world is passive and then takes
  // the system pack's control settings; binds the spell manager.
  void Attach(TKZWorld* world);
  // Lets everything of the world go: the machine (ending machine control),
  // the settings, the focus target, history and lock, the spell manager's
  // state and binding, the held commands, the possessed character and
  // group; the event callback leaves the character that holds it; the
  // avatar is forgotten.
  void Detach();
  // The avatar becomes the character. While no character is possessed, the
  // event callback moves from the old avatar to the new one. A character
  // that is no member of the player is refused: the old avatar and its
  // callback stay.
  void SetAvatar(TCharacterE* character);
  TCharacterE* GetAvatar() const { return avatar_; }
  // The possessed character when there is one, else the avatar.
  TCharacterE* GetActingCharacter() const;
  int32_t GetFocusPosition(TEVector3* position) override;
  // The per-tick update (world time, elapsed microseconds), only while
  // active, in order: the idle time grows; the acting character picks up
  // what it stands on; the reference direction; scripted movement; idle
  // animations; lock validity; automatic focus; focus history expiry; the
  // focus target's position; the send facing; the pending lock release;
  // slides and falls, then the minimap reveal; the spell manager.
  void Update(int64_t now, int64_t elapsed);
  // ---- Movement -------------------------------------------------------------
  // True when the control started no action, or the acting character runs
  // no strike, or its strike reaches the moment it may be cut short within
  // the settings' "Strike queue time".
  bool CanStartAction() const;
  // The move command: the stick direction (x, z) and strength; a value that
  // is no number acts as 0 on every station, and below a strength of 0.0001
  // the direction is none. The step kind is the active spell's, else 15.
  void ExecuteMove(float x, float z, float strength);
  // Whether a move command drives the acting character: not while it still
  // holds the action the control started last, nor while a forced
  // behaviour holds it.
  bool MoveDrivesActingCharacter() const;
  // The action command without a usable focus: while an action may start,
  // a strike in the direction (x, z) (values that are no numbers act as
  // 0); the strike time is noted either way. Nothing for a release.
  void ExecuteAction(float x, float z, bool release);
  // The spin attack (strike kind 17): refused (last action -1) while a
  // spell is pending or active or a forced behaviour holds the character.
  void ExecuteSpinAttack();
  // The aim command: a step toward the stick direction turned into the
  // character's facing frame, at the magnitude, facing the focus target
  // (else 10 m ahead); a turn amount turns the character about the
  // vertical by the tick's share of the aim turn rate.
  void ExecuteAim(float x, float z, float magnitude, float turn);

  // ---- Focus and lock -------------------------------------------------------
  // Picks a candidate (request's mode, colours, angle) from the entities
  // within the focus range that answer the interaction query, inside the
  // view frustum and ahead of the acting character; 0 with it in `out`, -1
  // when there is none (no colours, no acting character, no frustum). A
  // best pick joins the history; one already in it empties the history
  // first, so repeated picks step through the candidates and start over.
  int32_t PickTarget(TKZEntity** out, const TPickRequest& request);
  // While not locked on a target: the focus becomes the best auto-focusable
  // entity ahead of the acting character, or none.
  void UpdateAutomaticFocus();
  // The focus target (counted) becomes the entity.
  void SetFocusTarget(TKZEntity* entity, bool useLock);
  // Locks on the entity (switching when it replaces another focus target);
  // locking the locked target again with locking not allowed releases it.
  // A lock with a target posts 0x2038 and raises the player's event 56.
  // Forced (the level scripts' focus), it locks whatever the permission.
  void SetLocked(TKZEntity* entity, bool forced = false);
  // The level scripts' lock and release.
  void SetTargetLock(TKZEntity* entity, bool forced) { SetLocked(entity, forced); }
  void ReleaseTargetLock() { ReleaseFocus(); }
  // Drops the focus and the lock: 0x2039 and the player's event 57.
  void ReleaseFocus();
  // The lock-target command's value: 0 best, 1 and 2 the next target to
  // either side (else the best), 3 release.
  void HandleLockCommand(int32_t value);
  // A sideways sweep (x, z) while locked switches the lock to the next
  // target on that side, at most once per "Target cycle time"; true when
  // it switched (the sweep input is then consumed).
  bool SwitchLockedTarget(float x, float z);
  // The control settings' focus values (defaults without settings).
  TFocusSettings GetFocusSettings() const;
  // The horizontal reference direction: the camera heading, or the acting
  // character's facing while the heading is not used.
  TEVector2 GetReferenceDirection() const;
  bool IsActive() const { return active_; }
  // ---- Machine control and possession (PlayerPossession.cpp) ----------------
  // The machine (counted) takes the control (mode 1) with the seat; a
  // running kind-5 spell ends, else the send and call-back timers clear;
  // the machine's camera profile applies (with its blend) when it changes;
  // the acting character gets its steering behaviour on the machine.
  void EnterMachineControl(TEObject* machine, int32_t seat = 0);
  // The machine's camera profile is dropped (applied again with the
  // machine's blend), the machine released, mode 0.
  void LeaveMachineControl();
  // The machine commands (40-45, 53) of mode 1 to the machine's operation
  // of the same name; false when it does not take them.
  bool ExecuteMachineCommand(TKZClientCommand* command);
  // The player possesses the character, which becomes the acting
  // character: the avatar waits in its possess behaviour, the event
  // callback moves to the character, whose behaviours are flushed and
  // chosen no longer by themselves; its group lets it go and the player
  // adopts it. Null ends a possession: the callback back on the avatar, its
  // possess behaviour and evil-presence effects ended, the character
  // returned to its group with its choice back on, the nodes it stands on
  // told (0x2061), the avatar leading again. Either way the avatar's marker
  // is "Avatar" again.
  void SetPossessed(TCharacterE* character);
  // Ends a possession first; the avatar's marker goes. With a task: a
  // possession obelisk's object is kept and told; the player's other tasks
  // end (guard tasks are held to end later), the members outside the task
  // are parked, and the task's first minion is possessed (the task ends).
  // Without one: the player's first member minion without a task. The
  // minion's mode becomes "POSSESSED" when its resource has it.
  void StartPossession(TPlayerTask* task);
  // Nothing without a possession; runs once however it is reached again
  // from inside: the character's state bit 0x100 set and its mode
  // "DEFAULT" when it has it, the parked members back, the obelisk's
  // object told and forgotten, the character's marker gone, SetPossessed
  // (null), the held guard tasks resumed.
  void EndPossession();
  // The avatar died: the focus released, the view queued, the history
  // emptied, a kind-5 spell ended (else the send timers cleared), the held
  // commands dropped.
  void ResetControl();
  // The machine's camera profile while one is controlled (-1 none); it wins
  // over the script's in ApplyCameraProfile.
  int32_t machineCameraProfile = -1;
  TEObject* possessionObject = nullptr;  // the obelisk's object; not counted
  TEObjectList heldGuardTasks;           // the guard tasks a possession holds
  uint8_t endingPossession = 0;
  // Aim mode (the minion spell's first-person aim): the camera settings go
  // to the player's image (0x207C) with the acting character's id; leaving
  // posts 0x207D; the aimed character (null: none) and its aim value go as
  // 0x207E.
  void EnterAimMode(const TAimCameraSettings& settings, float turnRate);
  void LeaveAimMode();
  void SetAimTarget(TCharacterE* character, int32_t aimValue);

  // The kept input state of a command id, or null.
  TKZClientCommand* GetInputState(int32_t typeId) const;
  int32_t GetInputStateCount() const { return static_cast<int32_t>(inputState_.size()); }
  bool HasFrustum() const { return frustum_.valid; }
  // Until the view sends one: the frustum of a camera at the position with
  // no rotation (60 degrees wide, 4:3, from 1 to 100 metres).
  void SetDefaultFrustum(const TEVector3& position);
  const TREFrustumRecord& GetFrustum() const { return frustum_; }
  // The commands executed by the last ExecuteCommands, in order.
  const std::vector<TExecutedCommand>& GetExecuted() const { return executed_; }

  // Whether the control holds a lock on the entity.
  bool HasLockOn(const TKZEntity* entity) const { return focusLocked && entity && focusTarget.Get() == entity; }

  TPlayerE* player = nullptr;  // the owner; not counted
  TERef focusTarget;        // the lock object, or none
  uint8_t focusLocked = 0;  // the lock flag
  // The camera the player looks through: its forward and up axes, valid once
  // the view has reported them.
  struct CameraState {
    bool valid = false;
    TEVector3 forward = {0.0f, 0.0f, 1.0f};
    TEVector3 up = {0.0f, 1.0f, 0.0f};
  } camera;
  const TControlRS* controlSettings = nullptr;  // the system pack's; not counted

  TERef possessedCharacter;  // TCharacterE
  TERef possessedGroup;      // TKZEntity
  int32_t lastActionId = -1;
  TEVector2 cameraHeading = {0.0f, 0.0f};
  uint8_t sweepSuppressed = 0;
  uint8_t lockBlocked = 0;
  int64_t idleTime = 0;
  uint8_t sendFacingActive = 0;
  int64_t sendFacingRemaining = 0;
  int32_t controlMode = kModeNormal;
  TERef machine;  // TMachineOE
  int32_t machineSeat = 0;
  int32_t inputDeviceType = 1;
  int32_t useCameraHeading = 1;
  uint8_t triggerStrafeEnabled = 1;
  uint8_t haloAllowed = 0;
  int64_t idleThreshold = -1;  // all ones: not drawn
  int64_t idleInterval = 1;
  int32_t idleState = 0;
  int32_t idleActionId = -1;
  TPlayerSpellManager spellManager;
  int32_t moveBlockCount = 0;
  float aimTurnRate = 0.0f;
  uint8_t lockCyclePending = 0;
  int64_t lockCycleDeadline = 0;
  int64_t lastCycleTime = 0;
  TFocusHateList focusHistory;
  int64_t focusHistoryStamp = 0;
  TEVector3 focusTargetPosition = {kFocusUnset, kFocusUnset, kFocusUnset};
  TEVector2 sweepStick = {0.0f, 0.0f};
  float sweepStrength = 0.0f;
  TEVector2 turnInput = {0.0f, 0.0f};
  int64_t lastStrikeTime = 0;
  uint8_t idleThresholdPassed = 0;
  TEVector3 revealPosition = {0.0f, 0.0f, 0.0f};

  // ---- Minion commands (PlayerControlMinions.cpp) ----------------------------
  // The send and call-back streams' ramp: pulses per second rising from the
  // minimum to the maximum over the reach time.
  struct StreamRamp {
    float freqMin = 1.0f;
    float freqMax = 5.0f;
    int64_t reachTime = 4000000;
  };
  static constexpr int32_t kMaxPulsesPerTick = 5;
  // The pulses a stream gives at `now`: one on its first tick (last pulse
  // 0), then one per interval of the ramp, at most 5 a tick.
  static int32_t AdvanceStream(int64_t now, int64_t start, int64_t* lastPulse, const StreamRamp& ramp);
  // The settings' ramp: frequencies that are no positive number take the
  // defaults, the reach time at least a second.
  StreamRamp GetStreamRamp() const;
  // A setting's seconds as microseconds: NaN and negative give 0, huge
  // values the longest time.
  static int64_t SettingMicroseconds(float seconds);
  // The sweep command: the stick turned by the camera heading, its
  // strength beyond the dead zone.
  void ExecuteSweep(float x, float y);
  void BeginSend();
  void EndSend();
  void BeginCallBack();
  void EndCallBack();
  // Selection kind 2 selects colour and kind; another cycles by it.
  void ExecuteMinionSelect(int32_t selectionKind, int32_t colour, int32_t kind);
  // The per-tick minion steps: nearest minion, sweeping, automatic tasks,
  // the send and the call-back streams.
  void UpdateMinionSteps(int64_t now);
  // While the sweep has a leader and is not coasting, once per "AutoSpawn
  // Repeat Time": the swept minions take a task on what the leader passes.
  void UpdateAutomaticTasks(int64_t now);
  // 0 with the nearest member minion of the colours and kind that accepts
  // a call back (in the cone: within "Call Back Angle" of the reference
  // direction); -1 when none. Equal distances keep the first.
  int32_t FindNearestMinion(TMinionE** out, int32_t colourMask, int32_t kind, bool inCone);
  void CallBackOne();
  void CallBackMinion(TMinionE* minion);
  void CallBackMany(int32_t colourMask, int32_t kind);
  // One send pulse.
  void SendOne();
  // The latest joiners of the sweep (each within "Send Sweep Interval" of
  // the next) are sent by the sweep.
  void SweepSend(int64_t now);
  void UpdateSweeping(int64_t now);
  // Streams, hold and the nearest minion back to their first state.
  void ResetMinionStreams();

  int64_t sendLastPulse = 0;
  int64_t sendStart = 0;
  int64_t callBackLastPulse = 0;
  int64_t callBackStart = 0;
  int32_t callBackMode = 0;
  int32_t callBackStage = 0;
  int64_t autoTaskTime = 0;
  TEVector2 sweepDirection = {0.0f, 0.0f};
  int64_t sweepHoldStart = 0;
  uint8_t sweepSendStarted = 0;
  TERef nearestMinion;  // TMinionE
  int32_t sendsMade = 0;      // send orders given (kept for the view's feedback)
  int32_t callBacksMade = 0;  // minions called back

 private:
  // The acting character's action events.
  static void OnCharacterEvent(void* context, TCharacterE* character, const TCActionEvent& event);
  // Whether cheat and console commands may be carried out; logs the
  // refusal of the command type otherwise.
  bool CheatsAllowed(int32_t typeId) const;
  // The common table; false for a type it does not list.
  bool ExecuteCommonCommand(TKZClientCommand* command);
  void ExecuteQACheat(TKZClientCommand* command);
  // The campaign commands the player's tower carries out: the item rack's
  // equip and sell (7), the dungeon enemy choice (25, also the world's
  // "SelectedDungeonEnemy"), a purchase (33), a spell upgrade (51), the
  // active quest (54) and the selected mistress (55).
  void ExecuteTowerCommand(TKZClientCommand* command);
  // The per-tick focus steps: lock validity (a flag stays locked at any
  // distance), history expiry, the focus target's position, the pending
  // lock release.
  void UpdateLockValidity();
  void UpdateFocusHistory(int64_t now);
  void UpdateFocusTargetPosition();
  void UpdatePendingRelease(int64_t now);
  // The entities around the acting character within the radius that
  // answer the interaction query, in the entity octree's order, and the
  // frame they are seen from; false without an acting character or frustum.
  bool CollectFocusCandidates(float radius, bool useLock, std::vector<TFocusCandidate>* out, TFocusFrame* frame);
  int64_t Now() const;
  // A view message into the player entity's own image queue (posted while
  // it has an image or is present).
  void PostImage(int32_t code, const void* data, int32_t size);

  // ---- The acting character's upkeep (PlayerControlMoves.cpp) ---------------
  // Without a direction, while moves are blocked or an action may not
  // start: a moving character turns toward the pending turn, or stops.
  // Else, locked on a target or facing a send: a step facing it. Else,
  // running a multi-bolt skill: a move in the direction; beyond the
  // settings' "Stick Turn Zone", or while moving: a run beyond "Stick Turn
  // Zone" + "Stick Walk Zone", a walk below (the step kind at walking speed
  // while a spell is cast); a slow push while standing turns on the spot.
  // The values are finite.
  void Move(float x, float z, float strength, int32_t stepKind);
  // The focus target's centre (its position without one); false without a
  // focus target in the world's space.
  bool FocusTargetCentre(TEVector3* out) const;
  static bool IsMoving(const TCharacterE* character);
  static int32_t QueueTurn(TCharacterE* character, float x, float z);
  void StopOrTurn(TCharacterE* acting);
  void StepWhileFacing(TCharacterE* acting, float x, float z);
  // With input device type 0 the camera heading; otherwise the character's
  // facing while it moves or turns, the heading again once it stands and
  // the sweep is still.
  void RefreshReferenceDirection();
  // A pending scripted move queues the character's scripted movement.
  void UpdateScriptedMovement();
  const TAvatarR* GetAvatarResource() const;
  // The idle threshold and interval from the avatar's timing, each with
  // its random spread.
  void DrawIdleTimes();
  // Past the idle threshold the avatar plays an idle animation, and again
  // after each interval; activity draws the times anew.
  void UpdateIdleAnimations(int64_t elapsed);
  void UpdateSendFacing(int64_t elapsed);
  // Standing on an active forced slide queues the character's slide
  // behaviour; else falling queues its fall behaviour (not while another
  // forced behaviour than a scripted movement holds it).
  void UpdateSlidesAndFalls();
  // More than 2 m from the last reveal the minimap is uncovered around the
  // character.
  void UpdateMinimapReveal();

  // False (nothing kept) for a frustum that makes no view.
  bool StoreFrustum(const TREFrustumRecord& record);
  // A frustum the view sent: stored, and its axes become the camera state.
  void TakeViewFrustum(const TREFrustumRecord& record);
  // Runs the text with the world's script manager (origin "Console") when it
  // is not empty and console scripts are allowed; refused (logged) while they
  // are not, or while a network match is set up or played: a console command
  // runs on its own station only, so there it would change one station's
  // simulation alone.
  void RunConsoleText(const TEString& text);
  void Record(TKZClientCommand* command, int32_t a = 0, int32_t b = 0, int32_t c = 0);

  bool active_ = false;
  TCharacterE* avatar_ = nullptr;  // not counted: a member of the player
  std::vector<TERef> inputState_;
  std::vector<TExecutedCommand> executed_;
  TREFrustumRecord frustum_;
};

// Where the player controls hand the cut-scene input (source, code) of
// their world: the game world installs its cut-scene manager's; null drops
// the input.
using CutSceneInputSink = void (*)(TKZWorld* world, int32_t source, int32_t code);
void SetCutSceneInputSink(CutSceneInputSink sink);

// A reserve of minions the world's game object may hold for the players of
// a match to draw on (per colour brown, red, green, blue), under its own
// lock.
struct TSharedReserveRecord {
  TECriticalSection lock;
  int32_t users = 0;
  int32_t counts[4] = {};
};

// What the player controls ask of the game world (installed by it): a map
// transition to the command's location, and the end of the quest-marker
// collection (its markers emptied) when a quest is selected. For spawning:
// the world's entry points and gates in order, the gate a player without a
// multiplayer gate spawns at, the number of the match's players (and the
// world told of it), and the shared reserve record (null: none).
struct TPlayerWorldCalls {
  void (*startMapTransition)(TKZWorld* world, const TGameTransitionInfo& transition) = nullptr;
  void (*stopQuestMarkers)(TKZWorld* world) = nullptr;
  int32_t (*entryCount)(TKZWorld* world) = nullptr;
  TKZEntity* (*entryAt)(TKZWorld* world, int32_t index) = nullptr;
  TKZEntity* (*chooseSpawnGate)(TKZWorld* world, TPlayerE* player) = nullptr;
  int32_t (*matchPlayerCount)(TKZWorld* world) = nullptr;
  void (*notifyPlayerCount)(TKZWorld* world, int32_t count) = nullptr;
  TSharedReserveRecord* (*sharedReserve)(TKZWorld* world) = nullptr;
};
const TPlayerWorldCalls& GetPlayerWorldCalls();
void SetPlayerWorldCalls(const TPlayerWorldCalls& calls);

// Whether cheats and console text may be carried out: the program allows it
// when the setting "QACheats" is on. Off at start. Any thread.
void SetConsoleScriptsAllowed(bool allowed);
bool AreConsoleScriptsAllowed();

// Seconds from packs and settings as microseconds: negative values give 0,
// values beyond the range the largest count; false (out untouched) for a
// value that is no number.
bool SecondsToMicroseconds(float seconds, int64_t* out);

// Whether a frustum's eight values make a view: all finite, the field of
// view inside (0, pi), aspect and near above 0, far above near.
bool IsUsableFrustum(const TREFrustumRecord& record);
