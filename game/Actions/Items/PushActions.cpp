/*
 * Runs four character actions: pushing an object, turning a wheel axle, transforming into another
 * minion kind and changing outfit. Each takes its target from a target-and-value request in
 * FillRequest, sets up in Start, advances in Update until that returns false, and cleans up in
 * Stop. Push and turn wheel do not drive the motion: each Update puts the character at its attach
 * point on the target and derives the animation speed from the distance that moved it. Transform
 * and change outfit are timers that apply their result once and guard it with a done flag. The
 * outcome and any stop request travel in runningFlags, so the order in which those bits are set
 * and tested matters.
 */
#include "game/Actions/Items/PushActions.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/WorkObjects.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Entity/KZResourceChangeRequest.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAttachPoint.h"
#include "render/Models/REMixer.h"

namespace {

constexpr int64_t kPushActionsTrackFade = 200000;
constexpr float kNodeSnapRadius = 1.0f;

// Does nothing without a character or a playing action track, so callers need not check for either
// first.
void PushActionsFadeActionTrack(TCActionE* action) {
  if (!action->character) return;
  if (TRETrackAM* track = action->GetPlayingActionTrack())
    action->character->GetMixer()->animationMixer.FadeOutTrack(track, kPushActionsTrackFade);
}

// A target that has gone, is of another class or is no longer active comes back as null, so
// callers treat all three as a lost target.
TKZLocalEntity* ResolvedEntity(const TMoveTarget& target) {
  TEObject* entity = target.entity.Get();
  auto* local = entity && entity->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(entity) : nullptr;
  return local && local->IsActive() ? local : nullptr;
}

// The character's attach point of the key on the entity it is attached to.
TAttachPoint* AttachPointOf(TCharacterE* character, int32_t key) {
  TAttachTrackerChildE* child = GetChildTracker(character);
  return child ? child->GetAttachPoint(key) : nullptr;
}

// The turn about the vertical axis that faces the horizontal direction.
TEQuaternion FacingRotation(const TEVector3& forward) {
  // Yaw is measured from +z towards +x: forward (0, 0, 1) gives 0 and the identity rotation, while
  // (1, 0, 0) gives a quarter turn, about (0, 0.707, 0, 0.707). Half the angle goes into the
  // quaternion.
  const float yaw = std::atan2(forward.x, forward.z);
  return TEQuaternion{0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)};
}

// Places the character at the attach point (moved by the offset along its
// forward direction) facing along that direction; the distance moved.
float PlaceAtAttachPoint(TCharacterE* character, const TAttachPoint& point, float offset, TPushableOE* surface,
                         TEVector3* displacement) {
  // The height is dropped and the rest normalised for the facing only, so a sloping attach
  // direction does not tilt the character.
  TEVector3 forward = {point.direction.x, 0.0f, point.direction.z};
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  if (length > 0.0f) forward = {forward.x / length, 0.0f, forward.z / length};
  // The offset follows the full direction, height included. A point at (2, 0, 0) with direction
  // (0, 0, 1) and offset -0.5 gives (2, 0, -0.5).
  TEVector3 at = {point.position.x + point.direction.x * offset, point.position.y + point.direction.y * offset,
                  point.position.z + point.direction.z * offset};
  if (surface) surface->PlaceOnWalkSurface(&at);
  // Read before the transform is set; afterwards the displacement would come out as zero and the
  // matched animation would stand still.
  const TEVector3 old = character->GetWorldTransform().position;
  // A vertical or zero direction has no horizontal part to face, so the current rotation is kept.
  const TEQuaternion rotation = length > 0.0f ? FacingRotation(forward) : character->GetWorldTransform().rotation;
  character->SetWorldTransform({at, rotation}, true);
  *displacement = {at.x - old.x, at.y - old.y, at.z - old.z};
  return std::sqrt(displacement->x * displacement->x + displacement->y * displacement->y +
                   displacement->z * displacement->z);
}

// The character onto the nearest node within 1 m of it, else off the grid.
void SnapToNearestNode(TCharacterE* character, TKZWorld* world) {
  // The -1 node means off the grid. It stays in place when there is no world or the search fails,
  // so the character does not keep a node it has left.
  TKZNode node{-1, -1, -1};
  if (world) {
    TKZNodeSphereQuery query;
    query.point = character->GetWorldTransform().position;
    query.radius = kNodeSnapRadius;
    TKZNode found;
    if (world->GetNodeManagerObject().SearchNearestNode(query, &found) >= 0) node = found;
  }
  character->SetNode(node);
}

