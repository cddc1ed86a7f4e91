// The game's local entity: the base of every placed, simulated game thing
// (characters, items, objects, blocks, projectiles). It adds to the engine's
// local entity an enabled state, a timed fade-out followed by removal, the
// player-visibility test mode, the visibility range, the component queries
// (interaction, status bar, life tracker) and the hooks its subclasses fill;
// plus its resource base and the game component bases.
//
// Everything here runs on the simulation thread.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Text/ELocalizedString.h"
#include "base/Text/EString.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/StatusBarRecord.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Entity/Values/OcclusionFading.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZMoveTarget.h"

class TAttachTrackerR;
class TCustomObjectDealer;
class TEIntList;
class TREDebugRenderer;
class TEResource;
class THostilityTrackerE;
struct CustomTargetPriorities;
class TKZMotionInfo;
class TLifeTrackerE;
class TLifeTrackerR;
class TLocalEntity;
class TTransportableMagnetInterface;
class TPerceptionManager;
class TREModelResource;
class TKZMoveTargetList;
struct TKZPickProbe;
struct TSuctionHitValues;

// What a mover asks of the entity it heads for: who moves, where it is
// going, its move node radius and the weight each approach target gets.
struct TApproachRequest {
  TLocalEntity* asker = nullptr;  // not counted
  TEVector3 goal = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  int32_t steps = 0;
  float weight = 1.0f;
};

// The ring of places attackers take around an entity: a custom flag, the
// slot count and the queue radius (metres).
struct TSurroundSettings {
  uint8_t custom = 0;
  int32_t slots = 6;
  float radius = 5.0f;
};

// The status-bar settings a resource may point at.
struct TStatusBarSettings {
  TEVector3 offset = {0.0f, 0.0f, 0.0f};
  int32_t style = 0;
  int32_t settingsWord = 0;  // the game settings word copied into each record
};

// Generic multiplayer settings of an entity resource.
class TLocalEntityGlobalMultiplayerResource : public TEObject {
  TE_CLASS_INFO(TLocalEntityGlobalMultiplayerResource, TEObject, 0x46309B)

 public:
  TLocalEntityGlobalMultiplayerResource() = default;
  // 40 lock-out group.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t lockoutGroup = 0;  // "Special Lock-out Group ID"; 0 undefined
};

// The settings every entity kind shares.
class TLocalEntityGlobalResource : public TEObject {
  TE_CLASS_INFO(TLocalEntityGlobalResource, TEObject, 0x463069)

 public:
  TLocalEntityGlobalResource() = default;
  // 40 occlusion fading, 42 player visibility, 43 always show icon, 44 minimap marker, 45
  // walkplane on scanner, 46 multiplayer, 47 block massive projectiles, 48
  // significance (read default: the document's "Significance", else 0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t playerVisibility = 1;  // 1 derive, 2, 3
  uint8_t alwaysShowIcon = 0;
  TMinimapMarkerLink minimapMarker;
  uint8_t walkplaneOnScanner = 1;
  TLocalEntityGlobalMultiplayerResource multiplayer;
  uint8_t blockMassiveProjectiles = 1;
  int32_t significance = 0;  // 0-5
  TOcclusionFadingR occlusionFading;
};

// Line-of-sight detection settings that item and object resources embed.
class TLocalEntityDetectionR : public TEObject {
  TE_CLASS_INFO(TLocalEntityDetectionR, TEObject, 0x463067)

 public:
  TLocalEntityDetectionR() = default;
  // 20 primary line-of-sight core, 21 NPC mode override, 22 minion mode
  // override.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEVector3 lineOfSightCore = {0.0f, 0.0f, 0.0f};
  int32_t npcModeOverride = 0;
  int32_t minionModeOverride = 0;
};

// The preview record of game components: a class identity only.
class TLEComponentPreviewInfo : public TKZEComponentPreviewInfo {
  TE_CLASS_INFO(TLEComponentPreviewInfo, TKZEComponentPreviewInfo, 0x460106)
};

