/*
 * Runs a reach-and-seize move: four animations are mixed by the target's distance and height, and
 * the near-low track's progress decides when the hand closes. The resource holds the settings and
 * the weight arithmetic, while the running action holds the target, the tracks and the trigger
 * state. FillRequest has to come before Start, whose last step resolves the target stored there.
 * Each Update then refreshes the target, moves the attach window, fires the trigger, and finally
 * turns the character and blends. Stop closes a window that is still open and gives the tracks
 * back.
 */
#include "game/Actions/Postures/GraspActions.h"

#include <algorithm>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Movement/TurnActions.h"
#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Entity/KZEntityManager.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

float Clamp01(float v) { return v <= 0.0f ? 0.0f : (v >= 1.0f ? 1.0f : v); }

}  // namespace

// ---------------------------------------------------------------------------
// Resource.

TREAnimationLink* TCGraspAR::Reach(int32_t which) {
  switch (which) {
    case kNearLow: return &nearLow;
    case kNearHigh: return &nearHigh;
    case kFarLow: return &farLow;
    case kFarHigh: return &farHigh;
    default: return nullptr;
  }
}

TREAnimationResource* TCGraspAR::GetReachAnimation(int32_t which) const {
  TREAnimationLink* link = const_cast<TCGraspAR*>(this)->Reach(which);
  // No link, no resource or a resource of another kind all end as null, which Start takes as a
  // reason to refuse the grasp.
  TEResource* found = link ? link->GetResource() : nullptr;
  return found && found->IsKindOf(TREAnimationResource::kClassId) ? static_cast<TREAnimationResource*>(found)
                                                                   : nullptr;
}

// The field numbers do not follow the Reach order: 31 is far low and 32 near high, while index 1
// is near high and 2 far low. Each default repeats the member's initialiser in the class, so the
// two have to be changed together.
void TCGraspAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&nearLow, this, 30);
  stream->SerializeEmbedded(&farLow, this, 31);
  stream->SerializeEmbedded(&nearHigh, this, 32);
  stream->SerializeEmbedded(&farHigh, this, 33);
  stream->SerializeFloatDefault(nearDistance, 1.0f, 34);
  stream->SerializeFloatDefault(farDistance, 5.0f, 35);
  stream->SerializeFloatDefault(lowHeight, 0.0f, 36);
  stream->SerializeFloatDefault(highHeight, 5.0f, 37);
  stream->SerializeFloatDefault(triggerMoment, 0.5f, 38);
  stream->SerializeBoolDefault(triggerAim, false, 44);
  stream->SerializeFloatDefault(graspRadius, 1.0f, 45);
  stream->SerializeEmbedded(&graspBone, this, 46);
  stream->SerializeEmbedded(&graspDamage, this, 47);
  stream->SerializeFloatDefault(turnSpeedMul, 2.0f, 48);
  stream->SerializeFloatDefault(speed, 1.0f, 39);
  stream->SerializeFloatDefault(fadeIn, 0.1f, 40);
  stream->SerializeFloatDefault(fadeOut, 0.1f, 41);
  stream->SerializeFloatDefault(attachStart, 0.2f, 43);
  stream->SerializeFloatDefault(attachEnd, 0.5f, 42);
  stream->SerializeBoolDefault(targetedOnly, false, 49);
}

void TCGraspAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Near Low", "", 0x410801, &nearLow);
  answer.Member("Far Low", "", 0x410801, &farLow);
  answer.Member("Near High", "", 0x410801, &nearHigh);
  answer.Member("Far High", "", 0x410801, &farHigh);
  answer.Float("Near", "", &nearDistance);
  answer.Float("Far", "", &farDistance);
  answer.Float("Low", "", &lowHeight);
  answer.Float("High", "", &highHeight);
  answer.Float("Trigger Moment", "", &triggerMoment);
  answer.Bool("Trigger Aim", "Allow character to keep aiming after trigger moment.", &triggerAim);
  answer.Float("Grasp Radius", "", &graspRadius);
  answer.Member("Grasp Bone", "", 0x460079, &graspBone);
  answer.Member("Grasp Damage", "Damage done when grasping", 0x400203, &graspDamage);
  answer.Float("TurnSpeed Mul", "Turn speed multiplier", &turnSpeedMul);
  answer.Float("Speed", "", &speed);
  answer.Float("Fade In Time", "", &fadeIn);
  answer.Float("Fade Out Time", "", &fadeOut);
  answer.Float("Attach Moment Start", "see green circle", &attachStart);
  answer.Float("Attach Moment End", "see green circle", &attachEnd);
  answer.Bool("Targeted Character Only",
              "If set to true then the grasp action can only hit the targeted character and no-one else",
              &targetedOnly);
}

