/*
 * Connects stored mount settings to running actions: the resources read their fields, show them as
 * editable properties and make the matching action entity, which reads them back through its
 * resource pointer. The being-mounted action starts its animation and keeps reporting that it
 * runs, so its end has to come from outside. A park action needs a successful Init before Start,
 * because Init picks the state and computes the lengths from which Start derives the end time and
 * the moment of the opacity fade. Update then asks for that fade once and ends the action when the
 * end time is reached.
 */
#include "game/Actions/Creatures/MountActions.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"

namespace {

// NaN is held to the low end.
float Clamped(float value, float low, float high) { return !(value > low) ? low : (value > high ? high : value); }

// Stored seconds as microseconds: none below 0 (or NaN), at most a year.
int64_t Microseconds(float seconds) {
  // The cap keeps the product far below the int64 limit: a year is 31,536,000 s, or
  // 31,536,000,000,000 microseconds. Without it the cast of a huge or infinite value would be
  // undefined.
  constexpr double kMost = 365.0 * 24.0 * 3600.0;
  if (!(seconds > 0.0f)) return 0;
  return static_cast<int64_t>((seconds > kMost ? kMost : seconds) * 1000000.0);
}

struct StateProperty {
  const char* name;
  const char* description;
};
// Row i describes states[i] of the resource, and i is also the phase number of a request.
// Reordering the rows alone would show one state's settings under another state's name.
const StateProperty kStates[TCParkMountAR::kStateCount] = {
    {"Become Parked State", "Setting that are used then the character becomes 'parked."},
    {"Being Parked State", "Setting that are used while the character is 'parked."},
    {"Become Unparked State", "Setting that are used then the character becomes 'unparked."},
};

}  // namespace

// ---------------------------------------------------------------------------
// Being mounted.

void TCBeingMountedAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&animation, this, 20);
}

void TCBeingMountedAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Animation", "The animation that is played while being mounted.", 0x400203, &animation);
}

void TCBeingMountedAR::CreateActionEntity(TERef& out) { MakeAction<TCBeingMountedAE>(out); }

void TCBeingMountedAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (table) animation.AttachAnimation(newOwner, table);
}

void TCBeingMountedAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  animation.DetachAnimation();
}

void TCBeingMountedAR::GetPhaseNames(TEStrings* names) {
  if (names) names->Add("Being Mounted", 0);
}

int32_t TCBeingMountedAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  // A refused base start is passed on with the success flag cleared, so a success from an earlier
  // run cannot linger in the flags.
  if (started < 0) {
    runningFlags &= ~kActionSucceeded;
    return started;
  }
  runningFlags |= kActionSucceeded;
  // The class is checked before the cast; a null resource or one of another class then takes the
  // same path as a missing animation.
  auto* mounted = resource && resource->IsKindOf(TCBeingMountedAR::kClassId) ? static_cast<TCBeingMountedAR*>(resource)
                                                                            : nullptr;
  if (mounted && AnimationOfLink(mounted->animation))
    PlayBlendedAnimation(&mounted->animation, 0.0f, 0.0f, false);
  else
    creature::ReportMissingAnimation(character, " Being mounted action is missing animation for: ", "Main animation");
  return 0;
}

bool TCBeingMountedAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  return true;
}

void TCBeingMountedAE::Stop(const int64_t* now) {
  creature::FadeActionTrackOut(this, kTrackFade);
  TCActionE::Stop(now);
}

// ---------------------------------------------------------------------------
// Park-mount states.

void TCParkMountAStateR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&animation, this, 30);
  stream->SerializeEmbedded(&multimedia, this, 31);
  stream->SerializeFloatDefault(minimumDuration, 1.0f, 32);
}

void TCParkMountAStateR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Animation", "The animation that is played.", 0x400203, &animation);
  answer.Member("Multimedia", "Multimedia that is played.", 0x460753, &multimedia);
  answer.Float("Min. Duration Time (>= 0.0) (s)",
               "The minimum duration time of the state (this property is actually only useful for when no "
               "animation is specified).",
               &minimumDuration);
  // The negated comparison turns NaN into 0 as well as negative values.
  if (IsSettingNamed(answer, request, "Min. Duration Time (>= 0.0) (s)") && !(minimumDuration > 0.0f))
    minimumDuration = 0.0f;
}

