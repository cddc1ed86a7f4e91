/*
 * Runs two character actions: a pull that drags its victim into a source and kills it there, and a
 * gesture that points an arm at where a minion is heading. The pull lives in a small motion state:
 * the request checks the speeds, Start measures the distance, and Update advances the state and
 * moves the character to the result. Arrival, a lost source and Stop all lead to one shared
 * disintegration. The gesture counts its length on the character's own clock, so a new order
 * restarts the count, while the deformation made in Start is aimed during Update and taken off the
 * mixer in Stop.
 */
#include "game/Actions/Postures/SuckedIntoActions.h"

#include <algorithm>
#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Entity/Core/AttachTracker.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

// Microseconds, so 0.2 s; FadeGesture gets the same unit from SpanMicroseconds when the animation
// supplies its own fade.
constexpr int64_t kGestureFade = 200000;
constexpr uint32_t kPropertyTypeAnimation = 0x400203;
constexpr uint32_t kSuctionMediaType = 0x460753;
constexpr uint32_t kPropertyTypePointAt = 0x46415c;

// One infinite or NaN coordinate is enough to fail, which lets an all-infinite vector stand for no
// destination in UpdatePointAt.
bool Finite(const TEVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float SuckedIntoActionsDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return FloatSqrt(dx * dx + dy * dy + dz * dz);
}

// Answers null for an empty reference, an object of another class and an entity without a manager.
// The motion functions look their entities up here on each call, so one that leaves the world in
// mid-pull turns up as null and ends the motion.
TKZLocalEntity* LocalEntityIn(const TERef& held) {
  TEObject* object = held.Get();
  if (!object || !object->IsKindOf(TKZLocalEntity::kClassId)) return nullptr;
  auto* entity = static_cast<TKZLocalEntity*>(object);
  return entity->manager ? entity : nullptr;
}

// In the world and, for a character, alive.
bool IsPresent(TEObject* object) {
  // A character returns before the general entity test, so a dead one that is still in the world
  // counts as absent.
  if (!object) return false;
  if (object->IsKindOf(TCharacterE::kClassId)) {
    auto* character = static_cast<TCharacterE*>(object);
    return character->IsInWorld() && !character->IsDead();
  }
  return object->IsKindOf(TKZEntity::kClassId) && static_cast<TKZEntity*>(object)->manager;
}

}  // namespace

// ---------------------------------------------------------------------------
// Suction motion.

void ResetSuctionMotion(TCSuctionState* state) {
  if (state) *state = TCSuctionState{};
}

// The state is cleared before the test, so refused speeds leave nothing of an earlier pull behind.
// The comparisons are negated so that NaN is refused too: NaN > 0 is false, and its negation
// returns -1.
int32_t InitSuctionMotion(TCSuctionState* state, const TCSuctionParameters& parameters) {
  if (!state) return -1;
  ResetSuctionMotion(state);
  if (!(parameters.initialSpeed >= 0.0f) || !(parameters.acceleration > 0.0f) || !(parameters.maxSpeed > 0.0f))
    return -1;
  state->speed = parameters.initialSpeed;
  return 0;
}

// Everything is checked before the first write, so a failure leaves the state as it was.
int32_t StartSuctionMotion(TCSuctionState* state, const TCSuctionParameters& parameters, TKZLocalEntity* entity) {
  TKZLocalEntity* source = LocalEntityIn(parameters.source);
  if (!state || !entity || !source) return -1;
  state->entity = entity;
  state->start = entity->GetWorldTransform();
  state->initialDistance = state->remaining =
      SuckedIntoActionsDistance(state->start.position, source->GetWorldTransform().position);
  state->speed = parameters.initialSpeed;
  return 0;
}

