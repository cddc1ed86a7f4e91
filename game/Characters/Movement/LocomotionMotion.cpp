// Starting, stepping and stopping a character's movement.
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Core/LocomotionMotion.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "base/Math/EMatrix.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/Locomotion.h"
#include "kz/World/KZWorld.h"

namespace {

// The rotation goes through a full matrix with no translation set, so only the direction of v
// changes. ForwardOf below takes a shorter path for ordinary rotations and comes back here for the
// rest.
TEVector3 LocomotionMotionRotate(const TEQuaternion& q, const TEVector3& v) {
  TEMatrix4x4 m;
  MatrixFromQuaternion(&m, q);
  TEVector3 out;
  TransformVector3(m, v, &out);
  return out;
}

// The character's facing in its layer frame, flattened (may be zero).
void LayerFacing(TCharacterE* c, float* x, float* z) {
  // Local +z is the facing axis. The result is not brought back to unit length: a tilted character
  // gives a shorter vector, and one looking straight up or down gives zero, so callers must not
  // count on length 1.
  const TEVector3 f = LocomotionMotionRotate(c->GetLayerTransform().rotation, TEVector3{0.0f, 0.0f, 1.0f});
  *x = f.x;
  *z = f.z;
}

// Bit for bit, so that -0 and NaN compare as what they are.
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
// The four values at once: compared as one block rather than value by value.
bool SameBits(const TEQuaternion& a, const TEQuaternion& b) {
  // memcmp would also compare padding bytes, so the block compare below holds only while the
  // struct is exactly four floats.
  static_assert(sizeof(TEQuaternion) == 4 * sizeof(float), "a quaternion is four packed floats");
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Null when the character is in no world. Callers have to test the result before using the grid.
const TKZNodeManager* NodesOf(TCharacterE* c) {
  TKZWorld* world = c->GetEntityWorld();
  return world ? &world->GetNodeManagerObject() : nullptr;
}

}  // namespace

// Two sources are tried in order: the layer's surface at the exact x, z, asked only for layers
// below the walk planes, then the height stored for the node. When both fail, `out` keeps what the
// caller had in it.
bool NodeHeightKnown(const TKZNodeManager* nodes, const TKZNode& node, float x, float z, float* out) {
  float h = 0.0f;
  if (node.layer < TKZNodeManager::kFirstWalkPlaneLayer && nodes->GetSurfaceHeightAt(node.layer, x, z, &h) >= 0) {
    *out = h;
    return true;
  }
  if (nodes->GetNodeLocalHeight(node, &h) >= 0) {
    *out = h;
    return true;
  }
  return false;
}

// `h` has no start value because it is read only after NodeHeightKnown has reported success.
float NodeHeightAt(const TKZNodeManager* nodes, const TKZNode& node, float x, float z, float fallback) {
  float h;
  return NodeHeightKnown(nodes, node, x, z, &h) ? h : fallback;
}

// Node n covers n x 0.5 up to n x 0.5 + 0.49999, so node 3 covers 1.5 to 1.99999. The upper bound
// stays just short of the next cell, so that a point on the shared border at 2.0 belongs to node 4
// alone.
bool IsInNodeCell(const TKZNode& node, float x, float z) {
  return x >= node.x * 0.5f && x <= node.x * 0.5f + 0.49999f && z >= node.z * 0.5f && z <= node.z * 0.5f + 0.49999f;
}

namespace {

// Kinds 1, 3 and 4 have their own speeds and any other value runs. Without a resource the speed is
// 0, so the character gets a movement that does not advance.
float SpeedByKind(const TCharacterR* kind, int32_t moveKind) {
  if (!kind) return 0.0f;
  switch (moveKind) {
    case 1:
      return kind->walkSpeed;
    case 3:
      return kind->sprintSpeed;
    case 4:
      return kind->stepSpeed;
    default:
      return kind->runSpeed;
  }
}

}  // namespace

// Loads a new movement into the motion state; nothing moves until UpdateCharacterMotion runs. A
// parameter of exactly -1 means "take the value from the character's resource", or 0 without one.
// A character already in heading mode stays in it and is aimed at the track's first stop; any
// other mode becomes track mode.
int32_t BeginMoveMotion(const TCMoveTrack& track, TCharacterE* c, const TCMoveMotionParams& params) {
  TCMotionState& m = c->motion;
  const TCharacterR* kind = c->GetCharacterResource();
  c->moveTrack.CopyFrom(track);
  m.moveKind = params.moveKind;
  m.finalFacing = {track.extra[0], 0.0f, track.extra[1]};
  m.turnSpeed = params.turnSpeed == -1.0f ? (kind ? kind->turnSpeed : 0.0f) : params.turnSpeed;
  float target = params.speed == -1.0f ? SpeedByKind(kind, params.moveKind) : params.speed;
  if (m.turnSlowDown) target *= 0.75f;  // the previous movement's flag
  // With a chosen speed of 4, the slow-down flag set and a speedFactor of 1.5 this gives 4 x 0.75
  // x 1.5 = 4.5. The new movement's own flag is stored further down, so it must not be moved above
  // this calculation.
  m.targetSpeed = target * m.speedFactor;
  m.farSpeedMultiplier = params.farSpeedMultiplier;
  m.farDistanceStart = params.farDistanceStart;
  m.farDistanceRange = params.farDistanceRange;
  m.keepFacing = params.keepFacing;
  m.speedModifiers = params.speedModifiers;
  // An infinite x stands for "no point to face" and is stored as infinity in both fields. A real
  // point is turned into the walk plane's frame first when the character is on one, to match the
  // layer coordinates used for its position.
  if (std::isinf(params.facePoint.x)) {
    m.facePointX = m.facePointZ = __builtin_huge_valf();
  } else {
    TEVector3 local = params.facePoint;
    const TKZNodeManager* nodes = NodesOf(c);
    if (c->nodeLayer >= TKZNodeManager::kFirstWalkPlaneLayer && nodes)
      nodes->PlaneWorldToLocal(c->nodeLayer, &local, params.facePoint);
    m.facePointX = local.x;
    m.facePointZ = local.z;
  }
  m.turnSlowDown = params.turnSlowDown;
  m.secondSlowDown = params.secondSlowDown;
  m.acceleration = params.acceleration == -1.0f ? (kind ? kind->moveAcceleration : 0.0f) : params.acceleration;
  m.turnInPlace = params.turnInPlace;
  m.thirdFlag = params.thirdFlag;
  m.fourthFlag = params.fourthFlag;
  // Start 2 jumps straight to the target speed, start 1 does so only from a standstill, and
  // neither lowers a speed that is already higher.
  if ((params.speedStart == 2 || (params.speedStart == 1 && m.currentSpeed == 0.0f)) && m.currentSpeed < m.targetSpeed)
    m.currentSpeed = m.targetSpeed;
  // The boost goes on top and may pass the target; Accelerate then brings it down. With target 4,
  // boost 2 and acceleration 8, a character starting at 4 goes to 6, then to 5.6 after a tick of
  // 0.05 s.
  if (params.speedBoost > 0.0f) m.currentSpeed += params.speedBoost;
  m.headingSpeedFactor = 1.0f;
  if (m.mode == kMotionHeading) {
    // A heading has nothing to aim at without points. Track mode with an empty track makes the
    // next tick take up the final facing and reset the motion.
    if (c->moveTrack.Count() == 0) {
      c->ReleaseActiveDeformation();
      m.headingX = m.headingZ = 0.0f;
      m.mode = kMotionTrack;
      return 0;
    }
    const TCMovePoint& next = c->moveTrack.Point(c->moveTrack.NextStopIndex(0));
    const TEVector3& here = c->GetLayerTransform().position;
    float dx = next.position.x - here.x, dz = next.position.z - here.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // Standing exactly on the stop gives no direction and would divide by zero, so the present
    // facing serves as the heading.
    if (length > 0.0f) {
      dx /= length;
      dz /= length;
    } else {
      LayerFacing(c, &dx, &dz);
    }
    m.headingX = dx;
    m.headingZ = dz;
    return 0;
  }
  m.mode = kMotionTrack;
  return 0;
}

// The direction must already be flat, in the layer frame and of unit length, since the tick
// multiplies it by the speed to get the velocity. MoveInDirection prepares it that way.
int32_t StartDirectionMotion(TCharacterE* c, float directionX, float directionZ, float factor) {
  TCMotionState& m = c->motion;
  // A track or a final facing left from an earlier movement is dropped through StopMoving, which
  // also zeroes the current speed. `preserved` is saved around the call because the full reset
  // clears it. A plain change of heading skips this and keeps its speed.
  if (c->moveTrack.Count() > 0 || m.finalFacing.x != 0.0f || m.finalFacing.y != 0.0f || m.finalFacing.z != 0.0f) {
    const float kept = m.preserved;
    StopMoving(c, false);
    m.preserved = kept;
  }
  // Taken only on entering heading mode, so later changes of direction keep the facing the
  // movement began with.
  if (m.mode != kMotionHeading) LayerFacing(c, &m.startFacingX, &m.startFacingZ);
  m.mode = kMotionHeading;
  m.headingX = directionX;
  m.headingZ = directionZ;
  m.headingSpeedFactor = factor;
  const TCharacterR* kind = c->GetCharacterResource();
  m.turnSpeed = factor * (kind ? kind->turnSpeed : 0.0f);
  return 0;
}

// Takes a world direction, turns it into the walk plane's frame when there is one, and drops the
// height: (3, 5, 4) has a flat length of 5 and becomes (0.6, 0.8). A purely vertical, zero or NaN
// direction gives -1 and leaves the motion untouched.
int32_t MoveInDirection(const TEVector3& direction, TCharacterE* c, float factor) {
  TEVector3 local = direction;
  const TKZNodeManager* nodes = NodesOf(c);
  if (c->nodeLayer >= TKZNodeManager::kFirstWalkPlaneLayer && nodes &&
      nodes->PlaneRotateToLocal(c->nodeLayer, &local, direction) < 0)
    local = direction;
  const float length = std::sqrt(local.x * local.x + local.z * local.z);
  if (!(length > 0.0f)) return -1;
  return StartDirectionMotion(c, local.x / length, local.z / length, factor);
}

namespace {

// The two extra values hold the final facing that BeginMoveMotion reads, so they go together with
// the points.
void ClearTrack(TCharacterE* c) {
  c->moveTrack.SetCount(0);
  c->moveTrack.extra[0] = c->moveTrack.extra[1] = 0.0f;
}

}  // namespace

// Full stop: mode, speed, heading, track and final facing are cleared and the mixer is told to
// stop. Target speed, turn speed and the modifiers stay until the next movement overwrites them.
// `release` decides whether the active deformation goes too.
void ResetMotion(TCharacterE* c, bool release) {
  TCMotionState& m = c->motion;
  m.currentSpeed = 0.0f;
  m.mode = kMotionNone;
  m.slope = 0.0f;
  m.preserved = 0.0f;
  m.headingX = m.headingZ = 0.0f;
  ClearTrack(c);
  c->mixer.StopMoving();
  m.finalFacing = {0.0f, 0.0f, 0.0f};
  if (release) c->ReleaseActiveDeformation();
}

// The modes listed get the full reset. In others, such as none and blocked, the mode, heading and
// `preserved` survive and `release` has no effect, so a blocked character still reads as blocked
// after a stop.
void StopMoving(TCharacterE* c, bool release) {
  TCMotionState& m = c->motion;
  if (m.mode == kMotionHeading || m.mode == kMotionTrack || m.mode == kMotionSkid || m.mode == kMotionAction) {
    ResetMotion(c, release);
    return;
  }
  ClearTrack(c);
  m.currentSpeed = 0.0f;
  m.slope = 0.0f;
  m.finalFacing = {0.0f, 0.0f, 0.0f};
}

// Only the current speed is set; the target speed stays as it was. UpdateCharacterMotion does
// nothing in action mode, so the character stays in it until another call changes the mode.
void BeginActionMotion(TCharacterE* c, float speed) {
  TCMotionState& m = c->motion;
  m.currentSpeed = speed;
  ClearTrack(c);
  m.slope = 0.0f;
  m.finalFacing = {0.0f, 0.0f, 0.0f};
  m.mode = kMotionAction;
  c->ReleaseActiveDeformation();
}

// Moves by velocity x step, enters the nodes of the track points passed on the way, then settles
// height and node. Heading mode uses it too, usually with an empty track.
void MoveAlongTrack(TCharacterE* c, float velocityX, float velocityZ, float step) {
  TCMotionState& m = c->motion;
  TKZWorld* world = c->GetEntityWorld();
  const TKZNodeManager* nodes = NodesOf(c);
  if (!world || !nodes) return;
  const TEVector3 here = c->GetLayerTransform().position;
  float x = here.x + velocityX * step;
  float z = here.z + velocityZ * step;

  const TKZNode node = c->GetNode();
  // A leading track point counts as passed once the new position is at least as near to it as to
  // the centre of the present node. From centre 0.25 toward a point at 0.75, x = 0.55 passes it
  // (0.20 against 0.30) and x = 0.45 does not. The first point that fails ends the count, which
  // keeps the track's order.
  const float cx = node.x * 0.5f + 0.25f - x, cz = node.z * 0.5f + 0.25f - z;
  const float toCentre = cx * cx + cz * cz;
  int32_t passed = 0;
  for (; passed < c->moveTrack.Count(); ++passed) {
    const TCMovePoint& p = c->moveTrack.Point(passed);
    const float dx = p.position.x - x, dz = p.position.z - z;
    if (dx * dx + dz * dz > toCentre) break;
  }
  if (passed > 0) {
    // One session serves the whole run of checks and must be open before the first CanOccupyNode.
    // It widens with the points passed: move node radius 1 and two points give 4 x 0.707106, about
    // 2.83.
    TCFootprintSessionScope session(world, c, c->GetWorldTransform().position,
                                    (c->GetMoveNodeRadius() + passed + 1) * kFootprintRingRadius, nullptr, 0,
                                    m.fourthFlag);
    for (int32_t i = 0; i < passed; ++i) {
      const TCMovePoint first = c->moveTrack.Point(0);
      // Nodes are entered one at a time, so those before the obstacle stay entered while the
      // position goes back to where the tick began. The cell check at the end can then bring the
      // node back under the position.
      if (!c->CanOccupyNode(nodes, first.node)) {
        m.mode = kMotionBlocked;
        ClearTrack(c);
        m.finalFacing = {0.0f, 0.0f, 0.0f};
        x = here.x;
        z = here.z;
        break;
      }
      c->SetNode(first.node);
      // The last point is reached exactly rather than nearly. The track is then empty, which the
      // next tick in track mode takes as arrival.
      if (c->moveTrack.Count() == 1) {
        x = first.position.x;
        z = first.position.z;
      }
      // Drop the first point.
      for (int32_t k = 1; k < c->moveTrack.Count(); ++k) c->moveTrack.Point(k - 1) = c->moveTrack.Point(k);
      c->moveTrack.SetCount(c->moveTrack.Count() - 1);
    }
  }
  const TKZNode now = c->GetNode();
  // With this state flag set the height is left alone; otherwise it follows the ground of the node
  // just entered, not of the one left.
  const float y = (c->stateFlags & 0x800000u) ? here.y : NodeHeightAt(nodes, now, x, z, here.y);
  c->SetLayerPosition(TEVector3{x, y, z});
  // When the position lies outside the cell of its node, the node under it is taken if the
  // character may stand there: x = 1.7 gives node 3. Without track points this is the only place
  // where the node follows the movement.
  if (!IsInNodeCell(now, x, z)) {
    const TKZNode under{static_cast<int32_t>(x * 2.0f), static_cast<int32_t>(z * 2.0f), now.layer};
    if (c->CanStandAt(under)) c->SetNode(under);
  }
}

bool StepPlacementAlong(const TKZNodeManager* nodes, TKZNode* node, TEVector3* position, float dx, float dz) {
  if (!StepAcrossAlong(nodes, node, position, dx, dz)) return false;
  position->y = NodeHeightAt(nodes, *node, position->x, position->z, position->y);
  return true;
}

// Fails when there is no move system, when the node has no cell, or when the grid has no link
// across the side the line leaves by. The crossing test itself is shared with walks that carry
// their cell along.
bool StepAcrossAlong(const TKZNodeManager* nodes, TKZNode* node, TEVector3* position, float dx, float dz) {
  TKZMoveSystem* system = nodes->GetMoveSystem();
  TKZCellRef cell;
  return system && system->GetCell(*node, &cell) && StepAcrossFromCell(*system, node, &cell, position, dx, dz);
}

// Walks the grid cell by cell along a unit direction and reports how far the character gets. -1
// means that there is no world or that the start node cannot be occupied; a move that is blocked
// at once still returns 0, with the start placement and distance 0.
int32_t ProbeDirectionMove(TCharacterE* c, const TCDirectionProbe& probe, TCMoveProbeResult* out) {
  TKZWorld* world = c->GetEntityWorld();
  const TKZNodeManager* nodes = NodesOf(c);
  if (!world || !nodes) return -1;
  float distance = probe.distance < kMaxMoveVector ? probe.distance : kMaxMoveVector;
  if (!(distance > 0.0f)) distance = 0.0f;
  TEVector3 move = {probe.directionX * distance, 0.0f, probe.directionZ * distance};
  TEVector3 start = probe.position;
  if (probe.node.layer >= TKZNodeManager::kFirstWalkPlaneLayer) {
    TEVector3 worldMove = move, worldStart = start;
    nodes->PlaneLocalToWorld(probe.node.layer, &worldStart, probe.position);
    move = worldMove;
    start = worldStart;
  }
  const TEVector3 centre = {start.x + move.x * 0.5f, start.y, start.z + move.z * 0.5f};
  // The sphere sits over the middle of the move and reaches half the distance plus the footprint:
  // radius 1 and distance 2 give 2 x 0.707106 + 1, about 2.41. It stays open for every occupancy
  // question below.
  TCFootprintSessionScope session(world, c, centre,
                                  (c->GetMoveNodeRadius() + 1) * kFootprintRingRadius + distance * 0.5f);
  if (!c->CanOccupyNode(nodes, probe.node)) return -1;
  TKZNode node = probe.node;
  TEVector3 position = probe.position;
  const float d2 = distance * distance;
  // The limit grows with the number of half-metre cells in the longest move. It ends the walk even
  // if steps gain no distance, as when a crossing is clamped to 0.
  for (int32_t guard = 0; guard < 4 * 2 * static_cast<int32_t>(kMaxMoveVector * 2.0f) + 8; ++guard) {
    TKZNode next = node;
    // The step works on copies, so a missing link or an occupied node leaves `node` and `position`
    // at the last good place.
    TEVector3 reached = position;
    if (!StepPlacementAlong(nodes, &next, &reached, probe.directionX, probe.directionZ) || !c->CanOccupyNode(nodes, next))
      break;
    const float rx = reached.x - probe.position.x, rz = reached.z - probe.position.z;
    // The crossing lies at or beyond the wanted distance, so the end is in the cell being left.
    // From x = 0.1 eastward by 0.6, the crossings at 0.5 and 1.0 lie 0.4 and 0.9 away; the second
    // ends the walk at 0.7 in node 1.
    if (rx * rx + rz * rz >= d2) {
      TEVector3 end = {probe.position.x + probe.directionX * distance, 0.0f,
                       probe.position.z + probe.directionZ * distance};
      // `next` takes the end only when it falls outside the present cell's span, as on the border
      // itself.
      const TKZNode endNode = IsInNodeCell(node, end.x, end.z) ? node : next;
      end.y = NodeHeightAt(nodes, endNode, end.x, end.z, reached.y);
      out->position = end;
      out->node = endNode;
      out->distance = distance;
      return 0;
    }
    node = next;
    position = reached;
  }
  // Stopped early (or a distance of 0 within the start cell).
  const float rx = position.x - probe.position.x, rz = position.z - probe.position.z;
  if (d2 == 0.0f || rx * rx + rz * rz >= d2) {
    out->position = probe.position;
    out->node = probe.node;
    out->distance = 0.0f;
    return 0;
  }
  // A blocked walk ends where it entered its last good cell, not at the obstacle's edge. If node 2
  // were occupied in a walk from 0.1 eastward by 0.6, the result would be x = 0.5, node 1 and
  // distance 0.4.
  out->position = position;
  out->node = node;
  out->distance = std::sqrt(rx * rx + rz * rz);
  return 0;
}

// Applies the mixer's translation and rotation for the tick to the character. The turn is taken
// over as it is, while the horizontal part of the move goes through ProbeDirectionMove and may be
// cut short.
void ApplyRootMotion(TCharacterE* c) {
  const TCharacterMixer& mixer = c->mixer;
  const TEVector3& t = mixer.motionTranslation;
  const TEQuaternion& r = mixer.motionRotation;
  if ((t.x == 0.0f && t.y == 0.0f && t.z == 0.0f && r.x == 0.0f && r.y == 0.0f && r.z == 0.0f && r.w == 1.0f) ||
      mixer.motionState == 3 || c->nodeLayer == -1)
    return;
  // The rotation reduced to a yaw.
  TEVector3 forward = LocomotionMotionRotate(r, TEVector3{0.0f, 0.0f, 1.0f});
  // Pitch and roll are dropped so that an animation cannot tilt the character. If nothing
  // horizontal is left, the yaw stays the identity and no turn is applied.
  forward.y = 0.0f;
  TEQuaternion yaw = {0.0f, 0.0f, 0.0f, 1.0f};
  const float fl = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  if (fl > 0.0f) {
    const TEVector3 f = {forward.x / fl, 0.0f, forward.z / fl};
    const TEVector3 up = {0.0f, 1.0f, 0.0f};
    QuaternionFromForwardUp(&up, f, &yaw);
  }
  const TKZTransform& layer = c->GetLayerTransform();
  // New rotation: the layer rotation followed by the yaw in the character's frame.
  TEQuaternion rotation = yaw;
  QuaternionMultiply(&rotation, layer.rotation);
  // Bringing the product back to unit length keeps rounding errors from adding up over many ticks.
  const float n = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                            rotation.w * rotation.w);
  if (n > 0.0f) rotation = {rotation.x / n, rotation.y / n, rotation.z / n, rotation.w / n};
  // The translation is in the character's own frame and is turned by the rotation from before this
  // tick's yaw.
  const TEVector3 offset = LocomotionMotionRotate(layer.rotation, t);
  TEVector3 position = {layer.position.x + offset.x, layer.position.y + offset.y, layer.position.z + offset.z};
  TKZNode node = c->GetNode();
  if (position.x != layer.position.x || position.z != layer.position.z) {
    const float dx = position.x - layer.position.x, dz = position.z - layer.position.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    TCDirectionProbe probe;
    probe.node = node;
    probe.position = layer.position;
    // The position can lie slightly outside its node's cell, while the step measures its distance
    // to that cell's borders. With node 3, an x of 2.1 is pulled to 1.99999, and the probed move
    // starts from there.
    probe.position.x = std::fmin(std::fmax(probe.position.x, node.x * 0.5f), node.x * 0.5f + 0.49999f);
    probe.position.z = std::fmin(std::fmax(probe.position.z, node.z * 0.5f), node.z * 0.5f + 0.49999f);
    probe.directionX = dx / length;
    probe.directionZ = dz / length;
    probe.distance = length;
    TCMoveProbeResult result;
    // Only x, z and the node come from the probe; the height remains the animation's. A failed
    // probe holds the character in place horizontally but still lets the height and the turn
    // through.
    if (ProbeDirectionMove(c, probe, &result) >= 0) {
      position.x = result.position.x;
      position.z = result.position.z;
      node = result.node;
    } else {
      position.x = layer.position.x;
      position.z = layer.position.z;
    }
  }
  c->SetLayerTransform(TKZTransform{position, rotation});
  c->SetNode(node);
}

