// The path planners over the walk grid.
#include "game/Characters/Movement/LocomotionPlanning.h"

#include <cmath>
#include <vector>

#include "base/Object/EObjectList.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/Locomotion.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSearch.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr float kLocomotionPlanningInf = __builtin_huge_valf();

// Null for a null character or one that is in no world, so planners can test both with one check.
const TKZNodeManager* LocomotionPlanningNodesOf(TCharacterE* c) {
  TKZWorld* world = c ? c->GetEntityWorld() : nullptr;
  return world ? &world->GetNodeManagerObject() : nullptr;
}

// A world point in the frame of the character's layer (unconverted when the
// plane is missing).
TEVector3 ToLayer(const TKZNodeManager* nodes, int32_t layer, const TEVector3& point) {
  TEVector3 out = point;
  if (layer >= TKZNodeManager::kFirstWalkPlaneLayer && nodes && nodes->PlaneWorldToLocal(layer, &out, point) < 0)
    out = point;
  return out;
}

// The point by value and off the walk planes returned as it came: a walk's
// end assembled field by field is not read back from memory as a whole.
TEVector3 ToWorld(const TKZNodeManager* nodes, int32_t layer, TEVector3 point) {
  if (layer < TKZNodeManager::kFirstWalkPlaneLayer || !nodes) return point;
  TEVector3 out = point;
  if (nodes->PlaneLocalToWorld(layer, &out, point) < 0) out = point;
  return out;
}

// Rotates a world direction into the layer frame: false for a missing plane.
bool DirectionToLayer(const TKZNodeManager* nodes, int32_t layer, const TEVector3& direction, TEVector3* out) {
  *out = direction;
  // Layers below the first walk plane share the world's axes, so the direction goes through
  // unchanged.
  if (layer < TKZNodeManager::kFirstWalkPlaneLayer) return true;
  return nodes && nodes->PlaneRotateToLocal(layer, out, direction) >= 0;
}

// Needs a valid nodes pointer. The result of the look-up is not reported, so callers pass nodes
// that they got from the grid.
TEVector3 LocalNodePosition(const TKZNodeManager* nodes, const TKZNode& node) {
  TEVector3 p = {0.0f, 0.0f, 0.0f};
  nodes->GetNodeLocalPosition(node, &p);
  return p;
}

// Cells are half a unit wide and the cast drops the fraction: x = 3.7 gives 7.4 and so cell 7,
// which covers 3.5 up to 4.0.
TKZNode CellOf(float x, float z, int32_t layer) {
  return TKZNode{static_cast<int32_t>(x * 2.0f), static_cast<int32_t>(z * 2.0f), layer};
}

// The layer is left out on purpose of the comparison, so a walk that has crossed to another layer
// still recognises its end cell, which was computed with the starting layer.
bool SameCell(const TKZNode& a, const TKZNode& b) { return a.x == b.x && a.z == b.z; }

// The move vector of a straight move (y 0), limited to 20 m.
TEVector3 StraightMoveVector(float dx, float dz, float distance) {
  TEVector3 v = {dx * distance, 0.0f, dz * distance};
  const float length = std::sqrt(v.x * v.x + v.z * v.z);
  // Both parts are scaled alike, so the direction is kept. Assuming a unit direction and
  // kMaxMoveVector at 20, a distance of 30 is scaled by 20 / 30.
  if (length > kMaxMoveVector) {
    const float k = kMaxMoveVector / length;
    v.x *= k;
    v.z *= k;
  }
  return v;
}

// Direction (layer frame, unit) and distance of a straight request; false
// for a missing walk plane. Inlined: every walk probe asks it once.
inline __attribute__((always_inline)) bool StraightDirection(const TCStraightMoveRequest& request,
                                                             TCharacterE* c, const TEVector3& from,
                                                             bool useTarget, float* dx, float* dz,
                                                             float* distance) {
  // The source is chosen in order: a target point, a direction already in the layer frame, or a
  // world vector that must be rotated. Infinity marks an unset field. A target offset of (3, 4)
  // gives distance 5 and direction (0.6, 0.8); height plays no part.
  if (useTarget && !std::isinf(request.targetX)) {
    *dx = request.targetX - from.x;
    *dz = request.targetZ - from.z;
    *distance = std::sqrt(*dx * *dx + *dz * *dz);
  } else {
    *distance = request.distance;
    if (!std::isinf(request.directionX)) {
      *dx = request.directionX;
      *dz = request.directionZ;
    } else {
      TEVector3 v;
      if (!DirectionToLayer(LocomotionPlanningNodesOf(c), c->nodeLayer, request.vector, &v)) return false;
      *dx = v.x;
      *dz = v.z;
    }
  }
  const float length = std::sqrt(*dx * *dx + *dz * *dz);
  // A zero vector becomes a zero direction and still returns true, so callers have to deal with a
  // direction of length 0 themselves.
  if (length > 0.0f) {
    *dx /= length;
    *dz /= length;
  } else {
    *dx = *dz = 0.0f;
  }
  return true;
}

