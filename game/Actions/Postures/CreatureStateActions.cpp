/*
 * Runs five creature actions: devour, wake-up, hibernate, gesture and frenzy. The resource classes
 * store and edit the settings, and the action entities read them through their resource pointer
 * while they run. Start plays the linked animation and fixes the timing, so it has to succeed
 * before Update is called. Update then moves the time on and, for all but the gesture, applies an
 * effect once a set moment has passed: swallowing, a posture change or a sector strike. Devour and
 * frenzy each keep a flag so that their effect happens once per run.
 */
#include "game/Actions/Postures/CreatureStateActions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

constexpr int32_t kHibernating = 4;
constexpr uint32_t kExplosiveItem = 0x46203e;  // explosives are never frenzied

// Null when there is no resource or it is not a custom action; the kind check has to come before
// the cast. The link lies inside the resource and lives only as long as it does.
TKZAnimationLink* AnimationOfLink(TActionResource* resource) {
  return resource && resource->IsKindOf(TCCustomAR::kClassId) ? &static_cast<TCCustomAR*>(resource)->animation
                                                                : nullptr;
}

// Does nothing when no track is playing. The character must not be null; both callers test it
// first.
void FadeActionTrack(TCActionE* action, TCharacterE* character) {
  if (TRETrackAM* track = action->GetPlayingActionTrack())
    character->GetMixer()->animationMixer.StopTrack(track, TCCustomAE::kStopFade);
}

// Half the duration has passed (an open-ended one at once).
bool PastHalf(const TActionEntity* action, int64_t now) {
  // Strictly more than half: with a duration of 1000000 the answer is still false at 500000 and
  // true at 500001. The -1 is tested first because it is a marker, not a length.
  return action->duration == -1 || now - action->startTime > action->duration / 2;
}

}  // namespace

// ---------------------------------------------------------------------------
// Devour.

void TCDevourAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  // The default 0.5 also stands in the field's initialiser and in the fallback of UpdateTrigger,
  // so change all three together.
  stream->SerializeFloatDefault(triggerMoment, 0.5f, 30);
}

void TCDevourAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Trigger Moment", "", &triggerMoment);
}

void TCDevourAR::CreateActionEntity(TERef& out) { MakeAction<TCDevourAE>(out); }

// Goes straight to TCActionE and plays the animation itself. An error from there is passed on as
// it is, while any failure to play becomes -1.
int32_t TCDevourAE::Start(const int64_t* now) {
  const int32_t result = TCActionE::Start(now);
  if (result < 0) return result;
  return PlayAnimation(AnimationOfLink(resource), 0.0f, 0.0f) < 0 ? -1 : 0;
}

bool TCDevourAE::Update(const int64_t* now, const int64_t* elapsed) {
  // Read before the trigger is tested but returned after it, so the last update can still swallow.
  // With a duration of 2000000 and a moment of 0.5, the first update later than 1000000 after the
  // start does it.
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // Keeps out a division by zero and the open-ended -1, for which there is no fraction.
  if (duration > 0) UpdateTrigger(static_cast<float>(*now - startTime) / static_cast<float>(duration));
  return running;
}

void TCDevourAE::Stop(const int64_t* now) {
  TCCustomAE::Stop(now);
  // Added after the base class has stopped the action. One stopped before its trigger moment does
  // not get the flag here.
  if (triggered) runningFlags |= kActionSucceeded;
}

void TCDevourAE::UpdateTrigger(float fraction) {
  const float moment = resource && resource->IsKindOf(TCDevourAR::kClassId)
                           ? static_cast<TCDevourAR*>(resource)->triggerMoment
                           : 0.5f;
  if (triggered || !(moment < fraction)) return;
  // Set before the call, so an update reached from inside Devour cannot swallow a second time.
  triggered = true;
  Devour();
}

void TCDevourAE::Devour() {
  if (!character) return;
  TEObject* object = character->GetAttachTrackerParent();
  // The parent is a plain object, so its kind is checked before the cast. Without a tracker
  // nothing is held and there is nothing to do.
  if (!object || !object->IsKindOf(TAttachTrackerParentE::kClassId)) return;
  auto* tracker = static_cast<TAttachTrackerParentE*>(object);
  creature::DevourHeldCharacters(character, *tracker, kSwallowPoint, -1);
}

// ---------------------------------------------------------------------------
// Wake-up and hibernate.

bool TCWakeUpAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // Only a hibernating posture is replaced; one that something else has set meanwhile stays. As
  // running was read earlier, a single long tick past the end of the animation still wakes the
  // creature.
  if (character && PastHalf(this, *now) && character->posture == kHibernating) character->posture = 0;
  return running;
}

bool TCHibernateAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // Replaces every other posture, and does so on each update in the second half, so a posture set
  // by others in that time is overwritten again.
  if (character && PastHalf(this, *now) && character->posture != kHibernating) character->posture = kHibernating;
  return running;
}

// ---------------------------------------------------------------------------
// Gesture.