// ---- Per-tick motion ---------------------------------------------------------------------

namespace {

// Replaces the whole rotation with an upright one, so an earlier tilt is lost. A zero or NaN
// direction leaves the rotation alone.
void FaceAlong(TCharacterE* c, float dx, float dz) {
  const float length = std::sqrt(dx * dx + dz * dz);
  if (!(length > 0.0f)) return;
  const TEVector3 forward = {dx / length, 0.0f, dz / length};
  const TEVector3 up = {0.0f, 1.0f, 0.0f};
  TEQuaternion q;
  if (QuaternionFromForwardUp(&up, forward, &q)) c->SetLayerTransform(TKZTransform{c->GetLayerTransform().position, q});
}

bool HasTurnActions(TCharacterE* c) {
  const TCharacterR* own = c->GetCharacterResource();
  return own && !own->lacksTurnAction;
}

// The speed the motion heads for. With the speed modifiers on, the far-speed
// multiplier scales it by how far the track's last point lies beyond the
// start distance: not at all up to the start, fully from start + range on,
// in proportion between. A range of 0 (or below) switches at the start; an
// infinite or NaN range, or a multiplier that is not finite, leaves the
// target speed as it is.
float FarTargetSpeed(TCharacterE* c) {
  const TCMotionState& m = c->motion;
  const float multiplier = m.farSpeedMultiplier;
  if (!m.speedModifiers || multiplier == 1.0f || !std::isfinite(multiplier) || c->moveTrack.Count() == 0)
    return m.targetSpeed;
  // The distance is the straight line to the last point, not the length of the track. With target
  // speed 4, multiplier 2, start 5 and range 10, a last point 10 away lies 5 beyond the start: the
  // share is 0.5 and the speed 6.
  const TEVector3& last = c->moveTrack.Point(c->moveTrack.Count() - 1).position;
  const TEVector3 here = c->GetLayerTransform().position;
  const float beyond = std::hypot(last.x - here.x, last.z - here.z) - m.farDistanceStart;
  const float range = m.farDistanceRange;
  float share = 0.0f;
  if (std::isnan(range) || std::isinf(range) || std::isnan(beyond))
    share = 0.0f;
  else if (!(range > 0.0f))
    share = beyond > 0.0f ? 1.0f : 0.0f;
  else
    share = std::fmin(1.0f, std::fmax(0.0f, beyond / range));
  const float speed = m.targetSpeed * (1.0f + (multiplier - 1.0f) * share);
  return std::isfinite(speed) ? speed : m.targetSpeed;
}

// The current speed toward the speed the motion heads for by the
// acceleration.
float Accelerate(TCharacterE* c, float step) {
  // Speed changes by at most rate x step and stops at the target: from 1 toward 4 with
  // acceleration 8, a 0.05 s tick gives 1.4. An acceleration of 0 or below means no limit, so the
  // target is reached in one tick.
  TCMotionState& m = c->motion;
  const float target = FarTargetSpeed(c);
  const float rate = m.acceleration > 0.0f ? m.acceleration : 1e30f;
  if (m.currentSpeed < target)
    m.currentSpeed = std::fmin(target, m.currentSpeed + rate * step);
  else if (m.currentSpeed > target)
    m.currentSpeed = std::fmax(target, m.currentSpeed - rate * step);
  return m.currentSpeed;
}

}  // namespace

