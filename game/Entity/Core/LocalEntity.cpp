/*
 * Runs the world-facing side of a game entity and the components hung on it: life, interactions,
 * self-destruction, perceptions, minimap marker, node placement, status bars and collision parts.
 * Most queries start at GetLocalResource for the settings, then walk the component chain, where
 * the first or best component that answers decides the result. Activate sets up what needs a
 * world, and Deactivate takes it down while the world can still be asked for its managers. Update
 * runs only while the entity stays scheduled, so each timed feature schedules it again for as long
 * as it has work left. Plain back pointers, such as a marker's target or a tracker's owner, are
 * not counted references, so they are cleared or set again by hand.
 */
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/LocalEntityList.h"

#include "game/Entity/Core/AttachTracker.h"

#include <cmath>

#include <map>

#include "base/Object/EObjectList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Core/Hostility.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalImage.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Entity/Core/Perception.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "kz/Grid/KZMotionCurve.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZResourceScript.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"
#include "sound/Multimedia.h"

// ---------------------------------------------------------------------------
// Game components.

int32_t TLocalEntityComponentE::QueryComponentInteraction(const TInteractionQuery*, InteractionMatch*) { return -1; }

// 0 means "no answer" here: the entity's own GetStatusBarInfo goes on to the next component until
// one returns something else.
int32_t TLocalEntityComponentE::GetStatusBarInfo(StatusBarRecord*, TEObject*) { return 0; }

bool TLocalEntityComponentR::AcceptsComponentList(TEObject*) { return true; }

// The built-in component list has to pass first, then the resource's kind; a null resource is
// refused.
bool TLocalEntityComponentR::AcceptsResource(TKZEntityResource* resource) {
  return resource && AcceptsComponentList(&resource->builtInComponents) &&
         resource->IsKindOf(TLocalEntityResource::kClassId);
}

// Answers a pointer into this component, not a copy, so the record is good only while the
// component lives. A disabled component, one without an interaction, or a query that names no
// asking entity gives null.
TCharacterInteraction* TCharacterInteractionCE::MatchInteraction(const TInteractionQuery& query) {
  if (!IsEnabled() || !hasInteraction || !query.asking) return nullptr;
  return &interaction;
}

// Places the bait relative to the owner: the offset is turned by the owner's rotation and added to
// its position. With the owner at (10, 0, 5), no rotation and an offset of (0, 0, 2), the bait is
// at (10, 0, 7). The offset itself is not scaled; the scale is handed out beside it. Without a
// local owner `out` stays untouched and the answer is false.
bool TCharacterInteractionCE::GetBaitLocation(TInteractionBait* out) {
  auto* owner = entity && entity->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(entity) : nullptr;
  if (!owner || !out) return false;
  const TKZTransform& at = owner->GetWorldTransform();
  TEVector3 turned;
  QuaternionRotateVector(at.rotation, baitOffset, &turned);
  out->position = {at.position.x + turned.x, at.position.y + turned.y, at.position.z + turned.z};
  out->orientation = baitTurn;
  QuaternionMultiply(&out->orientation, at.rotation);
  out->scale = owner->GetScale();
  return true;
}

// Chooses between walking to the bait and starting the lead-in at once. Squared distances are
// compared, which spares the root: 0.4 away with a tolerance of 0.5 gives 0.16 <= 0.25, so the
// lead-in begins. Without a bait location the answer is to approach.
int32_t TCharacterInteractionCE::TestStartPosition(const TEVector3& position, float tolerance) {
  TInteractionBait bait;
  if (!GetBaitLocation(&bait)) return kBeginApproach;
  const float dx = bait.position.x - position.x, dy = bait.position.y - position.y, dz = bait.position.z - position.z;
  return dx * dx + dy * dy + dz * dz <= tolerance * tolerance ? kBeginLeadIn : kBeginApproach;
}

int32_t TCharacterInteractionCE::StartUserAnimation(TLocalEntity*, int32_t, int32_t*, int64_t*, int64_t) { return -1; }

// An owner that is missing or of another kind counts as unscaled, so callers may multiply by the
// result without a check.
float TCharacterInteractionCE::GetOwnerScale() {
  auto* owner = entity && entity->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(entity) : nullptr;
  return owner ? owner->GetScale() : 1.0f;
}

// The scale is read from the owner at the time of the call, while the switch and the two fractions
// come from the component's settings.
void TCharacterInteractionCE::FillScalingInfo(TInteractionScalingInfo* out) {
  if (!out) return;
  out->synchronise = settings.scaling.enabled;
  out->targetScale = GetOwnerScale();
  out->leadInEnd = settings.scaling.leadInFraction;
  out->leadOutStart = settings.scaling.leadOutFraction;
}

// The first behaviour stays the current one: a later call with another behaviour also answers 0
// but does not replace it. Only a null behaviour is refused.
int32_t TCharacterInteractionCE::StartSession(TEObject* behavior) {
  if (!behavior) return -1;
  if (!currentBehavior) currentBehavior = behavior;
  return 0;
}

void InitDamageQuery(DamageQuery* query) {
  if (query) *query = DamageQuery{};
}

// Keeps at most one entry per entity id. A higher priority replaces the entry and an equal or
// lower one is dropped, so after inserts with priorities 0, 0 and 1 the first record stands until
// the third takes its place.
void TPlayerStatusList::InsertStatusBar(const StatusBarRecord& record, int32_t priority) {
  for (Entry& entry : entries) {
    if (entry.record.entityId != record.entityId) continue;
    if (priority > entry.priority) entry = {record, priority};
    return;
  }
  entries.push_back({record, priority});
}

namespace {

// A function-local static, so the map is built at its first use and does not depend on the order
// in which other statics are set up.
std::map<const TKZWorld*, std::vector<TPlayerStatusList*>*>& WorldPlayers() {
  static std::map<const TKZWorld*, std::vector<TPlayerStatusList*>*> players;
  return players;
}

}  // namespace

// The map keeps the pointer, not a copy of the list. Pass null before the vector or the world goes
// away, or a lookup would find a dead list, even for a new world made at the same address.
void SetWorldPlayerStatusLists(const TKZWorld* world, std::vector<TPlayerStatusList*>* players) {
  if (players)
    WorldPlayers()[world] = players;
  else
    WorldPlayers().erase(world);
}

// Uses find instead of the index operator, so that asking about an unknown world does not add an
// empty entry for it.
std::vector<TPlayerStatusList*>* GetWorldPlayerStatusLists(const TKZWorld* world) {
  auto it = WorldPlayers().find(world);
  return it == WorldPlayers().end() ? nullptr : it->second;
}

