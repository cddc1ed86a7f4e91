/*
 * Makes a character stumble away from a source point. Start checks that the point is known and
 * passes it with a distance range to StartStumble, which flattens the push, turns it into a
 * direction code and asks the character for a matching action. The action id that comes back ties
 * the rest together: HandleEvent finishes the behaviour when that action ends, and Stop interrupts
 * the action if it is still held. The source point must be set before each Start, because Stop
 * clears it.
 */
#include "game/Characters/Combat/StumbleBehaviors.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

namespace stumblebehaviors {

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The push from the source point to the character, in its walk plane's
// frame when it stands on one, flat and of unit length ((1, 0, 0) when the
// character stands on the point).
TEVector3 FlatPush(TCharacterE* character, const TEVector3& source) {
  const TEVector3& at = character->GetWorldTransform().position;
  TEVector3 push = {at.x - source.x, at.y - source.y, at.z - source.z};
  // The push is rotated before it is flattened, so the part dropped is the one along the plane's
  // own vertical. If there is no world or the rotation fails, the unrotated push is used.
  if (character->nodeLayer >= TKZNodeManager::kFirstWalkPlaneLayer)
    if (TKZWorld* world = character->GetEntityWorld()) {
      TEVector3 local = push;
      if (world->GetNodeManagerObject().PlaneRotateToLocal(character->nodeLayer, &local, push) >= 0) push = local;
    }
  push.y = 0.0f;
  const float length = std::sqrt(push.x * push.x + push.z * push.z);
  // Written as a negated test so that NaN is caught along with 0, before the division. Otherwise a
  // push of (3, 5, 4) has a flat length of 5 and gives (0.6, 0, 0.8).
  if (!(length > 0.0f) || !std::isfinite(length)) return TEVector3{1.0f, 0.0f, 0.0f};
  return TEVector3{push.x / length, 0.0f, push.z / length};
}

const char* KindName(TCharacterE* character) {
  const TCharacterR* own = character->GetCharacterResource();
  return own ? own->GetName().CStr() : "";
}

// Picks the direction, draws the distance in [low, high] and starts the
// matching stumble action from the selection (null: the character's own
// actions); the action's id, or -1 with the debug line when none matches.
int32_t StartStumble(TCharacterE* character, const TEVector3& source, bool sideways, float low, float high,
                     const TCActionSelection* selection) {
  const TEVector3 push = FlatPush(character, source);
  TEVector3 forward, up, right;
  // The axes are compared with the push by dot product, so they must be in the same frame as it;
  // hence the layer transform's rotation.
  QuaternionToAxes(&forward, &up, &right, character->GetLayerTransform().rotation);
  const int32_t code = StumbleDirectionCode(push, forward, right, sideways);
  TCStumbleDescription stumble;
  stumble.push = push;
  stumble.distance = RandomRangeFloat(low, high);
  const int32_t id = character->StartStumbleBack(selection, code, stumble);
  if (id < 0)
    DebugPrintf("%s failed to stumble! Missing action for the required direction", 4, KindName(character));
  return id;
}

}  // namespace stumblebehaviors

int32_t StumbleDirectionCode(const TEVector3& push, const TEVector3& forward, const TEVector3& right,
                             bool sideways) {
  const float f = stumblebehaviors::Dot(push, forward);
  const float r = stumblebehaviors::Dot(push, right);
  // With f = 0.6 and r = 0.8 the code is 1 when sideways is allowed and 0 when it is not. A tie
  // between the two goes to forward or backward, and an f of exactly 0 there counts as backward.
  if (sideways && std::fabs(f) < std::fabs(r)) return r > 0.0f ? 1 : 3;
  return f > 0.0f ? 0 : 2;
}

// ---- The resource -------------------------------------------------------------------

void TStumbleBackBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeFloatDefault(minDistance, 1.0f, 30);
  stream->SerializeFloatDefault(maxDistance, 3.0f, 31);
  stream->SerializeByteDefault(useSidewaysActions, 0, 32);
}

void TStumbleBackBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Min Distance", "Minimum distance the chracter will stumble", &minDistance);
  if (answer.IsSetOf("Min Distance") && minDistance < 0.0f) minDistance = 0.0f;
  answer.Float("Max Distance", "Maximum distance the chracter will stumble", &maxDistance);
  // Compared with the minimum held at this moment: with a minimum of 2, setting 1 stores 2.
  if (answer.IsSetOf("Max Distance") && maxDistance < minDistance) maxDistance = minDistance;
  answer.Bool("Use Sideways Actions",
              "Should the system try and use sideways directions when choosing a stumble action?",
              &useSidewaysActions);
}

void TStumbleBackBR::CreateBehavior(TERef& out) { TECreateObject<TStumbleBackBE>(out); }

// ---- What both behaviours share -----------------------------------------------------

bool TStumbleBehaviorBase::HasSourcePoint() const {
  return std::isfinite(sourcePoint.x) && std::isfinite(sourcePoint.y) && std::isfinite(sourcePoint.z);
}

void TStumbleBehaviorBase::Stop() {
  const float infinity = __builtin_huge_valf();
  // Infinity marks the point as unknown, which is what HasSourcePoint tests, so a later Start
  // cannot reuse an old push.
  sourcePoint = {infinity, infinity, infinity};
  // An id still held means the stumble action has not reported its end. HandleEvent clears it when
  // it has, so that stopping then does not interrupt some other action.
  if (actionId >= 0 && character) character->QueueInterruptAction();
  actionId = -1;
  // A forced stumble is over: the mode's behaviours pick again.
  if (character) character->behaviorManager.RemoveForced(this);
  TCBehavior::Stop();
}

int32_t TStumbleBehaviorBase::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Success and failure both end the behaviour, but only for the action started here; events of
  // other actions carry a different id and pass by.
  if ((event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) &&
      actionId >= 0 && event.actionId == actionId) {
    flags |= kFlagFinished;
    actionId = -1;
  }
  return event.kind;
}

// ---- Stumble back -------------------------------------------------------------------

int32_t TStumbleBackBE::Start(TCharacterE* owner) {
  if (TCBehavior::Start(owner) < 0 || !character) return -1;
  if (!HasSourcePoint()) return -1;
  // The class is checked before the cast. With no resource of that class, the range 1 to 3 without
  // sideways directions applies, the same as the resource's own initial values.
  const auto* own = resource && resource->IsKindOf(TStumbleBackBR::kClassId) ? static_cast<TStumbleBackBR*>(resource)
                                                                             : nullptr;
  const float low = own ? own->minDistance : 1.0f;
  const float high = own ? own->maxDistance : 3.0f;
  const bool sideways = own && own->useSidewaysActions;
  actionId = stumblebehaviors::StartStumble(character, sourcePoint, sideways, low, high, GetActionSelection());
  if (actionId < 0) return actionId;
  // Sent only once an action has started, so scripts do not hear of a stumble that failed.
  character->FireScriptEvent(kEventStumbledBack, nullptr);
  return 0;
}

void TStumbleBackBE::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  // The usual end comes through HandleEvent; this covers the condition failing while the action
  // still runs.
  if (!TestCondition()) flags |= kFlagFinished;
}

void TStumbleBackBE::RequestStop(TCBehavior* next) {
  // The stop requested through HandleEvent passes null and so never takes this shortcut; the
  // request is noted in either case.
  if (next && next != this && next->IsKindOf(TStumbleBackBE::kClassId) && AllowsStumbleInterrupt())
    flags |= kFlagFinished;
  NoteStopRequest();
}

// ---- Hit hard -----------------------------------------------------------------------

int32_t THitHardBE::Start(TCharacterE* owner) {
  if (TCBehavior::Start(owner) < 0 || !character) return -1;
  if (!HasSourcePoint()) return -1;
  const TCharacterR* own = character->GetCharacterResource();
  // The indices are looked up by name once, on the first call, and then shared by all hard-hit
  // behaviours.
  static const int32_t kMin = TCEffectDefenses::IndexOf("HitHardMinDistance");
  static const int32_t kMax = TCEffectDefenses::IndexOf("HitHardMaxDistance");
  const float low = own ? own->effectDefenses.values[kMin] : 1.0f;
  const float high = own ? own->effectDefenses.values[kMax] : 3.0f;
  actionId = stumblebehaviors::StartStumble(character, sourcePoint, true, low, high, nullptr);
  return actionId < 0 ? -1 : 0;
}

void THitHardBE::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!TestCondition() || !character || character->IsDead()) flags |= kFlagFinished;
}