void TCGraspAR::CreateActionEntity(TERef& out) {
  auto* action = new TCGraspAE;
  if (!action) return;
  // The reference in out is taken before Release gives up the one from new. In the other order the
  // action could be destroyed before out holds it.
  out = action;
  action->Release();
}

void TCGraspAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  // The index stays below kReachCount, so Reach cannot answer null here and its result is used
  // unchecked.
  for (int32_t which = 0; which < kReachCount; ++which) Reach(which)->Attach(newOwner, table, nullptr);
}

void TCGraspAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  for (int32_t which = 0; which < kReachCount; ++which) Reach(which)->Detach();
}

void TCGraspAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  for (const char* name : {"Near Low", "Far Low", "Near High", "Far High"}) names->Add(name, 0);
}

// Height limits are inclusive and distance limits strict, and distance is measured on the ground
// plane only. With near 1, far 5 and radius 1, a target at distance 5.9 is inside, while one at
// exactly 6 or straight overhead at 0 is not.
bool TCGraspAR::IsInGraspZone(const TEVector3& target, const TEVector3& character) const {
  const float height = target.y - character.y;
  const float dx = target.x - character.x, dz = target.z - character.z;
  const float distance = FloatSqrt(dx * dx + dz * dz);
  return lowHeight <= height && height <= highHeight && nearDistance - graspRadius < distance &&
         distance < farDistance + graspRadius;
}

// Bilinear mix of the four reaches, scaled by one fade factor. With near 1, far 5, low 0 and high
// 5, a target at distance 2 and height 1 gives u = 0.25 and v = 0.2, hence near low 0.6, near high
// 0.15, far low 0.2 and far high 0.05. Outside the ranges the clamp holds the nearest pose.
void TCGraspAR::ComputeWeights(float distance, float height, int64_t sinceStart, int64_t duration,
                               float out[4]) const {
  const float u = Clamp01((distance - nearDistance) / (farDistance - nearDistance));
  const float v = Clamp01((height - lowHeight) / (highHeight - lowHeight));
  const float fadeInMicro = fadeIn * 1000000.0f;
  const float fadeOutMicro = fadeOut * 1000000.0f;
  float w = 1.0f;
  // A fade-in of zero never reaches the division, because no time from the start on is below zero.
  // With 0.1 seconds, 25000 microseconds in gives 0.25.
  if (static_cast<float>(sinceStart) < fadeInMicro) w = std::min(1.0f, static_cast<float>(sinceStart) / fadeInMicro);
  const float fadeOutStart = static_cast<float>(duration) - fadeOutMicro;
  // The fade-out replaces the fade-in factor instead of multiplying it, so it wins where the two
  // overlap. For a duration of 1000000 and a fade of 0.1 it begins at 900000 and reaches 0.5 at
  // 950000.
  if (static_cast<float>(sinceStart) > fadeOutStart)
    w = std::max(0.0f, 1.0f - (static_cast<float>(sinceStart) - fadeOutStart) / fadeOutMicro);
  out[kNearLow] = (1.0f - u) * (1.0f - v) * w;
  out[kNearHigh] = (1.0f - u) * v * w;
  out[kFarLow] = u * (1.0f - v) * w;
  out[kFarHigh] = u * v * w;
  for (int32_t i = 0; i < kReachCount; ++i)
    if (out[i] < 0.00001f) out[i] = 0.0f;
}

// ---------------------------------------------------------------------------
// Running grasp.

TAttachTrackerParentE* TCGraspAE::GetTracker() const {
  // Null covers both a missing character and a tracker of another kind. OpenTracker and
  // CloseTracker then do nothing, so a grasp can run without one.
  TEObject* tracker = character ? character->GetAttachTrackerParent() : nullptr;
  return tracker && tracker->IsKindOf(TAttachTrackerParentE::kClassId) ? static_cast<TAttachTrackerParentE*>(tracker)
                                                                       : nullptr;
}