// Indexed by the bit position of the minion kind (1, 2, 4, 8), so the order must not change. The
// strings are also the lookup names of the character resources.
const char* const kMinionKindNames[] = {"Brown Minion", "Red Minion", "Green Minion", "Blue Minion"};

}  // namespace

float MatchedAnimationSpeed(float distance, int64_t elapsed, float speedPerPeriod) {
  // Both cases would otherwise divide by zero or by a negative time.
  if (speedPerPeriod == 0.0f || elapsed <= 0) return 0.0f;
  // Elapsed is in microseconds. Moving 0.5 m in 500000 is 1 m/s, and at 2 m per period that gives
  // a factor of 0.5.
  const float factor = distance / (static_cast<float>(elapsed) * 0.000001f) / speedPerPeriod;
  return factor > 0.0f ? factor : 0.0f;
}

// ---------------------------------------------------------------------------
// Push.

void TCPushAR::SerializeFields(TEStorageStream* stream) {
  // The numbers are the stored field ids and must stay tied to their fields. The defaults equal
  // the member initialisers in the class, so change both together.
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(speed, 1.0f, 50);
  stream->SerializeIntDefault(animationType, 0, 51);
  stream->SerializeIntDefault(handOrientation, 0, 52);
  stream->SerializeBoolDefault(inverseBackwards, false, 53);
  stream->SerializeBoolDefault(fixedSpeed, false, 54);
  stream->SerializeBoolDefault(randomize, true, 55);
  stream->SerializeFloatDefault(attachOffset, 0.0f, 56);
  stream->SerializeIntDefault(context, 1, 57);
}

void TCPushAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Speed (m/period)", "", &speed);
  answer.Enum("Animation Type", "What type of animation this action will play.", 0x46602d, &animationType);
  answer.Enum("Hand Orientation", "What the hands are 'grasping' while performing the push.", 0x46602e,
              &handOrientation);
  answer.Enum("Context", "The context in which the character has to perform its action.", 0x46604e, &context);
  answer.Bool("Inverse Animation when Walking Backwards",
              "Inverse the animation when the character is walking backwards (this is only needed when the "
              "animation itself is not already displaying a backwards motion)",
              &inverseBackwards);
  answer.Bool("Fixed Animation Speed",
              "If this flag is set then the animation speed remains fixed (otherwise it will be matched to the "
              "speed of the pushable object).",
              &fixedSpeed);
  answer.Bool("Randomize Animation",
              "If this flag is set then the start position of the looping animation will be randomized.",
              &randomize);
  answer.Float("Attach Offset",
               "The spacing distance between the character and the attach points (this is in the forward "
               "direction of the attach point).",
               &attachOffset);
}

void TCPushAR::CreateActionEntity(TERef& out) { MakeAction<TCPushAE>(out); }

bool TCPushAR::MatchesQuery(const TCActionQuery& query) const {
  if (!TCActionR::MatchesQuery(query)) return false;
  // The query's general mode and direction fields carry the animation type and hand orientation
  // here; both must match exactly, with no wildcard value.
  if (query.mode != animationType || query.direction != handOrientation) return false;
  // The context pointer carries a plain number and is never dereferenced. With a resource context
  // of 1, queries of 0 and 1 match and 2 does not; a resource context of 0 matches any.
  const auto queried = static_cast<int32_t>(reinterpret_cast<intptr_t>(query.context));
  return context == 0 || queried == 0 || queried == context;
}

int32_t TCPushAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCTargetValueRequest>(request, kActionRequestTargetValue);
  // A request without this record still returns 0 and leaves the target and index as they were.
  if (!record) return 0;
  SetMoveTargetEntity(record->target.entity.Get(), &pushable);
  attachIndex = record->value;
  return 0;
}

TAttachPoint* TCPushAE::GetAttachPoint() const { return AttachPointOf(character, attachIndex); }

int32_t TCPushAE::Start(const int64_t* now) {
  const int32_t result = TCCustomAE::Start(now);
  if (result < 0) return result;
  auto* push = resource && resource->IsKindOf(TCPushAR::kClassId) ? static_cast<TCPushAR*>(resource) : nullptr;
  if (!push) {
    DebugWrite(1, "Push action has no animation!");
    return -1;
  }
  // The third argument turns on the random start position, so several pushers on one object need
  // not step in unison.
  PlayBlendedAnimation(&push->animation, 0.0f, push->randomize ? 1.0f : 0.0f, false);
  TAttachPoint* point = GetAttachPoint();
  if (!point) return -1;
  attachForward = point->direction;
  // Success is assumed from the start and taken back by LetGo, so a push ended by Stop alone still
  // counts as succeeded.
  runningFlags |= kActionSucceeded;
  return 0;
}

