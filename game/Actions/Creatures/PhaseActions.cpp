/*
 * Runs one phase at a time of creature actions that consist of several: a request names a phase
 * number and a duration mode, and the action plays that phase's animation and multimedia until its
 * end time. FillRequest unpacks the request, Init checks the resource and the phase number, and
 * the shared Prepare stores the selection and computes the duration. Start fails without a
 * selection, Update compares the clock with the end time, and Stop erases the selection, so each
 * new start needs a new fill. The phase number is also the index into the text tables and into the
 * resource's animations, which therefore have to keep the same order.
 */
#include "game/Actions/Creatures/PhaseActions.h"

#include <cstdint>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "render/Models/REMixer.h"

namespace {

constexpr const char* kMissingAnimation = " Blue minion resurrectiont action is missing animation for: ";

// The texts of one phase's two properties. A null animationText means that the resource supplies
// the wording when the property is accessed.
struct PhaseProperty {
  const char* animation;
  const char* animationText;
  const char* multimedia;
  const char* multimediaText;
};

// The row index is the phase number. The phase names and log texts below and the resource's
// animations and phaseMultimedia use the same index, so a phase can only be moved or inserted in
// all of them together.
const PhaseProperty kBluePhases[TCBlueMinionResurrectAR::kPhaseCount] = {
    {"Pick-up Patient Animation", "The animation that is played when picking-up the patient.",
     "Pick-up Patient Multimedia", "Multimedia that is played while picking-up the patient."},
    {"Carry Patient Running Animation", "The animation that is played when carrying the patient while running.",
     "Carry Patient Running Multimedia", "Multimedia that is played when carrying the patient while running."},
    {"Carry Patient Idling Animation", "The animation that is played when carrying the patient while idling.",
     "Carry Patient Idling Multimedia", "Multimedia that is played when carrying the patient while idling."},
    {"Throw Patient To Rezz Spot Animation",
     "The animation that is played when throwing the patient to the resurrection spot.",
     "Throw Patient To Rezz Spot Multimedia",
     "Multimedia that is played when throwing the patient to the resurrection spot."},
    {"Ressurect Patient Lead-In Animation", "The animation that is played when performing the resurrection lead-in.",
     "Ressurect Patient Lead-In Multimedia", "Multimedia that is played when performin the resurrection lead-in."},
    {"Ressurect Patient Animation", "The animation that is played when resurrecting the patient.",
     "Ressurect Patient Multimedia", "Multimedia that is played when resurrecting the patient."},
};
const char* const kBluePhaseNames[TCBlueMinionResurrectAR::kPhaseCount] = {
    "Pick-up Patient",   "Carry Patient Running",     "Carry Patient Idling", "Throw Patient To Resurrection Spot",
    "Resurrect Patient Lead-In", "Resurrect Patient"};
// The log's phase texts; the lead-in reports nothing.
const char* const kBluePhaseTexts[TCBlueMinionResurrectAR::kPhaseCount] = {
    "Pick-up Patient", "Carry Patient Running", "Carry Patient Idling", "Throw Patient", nullptr,
    "Resurrect Patient"};

// The patient's phases have no multimedia, so one row can hold all the texts of a phase: its name,
// its property with description, and the wording for the log.
struct PatientPhase {
  const char* name;
  const char* property;
  const char* description;
  const char* logText;
};
// The phases come in pairs, the even number head-first and the odd number after it feet-first: 4
// is being carried idling head-first, 5 the same feet-first.
const PatientPhase kPatientPhases[TCMinionResurrectedAR::kPhaseCount] = {
    {"Being Picked-up (Head-first)", "Being Picked-up (Head-first) Animation",
     "The animation that is played when being picked up (head-first).", "Pick-up (head-first)"},
    {"Being Picked-up (Feet-first)", "Being Picked-up (Feet-first) Animation",
     "The animation that is played when being picked up (feet-first).", "Pick-up (feet-first)"},
    {"Being Carried Running (Head-first)", "Being Carried Running (Head-first) Animation",
     "The animation that is played when being carried by a running minion (head-first).",
     "Carry Running (head-first)"},
    {"Being Carried Running (Feet-first)", "Being Carried Running (Feet-first) Animation",
     "The animation that is played when being carried by a running minion (feet-first).",
     "Carry Running (feet-first)"},
    {"Being Carried Idling (Head-first)", "Being Carried Idling (Head-first) Animation",
     "The animation that is played when being carried by an idling minion (head-first).",
     "Carry Idling (head-first)"},
    {"Being Carried Idling (Feet-first)", "Being Carried Idling (Feet-first) Animation",
     "The animation that is played when being carried by an idling minion (feet-first).",
     "Carry Idling (feet-first)"},
    {"Being Dropped (Head-first)", "Being Dropped (Head-first) Animation",
     "The animation that is played when being dropped head-first).", "Drop (head-first)"},
    {"Being Dropped (Feet-first)", "Being Dropped (Feet-first) Animation",
     "The animation that is played when being dropped feet-first).", "Drop (feet-first)"},
    {"Being Resurrected (Head-first)", "Being Resurrected (Head-first) Animation",
     "The animation that is played when being resurrected (head-first).", "Resurrect (head-first)"},
    {"Being Resurrected (Feet-first)", "Being Resurrected (Feet-first) Animation",
     "The animation that is played when being resurrected (feet-first).", "Resurrect (feet-first)"},
};

const PhaseProperty kRedPhases[TCRedAttackPhasesR::kPhaseCount] = {
    {"Targeting Animation", nullptr, "Targeting Multimedia", "Multimedia that is played while the entity is targeting."},
    {"Charge-Up Animation", "The animation that is played when charging up to fire", "Charge-Up Multimedia",
     "Multimedia that is played while the entity is charging up to fire."},
    {"Sustain Animation", "The animation that is played when sustaining an attack.", "Sustain Multimedia",
     "Multimedia that is played while sustaining an attack."},
    {"Charge-Down Animation", "The animation that is played when charging-down.", "Charge-Down Multimedia",
     "Multimedia that is played while charging-down."},
};

// Gives null both for no resource and for one of another class, so that callers have a single
// pointer to test before they index into it.
template <class T>
T* PhaseActionsOwn(TActionResource* resource) {
  return resource && resource->IsKindOf(T::kClassId) ? static_cast<T*>(resource) : nullptr;
}

// The phase record of a fill or of a bare request; null for another kind.
const TCPhaseRequest* PhaseOf(const TCActionRequest& request, const TCPhaseFill** fill) {
  *fill = RequestRecord<TCPhaseFill>(request, kActionRequestPhaseFill);
  // The result points into the fill record itself and is valid no longer than the request. For a
  // bare request *fill stays null, which tells the caller that there is no start info and no named
  // character.
  if (*fill) return &(*fill)->request;
  return RequestRecord<TCPhaseRequest>(request, kActionRequestPhase);
}

void ResolveAll(TKZAnimationLink* links, int32_t count, TEObject* owner, TEResourceManager* table) {
  if (!table) return;
  for (int32_t i = 0; i < count; ++i) links[i].AttachAnimation(owner, table);
}
void ReleaseAll(TKZAnimationLink* links, int32_t count) {
  for (int32_t i = 0; i < count; ++i) links[i].DetachAnimation();
}

}  // namespace

