// Node occupancy of characters and the searches for a node they may occupy.
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Grid/Footprint.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSearch.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"

namespace {

// Turns a null world into a null system, so that callers need to test one pointer only.
TKZMoveSystem* MoveSystemOf(TKZWorld* world) {
  return world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
}

}  // namespace

// ---- Footprint session scope --------------------------------------------------------

TCFootprintSessionScope::TCFootprintSessionScope(TKZWorld* world, TCharacterE* entity, const TEVector3& centre,
                                                 float radius, const uint32_t* filterClassIds, int32_t filterCount,
                                                 uint8_t secondFlag, uint8_t firstFlag) {
  TKZFootPrintSessionControler* controller = world ? world->GetFootprintController() : nullptr;
  // Without a world or controller no session is opened and controller_ stays unset, which makes
  // the destructor do nothing. ProbeStraightWalk passes a null world on purpose to get this.
  if (!controller) return;
  TKZFootprintOwnerFilter filter;
  filter.count = filterCount;
  filter.classIds = filterClassIds;
  TKZFootprintRequest request;
  request.entity = entity;
  request.costlyMarks = firstFlag;
  request.reserved1 = secondFlag;
  // The owner is classified after the entity has been filled in, because the request is all that
  // the call is given.
  ClassifyFootprintOwner(&request);
  // The filter is a local of this constructor, so the request may point to it only for the length
  // of the call below. With a count of 0 no filter is attached.
  if (filterCount > 0) request.filter = &filter;
  controller_ = controller;
  controller->ApplyFootprintSession(TRESphere{centre, radius}, request);
}

// The marks go when the scope ends, so every occupancy question that depends on them must be asked
// while the object is alive.
TCFootprintSessionScope::~TCFootprintSessionScope() {
  if (controller_) controller_->ClearFootprintNodeMarks();
}

// ---- The character's tests ----------------------------------------------------------

// The resource and radius look-ups live beside the occupancy test, which
// every step of every walk probe asks, so that they are inlined there.
TCharacterR* TCharacterE::GetCharacterResource() const {
  // The bound resource may be of another class; the kind is tested before the cast, and callers
  // must expect null.
  TKZEntityResource* bound = resource;
  return bound && bound->IsKindOf(TCharacterR::kClassId) ? static_cast<TCharacterR*>(bound) : nullptr;
}

// With bit 0x400 of stateFlags set the radius is 0 and the resource is not looked up. The overload
// tests the bit again because it can be called directly with a resource at hand.
int32_t TCharacterE::GetMoveNodeRadius() const {
  return (stateFlags & 0x400u) ? 0 : GetMoveNodeRadius(GetCharacterResource());
}

int32_t TCharacterE::GetMoveNodeRadius(const TCharacterR* own) const {
  if ((stateFlags & 0x400u) || !own) return 0;
  // The grid knows radii 0 to 3; a stored value outside is held to them.
  return own->moveNodeRadius < 0 ? 0 : (own->moveNodeRadius > 3 ? 3 : own->moveNodeRadius);
}

// Judges the grid with the marks it carries at the moment and opens no session. A caller that
// wants the session's marks counted opens a TCFootprintSessionScope first, as CanStandAt does. A
// node without a cell cannot be occupied.
bool TCharacterE::CanOccupyNode(const TKZNodeManager* nodes, const TKZNode& node) {
  TKZMoveSystem* system = nodes ? nodes->GetMoveSystem() : nullptr;
  TKZCellRef cell;
  if (!system || !system->GetCell(node, &cell)) return false;
  const TCNodeMasks masks = GetNodeMasks();
  return system->CellFitsCreatureSize(cell, GetMoveNodeRadius(), masks.exclude, masks.include);
}

// ---- A walk's steps ----------------------------------------------------------------

TCOccupancyTest::TCOccupancyTest(TCharacterE* character, const TKZNodeManager* nodes)
    : character_(character), nodes_(nodes) {
  // system_ is set only when the grid exists and the character keeps its own occupancy test.
  // Radius and masks are taken once for the whole walk, so an object of this type must not be kept
  // across a change of either.
  TKZMoveSystem* system = nodes ? nodes->GetMoveSystem() : nullptr;
  if (!system || !character->KeepsOwnOccupancyTest()) return;
  // As CanOccupyNode takes them.
  const TCNodeMasks masks = character->GetNodeMasks();
  system_ = system;
  radius_ = character->GetMoveNodeRadius();
  exclude_ = masks.exclude;
  include_ = masks.include;
}

