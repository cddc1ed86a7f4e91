/*
 * Keeps the moving walk planes of a world in a map keyed by layer id and runs them through their
 * life: given an id and activated, placed once per step, searched by node queries, then taken out.
 * A plane's layerId must equal its map key while it is registered, because removal looks it up by
 * that id. The queries share one pattern: the filter rejects whole layers by id, a bounding sphere
 * test drops distant planes, and the planes left do the work field by field. Rays are turned into
 * each plane's local space, while sphere queries stay in world space.
 */
#include "kz/Grid/KZWalkPlaneManager.h"

#include <algorithm>

#include "base/System/EDebug.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZNodeFilter.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

namespace {

// The message an entity gets when the plane it stands on leaves.
constexpr int32_t kPlaneLeavingCode = 0x5000E;

// A plane with a resource has a world sphere; one without (fields set node
// by node) is always searched.
bool SphereNear(const TKZDynamicWalkPlane& plane, const TEVector3& centre, float radius) {
  if (!plane.GetResource()) return true;
  const TEVector3& c = plane.GetWorldSphereCentre();
  const float dx = c.x - centre.x, dy = c.y - centre.y, dz = c.z - centre.z;
  const float reach = radius + plane.GetWorldSphereRadius();
  return dx * dx + dy * dy + dz * dz <= reach * reach;
}

// Finds the point of the ray nearest to the sphere's centre and compares its squared distance with
// the squared radius. The dot product is a length along the ray only for a direction of unit
// length.
bool SegmentNear(const TKZDynamicWalkPlane& plane, const TKZNodeRayQuery& query) {
  if (!plane.GetResource()) return true;
  const TEVector3& c = plane.GetWorldSphereCentre();
  const TEVector3& o = query.origin;
  const TEVector3& d = query.direction;
  const float along = (c.x - o.x) * d.x + (c.y - o.y) * d.y + (c.z - o.z) * d.z;
  // Clamped at 0, so a plane behind the origin is measured from the origin itself; with maxLength
  // 5 and a centre 8 along, the point at 5 is tested.
  const float t = std::min(std::max(along, 0.0f), std::min(query.maxLength, 1.0e6f));
  const float dx = o.x + d.x * t - c.x, dy = o.y + d.y * t - c.y, dz = o.z + d.z * t - c.z;
  const float r = plane.GetWorldSphereRadius();
  return dx * dx + dy * dy + dz * dz <= r * r;
}

}  // namespace

TKZDynamicWalkPlaneManager::~TKZDynamicWalkPlaneManager() {
  // A plane may be held elsewhere and outlive the manager, so its uncounted back pointer is
  // cleared before the map goes.
  for (auto& entry : planes_) entry.second.As<TKZDynamicWalkPlane>()->manager = nullptr;
}

TKZNodeManager* TKZDynamicWalkPlaneManager::GetNodeManager() const {
  return world_ ? &world_->GetNodeManagerObject() : nullptr;
}

// Keeps a usable, free id and otherwise searches upwards for one. A plane already registered here
// counts as success and is not activated again. When no id is left, the plane is returned
// unchanged with -1.
int32_t TKZDynamicWalkPlaneManager::AddPlane(TKZDynamicWalkPlane* plane) {
  if (!plane) return -1;
  if (plane->manager == this) return 0;
  int32_t id = plane->layerId < TKZNodeManager::kFirstWalkPlaneLayer || plane->layerId > TKZNodeManager::kLastWalkPlaneLayer
                   ? -1
                   : plane->layerId;
  if (id == -1 || planes_.count(id)) {
    TKZMap* map = world_ ? world_->GetMap() : nullptr;
    // The search begins at the map's stored id and does not wrap round to lower ones. Without a
    // map it begins at the first walk-plane layer.
    int32_t next = map ? map->nextWalkPlaneId : TKZNodeManager::kFirstWalkPlaneLayer;
    if (next < TKZNodeManager::kFirstWalkPlaneLayer) next = TKZNodeManager::kFirstWalkPlaneLayer;
    while (next <= TKZNodeManager::kLastWalkPlaneLayer && planes_.count(next)) ++next;
    if (next > TKZNodeManager::kLastWalkPlaneLayer) {
      DebugPrintf("No walk-plane id is left above %d", kDebugError, TKZNodeManager::kLastWalkPlaneLayer);
      return -1;
    }
    id = next;
    // Stores the id just used, not the one after it. The next search steps over it while it is
    // taken, and can hand it out again once its plane has gone.
    if (map) map->nextWalkPlaneId = id;
  }
  plane->layerId = id;
  plane->manager = this;
  planes_[id] = plane;
  plane->Activate();
  return 0;
}

