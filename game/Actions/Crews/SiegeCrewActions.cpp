/*
 * Keeps siege crews in step with their machine: minions at a catapult or ballista, and the
 * Vorthane steering one, loop an idle and play a one-shot when the machine's state changes. The
 * resources load, edit and preview the animation links; the action entities pick from those links
 * while they run. A request or SetMachine gives the action its machine, Start begins the idle,
 * Update compares the machine's state with the last one seen and counts a one-shot down to the
 * idle again, and Stop lets the machine go. Both minion actions pass their own post to the same
 * free functions, while the Vorthane's action has its own simpler versions with no position and no
 * reload.
 */
#include "game/Actions/Crews/SiegeCrewActions.h"

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Machines/Machine.h"

namespace {

// Passed to StopActionTrack when the Vorthane's steering stops; the minions hand back the pose
// choice instead.
constexpr int64_t kSiegeCrewActionsTrackFade = 200000;

// One row per animation link: the property's name, its help text and the phase name listed for the
// preview. A row's index is also the link's index in the resource's array.
struct CrewProperty {
  const char* name;
  const char* text;
  const char* phase;
};

// In stored and phase order; the catapult has the first six.
const CrewProperty kMinionCrew[] = {
    {"Left Idle Anim", "Animation to play when the minion is idle on the left side", "Left Idle"},
    {"Left Reload Anim", "Animation to play when the minion is reloading on the left side", "Left Reload"},
    {"Left Shoot Anim", "Animation to play when the minion is shooting on the left side", "Left Shoot"},
    {"Right Idle Anim", "Animation to play when the minion is idle on the Right side", "Right Idle"},
    {"Right Reload Anim", "Animation to play when the minion is reloading on the Right side", "Right Reload"},
    {"Right Shoot Anim", "Animation to play when the minion is shooting on the Right side", "Right Shoot"},
    {"Reload Idle Anim", "Animation to play when the minion is idle on the reload point", "Reload Idle"},
    {"Reload Reload Anim", "Animation to play when the minion is reloading on the reload point", "Reload Reload"},
};

// What a minion plays: the offsets of idle, reload and shoot from a side's
// first animation.
enum CrewMove : int32_t { kIdle = 0, kReload = 1, kShoot = 2 };

// The field number is 30 plus the array index, so "Right Reload Anim" at index 4 is field 34.
// Reordering the array would load stored links into the wrong slots.
void SerializeLinks(TEStorageStream* stream, TEObject* owner, TKZAnimationLink* links, int32_t count) {
  for (int32_t i = 0; i < count; ++i) stream->SerializeEmbedded(&links[i], owner, 30 + i);
}

// Rows are matched to links by index, so count must not exceed the rows of kMinionCrew.
void AnswerLinks(TEPropertyRequest* request, TEPropertyValue* value, TKZAnimationLink* links, int32_t count) {
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < count; ++i) answer.Member(kMinionCrew[i].name, kMinionCrew[i].text, 0x400203, &links[i]);
}

// Without a resource table there is nothing to attach from, and the links stay as they are.
void AttachLinks(TKZAnimationLink* links, int32_t count, TEObject* owner, TEResourceManager* table) {
  if (!table) return;
  for (int32_t i = 0; i < count; ++i) links[i].AttachAnimation(owner, table);
}

void DetachLinks(TKZAnimationLink* links, int32_t count) {
  for (int32_t i = 0; i < count; ++i) links[i].DetachAnimation();
}

// The index given with each name is the one PreviewPhase later uses to pick a link, so the two
// must number the phases alike.
void NamePhases(TEStrings* names, int32_t count) {
  if (!names) return;
  for (int32_t i = 0; i < count; ++i) names->Add(kMinionCrew[i].phase, i);
}

// The animation a minion at the position plays for the move; null for a
// position the resource does not know (and the reload point's shot).
TKZAnimationLink* CrewAnimation(TActionResource* resource, int32_t position, CrewMove move) {
  if (!resource) return nullptr;
  // The kind test picks the array layout and makes the cast valid; the two kinds also have their
  // own position constants.
  if (resource->IsKindOf(TCMinionBallistaAR::kClassId)) {
    auto* ballista = static_cast<TCMinionBallistaAR*>(resource);
    switch (position) {
      case kBallistaLeft:
        // Each position owns a run of links starting at 0, 3 or 6, and the move is the offset
        // within it: a reload on the right is 3 + 1 = 4, "Right Reload Anim".
        return &ballista->animations[0 + move];
      case kBallistaRight:
        return &ballista->animations[3 + move];
      case kBallistaReloadPoint:
        // The reload point has only idle and reload, at 6 and 7. A shot would index 8, past the
        // last row, so it is refused here.
        return move == kShoot ? nullptr : &ballista->animations[6 + move];
      default:
        return nullptr;
    }
  }
  if (resource->IsKindOf(TCMinionCatapultAR::kClassId)) {
    auto* catapult = static_cast<TCMinionCatapultAR*>(resource);
    if (position == kCatapultLeft) return &catapult->animations[0 + move];
    if (position == kCatapultRight) return &catapult->animations[3 + move];
  }
  return nullptr;
}