// The resource of a game local entity: screen names, impact material, the
// global settings, and the hooks the entity kinds answer.
class TLocalEntityResource : public TKZLocalEntityResource {
  TE_CLASS_INFO(TLocalEntityResource, TKZLocalEntityResource, 0x463035)

 public:
  TLocalEntityResource() = default;

  // The local entity resource's fields, then 25 screen name, 26 impact
  // material, 28 localized screen name, 29 the global record.
  void SerializeFields(TEStorageStream* stream) override;
  // The base's properties, then "Screen Name", "Localized Screen Name",
  // "Impact Material Type", "Global".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The base's, then the localized screen name is translated and the
  // minimap marker link attached to the game's marker resources; the base's
  // result.
  HRESULT ResolveLinks() override;
  // Detaches the minimap marker link, then the base's.
  HRESULT ReleaseLinks() override;

  // Hooks of the entity kinds.
  virtual void ModelListHook(TEObject*) {}
  virtual const TStatusBarSettings* GetStatusBarSettings() const { return statusBar; }
  virtual TREModelResource* GetModel() const { return model; }
  virtual TREModelResource* GetLowDetailModel() const { return lowDetailModel; }
  virtual TREModelResource* GetCameraColliderModel() const { return cameraColliderModel; }
  virtual TAttachTrackerR* GetAttachTrackerResource() { return nullptr; }
  // The life values of the entity's life tracker, when the resource has one.
  virtual const TLifeTrackerR* GetLifeTrackerSettings() const { return lifeTracker; }
  // What a suction projectile does to a character it hits; none for other
  // resources.
  virtual const TSuctionHitValues* GetSuctionHitValues() const { return nullptr; }

  // The editor preview of the attach points and volumes through the debug
  // renderer: each point upright and along its direction (the centre one
  // longer, the selected one while it blinks in white), or a marker with
  // `markers`; then the volumes' capsules and weak spots. An out-of-sync
  // tracker is only reported.
  void DrawAttachPointPreview(TREDebugRenderer* renderer, int64_t time, float scale, bool markers,
                              const TREModelResource* modelArgument);
  TEResource* GetMinimapMarker() const { return global.minimapMarker.GetMarker(); }
  TOcclusionFadingR& GetOcclusionFading() { return global.occlusionFading; }

  TEString screenName;
  int32_t impactMaterial = 0;
  TELocalizedString localizedScreenName;
  TLocalEntityGlobalResource global;
  TREModelResource* model = nullptr;     // not counted
  TREModelResource* lowDetailModel = nullptr;
  TREModelResource* cameraColliderModel = nullptr;
  const TStatusBarSettings* statusBar = nullptr;
  const TLifeTrackerR* lifeTracker = nullptr;
};


// A component with its interaction record; release drops both.
struct InteractionMatch {
  TERef component;
  void* record = nullptr;
  void Release() {
    component.ReleaseRef();
    record = nullptr;
  }
};

// What an interaction query asks: the asking entity and, optionally, the
// interaction codes it may use.
struct TInteractionQuery {
  TLocalEntity* asking = nullptr;
  const TEIntList* interactions = nullptr;
};

// An interaction a character-interaction component offers.
struct TCharacterInteraction {
  int32_t order = 0;  // the lowest order wins
};

// Game components: the ones the game entity asks in chain order.
class TLocalEntityComponentE : public TKZLocalEntityComponentE {
  TE_CLASS_INFO(TLocalEntityComponentE, TKZLocalEntityComponentE, 0x4600F2)

 public:
  TLocalEntityComponentE() = default;

  // Non-zero when the component decides the entity's status bar and filled
  // the record; 0 here.
  virtual int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject* player);
  // 0 or more when the component offers an interaction for the query and
  // described it in `out`; -1 here.
  virtual int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out);
};

