// The character's queries about others: its side and relations, who it may
// target, the targetable characters around a point, the cached answer
// whether a hostile character is near, its character events, reach and
// range, directions and distances to locations and its bone positions.
#include <algorithm>
#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterEventKind.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/World/KZWorld.h"

namespace {

// Stands for "no distance": a location that cannot be resolved reports infinity, so a test such as
// distance < reach fails without a separate error check.
constexpr float kCharacterHostilityInfinity = __builtin_huge_valf();
// Leader chains are short; the bound only guards against a cycle.
constexpr int32_t kMaxChainDepth = 64;

// Null for null and for an entity of another class, so callers can hand in an unchecked pointer
// and test the result once.
TCharacterE* CharacterHostilityAsCharacter(TEObject* object) {
  return object && object->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(object) : nullptr;
}

// Expects a unit quaternion. A quarter turn about Y, q = (0, 0.7071, 0, 0.7071), takes (0, 0, 1)
// to (1, 0, 0): tx is 1.4142, x becomes 0.7071 * 1.4142 = 1 and z becomes 1 - 1 = 0.
TEVector3 Rotate(const TEQuaternion& q, const TEVector3& v) {
  // v + 2w (q x v) + 2 q x (q x v)
  const float tx = 2.0f * (q.y * v.z - q.z * v.y);
  const float ty = 2.0f * (q.z * v.x - q.x * v.z);
  const float tz = 2.0f * (q.x * v.y - q.y * v.x);
  return {v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
          v.z + q.w * tz + (q.x * ty - q.y * tx)};
}

// Zero and negative channels do not count as damage; one positive channel is enough.
bool CarriesDamage(const TDamageValues& damage) {
  for (float channel : damage.channels)
    if (channel > 0.0f) return true;
  return false;
}

}  // namespace

// Climbs the leader links and returns the last character reached. Without a leader that is the
// character itself, so the result is never null; in a cycle it is whichever character the walk
// stands on after 64 steps.
TCharacterE* TCharacterE::GetTopParent() {
  // `leader` holds a character or nothing: the walk reads it without a class
  // test per link.
  TCharacterE* top = this;
  for (int32_t depth = 0; depth < kMaxChainDepth && top->leader; ++depth)
    top = static_cast<TCharacterE*>(top->leader.Get());
  return top;
}

namespace {

// The side of a root character's group (group and side hold only those
// classes).
TSideE* RootSide(const TCharacterE* root) {
  // Null when the root has no group or the group has no side. GetHostility treats that as hostile,
  // while CanBeTargetedBy drops the relation test for an asker without a side.
  auto* owningGroup = static_cast<TGroupE*>(root->group.Get());
  return owningGroup ? static_cast<TSideE*>(owningGroup->side.Get()) : nullptr;
}

}  // namespace

// The side is read from the top leader's group; a follower's own group has no say.
TSideE* TCharacterE::GetSide() { return RootSide(GetTopParent()); }

// Decides in order: the root's current target, a missing side, the side relation, then the hostile
// sides held by single characters. The answer is directional, since target and relation are read
// from the asking side, so A's view of B can differ from B's view of A. Null and entities that are
// not characters have no side and come out hostile.
uint8_t TCharacterE::GetHostility(TKZEntity* other) {
  TCharacterE* root = GetTopParent();
  // The target is the root's, so a follower regards its leader's target as hostile even when both
  // belong to the same side.
  if (other && root->currentTarget.Get() == other) return kHostile;
  TSideE* mine = RootSide(root);
  if (!mine) return kHostile;
  TCharacterE* otherCharacter = CharacterHostilityAsCharacter(other);
  TSideE* theirs = otherCharacter ? RootSide(otherCharacter->GetTopParent()) : nullptr;
  if (!theirs) return kHostile;
  // Two characters of one side skip the relation table. Between sides, a neutral or hostile
  // relation is final; a friendly one still has to pass the two checks below.
  if (mine != theirs) {
    const uint8_t relation = mine->relations.GetRelation(theirs->id);
    if (relation != kFriendly) return relation;
  }
  if (root->IsHostileSide(theirs->id)) return kHostile;
  // The other character is not null here, because a side was found through it.
  if (otherCharacter->IsHostileSide(mine->id)) return kHostile;
  return kFriendly;
}