// ---------------------------------------------------------------------------
// The shared phase behaviour.

TCPhaseActionE::DurationRule TCPhaseActionE::RuleOf(int32_t mode) const {
  // An unknown mode is not refused: with kKept, Prepare leaves actionDuration as it stands. After
  // a Stop that is 0, and the action then ends at its first update.
  switch (mode) {
    case 0: return kAnimationLength;
    case 1: return kNoEnd;
    case 2: return kRequested;
    case 3: return kWholeLoops;
    default: return kKept;
  }
}

int64_t TCPhaseActionE::WholeLoops(int64_t wanted, int64_t length) {
  // Also keeps the divisions below from dividing by zero.
  if (length <= 0) return 0;
  if (wanted < 0) wanted = 0;
  // Rounds up to whole loops: 2,500,000 with a length of 1,000,000 gives 2 full loops and 1 for
  // the remainder, so 3,000,000 in the end. Testing the remainder avoids adding to wanted, which
  // could overflow near the int64 limit.
  int64_t loops = wanted / length + (wanted % length != 0 ? 1 : 0);
  // A wish of 0, or a negative one raised to 0 above, still plays the animation through once.
  if (loops < 1) loops = 1;
  // The largest loop count whose product with length still fits into int64; capping the count
  // keeps the multiplication below from overflowing.
  const int64_t most = INT64_MAX / length;
  return (loops > most ? most : loops) * length;
}

