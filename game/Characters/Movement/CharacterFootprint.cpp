// The character's footprint cells and marks, the collider capsule and the
// aim point rules.
#include "game/Characters/Core/CharacterFootprint.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "base/Math/EMatrix.h"
#include "game/Characters/Core/Character.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REColliderResource.h"

namespace {

// Null when there is no owner, when the owner is in no world, or when that world has no move
// system. Callers treat all three as "no cells".
TKZMoveSystem* MoveSystemOf(TCharacterE* owner) {
  TKZWorld* world = owner ? owner->GetEntityWorld() : nullptr;
  return world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
}

// Applied to a behaviour's addition before it joins a setting and again to the sum, so an extreme
// addition cannot push the sum out of range.
int32_t CharacterFootprintBoundRings(int32_t rings) {
  return std::clamp(rings, -TCFootprint::kRingLimit, TCFootprint::kRingLimit);
}

// The calling thread's lists for the cells a footprint covers: every
// session asks each character around for its cells, and a search opens
// several sessions. A list is lent to one caller at a time; a nested caller
// gets its own.
struct FootprintScratch {
  TKZMoveNodeList covered;
  std::vector<TKZCellRef> expanded;
  bool coveredLent = false;
  bool expandedLent = false;
};
// One instance for each thread, so the lent flags need no lock; they only guard against nested use
// on the same thread.
thread_local FootprintScratch tFootprintScratch;

// Borrows the thread's cell list for the lifetime of this object and falls back to a list of its
// own if the shared one is already out. Pointers from Get are valid only while the object lives.
class LentCells {
 public:
  LentCells() : lent_(!tFootprintScratch.coveredLent) {
    if (lent_) {
      tFootprintScratch.coveredLent = true;
      // Emptied on borrowing, because the previous borrower leaves its cells behind.
      tFootprintScratch.covered.cells.Empty();
    }
  }
  ~LentCells() {
    // Only the borrower that got the shared list may free it; a nested one would release it while
    // the outer caller is still reading.
    if (lent_) tFootprintScratch.coveredLent = false;
  }
  // A copy would release the shared list a second time.
  LentCells(const LentCells&) = delete;
  LentCells& operator=(const LentCells&) = delete;
  TKZMoveNodeList& Get() { return lent_ ? tFootprintScratch.covered : own_; }

 private:
  bool lent_;
  TKZMoveNodeList own_;
};

// ExpandCells works on a vector, while footprints are kept in a node list.
std::vector<TKZCellRef> CellVector(const TKZMoveNodeList& cells) {
  std::vector<TKZCellRef> out;
  out.reserve(static_cast<size_t>(cells.GetCount()));
  for (int32_t i = 0; i < cells.GetCount(); ++i) out.push_back(cells.cells[i]);
  return out;
}

}  // namespace

void TCFootprint::ComputeCells(const TKZNode& node, const TKZTransform& transform, TKZMoveNodeList* out) {
  const TCharacterR* kind = owner ? owner->GetCharacterResource() : nullptr;
  if (kind) ComputeCellsOf(*kind, node, transform, out);
}