// The target's half of the test that CanTarget and CollectTargetableCharacters start. State that
// rules the character out comes first, then full resistance, then the asker's relation to it.
bool TCharacterE::CanBeTargetedBy(const DamageQuery* query) {
  if (!query) return false;
  if (query->asker == this || (flags & kFlagPaused)) return false;
  if (IsDead() || (stateFlags & kStateNotTargetable)) return false;
  // A query without damage has nothing to resist.
  if (!query->ignoreImmunity && CarriesDamage(query->damage)) {
    // Compares with the resource's resists, not with the tracker's resists that
    // UpdateLifeAndDefenses recomputes, so worn items and bonus effects do not change this answer.
    const TCharacterR* own = GetCharacterResource();
    if (own && query->damage.IsFullyResistedBy(own->lifeValues.resists)) return false;
  }
  TCharacterE* asker = CharacterHostilityAsCharacter(query->asker);
  // The relation matters only for an asker that is a character, has a side and is not asking about
  // its attack target. Any other query that got this far is accepted.
  if (asker && !query->isAttackTarget && query->askerSide) {
    // Asks for the asker's view of this character, not the reverse; GetHostility can answer
    // differently in the two directions.
    switch (asker->GetHostility(this)) {
      case kNeutral:
        return query->neutralAllowed != 0;
      case kFriendly:
        return query->friendlyAllowed != 0;
      case kHostile:
        return query->hostileAllowed != 0;
      default:
        return false;
    }
  }
  return true;
}

// Fills in who asks and leaves the damage and the allowed relations at the defaults of
// DamageQuery; the target itself decides.
bool TCharacterE::CanTarget(TLocalEntity* target, bool ignoreImmunity) {
  if (!target) return false;
  DamageQuery query;
  query.asker = this;
  query.askerSide = GetSide();
  // Marking the current target makes CanBeTargetedBy skip the relation test, so a friendly
  // character that was made the target stays targetable. This is the character's own target, not
  // its root's.
  query.isAttackTarget = currentTarget.Get() == target ? 1 : 0;
  query.ignoreImmunity = ignoreImmunity ? 1 : 0;
  return target->CanBeTargetedBy(&query);
}

// Adds matches to the list and returns 0 in every case, also for a null character, world or list,
// so the result shows in the list alone. World, side and asker come from `character`. flags[0]
// allows friendly characters and flags[1] ignores immunity; null flags mean neither.
int32_t TCharacterE::CollectTargetableCharacters(const TEVector3& centre, TCharacterE* character, float radius,
                                                 TKZEntityList* list, const uint8_t flags[2]) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!world || !list) return 0;
  struct Walk {
    TCharacterE* asker;
    TKZEntityList* list;
    DamageQuery query;
  } walk{character, list, {}};
  walk.query.asker = character;
  walk.query.askerSide = character->GetSide();
  walk.query.ignoreImmunity = flags ? flags[1] : 0;
  walk.query.friendlyAllowed = flags ? flags[0] : 0;
  TKZEOctreeHandler handler;
  handler.user = &walk;
  handler.callback = [](TKZLocalEntity* entity, void* user, bool*) {
    auto* state = static_cast<Walk*>(user);
    if (entity == state->asker) return;
    // Frozen and attached characters are left out. A local entity that is not a character goes
    // straight to its own targeting test, so the list can hold more than characters.
    if (entity->IsKindOf(TCharacterE::kClassId)) {
      auto* candidate = static_cast<TCharacterE*>(entity);
      if (candidate->freezeCount != 0 || (candidate->stateFlags & kStateAttached)) return;
    } else if (!entity->IsKindOf(TLocalEntity::kClassId)) {
      return;
    }
    if (static_cast<TLocalEntity*>(entity)->CanBeTargetedBy(&state->query)) state->list->Add(entity);
  };
  // A negative radius is searched as zero.
  world->GetEntityManager().GetEntityOctree().VisitSphere(TRESphere{centre, radius > 0.0f ? radius : 0.0f},
                                                          handler);
  return 0;
}

