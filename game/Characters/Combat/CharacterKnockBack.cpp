// Knock-back of a character: the test whether it can be knocked back, the
// knock-back behaviour it queues, charge collisions between charging
// characters, and the jump away from a threat.
#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Combat/CharacterBehaviorsMore.h"
#include "game/Characters/Core/CharacterQueries.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Grid/WalkPlaneFilters.h"
#include "game/Settings/System/CharacterSettings.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kKnockBackBehavior = 0x464082;  // TKnockBackB
// Action ids that CanBeKnockedBack looks up in the character's resource; having an action for
// either one is enough.
constexpr uint32_t kTumbleResource = 0x464437;
constexpr uint32_t kFallResource = 0x464439;
// Compared with localTime, and applied only to characters in the controlled state.
constexpr int64_t kPlayerKnockBackInterval = 5000000;
constexpr int64_t kKnockBackDuration = 1000000;
constexpr float kChargeDistance = 6.0f;
// A cosine: the stronger character must face the weaker one within about 39.6 degrees.
constexpr float kChargeFacing = 0.77f;
constexpr float kQuarterTurn = 1.5707963267948966f;
// Jump-away searches.
constexpr float kNearSearch = 3.0f;
constexpr float kFarSearch = 15.0f;
constexpr float kParentSearch = 6.0f;
constexpr float kDownRayLength = 50.0f;
// Both bits must be set in a cell; one of them is not enough.
constexpr uint32_t kHazardFreeCellBits = 0x800080;

// An infinite component marks a position that was never given.
bool IsUnsetPosition(const TEVector3& p) { return std::isinf(p.x) || std::isinf(p.y) || std::isinf(p.z); }

// The rotation applied to (0, 0, 1).
TEVector3 Forward(TLocalEntity* entity) { return QuaternionAxisZ(entity->GetWorldTransform().rotation); }

// Without settings the threshold is infinity, which no sine can reach.
float WallThreshold(TCharacterE* character) {
  const TCharacterRS* settings = FindCharacterSettings(character->GetCharacterResource());
  return settings ? settings->wallSine : __builtin_huge_valf();
}

TAttachTrackerChildE* ChildTracker(TCharacterE* character) {
  return dynamic_cast<TAttachTrackerChildE*>(character->GetAttachTrackerChild());
}

// The character may stand at the node (the search's own footprint session
// holds the marks) and, for the hazard-free pass, the node's move cell
// carries the bits.
struct JumpSpotTest {
  // Handed to the search as a pointer, so changing needCellBits between searches changes what
  // AcceptJumpSpot demands without building a new query.
  TCharacterE* character = nullptr;
  const TKZNodeManager* nodes = nullptr;
  bool needCellBits = false;
};

bool AcceptJumpSpot(const TKZNode& node, const TEVector3&, void* user) {
  const auto* test = static_cast<const JumpSpotTest*>(user);
  if (test->needCellBits) {
    const TKZMoveSystem* system = test->nodes->GetMoveSystem();
    // Compares with the whole mask, since a test for non-zero would accept a cell with one of the
    // two bits. Without a move system the bits cannot be read and the node is refused.
    if (!system || (system->GetCellBits(node) & kHazardFreeCellBits) != kHazardFreeCellBits) return false;
  }
  return test->character->CanOccupyNode(test->nodes, node);
}

}  // namespace

// Refuses while the character is attached, too soon after the last knock-back, or while a
// knock-back behaviour is still held. ResolveChargeCollision asks this of the weaker character
// before it applies damage or a push.
bool TCharacterE::CanBeKnockedBack() {
  if (stateFlags & kStateAttached) return false;
  // With interval 0 the time check below does not hold back other characters, so they can be
  // knocked back again as soon as the earlier behaviour is gone.
  const int64_t interval = (stateFlags & kStateControlled) ? kPlayerKnockBackInterval : 0;
  if (localTime - lastKnockBackTime < interval) return false;
  if (behaviorManager.HasBehaviorOfClass(kKnockBackBehavior)) return false;
  const TCharacterR* own = GetCharacterResource();
  return own && (own->PickRandomAction(kTumbleResource) || own->PickRandomAction(kFallResource));
}

void TCharacterE::BeginKnockBackFall() { BeginFalling({0.0f, 0.0f, 0.0f}); }