// Ends the push as a failure. The stop request makes the next Update return false before it moves
// the character again.
void TCPushAE::LetGo() {
  PushActionsFadeActionTrack(this);
  runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
  runningFlags |= kActionStopRequested;
}

// The counterpart of LetGo for a completed push: the same fade and stop request, but success is
// kept.
void TCPushAE::Finish() {
  PushActionsFadeActionTrack(this);
  runningFlags |= kActionSucceeded | kActionStopRequested;
}

// Asking has a side effect: the push is let go at once, whether or not the other action then
// starts. Do not call this as a mere test.
bool TCPushAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  LetGo();
  return true;
}

bool TCPushAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (runningFlags & kActionStopRequested) return false;
  auto* push = resource && resource->IsKindOf(TCPushAR::kClassId) ? static_cast<TCPushAR*>(resource) : nullptr;
  TKZLocalEntity* entity = ResolvedEntity(pushable);
  TAttachPoint* point = entity && character ? GetAttachPoint() : nullptr;
  TAttachTrackerChildE* child = character ? GetChildTracker(character) : nullptr;
  // The attach request must still be in the tracker as well as the point resolving; losing either,
  // the object or the resource ends the push without success.
  if (!push || !point || !child || !child->FindRequest(attachIndex)) {
    LetGo();
    return false;
  }
  // The entity is not null here, because point is null whenever the entity is. A target that is
  // not a pushable still carries the character, but without walk surface placement or a finish
  // test.
  auto* surface = entity->IsKindOf(TPushableOE::kClassId) ? static_cast<TPushableOE*>(entity) : nullptr;
  TEVector3 moved;
  const float distance = PlaceAtAttachPoint(character, *point, push->attachOffset, surface, &moved);
  // Must follow the placement, since the search starts from the character's new position.
  SnapToNearestNode(character, GetWorld());
  // With no time passed there is no speed to measure, and matching would return 0 and freeze the
  // animation. The last speed is kept instead.
  if (*elapsed > 0) {
    float factor = push->fixedSpeed ? 1.0f : MatchedAnimationSpeed(distance, *elapsed, push->speed);
    if (push->inverseBackwards &&
        moved.x * point->direction.x + moved.y * point->direction.y + moved.z * point->direction.z > 0.0f)
      factor = -factor;
    SetAnimationSpeed(factor);
  }
  // Tested after the placement, so the character is already at the object's last position when the
  // push ends.
  if (surface && surface->IsPushFinished()) {
    Finish();
    return false;
  }
  return true;
}

void TCPushAE::Stop(const int64_t* now) {
  PushActionsFadeActionTrack(this);
  TCActionE::Stop(now);
  if (runningFlags & kActionStopRequested) PushActionsFadeActionTrack(this);
}

// ---------------------------------------------------------------------------
// Turn wheel.

void TCTurnWheelActionR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(speed, 1.0f, 50);
  stream->SerializeFloatDefault(attachOffset, 0.0f, 51);
}

void TCTurnWheelActionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Speed (m/period)", "", &speed);
  // Written as a negated comparison so that NaN becomes 0 too. The clamp applies to property edits
  // only; a negative speed read from a stream is kept, and MatchedAnimationSpeed turns it into a
  // factor of 0.
  if (IsSettingNamed(answer, request, "Speed (m/period)") && !(speed > 0.0f)) speed = 0.0f;
  answer.Float("Attach Offset",
               "The spacing distance between the character and the attach points (this is in the forward "
               "direction of the attach point).",
               &attachOffset);
}

void TCTurnWheelActionR::CreateActionEntity(TERef& out) { MakeAction<TCTurnWheelAE>(out); }

int32_t TCTurnWheelAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCTargetValueRequest>(request, kActionRequestTargetValue);
  if (!record) return 0;
  SetMoveTargetEntity(record->target.entity.Get(), &wheelAxle);
  attachIndex = record->value;
  return 0;
}

int32_t TCTurnWheelAE::Start(const int64_t* now) {
  const int32_t result = TCCustomAE::Start(now);
  if (result < 0) return result;
  // This class declares no class id of its own, so IsKindOf could not tell it from its base; the
  // dynamic cast can.
  auto* wheel = dynamic_cast<TCTurnWheelActionR*>(resource);
  if (!wheel) {
    DebugWrite(1, "Turn Wheel action has no animation!");
    return -1;
  }
  PlayBlendedAnimation(&wheel->animation, 0.0f, 0.0f, false);
  runningFlags |= kActionSucceeded;
  return 0;
}