// The answer is cached until hostileNearbyRecheckTime. An unchanged answer is tested again after
// 1000000 units of localTime, a changed one after 3000000: a hostile first found at 10000000 keeps
// the answer true until at least 13000000, even if it leaves at once.
bool TCharacterE::IsHostileNearby() {
  // While frozen, the character keeps its last answer and does no search.
  if (freezeCount >= 1) return hostileNearby != 0;
  if (localTime < hostileNearbyRecheckTime) return hostileNearby != 0;
  uint8_t found = 0;
  // Both loops stop at the first hostile partner, so the second list is searched only when the
  // first holds none.
  for (int32_t i = 0; i < interactionPartners.GetCount() && !found; ++i) {
    TCharacterE* partner = CharacterHostilityAsCharacter(interactionPartners.GetEntity(i));
    if (partner && GetHostility(partner) == kHostile) found = 1;
  }
  // The perception list the interaction manager keeps.
  for (size_t i = 0; i < interactionManager.partners.size() && !found; ++i) {
    TCharacterE* partner = CharacterHostilityAsCharacter(interactionManager.partners[i].entity.As<TKZEntity>());
    if (partner && GetHostility(partner) == kHostile) found = 1;
  }
  // Only a changed answer is written back, and it gets the longer hold, which keeps the result
  // from flickering when a partner comes and goes.
  if (found == hostileNearby) {
    hostileNearbyRecheckTime = localTime + 1000000;
  } else {
    hostileNearby = found;
    hostileNearbyRecheckTime = localTime + 3000000;
  }
  return hostileNearby != 0;
}

// Duplicates are not filtered: a callback added twice is called twice per event. A null callback
// is ignored, so the broadcast loop can call without a test.
void TCharacterE::AddInteractionListener(TCCharacterEventCallback callback, void* user) {
  if (callback) collider.listeners.push_back({callback, user});
}

// The active behaviour hears the event before the listeners, which follow in the order they were
// added. The result is 0 whatever they do.
int32_t TCharacterE::BroadcastCharacterEvent(const TCCharacterEvent& event) {
  // Holds a reference for the whole broadcast, so a handler that drops the last outside reference
  // does not destroy the character while the loop still uses it.
  TERef keep(this);
  if (HasActiveBehavior()) SendBehaviorEvent(event);
  // The waiting movement-controller state and the group's handler come with
  // the behaviour manager and the minion groups.
  // A copy: a listener may add listeners.
  const std::vector<TCCollider::Listener> listeners = collider.listeners;
  // Because the loop runs over the copy, a listener added during the event is first called at the
  // next one, and one removed during it is still called this time.
  for (const TCCollider::Listener& listener : listeners) listener.callback(this, event, listener.user);
  return 0;
}

// Sets just the event's id; its other fields keep their defaults. A null character is ignored.
void RaiseCharacterEventKind(TCharacterE* character, int32_t kind) {
  if (!character) return;
  TCCharacterEvent event;
  event.id = kind;
  character->BroadcastCharacterEvent(event);
}

float TCharacterE::GetWeaponRange() {
  const TCharacterR* own = GetCharacterResource();
  // The weapon item's range joins with the items.
  return (own ? own->defaultWeaponRange : 0.0f) * GetScale();
}

// Both parts grow with the scale: strike range 1.5 and weapon range 2 at scale 2 give 3 + 4 = 7.
float TCharacterE::GetStrikeReach() {
  const TCharacterR* own = GetCharacterResource();
  return (own ? own->strikeRange : 0.0f) * GetScale() + GetWeaponRange();
}

