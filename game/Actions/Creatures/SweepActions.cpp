/*
 * Runs an avatar's gesture toward a live sweep destination. A request hands the running action a
 * pointer to the destination record, and each Update reads that record afresh, turns it into a
 * world position, settles on a fitting variant, turns the character and passes the position to the
 * deformations. Variants come from the character's own action list; switching to another one
 * replaces resource in place, so the same action carries on with a new animation. The action ends
 * itself when the record is no longer live, no position can be found or no variant fits.
 */
#include "game/Actions/Creatures/SweepActions.h"

#include <cmath>

#include "base/Math/EMath.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Actions/Movement/TurnActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr int64_t kSweepActionsTrackFade = 200000;
constexpr float kUnset = __builtin_huge_valf();

bool IsFinite(const TEVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

int32_t GetSweepDestinationPosition(TEVector3* out, const TCSweepDestination& destination,
                                    const TKZNodeManager* nodes) {
  *out = {kUnset, kUnset, kUnset};
  if (destination.layer < 0) return -1;
  // Layers 0 to 127 carry world coordinates already, so local is copied as it is. From 128 on,
  // local is relative to a walk plane and needs the node manager to convert it.
  if (destination.layer < 128) {
    *out = destination.local;
    return 0;
  }
  // The conversion writes straight into out, so a failure resets it: the caller then sees three
  // infinities, not a half-written position.
  if (!nodes || nodes->PlaneLocalToWorld(destination.layer, out, destination.local) < 0) {
    *out = {kUnset, kUnset, kUnset};
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The resource.

void TCSweepCommandAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeEmbedded(&sweepAt, this, 41);
  stream->SerializeEmbedded(&lookAt, this, 42);
  stream->SerializeFloatDefault(minimumAngle, 0.0f, 43);
  stream->SerializeFloatDefault(maximumAngle, 0.0f, 44);
  stream->SerializeFloatDefault(turnSpeed, 1.0f, 45);
  stream->SerializeFloatDefault(minimumDistance, 0.0f, 46);
}

void TCSweepCommandAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Sweep At", "Deformation during this action, used to point at the sweep destination",
                kPropertyTypeDeformationLink, &sweepAt);
  answer.Member("Look At", "Deformation during this action, used to look at the sweep destination",
                kPropertyTypeDeformationLink, &lookAt);
  constexpr const char* kMinimum = "Minimum Angle";
  constexpr const char* kMaximum = "Maximum Angle";
  constexpr const char* kTurn = "Turn Speed";
  constexpr const char* kDistance = "Minimum Distance";
  answer.Float(kMinimum,
               "Minimum angle(Rad) difference between character and target supported by this sweep action "
               "[-PI..MAX]. (Left is negative) ",
               &minimumAngle);
  // The clamp uses the other bound as it stands at this moment. With the default maximum of 0,
  // setting the minimum to 0.5 stores 0, so moving the range to [0.5, 1.0] means setting the
  // maximum first. NaN becomes the maximum, and -4 becomes -pi.
  if (IsSettingNamed(answer, request, kMinimum)) {
    const float smaller = std::isnan(minimumAngle) || minimumAngle > maximumAngle ? maximumAngle : minimumAngle;
    minimumAngle = smaller < -kPi ? -kPi : smaller;
  }
  answer.Float(kMaximum,
               "Maximum angle(Rad) difference between character and target supported by this sweep action "
               "[MIN..PI] (Right is positive)",
               &maximumAngle);
  if (IsSettingNamed(answer, request, kMaximum)) {
    // The upper limit is applied before the lower one, so the result cannot drop under the
    // minimum: with a minimum of 1.0, a value of 5 becomes pi and 0.2 becomes 1.0.
    const float smaller = std::isnan(maximumAngle) || maximumAngle > kPi ? kPi : maximumAngle;
    maximumAngle = smaller < minimumAngle ? minimumAngle : smaller;
  }
  answer.Float(kTurn,
               "Speed at which to turn as multiplier to the character's normal turnspeed. If 0 this action "
               "doesn't turn at all. [0...]",
               &turnSpeed);
  // The negated comparison sends NaN to 0 along with negative values.
  if (IsSettingNamed(answer, request, kTurn) && !(turnSpeed > 0.0f)) turnSpeed = 0.0f;
  answer.Float(kDistance, "Distance between sweep position and character supported by this sweep action [0...]",
               &minimumDistance);
  if (IsSettingNamed(answer, request, kDistance) && !(minimumDistance > 0.0f)) minimumDistance = 0.0f;
}