// Success stays set here; the next Update sees the stop request and clears it.
bool TCTurnWheelAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  PushActionsFadeActionTrack(this);
  runningFlags |= kActionStopRequested;
  return true;
}

bool TCTurnWheelAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  const uint8_t noSuccess = static_cast<uint8_t>(~kActionSucceeded);
  if (runningFlags & kActionStopRequested) {
    runningFlags &= noSuccess;
    return false;
  }
  auto* wheel = dynamic_cast<TCTurnWheelActionR*>(resource);
  TKZLocalEntity* entity = ResolvedEntity(wheelAxle);
  TAttachPoint* point = entity && character ? AttachPointOf(character, attachIndex) : nullptr;
  if (!wheel || !point) {
    runningFlags &= noSuccess;
    return false;
  }
  TEVector3 moved;
  // No walk surface is passed, so the height comes from the attach point alone, and unlike the
  // push the character's grid node is not updated.
  const float distance = PlaceAtAttachPoint(character, *point, wheel->attachOffset, nullptr, &moved);
  if (*elapsed > 0) SetAnimationSpeed(MatchedAnimationSpeed(distance, *elapsed, wheel->speed));
  if (entity->IsKindOf(TWheelAxleOE::kClassId) && static_cast<TWheelAxleOE*>(entity)->IsFullyTurned()) {
    runningFlags |= kActionSucceeded;
    return false;
  }
  return true;
}

void TCTurnWheelAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  PushActionsFadeActionTrack(this);
  if (runningFlags & kActionStopRequested) PushActionsFadeActionTrack(this);
}

// ---------------------------------------------------------------------------
// Transform.

void TCTransformAR::CreateActionEntity(TERef& out) { MakeAction<TCTransformAE>(out); }

int32_t TCTransformAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCTargetValueRequest>(request, kActionRequestTargetValue);
  if (!record) return 0;
  // The resource must be set before the request is filled, as the conversion time comes from its
  // animation: 2500000 microseconds give 2.5 seconds. Without a resource the time is 0.
  const float seconds = resource ? static_cast<float>(static_cast<double>(resource->GetAnimationDuration()) * 0.000001)
                                 : 0.0f;
  SetConversion(record->target.entity.As<TKZEntity>(), record->value, seconds);
  return 0;
}

void TCTransformAE::SetConversion(TKZEntity* value, int32_t kind, float seconds) {
  converter = value;
  newKind = kind;
  conversionSeconds = seconds;
}

int32_t TCTransformAE::Start(const int64_t* now) {
  const int32_t result = TCCustomAE::Start(now);
  if (result < 0) return result;
  // Kept as a double because a float loses fractions of a second once the clock has run for long.
  startSeconds = static_cast<double>(*now) * 0.000001;
  return 0;
}

bool TCTransformAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (done) return false;
  // The comparison is strict, so a conversion time of 0 completes at the first Update later than
  // Start. That Update still returns true; the next one sees done and ends the action.
  if (static_cast<double>(*now) * 0.000001 - startSeconds > conversionSeconds) {
    if (auto* machine = converter.As<TMinionConverterOE>(); machine && machine->IsKindOf(TMinionConverterOE::kClassId))
      machine->ReleaseMinion(character);
    // Done first: the resource change resets the action control, which
    // stops this action, whose Stop must not transform once more.
    done = 1;
    Transform();
  }
  return true;
}

void TCTransformAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (runningFlags & kActionStopRequested) PushActionsFadeActionTrack(this);
  // An early stop still transforms the minion. The flag is shared with Update, so the change is
  // tried at most once by these two.
  if (!done) {
    done = 1;
    Transform();
  }
}