bool TCOccupancyTest::AskCharacter(TKZNode node) const { return character_->CanOccupyNode(nodes_, node); }

// The self-contained form of CanOccupyNode: it opens a session around the node for one question.
// The session reaches one ring beyond the character, so a move radius of 2 gives three times
// kFootprintRingRadius.
bool TCharacterE::CanStandAt(const TKZNode& node) {
  TKZWorld* world = GetEntityWorld();
  if (!world) return false;
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  TEVector3 centre;
  if (nodes.GetNodePosition(node, &centre) < 0) return false;
  TCFootprintSessionScope session(world, this, centre, (GetMoveNodeRadius() + 1) * kFootprintRingRadius);
  return CanOccupyNode(&nodes, node);
}

void TCharacterE::AdjustOwnFootprint(const TKZFootprintRequest&, TKZFootPrintSessionControler* session) {
  MarkEscapeCorridor(session);
}

// When the character stands where it cannot fit, this marks the cells between it and the nearest
// node that it can occupy. The finding-free-node flag stops it here, since FindFreeNodeNearSelf
// opens its session while running that same search itself.
void TCharacterE::MarkEscapeCorridor(TKZFootPrintSessionControler* session) {
  if (!session || !(stateFlags & kStateActive) || nodeLayer == -1 || (stateFlags & kStateFindingFreeNode)) return;
  TKZWorld* world = GetEntityWorld();
  if (!world) return;
  const TKZNode own = GetNode();
  if (CanOccupyNode(&world->GetNodeManagerObject(), own)) return;
  std::vector<TKZCellRef> visited;
  TKZNode free;
  if (FindNearestOccupiableNode(this, &visited, &free) < 0) return;
  // The corners are sorted per axis, as the free node may lie on either side. Own node (10, 20)
  // and free node (13, 18) give x from 10 to 13 and z from 18 to 20; visited cells outside that
  // box stay unmarked.
  const int32_t x0 = own.x < free.x ? own.x : free.x, x1 = own.x < free.x ? free.x : own.x;
  const int32_t z0 = own.z < free.z ? own.z : free.z, z1 = own.z < free.z ? free.z : own.z;
  const int32_t rings = GetMoveNodeRadius();
  for (const TKZCellRef& cell : visited) {
    const TKZNode n = TKZMoveSystem::NodeOfCell(cell);
    if (n.x >= x0 && n.x <= x1 && n.z >= z0 && n.z <= z1) session->MarkCellMarkA(cell, rings);
  }
}

// ---- Searches -------------------------------------------------------------------------

int32_t FindNearestOccupiableNode(TCharacterE* character, std::vector<TKZCellRef>* visited, TKZNode* out) {
  // Grows rings from the character's own cell and returns the first node that fits, in ring order
  // and not by measured distance. The starting cell itself is not tested, so callers ask about it
  // first. Both visited and out must be valid pointers.
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  TKZMoveSystem* system = MoveSystemOf(world);
  TKZCellRef start;
  if (!system || !system->GetCell(character->GetNode(), &start)) return -1;
  const TKZNodeManager* nodes = &world->GetNodeManagerObject();
  visited->clear();
  visited->push_back(start);
  std::vector<TKZCellRef> ring;
  for (int32_t round = 0; round < kOccupancyRingLimit; ++round) {
    ring.clear();
    system->ExpandCells(*visited, 1, &ring);
    if (ring.empty()) break;
    for (size_t i = ring.size(); i-- > 0;) {
      const TKZCellRef cell = ring[i];
      // Cells with mark B are neither tested nor added to visited, so the search does not spread
      // through them.
      if (*cell.cell & kCellMarkB) continue;
      const TKZNode node = TKZMoveSystem::NodeOfCell(cell);
      const bool fits = character->CanOccupyNode(nodes, node);
      // Added before the result is looked at, so that visited also holds the free cell and the
      // escape corridor reaches all the way to it.
      visited->push_back(cell);
      if (fits) {
        *out = node;
        return 0;
      }
    }
  }
  return -1;
}