int32_t AdvanceSuctionMotion(TCSuctionState* state, const TCSuctionParameters& parameters, float seconds,
                             TKZTransform* out) {
  TKZLocalEntity* source = LocalEntityIn(parameters.source);
  TKZLocalEntity* entity = state ? LocalEntityIn(state->entity) : nullptr;
  if (!entity || !source || !out) return -1;
  // A negative time would lower the speed and step away from the source.
  if (seconds < 0.0f) seconds = 0.0f;
  state->speed = std::min(state->speed + parameters.acceleration * seconds, parameters.maxSpeed);
  const TEVector3 from = entity->GetWorldTransform().position;
  const TEVector3 to = source->GetWorldTransform().position;
  const float distance = SuckedIntoActionsDistance(from, to);
  const float step = state->speed * seconds;
  *out = entity->GetWorldTransform();
  out->rotation = state->start.rotation;
  // The step reaches or passes the source, so the entity is put exactly on it instead of
  // overshooting. A distance of zero ends here too and is kept out of the division below.
  if (distance <= step || distance <= 0.0f) {
    out->position = to;
    state->remaining = 0.0f;
    return 0;
  }
  const float t = step / distance;
  out->position = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
  state->remaining = distance - step;
  return 0;
}

// ---------------------------------------------------------------------------
// Sucked-into resource.

void TCSuckedIntoAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&animation, this, 30);
  stream->SerializeBoolDefault(gib, true, 31);
  stream->SerializeEmbedded(&disintegrateMedia, this, 32);
}

void TCSuckedIntoAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Animation", "The animation that will be played while the character is being sucked into something.",
                kPropertyTypeAnimation, &animation);
  answer.Bool("Gib", "If true then the character will be gibbed upon disintegration; otherwise it will be killed "
              "instantly.", &gib);
  answer.Member("Disintegrate Multimedia",
                "The multimedia that will be displayed when the prop is disintagrated by a vacuum gun.",
                kSuctionMediaType, &disintegrateMedia);
}

void TCSuckedIntoAR::CreateActionEntity(TERef& out) { TECreateObject<TCSuckedIntoAE>(out); }

void TCSuckedIntoAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (table) animation.AttachAnimation(newOwner, table);
}

void TCSuckedIntoAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  animation.DetachAnimation();
}

// ---------------------------------------------------------------------------
// Running sucked-into action.

int32_t TCSuckedIntoAE::FillRequest(const TCActionRequest& request) {
  // Two request kinds lead to the same setup. The behaviour's record is copied field by field and
  // leaves selection null; the other kind already holds complete suction parameters.
  if (const auto* pulled = RequestRecord<TCSuckedIntoRequest>(request, kActionRequestSuckedInto)) {
    // The sucked-into behaviour's request: toward the puller at its gun's
    // speeds.
    TCSuctionParameters values;
    values.source = pulled->puller;
    values.initialSpeed = pulled->motion.initialSpeed;
    values.acceleration = pulled->motion.acceleration;
    values.maxSpeed = pulled->motion.maxSpeed;
    return SetupSuction(character, values);
  }
  const auto* values = RequestRecord<TCSuctionParameters>(request, kActionRequestSuction);
  if (!values) return -1;
  return SetupSuction(character, *values);
}

int32_t TCSuckedIntoAE::SetupSuction(TCharacterE*, const TCSuctionParameters& values) {
  // Refused speeds are not reported here, since the answer is still 0. They show in Start, where
  // the emptied source makes StartSuctionMotion return -1.
  if (InitSuctionMotion(&motion, values) < 0) {
    parameters = TCSuctionParameters{};
    ResetSuctionMotion(&motion);
    return 0;
  }
  parameters = values;
  parameters.selection = nullptr;  // only the lookup uses it
  return 0;
}

bool TCSuckedIntoAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) { return false; }

int32_t TCSuckedIntoAE::Start(const int64_t* now) {
  if (const int32_t started = TCActionE::Start(now); started < 0) {
    runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
    return started;
  }
  runningFlags |= kActionSucceeded;
  TCSuckedIntoAR* sucked = GetSuckedInto();
  if (!character || !sucked) return -1;
  // The struggle animation is required: without it the start fails, with a report, before
  // multimedia or motion begin.
  if (const int32_t played = PlayBlendedAnimation(&sucked->animation, 0.0f, 0.0f, false); played < 0) {
    creature::ReportMissingAnimation(character, "TCSuckedIntoAE is missing animation for: ", "Sucked into animation");
    return played;
  }
  SetPrimaryMultimedia(&sucked->multimedia, 0);
  // Measured here and not in FillRequest, so that movement between the request and the start is
  // counted.
  if (const int32_t started = StartSuctionMotion(&motion, parameters, character); started < 0) return started;
  OccupyNode(false, nullptr);
  return 0;
}