void TCGestureActionR::SerializeFields(TEStorageStream* stream) {
  // Calls TCCustomAR and not the direct parent TCGestureAR, so the gesture type inherited from
  // there is written here, under 32.
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(loopTime, 0.0f, 30);
  stream->SerializeIntDefault(playMode, 0, 31);
  stream->SerializeIntDefault(gestureType, 0, 32);
}

void TCGestureActionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Gesture Type", "", 0x46601e, &gestureType);
  answer.Enum("Play Mode", "", 0x46601d, &playMode);
  answer.Float("Loop Time (>=0.0 sec)", "", &loopTime);
  // Corrects the value after it has been stored, and only when this property is the one being set.
  // The negated comparison also catches a NaN, which becomes 0 just as -2 does.
  if (IsSettingNamed(answer, request, "Loop Time (>=0.0 sec)") && !(loopTime >= 0.0f)) loopTime = 0.0f;
}

int32_t TCGestureAE::Start(const int64_t* now) {
  if (const int32_t result = TCActionE::Start(now); result < 0) return result;
  if (!resource) return -1;
  TKZAnimationLink* link = AnimationOfLink(resource);
  // The class has no id of its own, so IsKindOf cannot tell it from TCGestureAR; its instance size
  // is compared before the casts instead. A resource of another size plays once, with no loop
  // time.
  const bool ours = resource->GetInstanceSize() == sizeof(TCGestureActionR);
  const int32_t mode = ours ? static_cast<TCGestureActionR*>(resource)->playMode : 0;
  const float loop = ours ? static_cast<TCGestureActionR*>(resource)->loopTime : 0.0f;
  if (mode == 0) {
    const int32_t played = PlayAnimation(link, 0.0f, 0.0f);
    // Ends the action when the fade-out should begin: a 2 s animation with a 0.3 s fade-out lasts
    // 1.7 s.
    if (played >= 0) duration = LessFade(duration, link->GetFadeOut());
    return played;
  }
  if (mode == 1) {
    const int32_t played = PlayBlendedAnimation(link, 0.0f, 0.0f, false);
    // A loop shorter than the fade ends at once (-1 would never end).
    if (played >= 0)
      duration = std::max<int64_t>(0, LessFade(MicrosecondsFromSeconds(loop), link->GetFadeOut()));
    return played;
  }
  return 0;
}

// More than a question: asking already fades the track and requests the stop, and the answer is
// yes for any next action. Call it only when the gesture is really to give way.
bool TCGestureAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  if (character) FadeActionTrack(this, character);
  runningFlags |= kActionStopRequested;
  return true;
}

// Fades the track also for a gesture that ran out by itself. The success flag is set however the
// gesture ended, and before the base class stops it.
void TCGestureAE::Stop(const int64_t* now) {
  if (character) FadeActionTrack(this, character);
  runningFlags |= kActionSucceeded;
  TCActionE::Stop(now);
}

// ---------------------------------------------------------------------------
// Frenzy.

void TCFrenzyAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(damageRadius, 5.0f, 31);
  stream->SerializeFloatDefault(damageAngle, 1.5707964f, 32);
  stream->SerializeEmbedded(&damage, this, 33);
  stream->SerializeFloatDefault(damageMoment, 0.0f, 34);
  stream->SerializeFloatDefault(minimumDistance, 3.0f, 35);
}

void TCFrenzyAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Damage minimum distance",
               "Minimum distance in which targets are searched and damaged (to prevent attached minions from being a "
               "valid target).",
               &minimumDistance);
  answer.Float("Damage radius", "Radius, in which damage is dealt (Meters).", &damageRadius);
  answer.Float("Damage angle", "Total angle within the radius in which the damage will be dealt (Radians).",
               &damageAngle);
  answer.Float("Damage moment",
               "Moment at which the damage is dealt, starting from the startup of the animation (Seconds).",
               &damageMoment);
  // The damage is a nested object, offered only when the request does not set a value.
  if (!answer.IsSet())
    answer.Member("Damage", "Damage dealt to blocking entities each damage interval.", 0x400203, &damage);
}

void TCFrenzyAR::CreateActionEntity(TERef& out) { MakeAction<TCFrenzyAE>(out); }

int32_t TCFrenzyAE::Start(const int64_t* now) {
  if (const int32_t result = TCActionE::Start(now); result < 0) return result;
  TKZAnimationLink* link = AnimationOfLink(resource);
  if (const int32_t played = PlayAnimation(link, 0.0f, 0.0f); played < 0) return played;
  // Reached only once the animation plays, as the link and its resource are used here without a
  // check. The end comes from the animation's own length, not from the action's duration.
  const TEResource* animation = link->GetAnimationResourceLink()->GetResource();
  frenzyStart = *now;
  frenzyEnd = *now + static_cast<const TREAnimationResource*>(animation)->duration;
  struck = false;
  return 0;
}