class TLocalEntityComponentR : public TKZLocalEntityComponentR {
  TE_CLASS_INFO(TLocalEntityComponentR, TKZLocalEntityComponentR, 0x4600F3)

 public:
  TLocalEntityComponentR() = default;

  // Whether the component may sit in the given component list; true here.
  virtual bool AcceptsComponentList(TEObject* list);
  // Whether the component may be added to the resource: its built-in
  // component list is accepted and it is a game entity resource.
  bool AcceptsResource(TKZEntityResource* resource) override;
};

// The resource of a life tracker component: the tracker's life values and
// whether the tracker shows the entity's status bar ("pie").
class TLifeTrackerCR : public TLocalEntityComponentR {
  TE_CLASS_INFO(TLifeTrackerCR, TLocalEntityComponentR, 0x4600F1)

 public:
  TLifeTrackerCR() = default;

  // The component fields, then 40 the embedded life values and 41 the pie
  // override (default true).
  void SerializeFields(TEStorageStream* stream) override;
  // "Defenses (Life)" and "Overrid Pie Info".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // A TLifeTrackerCE.
  HRESULT CreateComponent(TERef& out) override;
  // "Life Tracker".
  void GetTypeText(TEString& out) override;
  // Stores the owner; the life values' script control binds to it.
  HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner) override;

  TLifeTrackerR defences;
  uint8_t overridePieInfo = 1;
};

// The component that carries the life tracker of an entity without one of
// its own: it binds the tracker to the entity and the resource's life
// values, keeps the tracker's script control attached while the entity is
// in the world, hands it the entity's messages, regenerates it every entity
// tick and shows its life as the entity's status bar.
class TLifeTrackerCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TLifeTrackerCE, TLocalEntityComponentE, 0x4600F0)

 public:
  TLifeTrackerCE();
  ~TLifeTrackerCE() override;

  // While enabled, the entity's messages reach the tracker (damage, heal,
  // kill), with the component's entity as its owner.
  void Notify(TENotifyMessage* message) override;
  // Attaches the tracker's script control to the world's script manager and
  // forgets the last attacker.
  void EnterWorld() override;
  // Detaches the script control (once) and clears the death state.
  void LeaveWorld() override;
  // Regenerates by the elapsed time.
  void Tick(int64_t time, int64_t elapsed) override;
  // Binds the tracker to the entity and the resource's life values.
  void BindResource(TKZEComponentR* componentResource) override;
  // The life fraction, unless the resource leaves the bar to others.
  int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject* player) override;

  TLifeTrackerE* tracker = nullptr;  // owned
};

// What an interaction component asks of its user, step by step: its
// animation states (0 lead-in, 1 loop, 2 lead-out) with their interrupt
// handling and invulnerability, the loop's timing, the scale blend toward
// the owner's scale and the two terminations. Held by the component until
// its stored resource arrives (all defaults: handling mode 0, one loop
// cycle, no scaling, no damage).
struct TInteractionAnimationState {
  int32_t handlingMode = 0;  // "Interrupt Handling": 0 play on, 1 next state, 2 terminate
  uint8_t userBecomesInvulnerable = 0;
};
struct TInteractionLoopTiming {
  int32_t timingMode = 0;  // 0 cycles, 1 and 2 a duration
  int32_t minCycles = 1;   // -1 endless
  int32_t maxCycles = 1;
  float minDuration = 0.0f;  // seconds
  float maxDuration = 0.0f;
};
struct TInteractionScaling {
  uint8_t enabled = 0;
  float leadInFraction = 1.0f;
  float leadOutFraction = 0.0f;
};
struct TInteractionTermination {
  TDamageValues damage;  // "Damage that should be inflicted on the interactor."
  int32_t instantDeath = 0;  // 1 die, 2 gibbed with animation event 42
  uint8_t fall = 0;
};
struct TInteractionSettings {
  TInteractionAnimationState states[3];
  TInteractionLoopTiming loop;
  TInteractionScaling scaling;
  uint8_t alwaysUseSuccessState = 0;
  TInteractionTermination onSuccess;
  TInteractionTermination onInterrupted;
};
// The user's scale blend as the component answers it: whether the user's
// scale follows the owner's, the owner's scale, and the fractions of the
// lead-in at which the blend ends and of the lead-out at which it starts
// back.
struct TInteractionScalingInfo {
  uint8_t synchronise = 0;
  float targetScale = 1.0f;
  float leadInEnd = 1.0f;
  float leadOutStart = 0.0f;
};
// Where the bait is: position, orientation and scale.
struct TInteractionBait {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion orientation = {0.0f, 0.0f, 0.0f, 1.0f};
  float scale = 1.0f;
};

