#include "game/Characters/Core/Character.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/MovementController.h"

#include <cstring>
#include <map>
#include <typeinfo>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"

#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Skills/Skill.h"
#include "kz/Entity/KZResourceChangeRequest.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

HRESULT TCharacterR::CreateEntity(TERef& out) {
  auto* character = new TCharacterE;
  out = character;
  character->Release();
  return 0;
}

int32_t TCharacterR::SpawnWithAppearance(TEObject* appearance, TERef& out) {
  out.ReleaseRef();
  if (!appearance) return -1;
  if (SpawnEntity(out) < 0) return -1;
  auto* character = out.As<TCharacterE>();
  if (!character) {
    out.ReleaseRef();
    return -1;
  }
  character->lifeTracker.Bind(&lifeValues);
  character->mana = character->GetMaxMana();
  const int32_t id =
      appearance->IsKindOf(TCAppearance::kClassId) ? static_cast<TCAppearance*>(appearance)->id : -1;
  if (character->appearanceId == id) return 0;
  // The appearance of that id in the character's own resource's list.
  TCharacterR* own = character->GetCharacterResource();
  TCAppearance* found = own ? own->FindAppearance(id) : nullptr;
  character->appearance = found;
  if (!found) {
    // Answered as a failure: the caller asked for an appearance the
    // resource does not have. The character stays in `out`.
    character->appearanceId = -1;
    return -1;
  }
  character->appearanceId = id;
  return 0;
}

// ---------------------------------------------------------------------------
// Character.

HRESULT TCharacterE::ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                                    TKZEntityResource* newResource) {
  // The appearance is carried over by name.
  const TCharacterR* before = GetCharacterResource();
  const TCAppearance* oldLook = before ? before->FindAppearance(appearanceId) : nullptr;
  const TEString oldName = oldLook ? oldLook->name : TEString();
  // Refusals come before anything changes, so that a refused change leaves
  // the old resource bound: a character takes only a character resource,
  // and a look the new kind has no appearance of that name for would be lost.
  auto* next = newResource && newResource->IsKindOf(TCharacterR::kClassId) ? static_cast<TCharacterR*>(newResource)
                                                                          : nullptr;
  if (!next) return -1;
  if (oldLook && next != before && !next->appearances.list.GetAppearance(next->FindAppearanceByName(oldName.CStr())))
    return -1;
  // The old resource's multimedia stops; the new one's starts.
  const bool playing = (flags & kFlagActive) != 0;
  if (playing) StopMultimedia();
  // The id names an appearance of the old resource: the rebinding must not
  // look it up in the new one (the look goes over by name below).
  // Likewise the life tracker keeps the life values it had: whether it takes
  // the new ones is the request's choice below.
  const int32_t oldId = appearanceId;
  const TLifeTrackerR* oldLife = lifeTracker.settings;
  appearanceId = -1;
  const HRESULT result = TKZLocalEntity::ChangeResource(request, world, newResource);
  appearanceId = oldId;
  lifeTracker.settings = oldLife;
  TCharacterR* now = GetCharacterResource();
  if (result < 0 || !now) {
    if (playing) StartMultimedia();
    return result;
  }
  RefreshMinimapMarker();
  TCAppearance* look =
      oldLook ? now->appearances.list.GetAppearance(now->FindAppearanceByName(oldName.CStr())) : nullptr;
  appearanceId = look ? look->id : -1;
  appearance = look;
  ApplyAppearance();
  ApplyAppearanceSettings();
  if (movementController) {
    ::ResetMovementToIdle(movementController.get());
    InitMovementController(movementController.get());
  }
  if (playing) StartMultimedia();
  // The actions, the behaviours and the pose came from the old resource.
  actionControl.Reset();
  actionControl.activated = 1;
  ClearBehaviors();
  ResetBehaviors();
  if (currentPose) multimedia.StopMultimedia(&currentPose->multimedia, 0);
  ResetPoseAndMixer();
  // The tracker is still bound to the life values it had.
  UpdateLifeAndDefenses();
  if (request->takeResists) lifeTracker.SetExtraResists(&now->lifeValues.resists);
  if (!request->keepLife) {
    lifeTracker.Bind(&now->lifeValues);
    UpdateLifeAndDefenses();
  }
  if (!request->keepMana) mana = GetMaxMana();
  return 0;
}

