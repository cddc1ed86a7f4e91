/*
 * Describes a table of animation states and runs one of them at a time for an entity. The table
 * holds each state's links, fade times and significance, and attaches or detaches its resource
 * links together. The controller takes a state index, works out the model and camera collider to
 * use, and times an activation phase that gives way to an idle phase. SetAniState or Activate
 * enters a state, and Update then has to be called with the current time to end its activation.
 * The index and model are passed on from the controller to the view and from there to the last
 * object.
 */
#include "game/Entity/Values/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Entity/KZEntity.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kLinkType = 0x410801;
constexpr uint32_t kMultimediaType = 0x460753;
constexpr uint32_t kSignificanceType = 0x46C018;
constexpr uint32_t kMixerModeType = 0x466047;

// The names are indexed by state number, so a larger kStateCount needs more names here. Entries
// left out would be null pointers.
const char* const kStateLinkNames[TAnimationStateR::kStateCount] = {
    "State Links #0", "State Links #1", "State Links #2", "State Links #3",
    "State Links #4", "State Links #5", "State Links #6", "State Links #7"};

// A fade time as the editor stores it: negative (and NaN) as 0.
void FadeProperty(TEPropertyAnswer& answer, const char* name, const char* description, float* field) {
  // Nothing is read or written unless Declare accepts the request for this property.
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsGet()) {
    answer.SetWord(PropertyWordFromFloat(*field));
  } else {
    const float value = FloatFromPropertyWord(answer.Word());
    *field = value > 0.0f ? value : 0.0f;
  }
  answer.Answered();
}

}  // namespace

// --- State record ------------------------------------------------------------------------

void TAnimationStateData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The keys identify the fields in stored data, so an existing number must not be given to
  // another field. 43 and 53 are not used here.
  stream->SerializeEmbedded(&idleAnimation, this, 40);
  stream->SerializeEmbedded(&activateAnimation, this, 41);
  stream->SerializeEmbedded(&modelOverride, this, 42);
  stream->SerializeEmbedded(&idleMultimedia, this, 44);
  stream->SerializeEmbedded(&activationMultimedia, this, 45);
  stream->SerializeFloatDefault(activateFadeIn, 0.0f, 46);
  stream->SerializeFloatDefault(activateFadeOut, 0.0f, 47);
  stream->SerializeFloatDefault(idleFadeIn, 0.0f, 48);
  stream->SerializeFloatDefault(idleFadeOut, 0.0f, 49);
  // Written unless 0; missing on reading, the value held stays.
  const bool reading = (stream->GetMode() & 0x1u) != 0;
  // The default passed in depends on the direction. On reading, a held value of 2 is its own
  // default and stays 2 if key 50 is missing. On writing, the default is 0, so a 0 is left out.
  stream->SerializeIntDefault(significanceOverride, reading ? significanceOverride : 0, 50);
  stream->SerializeIntDefault(stateSignificance, reading ? stateSignificance : 0, 51);
  stream->SerializeByteDefault(randomIdleStart, 0, 52);
  stream->SerializeEmbedded(&cameraColliderOverride, this, 54);
}

void TAnimationStateData::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Model (override)", "", kLinkType, &modelOverride);
  answer.Member("Camera Collider Override",
                "If a collider resource is specified here then the camera collision will be perform against this "
                "collider. If not then hit-volumes will be used as normal (or the default camera collider will be "
                "used.",
                kLinkType, &cameraColliderOverride);
  answer.Member("Idle Animation", "", kLinkType, &idleAnimation);
  answer.Bool("Random Idle Anim Start", "If set to true then the idle animation will start with a random offset",
              &randomIdleStart);
  answer.Member("Activate Animation", "", kLinkType, &activateAnimation);
  answer.Member("Idle Multimedia", "", kMultimediaType, &idleMultimedia);
  answer.Member("Activation Multimedia", "", kMultimediaType, &activationMultimedia);
  FadeProperty(answer, "Activate Animation Fade-In (>= 0.0) (s)", "The fade-in duration of the activation animation.",
               &activateFadeIn);
  FadeProperty(answer, "Activate Animation Fade-Out (>= 0.0) (s)",
               "The fade-out duration of the activation animation (will also be applied when the animation is "
               "interrupted.",
               &activateFadeOut);
  FadeProperty(answer, "Idle Animation Fade-In (>= 0.0) (s)", "The fade-in duration of the idle animation.",
               &idleFadeIn);
  FadeProperty(answer, "Idle Animation Fade-Out (>= 0.0) (s)",
               "The fade-out duration of the idle animation (will also be applied when the animation is "
               "interrupted.",
               &idleFadeOut);
  answer.Enum("Significance override",
              "Significance level (for look at) of the object when this state is active. It overrides the "
              "significance of the entity.",
              kSignificanceType, &significanceOverride);
  answer.Enum("State Significance ",
              "Significance level (for look at) of the state change event, which is added to the significance of "
              "the object in its current state.",
              kSignificanceType, &stateSignificance);
}