// valueB becomes the distance and valueA the damage factor. The kind is the one KnockBackByCharge
// uses for a strong hit.
void TCharacterE::KnockBackInDirection(const TCKnockBackImpulse& impulse) {
  TCKnockBackRecord record;
  record.direction = impulse.direction;
  record.kind = 1;
  record.distance = impulse.valueB;
  record.duration = kKnockBackDuration;
  record.damageFactor = impulse.valueA;
  ApplyKnockBack(record);
}

float TCharacterE::GetChargeStrength() {
  const TCharacterR* own = GetCharacterResource();
  return own ? own->chargeStrengthScore * GetChargeStrengthModifier() : 0.0f;
}

// Adds the strengths of group members nearer than this character's own check range: a character of
// 10 with two members of 5, one of them out of range, counts 15. Without a group or resource it is
// the character's strength alone.
float TCharacterE::GetGroupChargeStrength() {
  float strength = GetChargeStrength();
  TGroupE* own = GetGroup();
  const TCharacterR* resource = GetCharacterResource();
  if (!own || !resource) return strength;
  const float range = resource->chargeCheckRange;
  const TEVector3 here = GetWorldTransform().position;
  for (int32_t i = 0; i < own->members.members.GetCount(); ++i) {
    auto* member = dynamic_cast<TCharacterE*>(own->members.members.GetItem(i));
    // The character's own strength is already the starting value.
    if (!member || member == this) continue;
    const TEVector3 there = member->GetWorldTransform().position;
    const float dx = there.x - here.x, dy = there.y - here.y, dz = there.z - here.z;
    // Takes the member's single strength; asking for its group strength would count members
    // repeatedly and recurse without end.
    if (dx * dx + dy * dy + dz * dz < range * range) strength += member->GetChargeStrength();
  }
  return strength;
}

// The difference in group strength decides. With margins 5 and 20, 32 against 30 does nothing, 40
// against 30 is a weak hit and 60 against 30 a strong one. Returns true only when a knock-back was
// carried out.
bool ResolveChargeCollision(TCharacterE* a, TCharacterE* b, float weakMargin, float strongMargin) {
  if (!a || !b) return false;
  const float sa = a->GetGroupChargeStrength();
  const float sb = b->GetGroupChargeStrength();
  const float d = std::fabs(sa - sb);
  bool strong = false;
  if (d > strongMargin)
    strong = true;
  else if (!(d > weakMargin))
    return false;
  const TEVector3 from = a->GetWorldTransform().position;
  const TEVector3 to = b->GetWorldTransform().position;
  TEVector3 direction = {to.x - from.x, to.y - from.y, to.z - from.z};
  const float length =
      std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // Two characters at the same spot keep a zero direction. Its dot product with the facing is 0,
  // so the facing test in `settle` refuses the knock-back.
  if (length > 0.0f) direction = {direction.x / length, direction.y / length, direction.z / length};
  // `towards` must be a unit vector from the stronger to the weaker character, or the dot product
  // is no cosine that can be compared with kChargeFacing.
  auto settle = [&](TCharacterE* stronger, TCharacterE* weaker, const TEVector3& towards) {
    if (!weaker->CanBeKnockedBack()) return false;
    const TEVector3 forward = Forward(stronger);
    if (!(forward.x * towards.x + forward.y * towards.y + forward.z * towards.z > kChargeFacing))
      return false;
    stronger->KnockBackByCharge(weaker, towards, stronger, strong);
    return true;
  };
  if (sa > sb) return settle(a, b, direction);
  // The direction was computed from a to b, so it is turned round when b is the stronger.
  if (sb > sa) return settle(b, a, {-direction.x, -direction.y, -direction.z});
  return false;
}

