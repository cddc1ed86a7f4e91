/*
 * Runs two character actions: a subdued action, which plays one stage of a capture from falling
 * onto the knees to becoming enslaved, and a stumble caused by a push. Each has a resource side
 * that saves, edits and links its settings, and an entity side that plays them on a character. The
 * entity takes its input from FillRequest, so that has to succeed before Start has a phase or a
 * push to work with. Subdued phases count from 1 while the resource arrays count from 0, and the
 * shared running flags carry success and stop requests between Start, Update, the interruption
 * check and Stop.
 */
#include "game/Actions/Postures/SubduedActions.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Core/Character.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

// The stage's saved fields: animation then multimedia.
constexpr int32_t kAnimationField[TCSubduedAR::kStageCount] = {20, 22, 28, 24, 26, 30, 32, 34};

// Ties one stage to the names and help texts of its two editor properties. The stage counts from
// 1, so users subtract 1 to index the resource arrays.
struct StageProperty {
  int32_t stage;  // 1-8
  const char* animation;
  const char* animationText;
  const char* multimedia;
  const char* multimediaText;
};
// Stage 5, the backward collapse, has no row here, so from then on the number in the label runs
// one behind the stage: the label starting with 5 belongs to stage 6, stored at index 5. Go by the
// stage member, not by the label or the row's position.
const StageProperty kStageProperties[] = {
    {1, "1 (Slowed) Fall Onto Knees Animation",
     "The animation that is played when the character falls onto his knees (while still under the influence of the "
     "slow effect).",
     "1 (Slowed) Fall Onto Knees Multimedia",
     "The multimedia that is played when the character falls onto his knees (while still under the influence of the "
     "slow effect)."},
    {2, "2 (Slowed) Idle On Knees Animation",
     "The animation that is played when the character is idling on his knees(while still under the influence of the "
     "slow effect).",
     "2 (Slowed) Idle On Knees Multimedia",
     "The multimedia that is played when the character is idling on his knees(while still under the influence of "
     "the slow effect)."},
    {3, "3 (Transportable) Idle On Knees Animation",
     "The animation that is played when the character is idling on his knees (while still under the influence of "
     "the slow effect).",
     "3 (Transportable) Idle On Knees Multimedia",
     "The multimedia that is played when the character is idling on his knees(while still under the influence of "
     "the slow effect)."},
    {4, "4 (Transportable) Knelt Collapse Forwards Animation",
     "The animation that is played when the character is on his knees and collapses forward onto the floor when "
     "minions start to pick him up.",
     "4 (Transportable) Knelt Collapse Forwards Multimedia",
     "The multimedia that is played when the character is on his knees and collapses forward onto the floor onto "
     "the floor when minions start to pick him up."},
    {6, "5 (Transportable) Grounded Animation",
     "The animation that is played when the character is transportable but still on the floor (too heavy to carry)",
     "5 (Transportable) Grounded Multimedia",
     "The multimedia that is played when the character is transportable but still on the floor (too heavy to "
     "carry)"},
    {7, "6 (Transportable) Carried Animation",
     "The animation that is played when the character is transportable and actually carried around.",
     "6 (Transportable) Carried Multimedia",
     "The multimedia that is played when the character is transportable and actually carried around."},
    {8, "7 Become Enslaved Animation",
     "The animation that is played when the character has stood up after being brought to the 'enslavement area' "
     "and becomes enslaved.",
     "7 Become Enslaved Multimedia",
     "The multimedia that is played when the character has stood up after being brought to the 'enslavement area' "
     "and becomes enslaved."},
};

// Indexed by phase - 1 for the missing-animation message, so the order must follow the stages and
// all eight entries are needed, including the backward collapse.
const char* const kPhaseTexts[TCSubduedAR::kStageCount] = {
    "Fall Onto Knees (Slowed)",   "Knelt Idle (Slowed)",        "Knelt Idle (Transportable)",
    "Knelt Collapse Forward",     "Knelt Collapse Backward",    "Being Transported Grounded",
    "Being Transported Carried",  "Become enslaved"};

}  // namespace

// ---------------------------------------------------------------------------
// Subdued.

void TCSubduedAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  // Fields 20 to 35 in order, each stage's animation then its multimedia.
  for (int32_t field = 20; field < 36; field += 2)
    for (int32_t stage = 0; stage < kStageCount; ++stage)
      if (kAnimationField[stage] == field) {
        // The outer loop fixes the order by field number, which differs from stage order: stages 4
        // and 5 (fields 24 and 26) come before stage 3 (field 28). Each multimedia takes the odd
        // number after its animation, so stage 3 uses 28 and 29. A changed entry in the field
        // table changes the saved layout.
        stream->SerializeEmbedded(&animations[stage], this, field);
        stream->SerializeEmbedded(&multimedia[stage], this, field + 1);
      }
}

void TCSubduedAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.IsSet()) return;  // edited in place
  for (const StageProperty& p : kStageProperties) {
    answer.Member(p.animation, p.animationText, 0x400203, &animations[p.stage - 1]);
    answer.Member(p.multimedia, p.multimediaText, 0x460753, &multimedia[p.stage - 1]);
  }
}