void TCParkMountAStateR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  // The multimedia items' own links come with the multimedia playback.
  if (table) animation.AttachAnimation(newOwner, table);
}

void TCParkMountAStateR::ReleaseLinks() {
  animation.DetachAnimation();
}

// ---------------------------------------------------------------------------
// Park mount.

void TCParkMountAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeFloatDefault(parkedTransparency, 100.0f, 30);
  stream->SerializeFloatDefault(fadeOutStart, 50.0f, 31);
  stream->SerializeFloatDefault(fadeInStart, 50.0f, 32);
  // The states take the consecutive ids 33, 34 and 35 by their index, so changing the order of the
  // array changes which stored state each element reads.
  for (int32_t i = 0; i < kStateCount; ++i) stream->SerializeEmbedded(&states[i], this, 33 + i);
}

void TCParkMountAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  struct Percentage {
    const char* name;
    const char* description;
    float* field;
  } const percentages[] = {
      {"Parked Transparency (%)",
       "The transparency level of the character while it is parked (100 % = fully transparent)", &parkedTransparency},
      {"Become Parked Fade-out Start (%)",
       "When to start the fade-out during the 'become parked state'. Defined as a percentage of the animation.",
       &fadeOutStart},
      {"Become Unparked Fade-in Start (%)",
       "When to start the fade-in during the 'become unparked state'. Defined as a percentage of the animation.",
       &fadeInStart},
  };
  for (const Percentage& p : percentages) {
    answer.Float(p.name, p.description, p.field);
    // A written value is held to 0-100: 150 is kept as 100, and -5 or NaN as 0. Values read from
    // the stream do not pass through here, which is why Start clamps the fade percentages again.
    if (IsSettingNamed(answer, request, p.name)) *p.field = Clamped(*p.field, 0.0f, 100.0f);
  }
  for (int32_t i = 0; i < kStateCount; ++i) answer.Object(kStates[i].name, kStates[i].description, &states[i]);
}

void TCParkMountAR::CreateActionEntity(TERef& out) { MakeAction<TCParkMountAE>(out); }

void TCParkMountAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  // The three states are embedded objects with links of their own, so each is handed the owner and
  // table here; ReleaseLinks runs the matching loop.
  for (TCParkMountAStateR& state : states) state.ResolveLinks(newOwner, table);
}

void TCParkMountAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  for (TCParkMountAStateR& state : states) state.ReleaseLinks();
}

void TCParkMountAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  const char* const phases[kStateCount] = {"Become Parked", "Being Parked", "Become Unparked"};
  for (int32_t i = 0; i < kStateCount; ++i) names->Add(phases[i], i);
}

int32_t TCParkMountAE::FillRequest(const TCActionRequest& request) {
  const auto* phase = RequestRecord<TCPhaseRequest>(request, kActionRequestPhase);
  return phase ? Init(*phase) : -1;
}

// Unlike the shared Prepare, this accepts a state without an animation and takes its length from
// the minimum duration.
int32_t TCParkMountAE::Init(const TCPhaseRequest& phase) {
  auto* park = resource && resource->IsKindOf(TCParkMountAR::kClassId) ? static_cast<TCParkMountAR*>(resource)
                                                                       : nullptr;
  // All checks come before the first write, so a refused request leaves the action's fields as
  // they were. The range check also protects the index into states.
  if (!park || phase.phase < 0 || phase.phase >= TCParkMountAR::kStateCount) return -1;
  if (phase.durationMode < 0 || phase.durationMode > 3) return -1;
  TCParkMountAStateR& state = park->states[phase.phase];
  phaseMultimedia = &state.multimedia;
  phaseAnimation = &state.animation;
  const int64_t minimum = Microseconds(state.minimumDuration);
  TREAnimationResource* played = AnimationOfLink(state.animation);
  const int64_t length = played ? played->duration : 0;
  // The longer of the two wins: an animation of 2,500,000 with a minimum of 1 s gives 2,500,000,
  // and no animation at all gives 1,000,000.
  baseLength = length > minimum ? length : minimum;
  // Only mode 3 reaches the default, as the range was checked above. With a base length of
  // 2,000,000, a wish for 5,000,000 stays 5,000,000 in mode 2 and becomes three loops, 6,000,000,
  // in mode 3.
  switch (phase.durationMode) {
    case 0: actionDuration = baseLength; break;
    case 1: actionDuration = kEndless; break;
    case 2: actionDuration = phase.duration < 0 ? 0 : phase.duration; break;
    default: actionDuration = WholeLoops(phase.duration, baseLength); break;
  }
  request = phase;
  fadeOut = phase.fadeOut;
  return 0;
}