// The lock is a counter, so openings can nest: the trigger may open the tracker while the attach
// window already holds it open. Each call needs exactly one CloseTracker later.
void TCGraspAE::OpenTracker() {
  if (TAttachTrackerParentE* tracker = GetTracker()) {
    --tracker->lockCount;
    tracker->OnLockChanged();
  }
}

void TCGraspAE::CloseTracker() {
  if (TAttachTrackerParentE* tracker = GetTracker()) tracker->Lock();
}

int32_t TCGraspAE::FillRequest(const TCActionRequest& request) {
  const auto* start = RequestRecord<TCGraspStart>(request, kActionRequestGrasp);
  if (!start || !start->target) return -1;
  if (TEObject* entity = start->target->entity.Get()) {
    target = entity;
  } else {
    if (ResolveStarterTargetPosition(*start->target, start->character, &targetPoint) < 0) return -1;
    // RefreshTarget prefers the entity over the point, so an entity left from before has to go for
    // targetPoint to count.
    target.ReleaseRef();
  }
  // A negative value means no limit. With 0 the loop in CloseHand does not run at all, so nobody
  // is damaged either.
  seizeLimit = start->value;
  targetingFlag = start->flag;
  return 0;
}

// On failure targetPosition keeps its last value. Start passes the failure on, but Update ignores
// it and goes on turning and blending toward the last known place.
int32_t TCGraspAE::RefreshTarget() {
  TEObject* entity = target.Get();
  if (entity) {
    if (!entity->IsKindOf(TKZLocalEntity::kClassId) || !static_cast<TKZEntity*>(entity)->manager) return -1;
    if (TAttachTrackerParentE* tracker = GetTracker(); tracker && tracker->IsAttached(static_cast<TKZEntity*>(entity)))
      return -1;
    targetPosition = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
    return 0;
  }
  targetPosition = targetPoint;
  return 0;
}

int32_t TCGraspAE::Start(const int64_t* now) {
  const int32_t result = TCActionE::Start(now);
  if (result < 0) return result;
  TCGraspAR* grasp = GetGrasp();
  if (!grasp || !character) return -1;
  // All four animations are checked before the mixer is touched, so a missing one refuses the
  // grasp with the current posture still playing.
  for (int32_t which = 0; which < TCGraspAR::kReachCount; ++which)
    if (!grasp->GetReachAnimation(which)) return -1;
  TREAnimationMixer& mixer = character->GetMixer()->animationMixer;
  if (TRETrackAM* posture = GetPlayingActionTrack()) mixer.FadeOutTrack(posture, TCCustomAE::kStopFade);
  for (int32_t which = 0; which < TCGraspAR::kReachCount; ++which) {
    if (mixer.AddTrack(tracks[which], grasp->GetReachAnimation(which), 3) < 0) return -1;
    auto* track = tracks[which].As<TRETrackAM>();
    if (!track) return -1;
    // The four tracks start together at time 0 and the same speed. Their weights come later, from
    // Blend.
    track->SetLocalTime(0);
    track->SetSpeed(grasp->speed);
    mixer.StartTrack(track, 0);
  }
  return RefreshTarget();
}

void TCGraspAE::Blend(int64_t now) {
  TCGraspAR* grasp = GetGrasp();
  const TEVector3& at = character->GetWorldTransform().position;
  const float dx = targetPosition.x - at.x, dz = targetPosition.z - at.z;
  float weights[4];
  // These weights still use the duration from before this call, since it is renewed from the
  // near-low reach further down. The resource and character are not checked here; Update has done
  // that.
  grasp->ComputeWeights(FloatSqrt(dx * dx + dz * dz), targetPosition.y - at.y, now - startTime, duration, weights);
  const int64_t mixerTime = character->GetMixer()->animationMixer.GetCurrentTime();
  for (int32_t which = 0; which < TCGraspAR::kReachCount; ++which)
    if (auto* track = tracks[which].As<TRETrackAM>()) track->SetWeightAtTime(mixerTime, weights[which]);
  if (TREAnimationResource* nearLow = grasp->GetReachAnimation(TCGraspAR::kNearLow))
    duration = PlayDurationAtSpeed(nearLow->duration, grasp->speed);
}