namespace {

// A moving character plays its walk cycle: the mixer blends the move
// action's animation in. A turn played through its own animation keeps the
// track until it ends.
void StartLocomotion(TCharacterE* c) {
  if (c->mixer.motionState == TCharacterMixer::kMotionOverride) return;
  c->mixer.StartMoving();
}

}  // namespace

void UpdateCharacterMotion(TCharacterE* c, int64_t elapsed) {
  TCMotionState& m = c->motion;
  // Elapsed time is in microseconds: 50,000 become 0.05 s. Zero or negative time is turned away
  // next, which also protects the divisions by `step` further down.
  const float step = static_cast<float>(elapsed) * 1e-6f;
  if (!(step > 0.0f)) return;
  switch (m.mode) {
    case kMotionTrack: {
      if (c->moveTrack.Count() == 0) {
        // The final facing has to be taken before ResetMotion, which clears it.
        if (!m.keepFacing && (m.finalFacing.x != 0.0f || m.finalFacing.z != 0.0f))
          FaceAlong(c, m.finalFacing.x, m.finalFacing.z);
        ResetMotion(c, false);
        return;
      }
      const TCMovePoint& next = c->moveTrack.Point(c->moveTrack.NextStopIndex(0));
      const TEVector3 here = c->GetLayerTransform().position;
      // `next` refers into the track, so its position is read here, before points are dropped and
      // the entries shift.
      const float dx = next.position.x - here.x, dz = next.position.z - here.z;
      const float distance = std::sqrt(dx * dx + dz * dz);
      const float speed = Accelerate(c, step);
      // There is no direction to divide out when standing on the stop. A move of zero length still
      // lets MoveAlongTrack enter the node and drop the point.
      if (!(distance > 0.0f)) {
        MoveAlongTrack(c, 0.0f, 0.0f, step);
        return;
      }
      if (!m.keepFacing) FaceAlong(c, dx, dz);
      // Never past the stop point: it is reached exactly. Pass-over points
      // before it that the straight line to it leaves behind (or all of
      // them when the stop is reached now) count as passed.
      const float travelled = std::fmin(speed * step, distance);
      const int32_t stop = c->moveTrack.NextStopIndex(0);
      int32_t behind = 0;
      for (; behind < stop; ++behind) {
        const TCMovePoint& p = c->moveTrack.Point(behind);
        // How far along the line to the stop this point lies. With 0.5 travelled toward a stop 2
        // away, a point 0.3 along is dropped and one 0.8 along ends the count.
        const float ahead = ((p.position.x - here.x) * dx + (p.position.z - here.z) * dz) / distance;
        if (travelled < distance && ahead > travelled) break;
      }
      if (behind > 0) {
        const int32_t count = c->moveTrack.Count();
        for (int32_t k = behind; k < count; ++k) c->moveTrack.Point(k - behind) = c->moveTrack.Point(k);
        c->moveTrack.SetCount(count - behind);
      }
      if (travelled > 0.0f) StartLocomotion(c);
      // MoveAlongTrack multiplies by `step` again, so the capped distance is handed over as a
      // velocity. At speed 4, a stop 0.1 away and a 0.05 s tick give velocity 2, which lands on
      // the stop.
      MoveAlongTrack(c, dx / distance * travelled / step, dz / distance * travelled / step, step);
      return;
    }
    case kMotionHeading: {
      // The factor scales only the speed used here. The stored current speed stays unscaled, so
      // Accelerate keeps comparing it with the unscaled target.
      const float speed = Accelerate(c, step) * m.headingSpeedFactor;
      // A kind with turn actions turns through their animations.
      if (!m.keepFacing && !(HasTurnActions(c) && !c->AnimatedTurnStep(step, c->moveTrack.Count() > 0)))
        FaceAlong(c, m.headingX, m.headingZ);
      if (speed > 0.0f) StartLocomotion(c);
      MoveAlongTrack(c, m.headingX * speed, m.headingZ * speed, step);
      return;
    }
    case kMotionSkid:
      // A skid ends as a stop; a kind with turn actions first turns in place
      // through them.
      if (HasTurnActions(c) && !c->AnimatedTurnStep(step, false)) return;
      ResetMotion(c, false);
      return;
    case kMotionNone:
    case kMotionBlocked:
      // Standing: no slope, and the walk cycle fades out.
      m.slope = 0.0f;
      c->mixer.StopMoving();
      return;
    default:
      return;
  }
}