// The two extra values hold the facing at the end of the track. Both at zero means that no facing
// is asked for, so a reused track must not keep the old ones.
void ClearTrack(TCMoveTrack* track) {
  track->SetCount(0);
  track->extra[0] = track->extra[1] = 0.0f;
}

}  // namespace

// ---- Path search --------------------------------------------------------------------

int32_t PlanPathMove(TCharacterE* c, const TKZMoveSearchRecord& search, TCMoveTrack* track) {
  // Runs the grid search, turns its nodes into track points in the layer frame, shortens the track
  // to the stop distance and last works out the final facing. Points are appended, so the caller
  // supplies an empty track.
  TKZWorld* world = c ? c->GetEntityWorld() : nullptr;
  TKZMoveFinder* finder = world ? world->GetMoveFinder() : nullptr;
  if (!finder) return -1;
  const TKZNodeManager* nodes = &world->GetNodeManagerObject();
  TKZMoveTargetPoint goal;
  TKZMovePath path;
  int32_t result;
  {
    // The inner block ends the session as soon as the path is known; nothing after it asks about
    // occupancy. Costly marks are requested only when the search gives costly steps a price.
    TCFootprintSessionScope session(world, c, c->GetWorldTransform().position, 20.0f, nullptr, 0, 0,
                                    search.search.costlyStep > 0 ? 1 : 0);
    result = finder->FindPath(MakeMoverInfo(c), search.search, &search.targets, &path, &goal);
    // The path is all the planner takes of the search: the rest of a search
    // that paused once decided is dropped rather than run out before the
    // session's marks go.
    if (finder->moveSystem && finder->moveSystem->HasSearch()) finder->moveSystem->GetSearch().Drop();
  }
  if (result < 0) return result;
  const int32_t layer = c->nodeLayer;
  // Stops before the last path node, because the exact goal point takes its place below. A path of
  // three nodes gives two node positions and then the goal.
  for (int32_t i = 0; i + 1 < path.GetCount(); ++i) {
    const TKZMovePathPoint& item = path.points[i];
    track->AppendPoint(LocalNodePosition(nodes, item.node), item.node, item.intermediate);
  }
  const TEVector3 goalPosition = ToLayer(nodes, layer, TEVector3{goal.x, goal.y, goal.z});
  // An empty path adds no goal point, and the track stays empty although the search succeeded.
  if (path.GetCount() > 0) track->AppendPoint(goalPosition, goal.node, 0);
  if (search.stopDistance > 0.0f && path.GetCount() > 0 && track->Count() > 0) {
    // Without a reference of its own the stop distance is measured from the end of the track. The
    // point is copied, as trimming changes the track it comes from.
    const TEVector3 reference = std::isinf(search.stopReference.x)
                                    ? track->Point(track->Count() - 1).position
                                    : ToLayer(nodes, layer, search.stopReference);
    const TEVector3& first = track->Point(0).position;
    const float fx = first.x - reference.x, fy = first.y - reference.y, fz = first.z - reference.z;
    if (fx * fx + fy * fy + fz * fz < search.stopDistance * search.stopDistance)
      track->SetCount(0);  // already inside the stop distance at the first point
    else
      track->TrimToDistance(reference, search.stopDistance);
  }
  // The place from which the look-at direction is taken: the goal when there is a way to walk,
  // otherwise the character's present position. It must follow the stop-distance step, which can
  // empty the track.
  const TEVector3 base = track->Count() > 0 ? TEVector3{goal.x, goal.y, goal.z} : c->GetWorldTransform().position;
  const bool onGoal = c->GetNode() == goal.node;
  // A facing given by the goal wins over lookAt, but only when the character will walk or already
  // stands on the goal's node. In other cases lookAt is used, if it is set.
  if ((track->Count() > 0 || onGoal) && (goal.extra1 != 0.0f || goal.extra2 != 0.0f)) {
    TEVector3 facing = {goal.extra1, 0.0f, goal.extra2};
    DirectionToLayer(nodes, layer, TEVector3{goal.extra1, 0.0f, goal.extra2}, &facing);
    const float length = std::sqrt(facing.x * facing.x + facing.z * facing.z);
    if (length > 0.0f) {
      track->extra[0] = facing.x / length;
      track->extra[1] = facing.z / length;
    }
  } else if (!std::isinf(search.lookAt.x)) {
    TEVector3 facing = {search.lookAt.x - base.x, 0.0f, search.lookAt.z - base.z};
    DirectionToLayer(nodes, layer, TEVector3{facing.x, 0.0f, facing.z}, &facing);
    const float length = std::sqrt(facing.x * facing.x + facing.z * facing.z);
    // A look-at point almost straight above or below the base has no usable horizontal direction,
    // so the facing is left as it was.
    if (length > 0.0001f) {
      track->extra[0] = facing.x / length;
      track->extra[1] = facing.z / length;
    }
  }
  return result;
}

// ---- Ring spot ------------------------------------------------------------------------

