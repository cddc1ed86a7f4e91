// Node moves of characters, the ground and nearby-node searches, the
// resurrection spot and the move search set-up for bosses.
#include <cmath>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Core/MovementController.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"

namespace {

// Least world time between two searches by the same character, in the units of GetEntityWorldTime;
// it keeps a character with no free node around it from repeating the whole ring search on every
// call.
constexpr int64_t kResurrectionSearchInterval = 1000000;

// Callers run this last, after the base class has changed the node and kStateActive has been
// updated, so the footprint is refreshed against the new state and not the old one.
void RefreshOwnFootprint(TCharacterE* c) {
  c->footprint.flags |= TCFootprint::kRecompute;
  c->footprint.Refresh();
}

}  // namespace

// The reset comes first so that the budget written here stands. Only a boss with searchSpace 1, 2
// or 3 gets more than 1024: a value of 3 gives 1024 * 8 = 8192. A null character or one without a
// character resource keeps 1024.
void ConfigureMoveTargetList(TKZMoveSearchRecord* search, TCharacterE* character) {
  ResetMoveSearch(search);
  search->search.nodeBudget = 1024;
  const TCharacterR* kind = character ? character->GetCharacterResource() : nullptr;
  if (!kind || !kind->bossProperties.bigBadBoss) return;
  switch (kind->bossProperties.searchSpace) {
    case 1:
      search->search.nodeBudget *= 2;
      break;
    case 2:
      search->search.nodeBudget *= 4;
      break;
    case 3:
      search->search.nodeBudget *= 8;
      break;
    default:
      break;
  }
}

void TCharacterE::SetNode(const TKZNode& node) {
  // Read before the base call, which may overwrite it; the test below needs the layer the
  // character came from.
  const int32_t before = nodeLayer;
  TLocalEntity::SetNode(node);
  // Only a change to another real layer is checked for validity. Moves within one layer, and
  // leaving the nodes with layer -1, return here.
  if (node.layer == -1 || node.layer == before) return;
  TKZWorld* world = GetEntityWorld();
  if (world && !world->GetNodeManagerObject().IsValidNode(node)) RequestNodeCheck();
}

void TCharacterE::MoveToNode(const TKZNode& node) {
  TLocalEntity::MoveToNode(node);
  stateFlags |= kStateActive;
  RefreshOwnFootprint(this);
}

void TCharacterE::LeaveNode() {
  TLocalEntity::LeaveNode();
  stateFlags &= ~kStateActive;
  RefreshOwnFootprint(this);
}

void TCharacterE::MoveToNodeDeferred(const TKZNode& node) {
  TLocalEntity::MoveToNodeDeferred(node);
  stateFlags |= kStateActive;
  RefreshOwnFootprint(this);
}

void TCharacterE::SnapToNode(bool skip) {
  TLocalEntity::SnapToNode(skip);
  stateFlags |= kStateActive;
  RefreshOwnFootprint(this);
}

// Returns true when nothing is pending or the snap was made at once. The ground search of state 2
// returns false even when it finds a node and snaps to it, so false does not mean that the
// character has no node.
bool TCharacterE::CompleteNodeMove() {
  switch (snapState) {
    case 0:
      return true;
    case 1:
    case 3:
      SnapToNode(false);
      return true;
    case 2: {
      TKZNode ground;
      if (FindGroundNodeBelow(&ground) < 0) {
        // Nothing below: the character stays off every node and its fall
        // takes over at the standing-node check.
        snapState = 0;
        RequestNodeCheck();
        return false;
      }
      // The found node goes through the deferred move and is snapped to in the same call, so the
      // ordinary path sets the flags and the footprint.
      MoveToNodeDeferred(ground);
      SnapToNode(false);
      return false;
    }
    default:
      return false;
  }
}

// A null out only asks whether there is ground. Otherwise the node nearest to the hit point is
// returned, which need not lie straight below. A negative result leaves the default node in out.
int32_t TCharacterE::FindGroundNodeBelow(TKZNode* out) {
  if (out) *out = TKZNode();
  TKZWorld* world = GetEntityWorld();
  if (!world) return -1;
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZNodeRayQuery query;
  query.origin = GetWorldTransform().position;
  // The ray starts half a unit above the feet, so ground level with the character is still hit;
  // with a length of 10.5 it reaches 10 below. At height 3 it starts at 3.5, and a hit at distance
  // 2.5 puts the search point at height 1.
  query.origin.y += 0.5f;
  query.direction = {0.0f, -1.0f, 0.0f};
  query.maxLength = 10.5f;
  TKZNodeRayHit hit;
  if (!nodes.RayCastNodes(query, &hit) || !std::isfinite(hit.distance)) return -1;
  if (!out) return 0;
  TKZNodeSphereQuery sphere;
  InitNodeSphereQuery(&sphere);
  sphere.point = {query.origin.x, query.origin.y - hit.distance, query.origin.z};
  sphere.radius = 10.0f;
  TKZNode found;
  const int32_t result = nodes.FindNearestNode(sphere, &found);
  if (result < 0) return result;
  *out = found;
  return 0;
}