bool TCharacterE::IsDead() { return dead != 0 || TLocalEntity::IsDead(); }

void TCharacterE::AddHostileSide(TKZEntity* hostileSide) {
  if (!hostileSide || IsHostileSide(hostileSide->id)) return;
  hostileSides.Add(hostileSide);
}

bool TCharacterE::IsHostileSide(int32_t hostileSideId) const {
  for (int32_t i = 0; i < hostileSides.GetCount(); ++i) {
    const TKZEntity* listed = hostileSides.GetEntity(i);
    if (listed && listed->id == hostileSideId) return true;
  }
  return false;
}

void TCharacterE::ForgetHostileSide(int32_t hostileSideId, uint8_t oldCode, uint8_t newCode) {
  for (int32_t i = hostileSides.GetCount() - 1; i >= 0; --i) {
    const TKZEntity* listed = hostileSides.GetEntity(i);
    if (listed && listed->id == hostileSideId) hostileSides.RemoveAt(i);
  }
  if (oldCode != TSideRelationList::kHostile || newCode != TSideRelationList::kFriendly) return;
  auto* target = currentTarget.As<TCharacterE>();
  TSideE* targetSide = target ? target->GetSide() : nullptr;
  if (targetSide && targetSide->id == hostileSideId) currentTarget.ReleaseRef();
}

int32_t TCharacterE::GetSyncStateValue() {
  const TCBehavior* running = behaviorManager.GetRunning();
  return running ? static_cast<int32_t>(running->GetClassId()) : -1;
}

bool TCharacterE::KeepsOwnOccupancyTest() const { return typeid(*this) == typeid(TCharacterE); }

float TCharacterE::GetTouchRange() {
  const TCharacterR* kind = GetCharacterResource();
  return kind ? kind->touchRange * GetScale() : 0.0f;
}

