/*
 * Plays a skill's animation and carries out its effect at the right point of that animation. A use
 * record is copied into a new action by Setup and the action is queued; Start asks the skill again
 * whether it can be used, and Update compares progress, a fraction of the scaled animation length,
 * with the record's moments. The basic action executes once at its trigger moment, the touch
 * action sweeps a swing through nearby entities, and the shockwave holds an attach lock for part
 * of the animation. The skill is looked up by id at each use, so its disappearance is handled
 * wherever it is needed.
 */
#include "game/Actions/Strikes/SkillActions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Math/EMatrix.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Strikes/SkillEffects.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Settings/Records/AttachPoints.h"
#include "game/Skills/SkillResources.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"
#include "render/Device/REBoxTests.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

// In microseconds, so the track fades over 0.2 s.
constexpr int64_t kSkillActionsTrackFade = 200000;

TEVector2 SkillActionsHorizontalFacing(TKZLocalEntity* entity) {
  TEVector3 forward;
  QuaternionRotateVector(entity->GetWorldTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
  const float length = FloatSqrt(forward.x * forward.x + forward.z * forward.z);
  // Facing straight up or down leaves no horizontal part to normalise, so +z is used; the negated
  // test also catches a length that is not a number. The result's y holds the world's z.
  if (!(length > 1e-6f)) return {0.0f, 1.0f};
  return {forward.x / length, forward.z / length};
}

bool TouchesBox(TKZLocalEntity* entity, const TREOrientedBox& box) {
  const TRESphere& sphere = entity->GetEntityBoundingSphere();
  // The bounding sphere rejects distant entities cheaply before the costlier model test.
  if (OrientedBoxDistanceSquared(box, sphere.centre) > sphere.radius * sphere.radius) return false;
  return entity->ModelsIntersectOrientedBox(box);
}

const TKZNodeManager* NodesOf(TCActionE* action) {
  TKZWorld* world = action->GetWorld();
  TEObject* nodes = world ? world->GetNodeManager() : nullptr;
  return nodes && nodes->IsKindOf(TKZNodeManager::kClassId) ? static_cast<TKZNodeManager*>(nodes) : nullptr;
}

}  // namespace

int64_t ScaledLength(int64_t length, float speed) {
  // As the mixer plays it: the length over |speed|, the length itself for a
  // speed of 0 or not a number; saturated rather than overflowing.
  const double magnitude = std::fabs(static_cast<double>(speed));
  // Written as a negated comparison so that a speed that is not a number takes this branch as well
  // as 0.
  if (!(magnitude > 0.0)) return length;
  // A length of 3000000 gives 2000000 at a speed of 1.5 or -1.5, and 6000000 at 0.5. The limit of
  // 9.0e18 lies below the largest int64_t, which keeps the cast defined.
  const double scaled = static_cast<double>(length) / magnitude;
  constexpr double kLongest = 9.0e18;
  return scaled < kLongest ? static_cast<int64_t>(scaled) : static_cast<int64_t>(kLongest);
}

int32_t MakeAndQueueSkillAction(uint32_t actionClassId, const SkillActionRecord& request, TCharacterE* character) {
  if (!character) return -1;
  // The global, shockwave and touch actions are not in the class table:
  // their skills make them directly.
  TERef made;
  if (actionClassId == TCGlobalSkillAE::kClassId)
    TECreateObject<TCGlobalSkillAE>(made);
  else if (actionClassId == TCShockwaveSAE::kClassId)
    TECreateObject<TCShockwaveSAE>(made);
  else if (actionClassId == TCTouchSkillAE::kClassId)
    TECreateObject<TCTouchSkillAE>(made);
  else if (CreateObjectByClassId(actionClassId, made) < 0)
    return -1;
  auto* action = made.As<TCSkillAE>();
  // Setup must succeed before queuing, since Start relies on the skill id and animation it copies.
  // On failure the local reference drops the action.
  if (!action || action->Setup(request) < 0) return -1;
  // Priority 1, superseding and yielding (9), as every skill queues its use.
  return character->QueueActionDefault(action, kQueueSupersedes | kQueueYields);
}

TCSkillAE::~TCSkillAE() { ClearMoveTarget(&target); }

