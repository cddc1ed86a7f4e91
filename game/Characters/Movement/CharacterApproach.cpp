// The character as a place others head for: the approach nodes around its
// footprint, the approach targets and reach test for a location, its
// surround ring, and its bounding sphere.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Core/CharacterFootprint.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REModelResource.h"

namespace {

// Works out where others can stand to reach a character, how many fit around it, and how large its
// bounding sphere is. BuildApproachTargets and PlanMoveToReach run on the character that moves:
// each fills a TApproachRequest naming itself as asker and calls CollectApproachNodes on the
// entity being approached, which appends targets to the caller's list. HasPathTo builds such a
// list in a local search record and hands it to the move finder. Collecting relies on the
// approached character's current node and world transform, since its footprint cells are computed
// from them on every call.
constexpr float kDefaultSlotSpacing = 0.7f;
constexpr float kEmptyBoundsRadius = 0.1f;

// Limits the magnitude but keeps the sign, so a negative modifier can still take rings away.
int32_t BoundRings(int32_t rings) { return std::clamp(rings, -TCFootprint::kRingLimit, TCFootprint::kRingLimit); }

// "Surround Slot Spacing" of the minion settings. Without the system pack,
// and for a stored spacing that is not above 0 (it divides), the default.
float SurroundSlotSpacing(const TCharacterR* resource) {
  TELibrary* library = resource ? resource->GetLibrary() : nullptr;
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  const float spacing = pack ? pack->GetMinionSettings().surroundSlotSpacing : kDefaultSlotSpacing;
  // The finite test matters for infinity, which passes the > 0 test and would bring the computed
  // slot count down to 0.
  return std::isfinite(spacing) && spacing > 0.0f ? spacing : kDefaultSlotSpacing;
}

// The collider's sphere in the world: the capsule (mode 0) or the collider
// model's sphere placed by the transform (mode 1); false for mode 2 or
// without a model.
bool ColliderSphere(const TCColliderR& collider, const TKZTransform& transform, float scale, TRESphere* out) {
  if (collider.mode == 0) {
    // The half axis plus the radius reaches the capsule's tips: a half axis of length 0.5 with
    // radius 0.3 gives a sphere of radius 0.8.
    const Capsule capsule = GetColliderCapsule(collider, &transform, scale);
    *out = {capsule.centre, Vector3Length(capsule.halfAxis) + capsule.radius};
    return true;
  }
  if (collider.mode != 1) return false;
  TEResource* target = const_cast<TREModelLink&>(collider.model).GetResource();
  if (!target || !target->IsKindOf(TREModelResource::kClassId)) return false;
  static_cast<TREModelResource*>(target)->GetBoundingSphereRecord(out);
  TEMatrix4x4 world;
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &world);
  SphereTransform(out, &world);
  return true;
}

// The first part replaces the sphere instead of merging with it, so the placeholder the caller
// starts from never widens the result.
void Enclose(TRESphere* sphere, bool* any, const TRESphere& other) {
  if (*any) {
    SphereEnclose(sphere, other);
  } else {
    *sphere = other;
    *any = true;
  }
}

}  // namespace

// Gives 0 when no behavior is running or it has no resource. The value is returned unbounded;
// CollectApproachNodes clamps it.
int32_t TCharacterE::GetBehaviorFootprintAddition(bool enemies) const {
  const TCBehavior* running = behaviorManager.GetRunning();
  const TCBehaviorResource* resource = running ? running->resource : nullptr;
  if (!resource) return 0;
  return enemies ? resource->footprintModEnemy : resource->footprintModFriendly;
}