// The component holds the new tracker's first reference by plain pointer; the destructor's Release
// is the counterpart.
TLifeTrackerCE::TLifeTrackerCE() : tracker(new TLifeTrackerE()) {}

TLifeTrackerCE::~TLifeTrackerCE() {
  if (tracker) tracker->Release();
}

// The owner is refreshed before the message is passed on, because the tracker acts on its owner
// while it handles a hit, heal or kill. A disabled component swallows the message, so its entity
// takes no damage by this way.
void TLifeTrackerCE::Notify(TENotifyMessage* message) {
  if (!tracker || !IsEnabled()) return;
  if (entity) tracker->owner = entity;
  tracker->Notify(message);
}

// The tracker's triggers can run only once they are attached to the world's script manager;
// without a world or a manager that step is left out. The last attacker's name is cleared so that
// a returning entity does not carry one from its earlier stay.
void TLifeTrackerCE::EnterWorld() {
  TKZLocalEntityComponentE::EnterWorld();
  if (!tracker) return;
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  if (TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr)
    TKZScriptControl::Attach(scripts, &tracker->scriptControl, world);
  tracker->lastAttackerName.Clear();
}

// Undoes EnterWorld before the base class leaves. Detach is called only when a script manager was
// attached, since EnterWorld may have found none.
void TLifeTrackerCE::LeaveWorld() {
  if (tracker) {
    if (tracker->scriptControl.GetScriptManager()) tracker->scriptControl.Detach();
    tracker->ClearDeathState();
  }
  TKZLocalEntityComponentE::LeaveWorld();
}

// `elapsed` is in microseconds, the unit in which the tracker counts its pause after damage.
void TLifeTrackerCE::Tick(int64_t time, int64_t elapsed) {
  TKZLocalEntityComponentE::Tick(time, elapsed);
  if (tracker) tracker->Regenerate(elapsed);
}

// Binding also refills the life to the new maximum, so binding a resource again heals the entity.
// The tracker keeps a plain pointer to the defences inside the component resource, which therefore
// has to outlive the binding.
void TLifeTrackerCE::BindResource(TKZEComponentR* componentResource) {
  TKZLocalEntityComponentE::BindResource(componentResource);
  if (!tracker) return;
  tracker->owner = entity;
  const bool ours = componentResource && componentResource->IsKindOf(TLifeTrackerCR::kClassId);
  if (ours) tracker->Bind(&static_cast<TLifeTrackerCR*>(componentResource)->defences);
}

// With the override switched off in the resource this answers 0 and leaves the bar to the
// components after it. A null record is allowed: the answer 1 then only says that this component
// would fill it.
int32_t TLifeTrackerCE::GetStatusBarInfo(StatusBarRecord* record, TEObject*) {
  const bool ours = resource && resource->IsKindOf(TLifeTrackerCR::kClassId);
  if (ours && !static_cast<TLifeTrackerCR*>(resource)->overridePieInfo) return 0;
  if (!tracker) return 0;
  if (record) record->lifeFraction = tracker->GetLifeFraction();
  return 1;
}

// The defences are written as an embedded object under number 40, and the flag under 41 with 1 as
// its default, matching a tracker that supplies the bar unless told otherwise.
void TLifeTrackerCR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&defences, this, 40);
  stream->SerializeByteDefault(overridePieInfo, 1, 41);
}

void TLifeTrackerCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Defenses (Life)", "", &defences);
  answer.Bool("Overrid Pie Info",
              "If true then the life-tracker will generate the pie info (the icon that floats above the entity).",
              &overridePieInfo);
}

// Adopt hands the new object's first reference to `out`, so nothing has to be released here.
HRESULT TLifeTrackerCR::CreateComponent(TERef& out) {
  out.Adopt(new TLifeTrackerCE());
  return out ? 0 : -1;
}

void TLifeTrackerCR::GetTypeText(TEString& out) { out = "Life Tracker"; }

// The defences attach to the owner's resource whatever the base class answered, so their script
// triggers bind even when the base reports a failure; the caller still gets that result.
HRESULT TLifeTrackerCR::ResolveLinks(TELibrary* library, TKZEntityResource* owner) {
  const HRESULT result = TLocalEntityComponentR::ResolveLinks(library, owner);
  if (owner) defences.AttachToResource(owner);
  return result;
}

// ---------------------------------------------------------------------------
// Local entity.

TLocalEntityResource* TLocalEntity::GetLocalResource() const {
  // The kind check is cached, since nearly every query in this class comes through here. The cache
  // is keyed on the resource pointer: a different pointer repeats the check, the same one returns
  // the kept answer, which may be null for a resource of another kind.
  TKZEntityResource* bound = resource;
  if (bound != localKindChecked_) {
    localKindChecked_ = bound;
    localResource_ = bound && bound->IsKindOf(TLocalEntityResource::kClassId)
                         ? static_cast<TLocalEntityResource*>(bound)
                         : nullptr;
  }
  return localResource_;
}

// A resource let go may be freed and another made at its address: the kept
// answer goes with the binding.
void TLocalEntity::UnbindResource() {
  // The cache is cleared after the base call, so an answer cached during that call is dropped as
  // well.
  TKZLocalEntity::UnbindResource();
  localKindChecked_ = nullptr;
  localResource_ = nullptr;
}

// Both values are enums of 4 bytes that are stored with a default: 0 for no override and
// kVisibilityRangeUnset for no range of its own.
void TLocalEntity::SerializeFields(TEStorageStream* stream) {
  TKZLocalEntity::SerializeFields(stream);
  stream->SerializeEnumDefault(&playerVisibilityOverride, 4, 0, 26);
  stream->SerializeEnumDefault(&visibilityRange, 4, kVisibilityRangeUnset, 27);
}

// The base class sees each message first, then the codes below add their effect. A null message is
// passed to the base and goes no further.
void TLocalEntity::Notify(TENotifyMessage* message) {
  TKZLocalEntity::Notify(message);
  if (!message) return;
  switch (message->code) {
    case kMessageEnable:
      SetEnabled(true);
      break;
    case kMessageDisable:
      SetEnabled(false);
      break;
    case kMessageLifeCheck:
      // A disabled tracker component counts as none, because GetLifeTracker answers null for it.
      // The report is sent to the entity itself at once, through Notify, so derived classes can
      // react to it too.
      if (!GetOwnLifeTracker()) {
        TENotifyMessage own;
        InitNotifyMessage(&own);
        own.sender = this;
        own.code = kMessageNoLifeTracker;
        Notify(&own);
      }
      break;
    case kMessageSetDisplayBit:
      SetDisplayBit();
      break;
    case kMessageClearDisplayBit:
      ClearDisplayBit();
      break;
    default:
      break;
  }
}

void TLocalEntity::CreateView(TERef& out) { out.Adopt(new TLocalView()); }