namespace {

TKZEntity* AsEntity(TEObject* object) {
  return object && object->IsKindOf(TKZEntity::kClassId) ? static_cast<TKZEntity*>(object) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Action events and the character's queue operations.

namespace {

TECreatorFn g_interruptCreator = nullptr;

// The running actions an interrupt of movement may break off: path move,
// old-style turn, turn, step.
constexpr uint32_t kInterruptibleMovements[] = {0x464408, 0x464410, 0x4644b6, 0x464447};
constexpr uint32_t kInterruptActionId = 0x46440e;

}  // namespace

void TCharacterE::SetInterruptActionCreator(TECreatorFn creator) { g_interruptCreator = creator; }
VT_HOOK("TCharacterE::SetInterruptActionCreator", g_interruptCreator != nullptr)

namespace {

// Out of the event path, which most characters take without callbacks.
[[gnu::noinline]] void RunActionCallbacks(TCharacterE* character, const TCActionEvent& event) {
  // A copy: a callback may register or drop callbacks.
  const std::vector<TCharacterE::ActionCallbackEntry> callbacks = character->actionCallbacks;
  for (const auto& entry : callbacks) entry.callback(entry.context, character, event);
}

}  // namespace

void TCharacterE::OnActionEvent(const TCActionEvent& event) {
  TERef keep(this);
  // The running behaviour hears of it first.
  if (TCBehavior* running = behaviorManager.GetRunning()) {
    TERef keepBehavior(running);
    running->HandleEvent(TCBehaviorEvent{event.kind, event.sequenceNumber, event.action});
  }
  if (actionListener) actionListener->OnActionEvent(this, event);
  NotifyStateOfActionEvent(event);
  NotifyPlayerOfActionEvent(event);
  if (!actionCallbacks.empty()) RunActionCallbacks(this, event);
  // Other kinds (a trigger fired) reach neither operation.
  if (event.kind == TCActionEvent::kSucceeded)
    OnActionSucceeded(event);
  else if (event.kind == TCActionEvent::kEnded)
    OnActionEnded(event);
}

void TCharacterE::NotifyStateOfActionEvent(const TCActionEvent& event) {
  // The movement controller waits for the moves, jumps and tunnels it
  // started: it hears of each end by the action's number.
  if (movementController && (event.kind == TCActionEvent::kEnded || event.kind == TCActionEvent::kSucceeded))
    OnMovementActionEnded(movementController.get(), event.sequenceNumber, event.kind == TCActionEvent::kSucceeded);
}

void TCharacterE::NotifyPlayerOfActionEvent(const TCActionEvent& event) {
  auto* owner = group.As<TGroupE>();
  if (owner && owner->IsPlayerGroup()) owner->OnMemberEvent(this, event);
}

void TCharacterE::AddActionCallback(ActionCallback callback, void* context) {
  if (callback) actionCallbacks.push_back({callback, context});
}

void TCharacterE::RemoveActionCallback(ActionCallback callback, void* context) {
  for (auto it = actionCallbacks.begin(); it != actionCallbacks.end(); ++it)
    if (it->callback == callback && it->context == context) {
      actionCallbacks.erase(it);
      return;
    }
}

int32_t TCharacterE::QueueInterruptAction() {
  const int32_t count = actionControl.GetQueueCount();
  if (TActionEntity* last = count > 0 ? actionControl.GetQueuedAction(count - 1) : nullptr;
      last && last->IsKindOf(kInterruptActionId))
    return last->sequenceNumber;
  if (!g_interruptCreator) return -1;
  TERef made;
  g_interruptCreator(made);
  auto* action = made.As<TActionEntity>();
  return action ? actionControl.QueueAction(action, 2, kQueueSupersedes | kQueueReplacesEqual) : -1;
}

int32_t TCharacterE::InterruptMovement() {
  const TActionEntity* running = actionControl.GetCurrentAction();
  if (!running || !g_interruptCreator) return -1;
  bool moving = false;
  for (uint32_t id : kInterruptibleMovements) moving = moving || running->IsKindOf(id);
  if (!moving) return -1;
  TERef made;
  g_interruptCreator(made);
  auto* action = made.As<TActionEntity>();
  return action ? actionControl.QueueAction(action, 1, kQueueSupersedes) : -1;
}

// ---------------------------------------------------------------------------
// Record, update groups, activation and messages.

namespace {

// Active characters per update group, per world: each simulation counts its
// own. Only Activate and Deactivate touch it, on the simulation thread; an
// entry leaves the table when both its counts are back to 0.
struct TUpdateGroupCounts {
  int32_t counts[2] = {0, 0};
};
std::map<const TKZWorld*, TUpdateGroupCounts>& UpdateGroupTable() {
  static std::map<const TKZWorld*, TUpdateGroupCounts> table;
  return table;
}

}  // namespace

TCharacterE::TCharacterE() {
  timedEntities.owner = this;
  lifeTracker.owner = this;
  mixer.owner = this;
  actionControl.SetCharacter(this);
  behaviorManager.character = this;
  footprint.owner = this;
  effects.owner = this;
  items.owner = this;
  // Characters trip the regions of the region tree (pressure plates and
  // the like) as they move.
  flags |= kFlagRegionTreeTested;
  // The items are the character's own component: enabled, and never saved
  // under a component id of their own.
  items.flags |= TKZEComponentE::kFlagEnabled | TKZEComponentE::kFlagBuiltIn;
  // The items join the component chain, so they follow the character's
  // registration, simulation, world, grid, pause and suspension, and the
  // items they list are registered through them.
  AddComponent(&items);
  TECreateObject<TCharacterESC>(scriptControl);
  if (TCharacterESC* control = GetCharacterScriptControl()) control->character = this;
}

TCharacterE::~TCharacterE() {
  // The items are a member: they leave the chain before they die, or the
  // entity's own destructor would release them (and the link after them)
  // once more.
  RemoveComponent(&items);
  actionControl.Reset();
  mixer.Reset();
  if (TCharacterESC* control = GetCharacterScriptControl()) {
    control->Detach();
    control->character = nullptr;
  }
}

const TCTurnOldAR* TCharacterE::FindTurnAction() const {
  const TCharacterR* own = GetCharacterResource();
  return own ? own->FindTurnAction(0) : nullptr;
}

void TCharacterE::UpdatePose(bool force) {
  if (force) mixer.EvaluatePendingPose();
  if (poseOverride) return;
  constexpr uint32_t kPoseClassId = 0x46444a;
  TCActionQuery query;
  query.classId = kPoseClassId;
  query.weaponKind = GetWeaponKind();
  query.conditions = (stance == 2 ? 0x2u : 0x1u) | (IsFloating() ? 0x4u : 0x8u);
  TCActionR* pose = FindActionResource(nullptr, query);
  if (!pose) {
    // No set names one: the first fitting pose of the resource's own list.
    const TCharacterR* own = GetCharacterResource();
    for (int32_t i = 0; own && !pose && i < own->actionList.GetCount(); ++i) {
      TEObject* item = own->actionList.GetItem(i);
      if (item && item->IsKindOf(TCActionR::kClassId) && static_cast<TCActionR*>(item)->MatchesQuery(query))
        pose = static_cast<TCActionR*>(item);
    }
  }
  poseRefreshTime = -1;
  if (pose == currentPose && !force) return;
  animationBusyUntil = -1;
  if (currentPose) multimedia.StopMultimedia(&currentPose->multimedia, 0);
  currentPose = pose;
  if (!pose) return;
  multimedia.StartMultimedia(&pose->multimedia, this, 0);
  if (!pose->IsKindOf(TCCustomAR::kClassId)) return;
  auto* custom = static_cast<TCCustomAR*>(pose);
  TREAnimationResource* animation = custom->GetAnimation();
  if (!animation) return;
  const TRETrackAM* base = mixer.GetTrack(0);
  if (base && base->GetAnimation() == animation) return;
  PlayPoseAnimation(custom);
  // Armed (negative) until the first refresh check after the start.
  poseRefreshTime = -(GetEntityWorldTime() + animation->duration);
}

int32_t TCharacterE::GetUpdateGroupCount(const TKZWorld* world, int32_t group) {
  if (group != 1 && group != 2) return 0;
  const auto& table = UpdateGroupTable();
  const auto found = table.find(world);
  return found == table.end() ? 0 : found->second.counts[group - 1];
}

float TCharacterE::ComputeScale() const {
  const TCharacterR* own = GetCharacterResource();
  const TCAppearance* look = appearance.As<TCAppearance>();
  const float lower = (look ? look->scaleMinMod : 0.0f) + (own ? own->scaleMin : 1.0f);
  const float upper = (look ? look->scaleMaxMod : 0.0f) + (own ? own->scaleMax : 1.0f);
  // The ends are exact: 0 gives the lower sum, 255 the upper one.
  if (scaleSeed == 0) return lower;
  if (scaleSeed == 255) return upper;
  const float s = static_cast<float>(scaleSeed) * 0.003921569f;
  return lower * (1.0f - s) + upper * s;
}

void TCharacterE::SetContactRadius(float value) {
  const TCharacterR* own = GetCharacterResource();
  const bool largeBoss = own && own->bossProperties.bigBadBoss && own->bossProperties.allowLargeContactRadius;
  const float limit = largeBoss ? kBossContactRadiusLimit : kContactRadiusLimit;
  contactRadius = value < 0.0f ? -1.0f : (value > limit ? limit : value);
}

void TCharacterE::SetContactRadiusOnHit(float value) {
  const float kept = contactRadius;
  SetContactRadius(value);
  contactRadiusOnHit = contactRadius;
  contactRadius = kept;
}

float TCharacterE::DrainMana(float amount) {
  if (!(amount > 0.0f)) return 0.0f;  // NaN included
  const float spent = amount > mana ? mana : amount;
  mana -= spent;
  return spent;
}

void TCharacterE::SerializeFields(TEStorageStream* stream) {
  TLocalEntity::SerializeFields(stream);
  stream->SerializeByte(scaleSeed, 40);
  stream->SerializeString(name, 41);
  stream->SerializeInt(groupId, 42);
  stream->SerializeInt(appearanceId, 46);
  stream->SerializeEmbedded(&defaultBehaviorMode, this, 47);
  stream->SerializeEmbedded(&lifeTracker, this, 48);
  stream->SerializeEmbedded(&announcements, this, 49);
  stream->SerializeEmbedded(&items, this, 53);
  stream->SerializeEmbedded(&attachParent, this, 54);
  stream->SerializeEmbedded(&attachChild, this, 55);
  stream->SerializeEmbedded(scriptControl.Get(), this, 56);
  stream->SerializeFloatDefault(contactRadius, -1.0f, 57);
  stream->SerializeIntDefault(onDamageHostile, 0, 58);
  stream->SerializeIntDefault(onDeathHostile, 0, 59);
  stream->SerializeEmbedded(&wayPoints, this, 60);
  stream->SerializeByteDefault(waterReflect, 0, 61);
  stream->SerializeFloatDefault(contactRadiusOnHit, -1.0f, 62);
  stream->SerializeByteDefault(walkAway, 1, 63);
  stream->SerializeEmbedded(&announcementSets, this, 64);
  stream->SerializeByteDefault(disableShadow, 0, 65);
  stream->SerializeByteDefault(highBiasShadow, 0, 66);
}

namespace {
constexpr uint32_t kPropertyTypeGroup = 0x466007;
constexpr uint32_t kPropertyTypeAnnouncementSets = 0x400a012;
constexpr uint32_t kPropertyTypeCharacterTriggers = 0x400a006;
constexpr uint32_t kPropertyTypeAnnouncements = 0x461107;
}  // namespace

void TCharacterE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntity::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // An unnamed character answers its appearance's screen name, else the
  // appearance's own name; without an appearance nothing.
  if (answer.Declare("Name", nullptr, kPropertyTypeText)) {
    if (answer.IsSet()) {
      name.Assign(reinterpret_cast<const char*>(answer.Word()));
    } else {
      const TEString* shown = &name;
      const auto* look = appearance.As<TCAppearance>();
      if (name.IsEmpty() && look) shown = look->screenName.IsEmpty() ? &look->name : &look->screenName;
      answer.SetWord(PropertyWordFromPointer(shown->GetCharacters()));
    }
    answer.Answered();
  }
  // The group entity; a set takes the given group's id (-1 for none) and
  // joins it.
  if (answer.Declare("Group", nullptr, kPropertyTypeGroup)) {
    if (answer.IsSet()) {
      auto* given = reinterpret_cast<TEObject*>(answer.Word());
      groupId = given && given->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(given)->id : -1;
      JoinGroupById();
    } else {
      answer.SetWord(PropertyWordFromPointer(group.Get()));
    }
    answer.Answered();
  }
  answer.Member("Announcements (old)", nullptr, kPropertyTypeAnnouncements, &announcements);
  answer.Member("Announcement Sets (new)", "Attach announcementsets to the character.", kPropertyTypeAnnouncementSets,
                &announcementSets);
  answer.Member("Default Behavior Mode", nullptr, TCBehaviorModeLink::kPropertyType, &defaultBehaviorMode);
  auto clamped = [&](const char* property, float* field, void (TCharacterE::*set)(float)) {
    if (!answer.Declare(property, nullptr, kPropertyTypeFloat)) return;
    if (answer.IsSet()) {
      (this->*set)(FloatFromPropertyWord(answer.Word()));
    } else {
      answer.SetWord(PropertyWordFromFloat(*field));
    }
    answer.Answered();
  };
  clamped("Contact Radius", &contactRadius, &TCharacterE::SetContactRadius);
  clamped("Contact Radius (OnHit)", &contactRadiusOnHit, &TCharacterE::SetContactRadiusOnHit);
  answer.Bool("Water Reflect", nullptr, &waterReflect);
  answer.Bool("Disable Shadow", nullptr, &disableShadow);
  answer.Bool("High-Bias Shadow", nullptr, &highBiasShadow);
  answer.Member("Script Control", nullptr, kPropertyTypeCharacterTriggers, scriptControl.Get());
  answer.Enum("OnDamageHostile", "Sets who becomes bostile when the character is hurt", TSideE::kPropertyTypeHostileScope,
              &onDamageHostile);
  answer.Enum("OnDeathHostile", "Sets who becomes bostile when the character is killed", TSideE::kPropertyTypeHostileScope,
              &onDeathHostile);
  lifeTracker.AccessProperty(request, value);
  answer.Object("Way-Points", "Generic way-point table.", &wayPoints);
  answer.Bool("WalkAway (Deprecated!)", "When set to false the vorthane cannot push this character away.",
              &walkAway);
}

void TCharacterE::Notify(TENotifyMessage* message) {
  TLocalEntity::Notify(message);
  if (!message || !IsActive()) return;
  switch (message->code) {
    case kMessageTurn: {
      float angle = 0.0f;
      std::memcpy(&angle, &message->words[0], sizeof angle);
      TKZTransform transform = GetWorldTransform();
      QuaternionRotateY(&transform.rotation, angle);
      SetWorldTransform(transform, true);
      break;
    }
    case kMessageRefreshFootprint:
      footprint.flags |= TCFootprint::kRecompute;
      LeaveFootprint();
      break;
    case kMessageResetRotation: {
      TKZTransform transform = GetWorldTransform();
      transform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      SetWorldTransform(transform, true);
      break;
    }
    case kMessageRequestNodeCheck:
      RequestNodeCheck();
      break;
    case kMessageManaDrain:
      if (const auto* record = reinterpret_cast<const TDamageRecord*>(message->words[0])) DrainMana(record->amount);
      break;
    case TLifeTrackerE::kMessageAreaDamage:
      // The blow may drive the character back; a suction projectile's
      // blast sucks as its hit does.
      if (const auto* area = reinterpret_cast<const TAreaDamageRecord*>(message->words[0])) {
        if (area->driveBack > 0.0f) StumbleBackFrom(area->centre, area->driveBack);
        OnVacuumProjectileHit(area->source, AsEntity(message->sender));
      }
      break;
    case TLifeTrackerE::kMessageProjectileHit:
      // The projectile sends its hit; the record names its shooter.
      if (const auto* hit = reinterpret_cast<const TProjectileHitRecord*>(message->words[0]))
        OnVacuumProjectileHit(AsEntity(message->sender), hit->shooter);
      break;
    default:
      HandleDamageMessage(message);
      break;
  }
  if (message->code == kMessageDeathEvent) return;
  const TKZWorld* world = GetEntityWorld();
  if (world && (world->GetFlags() & TKZWorld::kFlagActivating)) return;
  NotifyLifeTracker(message);
}

void TCharacterE::Activate(TKZWorld* world) {
  scale = ComputeScale();
  TLocalEntity::Activate(world);
  actionControl.activated = 1;
  effects.owner = this;

  // Activated again without a deactivation: its old count goes first, so a
  // world never keeps a count nobody gives back (a later world at the same
  // address would inherit it and place characters in other groups).
  LeaveUpdateGroup();
  TUpdateGroupCounts& counts = UpdateGroupTable()[world];
  updateGroup = counts.counts[0] > counts.counts[1] ? 2 : 1;
  ++counts.counts[updateGroup - 1];
  updateGroupWorld = world;
  forceBehaviorStep = 1;
  // A mount left pending from before is not carried into the map.
  mountTarget.ReleaseRef();
  ClearMountState();

  attachRefreshTime = -1;
  attachStamp = -1;
  const TCharacterR* own = GetCharacterResource();
  if (own && own->avoidHazards)
    stateFlags |= kStateAvoidHazards;
  else
    stateFlags &= ~kStateAvoidHazards;
  if ((stateFlags & kStatePlaceOnValidNode) && PlaceOnValidNode(world) < 0) {
    TEString text;
    Describe(text);
    DebugPrintf("Invalid character found: %s", kDebugWarning, text.CStr());
  }
  // The life tracker's triggers join the world's script manager first, its
  // killer of an earlier life forgotten; then the character's own.
  if (world) TKZScriptControl::Attach(world->GetScriptManager(), &lifeTracker.scriptControl, world);
  lifeTracker.lastAttackerName.Clear();
  if (TCharacterESC* control = GetCharacterScriptControl(); control && world)
    TKZScriptControl::Attach(world->GetScriptManager(), control, world);
  // The skills act for this character; life, defences and mana start full
  // from the kind.
  BindSkillOwner(&skillManager, this);
  ResetStats();
  // A passive world keeps the home a character was given.
  if (!world || !(world->GetFlags() & TKZWorld::kFlagPassive))
    SetMoveTargetPosition(layerTransform.position, GetNode(), &homeLocation);
  ResetBehaviors();
  stateFlags |= kStateActive;
  stateFlags &= ~kStateAttached;
  timedEntities.owner = this;
  lifeTracker.owner = this;
  timedEntities.Reset();
  ResetVelocityEstimate();
  // The impact buffer starts full.
  vacuumImpactBuffer.settings = own ? &own->vacuumImpactBuffer : nullptr;
  vacuumImpactBuffer.value = vacuumImpactBuffer.settings ? vacuumImpactBuffer.settings->maxHitPoints : 0.0f;
  interactionManager.Bind(this, world);
  // A controller deactivated with the character is bound to it again.
  if (movementController && !movementController->character)
    ActivateMovementController(this, movementController.get());
  EnsureRunAndGunTracker();
  UpdateFacingFromRotation(layerTransform.rotation, this);
  // The model bound, the pose chosen and evaluated: a placed character has
  // its pose from its first tick.
  ResetPoseAndMixer();
  StartMultimedia();
  BindAttachTrackers(world);
  wayPoints.ResolveLinks(manager);
  safePosInfo.ReleaseRef();
  timedList.clear();
  // Only a kind that moves in deep water floats.
  floatState.reset();
  if (own && own->movesInDeepWater) {
    floatState = std::make_unique<TCFloatState>();
    InitFloatState(floatState.get(), this);
  }
  // The victim table only for a kind whose behaviours take part in sync
  // attacks.
  constexpr uint32_t kSyncAttackVictimBehavior = 0x46416b;
  const TEObject* victimBehavior = nullptr;
  for (int32_t i = 0; own && !victimBehavior && i < own->behaviorResources.resources.GetCount(); ++i) {
    const TEObject* item = own->behaviorResources.resources.GetItem(i);
    if (item && item->IsKindOf(kSyncAttackVictimBehavior)) victimBehavior = item;
  }
  syncAttackVictims.Build(this, victimBehavior);
}

void TCharacterE::OnTransformChanged() {
  TLocalEntity::OnTransformChanged();
  UpdateFacingFromRotation(layerTransform.rotation, this);
}

void TCharacterE::LeaveFootprint() { footprint.Refresh(); }

void TCharacterE::LeaveFootprintTellingNodes(int32_t code) {
  if (!(footprint.flags & TCFootprint::kRecompute)) {
    TCharacterE::LeaveFootprint();
    return;
  }
  TKZNodeList nodes;
  footprint.CollectNodes(&nodes, 0);
  const int32_t before = nodes.GetCount();
  TCharacterE::LeaveFootprint();
  for (int32_t i = 0; i < footprint.cells.GetCount(); ++i)
    nodes.AddUnique(TKZMoveSystem::NodeOfCell(footprint.cells.cells[i]));
  TKZWorld* world = GetEntityWorld();
  if (nodes.GetCount() == before || !world) return;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = this;
  message.code = code;
  world->GetNodeManagerObject().NotifyEntitiesOnNodes(nodes, &message);
}

void TCharacterE::LeaveUpdateGroup() {
  if (updateGroup == 1 || updateGroup == 2) {
    auto& table = UpdateGroupTable();
    const auto found = table.find(updateGroupWorld);
    if (found != table.end()) {
      int32_t& count = found->second.counts[updateGroup - 1];
      if (count > 0) --count;
      if (found->second.counts[0] == 0 && found->second.counts[1] == 0) table.erase(found);
    }
  }
  updateGroup = 0;
  updateGroupWorld = nullptr;
}

void TCharacterE::Deactivate() {
  LeaveUpdateGroup();
  // The effects finish without the owner: nothing is recomputed.
  effects.ClearEffects();
  actionControl.Reset();
  if (currentPose) multimedia.StopMultimedia(&currentPose->multimedia, 0);
  currentPose = nullptr;
  if (movementController) DeactivateMovementController(movementController.get());
  stateFlags &= ~kStateActive;
  StopMultimedia();
  lifeTracker.scriptControl.Detach();
  if (TCharacterESC* control = GetCharacterScriptControl()) control->Detach();
  // The partners are counted: a removed character lets them go, and its
  // refresh leaves the world's queue.
  interactionManager.Clear();
  TKZDeferredJobQueue::Remove(&interactionManager.refreshJob);
  interactionManager.Bind(nullptr, nullptr);
  DestroyRunAndGunTracker();
  // The announcements leave the world with the character.
  announcements.values[0] = announcements.values[1] = 0;
  UnbindAttachTrackers();
  TLocalEntity::Deactivate();
  attachParent.RefreshCapacity();
  wayPoints.ReleaseLinks();
  speechHandle = -1;
  timedEntities.Reset();
  // Remembered attackers are counted: a removed character lets them go.
  timedList.clear();
  // The death set-up names the killer, which may hold this character.
  deadSetup.ReleaseRef();
  ClearMoveTarget(&homeLocation);
  // The target and the leader are counted and may be leaving too.
  currentTarget.ReleaseRef();
  leader.ReleaseRef();
  suctionSource.ReleaseRef();
  ClearBehaviors();
  ClearSkills(&skillManager);
  skillManager.owner = nullptr;
  effects.RemoveAllEffects();
  mountTarget.ReleaseRef();
  ClearMountState();
  pendingMountStart.ReleaseRef();
  // A minion spell holding the character lets go of it.
  holdingSpell.ReleaseRef();
  FreeScriptedMove();
  // The mixer lets go of tracks, deformations (which hold the character)
  // and its pose source; the owner sets itself again before the next pose.
  mixer.Reset();
  mixer.owner = this;
  floatState.reset();
  safePosInfo.ReleaseRef();
  syncAttackVictims.Clear();
}

void TCharacterE::MarkSuspended() {
  TLocalEntity::MarkSuspended();
  stateFlags &= ~kStateActive;
}

void TCharacterE::ClearSuspended() {
  TLocalEntity::ClearSuspended();
  if (freezeCount <= 0) stateFlags |= kStateActive;
}

void TCharacterE::StartSimulation(TKZWorld* world) {
  TLocalEntity::StartSimulation(world);
  TECreateObject<TCHostilityTrackerE>(hostilityTracker);
  // Activation binds the tracker; one made after it is bound here.
  if (IsActive())
    if (THostilityTrackerE* tracker = GetHostilityTracker()) tracker->owner = this;
  JoinGroupById();
}

void TCharacterE::StopSimulation() {
  if (auto* own = group.As<TGroupE>()) {
    TERef keep(this);
    own->RemoveMember(this);
    group.ReleaseRef();
  }
  hostilityTracker.ReleaseRef();
  TLocalEntity::StopSimulation();
}

TGroupE* TCharacterE::GetGroup() {
  if (groupId == -1) return nullptr;
  auto* own = group.As<TGroupE>();
  if (own && own->id == groupId) return own;
  TKZEntity* found = manager ? manager->FindEntityById(groupId) : nullptr;
  return found && found->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(found) : nullptr;
}

// The group the tracker's owner is listed in hears its new and dropped
// hostiles (a character joining a group brings those it has).
void TCHostilityTrackerE::OnHostileAdded(TKZEntity* entity) {
  auto* character = owner.As<TCharacterE>();
  if (auto* own = character ? character->group.As<TGroupE>() : nullptr) own->AddThreat(entity);
}

void TCHostilityTrackerE::OnHostileRemoved(TKZEntity* entity) {
  auto* character = owner.As<TCharacterE>();
  if (auto* own = character ? character->group.As<TGroupE>() : nullptr) own->RemoveThreat(entity);
}

void TCharacterE::JoinGroupById() {
  if (groupId == -1) return;
  TKZEntity* found = manager ? manager->FindEntityById(groupId) : nullptr;
  auto* next = found && found->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(found) : nullptr;
  auto* old = group.As<TGroupE>();
  if (next == old) return;
  TERef keep(this);
  if (old) old->RemoveMember(this);
  if (next) next->AddMember(this);
  group = next;
}