// Searches in growing spheres so that a close node is found with a small query: a radius of 8
// tries 2, then 4, then 8. Both outputs are optional; the position stays infinite when no node is
// found.
int32_t TCharacterE::FindNearbyNode(TKZNode* outNode, TEVector3* outPosition, float radius) {
  if (outNode) *outNode = TKZNode();
  if (outPosition) *outPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  TKZWorld* world = GetEntityWorld();
  if (!world) return -1;
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  const float radii[3] = {radius * 0.25f, radius * 0.5f, radius};
  float previous = 0.0f;
  for (const float r : radii) {
    // Skips a radius that does not grow. A zero, negative or NaN radius therefore runs no query at
    // all and ends in -1.
    if (!(r > previous)) continue;
    previous = r;
    TKZNodeSphereQuery query;
    InitNodeSphereQuery(&query);
    query.point = GetWorldTransform().position;
    query.radius = r;
    TKZNode node;
    if (nodes.SearchNearestNode(query, &node) < 0 || node.layer == -1) continue;
    if (outNode) *outNode = node;
    if (outPosition) {
      const int32_t result = nodes.GetNodePosition(node, outPosition);
      if (result < 0) return result;
    }
    return 0;
  }
  return -1;
}

int32_t TCharacterE::FindResurrectionSpot(float radius, TKZNode* out, const TKZNode* start) {
  if (out) *out = TKZNode();
  ResurrectionSpotCache& cache = resurrectionSpot;
  // A stored spot holds only while the character is on the node the search began from; once it has
  // moved, the spot is dropped.
  if (cache.start.layer != -1 && !(cache.start == GetNode())) cache.found = TKZNode();
  if (cache.found.layer != -1) {
    if (out) *out = cache.found;
    return 0;
  }
  TKZWorld* world = GetEntityWorld();
  if (!world) return -1;
  const int64_t now = GetEntityWorldTime();
  // A negative searchTime means that no search has run yet. After a search at time 5000000, calls
  // before 6000000 return -1 unless a stored spot answered them above.
  if (cache.searchTime >= 0 && now - cache.searchTime < kResurrectionSearchInterval) return -1;
  cache.searchTime = now;

  const TKZNode from = start ? *start : GetNode();
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  TEVector3 origin;
  int32_t result = from.layer == -1 ? -1 : nodes.GetNodePosition(from, &origin);
  TKZNode best;
  if (result >= 0) {
    TCFootprintSessionScope session(world, this, origin, radius + 2.0f);
    result = -1;
    // Nodes lie half a unit apart, so a radius of 3 gives 6 rings.
    const int32_t rings = static_cast<int32_t>(std::ceil(2.0f * radius));
    TKZMoveSystem* system = nodes.GetMoveSystem();
    TKZCellRef cell;
    if (rings > 0 && system && system->GetCell(from, &cell)) {
      std::vector<TKZCellRef> reached;
      std::vector<TKZCellRef> ring;
      reached.push_back(cell);
      // The search ends with the first ring that holds a free node. The distance comparison runs
      // within that ring alone, so best is the nearest of its ring.
      for (int32_t k = 0; k < rings && result < 0; ++k) {
        ring.clear();
        system->ExpandCells(reached, 1, &ring);
        if (ring.empty()) break;
        float bestDistance = __builtin_huge_valf();
        for (size_t i = ring.size(); i-- > 0;) {
          const TKZNode n = TKZMoveSystem::NodeOfCell(ring[i]);
          TEVector3 p;
          if (!CanOccupyNode(&nodes, n) || nodes.GetNodePosition(n, &p) < 0) continue;
          const float dx = p.x - origin.x, dy = p.y - origin.y, dz = p.z - origin.z;
          const float d = dx * dx + dy * dy + dz * dz;
          if (d < bestDistance) {
            bestDistance = d;
            best = n;
            result = 0;
          }
        }
        // Occupied cells are added as well, so the search can pass through them to free nodes
        // beyond, and the next expansion starts from everything reached so far.
        reached.insert(reached.end(), ring.begin(), ring.end());
      }
    }
  }
  if (result < 0) {
    cache.found = TKZNode();
    return result;
  }
  cache.found = best;
  cache.start = from;
  if (out) *out = best;
  return 0;
}

// A character without a movement controller counts as idle.
bool TCharacterE::IsMovementIdle() { return !movementController || movementController->stage == kMoveStageIdle; }

void TCharacterE::ResetMovementToIdle() {
  if (movementController) ::ResetMovementToIdle(movementController.get());
}

void TCharacterE::ResetMotion(bool release) { ::ResetMotion(this, release); }

// A final facing still to be turned to keeps the character from being at rest, even when the
// motion mode is none or blocked.
bool TCharacterE::IsMotionAtRest() {
  const TEVector3& facing = motion.finalFacing;
  const bool noFacing = facing.x == 0.0f && facing.y == 0.0f && facing.z == 0.0f;
  return noFacing && (motion.mode == kMotionNone || motion.mode == kMotionBlocked);
}

// Works on the world passed in. The flag kStatePlaceOnValidNode is cleared only after a node has
// been set, so a failed attempt leaves the request standing.
int32_t TCharacterE::PlaceOnValidNode(TKZWorld* world) {
  if (!world) return -1;
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  query.point = worldTransform.position;
  query.radius = 1.0f;
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZNode node;
  if (nodes.SearchNearestNode(query, &node) < 0 || !nodes.IsValidNode(node)) return -1;
  // The nearest node when the character may stand there, else the first
  // within four steps of it.
  TKZNode placed;
  const int32_t found = FindValidPosition(&placed, this, world, node, 4);
  if (found < 0) return found;
  SetNode(placed);
  stateFlags &= ~kStatePlaceOnValidNode;
  return 0;
}