int32_t PlanTrackToPoint(const TCPointTrackRequest& request, TCharacterE* c, TCMoveTrack* track) {
  // Plans to a single point by building a one-target search for PlanPathMove. The point is
  // resolved to a node on the character's own layer, so a character off the nodes fails at once.
  const TKZNodeManager* nodes = LocomotionPlanningNodesOf(c);
  if (!nodes || c->GetNode().layer == -1) return -1;
  TKZNode node;
  if (!nodes->WorldToNode(&node, request.point, c->GetNode().layer)) return -1;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  TKZMoveTargetPoint target;
  SetMoveTargetPointLocation(request.point, node, &target);
  search.targets.Add(target);
  // Cost counts two per unit of distance, matching the half-unit cells: 7.5 becomes 15. A negative
  // distance is raised to 0 first.
  search.search.maximumCost = static_cast<int32_t>(std::fmax(request.searchDistance, 0.0f) * 2.0f);
  // Planned into a local track so that the caller's track is changed only after the route has
  // passed the check on its end. An empty route passes that check and is copied as it is.
  TCMoveTrack route;
  const int32_t result = PlanPathMove(c, search, &route);
  if (result < 0) return result;
  // A route that ends off the point's node did not get there.
  if (route.Count() > 0 && route.Point(route.Count() - 1).node != node) return -1;
  track->CopyFrom(route);
  return result;
}

// Collects all nodes within reach, picks the one in the ring between minimum and maximum that lies
// nearest to an aim point, and builds the path to it. Being reachable is settled first, so the
// choice only has to weigh distance and occupancy.
int32_t PlanRingSpotMove(TCharacterE* c, const TCRingSpotRequest& request, TCMoveTrack* track, TKZNode* spot) {
  TKZWorld* world = c ? c->GetEntityWorld() : nullptr;
  TKZMoveFinder* finder = world ? world->GetMoveFinder() : nullptr;
  if (!finder || !finder->moveSystem) return -1;
  const TKZNodeManager* nodes = &world->GetNodeManagerObject();
  TKZMoveSearchSettings settings;
  settings.heuristic = TKZNode();
  settings.nodeBudget = 1024;
  // Two cost units per unit of distance, so a maximum of 6 allows a cost of 12. The session radius
  // below is capped at 20, but this cost is not.
  settings.maximumCost = static_cast<int32_t>(request.maximum * 2.0f);
  settings.costlyStep = 1;
  settings.primaryGoalLimit = 16;
  settings.primaryGoalPenalty = 4;
  settings.otherGoalLimit = 128;
  settings.otherGoalPenalty = 32;
  settings.costWeight = -0.125f;
  settings.distanceWeight = -0.25f;
  const TEVector3 here = c->GetWorldTransform().position;
  const float radius = std::fmin(request.maximum, 20.0f);
  TKZNodeList reached;
  {
    TCFootprintSessionScope session(world, c, here, radius, nullptr, 0, request.sessionFlag, 1);
    if (finder->FindReachable(MakeMoverInfo(c), settings, &reached) < 0) return -1;
  }
  // The aim lies at the wanted distance along the request's direction, at the character's height.
  // It is only a point to measure from and need not be on a node.
  const TEVector3 aim = {here.x + request.directionX * request.distance, here.y,
                         here.z + request.directionZ * request.distance};
  const float min2 = request.minimum * request.minimum, max2 = request.maximum * request.maximum;
  float best = -kLocomotionPlanningInf;
  TKZNode bestNode;
  bool found = false;
  {
    // A second session is needed for the occupancy tests, because the first has closed with its
    // block. This one always passes 0 where the reach search passed request.sessionFlag, so the
    // two are not interchangeable.
    TCFootprintSessionScope session(world, c, here, radius, nullptr, 0, 0, 1);
    for (int32_t i = 0; i < reached.GetCount(); ++i) {
      TEVector3 p;
      if (nodes->GetNodePosition(reached[i], &p) < 0) continue;
      const float kx = p.x - aim.x, ky = p.y - aim.y, kz = p.z - aim.z;
      const float nx = p.x - here.x, ny = p.y - here.y, nz = p.z - here.z;
      const float k = kx * kx + ky * ky + kz * kz, n = nx * nx + ny * ny + nz * nz;
      // Both limits are strict: a node exactly at the minimum or maximum is out. A minimum of 0
      // still drops a node at distance 0.
      if (!(min2 < n && n < max2)) continue;
      float score = -k;
      // Occupancy is asked only of a node that would otherwise take the lead, which saves most of
      // the tests. The penalty ranks occupied nodes lower without excluding them: one at squared
      // distance 4 scores -1004 and loses to a free one at 50, which scores -50.
      if (score > best && !c->CanOccupyNode(nodes, reached[i])) score -= 1000.0f;
      if (!found || score > best) {
        best = score;
        bestNode = reached[i];
        found = true;
      }
    }
  }
  if (!found) return -1;
  TKZMovePath path;
  // The path is read from what FindReachable left in the move system, so no other search may run
  // on it between the two calls.
  if (BuildPathToNode(finder->moveSystem, bestNode, &path) < 0) return -1;
  // Written only once a path exists; on any failure the caller's node keeps its value.
  if (spot) *spot = bestNode;
  for (int32_t i = 0; i + 1 < path.GetCount(); ++i)
    track->AppendPoint(LocalNodePosition(nodes, path.points[i].node), path.points[i].node,
                       path.points[i].intermediate);
  return 0;
}