TLocalEntity::~TLocalEntity() {
  // A marker still filed with a manager leaves it with its entity.
  if (auto* marker = static_cast<TMinimapMarkerE*>(minimapMarker.Get())) marker->target = nullptr;
}

void TLocalEntity::SetEnabled(bool enable) {
  // Without a real change nothing happens, so neither the script nor the handlers run twice for
  // repeated enable messages.
  if ((enabled != 0) == enable) return;
  // The resource's script runs before the state changes.
  TKZWorld* world = GetEntityWorld();
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  TKZEntityResource* bound = resource;
  if (scripts && bound && bound->IsKindOf(TKZLocalEntityResource::kClassId)) {
    auto* local = static_cast<TKZLocalEntityResource*>(bound);
    if (TKZResourceScriptTrigger* trigger =
            local->helper.scriptControl.triggers.FindTrigger(enable ? "OnEnabled" : "OnDisabled")) {
      // The script has to be given a place for its result, but the value is not read: a script can
      // react to the change, not stop it.
      uint8_t result = 0;
      scripts->ExecuteScriptList(trigger, this, nullptr, &result, nullptr);
    }
  }
  if (enable)
    OnEnabled();
  else
    OnDisabled();
}

// Sets absolute times for the simulation and sends relative ones to the image. At world time 10 s,
// with a delay of 2 s and a duration of 3 s, the fade starts at 12,000,000 and the removal time is
// 15,000,000 microseconds, while the image gets 2,000,000 and 3,000,000. Update removes the entity
// once the removal time has passed.
void TLocalEntity::StartFadeOut(float delaySeconds, float durationSeconds) {
  const int64_t now = GetEntityWorldTime();
  // Out-of-range, infinite and NaN seconds clamp; the times saturate.
  const int64_t delay = MicrosecondsFromSeconds(delaySeconds);
  const int64_t duration = MicrosecondsFromSeconds(durationSeconds);
  fadeStartTime = AddMicrosecondsSaturated(now, delay);
  removalTime = AddMicrosecondsSaturated(fadeStartTime, duration);
  const int64_t block[2] = {delay, duration};
  // SendImageCommand posts only when the entity shows something.
  SendImageCommand(kImageFadeOut, block, static_cast<int32_t>(sizeof(block)));
  QueueEntityView();
}

// Reuses the entity's curve object when a motion is already running, so a new motion replaces the
// old one. A mode other than bounce or direct leaves the curve as it was.
void TLocalEntity::StartMotion(const TKZMotionInfo& info) {
  if (!motionCurve) motionCurve.Adopt(new TKZMotionCurve());
  auto* curve = static_cast<TKZMotionCurve*>(motionCurve.Get());
  if (info.mode == TKZMotionInfo::kModeBounce) {
    TKZWorld* world = GetEntityWorld();
    BuildBounceCurve(world ? &world->GetNodeManagerObject() : nullptr, curve, info, world);
  } else if (info.mode == TKZMotionInfo::kModeDirect) {
    BuildDirectCurve(info, curve);
  }
  // A resting entity may drop out of the schedule; this keeps Update coming until the curve has
  // ended.
  mayUnschedule = 0;
  ScheduleNow();
}

// Each part that still has work schedules the next update itself: the always-shown icon, the
// curve, the pending removal and the hostility tracker. When none of them does, this method asks
// for no further update.
void TLocalEntity::Update(int64_t time, int64_t elapsed) {
  TLocalEntityResource* res = GetLocalResource();
  if (res && res->global.alwaysShowIcon) {
    mayUnschedule = 0;
    ScheduleNow();
    ReportStatusToAllPlayers(0, 0);
  }
  if (auto* curve = static_cast<TKZMotionCurve*>(motionCurve.Get())) {
    // Starts from the current placement, so whatever the curve does not write keeps its present
    // value.
    TKZTransform placement = worldTransform;
    if (EvaluateMotionCurve(time, *curve, &placement.position, &placement.rotation)) {
      SetWorldTransform(placement, true);
      QueueEntityView();
    }
    // The test comes after the evaluation, so the first update past the end still places the
    // entity by the curve before the curve is released. At exactly the end time the curve is kept
    // for one more update.
    if (time > curve->GetEndTime()) {
      motionCurve.ReleaseRef();
    } else {
      mayUnschedule = 0;
      ScheduleNow();
    }
  }
  // 0 means that no removal is planned; StartFadeOut sets the time.
  if (removalTime > 0) {
    if (time > removalTime) {
      if (manager) manager->GetRoot().RemoveEntity(this);
    } else {
      ScheduleNow();
    }
  }
  // The owner is set in Activate, so a hostility tracker that was never activated is not ticked.
  THostilityTrackerE* hostility = GetHostilityTracker();
  if (hostility && hostility->owner) {
    hostility->Tick(elapsed);
    ScheduleNow();
  }
}

// Bind also sets the life to the maximum, so the entity starts its life full at this point.
void TLocalEntity::MarkInitialised() {
  flags |= kFlagInitialised;
  if (TLifeTrackerE* tracker = GetOwnLifeTracker()) {
    // A resource without life values leaves the tracker its own (a life
    // tracker component's come from its component resource).
    TLocalEntityResource* res = GetLocalResource();
    const TLifeTrackerR* values = res ? res->GetLifeTrackerSettings() : nullptr;
    tracker->Bind(values ? values : tracker->settings);
  }
}

// The base class goes first, since the marker and the perception need the entity's manager and
// world. The handler for the current enabled state is then run directly, without SetEnabled,
// because the state has not changed and its script must not run.
void TLocalEntity::Activate(TKZWorld* world) {
  TKZLocalEntity::Activate(world);
  if (THostilityTrackerE* hostility = GetHostilityTracker()) {
    hostility->Reset();
    hostility->owner = this;
  }
  RefreshMinimapMarker();
  if (enabled)
    OnEnabled();
  else
    OnDisabled();
  PostEntityPerception();
}

// The perception manager is looked up through the entity's world, so perceptions are withdrawn
// before the base class deactivates. The life link is broken here too, as its record holds both
// entities and would keep the pair alive. The marker can wait until last because it knows its own
// manager.
void TLocalEntity::Deactivate() {
  if (THostilityTrackerE* hostility = GetHostilityTracker()) hostility->Reset();
  if (TLifeTrackerE* tracker = GetOwnLifeTracker()) tracker->BreakLink();
  WithdrawEntityPerception();
  if (auto* custom = static_cast<TPerception*>(customPerception.Get())) {
    if (TPerceptionManager* manager = GetPerceptionManager())
      manager->Withdraw(custom);
    else
      custom->ReleaseSource();
    customPerception.ReleaseRef();
  }
  WithdrawReinitialisedPerceptions(true);
  TKZLocalEntity::Deactivate();
  RemoveMinimapMarker();
}

