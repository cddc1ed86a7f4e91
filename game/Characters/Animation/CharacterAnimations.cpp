// State animations, action lookup, the character's model and its pose input.
#include <cmath>

#include "base/System/EDebug.h"
#include "game/Characters/Items/AppearanceItems.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kAnimationAction = 0x46444c;
constexpr uint32_t kDeadResource = 0x464413;
constexpr int64_t kStateAnimationInterval = 1000000;
constexpr int32_t kDefaultAnimationKind = 3;
constexpr int32_t kPoseKind = 2;
constexpr uint8_t kOrdinary = kQueueSupersedes | kQueueYields;              // 9
// Differs from the ordinary flags by kQueueReplacesEqual alone; the death flags hold that one bit
// and neither of the others.
constexpr uint8_t kUrgent = kQueueSupersedes | kQueueReplacesEqual | kQueueYields;  // 13
constexpr uint8_t kDeath = kQueueReplacesEqual;                             // 4

TCCustomAR* AsCustom(TCActionR* resource) {
  return resource && resource->IsKindOf(TCCustomAR::kClassId) ? static_cast<TCCustomAR*>(resource) : nullptr;
}

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// Divides the motion's part along the facing by its part along the move direction and limits the
// result to 0..1. Motion and move (0, 0, 1) with facing (0.6, 0, 0.8) give 0.8; with facing and
// move swapped, 1 / 0.8 = 1.25 becomes 1.
float ComputeForwardShare(const TEVector3& motion, const TEVector3& facing, const TEVector3& move) {
  if (motion.x == 0.0f && motion.y == 0.0f && motion.z == 0.0f) return 0.0f;
  const float divisor = Dot(motion, move);
  // A zero divisor (no move direction, or one perpendicular to the motion)
  // gives no forward share rather than 0/0 or an infinity.
  if (divisor == 0.0f || !std::isfinite(divisor)) return 0.0f;
  const float share = Dot(motion, facing) / divisor;
  if (!(share > 0.0f)) return 0.0f;  // NaN included
  return share < 1.0f ? share : 1.0f;
}

// Panic actions hide the running behavior's selection for as long as they are set. Null means that
// neither source exists.
const TCActionSelection* TCharacterE::GetBehaviorSelection() {
  if (panicActions) return panicActions;
  const TCBehavior* running = behaviorManager.GetRunning();
  return running ? running->GetActionSelection() : nullptr;
}

const TCActionSelection* TCharacterE::GetBehaviorModeSelection() { return behaviorManager.GetModeSelection(); }

// Tries the sources from the most specific to the most general and returns the first hit: the
// caller's selection, the panic or behavior selection, the mode selection, then the character
// resource's default set. Null if none matches.
TCActionR* TCharacterE::FindActionResource(const TCActionSelection* selection, const TCActionQuery& query) {
  if (selection)
    if (TCActionR* found = TCActionSelection::BuildChanceList(selection, query)) return found;
  if (const TCActionSelection* behavior = GetBehaviorSelection())
    if (TCActionR* found = TCActionSelection::BuildChanceList(behavior, query)) return found;
  const TCActionSelection* mode = GetBehaviorModeSelection();
  // The caller may have passed the mode selection itself; it has then already failed for this
  // query.
  if (mode && mode != selection)
    if (TCActionR* found = TCActionSelection::BuildChanceList(mode, query)) return found;
  const TCharacterR* own = GetCharacterResource();
  return own ? TCActionSet::BuildChanceList(own->actionManager.defaultSet, query) : nullptr;
}

// Same fallback order as FindActionResource but without a caller's selection. The first source
// that adds something ends the search, so the list does not mix actions of several sources.
void TCharacterE::CollectActionResources(TEObjectList* list, const TCActionQuery& query) {
  if (!list) return;
  if (TCActionSelection::CollectActions(list, GetBehaviorSelection(), query) > 0) return;
  if (TCActionSelection::CollectActions(list, GetBehaviorModeSelection(), query) > 0) return;
  if (const TCharacterR* own = GetCharacterResource())
    TCActionSet::CollectActions(list, own->actionManager.defaultSet, query);
}

TCActionR* TCharacterE::FindActionResourceCached(const TCActionSelection* selection, const TCActionQuery& query) {
  // A cached resource that still matches the query is returned before the selection is looked at.
  // A failed search clears the cache, so the next call searches again.
  if (auto* cached = cachedAction.As<TCActionR>(); cached && cached->MatchesQuery(query)) return cached;
  TCActionR* found = FindActionResource(selection, query);
  if (found != cachedAction.Get()) cachedAction = found;
  return found;
}