// A null reference, or an object that is not a catapult kind, reads as state 0, so callers can
// compare states without testing the machine first.
int32_t MachineState(const TERef& machine) {
  const TEObject* held = machine.Get();
  return held && held->IsKindOf(TBaseCatapultOE::kClassId) ? static_cast<const TBaseCatapultOE*>(held)->machineState
                                                            : 0;
}

// The pose choice takes the base track back.
void ClearPoseOverride(TCharacterE* character) {
  if (!character) return;
  // Both fields are reset before UpdatePose, so it chooses with no override and no remembered
  // pose.
  character->poseOverride = 0;
  character->currentPose = nullptr;
  character->UpdatePose(false);
}

// The position's idle looping on the base track at the link's speed times
// 0.8 + 0.5 r, r from the thread's generator, with the pose choice held
// off.
void PlayCrewIdle(TCActionE* action, TCSiegeCrewPost& post) {
  // Any negative value means no one-shot is being counted. Resetting it first also covers the
  // early returns below.
  post.oneShotLeft = -1;
  TCharacterE* character = action->character;
  if (!character) return;
  // With no resource there is no idle to hold, so the character's own pose choice gets the base
  // track.
  if (!action->resource) {
    ClearPoseOverride(character);
    return;
  }
  TKZAnimationLink* link = CrewAnimation(action->resource, post.position, kIdle);
  // A position the resource does not know leaves both the track and the override untouched.
  if (!link) return;
  if (TREAnimationResource* animation = link->GetAnimation()) {
    TCTrackBlendParams params;
    params.animation = animation;
    params.fade = MicrosecondsFromSeconds(link->GetFadeIn());
    // For a link speed of 1, r = 0 gives 0.8 and r = 0.5 gives 1.05, so minions sharing a resource
    // do not stay in step.
    params.speed = link->GetSpeed() * (0.8f + 0.5f * RandomUnit());
    params.weight = 1.0f;
    params.loopStart = link->GetLoopStart();
    params.loopEnd = link->GetLoopEnd();
    character->GetMixer()->BlendTrackAnimation(0, params, nullptr);
  }
  // Set even when the link has no animation; ClearPoseOverride undoes it when the action stops.
  character->poseOverride = 1;
}

// Once on the action track; the time left is the animation's own length,
// whatever its speed.
void PlayCrewOneShot(TCActionE* action, TCSiegeCrewPost& post, CrewMove move) {
  TKZAnimationLink* link = CrewAnimation(action->resource, post.position, move);
  // The missing link is expected, for example when a ballista shoots and the minion is at the
  // reload point; he simply keeps his idle.
  TREAnimationResource* animation = link ? link->GetAnimation() : nullptr;
  if (!animation) return;
  // A negative result means nothing started, so the count is left alone. A newer one-shot
  // overwrites the older count, so a reload that begins during the shot runs its full length
  // before the idle returns.
  if (action->PlayAnimation(link, 0.0f, 0.0f) >= 0) post.oneShotLeft = animation->duration;
}

// Takes the machine and seat from a machine request and returns 0; any other request goes to the
// base class. The call is qualified because a plain virtual call would come back to the minion's
// FillRequest and recurse without end. StartCrew and StopCrew qualify theirs for the same reason.
int32_t FillCrewPost(TCActionE* action, TCSiegeCrewPost& post, const TCActionRequest& request) {
  const auto* record = RequestRecord<TCMachineRequest>(request, kActionRequestMachine);
  if (!record) return action->TCActionE::FillRequest(request);
  post.machine = record->machine;
  post.position = record->seat;
  post.oneShotLeft = -1;
  return 0;
}

// The post must be filled before this runs, since the idle is chosen by its position.
int32_t StartCrew(TCActionE* action, TCSiegeCrewPost& post, const int64_t* now) {
  action->TCActionE::Start(now);
  PlayCrewIdle(action, post);
  return 0;
}

