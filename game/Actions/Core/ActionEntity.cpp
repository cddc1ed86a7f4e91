/*
 * Runs a single action on a character: its clock, its multimedia lists, its animation on the
 * action track, the node it occupies and the perception it posts. BindToCharacter supplies the
 * character and default lists, Start records the time that later checks count from, Update drives
 * the lists and reports whether the action goes on, and Stop and End shut it down. Playing an
 * animation fills in duration and timeOffset, which the running test and the list triggers then
 * read. The custom action adds a fade when it is stopped early, and the pose adds its stored
 * conditions and the test that picks it.
 */
#include "game/Actions/Core/ActionEntity.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/Perception.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZHookUp.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

// ---------------------------------------------------------------------------
// Running test, start, stop, binding and end.

bool TCActionE::CanBeInterruptedBy(TActionEntity*, const int64_t*) { return true; }

// A finished action is over whatever its time. After a stop request the limit comes from
// GetDuration(), otherwise from the stored duration, and -1 means no end. The limit itself still
// counts as running: with a start of 0 and a limit of 200000, time 200000 is running and 200001 is
// not.
bool TCActionE::IsRunning(const int64_t* now, const int64_t*) {
  if (runningFlags & kActionFinished) return false;
  const int64_t limit = (runningFlags & kActionStopRequested) ? GetDuration() : duration;
  if (limit == -1) return true;
  return *now - startTime <= limit;
}

namespace {

// Most actions carry no multimedia: the lists' work stays out of the start
// and stop every action makes.
[[gnu::noinline]] void StartLists(TCActionE* action) {
  // The callers have already tested the character, which is used here unchecked. BindToCharacter
  // points both members at one list, and that list is then started twice.
  TCharacterE* character = action->character;
  if (action->primaryMultimedia) character->multimedia.StartMultimedia(action->primaryMultimedia, character, 0);
  if (action->secondaryMultimedia) character->multimedia.StartMultimedia(action->secondaryMultimedia, character, 0);
}

[[gnu::noinline]] void StopLists(TCActionE* action) {
  // Both, even when they are the same list.
  TCharacterE* character = action->character;
  if (action->primaryMultimedia) character->multimedia.StopMultimedia(action->primaryMultimedia, 0);
  if (action->secondaryMultimedia) character->multimedia.StopMultimedia(action->secondaryMultimedia, 0);
}

[[gnu::noinline]] void FadeOutActionTrack(TCActionE* action, int64_t fade) {
  // Does nothing when no animation is on the action track.
  if (TRETrackAM* track = action->GetPlayingActionTrack())
    action->character->GetMixer()->animationMixer.StopTrack(track, fade);
}

}  // namespace

int32_t TCActionE::Start(const int64_t* now) {
  // Recorded even without a character, since IsRunning and the list triggers measure from it.
  startTime = *now;
  if (character && (primaryMultimedia || secondaryMultimedia)) StartLists(this);
  return 0;
}

// Stops only the lists. The animation track and the running flags stay as they are; a derived
// class that wants a fade adds it.
void TCActionE::Stop(const int64_t*) {
  if (character && (primaryMultimedia || secondaryMultimedia)) StopLists(this);
}

bool TCActionE::Update(const int64_t* now, const int64_t* elapsed) {
  // Tested before the lists are driven, so the update that finds the action over still drives them
  // once more, and triggers near the end are not skipped.
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  return running;
}

void TCActionE::BindToCharacter(TCharacterE* value) {
  runningFlags |= kActionBound;
  character = value;
  // A list set before binding is kept, and the secondary list is then left alone too. Nothing is
  // started here; that is left to Start.
  if (resource && !primaryMultimedia) {
    primaryMultimedia = &resource->multimedia;
    secondaryMultimedia = &resource->multimedia;
  }
}

// The character pointer is kept, because withdrawing the perception and stopping the lists both
// need it. The qualified Stop bypasses derived versions, so ending a custom action stops its lists
// without fading its track. The time passed is a placeholder the base ignores.
void TCActionE::End() {
  runningFlags &= static_cast<uint8_t>(~kActionBound);
  if (perception) WithdrawPerception();
  const int64_t zero = 0;
  TCActionE::Stop(&zero);
}

// Null when there is no character, no action track, or a track without an animation, so callers
// need only one test.
TRETrackAM* TCActionE::GetPlayingActionTrack() const {
  if (!character) return nullptr;
  TRETrackAM* track = character->GetMixer()->GetTrack(kActionTrack);
  return track && track->GetAnimation() ? track : nullptr;
}