// Reports the share of the length given by interruptMoment, whereas Progress measures against the
// full duration; trigger and damage moments are therefore fractions of the whole animation.
int64_t TCSkillAE::GetDuration() { return ShareOfTime(duration, interruptMoment); }

bool TCSkillAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  // The request is recorded even when the answer is no, so a refused interruption still leaves its
  // mark in the flags.
  runningFlags |= kActionStopRequested;
  return next && (next->queueFlags & kQueueReplacesEqual);
}

int32_t TCSkillAE::Setup(const SkillActionRecord& record) {
  SetPrimaryMultimedia(record.multimedia, 0);
  // Without an animation the setup fails before the id, target and timing are copied.
  if (!record.animation) return -1;
  skillId = record.skillId;
  AssignMoveTarget(&target, record.target);
  use = record.use;
  animation = record.animation;
  speed = record.speed;
  fadeIn = record.fadeIn;
  fadeOut = record.fadeOut;
  triggerMoment = record.triggerMoment;
  interruptMoment = record.interruptMoment;
  return 0;
}

TCSkill* TCSkillAE::FindSkill() const { return character ? FindSkillById(character->skillManager.list, skillId) : nullptr; }

int32_t TCSkillAE::PlaySkillAnimation() {
  auto* resource = animation.As<TREAnimationResource>();
  if (!resource || !character) return -1;
  TCTrackStartParams params;
  params.animation = resource;
  params.fadeIn = MicrosecondsFromSeconds(fadeIn);
  params.fadeOut = MicrosecondsFromSeconds(fadeOut);
  params.speed = speed;
  TREPlayTiming timing;
  const int32_t result = character->GetMixer()->StartTrackAnimation(kActionTrack, params, &timing);
  if (result < 0) return result;
  // Progress divides by this value, so it must be scaled by the same speed the mixer plays at. It
  // is left alone when the track fails to start.
  duration = ScaledLength(resource->duration, speed);
  timeOffset = timing.position;
  return result;
}

int32_t TCSkillAE::Start(const int64_t* now) {
  const int32_t result = TCActionE::Start(now);
  if (result < 0) return result;
  TCSkill* skill = FindSkill();
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  AssignMoveTarget(&request.target, target);
  request.use = use;
  // Time may pass between queuing and starting, so the skill is asked again here; a skill that has
  // gone counts as a refusal.
  const int32_t usable = skill ? skill->CanUse(request, nullptr) : -1;
  // The request's target is cleared before either return, to pair with the assignment above.
  ClearSkillUseRequest(&request);
  if (usable < 0) return -1;
  const int32_t played = PlaySkillAnimation();
  return played < 0 ? -1 : 0;
}

bool TCSkillAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // With a duration of 2000000 and a trigger moment of 0.4, this triggers at the first update
  // 800000 or more after the start. The flag limits it to one use.
  if (TriggersAtMoment() && !triggered && Progress(*now) >= triggerMoment) Trigger();
  return running;
}

float TCSkillAE::Progress(int64_t now) const {
  // A duration of 0 or less counts as complete, which avoids the division and makes moments up to
  // 1 due at once. The value is not clamped and passes 1 after the end.
  return duration > 0 ? static_cast<float>(now - startTime) / static_cast<float>(duration) : 1.0f;
}

bool TCSkillAE::Execute(const TMoveTarget& executeTarget) {
  TCSkill* skill = FindSkill();
  if (!skill) return false;
  TSkillTriggerRecord record;
  AssignMoveTarget(&record.target, executeTarget);
  record.use = use;
  // FindSkill returns null without a character, so a skill found above also proves that the
  // character is there.
  const TKZNode node = character->GetNode();
  record.launchPoint = launchPoint;
  // The launch point was taken in layer coordinates. On a walk plane it is converted to world
  // space, and if the node manager is missing or the conversion fails, the unconverted point is
  // used.
  if (node.layer >= TKZNodeManager::kFirstWalkPlaneLayer)
    if (const TKZNodeManager* nodes = NodesOf(this); !nodes || nodes->PlaneLocalToWorld(node.layer, &record.launchPoint, launchPoint) < 0)
      record.launchPoint = launchPoint;
  record.duration = static_cast<float>(duration) * 0.000001f;
  skill->OnTrigger(record);
  ClearMoveTarget(&record.target);
  return true;
}