int32_t FindFreeNodeNearSelf(TCharacterE* character, TKZNode* out) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!world) return -1;
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  const TKZNode own = character->GetNode();
  TEVector3 centre;
  if (nodes.GetNodePosition(own, &centre) < 0) return -1;
  // The flag must be up before the session opens and stay up until it has closed; it keeps
  // MarkEscapeCorridor from starting a second search inside this one. A return added between
  // setting and clearing it would leave it stuck.
  character->stateFlags |= TCharacterE::kStateFindingFreeNode;
  int32_t result = -1;
  {
    // The extra 12 rings give the outward search room, because marks are wanted around every node
    // that it may try and not just around the character.
    TCFootprintSessionScope session(world, character, centre,
                                    (character->GetMoveNodeRadius() + 12) * kFootprintRingRadius);
    if (character->CanOccupyNode(&nodes, own)) {
      *out = own;
      result = 0;
    } else {
      std::vector<TKZCellRef> visited;
      result = FindNearestOccupiableNode(character, &visited, out);
    }
  }
  character->stateFlags &= ~TCharacterE::kStateFindingFreeNode;
  return result;
}

namespace {

// The nearest node to the position within the radius, between the query
// filter's begin and end.
bool NearestNode(TKZWorld* world, const TEVector3& position, float radius, TKZNode* out) {
  if (!world) return false;
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  query.point = position;
  query.radius = radius;
  return world->GetNodeManagerObject().FindNearestNode(query, out) >= 0 && out->layer != -1;
}

}  // namespace

// The node found is handed out even when the character cannot occupy it; the return value alone
// tells the two cases apart. It opens no session, so the marks are those the caller has in place.
bool FindNearestNodeAt(const TEVector3& position, TKZNode* out, TCharacterE* character, TKZWorld* world) {
  if (out) *out = TKZNode();
  TKZNode node;
  if (!character || !NearestNode(world, position, 1.0f, &node)) return false;
  if (out) *out = node;
  return character->CanOccupyNode(&world->GetNodeManagerObject(), node);
}

// Only the one nearest node is tested. A free node elsewhere in the radius does not make this
// true.
bool CanStandNear(const TEVector3& position, TCharacterE* character, float radius) {
  TKZNode node;
  if (!character || !NearestNode(character->GetEntityWorld(), position, radius, &node)) return false;
  return character->CanStandAt(node);
}

bool CanStandNearSelf(TCharacterE* character, float radius) {
  return character && CanStandNear(character->GetWorldTransform().position, character, radius);
}

// The wanted node is tried first, then those within the given number of steps in the order the
// grid lists them. Each try opens and closes a session of its own. When nothing fits, out keeps
// its old value.
int32_t FindValidPosition(TKZNode* out, TCharacterE* character, TKZWorld* world, const TKZNode& node, int32_t steps) {
  TKZMoveSystem* system = MoveSystemOf(world);
  if (!character || !system) return -1;
  if (character->CanStandAt(node)) {
    *out = node;
    return 0;
  }
  std::vector<TKZNode> reachable;
  TKZMoveSystem::ReachParams params;
  params.steps = steps;
  system->CollectReachableNodes(node, &reachable, params);
  for (const TKZNode& candidate : reachable) {
    if (candidate == node) continue;
    if (character->CanStandAt(candidate)) {
      *out = candidate;
      return 0;
    }
  }
  return -1;
}

bool CanOccupyMoveTarget(const TMoveTarget& target, TCharacterE* character) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!world) return false;
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZNode node = target.node;
  // A target entity on the grid is followed to its present node, which replaces the node stored in
  // the target.
  if (TEObject* entity = target.entity.Get(); entity && entity->IsKindOf(TKZLocalEntity::kClassId))
    node = static_cast<TKZLocalEntity*>(entity)->GetNode();
  TEVector3 centre;
  if (node.layer == -1 || nodes.GetNodePosition(node, &centre) < 0) return false;
  // Limits the session to owners of the character class by its filter.
  static const uint32_t kCharacters[1] = {TCharacterE::kClassId};
  TCFootprintSessionScope session(world, character, centre, (character->GetMoveNodeRadius() + 1) * kFootprintRingRadius,
                                  kCharacters, 1);
  return character->CanOccupyNode(&nodes, node);
}

// A snapshot of node, size and masks. It has to be made anew for each search, since later changes
// to the character do not reach it.
TKZMoverInfo MakeMoverInfo(TCharacterE* character) {
  TKZMoverInfo mover;
  mover.start = character->GetNode();
  mover.size = character->GetMoveNodeRadius();
  const TCNodeMasks masks = character->GetNodeMasks();
  mover.exclude = masks.exclude;
  mover.include = masks.include;
  return mover;
}