TPerceptionManager* TLocalEntity::GetPerceptionManager() { return TPerceptionManager::ForWorld(GetEntityWorld()); }

// Posts at most one perception, and only for an entity whose significance is above 0. The kept
// reference is what WithdrawEntityPerception later uses to find it again.
void TLocalEntity::PostEntityPerception() {
  if (entityPerception) return;
  int32_t significance = 0;
  GetSignificance(&significance);
  if (significance <= 0) return;
  TPerceptionManager* manager = GetPerceptionManager();
  if (!manager) return;
  TERef perception;
  perception.Adopt(new TEntityPerception());
  manager->Post(static_cast<TPerception*>(perception.Get()), this, 20.0f);
  entityPerception = perception;
}

// Without a manager the perception still has to let go of its source, this entity, so that is done
// directly. Calling it with nothing posted is harmless.
void TLocalEntity::WithdrawEntityPerception() {
  auto* perception = static_cast<TPerception*>(entityPerception.Get());
  if (!perception) return;
  if (TPerceptionManager* manager = GetPerceptionManager())
    manager->Withdraw(perception);
  else
    perception->ReleaseSource();
  entityPerception.ReleaseRef();
}

// With `all` false this only prunes: perceptions still listed by the manager stay, the expired
// ones are released and dropped. Of three held with one expired, two remain. With `all` true the
// list ends up empty, as Deactivate needs.
void TLocalEntity::WithdrawReinitialisedPerceptions(bool all) {
  TPerceptionManager* manager = GetPerceptionManager();
  std::vector<TERef> kept;
  for (TERef& held : reinitialisedPerceptions) {
    auto* perception = static_cast<TPerception*>(held.Get());
    const bool listed = manager && manager->perceptions.IndexOf(perception) >= 0;
    if (listed && !all) {
      kept.push_back(held);  // still in the set
      continue;
    }
    if (listed)
      manager->Withdraw(perception);
    else
      perception->ReleaseSource();
  }
  reinitialisedPerceptions.swap(kept);
}

// Kind 0 withdraws the current custom perception. Any other kind rewrites the held one with the
// new values, moves it to the re-initialised list and posts a fresh one, so both can be in the
// manager for a while. Without a manager nothing new is posted.
void TLocalEntity::SetCustomPerception(int32_t kind, float durationSeconds, float radius, const TEVector3& offset) {
  TPerceptionManager* manager = GetPerceptionManager();
  const int64_t duration = CustomPerceptionDuration(durationSeconds);
  if (auto* held = static_cast<TCustomPerception*>(customPerception.Get())) {
    if (kind == 0) {
      if (manager)
        manager->Withdraw(held);
      else
        held->ReleaseSource();
    } else {
      // Re-initialised in place; it leaves the manager by expiry only.
      held->source = this;
      held->kind = kind;
      // The post time starts again together with the new duration; with the old time kept, the
      // perception would expire too early.
      held->postTime = manager ? manager->Now() : 0;
      held->duration = duration;
      held->radius = radius;
      held->offset = offset;
      // Expired entries are pruned before the next one is added, so repeated changes do not make
      // the list grow without end.
      WithdrawReinitialisedPerceptions(false);
      // The list takes its reference before the member gives up its own below, which keeps the
      // object alive across the move.
      reinitialisedPerceptions.emplace_back(held);
    }
    customPerception.ReleaseRef();
  }
  if (kind == 0 || !manager) return;
  TERef perception;
  perception.Adopt(new TCustomPerception());
  auto* custom = static_cast<TCustomPerception*>(perception.Get());
  custom->kind = kind;
  custom->duration = duration;
  custom->offset = offset;
  manager->Post(custom, this, radius);
  customPerception = perception;
}

// A visibility range set on the entity takes the place of the base class's size class; the unset
// value lets the base answer through.
int32_t TLocalEntity::GetSizeClass() {
  const int32_t base = TKZLocalEntity::GetSizeClass();
  return visibilityRange != kVisibilityRangeUnset ? visibilityRange : base;
}

// The new value must be stored before the region manager is called, because GetSizeClass, which
// reads it, decides where the entity is filed. An entity that is not active has nothing to
// re-file.
void TLocalEntity::SetVisibilityRange(int32_t value) {
  if (value == visibilityRange) return;
  visibilityRange = value;
  // The region manager re-files the entity when its size class changed.
  if (IsActive() && manager) manager->GetRegionManager().ChangeViewRegionKind(this);
  QueueEntityView();
}

// The first life tracker component decides alone: if it is disabled the answer is null, even when
// a second, enabled one follows it in the chain.
TLifeTrackerE* TLocalEntity::GetLifeTracker() {
  for (TKZEComponentE* c = GetFirstComponent(); c; c = c->GetNext()) {
    if (!c->IsKindOf(TLifeTrackerCE::kClassId)) continue;
    if (!c->IsEnabled()) return nullptr;
    TLifeTrackerE* tracker = static_cast<TLifeTrackerCE*>(c)->tracker;
    if (tracker) tracker->owner = this;  // the component's tracker belongs to its entity
    return tracker;
  }
  return nullptr;
}

TLifeTrackerE* TLocalEntity::GetOwnLifeTracker() { return GetLifeTracker(); }

// An entity without an enabled tracker counts as dead. The negated comparison also makes a life
// that is not a number count as dead, which `life <= 0` would not.
bool TLocalEntity::IsDead() {
  TLifeTrackerE* tracker = GetLifeTracker();
  return !tracker || !(tracker->life > 0.0f);
}

bool TLocalEntity::HasLifeLeft() { return !IsDead(); }

// The lock-out check comes before the components, so a player of the wrong group gets -1 whatever
// they would say. After that the first component with an answer of 0 or more wins; a null query
// passes the check and reaches the components as null.
int32_t TLocalEntity::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  if (!IsLockoutAllowedForWorld(query ? query->asking : nullptr, this)) return -1;
  for (TKZEComponentE* c = GetFirstComponent(); c; c = c->GetNext()) {
    if (!c->IsKindOf(TLocalEntityComponentE::kClassId)) continue;
    const int32_t answer = static_cast<TLocalEntityComponentE*>(c)->QueryComponentInteraction(query, out);
    if (answer >= 0) return answer;
  }
  return -1;
}