namespace {

[[gnu::noinline]] void DriveLists(TCActionE* action, const int64_t* now) {
  TCharacterE* character = action->character;
  TMultimediaR* const primary = action->primaryMultimedia;
  TMultimediaR* const secondary = action->secondaryMultimedia;
  // When both members name the same list it is driven once, so its triggers are not updated twice
  // in one tick.
  TMultimediaR* lists[2] = {primary, secondary == primary ? nullptr : secondary};
  for (TMultimediaR* list : lists) {
    if (!list) continue;
    // A playing track gives the exact position, including its speed and starting point. Without
    // one, the position is the time since the start plus timeOffset: a start at 1000000, an offset
    // of 50000 and a time of 1200000 give 250000. An action without an end gets no triggers this
    // way, but DriveByTime still runs.
    if (TRETrackAM* track = action->GetPlayingActionTrack()) {
      character->multimedia.UpdateAnimationTriggers(list, track->GetLocalTime(), track->GetDuration(), 0);
    } else {
      const int64_t limit =
          (action->runningFlags & kActionStopRequested) ? action->GetDuration() : action->duration;
      if (limit != -1)
        character->multimedia.UpdateAnimationTriggers(list, *now - action->startTime + action->timeOffset, limit, 0);
    }
    character->multimedia.DriveByTime(list);
  }
}

}  // namespace

void TCActionE::UpdateTime(const int64_t* now, const int64_t*) {
  // Most actions carry no multimedia: nothing to drive then.
  if (character && (primaryMultimedia || secondaryMultimedia)) DriveLists(this, now);
}

void TCActionE::SetPrimaryMultimedia(TMultimediaR* list, int32_t argument) {
  // Setting the same list again must not stop and restart it.
  if (list == primaryMultimedia) return;
  if (!character) {
    primaryMultimedia = list;
    return;
  }
  // The exchange is audible or visible at once only while the action is bound: the old list stops
  // before the new one starts. Otherwise the pointer is merely stored. The secondary list is not
  // touched.
  const bool bound = (runningFlags & kActionBound) != 0;
  if (primaryMultimedia && bound) character->multimedia.StopMultimedia(primaryMultimedia, 0);
  primaryMultimedia = list;
  if (list && bound) character->multimedia.StartMultimedia(list, character, argument);
}

// ---------------------------------------------------------------------------
// Nodes, world and clock.

int64_t TCActionE::OccupyNode(bool deferred, const TKZNode* node) {
  // No node, or a node on layer -1, means the action takes the character off the grid. This is
  // remembered even without a character, and SettleOnNode reads it later.
  nodeLeft = (!node || node->layer == -1) ? 1 : 0;
  if (!character) return 0;
  if (!deferred) {
    if (nodeLeft)
      character->LeaveNode();
    else
      character->MoveToNode(*node);
    return 0;
  }
  // A snap still pending is applied before a new deferred move is set. For an action that leaves
  // its node, this is all the deferred form does.
  character->ApplyPendingSnap();
  if (!nodeLeft) character->MoveToNodeDeferred(*node);
  return 0;
}

// Settles the character on its node, unless the last OccupyNode call left the grid.
void TCActionE::SettleOnNode() {
  if (!nodeLeft && character) character->SnapToNode(false);
}

TKZWorld* TCActionE::GetWorld() const { return character ? character->GetEntityWorld() : nullptr; }

int64_t TCActionE::GetCharacterTime() const { return character ? character->localTime : 0; }

// ---------------------------------------------------------------------------
// Perception.

TEObject* TCActionE::CreatePerception(TEObject* managerObject) {
  // The cast is unchecked, so the caller must pass a perception manager or null. A resource with
  // significance 0 posts nothing.
  auto* manager = static_cast<TPerceptionManager*>(managerObject);
  if (!manager || !resource || resource->significance == 0) return nullptr;
  return manager->PostActionPerception(this, character, resource->significance);
}

void TCActionE::PostPerception() {
  if (!character) return;
  TPerceptionManager* manager = TPerceptionManager::ForWorld(GetWorld());
  if (!manager) return;
  // The result may be null, and WithdrawPerception then has nothing to do.
  perception = CreatePerception(manager);
}

void TCActionE::WithdrawPerception() {
  if (!perception) return;
  if (character) {
    // With a manager, the perception is withdrawn through it. If the world has none, the
    // perception is told directly to release its source. Our own reference is dropped in either
    // case.
    if (TPerceptionManager* manager = TPerceptionManager::ForWorld(GetWorld()))
      manager->Withdraw(static_cast<TPerception*>(perception.Get()));
    else
      static_cast<TPerception*>(perception.Get())->ReleaseSource();
  }
  perception.ReleaseRef();
}

// ---------------------------------------------------------------------------
// Animation operations on the action track.

namespace {

// Null for a missing link, a link without a resource, or a resource that is not an animation. The
// kind is tested because the cast is not.
TREAnimationResource* AnimationOf(TKZAnimationLink* link) {
  if (!link) return nullptr;
  TEResource* target = link->GetAnimationResourceLink()->GetResource();
  return target && target->IsKindOf(TREAnimationResource::kClassId) ? static_cast<TREAnimationResource*>(target)
                                                                    : nullptr;
}

}  // namespace