void TCSkillAE::Trigger() {
  Execute(target);
  // Set whatever Execute returned, so a use that finds no skill is not tried again.
  triggered = true;
}

void TCSkillAE::LaunchFromCharacter() {
  if (character) launchPoint = character->GetLayerTransform().position;
}

void TCSkillAE::Stop(const int64_t* now) {
  if (character) {
    TCSkill* skill = FindSkill();
    TCSkillResource* kind = skill ? skill->GetResource() : nullptr;
    // The end effect is announced only for a character with the controlled flag, and its result is
    // ignored, so a failure does not hold up the stop.
    if (kind && (character->stateFlags & TCharacterE::kStateControlled))
      AnnounceSkillEndEffect(character, kind->name.CStr());
    if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.StopTrack(track, kSkillActionsTrackFade);
  }
  runningFlags |= kActionSucceeded;
  TCActionE::Stop(now);
}

// ---- Touch ------------------------------------------------------------------------

int32_t TCTouchSkillAE::Setup(const SkillActionRecord& record) {
  const int32_t result = TCSkillAE::Setup(record);
  if (result < 0) return result;
  remainingTargets = record.maxTargets;
  damageStart = record.damageStart;
  damageEnd = record.damageEnd;
  rangeMin = record.rangeMin;
  rangeMax = record.rangeMax;
  return 0;
}

int32_t TCTouchSkillAE::Start(const int64_t* now) {
  const int32_t result = TCSkillAE::Start(now);
  if (result < 0) return result;
  LaunchFromCharacter();
  if (TCSkill* skill = FindSkill()) skill->OnActionStart();
  PlaySkillAnimation();
  // The approach: toward the target entity, else along the facing.
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  // The base start has succeeded, which required a skill and therefore a character, so no null
  // test is needed here.
  const TEVector3& at = character->GetWorldTransform().position;
  if (auto* entity = target.entity.As<TKZLocalEntity>()) {
    const TEVector3& to = entity->GetWorldTransform().position;
    direction = {to.x - at.x, 0.0f, to.z - at.z};
  }
  // This catches a missing target, one straight above or below, and a direction that is not a
  // number. The facing then gives the approach a usable direction.
  if (!(direction.x * direction.x + direction.z * direction.z > 1e-12f)) {
    const TEVector2 facing = SkillActionsHorizontalFacing(character);
    direction = {facing.x, 0.0f, facing.y};
  }
  MoveInDirection(direction, character, 1.0f);
  return 0;
}

bool TCTouchSkillAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = TCSkillAE::Update(now, elapsed);
  if (remainingTargets > 0) {
    // Maps progress onto the damage window: with a window of 0.2 to 0.6, a progress of 0.4 gives
    // 0.5.
    float g = (Progress(*now) - damageStart) / (damageEnd - damageStart);
    // The lower bound keeps the sweep from running backwards, and the upper one ends it at 1.
    // While targets remain, later updates test the segment at 1 again, so an entity that moves
    // into it can still be touched.
    g = std::min(std::max(g, lastSwept), 1.0f);
    if (g > 0.0f) {
      TouchSweep(lastSwept, g);
      lastSwept = g;
    }
  }
  return running;
}