// The hand and the window are handled even on the tick where the action stops running. If a slow
// frame jumps from fraction 0.45 to 1.0, the trigger at 0.5 still fires.
bool TCGraspAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  TCGraspAR* grasp = GetGrasp();
  auto* nearLow = tracks[TCGraspAR::kNearLow].As<TRETrackAM>();
  if (!grasp || !character || !nearLow) return running;
  // A track without length counts as finished, which avoids the division and lets the trigger fire
  // at once.
  const float fraction = nearLow->GetDuration() > 0 ? static_cast<float>(nearLow->GetLocalTime()) /
                                                          static_cast<float>(nearLow->GetDuration())
                                                    : 1.0f;
  // After the trigger the aim freezes at the last position unless the resource allows aiming on.
  // The turn below continues toward that frozen point.
  if (!triggered || grasp->triggerAim) RefreshTarget();
  UpdateAttachWindow(fraction);
  UpdateTrigger(fraction);
  if (running) {
    const TEVector3& at = character->GetWorldTransform().position;
    // Turned by the character's own motion at "TurnSpeed Mul" times its
    // turn speed, not snapped.
    const float dx = targetPosition.x - at.x, dz = targetPosition.z - at.z;
    // Standing exactly on the target leaves no direction to turn to.
    if (dx != 0.0f || dz != 0.0f) TurnTowardDirection(character, dx, dz, grasp->turnSpeedMul);
    Blend(*now);
  }
  return running;
}

void TCGraspAE::UpdateTime(const int64_t* now, const int64_t* elapsed) {
  (void)elapsed;
  auto* nearLow = tracks[TCGraspAR::kNearLow].As<TRETrackAM>();
  if (!character || !primaryMultimedia || !nearLow) return;
  character->multimedia.UpdateAnimationTriggers(primaryMultimedia, *now - startTime, nearLow->GetDuration(), 0);
  character->multimedia.DriveByTime(primaryMultimedia);
}

// The window includes its start and excludes its end: with 0.2 and 0.5 it opens at 0.2 and closes
// at 0.5. A frame that jumps from 0.1 to 0.6 never opens it. The flag makes sure that only an
// opened window is closed.
void TCGraspAE::UpdateAttachWindow(float fraction) {
  TCGraspAR* grasp = GetGrasp();
  if (!inAttachWindow) {
    if (grasp->attachStart <= fraction && fraction < grasp->attachEnd) {
      inAttachWindow = true;
      OpenTracker();
    }
  } else if (fraction >= grasp->attachEnd) {
    inAttachWindow = false;
    CloseTracker();
  }
}

void TCGraspAE::UpdateTrigger(float fraction) {
  if (triggered || !(GetGrasp()->triggerMoment < fraction)) return;
  triggered = true;
  // The trigger opens the tracker for itself because its moment may lie outside the window. With
  // the defaults it fires above 0.5, where the window has already closed.
  OpenTracker();
  CloseHand();
  CloseTracker();
}