// Appends to the list and leaves earlier entries alone. Returns 0 only if at least one target was
// added, otherwise -1, so callers can share one list across calls.
int32_t TCharacterE::CollectApproachNodes(const TApproachRequest& request, TKZMoveTargetList* out) {
  TKZWorld* world = GetEntityWorld();
  const TCharacterR* own = GetCharacterResource();
  if (!world || !out || !own) return -1;
  int32_t extra = 0;
  if (request.asker && request.asker->IsKindOf(TCharacterE::kClassId)) {
    // The relation is asked of the approached character, about the asker. An asker that is no
    // character, or is neither hostile nor friendly, gets no extra rings.
    const int32_t relation = GetHostility(static_cast<TCharacterE*>(request.asker));
    if (relation == kHostile) {
      extra = BoundRings(own->footprint.enemyModifier);
      const int32_t addition = GetBehaviorFootprintAddition(true);
      // For a hostile asker a negative addition from the running behavior is ignored; the friendly
      // branch adds its value with either sign.
      if (addition >= 0) extra += BoundRings(addition);
    } else if (relation == kFriendly) {
      extra = BoundRings(own->footprint.friendlyModifier) + BoundRings(GetBehaviorFootprintAddition(false));
    }
  }
  // Within the limits, a request of 1 step with an enemy modifier of 1 and no behavior addition
  // gives 1 + 1 + 1 = 3 rings. Negative modifiers can bring the sum to 0 or below.
  const int32_t rings = std::clamp(request.steps, 0, kMaxMoveNodeRadius) + extra + 1;
  TKZMoveSystem* system = world->GetNodeManagerObject().GetMoveSystem();
  TKZMoveNodeList covered;
  footprint.ComputeCells(GetNode(), GetWorldTransform(), &covered);
  TKZNodeList nodes;
  if (covered.GetCount() > 0 && system) {
    std::vector<TKZCellRef> cells;
    for (int32_t i = 0; i < covered.GetCount(); ++i) cells.push_back(covered.cells[i]);
    // Starts as the footprint's own cells, which remain the result when the ring count is not
    // positive and no expansion runs.
    std::vector<TKZCellRef> within = cells;
    if (rings > 0) system->ExpandCells(cells, rings, &within);
    for (const TKZCellRef& cell : within) {
      const TKZNode node = TKZMoveSystem::NodeOfCell(cell);
      // Different cells may yield the same node; the lookup keeps each node in the list once.
      if (nodes.Find(node) < 0) nodes.Add(node);
    }
  } else if (nodeLayer != -1) {
    // Without footprint cells or a move system, the character's own node is the single candidate,
    // provided it has a layer.
    nodes.Add(GetNode());
  }
  const int32_t first = out->GetCount();
  AddNodesAsTargets(out, &world->GetNodeManagerObject(), nodes);
  // Starts at the first new entry so that targets already in the caller's list keep their weights.
  for (int32_t i = first; i < out->GetCount(); ++i) out->points[i].weight = request.weight;
  return out->GetCount() > first ? 0 : -1;
}

// Here this character is the mover and the location's entity is the one approached. The search is
// configured before the entity is checked, so that has happened even when the result is -1.
int32_t TCharacterE::BuildApproachTargets(const TMoveTarget& location, TKZMoveSearchRecord* search,
                                          bool recordStart) {
  ConfigureMoveTargetList(search, this);
  auto* entity = location.entity.As<TLocalEntity>();
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId) || !entity->IsActive()) return -1;
  TApproachRequest request;
  request.asker = this;
  request.goal = {location.x, location.y, location.z};
  request.steps = GetMoveNodeRadius();
  request.weight = 1.0f;
  const int32_t first = search->targets.GetCount();
  const int32_t result = entity->CollectApproachNodes(request, &search->targets);
  // The size check guards the index: points[first] exists only if the call above added something.
  if (recordStart && search->targets.GetCount() > first) search->search.heuristic = search->targets.points[first].node;
  return result;
}

// No world, no finder, an inactive entity or an empty target list all count as no path.
bool TCharacterE::HasPathTo(const TMoveTarget& location, int32_t value) {
  TKZWorld* world = GetEntityWorld();
  TKZMoveFinder* finder = world ? world->GetMoveFinder() : nullptr;
  if (!finder) return false;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  if (BuildApproachTargets(location, &search) < 0 || search.targets.GetCount() == 0) return false;
  TKZMoverInfo mover = MakeMoverInfo(this);
  mover.reserved = static_cast<uint32_t>(value);
  return IsAnyTargetReachable(search.search, finder, mover, &search.targets);
}