// The bar offset grows with the entity: 2 units up at scale 1.5 become 3. Any answer other than 0
// ends the walk, negative ones included, and 0 at the end means that no component had a bar to
// show.
int32_t TLocalEntity::GetStatusBarInfo(StatusBarRecord* record, TEObject* player) {
  // The resource's bar places and styles it; the first component that
  // answers decides what it shows.
  TLocalEntityResource* res = GetLocalResource();
  const TStatusBarSettings* settings = res ? res->GetStatusBarSettings() : nullptr;
  if (settings && record) {
    const float scale = GetScale();
    record->barOffset = {settings->offset.x * scale, settings->offset.y * scale, settings->offset.z * scale};
    record->style = settings->style;
  }
  for (TKZEComponentE* c = GetFirstComponent(); c; c = c->GetNext()) {
    if (!c->IsKindOf(TLocalEntityComponentE::kClassId)) continue;
    const int32_t answer = static_cast<TLocalEntityComponentE*>(c)->GetStatusBarInfo(record, player);
    if (answer != 0) return answer;
  }
  return 0;
}

// The entity's override comes first, with 0 meaning "ask the resource". Only 2 and 3 are final;
// any other value is derived from the resource's class. An override of 1 on a plain TBlockR
// therefore gives 3, on a TArmouryBR 2.
int32_t TLocalEntity::GetPlayerVisibilityMode() {
  TLocalEntityResource* res = GetLocalResource();
  if (!res) return 2;
  int32_t mode = playerVisibilityOverride;
  if (mode == 0) mode = res->global.playerVisibility;
  if (mode == 2 || mode == 3) return mode;
  // Derive: ordinary blocks take part fully, everything else partly.
  if (!res->IsKindOfName("TBlockR") || res->IsKindOfName("TMinionGateBR") ||
      res->IsKindOfName("TVorthaneGateBR") || res->IsKindOfName("TArmouryBR"))
    return 2;
  return 3;
}

// The value travels through `out`; the return value is 0 in every case. An entity without a local
// resource has significance 0, which also keeps PostEntityPerception from posting.
int32_t TLocalEntity::GetSignificance(int32_t* out) {
  TLocalEntityResource* res = GetLocalResource();
  if (out) *out = res ? res->global.significance : 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Properties, view and resource.

void TLocalEntity::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZLocalEntity::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Read only: a request to set it is left unanswered.
  if (answer.Declare("Attach Triggers", "", kPropertyTypeObject) && answer.IsGet()) {
    answer.SetWord(PropertyWordFromPointer(GetAttachTrackerParent()));
    answer.Answered();
  }
  if (answer.Declare("Player Visibility Test Participation (Override)",
                     "How the entity will participate when the player wants to determine if other entities are "
                     "visible to him (this setting is can be used to override the equivalent resource setting).",
                     kPropertyTypePlayerVisibility)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(playerVisibilityOverride));
    } else {
      playerVisibilityOverride = IntFromPropertyWord(answer.Word());
      QueueEntityView();
    }
    answer.Answered();
  }
  // Setting goes through SetVisibilityRange, not straight to the field, so that the region manager
  // re-files the entity.
  if (answer.Declare("Visibility Range", "", kPropertyTypeVisibilityRange)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromInt(visibilityRange));
    else
      SetVisibilityRange(IntFromPropertyWord(answer.Word()));
    answer.Answered();
  }
}

void TLocalEntity::DetachView() {
  // The image goes with the view: its records stop, and the timed records
  // start again from the beginning once the entity is shown again.
  if (TEObject* media = GetMultimedia())
    if (media->IsKindOf(TMultimediaE::kClassId)) static_cast<TMultimediaE*>(media)->Deactivate();
  // Released last, after the multimedia has stopped.
  view.ReleaseRef();
}

// The marker belongs to the resource, so it is made again after a successful change. On failure
// the old marker stays, and any success code of the base class becomes 0.
HRESULT TLocalEntity::ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                                     TKZEntityResource* newResource) {
  const HRESULT result = TKZLocalEntity::ChangeResource(request, world, newResource);
  if (result < 0) return result;
  RefreshMinimapMarker();
  return 0;
}

// Like the two model getters below, answers null when the bound resource is missing or not of the
// local kind.
TREModelResource* TLocalEntity::GetModel() {
  TLocalEntityResource* res = GetLocalResource();
  return res ? res->GetModel() : nullptr;
}

TREModelResource* TLocalEntity::GetLowDetailModel() {
  TLocalEntityResource* res = GetLocalResource();
  return res ? res->GetLowDetailModel() : nullptr;
}

TREModelResource* TLocalEntity::GetCameraColliderModel() {
  TLocalEntityResource* res = GetLocalResource();
  return res ? res->GetCameraColliderModel() : nullptr;
}

// The text belongs to the resource: the pointer must not be kept past a change of resource.
const char* TLocalEntity::GetScreenName() {
  TLocalEntityResource* res = GetLocalResource();
  return res ? res->screenName.CStr() : nullptr;
}

// Massive projectiles are stopped only when the resource asks for it; any other projectile is
// blocked. An entity without a local resource blocks nothing.
bool TLocalEntity::BlocksProjectile(TEObject* projectile) {
  TLocalEntityResource* res = GetLocalResource();
  if (!res || !projectile) return false;
  if (projectile->IsKindOfName("TMassivePE")) return res->global.blockMassiveProjectiles != 0;
  return true;
}

// ---------------------------------------------------------------------------
// Collision and occlusion parts.

int32_t TLocalEntity::ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) {
  // With collision models the base class does the work, and its positive results become 0. Without
  // them an entity with a local resource succeeds with no parts, and one without answers -1.
  if (GetCollisionModelCount() > 0) {
    const int32_t result = TKZLocalEntity::ForEachCollisionPart(callback, frame, user);
    return result < 0 ? result : 0;
  }
  return GetLocalResource() ? 0 : -1;
}

// Hands out the parts for occlusion fading: the hit volumes first when the resource wants them,
// then its sphere volumes. Frame 1 places the spheres with the world matrix, frame 0 leaves them
// in the entity's own space; other frames are refused.
int32_t TLocalEntity::ForEachSecondaryPart(TKZCollisionPartCallback callback, int32_t frame, void* user) {
  TLocalEntityResource* res = GetLocalResource();
  if (!res) return 0;
  if (!callback || (frame != 0 && frame != 1)) return -1;
  const TOcclusionFadingR& fading = res->GetOcclusionFading();
  if (fading.useHitVolumes) {
    const int32_t result = ForEachCollisionPart(callback, frame, user);
    if (result < 0) return result;
  }
  const float scale = GetScale();
  TEMatrix4x4 world;
  GetWorldMatrix(&world);
  for (int32_t i = 0; i < fading.volumes.GetCount(); ++i) {
    const TOcclusionFadingVolumeR* volume = fading.volumes.GetVolume(i);
    if (!volume || volume->type != TOcclusionFadingVolumeR::kSphere) continue;
    TRESphere sphere = {volume->centre, volume->radius};
    // Centre and radius are scaled together, in both frames: at scale 2 a sphere at (0, 1, 0) with
    // radius 0.5 becomes (0, 2, 0) with radius 1.
    if (scale != 1.0f) {
      sphere.centre = {sphere.centre.x * scale, sphere.centre.y * scale, sphere.centre.z * scale};
      sphere.radius *= scale;
    }
    TKZCollisionPart part;
    MakeCollisionPartSphere(sphere, frame == 1 ? &world : nullptr, &part);
    // A callback that answers false ends the walk early. That is no error, so the result is still
    // 0.
    if (!callback(part, user)) break;
  }
  return 0;
}