int32_t TCParkMountAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0) {
    runningFlags &= ~kActionSucceeded;
    return started;
  }
  runningFlags |= kActionSucceeded;
  // A state without an animation plays nothing and lasts its minimum.
  if (phaseAnimation) {
    // phaseAnimation is the address of the state's link, so it is set even when the link holds no
    // animation; the null test around this choice covers a Start without a selected state.
    if (LoopsIn(request.durationMode))
      PlayBlendedAnimation(phaseAnimation, 0.0f, 0.0f, false);
    else
      PlayAnimationWithMotion(phaseAnimation, 0.0f, 0.0f, false);
  }
  SetPrimaryMultimedia(phaseMultimedia, 0);
  endTime = EndAfter(*now, actionDuration);
  // Cleared first so that state 1, which schedules no fade, does not inherit a moment from an
  // earlier run.
  fadeMoment = -1;
  auto* park = static_cast<TCParkMountAR*>(resource);
  if (park && (request.phase == 0 || request.phase == 2)) {
    const float percent = request.phase == 0 ? park->fadeOutStart : park->fadeInStart;
    const double share = Clamped(percent, 0.0f, 100.0f) * 0.01;  // a stored value may lie outside
    // The share is taken of baseLength and not of actionDuration, which may be the endless marker.
    // At 50 % of a base length of 2,000,000 the fade begins 1,000,000 after the start.
    fadeMoment = EndAfter(*now, static_cast<int64_t>(share * static_cast<double>(baseLength)));
  }
  return 0;
}

bool TCParkMountAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (fadeMoment != -1 && *now >= fadeMoment) {
    // The fade is stretched over the time that is left, so it finishes together with the action:
    // 900,000 before the end it lasts 0.9 s. An endless action has no remainder and uses the whole
    // base length; an update that comes after the end gives 0.
    int64_t fadeTime = endTime == kEndless ? baseLength : endTime - *now;
    if (fadeTime < 0) fadeTime = 0;
    auto* park = static_cast<TCParkMountAR*>(resource);
    // State 2 returns to full opacity. State 0 goes to the complement of the transparency, so 80 %
    // transparent gives an opacity of 0.2.
    fadeTarget = request.phase == 2 || !park ? 1.0f : 1.0f - park->parkedTransparency * 0.01f;
    fadeSeconds = static_cast<float>(static_cast<double>(fadeTime) * 0.000001);
    if (character) character->FadeImageOpacity(fadeSeconds, fadeTarget, -1.0f, -1.0f);
    // Marks the fade as done; otherwise each later update would ask for it again with a shorter
    // time.
    fadeMoment = -1;
  }
  // Tested before the clock because kEndless is a marker and not a moment to compare with.
  if (endTime == kEndless) return true;
  if (*now < endTime) return true;
  runningFlags |= kActionStopRequested | kActionSucceeded;
  return false;
}

void TCParkMountAE::Stop(const int64_t* now) {
  // Only the fields this class works with on its own are reset here; the base Stop clears the
  // request, the duration, the end time and the selected animation and multimedia.
  baseLength = 0;
  fadeMoment = -1;
  TCPhaseActionE::Stop(now);
}