// Appends the cells for the given node and transform to the output without emptying it. The
// settings' mode decides: 0 spreads from the node's cell, 1 uses a collider shape, 2 a circle
// around the position. A missing cell, resource or radius simply adds nothing.
void TCFootprint::ComputeCellsOf(const TCharacterR& kind, const TKZNode& node, const TKZTransform& transform,
                                 TKZMoveNodeList* out) {
  TKZMoveSystem* system = MoveSystemOf(owner);
  // Layer -1 marks a node that is not on the grid, and this stops modes 1 and 2 as well, although
  // they work from the transform.
  if (node.layer == -1 || !system) return;
  const TCFootprintR& settings = kind.footprint;
  switch (settings.mode) {
    case 0: {
      TKZCellRef cell;
      if (!system->GetCell(node, &cell)) return;
      const int32_t radius = owner->GetMoveNodeRadius(&kind);
      // Below 1 the character fits its own cell and no expansion is needed. OwnCellOf relies on
      // the same limit, so both must change together.
      if (radius < 1) {
        out->Add(cell);
        return;
      }
      std::vector<TKZCellRef> own;
      // The same lending rule as LentCells, done by hand for the expansion buffer: an outer user
      // keeps it and a nested call works in its own vector.
      const bool lent = !tFootprintScratch.expandedLent;
      std::vector<TKZCellRef>& covered = lent ? tFootprintScratch.expanded : own;
      tFootprintScratch.expandedLent = true;
      // Clearing drops the cells of the last use but keeps the memory, which is the point of
      // sharing the buffer.
      covered.clear();
      // A copy goes by reference: the cell itself stays in registers for the
      // one-cell case above (written in halves and read back in one load, it
      // would wait for both stores).
      const TKZCellRef start = cell;
      system->ExpandFromCell(start, &covered, radius);
      for (const TKZCellRef& c : covered) out->Add(c);
      // A nested call must leave the flag set, since the outer one still owns the buffer.
      if (lent) tFootprintScratch.expandedLent = false;
      return;
    }
    case 1: {
      // The footprint's own collider shape, placed by the transform.
      TEResource* target = const_cast<TREColliderResourceLink&>(settings.collider).GetResource();
      if (!target || !target->IsKindOf(TREColliderResource::kClassId)) return;
      TKZNodePickShape shape;
      shape.shape = static_cast<const TREColliderResource*>(target);
      MatrixFromQuaternionTranslation(transform.rotation, transform.position, &shape.placement);
      TKZNodeList nodes;
      // The world needs no check here: MoveSystemOf could only answer through it.
      owner->GetEntityWorld()->GetNodeManagerObject().CollectNodesInShape(shape, &nodes, nullptr);
      for (int32_t i = 0; i < nodes.GetCount(); ++i) {
        TKZCellRef cell;
        // Nodes in the shape for which the move system has no cell are left out.
        if (system->GetCell(nodes[i], &cell)) out->Add(cell);
      }
      return;
    }
    case 2: {
      const float radius = std::min(settings.radius, kSphereRadiusLimit);
      // Refuses zero, negative and NaN radii in one test.
      if (!(radius > 0.0f)) return;
      TKZNodeList nodes;
      owner->GetEntityWorld()->GetNodeManagerObject().CollectNodesInRadius(transform.position, radius, &nodes,
                                                                          nullptr);
      for (int32_t i = 0; i < nodes.GetCount(); ++i) {
        TKZCellRef cell;
        if (system->GetCell(nodes[i], &cell)) out->Add(cell);
      }
      return;
    }
    default:
      return;
  }
}

// Lists the stored cells first and then those gained by growing. It reads what Refresh last stored
// and does not recompute.
void TCFootprint::CollectNodes(TKZNodeList* out, int32_t rings) {
  for (int32_t i = 0; i < cells.GetCount(); ++i) out->Add(TKZMoveSystem::NodeOfCell(cells.cells[i]));
  GrowNodes(out, rings);
}

void TCFootprint::GrowNodes(TKZNodeList* out, int32_t rings) {
  TKZMoveSystem* system = MoveSystemOf(owner);
  rings = CharacterFootprintBoundRings(rings);
  // Zero or negative rings add nothing, so CollectNodes then yields just the footprint.
  if (rings <= 0 || !system || cells.GetCount() == 0) return;
  std::vector<TKZCellRef> grown;
  system->ExpandCells(CellVector(cells), rings, &grown);
  for (const TKZCellRef& c : grown) out->Add(TKZMoveSystem::NodeOfCell(c));
}