// ---- Straight lines ---------------------------------------------------------------------

int32_t PlanStraightMove(const TCStraightMoveRequest& request, TCharacterE* c, TCMoveTrack* track) {
  // Steps from cell to cell along the line until the end cell, a node that does not fit, or the
  // step limit. A walk that is cut short still returns 0 with the points it reached; only a walk
  // without a single point fails.
  TKZWorld* world = c ? c->GetEntityWorld() : nullptr;
  if (!world || c->nodeLayer == -1) return -1;
  const TKZNodeManager* nodes = &world->GetNodeManagerObject();
  TKZNode node = c->GetNode();
  TEVector3 position = c->GetLayerTransform().position;
  float dx, dz, distance;
  if (!StraightDirection(request, c, position, true, &dx, &dz, &distance)) return -1;
  // A request for no distance succeeds with one point at the present place, so that the caller
  // still gets a usable track.
  if (distance <= 0.0f) {
    track->AppendPoint(position, node, 0);
    return 0;
  }
  if (dx == 0.0f && dz == 0.0f) return -1;
  const TEVector3 move = StraightMoveVector(dx, dz, distance);
  const TEVector3 start = c->GetWorldTransform().position;
  // The session is centred halfway along the move, so half the distance plus the character's own
  // rings reaches both ends.
  const float radius = (c->GetMoveNodeRadius() + 1) * kFootprintRingRadius + distance * 0.5f + 0.5f;
  TCFootprintSessionScope session(world, c, TEVector3{start.x + move.x * 0.5f, start.y, start.z + move.z * 0.5f},
                                  radius);
  // Toward a target the end is the target itself, not its rounded
  // reconstruction: a walk that arrives stands exactly on it.
  const bool toTarget = !std::isinf(request.targetX);
  const float endX = toTarget ? request.targetX : position.x + dx * distance;
  const float endZ = toTarget ? request.targetZ : position.z + dz * distance;
  const TKZNode end = CellOf(endX, endZ, node.layer);
  // The end lies in the cell the character already stands in, so no step is taken and occupancy is
  // not asked.
  if (SameCell(node, end)) {
    track->AppendPoint(TEVector3{endX, position.y, endZ}, node, 1);
    return 0;
  }
  // A straight line crosses fewer than three half-unit cell edges per unit of length, so four
  // steps per unit plus 8 leaves room to spare. A distance of 3 allows 20 steps; the limit only
  // ends a walk that misses its end cell.
  const int32_t limit = static_cast<int32_t>(distance * 4.0f) + 8;
  for (int32_t step = 0; step < limit; ++step) {
    if (!StepPlacementAlong(nodes, &node, &position, dx, dz)) break;
    // Tested before the point is appended, so the track holds no node that the character cannot
    // occupy.
    if (!c->CanOccupyNode(nodes, node)) break;
    if (SameCell(node, end)) {
      track->AppendPoint(TEVector3{endX, position.y, endZ}, node, 1);
      break;
    }
    track->AppendPoint(position, node, 1);
  }
  return track->Count() > 0 ? 0 : -1;
}

namespace {

// The heights of a walk's steps, taken where it ends: each step's height is
// its layer's height at the crossing point, or the step before's when none
// is known there (NodeHeightAt with the previous height as the fallback),
// so the last step with a known height gives the walk's. Steps are kept in
// blocks; a full block settles into the height before the next.
class StepHeights {
 public:
  StepHeights(const TKZNodeManager* nodes, float start) : nodes_(nodes), before_(start) {}
  void Add(const TKZNode& node, float x, float z) {
    // When a 17th step arrives, the 16 stored ones are reduced to one height, which becomes the
    // fallback for the new block. The new step is stored straight after, so LastStep is valid from
    // the first Add onwards.
    if (count_ == kBlock) {
      before_ = Last();
      count_ = 0;
    }
    steps_[count_++] = {node.x, node.z, node.layer, x, z};
  }
  // Plain fields: the block is written before it is read, and a probe
  // starts one for every walk.
  struct Step {
    int32_t nodeX, nodeZ, layer;
    float x, z;
  };
  // The last step added; there is one.
  const Step& LastStep() const { return steps_[count_ - 1]; }
  // The height after the last step added (the start's before any).
  float Last() const {
    float h;
    // Goes backwards and stops at the first known height, so usually a single look-up is enough.
    // Only when the whole block knows no height does the earlier one count.
    for (int32_t i = count_; i-- > 0;)
      if (NodeHeightKnown(nodes_, TKZNode{steps_[i].nodeX, steps_[i].nodeZ, steps_[i].layer}, steps_[i].x, steps_[i].z,
                          &h))
        return h;
    return before_;
  }

 private:
  static constexpr int32_t kBlock = 16;
  const TKZNodeManager* nodes_;
  float before_;
  int32_t count_ = 0;
  Step steps_[kBlock];
};

}  // namespace