// A component that lets characters interact with its entity.
class TCharacterInteractionCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TCharacterInteractionCE, TLocalEntityComponentE, 0x460150)

 public:
  // TestStartPosition's answers.
  static constexpr int32_t kBeginApproach = 1;
  static constexpr int32_t kBeginOrient = 2;
  static constexpr int32_t kBeginLeadIn = 3;

  TCharacterInteractionCE() = default;

  // The component's interaction when it is active, has one and accepts the
  // asking entity; else null. The filters and height limits arrive with the
  // component's resource.
  virtual TCharacterInteraction* MatchInteraction(const TInteractionQuery& query);
  // The bait's local pose through the owner's transform (local first, then
  // the owner's); false without an owner.
  virtual bool GetBaitLocation(TInteractionBait* out);
  // 3 within the tolerance of the bait, else 1 (the approach).
  virtual int32_t TestStartPosition(const TEVector3& position, float tolerance);
  // Starts the user's animation of the phase (0 lead-in, 1 loop, 2
  // lead-out): the action's id and its length, the variant chosen kept in
  // `variant`. -1 here: the animations arrive with the component's resource.
  virtual int32_t StartUserAnimation(TLocalEntity* user, int32_t phase, int32_t* variant, int64_t* length,
                                     int64_t loopLength);
  // The owner's scale (1 without an owner).
  virtual float GetOwnerScale();
  // The settings' scale blend toward the owner's scale; nothing without an
  // output.
  virtual void FillScalingInfo(TInteractionScalingInfo* out);
  // The session with an interaction behaviour: -1 without one; 0 and
  // nothing changes while a behaviour holds the component; else it holds
  // the behaviour (counted), 0. The end lets the behaviour go.
  virtual int32_t StartSession(TEObject* behavior);
  virtual void EndSession() { currentBehavior.ReleaseRef(); }
  // The phase the user reached (1 lead-in, 2 loop, 3 lead-out; 0 none).
  virtual void SetPhase(int32_t newPhase) { phase = newPhase; }
  // The interaction's end: interrupted or not.
  virtual void ReportOutcome(bool wasInterrupted) { lastOutcome = wasInterrupted ? 2 : 1; }

  uint8_t hasInteraction = 0;
  TCharacterInteraction interaction;
  // The interaction behaviour using the component (counted); null while
  // the component is free.
  TERef currentBehavior;
  // The interaction's kind (0 to 2) as the behaviour's priority reads it.
  int32_t interactionKind = 0;
  // Whether the component has its resource (without one, an interrupt
  // kills the user).
  uint8_t hasResource = 1;
  TInteractionSettings settings;
  int32_t phase = 0;
  int32_t lastOutcome = 0;  // 1 success, 2 interrupted
  // The bait's pose in the owner's frame (the resource's hook-up); the bait
  // sits at the owner's origin with its rotation until a resource says
  // otherwise.
  TEVector3 baitOffset = {0.0f, 0.0f, 0.0f};
  TEQuaternion baitTurn = {0.0f, 0.0f, 0.0f, 1.0f};
};