int64_t TCPhaseActionE::EndAfter(int64_t now, int64_t duration) {
  // The marker is passed through before any arithmetic, so Update can still recognise it.
  if (duration == kEndless) return kEndless;
  // Compares the duration with the room left above now, because the sum itself might already have
  // overflowed. This relies on now not being negative.
  return duration > INT64_MAX - now ? INT64_MAX : now + duration;
}

// Stores what Start will play. A missing animation is refused before anything is written, so an
// earlier selection stays in place and the caller decides whether to log it.
int32_t TCPhaseActionE::Prepare(const TCPhaseRequest& phase, TKZAnimationLink* animation, TMultimediaR* list) {
  TREAnimationResource* played = animation ? AnimationOfLink(*animation) : nullptr;
  if (!played) return -1;
  phaseAnimation = animation;
  phaseMultimedia = list;
  const int64_t length = played->duration;
  // The mode goes through RuleOf because the same number can mean different things: 3 is whole
  // loops here but the requested length for the resurrected minion.
  switch (RuleOf(phase.durationMode)) {
    case kAnimationLength: actionDuration = length; break;
    case kNoEnd: actionDuration = kEndless; break;
    case kRequested: actionDuration = phase.duration < 0 ? 0 : phase.duration; break;
    case kWholeLoops: actionDuration = WholeLoops(phase.duration, length); break;
    case kKept: break;
  }
  // Start later reads the duration mode from this copy, and Stop reads the fade-out flag, so both
  // have to be stored along with the selection.
  request = phase;
  fadeOut = phase.fadeOut;
  return 0;
}

int32_t TCPhaseActionE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  // Nothing selected a phase: there is nothing to play and no end to reach.
  if (started < 0 || !phaseAnimation) {
    // An error of the base start is returned unchanged; a start without a selected phase becomes
    // -1. In both cases the success flag is taken back.
    runningFlags &= ~kActionSucceeded;
    return started < 0 ? started : -1;
  }
  runningFlags |= kActionSucceeded;
  const float fraction = StartFraction();
  if (LoopsIn(request.durationMode))
    PlayBlendedAnimation(phaseAnimation, fraction, fraction, false);
  else
    PlayAnimationWithMotion(phaseAnimation, fraction, fraction, false);
  // The list is null for the resurrected minion, whose phases have none; Stop passes null in the
  // same way to end the phase's multimedia.
  SetPrimaryMultimedia(phaseMultimedia, 0);
  // The end counts from the actual start and not from the moment the request was filled in.
  endTime = EndAfter(*now, actionDuration);
  return 0;
}

bool TCPhaseActionE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // The action ends at the first update whose time has reached endTime, so a duration of 0 lasts
  // until the first update.
  if (endTime == kEndless || *now < endTime) return true;
  // Reaching the end by itself counts as success.
  runningFlags |= kActionStopRequested | kActionSucceeded;
  return false;
}

// Anything may interrupt; the question is used to settle the fade-out. A next action of another
// class forces it on, while one of the same class, or none, leaves the flag as the request set it,
// so that one phase can follow another without its track being faded in between. The choice takes
// effect in Stop and has to be made before it.
bool TCPhaseActionE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  if (next && !next->IsKindOf(GetClassId())) fadeOut = 1;
  return true;
}