// Answers 0 for a hit and -1 for a miss, with entry and exit in `out`. From (0, 0, -5) along (0,
// 0, 1) against a unit sphere at the origin, b is -5, c is 24 and the root is 1, so the ray enters
// at 4 and leaves at 6. The probe has to be in the same space as boundingSphere, as nothing is
// transformed here.
int32_t TLocalEntity::HitTestBoundingSphere(const TKZPickProbe& probe, float out[2]) {
  // The ray origin + t * direction against the sphere; t within the probe's
  // length.
  const TRESphere& sphere = boundingSphere;
  const TEVector3& d = probe.direction;
  const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
  // A zero direction has no ray and would divide by zero below; the negated test also turns away a
  // length that is not a number.
  if (!(dd > 0.0f)) return -1;
  const TEVector3 m = {probe.origin.x - sphere.centre.x, probe.origin.y - sphere.centre.y,
                       probe.origin.z - sphere.centre.z};
  // Dividing by the squared length means the direction need not be a unit vector. t then counts in
  // multiples of it: with (0, 0, 2) the same ray enters at 2 and leaves at 3, and the probe's
  // length is compared in that measure.
  const float b = (m.x * d.x + m.y * d.y + m.z * d.z) / dd;
  const float c = (m.x * m.x + m.y * m.y + m.z * m.z - sphere.radius * sphere.radius) / dd;
  const float discriminant = b * b - c;
  if (discriminant < 0.0f) return -1;
  const float root = std::sqrt(discriminant);
  // An origin inside the sphere gives a negative entry, which is raised to 0.
  const float enter = std::max(0.0f, -b - root);
  const float leave = -b + root;
  if (leave < 0.0f || enter > probe.length) return -1;
  if (out) {
    out[0] = enter;
    out[1] = leave;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Nodes.

namespace {

// Null for an entity outside a world; the node methods below check for it.
const TKZNodeManager* NodesOf(TLocalEntity* entity) {
  TKZWorld* world = entity->GetEntityWorld();
  return world ? &world->GetNodeManagerObject() : nullptr;
}

// Moves the world position, keeping the rotation and the layer transform.
void SetEntityLayerPosition(TLocalEntity* entity, const TEVector3& position) {
  TKZTransform transform = entity->GetWorldTransform();
  transform.position = position;
  entity->SetWorldTransform(transform, false);
}

}  // namespace

// Looks for a node within 2 units, but none higher than 0.5 above the entity: at height 3 the
// limit is 3.5, which keeps it from picking a floor overhead.
int32_t TLocalEntity::FindNearestNode(TKZNode* out) {
  const TKZNodeManager* nodes = NodesOf(this);
  if (!nodes) return -1;
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  query.point = worldTransform.position;
  query.radius = 2.0f;
  query.highestY = worldTransform.position.y + 0.5f;
  return nodes->SearchNearestNode(query, out);
}

// Fills in the entity's position in world and layer terms, then shifts both by the centre of the
// model's bounding sphere. When there is no model or it gives no sphere, the plain positions
// stand.
int32_t TLocalEntity::GetCenterLocation(LocationRecord* out) {
  if (!out) return -1;
  out->entity = this;
  out->nodeX = nodeX;
  out->nodeZ = nodeZ;
  out->nodeLayer = nodeLayer;
  out->worldPosition = worldTransform.position;
  out->layerPosition = layerTransform.position;
  TLocalEntityResource* res = GetLocalResource();
  if (TREModelResource* model = res ? res->GetModel() : nullptr) {
    TEVector3 centre;
    float radius = 0.0f;
    if (model->GetBoundingSphere(&centre, &radius) >= 0) {
      for (TEVector3* p : {&out->worldPosition, &out->layerPosition}) {
        p->x += centre.x;
        p->y += centre.y;
        p->z += centre.z;
      }
    }
  }
  return 0;
}

// snapState tells how node and position relate: 0 settled, 1 moved to a node, 2 off any node, 3
// moved to a node from the deferred call. States 1 and 3 wait for SnapToNode to bring the position
// to the node.
void TLocalEntity::MoveToNode(const TKZNode& node) {
  snapState = 1;
  TKZLocalEntity::MoveToNode(node);
}

// The default node stands for "no node"; the position is left alone.
void TLocalEntity::LeaveNode() {
  snapState = 2;
  SetNode(TKZNode{});
}

void TLocalEntity::MoveToNodeDeferred(const TKZNode& node) {
  snapState = 3;
  TKZLocalEntity::MoveToNode(node);
}

// Ends in state 0 in every case. With `skip`, without a world or for a node without a position,
// the entity stays where it is but no longer waits for a snap.
void TLocalEntity::SnapToNode(bool skip) {
  const TKZNodeManager* nodes = NodesOf(this);
  TEVector3 position;
  if (!skip && nodes && nodes->GetNodePosition(GetNode(), &position) >= 0) SetEntityLayerPosition(this, position);
  snapState = 0;
}

// Settles a waiting snap and then takes the entity off its node, so states 0, 1 and 3 all end in
// 2. SnapToNode has to come before LeaveNode because it reads the node that LeaveNode clears.
void TLocalEntity::ApplyPendingSnap() {
  switch (snapState) {
    case 1:
    case 3:
      SnapToNode(false);
      LeaveNode();
      break;
    case 0:
      LeaveNode();
      break;
    default:
      break;
  }
}

// Each check comes before the first change, so false means the entity has not moved. On success
// the state is 0 and the node is set.
bool TLocalEntity::TeleportToNode(const TKZNode& node, const TEVector3* position) {
  const TKZNodeManager* nodes = NodesOf(this);
  if (!nodes || !nodes->IsValidNode(node)) return false;
  TEVector3 target;
  if (position)
    target = *position;
  else if (nodes->GetNodePosition(node, &target) < 0)
    return false;
  if (snapState < 0 || snapState > 3) return false;
  SetEntityLayerPosition(this, target);
  // In state 0 the target given by the caller stands. In the other states the entity is snapped
  // afterwards, which puts it at the node's own position where the node has one.
  switch (snapState) {
    case 0:
      SetNode(node);
      break;
    case 1:
    case 3:
      SetNode(node);
      SnapToNode(false);
      break;
    case 2:
      // The entity is on no node here; the deferred move sets the node and state 3, and the snap
      // right after it ends in 0.
      MoveToNodeDeferred(node);
      SnapToNode(false);
      break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Minimap marker.

void TLocalEntity::SetMinimapMarker(const char* name) {
  // An empty name removes the marker. An unknown name does the same by another way, since
  // CreateMinimapMarker drops the old marker before it looks at the null resource.
  if (!name || !*name) {
    RemoveMinimapMarker();
    return;
  }
  const TEResourceList* markers = GetMinimapMarkerResources();
  const int32_t index = markers ? markers->IndexOfSecondName(name) : -1;
  CreateMinimapMarker(index >= 0 ? markers->GetResource(index) : nullptr);
}

void TLocalEntity::CreateMinimapMarker(TEResource* markerResource) {
  auto* old = static_cast<TMinimapMarkerE*>(minimapMarker.Get());
  // Read before the old marker is removed, so a marker that was hidden stays hidden when it is
  // replaced; the first marker starts visible.
  const uint8_t visible = old ? old->visible : 1;
  RemoveMinimapMarker();
  if (!markerResource || !markerResource->IsKindOf(TMinimapMarkerR::kClassId)) return;
  TERef ref;
  ref.Adopt(new TMinimapMarkerE());
  auto* marker = static_cast<TMinimapMarkerE*>(ref.Get());
  marker->target = this;
  marker->QueueEntityView();
  marker->BindResource(static_cast<TMinimapMarkerR*>(markerResource));
  marker->visible = visible;
  marker->QueueEntityView();
  // The entity takes its reference before the marker is filed, so RemoveMinimapMarker can find it
  // even when there is no manager to file it with.
  minimapMarker = ref;
  if (manager) manager->GetRoot().AddEntity(marker);
}

void TLocalEntity::RemoveMinimapMarker() {
  auto* marker = static_cast<TMinimapMarkerE*>(minimapMarker.Get());
  if (!marker) return;
  // The marker's own manager is asked, not the entity's, so removal also works once the entity has
  // left its manager, and a marker never filed is skipped.
  if (marker->manager) marker->manager->GetRoot().RemoveEntity(marker);
  // Others may still hold the marker, so its plain pointer to this entity is cleared before the
  // reference is given up.
  marker->target = nullptr;
  minimapMarker.ReleaseRef();
}

void TLocalEntity::RefreshMinimapMarker() {
  TLocalEntityResource* res = GetLocalResource();
  if (res)
    CreateMinimapMarker(res->GetMinimapMarker());
  else
    RemoveMinimapMarker();
  auto* marker = static_cast<TMinimapMarkerE*>(minimapMarker.Get());
  if (!marker) return;
  TKZEntityResource* markerResource = marker->resource;
  // Overrides the visibility CreateMinimapMarker carried over from the old marker: after a refresh
  // the resource decides.
  if (markerResource && markerResource->IsKindOf(TMinimapMarkerR::kClassId))
    marker->visible = static_cast<TMinimapMarkerR*>(markerResource)->visible;
  marker->QueueEntityView();
}

// ---------------------------------------------------------------------------
// Status bars and lock-out groups.

void TLocalEntity::ReportStatusToPlayer(TPlayerStatusList* player, int32_t priority, int32_t value) {
  // Builds the bar in layers: life fraction and value first, then the resource's settings, then
  // whatever the components put over them. Entities without a local resource or with no bar to
  // show are left out.
  TLocalEntityResource* res = GetLocalResource();
  if (!player || !res || !ShowsStatusBar()) return;
  StatusBarRecord record;
  record.entityId = id;
  TLifeTrackerE* tracker = GetLifeTracker();
  // Life 30 of 120 gives 0.25. A missing tracker or a maximum of 0 gives 0, which avoids the
  // division.
  record.lifeFraction = tracker && tracker->maximumLife != 0.0f ? tracker->life / tracker->maximumLife : 0.0f;
  record.value = value;
  if (const TStatusBarSettings* settings = res->GetStatusBarSettings())
    record.settingsWord[0] = record.settingsWord[1] = settings->settingsWord;
  GetStatusBarInfo(&record, nullptr);
  // A component can hide the bar by setting a negative fraction; 0 still shows an empty one.
  if (record.lifeFraction < 0.0f) return;
  player->InsertStatusBar(record, priority);
}

// A world for which no player lists were set reports to nobody.
void TLocalEntity::ReportStatusToAllPlayers(int32_t priority, int32_t value) {
  std::vector<TPlayerStatusList*>* players = GetWorldPlayerStatusLists(GetEntityWorld());
  if (!players) return;
  for (TPlayerStatusList* player : *players) ReportStatusToPlayer(player, priority, value);
}

// The lock-out counts only in a network game. Group 0 on either side and an asker without a group
// are let in; otherwise the numbers must match: an entity of group 2 admits groups 0 and 2 but not
// 1.
bool TLocalEntity::IsLockoutGroupAllowed(const int32_t* askingGroup, TLocalEntity* entity) {
  if (!IsNetworkGame()) return true;
  TLocalEntityResource* res = entity ? entity->GetLocalResource() : nullptr;
  if (!res || !askingGroup || res->global.multiplayer.lockoutGroup == 0) return true;
  return *askingGroup == 0 || *askingGroup == res->global.multiplayer.lockoutGroup;
}

// Nobody asking means allowed. An asker without a side group is passed on as null, not as group 0,
// though both are admitted.
bool TLocalEntity::IsLockoutAllowedForWorld(TLocalEntity* asking, TLocalEntity* entity) {
  if (!asking) return true;
  int32_t group = 0;
  return IsLockoutGroupAllowed(asking->GetLockoutSideGroup(&group) ? &group : nullptr, entity);
}

// ---------------------------------------------------------------------------
// Components.

void TLocalEntity::RemoveAfterDelay(int64_t delay) {
  // Leaves the waiting to a TSelfDestructCE on the entity, which counts the delay down on its own
  // scheduled ticks.
  TERef ref;
  ref.Adopt(new TSelfDestructCE());
  auto* component = static_cast<TSelfDestructCE*>(ref.Get());
  component->remaining = delay;
  // Joins disabled, so that enabling replays the entity's state on it.
  component->flags &= static_cast<uint8_t>(~TKZEComponentE::kFlagEnabled);
  AddComponent(component);
  // Registers and activates it as far as the entity is registered and in
  // the world.
  Enable(component);
}

// Joins two 32-bit halves into the delay. Both go through unsigned types, so a low half of -1 with
// a high half of 0 gives 4,294,967,295; with its sign extended it would overwrite the high half
// and give -1.
void TLocalEntity::AddSelfDestructComponent(int32_t low, int32_t high) {
  RemoveAfterDelay(static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                        static_cast<uint32_t>(low)));
}

void TSelfDestructCE::EnterWorld() {
  TLocalEntityComponentE::EnterWorld();
  // The count starts on entering the world, so time spent outside it does not use up the delay.
  lastTime = GetComponentWorldTime(this);
  // Joins the scheduler at most once, and not for an entity that is already leaving.
  if ((flags & kFlagScheduled) || !entity || !entity->manager || entity->HasFlags(TKZEntity::kFlagLeaving)) return;
  entity->manager->GetComponentScheduler().AddComponent(this);
}

void TSelfDestructCE::ScheduledTick(int64_t time) {
  TLocalEntityComponentE::ScheduledTick(time);
  // Subtracts the time since the last tick: 500 left and two ticks 300 apart give 200, then -100,
  // and the entity is removed. A delay of 0 goes at the first tick.
  const int64_t elapsed = time - lastTime;
  lastTime = time;
  // Unsigned, so that extreme delays and times cannot overflow.
  remaining = static_cast<int64_t>(static_cast<uint64_t>(remaining) - static_cast<uint64_t>(elapsed));
  if (remaining > 0 || !entity || !entity->manager) return;
  // The root's reference may be the owner's last one, and the owner's chain
  // holds this component.
  TERef owner(entity);
  // Keeps this component alive until the method returns, since the removal below can release the
  // chain it hangs on.
  TERef self(this);
  entity->manager->GetRoot().RemoveEntity(entity);
}

// Adds the same entry, 42, once for each matching component, so the list shows how many match but
// not which. A null list is allowed, and the answer is 0 in any case.
int32_t TLocalEntity::ListCharacterInteractions(TLocalEntity* asking, TEIntList* list) {
  TInteractionQuery query;
  query.asking = asking;
  for (TKZEComponentE* c = GetFirstComponent(); c; c = c->GetNext()) {
    if (!c->IsKindOf(TCharacterInteractionCE::kClassId)) continue;
    if (static_cast<TCharacterInteractionCE*>(c)->MatchInteraction(query) && list) list->Add(42);
  }
  return 0;
}

int32_t TLocalEntity::FindCharacterInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  if (!query || !out) return -1;
  // Emptied first, so a caller that gets -1 is not left with an earlier match.
  out->Release();
  TCharacterInteractionCE* best = nullptr;
  TCharacterInteraction* bestRecord = nullptr;
  for (TKZEComponentE* c = GetFirstComponent(); c; c = c->GetNext()) {
    if (!c->IsKindOf(TCharacterInteractionCE::kClassId)) continue;
    auto* component = static_cast<TCharacterInteractionCE*>(c);
    TCharacterInteraction* record = component->MatchInteraction(*query);
    // The lowest order wins and the first keeps a tie: with orders 5, 3 and 3 the second component
    // is chosen.
    if (!record || (bestRecord && record->order >= bestRecord->order)) continue;
    best = component;
    bestRecord = record;
  }
  if (!best) return -1;
  out->component = best;
  // Points into the chosen component, so it is to be used only while that component lives.
  out->record = bestRecord;
  return 0;
}

// ---------------------------------------------------------------------------
// Geometry helpers.

float SignedAngleToPoint(const AngleReference& reference, const TEVector3& point) {
  // The angle is measured in the XZ plane, in radians; height counts only for the side. For a
  // direction along +Z and a side normal of (1, 0, 0), a point straight along +X gives +pi/2 and
  // one along -X gives -pi/2.
  const float dx = point.x - reference.origin.x;
  const float dy = point.y - reference.origin.y;
  const float dz = point.z - reference.origin.z;
  const float lengthA = std::sqrt(reference.directionX * reference.directionX +
                                  reference.directionZ * reference.directionZ);
  const float lengthB = std::sqrt(dx * dx + dz * dz);
  // A point straight above or below the origin, or a direction without length, has no angle; 0
  // also avoids the division.
  if (lengthA == 0.0f || lengthB == 0.0f) return 0.0f;
  float cosine = (reference.directionX * dx + reference.directionZ * dz) / (lengthA * lengthB);
  // Rounding can push the cosine slightly past 1, for which acos would give no number.
  cosine = std::fmax(-1.0f, std::fmin(1.0f, cosine));
  const float angle = std::acos(cosine);
  const float side = dx * reference.sideNormal.x + dy * reference.sideNormal.y + dz * reference.sideNormal.z;
  return side < 0.0f ? -angle : angle;
}

// Refuses a second point and keeps the first; SingleEntryList below overwrites instead.
bool AppendSinglePoint(SinglePointList* list, const TEVector3& point) {
  if (!list || list->count >= 1) return false;
  list->point = point;
  list->count = 1;
  return true;
}

int32_t SingleEntryList(SinglePointList* list, const TEVector3& position) {
  if (!list) return -1;
  list->point = position;
  list->count = 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Registration.

void RegisterLocalEntityClasses() {
  // Classes declared with their own helpers are registered through those, so a new marker,
  // hostility, image or attach class belongs in its helper, not in this list.
  RegisterObjectClass<TLocalEntityResource>();
  RegisterObjectClass<TLocalEntityGlobalResource>();
  RegisterObjectClass<TLocalEntityGlobalMultiplayerResource>();
  RegisterObjectClass<TLocalEntityDetectionR>();
  RegisterObjectClass<TLEComponentPreviewInfo>();
  RegisterMinimapMarkerClasses();
  RegisterHostilityClasses();
  RegisterObjectClass<TLocalEntity>();
  RegisterObjectClass<TLocalEntityList>();
  RegisterLocalImageClasses();
  RegisterObjectClass<TEntityPerception>();
  RegisterObjectClass<TActionPerception>();
  RegisterObjectClass<TStatePerception>();
  RegisterObjectClass<TSpellPerception>();
  RegisterObjectClass<TCustomPerception>();
  RegisterAttachTrackerClasses();
}

void RegisterComponentClasses() {
  RegisterObjectClass<TLocalEntityComponentE>();
  RegisterObjectClass<TLocalEntityComponentR>();
  RegisterObjectClass<TLifeTrackerCE>();
  RegisterObjectClass<TLifeTrackerCR>();
  RegisterObjectClass<TCharacterInteractionCE>();
  RegisterObjectClass<TSelfDestructCE>();
  RegisterLifeTrackerClasses();
  RegisterObjectClass<TMultimediaE>();
}