// Removes its owner from the world once its remaining time has run out
// (RemoveAfterDelay makes it); one never given a delay (-1) removes the
// owner on its first pass.
class TSelfDestructCE : public TLocalEntityComponentE {
  TE_CLASS_INFO(TSelfDestructCE, TLocalEntityComponentE, 0x46BCBA)

 public:
  TSelfDestructCE() = default;

  // On the component scheduler (unless the owner is leaving the world).
  void EnterWorld() override;
  // Remaining -= the time since the last pass; at 0 or below the owner
  // leaves the entity manager's root.
  void ScheduledTick(int64_t time) override;

  int64_t remaining = -1;  // microseconds
  int64_t lastTime = 0;
};

// Editor property types of the entity's two settings.
constexpr uint32_t kPropertyTypePlayerVisibility = 0x466025;
constexpr uint32_t kPropertyTypeVisibilityRange = 0x4600E6;

// Where an entity stands: node and positions moved by the model's centre
// (the move destination that move targets resolve to).
using LocationRecord = TKZMoveDestination;

// Handed by targeting code to a target's CanBeTargetedBy: who asks, the
// side it fights for, the damage it would deal and what it may aim at. A new
// query allows neutral and hostile targets only.
struct DamageQuery {
  TLocalEntity* asker = nullptr;  // not counted
  TKZEntity* askerSide = nullptr;  // TSideE, not counted; none: no relation test
  TDamageValues damage;
  uint8_t isAttackTarget = 0;  // the target is the asker's current attack target
  uint8_t ignoreImmunity = 0;  // resists that stop the damage do not refuse
  uint8_t friendlyAllowed = 0;
  uint8_t neutralAllowed = 1;
  uint8_t hostileAllowed = 1;
};
void InitDamageQuery(DamageQuery* query);

// A player's status list: one bar per entity, a higher priority replaces
// an entry of the same entity.
class TPlayerStatusList {
 public:
  struct Entry {
    StatusBarRecord record;
    int32_t priority = 0;
  };
  virtual ~TPlayerStatusList() = default;
  virtual void InsertStatusBar(const StatusBarRecord& record, int32_t priority);

  std::vector<Entry> entries;
};

// The status lists of a world's players, in player order (registered by the
// game's world; none without).
void SetWorldPlayerStatusLists(const TKZWorld* world, std::vector<TPlayerStatusList*>* players);
std::vector<TPlayerStatusList*>* GetWorldPlayerStatusLists(const TKZWorld* world);

// The ground reference of SignedAngleToPoint.
struct AngleReference {
  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  float directionX = 0.0f;
  float directionZ = 1.0f;
  TEVector3 sideNormal = {1.0f, 0.0f, 0.0f};
};

struct SinglePointList {
  int32_t count = 0;
  TEVector3 point = {0.0f, 0.0f, 0.0f};
};

class TLocalEntity : public TKZLocalEntity {
  TE_CLASS_INFO(TLocalEntity, TKZLocalEntity, 0x463033)

 public:
  // Messages the entity answers.
  static constexpr int32_t kMessageEnable = 0x7000B;
  static constexpr int32_t kMessageDisable = 0x7000C;
  static constexpr int32_t kMessageLifeCheck = 0x70012;
  static constexpr int32_t kMessageNoLifeTracker = 0x7000E;
  static constexpr int32_t kMessageSetDisplayBit = 0x7009E;
  static constexpr int32_t kMessageClearDisplayBit = 0x7009F;
  // Image command of the fade-out: {delay, duration} in microseconds.
  static constexpr int32_t kImageFadeOut = 8252;
  static constexpr int32_t kVisibilityRangeUnset = 127;

  TLocalEntity() = default;
  ~TLocalEntity() override;