int32_t TCharacterE::GetApproachInfo(TSurroundSettings* out) {
  const TCharacterR* own = GetCharacterResource();
  if (!out) return -1;
  out->custom = 0;
  const TTaskResource* task = own ? &own->task : nullptr;
  // A negative stored slot count means "compute it"; 0 is taken as a real setting.
  if (task && task->surroundSlots >= 0) {
    out->slots = task->surroundSlots;
  } else {
    const float nodeDiameter = 2.0f * static_cast<float>(GetMoveNodeRadius());
    float diameter = nodeDiameter;
    if (own && own->footprint.mode == 2) diameter = own->footprint.radius != 0.0f ? own->footprint.radius : nodeDiameter;
    // With a node radius of 1 and the default spacing, (2 + 0.5) / 0.7 * 2 pi is about 22.4,
    // truncated to 22 slots. The bound tested below is the largest float under 2^31, so anything
    // smaller converts without overflow.
    const float slots = (diameter + 0.5f) / SurroundSlotSpacing(own) * kTwoPi;
    // Held to the integer range before truncation (huge stored radii).
    out->slots = slots >= 2147483520.0f ? std::numeric_limits<int32_t>::max()
                                        : static_cast<int32_t>(std::max(slots, 0.0f));
  }
  // A negative queue radius, or no resource, falls back to the strike reach plus 1.
  out->radius = task && task->surroundQueueRadius >= 0.0f ? task->surroundQueueRadius : GetStrikeReach() + 1.0f;
  return 0;
}

void TCharacterE::UpdateBoundingSphere() {
  const TKZTransform& transform = GetWorldTransform();
  const float scale = GetScale();
  TRESphere sphere = {transform.position, kEmptyBoundsRadius};
  bool any = false;
  const TCharacterR* own = GetCharacterResource();
  TRESphere part;
  // While the entering flag is set the colliders are left out; the model and the shield still
  // count.
  if (own && !(flags & kFlagEntering)) {
    if (ColliderSphere(own->colliderSettings, transform, scale, &part)) Enclose(&sphere, &any, part);
    // The spheres on bones, where the pose has put them.
    if (collider.GetBoundingSphere(&part, 1, false)) Enclose(&sphere, &any, part);
  }
  if (TREModelResource* model = GetModelResource()) {
    model->GetBoundingSphereRecord(&part);
    part.centre = {transform.position.x + part.centre.x * scale, transform.position.y + part.centre.y * scale,
                   transform.position.z + part.centre.z * scale};
    part.radius *= scale;
    Enclose(&sphere, &any, part);
  }
  if (!any) sphere = {transform.position, kEmptyBoundsRadius};
  TRESphere shield;
  // Merged last, after the fallback sphere is settled, so a shield counts even when no other part
  // exists. The shield's own sphere is also kept apart, and cleared together with its flag when
  // there is none.
  if (GetShieldSphere(&shield)) {
    shieldBoundingSphere = shield;
    shieldBoundingSphereHit = 1;
    SphereEnclose(&sphere, shieldBoundingSphere);
  } else {
    shieldBoundingSphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
    shieldBoundingSphereHit = 0;
  }
  // Records the scale this sphere was built with.
  boundingScale = scale;
  SetBoundingSphere(sphere);
}

// Makes the same request as BuildApproachTargets, but for a bare list without a search to
// configure. Success is judged by whether the list grew, not by the collector's return value.
int32_t TCharacterE::PlanMoveToReach(TKZEntity* target, TKZMoveTargetList* out) {
  if (!out || !target || !target->IsKindOf(TLocalEntity::kClassId)) return -1;
  auto* entity = static_cast<TLocalEntity*>(target);
  if (!entity->IsActive()) return -1;
  TApproachRequest request;
  request.asker = this;
  request.goal = entity->GetWorldTransform().position;
  request.steps = GetMoveNodeRadius();
  request.weight = 1.0f;
  const int32_t first = out->GetCount();
  entity->CollectApproachNodes(request, out);
  return out->GetCount() > first ? 0 : -1;
}

// Returns true when the placement is settled on return: nothing to leave in state 0, or unsnapped
// at once in states 1 and 3. State 2 returns false because its move to a node is deferred, and
// unlisted states return false with nothing changed.
bool TCharacterE::LeaveAttachedPlacement() {
  switch (snapState) {
    case 0:
      return true;
    case 1:
    case 3:
      SnapToNode(false);
      return true;
    case 2: {
      TKZNode node{0, 0, 0};
      if (TKZWorld* world = GetEntityWorld()) {
        TKZNodeSphereQuery query;
        query.point = worldTransform.position;
        query.radius = 5.0f;
        TKZNode found;
        // The result is copied only on a successful lookup, within 5 units of the current
        // position; otherwise node keeps its initial zeros.
        if (world->GetNodeManagerObject().FindNearestNode(query, &found) >= 0) node = found;
      }
      MoveToNodeDeferred(node);
      SnapToNode(false);
      return false;
    }
    default:
      return false;
  }
}