// Returns null if the link has no target or its target is not a model. The kind is tested first
// because the cast itself checks nothing.
TREModelResource* TAnimationStateData::GetModelOverride() const {
  TEResource* target = const_cast<TREModelLink&>(modelOverride).GetResource();
  return target && target->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(target) : nullptr;
}

// A missing target, a target of another kind and a negative duration all give 0, which EnterState
// takes as no activation phase. The result is in the same unit as the entity's world time, since
// Update adds the two.
int64_t TAnimationStateData::GetActivationLength() const {
  TEResource* target = const_cast<TREAnimationLink&>(activateAnimation).GetResource();
  if (!target || !target->IsKindOf(TREAnimationResource::kClassId)) return 0;
  return std::max<int64_t>(static_cast<TREAnimationResource*>(target)->duration, 0);
}

bool TAnimationStateData::HasIdleAnimation() const {
  TEResource* target = const_cast<TREAnimationLink&>(idleAnimation).GetResource();
  return target && target->IsKindOf(TREAnimationResource::kClassId);
}

// --- State table -------------------------------------------------------------------------

void TAnimationStateR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // State i is stored under 40 + i, so the table can hold 20 states at most before it runs into
  // key 60.
  for (int32_t i = 0; i < kStateCount; ++i) stream->SerializeEmbedded(&states[i], this, 40 + i);
  stream->SerializeIntDefault(defaultStateIndex, -1, 60);
  stream->SerializeIntDefault(mixerMode, 0, 61);
}

void TAnimationStateR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < kStateCount; ++i) answer.Object(kStateLinkNames[i], "", &states[i]);
  // -1 is allowed and stands for no state, as GetState returns null for it.
  answer.IntInRange("Default State Index", "", &defaultStateIndex, -1, kStateCount - 1);
  answer.Enum("Mixer Mode",
              "How to mix animations (normally this is only done on the render thread but you can set to the "
              "simulation thread if you want to access the bones for some reason.",
              kMixerModeType, &mixerMode);
}

// A failure does not stop the loop, so one missing resource leaves the other links attached.
HRESULT TAnimationStateR::ResolveLinks(TEObject* owner, TEResourceManager* resources, TELibrary* library) {
  HRESULT first = 0;
  // Keeps the first failure and ignores later ones: results of 0, -5 and -7 return -5. Success
  // codes other than 0 are not passed on.
  auto keep = [&first](HRESULT result) {
    if (first >= 0 && result < 0) first = result;
  };
  for (TAnimationStateData& state : states) {
    keep(state.idleAnimation.Attach(owner, resources, library));
    keep(state.activateAnimation.Attach(owner, resources, library));
    keep(state.modelOverride.Attach(owner, resources, library));
    keep(state.cameraColliderOverride.Attach(owner, resources, library));
  }
  return first;
}

// Detaches the same four links per state that ResolveLinks attaches, so a link added to one method
// belongs in the other too.
void TAnimationStateR::ReleaseLinks() {
  for (TAnimationStateData& state : states) {
    state.idleAnimation.Detach();
    state.activateAnimation.Detach();
    state.modelOverride.Detach();
    state.cameraColliderOverride.Detach();
  }
}

// Any index outside the table gives null, so callers may pass -1 but must test the result.
TAnimationStateData* TAnimationStateR::GetState(int32_t index) {
  return index >= 0 && index < kStateCount ? &states[index] : nullptr;
}

const TAnimationStateData* TAnimationStateR::GetState(int32_t index) const {
  return index >= 0 && index < kStateCount ? &states[index] : nullptr;
}

// --- Controller --------------------------------------------------------------------------

const TAnimationStateData* TAnimationStateE::GetCurrentState() const {
  return resource ? resource->GetState(currentIndex) : nullptr;
}

int64_t TAnimationStateE::GetActivationLength(int32_t index) const {
  const TAnimationStateData* state = resource ? resource->GetState(index) : nullptr;
  return state ? state->GetActivationLength() : 0;
}

