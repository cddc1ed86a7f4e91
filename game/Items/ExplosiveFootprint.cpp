/*
 * Works out which move nodes a bomb covers and keeps the node manager's entries and the
 * footprint's own cells in step with them. Refresh collects the nodes at the owner's pose,
 * replaces the registration, then converts the nodes to cells when cells are kept. The append
 * methods serve those stored cells, optionally grown by rings, so they reflect the last completed
 * refresh. The owner leads to the world and its node manager; without one nothing is collected or
 * registered.
 */
#include "game/Items/ExplosiveFootprint.h"

#include <cmath>
#include <vector>

#include "base/Math/EMatrix.h"
#include "game/Items/Item.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REColliderResource.h"

namespace {

TKZNodeManager* NodeManagerOf(TItemE* owner) {
  TKZWorld* world = owner ? owner->GetEntityWorld() : nullptr;
  return world ? &world->GetNodeManagerObject() : nullptr;
}

// Cells grown by rings, shared by every footprint (simulation thread).
std::vector<TKZCellRef>& Scratch() {
  // Clearing a vector keeps its capacity, so later calls can reuse the allocation. A user must
  // leave it empty and finish with it before the next one starts.
  static std::vector<TKZCellRef> scratch;
  return scratch;
}

void AppendGrownCells(const TKZMoveNodeList& cells, TKZMoveSystem* moves, int32_t rings, TKZNodeList* list) {
  if (!moves || rings <= 0 || cells.GetCount() == 0) return;
  std::vector<TKZCellRef> sources;
  sources.reserve(static_cast<size_t>(cells.GetCount()));
  for (int32_t i = 0; i < cells.GetCount(); ++i) sources.push_back(cells.cells[i]);
  std::vector<TKZCellRef>& grown = Scratch();
  moves->ExpandCells(sources, rings, &grown);
  for (const TKZCellRef& cell : grown)
    if (cell) list->Add(TKZMoveSystem::NodeOfCell(cell));
  grown.clear();
}

}  // namespace

void TExplosiveIFootprint::Refresh() {
  if (updateLock > 0 || !Has(kEnabled)) {
    // The request is only remembered here; the registration and the kept cells stay as they were.
    flags |= kDirty;
    return;
  }
  ++refreshCount;
  TKZNodeList nodes;
  if (owner) {
    const TKZTransform& at = owner->GetWorldTransform();
    CollectFootprintNodes(at.position, at.rotation, &nodes);
  }
  TKZNodeManager* manager = NodeManagerOf(owner);
  if (manager && !Has(kNoRegister)) {
    // Old entries go before new ones are added, so nodes the bomb has left do not keep it. An
    // inactive footprint collects no nodes and so ends up unregistered.
    manager->RemoveEntityFields(owner);
    if (nodes.GetCount() > 0) manager->AddEntityFields(owner, nodes);
  }
  if (Has(kKeepCells)) {
    // Emptied even when there is no manager, so the cells of an earlier place do not survive.
    cells.cells.Empty();
    TKZMoveSystem* moves = manager ? manager->GetMoveSystem() : nullptr;
    for (int32_t i = 0; moves && i < nodes.GetCount(); ++i) {
      TKZCellRef cell;
      // Nodes that yield no cell are skipped, so there can be fewer cells than nodes.
      if (moves->GetCell(nodes[i], &cell) && cell) cells.Add(cell);
    }
  }
  flags &= static_cast<uint8_t>(~kDirty);
}