// The shared update of both minion actions. The result of IsRunning is not used; only the stop
// request flag decides whether the action goes on.
bool UpdateCrew(TCActionE* action, TCSiegeCrewPost& post, const int64_t* now, const int64_t* elapsed) {
  action->IsRunning(now, elapsed);
  action->UpdateTime(now, elapsed);
  // The count ends only below zero: with 50 left and 50 elapsed it reaches 0 and stays active, and
  // the next update with time elapsed brings the idle back. PlayCrewIdle resets it to -1.
  if (post.oneShotLeft >= 0) {
    post.oneShotLeft -= *elapsed;
    if (post.oneShotLeft < 0) PlayCrewIdle(action, post);
  }
  const int32_t state = MachineState(post.machine);
  // Acts on the change, not the state, so a machine that stays in shooting for many updates plays
  // the shot once. Other states are only remembered, and a one-shot already running plays out.
  if (state != post.lastState) {
    post.lastState = state;
    if (state == TBaseCatapultOE::kStateShooting)
      PlayCrewOneShot(action, post, kShoot);
    else if (state == TBaseCatapultOE::kStateReloading)
      PlayCrewOneShot(action, post, kReload);
  }
  return (action->runningFlags & kActionStopRequested) == 0;
}

// Drops the reference to the machine and gives the pose choice back before the base class stops;
// otherwise the override set by the idle would outlast the action.
void StopCrew(TCActionE* action, TCSiegeCrewPost& post, const int64_t* now) {
  post.machine.ReleaseRef();
  ClearPoseOverride(action->character);
  action->TCActionE::Stop(now);
}

// The range check guards the array: a phase outside 0 to count - 1 previews the multimedia alone.
void PreviewPhase(TCActionR* resource, TKZAnimationLink* links, int32_t count, int32_t phase, TEObject* preview) {
  resource->PreviewMultimedia(preview);
  if (phase >= 0 && phase < count) TCActionR::PreviewAnimationLink(&links[phase], preview);
}

}  // namespace

// ---------------------------------------------------------------------------
// Minion catapult and ballista resources.

void TCMinionCatapultAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  // The base class handles its own fields first, then the links follow from field 30.
  SerializeLinks(stream, this, animations, kAnimationCount);
}

void TCMinionCatapultAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  AnswerLinks(request, value, animations, kAnimationCount);
}

void TCMinionCatapultAR::CreateActionEntity(TERef& out) { MakeAction<TCMinionCatapultAE>(out); }

void TCMinionCatapultAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  // The links are attached to newOwner, not to this resource.
  AttachLinks(animations, kAnimationCount, newOwner, table);
}

void TCMinionCatapultAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  DetachLinks(animations, kAnimationCount);
}

void TCMinionCatapultAR::GetPhaseNames(TEStrings* names) { NamePhases(names, kAnimationCount); }

void TCMinionCatapultAR::EditorPreview(TEObject* preview) {
  PreviewPhase(this, animations, kAnimationCount, previewPhase, preview);
}

void TCMinionBallistaAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  // Same numbering as the catapult's, so the two reload point links take fields 36 and 37, after
  // the side links.
  SerializeLinks(stream, this, animations, kAnimationCount);
}

void TCMinionBallistaAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  AnswerLinks(request, value, animations, kAnimationCount);
}

void TCMinionBallistaAR::CreateActionEntity(TERef& out) { MakeAction<TCMinionBallistaAE>(out); }

void TCMinionBallistaAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  AttachLinks(animations, kAnimationCount, newOwner, table);
}

void TCMinionBallistaAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  DetachLinks(animations, kAnimationCount);
}

void TCMinionBallistaAR::GetPhaseNames(TEStrings* names) { NamePhases(names, kAnimationCount); }

void TCMinionBallistaAR::EditorPreview(TEObject* preview) {
  PreviewPhase(this, animations, kAnimationCount, previewPhase, preview);
}

// ---------------------------------------------------------------------------
// Minion crews.

int32_t TCMinionCatapultAE::FillRequest(const TCActionRequest& request) { return FillCrewPost(this, post, request); }

// Fills the post directly, with the same effect as a machine request. It plays nothing itself, so
// the new position shows only when an idle or one-shot is next chosen.
void TCMinionCatapultAE::SetMachine(int32_t position, TEObject* machine) {
  post.machine = machine;
  post.position = position;
  post.oneShotLeft = -1;
}

int32_t TCMinionCatapultAE::Start(const int64_t* now) { return StartCrew(this, post, now); }

bool TCMinionCatapultAE::Update(const int64_t* now, const int64_t* elapsed) {
  return UpdateCrew(this, post, now, elapsed);
}

void TCMinionCatapultAE::Stop(const int64_t* now) { StopCrew(this, post, now); }

int32_t TCMinionBallistaAE::FillRequest(const TCActionRequest& request) { return FillCrewPost(this, post, request); }

void TCMinionBallistaAE::SetMachine(int32_t position, TEObject* machine) {
  post.machine = machine;
  post.position = position;
  post.oneShotLeft = -1;
}

int32_t TCMinionBallistaAE::Start(const int64_t* now) { return StartCrew(this, post, now); }