// Returns true only if the index changed. An index of -1 is valid and leaves the controller
// without a state.
bool TAnimationStateE::SetAniState(int32_t index, int32_t argument) {
  if (index < -1 || index >= TAnimationStateR::kStateCount) {
    DebugPrintf("TAnimationStateE::SetAniState(): invalid state index: %d", 4, index);
    return false;
  }
  // Asking for the current state again does nothing, so a running activation is not restarted.
  if (index == currentIndex) return false;
  // Without an active owner there is no time to start a phase from. Only the index is stored, and
  // Activate enters the state later.
  if (!owner || !owner->IsActive()) {
    currentIndex = index;
    return true;
  }
  phase = kPhaseNone;
  currentIndex = index;
  activationArgument = argument;
  // EnterState reads the index and the argument, so both are set before it. The owner is scheduled
  // last, when the new phase is in place.
  EnterState();
  owner->ScheduleNow();
  return true;
}

// Works in two parts: the model, collider and activation length are set in any case, while a phase
// starts only if the controller is active and has an owner.
void TAnimationStateE::EnterState() {
  phase = kPhaseNone;
  const TAnimationStateData* state = GetCurrentState();
  TREModelResource* override = state ? state->GetModelOverride() : nullptr;
  // The state's own model comes first, then the default. The low-detail model has no override and
  // stays the default one.
  model = override ? override : GetDefaultModel();
  lowDetailModel = GetDefaultLowDetailModel();
  TEResource* collider = state ? const_cast<TAnimationStateData*>(state)->cameraColliderOverride.GetResource() : nullptr;
  cameraCollider = collider && collider->IsKindOf(TREColliderResource::kClassId)
                       ? static_cast<TREColliderResource*>(collider)
                       : GetDefaultCameraCollider();
  // An argument of 0 skips the activation animation: the length is 0 and the state starts in its
  // idle phase.
  const int64_t length = state && activationArgument != 0 ? state->GetActivationLength() : 0;
  remainingActivation = length;
  activationLength = length;
  if (!active || !owner) return;
  const int64_t now = owner->GetEntityWorldTime();
  // A positive length starts the activation and any other state goes straight to idle. With no
  // state, as for index -1, the phase stays none.
  if (length > 0) {
    activationStart = now;
    phase = kPhaseActivation;
  } else if (state) {
    idleStart = now;
    phase = kPhaseIdle;
  }
}

void TAnimationStateE::Activate() {
  // The flag is set first because EnterState starts no phase without it.
  active = 1;
  if (currentIndex == kNoStateYet) return;
  EnterState();
}

// The index, argument and models are kept, so a later Activate enters the same state again and
// plays its activation from the start if the argument is not 0.
void TAnimationStateE::Deactivate() {
  phase = kPhaseNone;
  active = 0;
}

void TAnimationStateE::Update(int64_t time) {
  if (!GetCurrentState() || phase != kPhaseActivation) return;
  // With a start of 1000 and a length of 300, time 1200 leaves 100 and the phase goes on. Time
  // 1350 gives -50, which is stored as 0, and idle begins at 1350 rather than at 1300.
  remainingActivation = activationStart + activationLength - time;
  if (remainingActivation > 0) return;
  remainingActivation = 0;
  idleStart = time;
  phase = kPhaseIdle;
}

// A state counts as animated while its activation runs, even without an idle animation. After that
// it depends on the idle link alone.
bool TAnimationStateE::StillAnimates() const {
  const TAnimationStateData* state = GetCurrentState();
  if (!state) return false;
  return phase == kPhaseActivation || state->HasIdleAnimation();
}

// Without the resource GetCurrentState returns null, so Update and StillAnimates do nothing more.
// The index and the active flag are not reset.
void TAnimationStateE::Clear() {
  resource = nullptr;
  model = nullptr;
  lowDetailModel = nullptr;
  cameraCollider = nullptr;
  phase = kPhaseNone;
}

// Only the index and the model are passed on. The phase and its times stay with the controller.
void TAnimationStateV::CopyFrom(const TAnimationStateE& state) {
  currentIndex = state.currentIndex;
  model = state.model;
}

void TAnimationStateI::ApplyFrom(const TAnimationStateV& view) {
  currentIndex = view.currentIndex;
  model = view.model;
}

void RegisterAnimationStateClasses() {
  RegisterObjectClass<TAnimationStateData>();
  RegisterObjectClass<TAnimationStateR>();
  RegisterObjectClass<TAnimationStateE>();
  RegisterObjectClass<TAnimationStateV>();
  RegisterObjectClass<TAnimationStateI>();
}