void TExplosiveIFootprint::CollectFootprintNodes(const TEVector3& position, const TEQuaternion& rotation,
                                                 TKZNodeList* list) {
  if (!list || !Has(kActive) || !owner) return;
  TKZNodeManager* manager = NodeManagerOf(owner);
  if (!manager) return;
  TEVector3 at = position;
  // Infinity, the default, means the pose's own height; 0.0 is a real height and is applied.
  if (std::isfinite(fixedHeight)) at.y = fixedHeight;
  const float scale = owner->GetScale();
  if (shape) {
    // The nodes within the shape's placed bounding sphere that the placed
    // shape overlaps.
    TEMatrix4x4 placement;
    MatrixFromQuaternionTranslation(rotation, at, &placement);
    const TRESphere& bound = shape->GetBoundingSphere();
    TKZNodeList near;
    // The search is centred on the pose, not on the sphere's centre, so the centre's offset is
    // added to the radius, which covers every rotation. An offset of 5, a radius of 2 and a scale
    // of 2 search (5 + 2) * 2 = 14.
    manager->CollectNodesInRadius(at, (Vector3Length(bound.centre) + bound.radius) * scale, &near, nullptr);
    for (int32_t i = 0; i < near.GetCount(); ++i) {
      TEVector3 point;
      if (manager->GetNodePosition(near[i], &point) < 0) continue;
      // The node is tested as a small sphere, so one lying just outside the shape can still count.
      if (shape->OverlapsSphere(TRESphere{point, 0.25f}, placement, scale)) list->Add(near[i]);
    }
  } else if (radius > 0.0f) {
    manager->CollectNodesInRadius(at, radius, list, nullptr);
  } else if (boxExtents[0] != 0.0f && boxExtents[1] != 0.0f && boxExtents[2] != 0.0f) {
    // The box, turned with the pose: the nodes whose offset lies within
    // every extent along the box's axes.
    TEMatrix4x4 placement;
    MatrixFromQuaternionTranslation(rotation, at, &placement);
    // Extents are measured from the centre, so the farthest corner is their length away: 1, 2 and
    // 2 give a reach of 3 for a box 2 by 4 by 4.
    const float reach = std::sqrt(boxExtents[0] * boxExtents[0] + boxExtents[1] * boxExtents[1] +
                                  boxExtents[2] * boxExtents[2]);
    TKZNodeList near;
    manager->CollectNodesInRadius(at, reach, &near, nullptr);
    for (int32_t i = 0; i < near.GetCount(); ++i) {
      TEVector3 point;
      if (manager->GetNodePosition(near[i], &point) < 0) continue;
      const TEVector3 d = {point.x - at.x, point.y - at.y, point.z - at.z};
      bool inside = true;
      for (int32_t axis = 0; axis < 3 && inside; ++axis) {
        // The offset is projected on one of the box's axes, a row of the placement. It is already
        // relative to the centre, so the translation is not needed. A node exactly on a face is
        // inside.
        const float along = d.x * placement.m[axis][0] + d.y * placement.m[axis][1] + d.z * placement.m[axis][2];
        inside = std::fabs(along) <= boxExtents[axis];
      }
      if (inside) list->Add(near[i]);
    }
  }
}

int32_t TExplosiveIFootprint::AppendNodes(TKZNodeList* list, int32_t rings) {
  if (!list) return 0;
  // With kept cells the pose is not looked at again; the nodes come from the cells stored by
  // Refresh.
  if (!Has(kKeepCells) && owner) {
    const TKZTransform& at = owner->GetWorldTransform();
    CollectFootprintNodes(at.position, at.rotation, list);
  }
  for (int32_t i = 0; i < cells.GetCount(); ++i) list->Add(TKZMoveSystem::NodeOfCell(cells.cells[i]));
  TKZNodeManager* manager = NodeManagerOf(owner);
  AppendGrownCells(cells, manager ? manager->GetMoveSystem() : nullptr, rings, list);
  return 0;
}

int32_t TExplosiveIFootprint::AppendRingNodes(TKZNodeList* list, int32_t rings) {
  if (!Has(kKeepCells) || !list) return -1;
  TKZNodeManager* manager = NodeManagerOf(owner);
  // Zero rings add nothing and still return 0.
  AppendGrownCells(cells, manager ? manager->GetMoveSystem() : nullptr, rings, list);
  return 0;
}

void TExplosiveIFootprint::EndUpdate() {
  // An unmatched call stops here instead of wrapping the unsigned counter to 255. With two nested
  // updates the lock goes 2, 1, 0 and only the last call refreshes, whether or not a refresh was
  // asked for meanwhile.
  if (updateLock == 0) return;
  if (--updateLock == 0) Refresh();
}

void TExplosiveIFootprint::Disable() {
  // This must run while the flag and the owner are still set, since the manager is reached through
  // the owner. A second call finds the flag cleared and removes nothing.
  if (Has(kEnabled) && !Has(kNoRegister))
    if (TKZNodeManager* manager = NodeManagerOf(owner)) manager->RemoveEntityFields(owner);
  flags &= static_cast<uint8_t>(~kEnabled);
  owner = nullptr;
}