bool TCFrenzyAE::Update(const int64_t* now, const int64_t* elapsed) {
  // The result is dropped because frenzyEnd decides when this action is over.
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!struck && resource && resource->IsKindOf(TCFrenzyAR::kClassId) &&
      static_cast<float>(*now - frenzyStart) * 0.000001f > static_cast<TCFrenzyAR*>(resource)->damageMoment) {
    // Comes before the end test, so one long tick that passes both the damage moment and the end
    // still strikes. The times are in microseconds and the moment in seconds: at 0.5 the first
    // update more than 500000 after the start strikes.
    StrikeSector();
    struck = true;
  }
  if (*now < frenzyEnd) return true;
  runningFlags |= kActionSucceeded;
  return false;
}

namespace {

// Carries the strike's data through the octree's untyped user pointer. It lives on the stack of
// StrikeSector and owns nothing; forward must be level and of length one for the angle test.
struct SectorSearch {
  TCharacterE* self = nullptr;
  const TCFrenzyAR* frenzy = nullptr;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  TEVector3 forward = {0.0f, 0.0f, 1.0f};
  TEObjectList* targets = nullptr;
};

// Called for entities the octree finds near the character. It only collects; the hits follow once
// the visit is over.
void TestSectorEntity(TKZLocalEntity* entity, void* user, bool*) {
  auto* search = static_cast<SectorSearch*>(user);
  if (entity == search->self || !entity->IsKindOf(TLocalEntity::kClassId) || entity->IsKindOf(kExplosiveItem)) return;
  TLifeTrackerE* life = static_cast<TLocalEntity*>(entity)->GetLifeTracker();
  // Written as a negation so that a NaN life is turned away along with zero and below.
  if (!life || !(life->life > 0.0f)) return;
  const TEVector3 at = entity->GetWorldTransform().position;
  const float dx = at.x - search->centre.x, dz = at.z - search->centre.z;
  const float squared = dx * dx + dz * dz;
  // The left side is a squared distance on the ground, ignoring height. With the default 3, a
  // target 1.5 m away (2.25) is left out and one 2 m away (4) goes on, so the limit lies near 1.73
  // m.
  if (squared < search->frenzy->minimumDistance) return;  // compared as stored
  const float length = std::sqrt(squared);
  // A target exactly at the centre has no direction, so it skips the angle test. It gets this far
  // only when the minimum distance is zero or less.
  if (length > 0.0f) {
    float cosine = (dx * search->forward.x + dz * search->forward.z) / length;
    // Rounding can push the cosine just past 1 or -1. acos would then give NaN, the comparison
    // below would be false, and even a target right behind would pass.
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    // The setting is the whole sector, so half counts on each side: the default 1.5707964 reaches
    // 45 degrees left and right. The small allowance keeps targets on the edge in. Only the
    // entity's position is tested, not its size.
    if (std::acos(cosine) > search->frenzy->damageAngle * 0.5f + 1e-6f) return;
  }
  const TRESphere& sphere = entity->boundingSphere;
  const float sx = sphere.centre.x - search->centre.x, sy = sphere.centre.y - search->centre.y,
              sz = sphere.centre.z - search->centre.z;
  // Unlike the angle, the reach counts height and size: with a radius of 5 and a bounding sphere
  // of 1, a centre up to 6 m away is hit.
  const float reach = search->frenzy->damageRadius + sphere.radius;
  if (sx * sx + sy * sy + sz * sz > reach * reach) return;
  search->targets->Add(entity);
}

}  // namespace

void TCFrenzyAE::StrikeSector() {
  // Emptied before the checks, so a strike that gives up leaves no targets from an earlier one.
  targets.SetCount(0);
  if (!character || !resource || !resource->IsKindOf(TCFrenzyAR::kClassId)) return;
  TKZWorld* world = GetWorld();
  if (!world) return;
  auto* frenzy = static_cast<TCFrenzyAR*>(resource);
  SectorSearch search;
  search.self = character;
  search.frenzy = frenzy;
  search.centre = character->GetWorldTransform().position;
  TEVector3 forward;
  QuaternionRotateVector(character->GetWorldTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
  // Levels the facing and brings it back to length one. A character facing straight up or down has
  // no level direction, and the search keeps its default along z.
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  if (length > 1e-6f) search.forward = {forward.x / length, 0.0f, forward.z / length};
  search.targets = &targets;
  TKZEOctreeHandler handler;
  handler.callback = &TestSectorEntity;
  handler.user = &search;
  world->GetEntityManager().GetEntityOctree().VisitSphere({search.centre, frenzy->damageRadius}, handler);
  for (int32_t i = 0; i < targets.GetCount(); ++i) {
    auto* target = static_cast<TKZLocalEntity*>(targets.GetItem(i));
    // Holds the target through Notify, since the hit may make others let go of it.
    TERef keep(target);
    TDirectDamageRecord direct;
    direct.values = frenzy->damage;
    const TEVector3 at = target->GetWorldTransform().position;
    // The hit's origin is the target's own position; the attacking character is named only as the
    // sender.
    direct.hitOrigin = at;
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.sender = character;
    message.code = TLifeTrackerE::kMessageDirectDamage;
    // The message carries only the address of this local record, which is gone after this pass of
    // the loop, so a receiver must copy what it wants to keep.
    message.words[0] = reinterpret_cast<intptr_t>(&direct);
    target->Notify(&message);
  }
}
