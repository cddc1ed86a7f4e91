/*
 * Runs the short actions that pair an animation or a delay with one effect on the world: dying,
 * triggering, absorbing and teleporting out. Start sets the action up, Update watches the time and
 * causes the effect, and Stop fades tracks or completes what is still due. Targets are looked up
 * again at each use, because they may have left the world since the action was made. Three
 * process-wide callbacks link these actions to other systems, and each is tested for null before
 * it is called.
 */
#include "game/Actions/Strikes/OneShotActions.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

// The entity is in a world: registered with a manager.
bool InWorld(const TEObject* object) {
  // The kind test must come before the cast; a null object, a non-entity or an entity without a
  // manager all count as outside the world.
  return object && object->IsKindOf(TKZEntity::kClassId) && static_cast<const TKZEntity*>(object)->manager;
}

void OneShotActionsFadeActionTrack(TCActionE* action, TCharacterE* character) {
  if (TRETrackAM* track = action->GetPlayingActionTrack())
    character->GetMixer()->animationMixer.StopTrack(track, TCCustomAE::kStopFade);
}

// The result points into the resource and is valid no longer than the resource; a null or
// unrelated resource gives null.
TKZAnimationLink* OneShotActionsAnimationOfLink(TActionResource* resource) {
  return resource && resource->IsKindOf(TCCustomAR::kClassId) ? &static_cast<TCCustomAR*>(resource)->animation
                                                                : nullptr;
}

TCTeleportOutAE::MinionStore g_minionStore = nullptr;
TCDeadAE::SpeechStop g_speechStop = nullptr;
TCTriggerAE::WorldBlockTest g_worldBlockTest = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// Death.

void TCDeadAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeIntDefault(deathType, 1, 30);
  stream->SerializeBoolDefault(dropInventory, false, 31);
  stream->SerializeBoolDefault(motionBone, false, 32);
}

void TCDeadAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Type", "", 0x46007b, &deathType);
  answer.Bool("Drop Inventory", "Should the character drop all inventory items when the action fires?",
              &dropInventory);
  answer.Bool("Motion Bone", "If true then the motion bone during the animation will be used.", &motionBone);
}

void TCDeadAR::CreateActionEntity(TERef& out) { MakeAction<TCDeadAE>(out); }

bool TCDeadAR::MatchesQuery(const TCActionQuery& query) const {
  // The death type travels in the query's option (1 unless a caller asks for another).
  return TCActionR::MatchesQuery(query) && query.option == deathType;
}

void TCDeadAE::SetSpeechStop(SpeechStop stop) { g_speechStop = stop; }
VT_HOOK("TCDeadAE::SetSpeechStop", g_speechStop != nullptr)

int32_t TCDeadAE::Start(const int64_t* now) {
  const int32_t result = TCActionE::Start(now);
  if (result < 0) return result;
  if (!resource || !resource->IsKindOf(TCDeadAR::kClassId)) return -1;
  auto* dead = static_cast<TCDeadAR*>(resource);
  // The animation is the last step that can fail. The posture, inventory and speech change only
  // after it has started, so a failed start leaves them untouched.
  if (PlayAnimationWithMotion(&dead->animation, 0.0f, 0.0f, dead->motionBone) < 0) return -1;
  character->posture = kPostureDead;
  if (dead->dropInventory) character->DropAllItems();
  if (g_speechStop) g_speechStop(character);
  // Every creature attached to any of the character's points goes free.
  if (TEObject* tracker = character->GetAttachTrackerParent();
      tracker && tracker->IsKindOf(TAttachTrackerParentE::kClassId))
    static_cast<TAttachTrackerParentE*>(tracker)->ForEachAttachPoint(254, nullptr, 0, 0);
  return 0;
}

// ---------------------------------------------------------------------------
// Trigger.

void TCTriggerActionR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(triggerMoment, 0.0f, 50);
  stream->SerializeIntDefault(triggerType, 0, 51);
}

void TCTriggerActionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Trigger Moment", "", &triggerMoment);
  answer.Enum("Type", "", 0x464309, &triggerType);
}

int32_t TCTriggerAE::Start(const int64_t* now) {
  const int32_t result = TCActionE::Start(now);
  if (result < 0) return result;
  return PlayAnimation(OneShotActionsAnimationOfLink(resource), 0.0f, 0.0f) < 0 ? -1 : 0;
}

bool TCTriggerAE::Update(const int64_t* now, const int64_t* elapsed) {
  // The result is not used: this action's end is decided by elapsed time alone, in the return
  // below.
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // TCTriggerActionR declares no class id of its own, so its instance size identifies it before
  // the cast. Any other resource triggers halfway through.
  const float moment = resource && resource->GetInstanceSize() == sizeof(TCTriggerActionR)
                           ? static_cast<TCTriggerActionR*>(resource)->triggerMoment
                           : 0.5f;
  // With a duration of 2000000 and a moment of 0.5 this fires once 1000000 has passed. The
  // duration test avoids a division by zero. An update that jumps past the end still fires for a
  // moment up to 1, because the test precedes the return.
  if (!fired && duration > 0 &&
      static_cast<float>(*now - startTime) / static_cast<float>(duration) >= moment)
    Fire();
  return *now - startTime < duration;
}

void TCTriggerAE::SetWorldBlockTest(WorldBlockTest test) { g_worldBlockTest = test; }
VT_HOOK("TCTriggerAE::SetWorldBlockTest", g_worldBlockTest != nullptr)

bool TCTriggerAE::IsWorldBlocked() {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  return g_worldBlockTest && world && g_worldBlockTest(world);
}

void TCTriggerAE::Fire() {
  // Leaving before fired is set is what makes Update try again.
  if (IsWorldBlocked()) return;
  auto* entity = target.Get();
  if (InWorld(entity) && entity->IsKindOf(TLocalEntity::kClassId) && character &&
      static_cast<TLocalEntity*>(entity)->ActivateBy(character) >= 0) {
    TCActionEvent event;
    event.kind = TCActionEvent::kFired;
    event.sequenceNumber = sequenceNumber;
    event.action = this;
    character->OnActionEvent(event);
  }
  // Set after the event, so code run by OnActionEvent still sees fired as false. A missing or
  // refusing target also ends here, which prevents repeated attempts.
  runningFlags |= kActionSucceeded;
  fired = true;
}

void TCTriggerAE::Stop(const int64_t* now) {
  TCCustomAE::Stop(now);
  // Applied after the base stop, so that a trigger that fired ends as succeeded whatever flags the
  // base leaves.
  if (fired) runningFlags |= kActionSucceeded;
}

// ---------------------------------------------------------------------------
// Absorb.

void TCAbsorbAR::CreateActionEntity(TERef& out) { MakeAction<TCAbsorbAE>(out); }

bool TCAbsorbAE::TargetAnswers() {
  TEObject* entity = target.Get();
  if (!InWorld(entity) || !entity->IsKindOf(TLocalEntity::kClassId)) return false;
  TInteractionQuery query;
  query.asking = character;
  InteractionMatch match;
  const int32_t answer = static_cast<TLocalEntity*>(entity)->QueryComponentInteraction(&query, &match);
  // The match is released whatever the answer; only the answer's sign matters here.
  match.Release();
  return answer >= 0;
}

int32_t TCAbsorbAE::SetTarget(TLocalEntity* entity) {
  // Stored before the world test, so the target stays set even when -1 is returned.
  target = entity;
  if (!InWorld(entity)) return -1;
  TInteractionQuery query;
  query.asking = character;
  InteractionMatch match;
  const int32_t answer = entity->QueryComponentInteraction(&query, &match);
  match.Release();
  return answer;
}

