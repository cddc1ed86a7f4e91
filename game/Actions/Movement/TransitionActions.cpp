/*
 * Plays one animation while carrying the character a planned distance across the grid, for
 * transitions between two states and for side steps. The resource classes hold the settings and
 * make the action entities; an entity's Start turns them, with the facing and for side steps the
 * filled request, into a unit direction, a distance and a speed. Update then spends that distance
 * through StepCharacter until endTime has passed. A refused step is remembered in blocked and
 * costs the action its success, which the transition settles in its last Update and the side step
 * in Stop.
 */
#include "game/Actions/Movement/TransitionActions.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"

namespace {

// Half a second in microseconds; both Stop methods fade the animation track out over it.
constexpr int64_t kTransitionActionsTrackFade = 500000;
constexpr float kShortfall = 0.1f;  // metres a grid step may fall short and still succeed

// Null for a missing resource or one of another class, which Start answers with -1. The test is on
// the base class TCTransitionAR, so the cast relies on resources of that class being made as
// TCTransitionActionR, as the registry does.
TCTransitionActionR* TransitionOf(TActionResource* resource) {
  return resource && resource->IsKindOf(TCTransitionAR::kClassId) ? static_cast<TCTransitionActionR*>(resource)
                                                                   : nullptr;
}

TCSideStepAR* SideStepOf(TActionResource* resource) {
  return resource && resource->IsKindOf(TCSideStepAR::kClassId) ? static_cast<TCSideStepAR*>(resource) : nullptr;
}

// One grid step of `step` metres: the character placed where the grid let
// it go. False when the grid refused the step.
bool StepCharacter(TCharacterE* character, float dirX, float dirZ, float step, float* covered) {
  TEVector3 reached;
  TKZNode node;
  // Taken before the move, because the distance covered is measured from the position held before
  // SetLayerPosition.
  const TEVector3 from = character->GetLayerTransform().position;
  // A refusal returns before position, node or covered is written, so callers set covered to zero
  // beforehand.
  if (creature::StepOnGrid(character, dirX, dirZ, step, &reached, &node) < 0) return false;
  character->SetLayerPosition(reached);
  if (!(node == character->GetNode())) character->SetNode(node);
  // Height is left out: on a slope only the ground distance counts against the requested step.
  const float dx = reached.x - from.x, dz = reached.z - from.z;
  *covered = std::sqrt(dx * dx + dz * dz);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Transition.

void TCTransitionActionR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  // The last number of each call is the field's id in the stream, so stored data depends on it
  // staying with its field. The defaults for the weight, the distances and the fade flag equal
  // those a new resource starts with.
  stream->SerializeEmbedded(&animation, this, 20);
  stream->SerializeIntDefault(fromState, 0, 22);
  stream->SerializeIntDefault(intoState, 0, 23);
  stream->SerializeFloatDefault(selectionWeight, 1.0f, 24);
  stream->SerializeFloatDefault(longitudeDistance, 0.0f, 25);
  stream->SerializeFloatDefault(strafeDistance, 0.0f, 26);
  stream->SerializeBoolDefault(terminateWhileFading, true, 27);
}

void TCTransitionActionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("From State", "The state before the transition.", 0x4600af, &fromState);
  answer.Enum("Into State", "The state after the transition.", 0x4600af, &intoState);
  answer.Member("Animation", "The animation that is to be played.", 0x400203, &animation);
  constexpr const char* kWeight = "Randomized Selection Weight (>= 0.0f)";
  answer.Float(kWeight, "A weight factor that will be used when more than 1 actions match a given state.",
               &selectionWeight);
  // The negated test turns NaN into 0 along with negative values, and applies only when the
  // request named this setting.
  if (IsSettingNamed(answer, request, kWeight) && !(selectionWeight > 0.0f)) selectionWeight = 0.0f;
  answer.Float("Longitude Movement Distance (m)", "Forward movement: > 0.0, Backward: < 0.0", &longitudeDistance);
  answer.Float("Strafe Movement Distance (m)", "Rightward movement: > 0.0, Leftward: < 0.0", &strafeDistance);
  answer.Bool("Terminate While Fading-out Animation",
              "If this flag is set then the action will terminate while fading out its animation. Use this to "
              "smoothly link successive actions.",
              &terminateWhileFading);
}

void TCTransitionActionR::CreateActionEntity(TERef& out) { MakeAction<TCTransitionAE>(out); }

void TCTransitionActionR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  // Without a table there is nothing to attach the animation from; the base class gets its call
  // either way.
  if (table) animation.AttachAnimation(newOwner, table);
}