void TCPhaseActionE::Stop(const int64_t* now) {
  SetPrimaryMultimedia(nullptr, 0);
  // Has to run before the resets below, which put fadeOut back to 1 and would lose the choice made
  // by the request or by the next action.
  if (fadeOut) creature::StopActionTrack(this, kTrackFade);
  request = TCPhaseRequest{};
  actionDuration = 0;
  endTime = 0;
  // With no selection left, Start returns -1 until Prepare has succeeded again.
  phaseAnimation = nullptr;
  phaseMultimedia = nullptr;
  // Fading is the state between runs; Prepare replaces it with the flag of the next request.
  fadeOut = 1;
  TCActionE::Stop(now);
}

// ---------------------------------------------------------------------------
// Blue minion resurrect.

void TCBlueMinionResurrectAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  for (int32_t i = 0; i < kPhaseCount; ++i) {
    // Animation and multimedia alternate in the ids: phase 0 takes 20 and 21, phase 5 takes 30 and
    // 31. The settings follow directly at 32, so a seventh phase would not fit into this scheme.
    stream->SerializeEmbedded(&animations[i], this, 20 + 2 * i);
    stream->SerializeEmbedded(&phaseMultimedia[i], this, 21 + 2 * i);
  }
  stream->SerializeFloatDefault(attachMoment, 0.0f, 32);
  stream->SerializeFloatDefault(attachDuration, 0.5f, 33);
  stream->SerializeFloatDefault(dropOffset, 0.0f, 34);
  stream->SerializeFloatDefault(dropVelocity, 1.0f, 35);
  stream->SerializeBoolDefault(rotateByHead, false, 36);
  stream->SerializeBoolDefault(rotateByFeet, false, 37);
}

void TCBlueMinionResurrectAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < kPhaseCount; ++i) {
    answer.Member(kBluePhases[i].animation, kBluePhases[i].animationText, 0x400203, &animations[i]);
    answer.Member(kBluePhases[i].multimedia, kBluePhases[i].multimediaText, 0x460753, &phaseMultimedia[i]);
  }
  answer.Float("Pick-up Animation Attach Moment (%)",
               "The moment at which the patient should attach to the hands of the blue minion during pick-up.",
               &attachMoment);
  if (IsSettingNamed(answer, request, "Pick-up Animation Attach Moment (%)"))
    attachMoment = attachMoment < 0.0f ? 0.0f : (attachMoment > 100.0f ? 100.0f : attachMoment);
  answer.Float("Pick-up Animation Attach Duration (s)",
               "How long it should take to 'snap' the patient to the hands of the blue minion during pick-up.",
               &attachDuration);
  // A duration of 0 is allowed; the negated comparison sends negative values and NaN there too.
  if (IsSettingNamed(answer, request, "Pick-up Animation Attach Duration (s)") && !(attachDuration > 0.0f))
    attachDuration = 0.0f;
  answer.Float("Drop Offset (m)",
               "The offset distance where the patient will be dropped onto the floor in order to resurrect him "
               "there.",
               &dropOffset);
  answer.Float("Drop Velocity (> 0.0) (m/s)",
               "The velocity with which the patient will be dropped ontot the floor in order to resurrect him "
               "there.",
               &dropVelocity);
  // The lower limit is 0.01 and not 0, so that the velocity stays above zero as the property's
  // name promises: 0, negative values and NaN all become 0.01.
  if (IsSettingNamed(answer, request, "Drop Velocity (> 0.0) (m/s)") && !(dropVelocity > 0.01f))
    dropVelocity = 0.01f;
  answer.Bool("Rotate Patient When Picked-up By Head",
              "If set then the patient will be rotated 180 degrees when picked up by the head.", &rotateByHead);
  answer.Bool("Rotate Patient When Picked-up By Feet",
              "If set then the patient will be rotated 180 degrees when picked up by the feet.", &rotateByFeet);
}

void TCBlueMinionResurrectAR::CreateActionEntity(TERef& out) { MakeAction<TCBlueMinionResurrectAE>(out); }

void TCBlueMinionResurrectAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  ResolveAll(animations, kPhaseCount, newOwner, table);
}

void TCBlueMinionResurrectAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  ReleaseAll(animations, kPhaseCount);
}

void TCBlueMinionResurrectAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  for (int32_t i = 0; i < kPhaseCount; ++i) names->Add(kBluePhaseNames[i], i);
}

int32_t TCBlueMinionResurrectAE::FillRequest(const TCActionRequest& request) {
  const TCPhaseFill* fill = nullptr;
  const TCPhaseRequest* phase = PhaseOf(request, &fill);
  if (!phase) return -1;
  // A bare request brings neither start info nor a character, and Init accepts null for both.
  return Init(*phase, fill ? fill->startInfo : nullptr, fill ? fill->character : nullptr);
}

int32_t TCBlueMinionResurrectAE::Init(const TCPhaseRequest& phase, TCActionStartInfo* startInfo,
                                      TCharacterE* named) {
  // Cleared before any check, so a caller that gets -1 back does not find the values of an earlier
  // start in it.
  if (startInfo) startInfo->Clear();
  auto* sets = PhaseActionsOwn<TCBlueMinionResurrectAR>(resource);
  // The number has to be within range before it is used as an index into the animations, the
  // multimedia and the log texts below.
  if (!sets || phase.phase < 0 || phase.phase >= TCBlueMinionResurrectAR::kPhaseCount) return -1;
  if (Prepare(phase, &sets->animations[phase.phase], &sets->phaseMultimedia[phase.phase]) < 0) {
    // A null text, as for the lead-in phase 4, drops only the log entry; the request still fails
    // with -1. A character named in the fill is reported in preference to the action's own.
    if (const char* text = kBluePhaseTexts[phase.phase])
      creature::ReportMissingAnimation(named ? named : character, kMissingAnimation, text);
    return -1;
  }
  // Filled only after Prepare has succeeded, since the duration is not known earlier. In mode 1
  // the caller receives the kEndless marker here and not a length.
  if (startInfo) {
    startInfo->duration = actionDuration;
    startInfo->resource = sets;
    startInfo->action = this;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Minion resurrected.

void TCMinionResurrectedAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  // Without multimedia each phase needs a single id, so the ten phases take 20 to 29 in order,
  // unlike the pairs of ids of the blue minion.
  for (int32_t i = 0; i < kPhaseCount; ++i) stream->SerializeEmbedded(&animations[i], this, 20 + i);
}

void TCMinionResurrectedAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < kPhaseCount; ++i)
    answer.Member(kPatientPhases[i].property, kPatientPhases[i].description, 0x400203, &animations[i]);
}

void TCMinionResurrectedAR::CreateActionEntity(TERef& out) { MakeAction<TCMinionResurrectedAE>(out); }

void TCMinionResurrectedAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  ResolveAll(animations, kPhaseCount, newOwner, table);
}

void TCMinionResurrectedAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  ReleaseAll(animations, kPhaseCount);
}

void TCMinionResurrectedAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  for (int32_t i = 0; i < kPhaseCount; ++i) names->Add(kPatientPhases[i].name, i);
}

// The modes are numbered differently from the shared rule: 1 and 2 are both endless, which moves
// the requested length to 3 and whole loops to 4. With an animation of 1,000,000 and a wish for
// 2,500,000, mode 3 lasts 2,500,000 here but 3,000,000 under the shared rule, so a mode cannot be
// handed from one side to the other unchanged.
TCPhaseActionE::DurationRule TCMinionResurrectedAE::RuleOf(int32_t mode) const {
  switch (mode) {
    case 0: return kAnimationLength;
    case 1:
    case 2: return kNoEnd;
    case 3: return kRequested;
    case 4: return kWholeLoops;
    default: return kKept;
  }
}