void TCSubduedAR::CreateActionEntity(TERef& out) { MakeAction<TCSubduedAE>(out); }

// The base class resolves its links even without a table; the stage animations are attached only
// when there is one.
void TCSubduedAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  for (int32_t i = 0; i < kStageCount; ++i) {
    animations[i].AttachAnimation(newOwner, table);
  }
}

void TCSubduedAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  for (int32_t i = 0; i < kStageCount; ++i) {
    animations[i].DetachAnimation();
  }
}

// The ids simply number this list from 0 to 6 and are not stage indices: the list leaves out the
// backward collapse, so "Grounded" gets id 4 although its stage index is 5.
void TCSubduedAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  const char* const phases[] = {"(Slowed) Falling Onto Knees",      "(Slowed) Idling On Knees",
                                "(Transportable) Idling On Knees",  "(Transportable) Knelt Collapse Forward",
                                "(Transportable) Grounded",         "(Transportable) Carried",
                                "Become Enslaved"};
  for (int32_t i = 0; i < 7; ++i) names->Add(phases[i], i);
}

// Phase 0 means no phase and is refused here. The upper bound is checked later, in StartPhase.
int32_t TCSubduedAE::FillRequest(const TCActionRequest& request) {
  const auto* filled = RequestRecord<TCSubduedPhase>(request, kActionRequestSubduedPhase);
  if (!filled || filled->phase == 0) return -1;
  phase = filled->phase;
  return 0;
}

// Reaches through the character for its mixer, so callers check that there is a character first.
// Without a playing action track it does nothing.
void TCSubduedAE::StopTrack() {
  if (TRETrackAM* track = GetPlayingActionTrack())
    character->GetMixer()->animationMixer.StopTrack(track, TCCustomAE::kStopFade);
}

int32_t TCSubduedAE::Start(const int64_t* now) {
  int32_t result = TCActionE::Start(now);
  if (result >= 0) {
    // Success is set before the phase starts and withdrawn below on any failure, so a failed start
    // doesn't leave the action marked as succeeded.
    runningFlags |= kActionSucceeded;
    result = StartPhase(*now);
  }
  if (result < 0) {
    runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
    return result;
  }
  return 0;
}

int32_t TCSubduedAE::StartPhase(int64_t now) {
  // The range check protects the array accesses below, and the class check makes the cast valid.
  // Phase 0, which Stop leaves behind, fails here too, so a stopped action needs a new request
  // before it can start again.
  if (phase < 1 || phase > TCSubduedAR::kStageCount || !character || !resource ||
      !resource->IsKindOf(TCSubduedAR::kClassId))
    return -1;
  auto* subdued = static_cast<TCSubduedAR*>(resource);
  const int32_t stage = phase - 1;
  TKZAnimationLink* link = &subdued->animations[stage];
  TREAnimationResource* animation = AnimationOfLink(*link);
  if (!animation) {
    // A stage without an animation fails the start, and the message names the character and the
    // stage so that the incomplete resource can be found.
    std::string text = character->name.CStr();
    text += " Subdued action is missing animation for: ";
    text += kPhaseTexts[stage];
    DebugWrite(1, text.c_str());
    return -1;
  }
  // The fall onto the knees and the two collapses go through the motion call; the idle, transport
  // and enslaved stages are blended in instead.
  const bool once = phase == 1 || phase == 4 || phase == 5;
  const int32_t played = once ? PlayAnimationWithMotion(link, 0.0f, 0.0f, false)
                              : PlayBlendedAnimation(link, 0.0f, 0.0f, false);
  // Leaving here keeps the stage's multimedia from starting when its animation could not be
  // played.
  if (played < 0) return played;
  SetPrimaryMultimedia(&subdued->multimedia[stage], 0);
  // Phase 1 gets a real end time: started at 5,000,000 with an animation of 1,200,000
  // microseconds, it ends at the first update at or after 6,200,000.
  phaseEnd = phase == 1 ? now + animation->duration : -1;
  return 0;
}

bool TCSubduedAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // The idle and transport phases (2, 3, 6 and 7) are not ended by the clock; they run until a
  // stop is requested elsewhere, for example by CanBeInterruptedBy.
  if ((phase == 1 || phase == 4 || phase == 5 || phase == 8) && *now >= phaseEnd) {
    runningFlags |= kActionStopRequested | kActionSucceeded;
    SetPrimaryMultimedia(nullptr, 0);
    if (character) StopTrack();
  }
  // True means still running. A stop request raised outside this method also ends the action at
  // the next update.
  return !(runningFlags & kActionStopRequested);
}

// Silences multimedia and track while the character is still at hand, then resets the phase state
// before the base class finishes the stop.
void TCSubduedAE::Stop(const int64_t* now) {
  SetPrimaryMultimedia(nullptr, 0);
  if (character) StopTrack();
  phaseEnd = -1;
  phase = 0;
  TCActionE::Stop(now);
}