bool TCSuckedIntoAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  TKZTransform moved;
  // Microseconds to seconds: 16000 becomes 0.016. A null elapsed counts as no time and gives a
  // step of zero.
  const float seconds = elapsed ? static_cast<float>(*elapsed) * 0.000001f : 0.0f;
  const bool advanced = character && AdvanceSuctionMotion(&motion, parameters, seconds, &moved) >= 0;
  if (advanced) character->SetWorldTransform(moved, true);
  // The motion alone decides whether the action goes on: the result of IsRunning is dropped, so a
  // struggle animation that ends early does not end the pull. A failed advance, for instance after
  // the source left the world, goes on to the disintegration at the place reached so far.
  if (advanced && motion.remaining > 0.0f) return true;
  Disintegrate();
  runningFlags |= kActionStopRequested | kActionSucceeded;
  return false;
}

void TCSuckedIntoAE::Disintegrate() {
  if (disintegrated || !character) return;
  // Marked before the effects and the kill, so that a call arriving here again while the character
  // dies does nothing.
  disintegrated = true;
  TCSuckedIntoAR* sucked = GetSuckedInto();
  if (sucked && sucked->disintegrateMedia.GetCount() > 0) {
    character->multimedia.StartMultimedia(&sucked->disintegrateMedia, character, 0);
    character->multimedia.Fire(&sucked->disintegrateMedia);
    character->multimedia.StopMultimedia(&sucked->disintegrateMedia, 0);
  }
  TKZEntity* source = LocalEntityIn(parameters.source);
  // Holds the character until the function returns, whatever references the kill gives up.
  TERef keep(character);
  // A controlled character is killed this way even with gib off. A missing resource counts as gib
  // off, and the source may be null by now.
  if ((sucked && sucked->gib) || (character->stateFlags & TCharacterE::kStateControlled))
    TCharacterE::KillCharacter(source, character);
  else
    character->Die(source, 0, false, false, nullptr);
}

void TCSuckedIntoAE::Stop(const int64_t* now) {
  if (character)
    if (TRETrackAM* track = GetPlayingActionTrack())
      character->GetMixer()->animationMixer.FadeOutTrack(track, kGestureFade);
  SetPrimaryMultimedia(nullptr, 0);
  ResetSuctionMotion(&motion);
  // Has to run before the parameters are cleared, because the kill reads the source from them. An
  // action stopped in mid-pull therefore still kills its character.
  Disintegrate();
  TCActionE::Stop(now);
  parameters = TCSuctionParameters{};
  // Reset last: done earlier, a second pass through Disintegrate within this stop would kill
  // again.
  disintegrated = false;
}

// ---------------------------------------------------------------------------
// Send resource.

void TCSendAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeEmbedded(&pointAt, this, 41);
}

void TCSendAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Point At", "Deformation during this action, used to point at the send destination",
                kPropertyTypePointAt, &pointAt);
}

void TCSendAR::CreateActionEntity(TERef& out) { TECreateObject<TCSendAE>(out); }

void TCSendAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCCustomAR::ResolveLinks(newOwner, table);
  // The cast depends on the class test; an owner of another kind is not handed to the deformation
  // link.
  if (newOwner && newOwner->IsKindOf(TCharacterR::kClassId)) pointAt.SetOwner(static_cast<TCharacterR*>(newOwner));
}

void TCSendAR::ReleaseLinks() {
  TCCustomAR::ReleaseLinks();
  pointAt.ClearOwner();
}

// ---------------------------------------------------------------------------
// Running send gesture.

TCSendAE::~TCSendAE() { pointAt.ReleaseRef(); }

int32_t TCSendAE::FillRequest(const TCActionRequest& request) {
  const auto* send = RequestRecord<TCSendRequest>(request, kActionRequestSend);
  if (!send) return -1;
  return SetTarget(send->entity, send->position);
}

int32_t TCSendAE::SetTarget(const TERef& entity, const TEVector3& position) {
  // Tested before anything is written, so a refused order leaves the running gesture on its old
  // target.
  if (!entity || !Finite(position)) return -1;
  sendEntity = entity;
  sendPosition = position;
  // Moves the start of the count, not the animation. A gesture of 1 s retargeted after 0.4 s
  // reaches its full length at 1.4 s.
  gestureStart = character ? character->localTime : 0;
  return 0;
}