// Tells how far a straight walk gets. A return of 0 means that at least one step was possible, not
// that the full distance was covered; a caller that needs this compares the position handed out.
// The request's target point is ignored here, only direction and distance count.
int32_t ProbeStraightWalk(const TCStraightWalkStart* start, TCharacterE* c, const TCStraightMoveRequest& request,
                          TKZNode* outNode, TEVector3* outPosition, bool useSession) {
  TKZWorld* world = c ? c->GetEntityWorld() : nullptr;
  if (!world) return -1;
  const TKZNodeManager* nodes = &world->GetNodeManagerObject();
  if (request.distance == 0.0f) {
    if (outPosition) *outPosition = c->GetWorldTransform().position;
    if (outNode) *outNode = c->GetNode();
    return 0;
  }
  TKZNode node = start ? start->node : c->GetNode();
  // A given start is in world coordinates and is converted to the frame of its node's layer; the
  // character's layer transform is already in that frame.
  TEVector3 position = start ? ToLayer(nodes, node.layer, start->position) : c->GetLayerTransform().position;
  float dx, dz, distance;
  // Asked of a copy: the walk's own position keeps its address to itself
  // and stays in registers through the steps.
  const TEVector3 from = position;
  if (!StraightDirection(request, c, from, false, &dx, &dz, &distance)) return -1;
  const TEVector3 move = StraightMoveVector(dx, dz, distance);
  const TEVector3 origin = start ? start->position : c->GetWorldTransform().position;
  // Without a session of its own (a caller's is open) no radius is needed.
  const float radius = useSession ? (c->GetMoveNodeRadius() + 1) * kFootprintRingRadius + distance * 0.5f : 0.0f;
  // With useSession false the null world keeps the scope empty, and the walk sees the marks of
  // whatever session the caller holds open.
  TCFootprintSessionScope session(useSession ? world : nullptr, c,
                                  TEVector3{origin.x + move.x * 0.5f, origin.y, origin.z + move.z * 0.5f}, radius);
  const float endX = position.x + dx * distance, endZ = position.z + dz * distance;
  const TKZNode end = CellOf(endX, endZ, node.layer);
  int32_t steps = 0;
  TKZNode reachedNode = node;
  TEVector3 reached = position;
  // An end within the starting cell counts as one step and is accepted without an occupancy test.
  if (SameCell(node, end)) {
    reached = {endX, position.y, endZ};
    steps = 1;
  } else if (dx != 0.0f || dz != 0.0f) {
    // Only the height where the walk ends is needed: the steps go across
    // and the height is taken once at the end.
    // The walk carries each node's cell to the next step; without a cell
    // for the first node no step is taken.
    StepHeights heights(nodes, position.y);
    const TKZMoveSystem* system = nodes->GetMoveSystem();
    TKZCellRef cell;
    const int32_t limit = system && system->GetCell(node, &cell) ? static_cast<int32_t>(distance * 4.0f) + 8 : 0;
    // Built after the session has opened and before the first step, so radius and masks are looked
    // up once and not in every step.
    const TCOccupancyTest occupancy(c, nodes);
    // The node and point reached are the last step's, taken once at the end:
    // whole copies in every step would read back what the step has just
    // written field by field.
    bool atEnd = false;
    for (int32_t step = 0; step < limit; ++step) {
      // A step that is refused may already have moved node, cell and position. The place reached
      // is therefore taken from heights, which receives accepted steps only.
      if (!StepAcrossFromCell(*system, &node, &cell, &position, dx, dz) || !occupancy.Fits(node, cell)) break;
      heights.Add(node, position.x, position.z);
      ++steps;
      if (SameCell(node, end)) {
        atEnd = true;
        break;
      }
    }
    if (steps > 0) {
      const StepHeights::Step& last = heights.LastStep();
      reachedNode = TKZNode{last.nodeX, last.nodeZ, last.layer};
      // At the end cell the exact end point is used; a walk cut short ends at the point where it
      // crossed into its last cell. The height is filled in on the next line.
      reached = atEnd ? TEVector3{endX, 0.0f, endZ} : TEVector3{last.x, 0.0f, last.z};
      reached.y = heights.Last();
    }
  }
  // Without a step neither output is written, so callers must not read them after -1.
  if (steps > 0) {
    if (outNode) *outNode = reachedNode;
    if (outPosition) *outPosition = ToWorld(nodes, reachedNode.layer, reached);
  }
  return steps > 0 ? 0 : -1;
}