void TCharacterE::InitStanceQuery(TCActionQuery* query, uint32_t classId, int32_t kind) {
  InitActionQuery(query);
  query->classId = classId;
  query->mode = kind;
  query->weaponKind = GetWeaponKind();
  // One bit of each pair is set: 0x2 or 0x1 for the stance, 0x4 or 0x8 for floating or not. Stance
  // 2 while not floating gives 0x2 | 0x8 = 0xA.
  query->conditions = (stance == 2 ? 0x2u : 0x1u) | (IsFloating() ? 0x4u : 0x8u);
}

// Fills a fresh animation action from the resource and queues it. Returns -1 for a null or
// non-animation resource or if no action could be made, a negative FillRequest result as it is,
// and otherwise the queue's result.
int32_t TCharacterE::StartAnimationAction(const TCAnimationStart& start, TCActionR* resource, bool urgent) {
  if (!resource || !resource->IsKindOf(TCAnimationAR::kClassId)) return -1;
  auto* animation = static_cast<TCAnimationAR*>(resource);
  TERef made;
  MakeDirectAction(kAnimationAction, made);
  auto* action = made.As<TActionEntity>();
  if (!action) return -1;
  // Works on a copy: the element and the primary animation come from the resource whatever the
  // caller put there, while the other start values are kept.
  TCAnimationStart record = start;
  record.element = &animation->animation;
  record.primary = animation->GetAnimation();
  if (const int32_t filled = action->FillRequest(MakeActionRequest(kActionRequestAnimation, record)); filled < 0)
    return filled;
  action->WithdrawPerception();
  // Set between withdrawing and posting the perception, so that what is posted is posted with the
  // resource already in place.
  action->resource = resource;
  action->PostPerception();
  return actionControl.QueueAction(action, 1, urgent ? kUrgent : kOrdinary);
}

// The variant for callers that hold an animation link instead of a resource: the action's resource
// is left unset, no perception is reposted, and the queue flags are the ordinary ones.
int32_t TCharacterE::StartAnimationElementAction(TKZAnimationLink* element, const TCAnimationStart& start,
                                                 TREAnimationResource* animation) {
  if (!element || !element->GetAnimation()) return -1;
  TERef made;
  MakeDirectAction(kAnimationAction, made);
  auto* action = made.As<TActionEntity>();
  if (!action) return -1;
  TCAnimationStart record = start;
  record.element = element;
  record.primary = animation;
  if (const int32_t filled = action->FillRequest(MakeActionRequest(kActionRequestAnimation, record)); filled < 0)
    return filled;
  return actionControl.QueueAction(action, 1, kOrdinary);
}

int32_t TCharacterE::PlayStateAnimation(int32_t situation, bool force) {
  if (IsDead()) return -1;
  TCAnimationAR* picked = PickStateAnimation(situation);
  const TKZWorld* world = GetEntityWorld();
  const int64_t now = world ? world->GetCurrentTime() : 0;
  // Force skips the waiting time but not the death check above, and a forced start still restarts
  // the interval below.
  if (!force && now - lastStateAnimationTime < kStateAnimationInterval) return -1;
  if (!picked) return -1;
  // Stamped after a successful pick, so a situation without an animation does not use up the
  // interval.
  lastStateAnimationTime = now;
  return StartAnimationAction(TCAnimationStart{}, picked, false);
}

// Returns 0 when nothing has to be started, either because the busy time still runs or because the
// current pose already shows the animation. Kind 0 stands for the default kind.
int32_t TCharacterE::PlayAnimationAction(int32_t kind, const TCActionSelection* selection) {
  if (localTime < animationBusyUntil) return 0;
  TCActionQuery query;
  InitStanceQuery(&query, TCAnimationAR::kClassId, kind == 0 ? kDefaultAnimationKind : kind);
  TCCustomAR* found = AsCustom(FindActionResource(selection, query));
  if (!found) return -1;
  TREAnimationResource* animation = found->GetAnimation();
  const TCCustomAR* posed = AsCustom(currentPose);
  if (posed && animation && posed->GetAnimation() == animation) {
    // Holds off further searches for one length of the animation: at local time 5000 with a
    // duration of 2000, calls before 7000 return 0 at once.
    animationBusyUntil = localTime + found->GetAnimationDuration();
    return 0;
  }
  // Drops the old busy time, since it belonged to an animation that is now being replaced.
  animationBusyUntil = -1;
  return StartAnimationElementAction(&found->animation, TCAnimationStart{}, animation);
}

// Common path of the three starters below, which differ in the start record they pass. The query
// uses the default kind; a match that is not a TCCustomAR counts as a miss.
int32_t TCharacterE::PlayActionFromSet(const TCActionSelection* selection, const TCAnimationStart& start) {
  TCActionQuery query;
  InitStanceQuery(&query, TCAnimationAR::kClassId, kDefaultAnimationKind);
  TCCustomAR* found = AsCustom(FindActionResource(selection, query));
  if (!found) return -1;
  return StartAnimationElementAction(&found->animation, start, found->GetAnimation());
}

int32_t TCharacterE::StartSelectedAction(const TCActionSelection* selection) {
  return PlayActionFromSet(selection, TCAnimationStart{});
}