void TCSweepCommandAR::CreateActionEntity(TERef& out) { MakeAction<TCSweepCommandAE>(out); }

void TCSweepCommandAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCCustomAR::ResolveLinks(newOwner, table);
  // An owner that is not a character resource is handed to the links as null, because they take a
  // TCharacterR.
  auto* kind = newOwner && newOwner->IsKindOf(TCharacterR::kClassId) ? static_cast<TCharacterR*>(newOwner) : nullptr;
  sweepAt.SetOwner(kind);
  lookAt.SetOwner(kind);
}

void TCSweepCommandAR::ReleaseLinks() {
  TCCustomAR::ReleaseLinks();
  sweepAt.ClearOwner();
  lookAt.ClearOwner();
}

// Both ends of the angle range count, so two variants that share a bound both match there and the
// search has to choose. A NaN angle matches nothing.
bool TCSweepCommandAR::Matches(float angle, float distance) const {
  return minimumAngle <= angle && angle <= maximumAngle && minimumDistance <= distance;
}

TCSweepCommandAR* FindSweepCommandResource(TCharacterE* character, float angle, float distance) {
  const TCharacterR* kind = character ? character->GetCharacterResource() : nullptr;
  if (!kind) return nullptr;
  TCSweepCommandAR* best = nullptr;
  float bestOff = 0.0f;
  for (int32_t i = 0; i < kind->actionList.GetCount(); ++i) {
    TEObject* item = kind->actionList.GetItem(i);
    if (!item || !item->IsKindOf(TCSweepCommandAR::kClassId)) continue;
    auto* variant = static_cast<TCSweepCommandAR*>(item);
    if (!variant->Matches(angle, distance)) continue;
    // For an angle of -0.2, the range [-1, 0] has its centre at -0.5 and is 0.3 off, while [-0.5,
    // 1.5] has its centre at 0.5 and is 0.7 off, so the first wins.
    const float off = std::fabs((variant->minimumAngle + variant->maximumAngle) * 0.5f - angle);
    if (!best || off < bestOff) {
      best = variant;
      bestOff = off;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// The running action.

int32_t TCSweepCommandAE::FillRequest(const TCActionRequest& request) {
  if (request.kind == kActionRequestSweepTime) return 0;
  if (request.kind != kActionRequestSweepCommand || !request.data || request.size != sizeof(TCSweepDestination))
    return -1;
  // Update dereferences this pointer every tick, so the record must outlive the action, and
  // changes made to it take effect without a new request.
  destination = static_cast<const TCSweepDestination*>(request.data);
  return 0;
}

bool TCSweepCommandAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  runningFlags |= kActionFinished;
  return true;
}

float TCSweepCommandAE::RelativeAngle(const TEVector3& direction, const TEQuaternion& rotation) {
  // The difference of two headings can leave the half-turn range. An angle of -3.0 against a
  // heading of 3.0 gives -6.0, which becomes about 0.28 after adding a full turn: a short turn to
  // the right instead of nearly a full one to the left.
  float angle = std::atan2(-direction.x, direction.z) - QuaternionHeading(rotation);
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0.0f) angle += kTwoPi;
  if (angle > kPi) angle -= kTwoPi;
  return angle;
}

bool TCSweepCommandAE::Update(const int64_t* now, const int64_t* elapsed) {
  if (!destination || !character || !(destination->sweep > 0.0f) || destination->hold) return false;
  TKZWorld* world = GetWorld();
  TEVector3 target;
  if (GetSweepDestinationPosition(&target, *destination, world ? &world->GetNodeManagerObject() : nullptr) < 0)
    return false;
  const TEVector3& at = character->GetWorldTransform().position;
  const TEVector3 direction = {target.x - at.x, target.y - at.y, target.z - at.z};
  // This may replace resource, so the variant is read only afterwards. Success also means that
  // resource is a TCSweepCommandAR, which the cast below relies on.
  if (!SelectVariant(direction)) return false;
  auto* variant = static_cast<TCSweepCommandAR*>(resource);
  // Turning uses only the horizontal part: a direction of (3, 5, 4) has length 5 and becomes (0.6,
  // 0.8). A destination straight above or below has no heading and would divide by zero.
  if ((direction.x != 0.0f || direction.z != 0.0f) && variant->turnSpeed > 0.0f) {
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    TurnTowardDirection(character, direction.x / length, direction.z / length, variant->turnSpeed);
    StepTurn(character, *elapsed);
  }
  if (IsFinite(target)) {
    if (auto* point = pointAt.As<TDeformation>()) point->SetTarget(target);
    if (auto* look = lookAt.As<TDeformation>()) look->SetTarget(target);
  }
  return TCActionE::Update(now, elapsed);
}

bool TCSweepCommandAE::SelectVariant(const TEVector3& direction) {
  const float angle = RelativeAngle(direction, character->GetWorldTransform().rotation);
  const float distance =
      std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  auto* current = resource && resource->IsKindOf(TCSweepCommandAR::kClassId)
                      ? static_cast<TCSweepCommandAR*>(resource)
                      : nullptr;
  // The current variant stays while it matches, even if another range is centred closer, so the
  // animation does not flip back and forth where ranges overlap.
  if (current && current->Matches(angle, distance)) return true;
  TCSweepCommandAR* found = FindSweepCommandResource(character, angle, distance);
  if (!found) return false;
  if (found != current) {
    // Perception is withdrawn while resource still names the old variant and posted once it names
    // the new one.
    WithdrawPerception();
    resource = found;
    PostPerception();
    if (PlayBlendedAnimation(&found->animation, 0.0f, 0.0f, false) < 0) return false;
  }
  SwapDeformation(pointAt, found->sweepAt);
  SwapDeformation(lookAt, found->lookAt);
  return true;
}

void TCSweepCommandAE::SwapDeformation(TERef& held, TPointAtDeformationLink& link) {
  TDeformationConfiguration* wanted = link.GetConfiguration();
  auto* deformation = held.As<TDeformation>();
  // Variants that share a configuration keep the running deformation. A different configuration,
  // or none, drops the held one first.
  if (deformation && deformation->configuration != wanted) {
    DropDeformation(held);
    deformation = nullptr;
  }
  if (!wanted || deformation || !character) return;
  TERef made;
  made.Adopt(new TPointAtDeformation);
  auto* point = made.As<TPointAtDeformation>();
  if (!point) return;
  point->configuration = wanted;
  point->Activate(character);
  character->mixer.AddDeformation(point);
  held = point;
}

void TCSweepCommandAE::DropDeformation(TERef& held) {
  auto* deformation = held.As<TDeformation>();
  if (!deformation) return;
  // The deformation leaves the mixer before it is deactivated, and held is cleared last because it
  // may be the last reference to the object.
  if (character) character->mixer.RemoveDeformation(deformation);
  deformation->Deactivate();
  held = nullptr;
}

void TCSweepCommandAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (GetPlayingActionTrack()) creature::StopActionTrack(this, kSweepActionsTrackFade);
  DropDeformation(pointAt);
  DropDeformation(lookAt);
}