// All or nothing, unlike ProbeStraightWalk: one node that cannot be entered or occupied makes it
// false. The line begins at start, but the distance covered is measured from the character's own
// position.
bool CanWalkStraight(TCharacterE* c, const TEVector3& start, const TKZNode& startNode, const TEVector3& direction,
                     float distance) {
  if (distance <= 0.0f) return true;
  TKZWorld* world = c ? c->GetEntityWorld() : nullptr;
  if (!world || startNode.layer == -1) return false;
  const TKZNodeManager* nodes = &world->GetNodeManagerObject();
  TEVector3 position = ToLayer(nodes, startNode.layer, start);
  const TEVector3 own = ToLayer(nodes, startNode.layer, c->GetWorldTransform().position);
  TEVector3 d;
  DirectionToLayer(nodes, startNode.layer, direction, &d);
  const float length = std::sqrt(d.x * d.x + d.z * d.z);
  // Written as a negated comparison so that a NaN length is refused along with zero, before the
  // division.
  if (!(length > 0.0f)) return false;
  const float dx = d.x / length, dz = d.z / length;
  const TEVector3 move = StraightMoveVector(dx, dz, distance);
  const TEVector3 self = c->GetWorldTransform().position;
  const float radius = (c->GetMoveNodeRadius() + 1) * kFootprintRingRadius + distance * 0.5f;
  TCFootprintSessionScope session(world, c, TEVector3{self.x + move.x * 0.5f, self.y, self.z + move.z * 0.5f}, radius);
  TKZNode node = startNode;
  const float d2 = distance * distance;
  const int32_t limit = static_cast<int32_t>(distance * 4.0f) + 8;
  for (int32_t step = 0; step < limit; ++step) {
    if (!StepPlacementAlong(nodes, &node, &position, dx, dz) || !c->CanOccupyNode(nodes, node)) return false;
    const float rx = position.x - own.x, rz = position.z - own.z;
    // Compared as squares to save a root in every step. The walk succeeds at the first cell
    // crossing that lies at least the distance away, so the whole stretch has been tested by then.
    if (rx * rx + rz * rz >= d2) return true;
  }
  // Running out of steps before the distance is covered counts as blocked.
  return false;
}

// ---- Approach ---------------------------------------------------------------------------

int32_t PlanApproachMove(const TCApproachRequest& request, TCharacterE* c, TCMoveTrack* track) {
  // Opens the session and leaves the planning to PlanGreedyApproach, which opens none and relies
  // on the marks being in place. The radius grows with the step limit, as each step leads one node
  // further out.
  TKZWorld* world = c ? c->GetEntityWorld() : nullptr;
  if (!world) return -1;
  TCFootprintSessionScope session(world, c, c->GetWorldTransform().position,
                                  (request.stepLimit + 1) * kFootprintRingRadius);
  return PlanGreedyApproach(request, c, track);
}

// Follows a grid line toward the target while it is free. When the line is blocked it moves to the
// neighbour nearest to the target and starts a new line from there. At the end the track is cut
// back to the closest node reached, so a detour that led nowhere is not walked.
int32_t PlanGreedyApproach(const TCApproachRequest& request, TCharacterE* c, TCMoveTrack* track) {
  TKZWorld* world = c ? c->GetEntityWorld() : nullptr;
  if (!world) return -1;
  const TKZNodeManager* nodes = &world->GetNodeManagerObject();
  TKZMoveSystem* system = nodes->GetMoveSystem();
  if (!system) return -1;
  ClearTrack(track);
  const int32_t layer = c->nodeLayer;
  const TEVector3 target = ToLayer(nodes, layer, request.target);
  const TEVector3 here = ToLayer(nodes, layer, c->GetWorldTransform().position);
  const TKZNode targetCell = CellOf(target.x, target.z, layer);
  // Compares points in the layer frame with height included; target and node positions must both
  // be in that frame.
  auto distanceTo = [&](const TEVector3& p) {
    const float x = p.x - target.x, y = p.y - target.y, z = p.z - target.z;
    return std::sqrt(x * x + y * y + z * z);
  };
  float bestDistance = distanceTo(here), lastDistance = bestDistance;
  const TKZNode own = c->GetNode();
  // Own is the starting best but is never put on the track, so when no step gets closer than the
  // start, the look-up at the end finds nothing and the plan fails.
  TKZNode best = own, current = own;
  bool walking = false;
  TKZNode lineCell;
  int32_t lineStepX = 0, lineStepZ = 0, lineError = 0, lineDX = 0, lineDZ = 0;
  TKZNodeList neighbours;
  for (int32_t step = 0; step < request.stepLimit; ++step) {
    // Starts a fresh line from the current node, at the beginning and after every detour, because
    // the old line no longer passes through that node.
    if (!walking) {
      walking = true;
      lineCell = current;
      lineDX = std::abs(targetCell.x - current.x);
      lineDZ = std::abs(targetCell.z - current.z);
      lineStepX = targetCell.x > current.x ? 1 : -1;
      lineStepZ = targetCell.z > current.z ? 1 : -1;
      lineError = 0;
    }
    if (lineCell.x == targetCell.x && lineCell.z == targetCell.z) break;
    // One 4-connected step of the line toward the target cell.
    const int32_t errorX = std::abs(lineError + lineDZ), errorZ = std::abs(lineError - lineDX);
    if ((errorX <= errorZ && lineCell.x != targetCell.x) || lineCell.z == targetCell.z) {
      lineCell.x += lineStepX;
      lineError += lineDZ;
    } else {
      lineCell.z += lineStepZ;
      lineError -= lineDX;
    }
    neighbours.nodes.Empty();
    TKZCellRef cell;
    // Without a cell the emptied neighbour list stays empty, no candidate is found and the loop
    // ends below.
    if (system->GetCell(current, &cell)) TKZMoveSystem::CollectWalkNeighbours(cell, &neighbours);
    bool have = false;
    TKZNode candidate;
    float candidateDistance = 0.0f;
    for (int32_t i = 0; i < neighbours.GetCount(); ++i) {
      if (!SameCell(neighbours[i], lineCell)) continue;
      const TKZNode n = neighbours[i];
      // Nodes already on the track are refused, which keeps the approach from walking in circles.
      // The first neighbour in the line's cell decides; if it is unusable, the choice passes to
      // the search over all neighbours.
      if (n == own || track->FindPointByNode(n) >= 0 || !c->CanOccupyNode(nodes, n)) {
        walking = false;
        break;
      }
      candidate = n;
      candidateDistance = distanceTo(LocalNodePosition(nodes, n));
      have = true;
      break;
    }
    if (!have) {
      walking = false;
      float bestCandidate = kLocomotionPlanningInf;
      for (int32_t i = 0; i < neighbours.GetCount(); ++i) {
        const TKZNode n = neighbours[i];
        const float d = distanceTo(LocalNodePosition(nodes, n));
        // A candidate may be up to half a unit farther away than the best so far, which lets the
        // walk go round a corner: with a best of 4.0, a distance of 4.4 is allowed and 4.5 is not.
        // The occupancy test comes last, so it runs only for nodes that passed everything else.
        if (!(d < bestDistance + 0.5f) || !(d < bestCandidate) || n == own || track->FindPointByNode(n) >= 0 ||
            !c->CanOccupyNode(nodes, n))
          continue;
        bestCandidate = d;
        candidate = n;
        candidateDistance = d;
        have = true;
      }
    }
    if (!have) break;
    current = candidate;
    // Strictly closer, so among equally near nodes the first reached stays best and the track is
    // cut shorter.
    if (candidateDistance < bestDistance) {
      bestDistance = candidateDistance;
      best = candidate;
    }
    track->AppendPoint(LocalNodePosition(nodes, candidate), candidate,
                       (track->Count() == 0 || candidateDistance > lastDistance) ? 1 : 0);
    lastDistance = candidateDistance;
  }
  // Everything after the closest node is dropped: with seven points and the best at index 4, five
  // remain. The pass-through marks are set after the cut, on the points that are kept.
  const int32_t index = track->FindPointByNode(best);
  if (index < 0) return -1;
  track->SetCount(index + 1);
  track->MarkPassThroughPoints();
  return 0;
}