void TCGraspAE::CloseHand() {
  TCGraspAR* grasp = GetGrasp();
  TKZEntityManager* manager = character->manager;
  if (!manager) return;
  // The sphere sits on the grasp bone. A model without that bone grasps
  // nothing; without a model the position is asked for no bone (-2), which
  // fails the same way.
  const int32_t matrix = character->mixer.FindBoneMatrixIndex(grasp->graspBone.GetBoneName().CStr());
  if (matrix == -1) return;
  TEVector3 centre;
  // A valid matrix index is marked as raw, while a negative one is passed unmarked so that it
  // remains negative.
  if (character->GetBonePosition(matrix >= 0 ? (matrix | TCharacterMixer::kRawIndexBit) : matrix, &centre) < 0)
    return;
  TEObjectList candidates;
  if (grasp->targetedOnly) {
    TEObject* entity = target.Get();
    if (entity && entity->IsKindOf(TCharacterE::kClassId)) {
      const TRESphere& bounds = static_cast<TCharacterE*>(entity)->GetEntityBoundingSphere();
      const float dx = bounds.centre.x - centre.x, dy = bounds.centre.y - centre.y, dz = bounds.centre.z - centre.z;
      // Two spheres are compared by squared distance, and touching counts. With radii 0.5 and 1.0,
      // centres 1.5 apart give 2.25 against 2.25 and the target is caught. A grasp aimed at a bare
      // position catches nobody in this mode.
      const float reach = bounds.radius + grasp->graspRadius;
      if (dx * dx + dy * dy + dz * dz <= reach * reach) candidates.Add(entity);
    }
  } else {
    TKZEntityQuery query;
    // The casts in the loop below rely on this filter letting only characters through.
    query.test = [](TKZLocalEntity* entity, void*) { return entity->IsKindOf(TCharacterE::kClassId); };
    manager->CollectEntitiesInSphere(centre, grasp->graspRadius, query, &candidates);
  }
  // Candidates are taken from last to first, so with a limit of 1 the last one that can be seized
  // is taken. The loop then ends, and the rest are neither seized nor damaged.
  for (int32_t i = candidates.GetCount() - 1; i >= 0 && seizeLimit != 0; --i) {
    auto* candidate = static_cast<TCharacterE*>(candidates.GetItem(i));
    if (!candidate || candidate == character || candidate->IsDead()) continue;
    if (!character->CanTarget(candidate, targetingFlag != 0)) continue;
    if ((candidate->stateFlags & TCharacterE::kStateAttached) && candidate->parentCharacter == character) continue;
    const TCharacterR* kind = candidate->GetCharacterResource();
    // A liftable character whose seizure fails falls through to the damage. A limit of -1 is not
    // counted down, so it stays unlimited.
    if (kind && kind->liftable && Seize(candidate)) {
      if (seizeLimit > 0) --seizeLimit;
      continue;
    }
    if (hitList.IndexOf(candidate) >= 0) continue;
    TDirectDamageRecord direct;
    direct.values = grasp->graspDamage;
    direct.hitOrigin = character->GetWorldTransform().position;
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.sender = character;
    message.code = TLifeTrackerE::kMessageDirectDamage;
    // The message carries the address of a local record, so the receiver must be done with it
    // before this pass of the loop ends.
    message.words[0] = reinterpret_cast<intptr_t>(&direct);
    candidate->Notify(&message);
    hitList.Add(candidate);
  }
}

bool TCGraspAE::Seize(TCharacterE* candidate) {
  if (!candidate || !character) return false;
  TAttachTrackerChildE& child = candidate->attachChild;
  // The attach point is reserved first because the behaviour needs its key. Every failure after
  // this has to detach the key, or the point stays reserved.
  const int32_t key = child.RequestAttach(kSeizePoint, 1, character, nullptr, nullptr, nullptr);
  if (key < 0) return false;
  TERef made;
  MakeBehaviorById(TBoneAttachedB::kClassId, made);
  auto* hold = made.As<TBoneAttachedB>();
  if (!hold || !hold->CanBeAttached(candidate)) {
    child.Detach(key);
    return false;
  }
  // The key and the animation are set after Reset so that nothing it does can overwrite them, and
  // before queueing so that the behaviour is complete when handed over.
  hold->Reset(candidate);
  hold->attachKey = key;
  if (const TCharacterR* kind = candidate->GetCharacterResource())
    hold->holdAnimation = kind->FindAnimationAction(kHangingUsage, candidate->GetWeaponKind());
  candidate->behaviorManager.QueueBehavior(hold);
  character->FireScriptEvent(kSeizedEvent, candidate);
  return true;
}

void TCGraspAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  // The posture track is faded only when a stop was requested; an action that ended by itself
  // leaves it alone.
  if (character && (runningFlags & kActionStopRequested))
    if (TRETrackAM* posture = GetPlayingActionTrack())
      character->GetMixer()->animationMixer.FadeOutTrack(posture, TCCustomAE::kStopFade);
  // An interrupted grasp can end inside the window. Without this close the tracker's lock count
  // would stay one too low.
  if (inAttachWindow) {
    inAttachWindow = false;
    CloseTracker();
  }
  for (TERef& held : tracks) {
    if (auto* track = held.As<TRETrackAM>(); track && character)
      character->GetMixer()->animationMixer.StopTrack(track, 0);
    held.ReleaseRef();
  }
  runningFlags |= kActionSucceeded;
}