// Range and extra follow the scale when the record is marked scaled; `added` never does. With
// range 2, extra 1, added 0.5 and scale 2, a scaled record gives 4 + 2 + 0.5 = 6.5 and an unscaled
// one 3.5. A null record means touch range.
float TCharacterE::GetRangeReach(const TCRangeRecord* range) {
  if (!range) return GetTouchRange();
  float r = range->range;
  // A negative range stands for touch range, which is not multiplied by the scale here even in a
  // scaled record.
  if (r < 0.0f)
    r = GetTouchRange();
  else if (range->scaled)
    r *= GetScale();
  // A negative extra means there is none; it must not shorten the reach.
  if (range->extra >= 0.0f) return r + range->extra * (range->scaled ? GetScale() : 1.0f) + range->added;
  return r + range->added;
}

int32_t TCharacterE::DistanceToLocation(const TMoveTarget& location, float* out) {
  TEVector3 point;
  float distance = kCharacterHostilityInfinity;
  const int32_t result = GetMoveTargetClosestPoint(worldTransform.position, location, &point, &distance);
  // On failure the caller gets infinity, not whatever the call left in distance.
  if (out) *out = result < 0 ? kCharacterHostilityInfinity : distance;
  return result < 0 ? -1 : 0;
}

int32_t TCharacterE::NearestPointOfLocation(const TMoveTarget& location, TEVector3* out) {
  TEVector3 point = {kCharacterHostilityInfinity, kCharacterHostilityInfinity, kCharacterHostilityInfinity};
  float distance = kCharacterHostilityInfinity;
  const int32_t result = GetMoveTargetClosestPoint(worldTransform.position, location, &point, &distance);
  if (out) *out = result < 0 ? TEVector3{kCharacterHostilityInfinity, kCharacterHostilityInfinity, kCharacterHostilityInfinity} : point;
  return result < 0 ? -1 : 0;
}

// Sets the home on first use: if none is set, the place where the character stands at that call
// becomes its home and stays so for later calls. The call can therefore change state.
const TMoveTarget& TCharacterE::GetHomePosition() {
  if (!IsMoveTargetSet(homeLocation)) SetMoveTargetPosition(layerTransform.position, GetNode(), &homeLocation);
  return homeLocation;
}

// In home mode 1 this is the home, wherever the character is now; if the home cannot be resolved
// it falls back to the current position.
TEVector3 TCharacterE::GetStandingPosition() {
  if (homeMode == 1) {
    TKZMoveDestination home;
    InitMoveDestination(&home);
    if (ResolveMoveTarget(&home, homeLocation, GetEntityWorld()) >= 0) return home.worldPosition;
  }
  return worldTransform.position;
}

// Turns about Y so that +z points along (x, z). For (1, 0) atan2 gives a quarter turn, half of it
// is 45 degrees and the rotation is (0, 0.7071, 0, 0.7071). The length of (x, z) does not matter.
void TCharacterE::SetFacingDirection(float x, float z) {
  if (x == motion.facingX && z == motion.facingZ) return;
  const float half = 0.5f * std::atan2(x, z);
  TKZTransform turned = layerTransform;
  turned.rotation = {0.0f, std::sin(half), 0.0f, std::cos(half)};
  SetLayerTransform(turned);
  // Must follow SetLayerTransform: it derives the facing from the rotation now stored in
  // layerTransform, and the early return above compares with that facing.
  UpdateFacingFromRotation(layerTransform.rotation, this);
}

// An unresolved location leaves the distance infinite and so out of range. The limit itself is
// outside the range, and a negative extra counts as zero.
bool TCharacterE::IsInStrikeRange(const TMoveTarget& location, float* outDistance, float extra) {
  float distance = kCharacterHostilityInfinity;
  DistanceToLocation(location, &distance);
  if (outDistance) *outDistance = distance;
  return distance < GetStrikeReach() + (extra > 0.0f ? extra : 0.0f);
}