int32_t TCharacterE::PlayActionSelection(const TCActionSelection* selection, int64_t duration, int32_t trim) {
  TCAnimationStart start;
  start.duration = duration;
  start.flag = trim;
  return PlayActionFromSet(selection, start);
}

int32_t TCharacterE::PlayDefaultAnimation(const TCActionSelection* selection) {
  return PlayActionFromSet(selection, TCAnimationStart{});
}

// Unlike the animation starters, lets the found resource create its own action, so it need not be
// a TCCustomAR. The action is queued with 2 instead of 1 and with the death flags.
int32_t TCharacterE::PlayDeadAction(int32_t option, const TCActionSelection* selection) {
  TCActionQuery query;
  InitStanceQuery(&query, kDeadResource, kPoseKind);
  // Set after InitStanceQuery, which initializes the whole query first; GetDeadActionLength keeps
  // the same order.
  query.option = option;
  TCActionR* found = FindActionResource(selection, query);
  if (!found) {
    DebugWrite(3, "Dead Action Missing");
    return -1;
  }
  TERef made;
  if (const int32_t created = found->CreateAction(made); created < 0) return created;
  auto* action = made.As<TActionEntity>();
  return action ? actionControl.QueueAction(action, 2, kDeath) : -1;
}

// Builds the same query as PlayDeadAction. The length is 0 if nothing matches or the match is not
// a TCCustomAR.
int64_t TCharacterE::GetDeadActionLength(int32_t option, const TCActionSelection* selection) {
  TCActionQuery query;
  InitStanceQuery(&query, kDeadResource, kPoseKind);
  query.option = option;
  TCCustomAR* found = AsCustom(FindActionResource(selection, query));
  return found ? found->GetAnimationDuration() : 0;
}

void TCharacterE::ApplyAppearance() {
  UpdateLifeAndDefenses();
  scale = ComputeScale();
  // Mount frames, equipped items and bounds are brought up to date just for a character that is
  // active or entering; life, defenses, scale and model are handled in any state.
  if (flags & (kFlagActive | kFlagEntering)) {
    BuildMountFrameMap();
    ApplyAppearanceSettings();
    UpdateBoundingSphere();
  }
  TCAppearance* look = appearance.As<TCAppearance>();
  TREModelResource* model = look ? look->GetBodyModel() : nullptr;
  if (!model)
    if (TCharacterR* own = GetCharacterResource()) model = own->GetBodyModel();
  // The appearance's body model comes before the character resource's; with neither, the mixer
  // keeps the model it has.
  if (model) mixer.ChangeModel(model);
}

void TCharacterE::ApplyAppearanceSettings() {
  if (auto* look = appearance.As<TCAppearance>()) EquipAppearanceItems(look, this);
}

TREModelResource* TCharacterE::GetActorModel() {
  TREModelResource* own = GetModel();
  return own ? own : GetModelResource();
}

TREModelResource* TCharacterE::GetModelResource() {
  TCharacterR* own = GetCharacterResource();
  return own ? own->GetAppearanceModel(appearanceId, GetArmorKind(), 0) : nullptr;
}

// Without a model for the present appearance and armor the mixer is left as it was, owner
// included.
void TCharacterE::RefreshMixerModel() {
  if (TREModelResource* model = GetModelResource()) {
    mixer.owner = this;
    mixer.SetModel(model, GetCharacterResource());
  }
}

void TCharacterE::UpdateMixerPose(int64_t time, int64_t elapsed) { UpdateMixerPose(time, elapsed, false); }

void TCharacterE::UpdateMixerPose(int64_t time, int64_t elapsed, bool force) {
  (void)force;  // evaluated now either way: nothing waits for a view
  if (!(stateFlags & kStateActive)) return;
  mixer.owner = this;
  TCMixerUpdate update;
  update.time = time;
  update.elapsed = elapsed;
  update.scale = GetScale();
  update.speed = motion.currentSpeed;
  update.leanAngle = motion.slope;
  update.turnRate = motion.turnSpeed;
  update.extra[0] = static_cast<float>(motion.moveKind);
  // The heading is flat, so vertical motion does not count towards the forward share, which
  // reaches the mixer as a value from 0 to 1.
  const TEVector3 heading = {motion.headingX, 0.0f, motion.headingZ};
  update.extra[1] = ComputeForwardShare(heading, motion.worldFacing, moveDirection);
  mixer.UpdatePose(update);
}

// The model bound again, the pose chosen afresh and evaluated now.
void TCharacterE::ResetPoseAndMixer() {
  // The model is bound first so that the pose chosen next is evaluated on it; the last call passes
  // an elapsed time of 0, so nothing advances.
  RefreshMixerModel();
  currentPose = nullptr;
  UpdatePose(false);
  UpdateMixerPose(localTime, 0, true);
}