// Reads the stored cells and appends the survivors. For a 3 by 3 block and one ring only the
// centre stays, as every other cell lacks a neighbour; zero or negative rings keep them all.
void TCFootprint::ShrinkNodes(TKZNodeList* out, int32_t rings) {
  rings = CharacterFootprintBoundRings(rings);
  // A cell stays when every cell within `rings` steps (4-neighbourhood) is
  // occupied too.
  TKZNodeList own;
  for (int32_t i = 0; i < cells.GetCount(); ++i) own.Add(TKZMoveSystem::NodeOfCell(cells.cells[i]));
  for (int32_t i = 0; i < own.GetCount(); ++i) {
    const TKZNode n = own[i];
    bool inner = true;
    // Both loops also test inner, so the search ends at the first missing neighbour. Neighbours
    // are looked up on the cell's own layer only.
    for (int32_t dz = -rings; inner && dz <= rings; ++dz)
      for (int32_t dx = -rings; inner && dx <= rings; ++dx)
        if (std::abs(dx) + std::abs(dz) <= rings && own.Find(TKZNode{n.x + dx, n.z + dz, n.layer}) < 0) inner = false;
    if (inner) out->Add(n);
  }
}

// Recomputes the stored cells only when they are both wanted and out of date. Without an owner the
// recompute flag stays set, so the work is still due on a later call.
void TCFootprint::Refresh() {
  if ((flags & (kWanted | kRecompute)) != (kWanted | kRecompute) || !owner) return;
  cells.cells.Empty();
  ComputeCells(owner->GetNode(), owner->GetWorldTransform(), &cells);
  flags &= ~kRecompute;
}

// Computes the cells afresh for the current node and transform, leaving the stored ones and their
// flags alone. Success is 0 even if no cell was covered.
int32_t TCFootprint::CollectFootprintCells(TKZMoveNodeList* out, void*) {
  if (!owner) return -1;
  ComputeCells(owner->GetNode(), owner->GetWorldTransform(), out);
  return 0;
}

// Inlined into Mark, their one caller.
[[gnu::always_inline]] inline void TCFootprint::Covered::Mark(TKZFootPrintSessionControler* session,
                                                              int32_t rings, bool secondary) const {
  // A set list takes precedence; without one the single cell is used. Mark depends on this, as the
  // cell may have been filled before the list was chosen.
  if (list) {
    if (secondary)
      session->MarkFootprintNodesSecondary(*list, rings);
    else
      session->MarkFootprintNodes(*list, rings);
  } else if (secondary) {
    session->MarkFootprintCellSecondary(cell.field, cell.cell, rings);
  } else {
    session->MarkFootprintCell(cell.field, cell.cell, rings);
  }
}

// Tells whether the footprint is just the owner's cell: 1 means yes and the cell is filled, 0
// means nothing is covered, and -1 means the full computation is needed, because of another mode
// or a radius of at least 1.
[[gnu::always_inline]] inline int32_t TCFootprint::OwnCellOf(const TCharacterR& kind, const TKZNode& node,
                                                             TKZCellRef* cell) {
  if (kind.footprint.mode != 0) return -1;
  // As ComputeCellsOf's mode 0.
  TKZMoveSystem* system = MoveSystemOf(owner);
  if (node.layer == -1 || !system || !system->GetCell(node, cell)) return 0;
  return owner->GetMoveNodeRadius(&kind) < 1 ? 1 : -1;
}

