// A straight ground walk for a minion's follow destination: from the
// player's node toward the follow point in quarter-metre steps over the
// node grid, as far as the minion may stand; asked to, it also keeps out of
// the other characters' footprints.
#include <cmath>
#include <optional>

#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/Locomotion.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr float kStep = 0.25f;
// A step's node lies this near the line and at most this far above the
// last one.
constexpr float kOffLine = 0.5f;
constexpr float kClimb = 0.4f;
constexpr float kLongestWalk = 64.0f;

// The mover's masks and size decide, as where it may stand.
bool Walkable(TCharacterE* mover, const TKZNodeManager* nodes, const TKZNode& node) {
  TKZMoveSystem* system = nodes->GetMoveSystem();
  TKZCellRef cell;
  if (!system || !system->GetCell(node, &cell)) return false;
  const TCNodeMasks masks = mover->GetNodeMasks();
  return system->CellFitsCreatureSize(cell, mover->GetMoveNodeRadius(), masks.exclude, masks.include);
}

float SquaredTo(const TKZNodeManager* nodes, const TKZNode& node, const TEVector3& probe) {
  TEVector3 p;
  if (nodes->GetNodePosition(node, &p) < 0) return INFINITY;
  const float dx = p.x - probe.x, dy = p.y - probe.y, dz = p.z - probe.z;
  return dx * dx + dy * dy + dz * dz;
}

// The nearest node found, or on a tie the node on its layer whose square
// holds the probe.
TKZNode NodeHoldingProbe(const TKZNodeManager* nodes, const TEVector3& probe, const TKZNode& nearest) {
  TKZNode holding;
  if (!nodes->WorldToNode(&holding, probe, nearest.layer) || holding == nearest) return nearest;
  TKZMoveSystem* system = nodes->GetMoveSystem();
  TKZCellRef cell;
  if (!system || !system->GetCell(holding, &cell)) return nearest;
  return SquaredTo(nodes, holding, probe) <= SquaredTo(nodes, nearest, probe) ? holding : nearest;
}

int32_t WalkStraight(TCharacterE* mover, const TKZNode& fromNode, const TEVector3& from, const TEVector3& to,
                     bool useFootprints, TKZNode* outNode, TEVector3* outPoint) {
  TKZWorld* world = mover ? mover->GetEntityWorld() : nullptr;
  if (!world || !outNode || !outPoint) return -1;
  const TKZNodeManager* nodes = &world->GetNodeManagerObject();
  const float dx = to.x - from.x, dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (!std::isfinite(length) || length > kLongestWalk) return -1;
  // The footprints the mover meets mark the cells while the walk runs: a
  // session over the whole line, widened by the mover's own rings.
  std::optional<TCFootprintSessionScope> footprints;
  if (useFootprints) {
    const TEVector3 middle = {from.x + 0.5f * dx, from.y, from.z + 0.5f * dz};
    footprints.emplace(world, mover, middle,
                       0.5f * length + static_cast<float>(mover->GetMoveNodeRadius() + 2) * kFootprintRingRadius);
  }
  TKZNode reached = fromNode;
  TEVector3 point = from;
  const int32_t steps = static_cast<int32_t>(std::ceil(length / kStep));
  for (int32_t i = 1; i <= steps; ++i) {
    const float t = std::fmin(1.0f, static_cast<float>(i) * kStep / length);
    const TEVector3 probe = {from.x + dx * t, point.y + kClimb, from.z + dz * t};
    TKZSnappedPoint snapped;
    if (SnapPointToNode(probe, nodes, nullptr, &snapped) < 0) break;
    // A probe on a square's edge or corner is as near to two or four nodes;
    // the one whose square holds it is the node a minion standing there has,
    // so a slot's node is the one its arrival reports.
    snapped.node = NodeHoldingProbe(nodes, probe, snapped.node);
    const float ox = snapped.point.x - probe.x, oz = snapped.point.z - probe.z;
    if (ox * ox + oz * oz > kOffLine * kOffLine) break;
    if (!(snapped.node == reached) && !Walkable(mover, nodes, snapped.node)) break;
    TEVector3 ground;
    if (nodes->GetNodeLocalPosition(snapped.node, &ground) < 0) break;
    reached = snapped.node;
    point = {probe.x, ground.y, probe.z};
  }
  *outNode = reached;
  *outPoint = point;
  return 0;
}

}  // namespace

void InstallMinionGroundWalk() { SetMinionGroundWalk(&WalkStraight); }