// Applies the charge damage first, then the push, then tells the victim's group. A null attacker,
// or one without a resource, deals no damage but the push still happens.
void TCharacterE::KnockBackByCharge(TCharacterE* victim, const TEVector3& direction, TCharacterE* attacker,
                                    bool strong) {
  if (!victim) return;
  const TCharacterR* resource = attacker ? attacker->GetCharacterResource() : nullptr;
  if (resource) {
    float sum = 0.0f;
    for (const float value : resource->chargeDamage.channels) sum += value;
    // A charge whose channels add up to nothing sends no damage message at all.
    if (sum > 0.0f) {
      TDirectDamageRecord damage;
      damage.values = resource->chargeDamage;
      damage.hitOrigin = victim->GetWorldTransform().position;
      TENotifyMessage message;
      InitNotifyMessage(&message);
      message.sender = attacker;
      message.code = TLifeTrackerE::kMessageDirectDamage;
      // The message carries the address of a local record, valid only until this block ends, so a
      // receiver must copy what it wants to keep.
      message.words[0] = reinterpret_cast<intptr_t>(&damage);
      victim->Notify(&message);
    }
  }
  // Spreads the push over a quarter turn centred on the charge direction: a random value of 0.75
  // gives 0.25 * 90 = 22.5 degrees. The turn is about Y, so the height component stays as it is.
  const float c = (RandomUnit() - 0.5f) * kQuarterTurn;
  const float cosine = std::cos(c), sine = std::sin(c);
  TCKnockBackRecord record;
  record.direction = {cosine * direction.x - sine * direction.z, direction.y,
                      cosine * direction.z + sine * direction.x};
  // Strength changes only the kind; distance and duration are the same for both.
  record.kind = strong ? 1 : 0;
  record.distance = kChargeDistance;
  record.duration = kKnockBackDuration;
  record.damageFactor = 0.0f;
  victim->ApplyKnockBack(record);
  if (TGroupE* group = victim->GetGroup()) group->OnFormationChargeHit(victim, attacker);
}

// ---- Jumping away ---------------------------------------------------------------------