// Decides whether and how widely the covered cells block this particular mover. Characters are
// judged by stealth and hostility, other movers by what they are.
[[gnu::always_inline]] inline void TCFootprint::Stamp(TKZFootPrintSessionControler* session,
                                                      const TKZFootprintRequest& request,
                                                      const TCFootprintR& settings,
                                                      TCharacterE* moverCharacter, const Covered& covered) {
  TKZLocalEntity* mover = request.entity;
  if (request.ownerKind & kFootprintOwnerCharacter) {
    if (moverCharacter && moverCharacter->IsUnnoticed()) return;
    // A character in stealth only stands in the way of those next to it.
    if (owner->stealthCount > 0) {
      TMoveTarget location;
      float distance = 0.0f;
      // The footprint is dropped only for a known distance at or beyond the limit. If the mover
      // cannot be located or measured, the character keeps blocking.
      if (SetMoveTargetEntity(mover, &location) == 0 && owner->DistanceToLocation(location, &distance) >= 0 &&
          distance >= kStealthBlockDistance) {
        ClearMoveTarget(&location);
        return;
      }
      // The target is released on both ways out of this block, here and before the return above.
      ClearMoveTarget(&location);
    }
    // The second flag makes friends count as enemies; the third lets friends
    // pass.
    const bool friendly = !request.reserved1 && moverCharacter &&
                          owner->GetHostility(moverCharacter) == TCharacterE::kFriendly;
    // A mover flagged as a character but without a character object also lands here, since
    // hostility cannot be asked.
    if (!friendly) {
      // The running behaviour's addition joins the settings' rings; a
      // negative addition takes the footprint away for enemies.
      const int32_t addition = owner->GetBehaviorFootprintAddition(true);
      if (addition < 0) return;
      // Example within the limit: modifier 1 and addition 1 give two rings, while modifier -2 and
      // addition 1 give -1 and no mark. Zero rings still mark the covered cells.
      const int32_t rings = CharacterFootprintBoundRings(settings.enemyModifier + CharacterFootprintBoundRings(addition));
      if (rings >= 0) covered.Mark(session, rings, false);
      return;
    }
    if (request.reserved2) return;
    const int32_t addition = owner->GetBehaviorFootprintAddition(false);
    // A negative addition removes the footprint for friends too, using the value for friendly
    // movers, not the one for enemies.
    const int32_t rings = addition < 0 ? -1 : CharacterFootprintBoundRings(settings.friendlyModifier + CharacterFootprintBoundRings(addition));
    if (rings < 0) return;
    // Mode 1 marks friends' cells as secondary, mode 2 like an enemy's; with other values friends
    // meet no footprint.
    if (settings.friendlyMode == 1) covered.Mark(session, rings, true);
    if (settings.friendlyMode == 2) covered.Mark(session, rings, false);
    return;
  }
  // Other movers: only transportables meet the footprint (pushables never),
  // and not the one the character is attached to.
  if (!(request.ownerKind & kFootprintOwnerTransportable) || (request.ownerKind & kFootprintOwnerPushable)) return;
  TEObject* holder = owner->attachChild.parent.Get();
  if (holder && holder->IsKindOf(kTransportableEntityClassId)) return;
  // Neither rings nor modifiers apply to transportables: they meet exactly the covered cells.
  covered.Mark(session, 0, false);
}

// Filters the request, works out the covered cells and passes both to Stamp. The filters run first
// so that refused requests cost no cell computation.
void TCFootprint::Mark(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) {
  // Nothing while a move onto or off a node is pending, and nothing for a
  // request without a mover or from the owner itself: told first, as the
  // checks after them only ask.
  if (!owner || owner->snapState != 0 || !request.entity || request.entity == owner) return;
  const TCharacterR* kind = owner->GetCharacterResource();
  if (!session || !kind) return;
  const TCFootprintR& settings = kind->footprint;
  if (!(owner->stateFlags & TCharacterE::kStateActive)) return;  // off its node
  if (owner->freezeCount > 0 || (owner->flags & TKZEntity::kFlagPaused)) return;
  TKZLocalEntity* mover = request.entity;
  const bool fromCharacter = (request.ownerKind & kFootprintOwnerCharacter) != 0;
  // The cast depends on the object's real class, not on the request's owner flags, which are read
  // separately.
  auto* moverCharacter = mover->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(mover) : nullptr;
  // Marchers of one formation walk through each other.
  TGroupE* group = owner->group.As<TGroupE>();
  if (group && moverCharacter && fromCharacter && group->SharesFormationWith(owner, moverCharacter)) return;
  if (owner->IsDead()) {
    if (settings.enabledMode == 0) return;
    // The times must be in order as well as set, or the division below would have no positive
    // length.
    if (settings.enabledMode == 1 && owner->fadeStartTime >= 0 && owner->removalTime > owner->fadeStartTime) {
      const int64_t now = owner->GetEntityWorldTime();
      if (now >= owner->fadeStartTime) {
        const double progress = static_cast<double>(now - owner->fadeStartTime) /
                                static_cast<double>(owner->removalTime - owner->fadeStartTime);
        // The body blocks until the given percentage of the fade has passed. With 50 and a fade
        // from 1000 to 3000 it still blocks at 1900 (0.45) and no longer at 2000 (0.5).
        if (!(progress < settings.enabledUntilFade * 0.01)) return;
      }
    }
  }
  // Most footprints are the owner's own cell: it is handed over in place,
  // the others in the calling thread's list.
  Covered covered;
  const int32_t single = OwnCellOf(*kind, owner->GetNode(), &covered.cell);
  if (single == 0) return;
  // Declared outside the branch because covered.list points into it and Stamp reads that list
  // later. It stays empty in the single-cell case, leaving the thread's list free.
  std::optional<LentCells> lentCells;
  if (single < 0) {
    TKZMoveNodeList& listed = lentCells.emplace().Get();
    ComputeCellsOf(*kind, owner->GetNode(), owner->GetWorldTransform(), &listed);
    if (listed.GetCount() == 0) return;
    covered.list = &listed;
  }
  Stamp(session, request, settings, moverCharacter, covered);
}