void TCTransformAE::Transform() {
  if (!character) return;
  int32_t slot = -1;
  // Only a single bit selects a kind: 4 gives slot 2, "Green Minion", while 0 or 3 match none and
  // leave the slot at -1.
  for (int32_t i = 0; i < 4; ++i)
    if (newKind == (1 << i)) slot = i;
  // The manager is reached through the library of the character's current resource. A missing link
  // leaves found empty and falls into the failure branch below.
  TCharacterR* own = character->GetCharacterResource();
  TELibrary* library = own ? own->GetLibrary() : nullptr;
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TERef found, appearance;
  if (slot >= 0 && manager) manager->FindCharacterAppearance(kMinionKindNames[slot], nullptr, found, appearance);
  auto* target = found.As<TKZEntityResource>();
  if (!target || !target->IsKindOf(TCharacterR::kClassId)) {
    DebugWrite(2, "Transform: no character resource for the minion kind; the minion stays as it is");
    runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
    return;
  }
  TKZResourceChangeRequest request;
  request.name = "Transform";
  request.keepLife = request.takeResists = request.keepMana = 1;
  // The resource change can stop this action while the call is still running, so done must be set
  // before Transform is entered.
  if (character->ChangeResource(&request, GetWorld(), target) >= 0) runningFlags |= kActionSucceeded;
}

// ---------------------------------------------------------------------------
// Change outfit.

void TCChangeOutfitAR::CreateActionEntity(TERef& out) { MakeAction<TCChangeOutfitAE>(out); }

int32_t TCChangeOutfitAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCTargetValueRequest>(request, kActionRequestTargetValue);
  if (!record) return 0;
  // Cleared first so that nothing of an earlier target remains when the request names no room.
  ClearMoveTarget(&room);
  SetMoveTargetEntity(record->target.entity.Get(), &room);
  outfitId = record->value;
  return 0;
}

int32_t TCChangeOutfitAE::Start(const int64_t* now) {
  const int32_t result = TCCustomAE::Start(now);
  if (result < 0) return result;
  TEObject* entity = room.entity.Get();
  // No room at all is allowed and uses the requested outfit; a target of another class refuses the
  // start.
  if (entity && !entity->IsKindOf(TMinionChangingRoomOE::kClassId)) return -1;
  auto* changing = static_cast<TMinionChangingRoomOE*>(entity);
  const int64_t length = resource ? resource->GetAnimationDuration() : 0;
  // Without an animation the room sets the wait and replaces the requested outfit. Otherwise the
  // animation length is the wait, which is 0 with neither room nor animation, so the outfit is
  // applied at the first Update.
  if (changing && length <= 0) {
    waitSeconds = changing->changeTime;
    outfitId = changing->outfitType;
  } else {
    waitSeconds = static_cast<float>(static_cast<double>(length) * 0.000001);
    if (length > 0 && resource && resource->IsKindOf(TCCustomAR::kClassId)) {
      const int32_t played = PlayAnimation(&static_cast<TCCustomAR*>(resource)->animation, 0.0f, 0.0f);
      if (played < 0) return played;
    }
  }
  // Counted after the returns above, so a start that fails there adds no occupant.
  if (changing) {
    ++changing->occupantCount;
    changing->RunChangeTrigger(character);
  }
  return 0;
}

bool TCChangeOutfitAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (done) return false;
  // Counts down by elapsed time: 0.05 seconds left and steps of 33000 microseconds give 0.017,
  // then -0.016, and the outfit is applied on that second step.
  waitSeconds -= static_cast<float>(static_cast<double>(*elapsed) * 0.000001);
  if (waitSeconds > 0.0f) return true;
  ApplyOutfit();
  done = 1;
  return false;
}

void TCChangeOutfitAE::ApplyOutfit() {
  if (character && character->IsKindOf(TMinionE::kClassId)) {
    auto* minion = static_cast<TMinionE*>(character);
    TEObject* entity = room.entity.Get();
    // The room's outfit is read now, not at Start, so a change made during the wait counts. The
    // stored id serves when there is no room or it has since gone.
    if (entity && entity->IsKindOf(TMinionChangingRoomOE::kClassId))
      minion->TakeOutfitFrom(static_cast<TKZEntity*>(entity), static_cast<TMinionChangingRoomOE*>(entity)->outfitType);
    else
      minion->SetOutfit(outfitId);
  }
  // Set for a character that is not a minion too, although nothing is changed on it.
  runningFlags |= kActionSucceeded;
}

void TCChangeOutfitAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (runningFlags & kActionStopRequested) PushActionsFadeActionTrack(this);
  // An early stop does not apply the outfit. The room is looked up again because it may have gone
  // since Start.
  TEObject* entity = room.entity.Get();
  if ((runningFlags & kActionStarted) && entity && entity->IsKindOf(TMinionChangingRoomOE::kClassId)) {
    auto* changing = static_cast<TMinionChangingRoomOE*>(entity);
    // Gives back the place counted in Start; the test keeps the count from going below 0.
    if (changing->occupantCount > 0) --changing->occupantCount;
  }
  PushActionsFadeActionTrack(this);
}