// Not a plain query: asking already ends the action. It withdraws success, requests the stop and
// cuts multimedia and track at once, then agrees, so call it only when the interruption is really
// meant to happen.
bool TCSubduedAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
  runningFlags |= kActionStopRequested;
  SetPrimaryMultimedia(nullptr, 0);
  if (character) StopTrack();
  return true;
}

// ---------------------------------------------------------------------------
// Stumble back.

void TCStumbleBackCR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(animationDistance, 2.0f, 30);
  stream->SerializeIntDefault(direction, 0, 31);
}

void TCStumbleBackCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Animation Distance", "The distance that the animation has moved the character", &animationDistance);
  // The negated comparison also catches NaN, which a plain "less than" would let through. The
  // limit applies when this property is set, not when a value is loaded, so Start still guards its
  // division.
  if (IsSettingNamed(answer, request, "Animation Distance") && !(animationDistance >= 0.1f)) animationDistance = 0.1f;
  answer.Enum("Direction", "Direction that the character is stumbling in", 0x464305, &direction);
}

void TCStumbleBackCR::CreateActionEntity(TERef& out) { MakeAction<TCStumbleBackCE>(out); }

// A query direction of 4 accepts any stumble; other values must equal this resource's direction.
bool TCStumbleBackCR::MatchesQuery(const TCActionQuery& query) const {
  return TCActionR::MatchesQuery(query) && (query.direction == 4 || query.direction == direction);
}

int32_t TCStumbleBackCE::FillRequest(const TCActionRequest& request) {
  const auto* filled = RequestRecord<TCStumbleDescription>(request, kActionRequestStumble);
  if (!filled) return -1;
  stumble = filled->push;
  distance = filled->distance;
  return 0;
}

// Plays the animation for a time proportional to the distance pushed. With an animation distance
// of 2.0, a push of 1.5 gives a ratio of 0.75; an animation of 2,000,000 microseconds at speed 2
// lasts 1,000,000, so the track gets 750,000. Longer pushes are capped at the whole animation.
int32_t TCStumbleBackCE::Start(const int64_t* now) {
  TCActionE::Start(now);
  if (!character || !resource || !resource->IsKindOf(TCStumbleBackCR::kClassId)) return -1;
  auto* stumbleR = static_cast<TCStumbleBackCR*>(resource);
  const float full = stumbleR->animationDistance;
  const float covered = distance < full ? distance : full;
  const float ratio = full > 0.0f ? covered / full : 0.0f;
  TREAnimationResource* animation = AnimationOfLink(stumbleR->animation);
  if (!animation) return -1;
  TCTrackStartParams params;
  params.animation = animation;
  params.fadeIn = MicrosecondsFromSeconds(stumbleR->animation.GetFadeIn());
  params.fadeOut = MicrosecondsFromSeconds(stumbleR->animation.GetFadeOut());
  params.speed = stumbleR->animation.GetSpeed();
  const double whole = params.speed > 0.0f ? static_cast<double>(animation->duration) / params.speed
                                           : static_cast<double>(animation->duration);
  // A negative or non-finite ratio becomes 0 here, so the length handed to the mixer can't turn
  // negative or undefined.
  const double share = whole * (ratio > 0.0f && std::isfinite(ratio) ? ratio : 0.0f);
  params.length = ClampedMicroseconds(share);
  TREPlayTiming timing;
  const int32_t result = character->GetMixer()->StartTrackAnimation(kActionTrack, params, &timing);
  if (result < 0) return result;
  duration = params.length;
  timeOffset = timing.position;
  // Turning and marking success wait until the mixer has accepted the track, so a failed start
  // leaves the character's rotation alone.
  FaceStumbleDirection();
  runningFlags |= kActionSucceeded;
  return result;
}

// Turns the character so that the push moves it in the resource's direction: 0 faces along the
// push, 2 against it, 1 and 3 a quarter turn to either side. A push of (0, 0, 1) gives a facing of
// (-1, 0, 0) for 1 and (1, 0, 0) for 3.
void TCStumbleBackCE::FaceStumbleDirection() {
  if (!character || !resource || !resource->IsKindOf(TCStumbleBackCR::kClassId)) return;
  const TEVector3 v = stumble;
  TEVector3 f = v;
  switch (static_cast<TCStumbleBackCR*>(resource)->direction) {
    case 1: f = {-v.z, v.y, v.x}; break;
    case 2: f = {-v.x, -v.y, -v.z}; break;
    case 3: f = {v.z, v.y, -v.x}; break;
    default: break;
  }
  const TEVector3 up = {0.0f, 1.0f, 0.0f};
  TEQuaternion rotation;
  // When no rotation can be built from the facing, the character keeps the one it has.
  if (QuaternionFromForwardUp(&up, f, &rotation)) character->SetLayerRotation(rotation);
}

void TCStumbleBackCE::Stop(const int64_t* now) {
  runningFlags |= kActionStopRequested;
  TCCustomAE::Stop(now);
}