// Writes a unit vector, or returns -1 and leaves `out` untouched.
int32_t TCharacterE::DirectionToLocation(const TMoveTarget& location, TEVector3* out) {
  if (!out) return -1;
  const TEVector3& position = worldTransform.position;
  TEVector3 point;
  float distance = 0.0f;
  TEVector3 direction;
  // A failed lookup is handled like distance zero, so the location's own coordinates or the
  // current facing supply the direction.
  if (GetMoveTargetClosestPoint(position, location, &point, &distance) < 0) distance = 0.0f;
  if (distance > 0.0f) {
    direction = {point.x - position.x, point.y - position.y, point.z - position.z};
  } else if (distance < 0.0f) {
    // A negative distance means the position is inside the target, where the nearest surface point
    // lies outwards. Reversing the difference keeps the direction pointing into the target.
    direction = {position.x - point.x, position.y - point.y, position.z - point.z};
  } else if (location.x != kMoveTargetUnset) {
    // At distance zero the nearest point gives no direction, so the location's own coordinates are
    // used.
    direction = {location.x - position.x, location.y - position.y, location.z - position.z};
  } else {
    direction = motion.worldFacing;
  }
  NormalizeVector3(&direction);
  const float lengthSquared = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
  // Rejects a vector that has no unit length after normalising; written as a negated comparison so
  // that NaN fails too.
  if (!(std::fabs(lengthSquared - 1.0f) < 0.001f)) return -1;
  *out = direction;
  return 0;
}

// Treats the collider as an upright capsule. With base (0, 0, 0), radius 0.5 and height 2 the axis
// runs from y 0.5 to 1.5; for point (3, 1, 0) the closest point is (0.5, 1, 0) at distance 2.5.
// Colliders of another mode give -1 and infinity.
int32_t TCharacterE::GetClosestPoint(const TEVector3& point, TEVector3* out, float* distance) {
  const TCharacterR* own = GetCharacterResource();
  if (!own || own->colliderSettings.mode != 0) {
    if (out) *out = {kCharacterHostilityInfinity, kCharacterHostilityInfinity, kCharacterHostilityInfinity};
    if (distance) *distance = kCharacterHostilityInfinity;
    return -1;
  }
  const float s = GetScale();
  const float radius = own->colliderSettings.radius * s;
  const float height = own->colliderSettings.height * s;
  const TEVector3& base = worldTransform.position;
  const float low = base.y + radius;
  // A capsule lower than twice its radius shrinks to a sphere around `low`. std::clamp also
  // requires that low does not exceed high.
  const float high = std::max(low, base.y + height - radius);
  const TEVector3 axis = {base.x, std::clamp(point.y, low, high), base.z};
  TEVector3 away = {point.x - axis.x, point.y - axis.y, point.z - axis.z};
  const float length = NormalizeVector3(&away);
  if (out) *out = {axis.x + away.x * radius, axis.y + away.y * radius, axis.z + away.z * radius};
  // Negative when the point is inside the capsule.
  if (distance) *distance = length - radius;
  return 0;
}

int32_t TCharacterE::GetBonePosition(int32_t slot, TEVector3* out) {
  const TEMatrix4x4* matrix = mixer.GetBoneMatrix(slot);
  if (!matrix || !out) return -1;
  const float boneScale = GetScale();
  // The bone's offset is in the matrix's fourth row. It is scaled and turned before the
  // character's position is added; adding the position first would scale and turn that as well.
  const TEVector3 local = {matrix->m[3][0] * boneScale, matrix->m[3][1] * boneScale, matrix->m[3][2] * boneScale};
  const TKZTransform& transform = worldTransform;
  const TEVector3 turned = Rotate(transform.rotation, local);
  *out = {turned.x + transform.position.x, turned.y + transform.position.y, turned.z + transform.position.z};
  return 0;
}

// Measures from the bone in slot 20. If that bone has no matrix, GetBonePosition leaves `from`
// alone and the character's position is used.
float TCharacterE::DistanceTo(const TEVector3& point) {
  constexpr int32_t kRootSlot = 20;
  TEVector3 from = worldTransform.position;
  // A table without the root slot measures to the character's position.
  if (mixer.boneTable.GetCount() > kRootSlot) GetBonePosition(kRootSlot, &from);
  const float distance = Distance3(point, from);
  return distance > 0.0f ? distance : 0.0f;
}

// The group is simply the id of the side; `out` stays unchanged when there is no side.
bool TCharacterE::GetLockoutSideGroup(int32_t* out) {
  TSideE* side = GetSide();
  if (!side) return false;
  if (out) *out = side->id;
  return true;
}