void TCTransitionActionR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  animation.DetachAnimation();
}

void TCTransitionActionR::GetPhaseNames(TEStrings* names) {
  if (names) names->Add("Default", 0);
}

int32_t TCTransitionAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0) {
    runningFlags &= ~kActionSucceeded;
    return started;
  }
  runningFlags |= kActionSucceeded;
  TCTransitionActionR* transition = TransitionOf(resource);
  if (!transition || !character) return -1;
  const int64_t length = creature::LinkLength(transition->animation);
  if (length < 0) return -1;
  playTime = length;
  // The play time is shortened before endTime and speed are worked out, so the whole distance
  // still fits into an action that ends during the fade. A negative result becomes 0.
  if (transition->terminateWhileFading) {
    playTime = LessFade(playTime, transition->animation.GetFadeOut());
    if (playTime < 0) playTime = 0;
  }
  // Saturating keeps a very long play time from wrapping round to an endTime in the past, which
  // would end the action at once.
  endTime = AddMicrosecondsSaturated(*now, playTime);
  if (PlayAnimation(&transition->animation, 0.0f, 0.0f) < 0) return -1;
  SetPrimaryMultimedia(&transition->multimedia, 0);
  float fx = 0.0f, fz = 1.0f;
  creature::GroundFacing(character, &fx, &fz);
  // Turns the two offsets from the character's frame into the ground plane, with right being (-fz,
  // fx). Facing (0, 1) with longitude 3 and strafe 4 gives (-4, 3): 5 metres along (-0.8, 0.6).
  const float ox = transition->longitudeDistance * fx - transition->strafeDistance * fz;
  const float oz = transition->longitudeDistance * fz + transition->strafeDistance * fx;
  remaining = std::sqrt(ox * ox + oz * oz);
  direction = remaining > 0.0f ? TEVector3{ox / remaining, 0.0f, oz / remaining} : TEVector3{0.0f, 0.0f, 0.0f};
  // 3 metres in 1,500,000 microseconds give 0.000002. A play time of 0 leaves nothing to divide
  // by; endTime is then the start time, and Update takes all of remaining as one step whatever
  // speed holds.
  speed = playTime > 0 ? remaining / static_cast<float>(playTime) : remaining;
  blocked = 0;
  return 0;
}

bool TCTransitionAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  const bool done = *now >= endTime;
  if (character && remaining > 0.0f) {
    float step = static_cast<float>(*elapsed) * speed;
    // The final step takes exactly what is left, so uneven elapsed times do not change the total
    // asked of the grid. At 0.000002 metres per microsecond, 50,000 microseconds ask for 0.1
    // metres, but for only 0.04 if that is all that remains.
    if (done || step > remaining) {
      step = remaining;
      remaining = 0.0f;
    } else {
      remaining -= step;
    }
    float covered = 0.0f;
    // The step has already been taken off remaining, so lost ground is not made up later. The
    // shortfall is judged for each step by itself, and blocked stays set even if later steps go
    // through.
    if (!StepCharacter(character, direction.x, direction.z, step, &covered))
      blocked = 1;
    else if (step - covered > kShortfall)
      blocked = 1;
  }
  if (!done) return true;
  runningFlags |= kActionStopRequested;
  if (blocked)
    runningFlags &= ~kActionSucceeded;
  else
    runningFlags |= kActionSucceeded;
  return false;
}

void TCTransitionAE::Stop(const int64_t* now) {
  SetPrimaryMultimedia(nullptr, 0);
  creature::FadeActionTrackOut(this, kTransitionActionsTrackFade);
  TCActionE::Stop(now);
}

// Gives way to whatever action comes next, and marks this run as stopped early and not succeeded.
bool TCTransitionAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  runningFlags &= ~kActionSucceeded;
  runningFlags |= kActionStopRequested;
  return true;
}

// ---------------------------------------------------------------------------
// Side step.

void TCSideStepAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&leftAnimation, this, 20);
  stream->SerializeEmbedded(&rightAnimation, this, 21);
  stream->SerializeEmbedded(&leftMultimedia, this, 22);
  stream->SerializeEmbedded(&rightMultimedia, this, 23);
  stream->SerializeFloatDefault(minimumDistance, 1.0f, 24);
  stream->SerializeFloatDefault(maximumDistance, 2.0f, 25);
}

void TCSideStepAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Animation Leftwards", "The step left animation.", 0x400203, &leftAnimation);
  answer.Member("Animation Rightwards", "The step right animation.", 0x400203, &rightAnimation);
  answer.Member("Multimedia Leftwards", "The multimedia that is to be played when stepping leftwards.", 0x460753,
                &leftMultimedia);
  answer.Member("Multimedia Rightwards", "The multimedia that is to be played when stepping rightwards.", 0x460753,
                &rightMultimedia);
  constexpr const char* kMinimum = "Min. Step Distance (>= 0.0) (m)";
  constexpr const char* kMaximum = "Max. Step Distance (>= 0.0) (m)";
  answer.Float(kMinimum, "The minimum step distance.", &minimumDistance);
  // Whichever limit is edited wins and drags the other along, so the minimum stays at or below the
  // maximum for the random draw in Start. From 1 and 2, a minimum of 3 makes both 3, and a maximum
  // of 0.5 makes both 0.5.
  if (IsSettingNamed(answer, request, kMinimum)) {
    if (!(minimumDistance > 0.0f)) minimumDistance = 0.0f;
    if (maximumDistance < minimumDistance) maximumDistance = minimumDistance;
  }
  answer.Float(kMaximum, "The maximum step distance.", &maximumDistance);
  if (IsSettingNamed(answer, request, kMaximum)) {
    if (!(maximumDistance > 0.0f)) maximumDistance = 0.0f;
    if (minimumDistance > maximumDistance) minimumDistance = maximumDistance;
  }
}

void TCSideStepAR::CreateActionEntity(TERef& out) { MakeAction<TCSideStepAE>(out); }

void TCSideStepAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  leftAnimation.AttachAnimation(newOwner, table);
  rightAnimation.AttachAnimation(newOwner, table);
}

void TCSideStepAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  leftAnimation.DetachAnimation();
  rightAnimation.DetachAnimation();
}

void TCSideStepAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  // These numbers run opposite to the entity's right flag, which is 1 for a step to the right.
  names->Add("Step Right", 0);
  names->Add("Step Left", 1);
}

int32_t TCSideStepAE::FillRequest(const TCActionRequest& filled) {
  // A request of another kind gives -1 and leaves the stored one untouched.
  const auto* record = RequestRecord<TCSideStepRequest>(filled, kActionRequestSideStep);
  if (!record) return -1;
  request.kind = record->kind;
  request.target = record->target;
  request.vectorX = record->vectorX;
  request.vectorZ = record->vectorZ;
  return 0;
}

void TCSideStepAE::Reset() {
  // Kind 0 matches no case in Start, so a stopped entity cannot start again until FillRequest has
  // supplied a new request.
  request.kind = 0;
  request.target.ReleaseRef();
  request.vectorX = request.vectorZ = 0.0f;
  right = 0;
  stepX = stepZ = speed = remaining = 0.0f;
  length = stepStart = endTime = 0;
  startRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  blocked = 0;
}

