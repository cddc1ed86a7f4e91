// Locomotion of characters on the walk grid: node occupancy and the searches
// for a node a character may stand on, the footprint sessions they run in,
// and the move finder's path operation on a move search record.
//
// Simulation thread only; at most one footprint session is open at a time and
// every operation here closes the one it opened on every way out.
#pragma once
#include <cstdint>
#include <vector>

#include "kz/Grid/KZMoveSystem.h"

class TCharacterE;
class TKZFootPrintSessionControler;
class TKZWorld;
struct TKZMoveSearchRecord;
struct TKZMoveTargetPoint;
struct TMoveTarget;
class TKZMovePath;
struct TKZMoverInfo;
struct TKZMoveSearchSettings;

// Move node radius limits the grid knows.
constexpr int32_t kMaxMoveNodeRadius = 3;
// Half the diagonal of a cell pair: the session radius per ring.
constexpr float kFootprintRingRadius = 0.707106f;
// Rings the nearest-free-node search grows at most.
constexpr int32_t kOccupancyRingLimit = 10;

// Opens the world's footprint session for the entity over a sphere and closes
// it when the guard goes. Without a world or controller nothing opens.
class TCFootprintSessionScope {
 public:
  TCFootprintSessionScope(TKZWorld* world, TCharacterE* entity, const TEVector3& centre, float radius,
                          const uint32_t* filterClassIds = nullptr, int32_t filterCount = 0, uint8_t secondFlag = 0,
                          uint8_t firstFlag = 0);
  ~TCFootprintSessionScope();
  TCFootprintSessionScope(const TCFootprintSessionScope&) = delete;
  TCFootprintSessionScope& operator=(const TCFootprintSessionScope&) = delete;
  bool IsOpen() const { return controller_ != nullptr; }

 private:
  TKZFootPrintSessionControler* controller_ = nullptr;
};

// The ring search: grows the visited cell list ring by ring from the
// character's node (at most 10 rings); cells with the blocked mark are
// skipped and not visited. 0 and the first occupiable node, or -1.
int32_t FindNearestOccupiableNode(TCharacterE* character, std::vector<TKZCellRef>* visited, TKZNode* out);
// Inside a session of radius (move node radius + 12) x 0.707106 with the
// character's state flag 0x80000 set (always cleared again): its own node
// when free, else the ring search. 0 or -1.
int32_t FindFreeNodeNearSelf(TCharacterE* character, TKZNode* out);
// The nearest node within 1.0 m of the position (written to `out` when
// given, (-1, -1, -1) first), answered by CanOccupyNode; false when none.
bool FindNearestNodeAt(const TEVector3& position, TKZNode* out, TCharacterE* character, TKZWorld* world);
// The nearest node within the radius, answered by CanStandAt.
bool CanStandNear(const TEVector3& position, TCharacterE* character, float radius);
bool CanStandNearSelf(TCharacterE* character, float radius);
// The node itself when the character may stand on it, else the first node
// reachable within the step count that it may stand on. 0 or -1.
int32_t FindValidPosition(TKZNode* out, TCharacterE* character, TKZWorld* world, const TKZNode& node, int32_t steps);
// Whether the character may occupy the target's node counting the footprints
// of every entity in range except characters.
bool CanOccupyMoveTarget(const TMoveTarget& target, TCharacterE* character);

// The surface height of the node's layer at x, z (the node's own height
// when the layer gives none, else the fallback).
float NodeHeightAt(const TKZNodeManager* nodes, const TKZNode& node, float x, float z, float fallback);
// The same without a fallback: false when neither height is known.
bool NodeHeightKnown(const TKZNodeManager* nodes, const TKZNode& node, float x, float z, float* out);
// Whether x, z lies in the node's half-metre cell.
bool IsInNodeCell(const TKZNode& node, float x, float z);
// One step of a placement along (dx, dz): the neighbour whose cell the line
// enters next when the grid links to it, with the crossing point and its
// height. False (nothing changed) without such a link.
bool StepPlacementAlong(const TKZNodeManager* nodes, TKZNode* node, TEVector3* position, float dx, float dz);
// The same step without the height (y is left as it was): a walk that
// needs the height only where it ends takes it there.
bool StepAcrossAlong(const TKZNodeManager* nodes, TKZNode* node, TEVector3* position, float dx, float dz);
// The same step from the node's cell (the move system's GetCell of it),
// which is carried along with the node. Inline: a walk probe takes it for
// every step.
inline bool StepAcrossFromCell(const TKZMoveSystem& system, TKZNode* node, TKZCellRef* cell, TEVector3* position,
                               float dx, float dz) {
  // The side of the node's half-metre cell the line leaves by (0 west,
  // 1 east, 2 north, 3 south) and how far along it that is.
  const float left = node->x * 0.5f, top = node->z * 0.5f;
  const float tx = dx > 0.0f ? (left + 0.5f - position->x) / dx : dx < 0.0f ? (left - position->x) / dx : 1e30f;
  const float tz = dz > 0.0f ? (top + 0.5f - position->z) / dz : dz < 0.0f ? (top - position->z) / dz : 1e30f;
  const int32_t side = tx <= tz ? (dx > 0.0f ? 1 : 0) : (dz > 0.0f ? 3 : 2);
  float t = tx <= tz ? tx : tz;
  if (!system.StepFromCell(*cell, side, node, cell)) return false;
  t = t < 0.0f ? 0.0f : t;
  position->x += dx * t;
  position->z += dz * t;
  return true;
}

// The character's CanOccupyNode for a run of nodes, as a walk's steps or a
// landing's candidates ask it. For a class that keeps the character's own
// test it is the cell test with the move node radius and masks taken once:
// nothing between the questions changes them. Any other class (one that
// overrides CanOccupyNode) is asked through the virtual every time.
class TCOccupancyTest {
 public:
  // Takes the radius and masks as they are now: make it once the footprint
  // session the questions see is open.
  TCOccupancyTest(TCharacterE* character, const TKZNodeManager* nodes);
  // The node with its cell (the move system's GetCell of it), which a walk
  // carries from step to step.
  bool Fits(const TKZNode& node, const TKZCellRef& cell) const {
    return system_ ? system_->CellFitsCreatureSize(cell, radius_, exclude_, include_) : AskCharacter(node);
  }
  bool Fits(const TKZNode& node) const {
    if (!system_) return AskCharacter(node);
    TKZCellRef cell;
    return system_->GetCell(node, &cell) && system_->CellFitsCreatureSize(cell, radius_, exclude_, include_);
  }

 private:
  // The node by value: a walk's own node keeps its address to itself.
  bool AskCharacter(TKZNode node) const;

  TCharacterE* character_;
  const TKZNodeManager* nodes_;
  TKZMoveSystem* system_ = nullptr;  // null: the character is asked
  int32_t radius_ = 0;
  uint32_t exclude_ = 0;
  uint32_t include_ = 0;
};

// The move search back to its defaults with a node budget of 1024, doubled,
// quadrupled or multiplied by 8 for a boss by its search space 1, 2 or 3.
void ConfigureMoveTargetList(TKZMoveSearchRecord* search, TCharacterE* character);

// The mover description of a character: its node, move node radius and masks.
TKZMoverInfo MakeMoverInfo(TCharacterE* character);