  uint32_t GetResourceClassId() override { return kAnyResourceClass; }
  // The local entity's fields, then 26 the player visibility override and
  // 27 the visibility range.
  void SerializeFields(TEStorageStream* stream) override;
  // The local entity's properties, then "Attach Triggers", "Player
  // Visibility Test Participation (Override)" and "Visibility Range".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Notify(TENotifyMessage* message) override;
  void Update(int64_t time, int64_t elapsed) override;
  // Also re-binds the own life tracker to the resource's life values.
  void MarkInitialised() override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // A TLocalView.
  void CreateView(TERef& out) override;
  // Also resets the multimedia item's items.
  void DetachView() override;
  // On success the minimap marker and the display flag follow the new
  // resource; 0 or the base's negative result.
  HRESULT ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                         TKZEntityResource* newResource) override;
  int32_t GetSizeClass() override;
  int32_t ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) override;
  int32_t ForEachSecondaryPart(TKZCollisionPartCallback callback, int32_t frame, void* user) override;

  // Runs the resource's "OnEnabled" / "OnDisabled" triggers, then the hook,
  // when the state changes.
  void SetEnabled(bool enabled);
  // Fade start = now + delay, removal = fade start + duration; posts the
  // fade-out to the image and queues the view.
  void StartFadeOut(float delaySeconds, float durationSeconds);
  // Mode 0 plans a bounce, mode 1 a direct curve; then the entity updates
  // until the curve has run out.
  void StartMotion(const TKZMotionInfo& info);
  // Stores the range (127 = unset), re-files the entity's region when its
  // size class changes, and queues the view.
  void SetVisibilityRange(int32_t value);
  // The entity's own perception, posted once when its significance is above
  // 0, and its withdrawal; a custom perception set by game code (kind 0
  // withdraws the held one). They go to the world's perception set.
  void PostEntityPerception();
  void WithdrawEntityPerception();
  void SetCustomPerception(int32_t kind, float durationSeconds, float radius, const TEVector3& offset);
  // The re-initialised custom perceptions: all of them withdrawn (or their
  // sources released), or with `all` false only those the set no longer
  // lists.
  void WithdrawReinitialisedPerceptions(bool all);
  bool IsDead();
  bool HasLifeLeft();

  // Minimap marker: by the second name of a marker resource (empty or
  // unknown: none), for a resource, removed, or as the resource links it.
  void SetMinimapMarker(const char* name);
  void CreateMinimapMarker(TEResource* markerResource);
  void RemoveMinimapMarker();
  void RefreshMinimapMarker();

  // The status bar for one player, or for every player of the world.
  void ReportStatusToPlayer(TPlayerStatusList* player, int32_t priority, int32_t value);
  void ReportStatusToAllPlayers(int32_t priority, int32_t value);

  // Multiplayer lock-out: true outside multiplayer, without resource or
  // asking side, or when the entity's group is 0; else only an asking side
  // without a group or of the same group. The side's group is given (null:
  // no asking side).
  static bool IsLockoutGroupAllowed(const int32_t* askingGroup, TLocalEntity* entity);
  // The same for an asking entity's side (true without one).
  static bool IsLockoutAllowedForWorld(TLocalEntity* asking, TLocalEntity* entity);

  // False for an entity outside a world or an invalid node; else moves the
  // entity to the position (or the node's) and settles the node by the
  // snap state.
  bool TeleportToNode(const TKZNode& node, const TEVector3* position);
  // Appends an enabled self-destruct component armed with the delay
  // (microseconds): the entity leaves the world when it has passed.
  void RemoveAfterDelay(int64_t delay);
  // The delay split into its low and high words.
  void AddSelfDestructComponent(int32_t low, int32_t high);

  // --- Game operations (the subclasses replace the hooks) ---
  // The nearest node within 2 m whose height is at most 0.5 above the
  // entity; negative when none.
  virtual int32_t FindNearestNode(TKZNode* out);
  // The kz entity's answer, both positions raised by the resource model's
  // bounding-sphere centre.
  int32_t GetCenterLocation(LocationRecord* out) override;
  virtual THostilityTrackerE* GetHostilityTracker() { return nullptr; }
  // Personal hostility towards a side (characters keep a list; other
  // entities ignore both): add the side unless listed; forget every entry
  // of the side id after its relation changed from the old code to the new.
  virtual void AddHostileSide(TKZEntity*) {}
  virtual void ForgetHostileSide(int32_t, uint8_t, uint8_t) {}
  virtual bool BlocksProjectile(TEObject* projectile);
  // Appends 42 for every character-interaction component that matches.
  virtual int32_t ListCharacterInteractions(TLocalEntity* asking, TEIntList* list);
  // The matching character interaction of the lowest order.
  virtual int32_t FindCharacterInteraction(const TInteractionQuery* query, InteractionMatch* out);
  virtual TLifeTrackerE* GetLifeTracker();
  virtual TLifeTrackerE* GetOwnLifeTracker();
  virtual int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out);
  virtual int32_t ListInteractions(TEIntList*) { return -1; }
  // The probe's ray against the bounding sphere: 0 with the entry distance
  // and the exit distance, -1 without a hit.
  virtual int32_t HitTestBoundingSphere(const TKZPickProbe& probe, float out[2]);
  virtual TEObject* GetMultimedia() { return nullptr; }
  // Raises the numbered script event on the entity's own script control
  // (custom objects answer it); -1 here, nothing raised.
  virtual int32_t RaiseScriptEvent(int32_t /*event*/, TKZEntity* /*other*/) { return -1; }
  // The entity's velocity in metres per second (ships answer it); false
  // here.
  virtual bool GetVelocity(TEVector3* /*out*/) { return false; }
  virtual const char* GetScreenName();
  // The level script's custom target priorities (characters, damage objects
  // and damage blocks carry them); null here.
  virtual CustomTargetPriorities* GetCustomTargetPriorities() { return nullptr; }
  virtual bool CanBeTargetedBy(const DamageQuery*) { return false; }
  virtual bool IsEntityActive() { return IsActive(); }
  virtual TEObject* GetAttachTrackerParent() { return nullptr; }
  virtual TEObject* GetAttachTrackerChild() { return nullptr; }
  // A character's trigger action activates the entity: 0 or more when it
  // did; -1 here.
  virtual int32_t ActivateBy(TKZEntity* /*character*/) { return -1; }
  // A tower window's event (type, three data words) for the entity it
  // serves (tower objects and tower blocks); -1 here.
  virtual int32_t HandleTowerEvent(int32_t /*type*/, const int32_t* /*data*/) { return -1; }
  // Hands up to `amount` units to the character (an absorb): the amount
  // handed over in `given`; -1 here, with nothing given.
  virtual int32_t GiveTo(TKZEntity* /*character*/, float /*amount*/, float* given) {
    if (given) *given = 0.0f;
    return -1;
  }
  virtual TREModelResource* GetDisplayModel() { return GetModel(); }
  // What a physics actor component makes its actors from: the entity's
  // model (a character without one supplies its current appearance's).
  virtual TREModelResource* GetActorModel() { return GetModel(); }
  virtual TREModelResource* GetModel();
  virtual TREModelResource* GetLowDetailModel();
  virtual TREModelResource* GetCameraColliderModel();
  virtual void MoveToNode(const TKZNode& node);
  virtual void LeaveNode();
  virtual void MoveToNodeDeferred(const TKZNode& node);
  virtual void SnapToNode(bool skip);
  virtual void ApplyPendingSnap();
  virtual int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject* player);
  virtual bool ShowsStatusBar() { return true; }
  virtual int32_t GetPlayerVisibilityMode();
  virtual void OnEnabled() { enabled = 1; }
  virtual void OnDisabled() { enabled = 0; }
  // A magnet's interface for transportables (while it is active); none for
  // other entities.
  virtual TTransportableMagnetInterface* GetTransportableMagnetInterface() { return nullptr; }
  virtual int32_t GetSignificance(int32_t* out);
  virtual bool CanJump() { return false; }
  virtual bool CanLongJump() { return false; }
  virtual bool CanMoveOnWalls() { return false; }
  virtual TEObject* GetOwningPlayer() { return nullptr; }
  // The multiplayer lock-out group of the entity's side; false without a
  // side (characters answer their group's side).
  virtual bool GetLockoutSideGroup(int32_t*) { return false; }
  // Where the entity perceives and is perceived from (characters answer
  // their head); false: the world position.
  virtual bool GetPerceptionPoint(TEVector3*) { return false; }
  // A bone's world position (characters); negative without bones.
  virtual int32_t GetBonePosition(int32_t, TEVector3*) { return -1; }
  // The combat state word (characters answer theirs; 2 stops regeneration
  // of type 1); 0 here.
  virtual int32_t GetCombatState() { return 0; }
  // The perception manager of the entity's world.
  virtual TPerceptionManager* GetPerceptionManager();
  // Appends the places from which the asker reaches the entity to `out`:
  // 0, or -1 when the entity offers none (plain entities offer none).
  virtual int32_t CollectApproachNodes(const TApproachRequest& /*request*/, TKZMoveTargetList* /*out*/) {
    return -1;
  }
  // The velocity's two horizontal components (x, z) of an entity that moves
  // by its own (ships): 0, or -1 with `out` untouched for others.
  virtual int32_t GetHorizontalVelocity(TEVector2* /*out*/) { return -1; }
  // The number of characters inside the entity's area (ooze triggers keep
  // it, issue "Areas that watch the map"); 0 for others.
  virtual int32_t GetInsideCharacterCount() { return 0; }
  // The owner's link to its armed dual-area damage dealer (custom objects
  // keep it; null clears it); others ignore it.
  virtual void SetCustomObjectDealer(TCustomObjectDealer* /*dealer*/) {}
  // The entity's surround ring; -1 for entities without one.
  virtual int32_t GetSurroundSettings(TSurroundSettings* /*out*/) { return -1; }

  // The bound resource when it is a local entity resource, else null. The
  // kind check runs once per bound resource: its answer is kept with the
  // pointer it was asked of (every update asks); unbinding forgets it.
  TLocalEntityResource* GetLocalResource() const;
  void UnbindResource() override;

  // --- Data (declared order) ---
  int32_t playerVisibilityOverride = 0;  // saved field 26
  TERef minimapMarker;                   // TMinimapMarkerE
  int64_t fadeStartTime = -1;
  int64_t removalTime = -1;              // at or below 0: none
  TERef motionCurve;                     // TKZMotionCurve

 private:
  mutable const TKZEntityResource* localKindChecked_ = nullptr;  // the resource the last check asked of
  mutable TLocalEntityResource* localResource_ = nullptr;        // its answer

 public:
  int32_t visibilityRange = kVisibilityRangeUnset;  // saved field 27
  TERef entityPerception;  // TEntityPerception
  TERef customPerception;  // TCustomPerception
  // Custom perceptions re-initialised in place (they leave the set by
  // expiry): withdrawn when the entity deactivates, so that none keeps
  // perceiving it or holds it as its counted source.
  std::vector<TERef> reinitialisedPerceptions;
  uint8_t enabled = 1;
  int32_t snapState = 0;   // 0 none, 1 moved to a node, 2 left it, 3 moved, snap deferred
};

// The signed ground angle from the reference direction to the point,
// negative on the side normal's negative side.
float SignedAngleToPoint(const AngleReference& reference, const TEVector3& point);
// False when the list already holds its one point.
bool AppendSinglePoint(SinglePointList* list, const TEVector3& point);
// The list then holds exactly the position; -1 without a list.
int32_t SingleEntryList(SinglePointList* list, const TEVector3& position);

void RegisterLocalEntityClasses();  // local entities and world objects
void RegisterComponentClasses();  // the game components