// Builds a capsule standing on the position, along the transform's up axis, or in model space
// without a transform. Height 1.8, radius 0.3 and scale 1 give centre 0.9 and half axis 0.6, so
// the top is at 0.9 + 0.6 + 0.3 = 1.8.
Capsule GetColliderCapsule(const TCColliderR& collider, const TKZTransform* transform, float scale) {
  TEVector3 up = {0.0f, 1.0f, 0.0f};
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  if (transform) {
    TEMatrix4x4 rotation;
    MatrixFromQuaternion(&rotation, transform->rotation);
    const TEVector3 axis = up;
    TransformVector3(rotation, axis, &up);
    position = transform->position;
  }
  const float centreOffset = collider.height * scale * 0.5f;
  // The core excludes the rounded ends. When the radius reaches half the height nothing would
  // remain, so a tiny length keeps the axis direction defined.
  const float half = std::max(0.001f, (collider.height * 0.5f - collider.radius) * scale);
  Capsule capsule;
  capsule.centre = {position.x + up.x * centreOffset, position.y + up.y * centreOffset,
                    position.z + up.z * centreOffset};
  capsule.halfAxis = {up.x * half, up.y * half, up.z * half};
  capsule.radius = collider.radius * scale;
  return capsule;
}

// Resolves the aim point by mode: the collider's rule, an offset from the pivot, or a bone. The
// output must not be null; it is set to infinity first, so an unknown mode or missing resource
// leaves no usable point.
bool RetrieveAimTarget(const TCCRRetrieveAimTarget& settings, TCharacterE* character, TEVector3* out) {
  const float inf = __builtin_huge_valf();
  *out = {inf, inf, inf};
  const TCharacterR* kind = character ? character->GetCharacterResource() : nullptr;
  if (!kind) return false;
  const float scale = character->GetScale();
  const TKZTransform& transform = character->GetWorldTransform();
  switch (settings.mode) {
    case 0:
      return character->collider.GetAimPoint(out);
    case 1: {
      TEMatrix4x4 world;
      MatrixFromQuaternionTranslation(transform.rotation, transform.position, &world);
      // Scaled before the matrix is applied, because that matrix carries only rotation and
      // position; the offset therefore turns with the character.
      const TEVector3 offset = {settings.pivotOffset.x * scale, settings.pivotOffset.y * scale,
                                settings.pivotOffset.z * scale};
      TransformPoint(world, offset, out);
      return true;
    }
    case 2:
      return character->GetBonePosition(settings.boneType, out) == 0;
    default:
      return false;
  }
}

void TCharacterE::MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) {
  footprint.Mark(session, request);
}