int32_t TCActionE::StartOnTrack(TKZAnimationLink* link, float minFraction, float maxFraction, bool secondMode,
                                bool motion) {
  TREAnimationResource* animation = AnimationOf(link);
  if (!animation || !character) return -1;
  TCTrackStartParams params;
  params.animation = animation;
  params.fadeIn = MicrosecondsFromSeconds(link->GetFadeIn());
  // The second mode holds the last frame, so it gets no fade-out; the first fades out as the link
  // says.
  params.fadeOut = secondMode ? 0 : MicrosecondsFromSeconds(link->GetFadeOut());
  params.length = -1;
  params.speed = link->GetSpeed();
  params.phaseMin = minFraction;
  params.phaseMax = maxFraction;
  params.holdAtEnd = secondMode;
  params.rootMotion = motion;
  TREPlayTiming timing;
  const int32_t result = character->GetMixer()->StartTrackAnimation(kActionTrack, params, &timing);
  // On failure duration and timeOffset keep their earlier values.
  if (result < 0) return result;
  // This is the length of the whole animation at the link's speed, even when play begins part way
  // in: 400000 at speed 2 gives 200000.
  duration = PlayDurationAtSpeed(animation->duration, params.speed);
  timeOffset = timing.position;
  return result;
}

// Fades out at its end and applies no root motion, unlike PlayAnimationWithMotion, which holds the
// end and lets the caller choose the motion.
int32_t TCActionE::PlayAnimation(TKZAnimationLink* link, float minFraction, float maxFraction) {
  return StartOnTrack(link, minFraction, maxFraction, false, false);
}

int32_t TCActionE::PlayAnimationWithMotion(TKZAnimationLink* link, float minFraction, float maxFraction,
                                           bool motion) {
  return StartOnTrack(link, minFraction, maxFraction, true, motion);
}

int32_t TCActionE::PlayBlendedAnimation(TKZAnimationLink* link, float a, float b, bool motion) {
  TREAnimationResource* animation = AnimationOf(link);
  if (!animation || !character) return -1;
  TCTrackBlendParams params;
  params.animation = animation;
  params.fade = MicrosecondsFromSeconds(link->GetFadeIn());
  params.weight = 1.0f;
  params.speed = link->GetSpeed();
  params.phaseMin = a;
  params.phaseMax = b;
  params.continueTime = false;
  params.frozen = false;
  params.fadeOthers = true;
  params.loopStart = link->GetLoopStart();
  params.loopEnd = link->GetLoopEnd();
  params.rootMotion = motion;
  TREPlayTiming timing;
  const int32_t result = character->GetMixer()->BlendTrackAnimation(kActionTrack, params, &timing);
  if (result < 0) return result;
  // Only the position is taken over. The duration is left alone, so a blended animation does not
  // decide how long the action runs.
  timeOffset = timing.position;
  return result;
}

void TCActionE::SetAnimationSpeed(float speed) {
  if (character) character->GetMixer()->SetTrackSpeed(kActionTrack, speed);
}

int32_t TCActionE::ResumeActionTrack(int64_t fade, int64_t) {
  // A track that a hold paused gives up the hold and fades out over the
  // first value (at least 1 microsecond; the second is not used); a track
  // still playing is left alone.
  if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.ReleaseHeldTrack(track, fade);
  return 0;
}

// ---------------------------------------------------------------------------
// Custom action and pose.

void TCCustomAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  // Only an action asked to stop fades its track here. One that ran its full length leaves the
  // track to the fade-out given when it was started.
  if (runningFlags & kActionStopRequested) FadeOutActionTrack(this, kStopFade);
}

void TCPoseAR::SerializeFields(TEStorageStream* stream) {
  // The base fields come first, then conditions, then weapons. This order is the stored form, so
  // changing it breaks resources already written.
  TCCustomAR::SerializeFields(stream);
  stream->SerializeUInt(conditions, 30);
  stream->SerializeUInt(weapons, 32);
}

void TCPoseAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The property call takes signed words, so the unsigned masks are passed by address and edited
  // in place, with all their bits kept.
  auto* conditionWord = reinterpret_cast<int32_t*>(&conditions);
  auto* weaponWord = reinterpret_cast<int32_t*>(&weapons);
  answer.Enum("Conditions", "If one of these conditions is met this pose can be picked.", 0x464141, conditionWord);
  answer.Enum("Weapons", "", 0x466002, weaponWord);
}

bool TCPoseAR::MatchesQuery(const TCActionQuery& query) const {
  if (!TCActionR::MatchesQuery(query)) return false;
  // Masking with 31 keeps the shift defined for any weapon kind: 33 counts as 1 and -1 as 31.
  const uint32_t bit = 1u << (static_cast<uint32_t>(query.weaponKind) & 31u);
  // The weapon fits if its own bit is set, or if one of the two top bits is set and the kind
  // belongs to the matching single or double group.
  const bool weaponFits = (weapons & bit) || ((weapons & 0x80000000u) && (bit & kWeaponSingleKinds)) ||
                          ((weapons & 0x40000000u) && (bit & kWeaponDoubleKinds));
  if (!weaponFits) return false;
  // The pose and the query must share a bit in both pairs, 0x3 and 0xc. With pose conditions 0x5,
  // a query of 0x5 matches, while 0x6 leaves only 0x4 and fails on the lower pair.
  const uint32_t c = conditions & query.conditions;
  return (c & 0x3u) && (c & 0xcu);
}