void TCharacterE::UpdateMotion(int64_t elapsed) { UpdateCharacterMotion(this, elapsed); }

// ---- Facing ------------------------------------------------------------------------------

namespace {

// The rotated z axis. Every transform change asks it, so for a rotation of
// moderate components it is read straight off the quaternion: the third row
// of its matrix, plus the matrix's zero translation (+0.0f), the very values
// the matrix product gives. Others go through the matrix.
TEVector3 ForwardOf(const TEQuaternion& q) {
  // Squares of components up to this size still fit a float; much larger ones overflow. NaN fails
  // the comparisons and so takes the matrix path as well.
  constexpr float kModerate = 1e18f;
  if (!(std::fabs(q.x) <= kModerate && std::fabs(q.y) <= kModerate && std::fabs(q.z) <= kModerate &&
        std::fabs(q.w) <= kModerate))
    return LocomotionMotionRotate(q, TEVector3{0.0f, 0.0f, 1.0f});
  const TEVector3 z = QuaternionAxisZ(q);
  // Adding +0 turns -0 into +0. Facings are later compared bit for bit, so the sign of a zero
  // matters.
  return {z.x + 0.0f, z.y + 0.0f, z.z + 0.0f};
}

// The facing worked out from the rotation and kept with it. Out of line, so
// that the kept case below runs without its set-up.
[[gnu::noinline]] void WorkOutFacing(const TEQuaternion& rotation, TCharacterE* c, bool onPlane) {
  TCMotionState& m = c->motion;
  TEVector3 f = ForwardOf(rotation);
  f.y = 0.0f;
  const float length = std::sqrt(f.x * f.x + f.z * f.z);
  // A rotation that looks straight up or down has no flat direction; +z stands in, so the stored
  // layer facing is not zero.
  f = length > 0.0f ? TEVector3{f.x / length, 0.0f, f.z / length} : TEVector3{0.0f, 0.0f, 1.0f};
  m.facingX = f.x;
  m.facingZ = f.z;
  TEVector3 world = f;
  if (onPlane) {
    const TKZNodeManager* nodes = NodesOf(c);
    if (nodes && nodes->PlaneRotateToWorld(c->nodeLayer, &world, f) < 0) world = f;
  }
  m.worldFacing = world;
  // On a walk plane the world facing also depends on the plane, so the rotation alone cannot show
  // that it still holds, and it is worked out anew on every call. The copies stored below let
  // UpdateFacingFromRotation notice a facing written elsewhere.
  m.facingKept = onPlane ? 0 : 1;
  m.facingRotation = rotation;
  m.keptFacingX = f.x;
  m.keptFacingZ = f.z;
}

}  // namespace