void TKZDynamicWalkPlaneManager::RemovePlane(TKZDynamicWalkPlane* plane) {
  if (!plane) return;
  const auto found = planes_.find(plane->layerId);
  // The id alone is not enough: an unregistered plane can carry the id of another one that is
  // registered, and that one must stay.
  if (found == planes_.end() || found->second.Get() != plane) return;
  // Erasing the map entry may drop the last reference, so this one keeps the plane alive to the
  // end of the call.
  TERef keep(plane);
  plane->Deactivate();
  // The messages go to a copy of the list, since an entity may leave the plane while handling its
  // message and so shift the items of the original.
  TEObjectList entities;
  for (int32_t i = 0; i < plane->GetEntities().GetCount(); ++i) entities.Add(plane->GetEntities().GetItem(i));
  for (int32_t i = 0; i < entities.GetCount(); ++i) {
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.sender = plane;
    message.code = kPlaneLeavingCode;
    entities.GetItem(i)->Notify(&message);
  }
  while (plane->GetEntities().GetCount() > 0) plane->RemoveEntity(plane->GetEntities().GetItem(0));
  // Cleared only after the messages, so while the entities are told, the plane still has its
  // manager and FindPlane still returns it.
  plane->manager = nullptr;
  planes_.erase(found);
}

TKZDynamicWalkPlane* TKZDynamicWalkPlaneManager::FindPlane(int32_t id) const {
  const auto found = planes_.find(id);
  return found == planes_.end() ? nullptr : found->second.As<TKZDynamicWalkPlane>();
}

void TKZDynamicWalkPlaneManager::ApplyPendingPlacements() {
  // IsApplyingPlacements reads this flag, so code called during a placement can tell that the loop
  // is running.
  applying_ = 1;
  for (auto& entry : planes_) entry.second.As<TKZDynamicWalkPlane>()->ApplyPendingPlacement();
  applying_ = 0;
}

// The callback must not remove the plane being visited: that would erase the map entry the loop
// stands on.
void TKZDynamicWalkPlaneManager::VisitPlaneFields(void (*callback)(TKZDynamicWalkPlane*, int32_t, void*),
                                                  void* user, TKZWalkPlaneNodeFilter* filter) const {
  for (const auto& entry : planes_) {
    auto* plane = entry.second.As<TKZDynamicWalkPlane>();
    if (filter && filter->RejectLayer(entry.first)) continue;
    for (int32_t i = 0; i < plane->GetFieldCount(); ++i) callback(plane, i, user);
  }
}

void TKZDynamicWalkPlaneManager::VisitFieldsNearSphere(const TEVector3& centre, float radius,
                                                       void (*callback)(TKZDynamicWalkPlane*, int32_t, void*),
                                                       void* user, TKZWalkPlaneNodeFilter* filter) const {
  for (const auto& entry : planes_) {
    if (filter && filter->RejectLayer(entry.first)) continue;
    auto* plane = entry.second.As<TKZDynamicWalkPlane>();
    // One test of the whole plane spares the test of each field. A plane without a resource passes
    // here, and its fields are then tested singly.
    if (!SphereNear(*plane, centre, radius)) continue;
    for (int32_t i = 0; i < plane->GetFieldCount(); ++i)
      if (plane->IsFieldNearSphere(i, centre, radius)) callback(plane, i, user);
  }
}

void TKZDynamicWalkPlaneManager::VisitNodesNear(const TEVector3& centre, float radius, TKZNodeCallback callback,
                                                void* user, TKZWalkPlaneNodeFilter* filter) const {
  // Carries the caller's callback and user pointer through the single user argument. It can live
  // on the stack because the visit finishes before this method returns.
  struct Visit {
    TKZNodeCallback callback;
    void* user;
  } visit{callback, user};
  VisitFieldsNearSphere(
      centre, radius,
      [](TKZDynamicWalkPlane* plane, int32_t index, void* u) {
        auto* v = static_cast<Visit*>(u);
        plane->VisitFieldNodes(index, v->callback, v->user);
      },
      &visit, filter);
}