void TCTouchSkillAE::TouchSweep(float from, float to) {
  TCSkill* skill = FindSkill();
  auto* touch = skill ? skill->resource.As<TCTouchSR>() : nullptr;
  TKZEntityManager* manager = character ? character->manager : nullptr;
  if (!touch || !manager) return;
  TSwing swing;
  const float unset = std::numeric_limits<float>::infinity();
  if (BuildTouchSwing(touch, character, {unset, unset, unset}, {0.0f, 0.0f}, &swing) < 0 ||
      swing.segmentCount <= 0)
    return;
  TKZEntityQuery query;
  query.excluded = character;
  TEObjectList candidates;
  // The radius is a generous bound around the whole swing: an outer radius of 2, a top of 1.5 and
  // a bottom of -0.5 give 4. The boxes below do the exact work.
  manager->CollectEntitiesInSphere(swing.origin,
                                   swing.outerRadius + FloatAbs(swing.top) + FloatAbs(swing.bottom), query,
                                   &candidates);
  const int32_t first = swing.SegmentAt(from);
  const int32_t last = swing.SegmentAt(to);
  // Both ends are included, so the segment where the last sweep stopped is tested again;
  // touchedIds prevents a second hit on the same entity.
  for (int32_t index = first; index <= last && remainingTargets > 0; ++index) {
    TREOrientedBox box;
    swing.GetSegmentBox(index, &box);
    for (int32_t i = 0; i < candidates.GetCount() && remainingTargets > 0; ++i) {
      auto* entity = static_cast<TKZLocalEntity*>(candidates.GetItem(i));
      if (!entity || std::binary_search(touchedIds.begin(), touchedIds.end(), entity->id)) continue;
      if (!TouchesBox(entity, box)) continue;
      TMoveTarget touched;
      SetMoveTargetEntity(entity, &touched);
      const bool executed = Execute(touched);
      ClearMoveTarget(&touched);
      // Execute fails only when the skill is gone, so further candidates are pointless. The entity
      // is neither recorded nor counted.
      if (!executed) return;
      // Inserting at the upper bound keeps the ids sorted, as the binary search above requires:
      // adding 5 to 3, 9 gives 3, 5, 9.
      touchedIds.insert(std::upper_bound(touchedIds.begin(), touchedIds.end(), entity->id), entity->id);
      --remainingTargets;
    }
  }
}

// ---- Global and shockwave -----------------------------------------------------------

int32_t TCGlobalSkillAE::Start(const int64_t* now) {
  const int32_t result = TCSkillAE::Start(now);
  if (result < 0) return result;
  LaunchFromCharacter();
  if (TCSkill* skill = FindSkill()) skill->OnActionStart();
  return 0;
}

void TCGlobalSkillAE::Stop(const int64_t* now) {
  TCSkillAE::Stop(now);
  // The skill hears of the end after the base stop has faded the track and set the success flag.
  if (TCSkill* skill = FindSkill()) skill->OnActionEnd();
}

int32_t TCShockwaveSAE::Setup(const SkillActionRecord& record) {
  const int32_t result = TCGlobalSkillAE::Setup(record);
  if (result < 0) return result;
  attachStart = record.attachStart;
  attachEnd = record.attachEnd;
  return 0;
}

bool TCShockwaveSAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = TCGlobalSkillAE::Update(now, elapsed);
  // An attachEnd of 0 marks a window that is absent or already over.
  if (attachEnd > 0.0f) {
    const float f = Progress(*now);
    if (f >= attachEnd) {
      // If one update jumps over the whole window, no lock was taken and this release does
      // nothing.
      ReleaseAttachLock();
      attachEnd = 0.0f;
    } else if (f >= attachStart) {
      TakeAttachLock();
      // Closes the taking branch, since progress below attachEnd can no longer reach attachStart.
      // For a window of 0.3 to 0.7, an update at 0.35 takes the lock and the first one at 0.7 or
      // later releases it.
      attachStart = attachEnd;
    }
  }
  return running;
}

void TCShockwaveSAE::Stop(const int64_t* now) {
  // An action stopped inside the window would otherwise leave the tracker locked; after a normal
  // release this does nothing.
  ReleaseAttachLock();
  TCGlobalSkillAE::Stop(now);
}

TAttachTrackerParentE* TCShockwaveSAE::GetTracker() const {
  TEObject* tracker = character ? character->GetAttachTrackerParent() : nullptr;
  return tracker && tracker->IsKindOf(TAttachTrackerParentE::kClassId) ? static_cast<TAttachTrackerParentE*>(tracker)
                                                                       : nullptr;
}

void TCShockwaveSAE::TakeAttachLock() {
  if (attachLocked) return;
  // Set even when there is no tracker, so the attempt is not repeated.
  attachLocked = true;
  if (TAttachTrackerParentE* tracker = GetTracker()) tracker->Lock();
}

void TCShockwaveSAE::ReleaseAttachLock() {
  if (!attachLocked) return;
  attachLocked = false;
  if (TAttachTrackerParentE* tracker = GetTracker()) {
    // The count goes down by one rather than to zero, so locks taken elsewhere stand. The
    // attachLocked test above allows at most one decrement for each take, and the tracker is told
    // after the count has changed.
    --tracker->lockCount;
    tracker->OnLockChanged();
  }
}