int32_t TCSideStepAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  runningFlags &= ~kActionSucceeded;
  if (started < 0) return started;
  TCSideStepAR* step = SideStepOf(resource);
  if (!step || !character) return -1;
  // Update blends from this rotation and time, not from the current ones, so that the turn toward
  // a target advances evenly.
  stepStart = *now;
  startRotation = character->GetLayerTransform().rotation;
  float fx = 0.0f, fz = 1.0f;
  creature::GroundFacing(character, &fx, &fz);
  float distance = 0.0f;
  // Kinds 1 and 2 step straight to the left or right, 3 and 4 do so around the target, and 5
  // follows the request's vector. For 5 the vector's length is the distance, and the resource's
  // limits are not applied.
  switch (request.kind) {
    case 1:
    case 3:
      right = 0;
      break;
    case 2:
    case 4:
      right = 1;
      break;
    case 5: {
      const float length5 = std::sqrt(request.vectorX * request.vectorX + request.vectorZ * request.vectorZ);
      if (!(length5 > 0.0f)) return -1;
      // The sign tells on which side of the facing the vector lies, which here only picks the
      // animation and multimedia. Facing (0, 1) with the vector (-2, 0) gives c = 1, a step to the
      // right. Straight ahead or behind gives 0, and chance decides.
      const float c = fx * (request.vectorZ / length5) - fz * (request.vectorX / length5);
      right = c > 0.0f ? 1 : (c < 0.0f ? 0 : static_cast<uint8_t>(RandomRange(0, 1)));
      stepX = request.vectorX / length5;
      stepZ = request.vectorZ / length5;
      distance = length5;
      break;
    }
    default:
      return -1;
  }
  if (request.kind == 3 || request.kind == 4) {
    const auto* target = request.target.As<TKZLocalEntity>();
    if (!target) return -1;
    const TEVector3& at = character->GetWorldTransform().position;
    const TEVector3& centre = const_cast<TKZLocalEntity*>(target)->GetWorldTransform().position;
    // Offset from the target to the character. At a radius of 0 there is no circle to step along,
    // and the division below would fail.
    const TEVector2 r = {at.x - centre.x, at.z - centre.z};
    const float radius = std::sqrt(r.x * r.x + r.y * r.y);
    if (!(radius > 0.0f)) return -1;
    const float s = RandomRangeFloat(step->minimumDistance, step->maximumDistance);
    // The drawn distance is an arc length, but the character moves along the straight chord, which
    // ends on the same circle. An arc of 2 metres at radius 4 turns the offset by 0.5 radians,
    // giving a chord of about 1.98 metres.
    float angle = s / radius;
    if (!right) angle = -angle;
    TEVector2 rotated;
    RotateVector2D(r, &rotated, angle);
    const float dx = rotated.x - r.x, dz = rotated.y - r.y;
    distance = std::sqrt(dx * dx + dz * dz);
    if (!(distance > 0.0f)) return -1;
    stepX = dx / distance;
    stepZ = dz / distance;
  } else if (request.kind == 1 || request.kind == 2) {
    // The facing turned by a quarter: facing (0, 1) steps along (-1, 0) to the right and (1, 0) to
    // the left.
    stepX = right ? -fz : fz;
    stepZ = right ? fx : -fx;
    const float norm = std::sqrt(stepX * stepX + stepZ * stepZ);
    if (norm > 0.0f) {
      stepX /= norm;
      stepZ /= norm;
    }
    distance = RandomRangeFloat(step->minimumDistance, step->maximumDistance);
  }
  // Speed and remaining count metres only if the direction has unit length. A zero facing or a NaN
  // fails here, before any animation is played.
  if (!(std::fabs(stepX * stepX + stepZ * stepZ - 1.0f) <= 0.000001f)) return -1;
  TKZAnimationLink& animation = right ? step->rightAnimation : step->leftAnimation;
  length = creature::LinkLength(animation);
  if (length < 0) return -1;
  endTime = *now + length;
  if (PlayAnimation(&animation, 0.0f, 0.0f) < 0) return -1;
  SetPrimaryMultimedia(right ? &step->rightMultimedia : &step->leftMultimedia, 0);
  remaining = distance;
  speed = length > 0 ? distance / static_cast<float>(length) : distance;
  return 0;
}

bool TCSideStepAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  const bool done = *now >= endTime;
  float t = 1.0f;
  if (!done && length > 0) {
    // Share of the step's time gone by: 250,000 of 1,000,000 microseconds give 0.25. It drives the
    // turn only, and is 1 in the last update so that the turn is completed.
    t = static_cast<float>(*now - stepStart) / static_cast<float>(length);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  }
  if (character && remaining > 0.0f) {
    float step = static_cast<float>(*elapsed) * speed;
    if (done || step > remaining) {
      step = remaining;
      remaining = 0.0f;
    } else {
      remaining -= step;
    }
    float covered = 0.0f;
    if (!StepCharacter(character, stepX, stepZ, step, &covered)) blocked = 1;
  }
  if (character) {
    // Depends on a target being present, not on the kind. The direction is taken anew after the
    // move, so the turn follows both the character's own step and a moving target.
    if (auto* target = request.target.As<TKZLocalEntity>()) {
      const TEVector3& at = character->GetWorldTransform().position;
      const TEVector3& there = target->GetWorldTransform().position;
      const TEVector3 toward = {there.x - at.x, 0.0f, there.z - at.z};
      TEQuaternion wanted = character->GetLayerTransform().rotation;
      // Directly on the target there is no direction to face, and the current rotation is kept as
      // the goal.
      if (toward.x != 0.0f || toward.z != 0.0f) QuaternionFromForwardUp(nullptr, toward, &wanted);
      TEQuaternion rotation;
      QuaternionSlerp(startRotation, wanted, &rotation, t);
      character->SetLayerRotation(rotation);
    }
  }
  if (!done) return true;
  runningFlags |= kActionStopRequested | kActionSucceeded;
  return false;
}

void TCSideStepAE::Stop(const int64_t* now) {
  SetPrimaryMultimedia(nullptr, 0);
  creature::FadeActionTrackOut(this, kTransitionActionsTrackFade);
  // Has to come before Reset, which clears blocked; it takes back the success that the last Update
  // granted.
  if (blocked) runningFlags &= ~kActionSucceeded;
  Reset();
  TCActionE::Stop(now);
}

bool TCSideStepAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  runningFlags &= ~kActionSucceeded;
  runningFlags |= kActionStopRequested;
  return true;
}