bool TCMinionBallistaAE::Update(const int64_t* now, const int64_t* elapsed) {
  return UpdateCrew(this, post, now, elapsed);
}

void TCMinionBallistaAE::Stop(const int64_t* now) { StopCrew(this, post, now); }

// ---------------------------------------------------------------------------
// The Vorthane's steering.

void TCAvatarCatapultAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  // These field numbers belong to this resource alone: 31 is the shot here, but the left reload in
  // the minion resources.
  stream->SerializeEmbedded(&idleAnimation, this, 30);
  stream->SerializeEmbedded(&shootAnimation, this, 31);
}

void TCAvatarCatapultAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Idle Anim", "Animation to play when the catapult is idle", 0x400203, &idleAnimation);
  answer.Member("Shoot Anim", "Animation to play when the catapult is shooting", 0x400203, &shootAnimation);
}

void TCAvatarCatapultAR::CreateActionEntity(TERef& out) { MakeAction<TCAvatarCatapultAE>(out); }

void TCAvatarCatapultAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  // The base class has already resolved its links by now; only the two animations need the table.
  if (!table) return;
  idleAnimation.AttachAnimation(newOwner, table);
  shootAnimation.AttachAnimation(newOwner, table);
}

void TCAvatarCatapultAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  idleAnimation.DetachAnimation();
  shootAnimation.DetachAnimation();
}

void TCAvatarCatapultAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  // These numbers must agree with the previewPhase tests in EditorPreview.
  names->Add("Idle", 0);
  names->Add("Shoot", 1);
}

void TCAvatarCatapultAR::EditorPreview(TEObject* preview) {
  PreviewMultimedia(preview);
  if (previewPhase == 0) PreviewAnimationLink(&idleAnimation, preview);
  if (previewPhase == 1) PreviewAnimationLink(&shootAnimation, preview);
}

namespace {

// Gives null for a missing resource or one of another kind, so the callers below run without
// animations instead of casting wrongly.
TCAvatarCatapultAR* Steering(TActionResource* resource) {
  return resource && resource->IsKindOf(TCAvatarCatapultAR::kClassId) ? static_cast<TCAvatarCatapultAR*>(resource)
                                                                       : nullptr;
}

}  // namespace

int32_t TCAvatarCatapultAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCMachineRequest>(request, kActionRequestMachine);
  if (!record) return TCActionE::FillRequest(request);
  // The seat in the request is not read, since the steering has a single place.
  SetMachine(record->machine.Get());
  return 0;
}

// Also forgets any one-shot being counted, but starts no animation; the idle comes from Start or
// Update.
void TCAvatarCatapultAE::SetMachine(TEObject* value) {
  machine = value;
  oneShotLeft = -1;
}

int32_t TCAvatarCatapultAE::Start(const int64_t* now) {
  TCActionE::Start(now);
  // Clears a count left from an earlier run, so Update does not replay the idle for it.
  oneShotLeft = -1;
  if (TCAvatarCatapultAR* steering = Steering(resource))
    PlayBlendedAnimation(&steering->idleAnimation, 0.0f, 0.0f, false);
  return 0;
}

// Follows the same steps as UpdateCrew, with a shot as the only one-shot.
bool TCAvatarCatapultAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  TCAvatarCatapultAR* steering = Steering(resource);
  if (oneShotLeft >= 0) {
    oneShotLeft -= *elapsed;
    if (oneShotLeft < 0) {
      // With 30 left and 40 elapsed the count is -10; it is set back to -1 here because playing
      // the idle does not touch it.
      oneShotLeft = -1;
      if (steering) PlayBlendedAnimation(&steering->idleAnimation, 0.0f, 0.0f, false);
    }
  }
  const int32_t state = MachineState(machine);
  if (state != lastState) {
    // Remembered even when nothing can be played, so a missing animation is not tried again on
    // each update.
    lastState = state;
    // The steering has no reload of its own.
    TREAnimationResource* shot = steering ? steering->shootAnimation.GetAnimation() : nullptr;
    // The animation is tested before its duration is read, and the count starts only if the shot
    // really began to play.
    if (state == TBaseCatapultOE::kStateShooting && shot &&
        PlayAnimation(&steering->shootAnimation, 0.0f, 0.0f) >= 0)
      oneShotLeft = shot->duration;
  }
  return (runningFlags & kActionStopRequested) == 0;
}

// The steering never sets the pose override, so fading out the action track takes the place of the
// minions' ClearPoseOverride.
void TCAvatarCatapultAE::Stop(const int64_t* now) {
  machine.ReleaseRef();
  creature::StopActionTrack(this, kSiegeCrewActionsTrackFade);
  TCActionE::Stop(now);
}