int32_t TCharacterE::JumpAwayFrom(const TCThreatRecord* threat, int32_t kind) {
  // Picks a direction away from the threat, searches for a landing node in ever wider fallbacks
  // and starts a jump to it. Returns -2 without a world or usable filter, -1 when no node is
  // found, otherwise the result of StartJumpAction.
  const TEVector3 here = GetWorldTransform().position;
  TEVector3 point = here;
  float radius = 0.0f;
  // A threat counts only with a known position and a positive radius. Otherwise the parent the
  // character is attached to is the thing to leave, and failing that its own position, which leads
  // to a random direction.
  if (threat && !IsUnsetPosition(threat->position) && threat->radius > 0.0f) {
    point = threat->position;
    radius = threat->radius;
  } else if (TAttachTrackerChildE* child = ChildTracker(this); child && child->parent) {
    auto* parent = child->parent.As<TLocalEntity>();
    point = parent->GetWorldTransform().position;
    if (parent->IsKindOf(TCharacterE::kClassId)) radius = static_cast<TCharacterE*>(parent)->GetTouchRange();
  }
  // Height is ignored, so a threat directly above or below also gives length zero and a random
  // direction.
  TEVector3 direction = {here.x - point.x, 0.0f, here.z - point.z};
  const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  if (length > 0.0f) {
    direction.x /= length;
    direction.z /= length;
  } else {
    TEVector2 random;
    RandomDirection2D(&random);
    direction = {random.x, 0.0f, random.y};
  }
  // Measured from the character, not from the threat: touch range 1, a random factor of 2 and a
  // threat radius of 3 make a jump of 5.
  const float distance = GetTouchRange() * RandomRangeFloat(1.5f, 2.5f) + radius;
  // Comes before the world, filter and node checks, so the interrupt is queued even when the jump
  // then fails.
  QueueInterruptAction();
  const TEVector3 offset = {direction.x * distance, 0.0f, direction.z * distance};
  const TEVector3 wanted = {here.x + offset.x, here.y, here.z + offset.z};

  // Only kind 1 avoids hazards during the search; other kinds clear the flag even if the character
  // had it set.
  const uint32_t savedHazards = stateFlags & kStateAvoidHazards;
  if (kind == 1)
    stateFlags |= kStateAvoidHazards;
  else
    stateFlags &= ~kStateAvoidHazards;
  struct RestoreHazards {
    uint32_t* flags;
    uint32_t saved;
    // Runs at every return and puts back this one bit, leaving changes to other state flags alone.
    // It acts after StartJumpAction, which therefore still sees the temporary setting.
    ~RestoreHazards() { *flags = (*flags & ~kStateAvoidHazards) | saved; }
  } restore{&stateFlags, savedHazards};

  TKZWorld* world = GetEntityWorld();
  if (!world) return -2;
  TERef filter;
  // A threat that names a node limits the landing to nodes that match it under kSameKind; without
  // one, the character's own walk-plane filter applies. Layer -1 means no node.
  if (threat && threat->layer != -1) {
    TECreateObject<TWalkPlaneNodeFilter>(filter);
    const TKZNode reference{threat->nodeX, threat->nodeZ, threat->layer};
    if (auto* made = filter.As<TWalkPlaneNodeFilter>())
      made->Setup(&reference, TWalkPlaneNodeFilter::kSameKind, world, WallThreshold(this));
  } else {
    TECreateObject<TCharacterWalkPlaneNodeFilter>(filter);
    auto* made = filter.As<TCharacterWalkPlaneNodeFilter>();
    // A filter that could not be set up is released, so the check below ends the jump instead of
    // searching with it.
    if (made && made->SetupForCharacter(this, world, WallThreshold(this)) < 0) filter.ReleaseRef();
  }
  if (!filter) return -2;

  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZNode found;
  {
    // The session's costly-marks flag: hazards only cost unless the
    // character avoids them.
    TCFootprintSessionScope session(world, this, wanted, kFarSearch + distance, nullptr, 0, 0,
                                    (stateFlags & kStateAvoidHazards) ? 0 : 1);
    JumpSpotTest test{this, &nodes, false};
    // Writes `found` only on success, so a failed attempt cannot leave a half-valid node for the
    // next fallback. A node with layer -1 counts as not found.
    auto search = [&](const TEVector3& centre, float r) {
      TKZNodeSphereQuery query;
      InitNodeSphereQuery(&query);
      query.point = centre;
      query.radius = r;
      query.character = this;
      query.filter = filter.Get();
      query.accept = &AcceptJumpSpot;
      query.acceptUser = &test;
      TKZNode node;
      if (nodes.FindNearestNode(query, &node) < 0 || node.layer == -1) return false;
      found = node;
      return true;
    };
    bool done = false;
    // Kind 3 prefers cells with the hazard-free bits but does not insist: if both radii fail, the
    // ordinary search follows.
    if (kind == 3) {
      test.needCellBits = true;
      done = search(wanted, kNearSearch) || search(wanted, kFarSearch);
      // Must be cleared, or the later searches would still demand the bits.
      test.needCellBits = false;
    }
    if (!done) done = search(wanted, kNearSearch) || search(wanted, kFarSearch);
    // Next the same offset is tried from parentPosition, if that is set.
    if (!done && !IsUnsetPosition(parentPosition)) {
      const TEVector3 around = {parentPosition.x + offset.x, parentPosition.y, parentPosition.z + offset.z};
      done = search(around, kParentSearch) || search(around, kFarSearch);
    }
    if (!done) {
      // The last resort is a node straight below the character. It has to pass the filter, but
      // AcceptJumpSpot is not consulted here.
      TKZNodeRayQuery ray;
      InitNodeRayQuery(&ray, here, {0.0f, -1.0f, 0.0f}, kDownRayLength, filter.Get());
      TKZNodeRayHit hit;
      if (nodes.RayCastNodes(ray, &hit) && hit.node.layer != -1) {
        found = hit.node;
        done = true;
      }
      // Released on a hit and on a miss, before the return below can leave the block.
      ReleaseNodeRayQuery(&ray);
    }
    if (!done) return -1;
  }
  const uint8_t flag = threat ? threat->flag : 0;
  TCMoveRequest request;
  InitMoveRequest(&request);
  request.targetKind = kMoveTargetKindNode;
  request.targetNode = found;
  request.arcMode = 1;
  // Style 3 for a plain jump onto a node off the terrain layer.
  request.orientationMode = (flag == 0 && found.layer > 0) ? 3 : 2;
  request.anticipate = 0;
  request.tumble = flag;
  // Starts after the block above has closed the footprint session, which was needed just for the
  // search.
  const int32_t result = StartJumpAction(request, nullptr);
  // Done whatever the result, so the request does not keep its attach target after the call.
  ResetMoveRequestTarget(&request.attachTarget);
  return result;
}