// ---- Charge -----------------------------------------------------------------------------

int32_t PlanChargeMove(TCharacterE* c, const TCChargeRequest& request, TCMoveTrack* track, float* covered,
                       float* largestTurn, TEObjectList* blockers) {
  // Runs along a fixed heading and gives way by small turns when a step is blocked, until the
  // distance is used up or no heading works. Like PlanStraightMove it succeeds with any point on
  // the track; covered tells how far it came.
  TKZWorld* world = c ? c->GetEntityWorld() : nullptr;
  if (!world || c->nodeLayer == -1) return -1;
  ClearTrack(track);
  if (largestTurn) *largestTurn = 0.0f;
  if (request.distance == 0.0f) {
    if (covered) *covered = 0.0f;
    return 0;
  }
  const TKZNodeManager* nodes = &world->GetNodeManagerObject();
  TCFootprintSessionScope session(world, c, c->GetWorldTransform().position, request.distance + 5.0f);
  TKZNode node = c->GetNode();
  TEVector3 position = c->GetLayerTransform().position;
  TEVector3 d;
  DirectionToLayer(nodes, node.layer, TEVector3{request.directionX, 0.0f, request.directionZ}, &d);
  const float length = std::sqrt(d.x * d.x + d.z * d.z);
  if (!(length > 0.0f)) return -1;
  constexpr float kTwoPi = 6.2831853f;
  float angle = std::atan2(d.z / length, d.x / length);
  // Brings the heading into the range from 0 to two pi, since atan2 returns negative angles for
  // the lower half.
  if (angle < 0.0f) angle += kTwoPi;
  float largest = 0.0f;
  float remaining = request.distance;
  float previous = 0.0f;
  const TEVector3 start = position;
  TEVector3 current = position;
  TKZNode lastProbed = node;
  TEVector3 lastProbedPosition = position;
  // With t up to 4 the largest turn is half of angleStep to either side. An angleStep of 0.8 tries
  // 0, then 0.1, 0.2, 0.3 and 0.4 each way. The offsets are taken from the original heading, so
  // turns do not add up over the charge.
  const float s = 0.125f * request.angleStep;
  while (remaining > 0.0f) {
    bool accepted = false;
    TKZNode probeNode;
    TEVector3 probePosition;
    float turn = 0.0f;
    for (int32_t t = 0; t < 5 && !accepted; ++t) {
      const float offset = s * static_cast<float>(t);
      for (int32_t side = 0; side < (t == 0 ? 1 : 2) && !accepted; ++side) {
        const float a = side == 0 ? angle - offset : angle + offset;
        const TKZNode saved = node;
        const TEVector3 savedPosition = position;
        TKZNode n = node;
        TEVector3 p = position;
        if (!StepPlacementAlong(nodes, &n, &p, std::cos(a), std::sin(a))) continue;
        // Recorded before the occupancy test, because the search for blockers starts from the last
        // place tried, even when it was refused.
        lastProbed = n;
        lastProbedPosition = p;
        if (!c->CanOccupyNode(nodes, n)) {
          node = saved;
          position = savedPosition;
          continue;
        }
        // The step is taken over even when it lies within 0.1 of the last point. It is then too
        // short to be a point of its own, and the next heading continues from there.
        node = n;
        position = p;
        const float sx = p.x - current.x, sz = p.z - current.z;
        if (track->Count() == 0 || sx * sx + sz * sz > 0.01f) {
          accepted = true;
          probeNode = n;
          probePosition = p;
          turn = side == 0 ? -offset : offset;
        }
      }
    }
    if (!accepted) break;
    // Holds the point inside its node's cell, so that rounding on the edge does not put it in the
    // neighbouring one. Node x 7 keeps it between 3.5 and 3.99999.
    probePosition.x = std::fmin(std::fmax(probePosition.x, probeNode.x * 0.5f), probeNode.x * 0.5f + 0.49999f);
    probePosition.z = std::fmin(std::fmax(probePosition.z, probeNode.z * 0.5f), probeNode.z * 0.5f + 0.49999f);
    // The sign is kept, negative for the side tried first; of two turns equally large the earlier
    // one stays.
    if (std::fabs(turn) > std::fabs(largest)) largest = turn;
    const float fx = probePosition.x - start.x, fz = probePosition.z - start.z;
    const float fromStart = std::sqrt(fx * fx + fz * fz);
    // Ends the charge once a step would bring it nearer to its start, so that turning aside cannot
    // lead it backwards.
    if (fromStart < previous) break;
    previous = fromStart;
    const float sx = probePosition.x - current.x, sz = probePosition.z - current.z;
    const float stepLength = std::sqrt(sx * sx + sz * sz);
    if (stepLength > remaining) {
      // Shortens the last step to the distance left: with 0.3 remaining and a step of 0.5, k is
      // 0.6. The charge then ends exactly at its length.
      const float k = remaining / stepLength;
      track->AppendPoint(TEVector3{current.x + sx * k, probePosition.y, current.z + sz * k}, probeNode, 1);
      remaining = 0.0f;
      break;
    }
    track->AppendPoint(probePosition, probeNode, 1);
    remaining = std::fmax(0.0f, remaining - stepLength);
    current = probePosition;
  }
  if (covered) *covered = request.distance - remaining;
  if (largestTurn) *largestTurn = largest;
  // Blockers are collected only when the charge fell short. After a full charge the list is not
  // even emptied, so a caller must not take old entries for new ones.
  if (blockers && remaining > 0.00001f) {
    blockers->SetCount(0);
    // The cell the unturned line enters next from the last probe.
    TKZNode next = lastProbed;
    TEVector3 at = lastProbedPosition;
    const float dx = std::cos(angle), dz = std::sin(angle);
    const float left = next.x * 0.5f, top = next.z * 0.5f;
    // The length along the heading to the cell's edge on each axis; the nearer edge decides which
    // neighbour is entered. At x 3.7 in cell 7 with dx 0.6 this is 0.3 / 0.6 = 0.5. An axis
    // without movement gets a huge value so that the other one wins.
    const float tx = dx > 0.0f ? (left + 0.5f - at.x) / dx : dx < 0.0f ? (left - at.x) / dx : 1e30f;
    const float tz = dz > 0.0f ? (top + 0.5f - at.z) / dz : dz < 0.0f ? (top - at.z) / dz : 1e30f;
    if (tx <= tz)
      next.x += dx > 0.0f ? 1 : -1;
    else
      next.z += dz > 0.0f ? 1 : -1;
    const TCharacterR* kind = c->GetCharacterResource();
    int32_t radius = kind ? kind->moveNodeRadius : 0;
    radius = radius < 0 ? 0 : (radius > kMaxMoveNodeRadius ? kMaxMoveNodeRadius : radius);
    const TCNodeMasks masks = c->GetNodeMasks();
    TKZMoveSystem* system = nodes->GetMoveSystem();
    for (int32_t z = -radius; z <= radius; ++z) {
      for (int32_t x = -radius; x <= radius; ++x) {
        // Keeps a diamond around the next cell: a radius of 1 gives 5 cells, a radius of 2 gives
        // 13.
        if (std::abs(x) + std::abs(z) > radius) continue;
        const TKZNode n{next.x + x, next.z + z, next.layer};
        TKZCellRef cell;
        // A cell that passes the character's masks is not what stopped it and is skipped. Nodes
        // without a cell are still searched for entities.
        if (system && system->GetCell(n, &cell) && CellPassesMasks(*cell.cell, masks.exclude, masks.include)) continue;
        TKZNodeList one;
        one.Add(n);
        TKZEntityList on;
        nodes->CollectEntitiesOnNodes(one, &on);
        for (int32_t i = 0; i < on.GetCount(); ++i) {
          TEObject* e = on.GetItem(i);
          // The charging character is left out, since its own nodes may lie within the diamond.
          if (!e || e == c || !e->IsKindOf(TLocalEntity::kClassId)) continue;
          // One entity can stand on several of these nodes and must be listed only once.
          blockers->AddUnique(e);
        }
      }
    }
  }
  return track->Count() > 0 ? 0 : -1;
}