bool TCSendAE::IsGestureFinished() const {
  TRETrackAM* track = GetPlayingActionTrack();
  // No playing track counts as finished, which lets Update end the action. A track at speed zero
  // does not finish by time, and leaving early keeps zero out of the division. The absolute speed
  // gives reversed playback a positive length: a duration of 1200000 at speed -1.5 lasts 800000
  // microseconds.
  if (!track || !character) return true;
  const float speed = std::fabs(track->GetSpeed());
  if (speed <= 0.0f) return false;
  const int64_t length = ClampedMicroseconds(static_cast<double>(track->GetDuration()) / speed);
  return character->localTime - gestureStart >= length;
}

void TCSendAE::FadeGesture(int64_t fade) {
  if (!character) return;
  if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.FadeOutTrack(track, fade);
}

int32_t TCSendAE::Start(const int64_t* now) {
  if (const int32_t started = TCActionE::Start(now); started < 0) return started;
  TCSendAR* send = GetSend();
  if (!character || !send) return -1;
  if (const int32_t played = PlayBlendedAnimation(&send->animation, 0.0f, 0.0f, false); played < 0) return played;
  gestureStart = character->localTime;
  // Pointing is optional: without a configuration the gesture still plays, and UpdatePointAt and
  // Stop accept an empty pointAt.
  if (TDeformationConfiguration* configuration = send->pointAt.GetConfiguration()) {
    TERef made;
    made.Adopt(new TPointAtDeformation);
    auto* deformation = made.As<TPointAtDeformation>();
    deformation->configuration = configuration;
    deformation->Activate(character);
    character->GetMixer()->AddDeformation(deformation);
    // Keeps the deformation reachable after the local reference ends; Stop needs it to take the
    // deformation off the mixer.
    pointAt = deformation;
  }
  return 0;
}

void TCSendAE::UpdatePointAt() {
  auto* deformation = pointAt.As<TPointAtDeformation>();
  if (!deformation || !character) return;
  // Infinity marks that no destination was found. The character's own target wins if it is
  // present; otherwise the sent minion's target is used. A sent entity of another class is not
  // asked, since the cast to a character relies on that test.
  TEVector3 destination = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  if (TEObject* own = character->currentTarget.Get(); own && IsPresent(own) && own->IsKindOf(TKZLocalEntity::kClassId)) {
    destination = static_cast<TKZLocalEntity*>(own)->GetWorldTransform().position;
  } else if (TEObject* sent = sendEntity.Get(); sent && sent->IsKindOf(kMinionClassId)) {
    TEObject* goal = static_cast<TCharacterE*>(sent)->currentTarget.Get();
    if (goal && IsPresent(goal) && goal->IsKindOf(TKZLocalEntity::kClassId))
      destination = static_cast<TKZLocalEntity*>(goal)->GetWorldTransform().position;
  }
  if (Finite(destination)) {
    deformation->SetTarget(destination);
    return;
  }
  deformation->SwitchWeightOff();
  deformation->targetMode = TDeformation::kTargetNone;
}

bool TCSendAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // A sent entity that died or left the world ends the gesture at once, and the fade is left to
  // Stop. An empty reference does not end it.
  if (TEObject* sent = sendEntity.Get(); sent && !IsPresent(sent)) return false;
  UpdatePointAt();
  TRETrackAM* track = GetPlayingActionTrack();
  // Until the measured length has passed, the base's answer decides. After that the action ends
  // whatever the base says, fading over the animation's own fade-out.
  if (track && !IsGestureFinished()) return running;
  if (track) {
    TCSendAR* send = GetSend();
    FadeGesture(send ? SpanMicroseconds(send->animation.GetFadeOut()) : 0);
  }
  return false;
}

bool TCSendAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  FadeGesture(kGestureFade);
  runningFlags |= kActionStopRequested;
  return true;
}

void TCSendAE::Stop(const int64_t* now) {
  FadeGesture(kGestureFade);
  runningFlags |= kActionSucceeded;
  // Taken off the mixer before the reference is released, while the deformation can still be
  // named.
  if (auto* deformation = pointAt.As<TPointAtDeformation>(); deformation && character) {
    deformation->SwitchWeightOff();
    character->GetMixer()->RemoveDeformation(deformation);
  }
  pointAt.ReleaseRef();
  TCActionE::Stop(now);
  if (runningFlags & kActionStopRequested) FadeGesture(kGestureFade);
}