int32_t TCMinionResurrectedAE::FillRequest(const TCActionRequest& request) {
  const TCPhaseFill* fill = nullptr;
  const TCPhaseRequest* phase = PhaseOf(request, &fill);
  if (!phase) return -1;
  // Only the character is taken from a fill, for the log; its start info is left untouched.
  return Init(*phase, fill ? fill->character : nullptr);
}

int32_t TCMinionResurrectedAE::Init(const TCPhaseRequest& phase, TCharacterE* named) {
  auto* patient = PhaseActionsOwn<TCMinionResurrectedAR>(resource);
  if (!patient || phase.phase < 0 || phase.phase >= TCMinionResurrectedAR::kPhaseCount) return -1;
  // The patient's side has no phase multimedia of its own.
  if (Prepare(phase, &patient->animations[phase.phase], nullptr) < 0) {
    // Every patient phase has a log text, so no null test is needed here as it is for the blue
    // minion.
    creature::ReportMissingAnimation(named ? named : character, kMissingAnimation,
                                     kPatientPhases[phase.phase].logText);
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Red champion attack and red guard assist.

void TCRedAttackPhasesR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  for (int32_t i = 0; i < kPhaseCount; ++i) {
    // The same alternating ids as for the blue minion: the four phases take 20 to 27, with the
    // animation on the even number and the multimedia on the odd one.
    stream->SerializeEmbedded(&animations[i], this, 20 + 2 * i);
    stream->SerializeEmbedded(&phaseMultimedia[i], this, 21 + 2 * i);
  }
}

void TCRedAttackPhasesR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < kPhaseCount; ++i) {
    // Only the targeting row has no animation text in the table; TargetingText() fills it in,
    // while the other three phases use the table's wording for every red resource.
    const char* text = kRedPhases[i].animationText ? kRedPhases[i].animationText : TargetingText();
    answer.Member(kRedPhases[i].animation, text, 0x400203, &animations[i]);
    answer.Member(kRedPhases[i].multimedia, kRedPhases[i].multimediaText, 0x460753, &phaseMultimedia[i]);
  }
}

void TCRedAttackPhasesR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  ResolveAll(animations, kPhaseCount, newOwner, table);
}

void TCRedAttackPhasesR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  ReleaseAll(animations, kPhaseCount);
}

void TCRedAttackPhasesR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  const char* const phases[kPhaseCount] = {"Targeting", "Charge Up", "Sustain", "Charge Down"};
  for (int32_t i = 0; i < kPhaseCount; ++i) names->Add(phases[i], i);
}

// The two resources differ here only in the entity they make; Init below accepts either of them
// and works on the fields they share.
void TCRedChampionAttackAR::CreateActionEntity(TERef& out) { MakeAction<TCRedChampionAttackAE>(out); }
void TCRedGuardAssistAR::CreateActionEntity(TERef& out) { MakeAction<TCRedGuardAssistAE>(out); }

int32_t TCRedPhaseActionE::FillRequest(const TCActionRequest& request) {
  const TCPhaseFill* fill = nullptr;
  // PhaseOf needs somewhere to put the fill, but only its phase is used: the start info and the
  // character it may carry are ignored.
  const TCPhaseRequest* phase = PhaseOf(request, &fill);
  return phase ? Init(*phase) : -1;
}

int32_t TCRedPhaseActionE::Init(const TCPhaseRequest& phase) {
  TCRedAttackPhasesR* red = nullptr;
  // The test names the two concrete resource classes. A further class built on the shared red
  // phases has to be added here, or its requests are refused with -1.
  if (resource && (resource->IsKindOf(TCRedChampionAttackAR::kClassId) ||
                   resource->IsKindOf(TCRedGuardAssistAR::kClassId)))
    red = static_cast<TCRedAttackPhasesR*>(static_cast<TCActionR*>(resource));
  if (!red || phase.phase < 0 || phase.phase >= TCRedAttackPhasesR::kPhaseCount) return -1;
  // A missing animation is returned as -1 without a log entry, unlike in the two resurrection
  // actions.
  return Prepare(phase, &red->animations[phase.phase], &red->phaseMultimedia[phase.phase]);
}