// Goes through the planes in turn and narrows result->distance with each hit, so the caller must
// set that distance beforehand. The plane reports distances in its local space and they are
// compared directly with world ones, which relies on the transform keeping lengths.
bool TKZDynamicWalkPlaneManager::RayCastPlanes(const TKZNodeRayQuery& query, TKZNodeRayHit* result) const {
  TKZWalkPlaneNodeFilter* filter = nullptr;
  // A node filter of another kind is not applied here; the planes are then searched unfiltered.
  if (query.nodeFilter && query.nodeFilter->IsKindOf(TKZWalkPlaneNodeFilter::kClassId))
    filter = query.nodeFilter.As<TKZWalkPlaneNodeFilter>();
  bool found = false;
  for (const auto& entry : planes_) {
    auto* plane = entry.second.As<TKZDynamicWalkPlane>();
    if (filter && filter->RejectLayer(entry.first)) continue;
    const TKZEntity* owner = plane->ownerEntity && plane->ownerEntity->IsKindOf(TKZEntity::kClassId)
                                 ? static_cast<const TKZEntity*>(plane->ownerEntity)
                                 : nullptr;
    bool excluded = false;
    // Exclusion goes by the id of the owner entity, so a plane without such an owner cannot be
    // excluded.
    for (int32_t id : query.excludedEntities) excluded = excluded || (owner && owner->id == id);
    if (excluded || !SegmentNear(*plane, query)) continue;
    TEVector3 origin, direction;
    plane->WorldToLocal(query.origin, &origin);
    plane->RotateToLocal(query.direction, &direction);
    // The search starts from the tighter limit: with a result at 10 and maxLength 6, the plane is
    // given 6.
    float distance = std::min(result->distance, query.maxLength);
    TKZNode node;
    if (!plane->RayCastFields(origin, direction, &node, &distance)) continue;
    // The strict comparison leaves the earlier hit in place on a tie, so of two planes hit at 4
    // the one with the lower id stays. Written as a negation, it also turns away a NaN distance.
    if (!(distance < result->distance) || distance > query.maxLength) continue;
    result->distance = distance;
    result->node = node;
    found = true;
  }
  return found;
}

int32_t TKZDynamicWalkPlaneManager::GetPlaneNodeHeight(const TKZNode& node, float* height) const {
  const TKZDynamicWalkPlane* plane = FindPlane(node.layer);
  TEVector3 p;
  // An unknown layer or a node without a position gives -1 and leaves the height untouched.
  if (!plane || plane->GetNodeWorldPosition(node.x, node.z, &p) < 0) return -1;
  *height = p.y;
  return 0;
}

// Works from the plane's sphere to the fields' spheres to the single nodes. Either output may be
// null, and positions are appended without clearing the vector.
void TKZDynamicWalkPlaneManager::CollectPlaneNodesInRadius(const TKZDynamicWalkPlane* plane, const TEVector3& centre,
                                                           float radius, TKZNodeList* nodes,
                                                           std::vector<TEVector3>* positions) const {
  if (!plane || !SphereNear(*plane, centre, radius)) return;
  struct Collect {
    TEVector3 c;
    float r2;
    TKZNodeList* nodes;
    std::vector<TEVector3>* positions;
  } c{centre, radius * radius, nodes, positions};
  const auto collect = [](const TKZNode& node, const TEVector3& p, void* user) {
    auto* c = static_cast<Collect*>(user);
    const float dx = p.x - c->c.x, dy = p.y - c->c.y, dz = p.z - c->c.z;
    // Strictly inside: with radius 2, a node exactly 2 away gives 4 < 4 and is left out.
    if (!(dx * dx + dy * dy + dz * dz < c->r2)) return;
    if (c->nodes) c->nodes->Add(node);
    if (c->positions) c->positions->push_back(p);
  };
  for (int32_t i = 0; i < plane->GetFieldCount(); ++i)
    if (plane->IsFieldNearSphere(i, centre, radius)) plane->VisitFieldNodes(i, collect, &c);
}