void UpdateFacingFromRotation(const TEQuaternion& rotation, TCharacterE* c) {
  const TCMotionState& m = c->motion;
  // Off a plane the world facing equals the layer facing with y = 0, so one kept pair can check
  // both.
  const bool onPlane = c->nodeLayer >= TKZNodeManager::kFirstWalkPlaneLayer;
  // Off a walk plane the facing follows from the rotation alone: a character
  // moved without turning (a jump's flight, a glide) keeps the facing it has,
  // provided nothing else wrote it since.
  if (!onPlane && m.facingKept && SameBits(rotation, m.facingRotation) && SameBits(m.facingX, m.keptFacingX) &&
      SameBits(m.facingZ, m.keptFacingZ) && SameBits(m.worldFacing.x, m.keptFacingX) && SameBits(m.worldFacing.y, 0.0f) &&
      SameBits(m.worldFacing.z, m.keptFacingZ))
    return;
  WorkOutFacing(rotation, c, onPlane);
}

// Both outputs are written even when the answer is -1. A flat length of 0.005 gives a unit
// direction together with -1, so callers must go by the return value.
int32_t GetWorldFacing2D(TCharacterE* c, float* x, float* z) {
  const TEVector3& f = c->motion.worldFacing;
  const float length = std::sqrt(f.x * f.x + f.z * f.z);
  *x = length > 0.0f ? f.x / length : 0.0f;
  *z = length > 0.0f ? f.z / length : 0.0f;
  return length > 0.01f ? 0 : -1;
}

// Turns the character at once, without turn speed or turn animation. A direction with no
// horizontal part in the layer frame changes nothing.
void FaceWorldDirection(TCharacterE* c, const TEVector3& direction) {
  TEVector3 local = direction;
  const TKZNodeManager* nodes = NodesOf(c);
  if (c->nodeLayer >= TKZNodeManager::kFirstWalkPlaneLayer && nodes &&
      nodes->PlaneRotateToLocal(c->nodeLayer, &local, direction) < 0)
    local = direction;
  const float length = std::sqrt(local.x * local.x + local.z * local.z);
  if (!(length > 0.0f)) return;
  FaceAlong(c, local.x / length, local.z / length);
  // Brings the stored facing in line with the new rotation, so that GetWorldFacing2D answers with
  // it straight away.
  UpdateFacingFromRotation(c->GetLayerTransform().rotation, c);
}