int32_t TCAbsorbAE::Start(const int64_t* now) {
  const int32_t result = TCActionE::Start(now);
  if (result < 0) return result;
  auto* entity = target.As<TKZLocalEntity>();
  if (!entity || !character) return -1;
  const TEVector3& a = character->GetWorldTransform().position;
  const TEVector3& b = entity->GetWorldTransform().position;
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  // Squared distances are compared, which needs no root. With a touch range of 2 the reach is 3:
  // an offset of (2, 0, 2) gives 8 against 9 and passes, while (3, 0, 1) gives 10 and fails.
  const float reach = character->GetTouchRange() + 1.0f;
  if (dx * dx + dy * dy + dz * dz > reach * reach) return -1;
  if (!TargetAnswers()) return -1;
  return PlayBlendedAnimation(OneShotActionsAnimationOfLink(resource), 0.0f, 0.0f, false) < 0 ? -1 : 0;
}

bool TCAbsorbAE::AbsorbTick() {
  auto* entity = target.Get();
  if (!InWorld(entity) || !entity->IsKindOf(TLocalEntity::kClassId)) return false;
  // Counts attempts, including those in which the target gives nothing.
  ++ticks;
  float given = 0.0f;
  static_cast<TLocalEntity*>(entity)->GiveTo(character, 1.0f, &given);
  return given != 0.0f;
}

bool TCAbsorbAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // Zero means not scheduled yet, so the first tick falls due one interval after the first update,
  // not at once.
  if (nextTick == 0) nextTick = *now + kTickInterval;
  if (running && *now > nextTick) {
    AbsorbTick();
    // Advancing from the due time rather than from now keeps the rhythm. If the first update is at
    // 5000000, a tick is due after 6000000; one run at 6300000 leaves the next due at 7000000.
    // After a long gap, missed ticks are made up one per update.
    nextTick += kTickInterval;
  }
  return running && TargetAnswers();
}

void TCAbsorbAE::Stop(const int64_t* now) {
  TCCustomAE::Stop(now);
  if (character) OneShotActionsFadeActionTrack(this, character);
}

// ---------------------------------------------------------------------------
// Teleport out.

void TCTeleportOutAR::CreateActionEntity(TERef& out) { MakeAction<TCTeleportOutAE>(out); }

void TCTeleportOutAE::SetMinionStore(MinionStore store) { g_minionStore = store; }
VT_HOOK("TCTeleportOutAE::SetMinionStore", g_minionStore != nullptr)

int32_t TCTeleportOutAE::Start(const int64_t* now) {
  const int32_t result = TCActionE::Start(now);
  if (result < 0) return result;
  teleportStart = *now;
  if (auto* custom = resource && resource->IsKindOf(TCCustomAR::kClassId) ? static_cast<TCCustomAR*>(resource)
                                                                           : nullptr)
    animationSeconds = static_cast<float>(custom->GetAnimationDuration()) * 0.000001f;
  return 0;
}

bool TCTeleportOutAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // The first update only moves the state on, so the character stays in the world until the second
  // one.
  if (state == 0) {
    state = 1;
    return true;
  }
  if (state == 1) {
    state = 2;  // first: leaving the world stops the action again
    TeleportOut();
  }
  return false;
}

void TCTeleportOutAE::TeleportOut() {
  if (!character) return;
  // This reference keeps the character alive while the store and the removal run, even if the
  // world held the last other one.
  TERef held(character);
  // The store is called before the removal, while the character still has its manager.
  if (g_minionStore) g_minionStore(character);
  if (TKZEntityManager* manager = character->manager) manager->GetRoot().RemoveEntity(character);
}

void TCTeleportOutAE::Stop(const int64_t* now) {
  TCCustomAE::Stop(now);
  // State 2 means the teleport has been done or is under way. It is set before the call, so a Stop
  // caused by the removal does not teleport a second time.
  if (state != 2) {
    state = 2;
    TeleportOut();
  }
  // Tested again here because leaving the world may have cleared the pointer.
  if (character) OneShotActionsFadeActionTrack(this, character);
}

