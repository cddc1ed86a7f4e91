/*
 * Works out which grid nodes an object covers and enters them in the world's node manager under
 * that object. The settings turn their mode into a collider or a circle radius; the live footprint
 * takes these over, computes the nodes from the owner's world transform and replaces what was
 * entered before. While a batch is open, or the footprint is not registered, an update only leaves
 * a pending mark. The working lists are shared by all footprints, so updates must not run on two
 * threads at once.
 */
#include "game/Objects/ObjectFootprint.h"

#include <algorithm>
#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kPropertyTypeFootprintMode = 0x464671;
constexpr uint32_t kPropertyTypeColliderLink = 0x410801;

// Negative values and NaN become 0, anything above kMaxRadius becomes kMaxRadius.
float ClampRadius(float value) { return value >= 0.0f ? std::min(value, TOFootprintR::kMaxRadius) : 0.0f; }

// Shared by every footprint: updates do not allocate per object.
TKZNodeList& ScratchNodes() {
  static TKZNodeList scratch;
  return scratch;
}
// What a shape on a deck reaches before the deck's own nodes are kept.
TKZNodeList& ReachedNodes() {
  // Has to be a different list from ScratchNodes: Update passes that one as the output, and
  // filtering a list into itself would mix what was reached with what is kept.
  static TKZNodeList reached;
  return reached;
}

TKZNodeManager* NodesOf(TKZLocalEntity* owner) {
  // Null without an owner or while the owner is in no world; callers test for it.
  TKZWorld* world = owner ? owner->GetEntityWorld() : nullptr;
  return world ? &world->GetNodeManagerObject() : nullptr;
}

}  // namespace

// --- Settings ---------------------------------------------------------------------------

void TOFootprintR::SerializeFields(TEStorageStream* stream) {
  stream->SerializeFloatDefault(radius, 0.0f, 31);
  stream->SerializeEmbedded(&collider, this, 32);
  stream->SerializeEnumDefault(&mode, 4, kModeModelCollider, 35);
}

void TOFootprintR::SetRadius(float value) { radius = ClampRadius(value); }

void TOFootprintR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Enum("Mode", "", kPropertyTypeFootprintMode, &mode);
  answer.Member("Collider", "", kPropertyTypeColliderLink, &collider);
  if (answer.Declare("Radius (Sphere)", "This value isn't scaled by the object scale! (requires to many changes)",
                     kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(radius));
    else
      SetRadius(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
}

void TOFootprintR::ResolveLinks(TEObject* owner, TEResourceManager* manager) {
  collider.Attach(owner, manager, nullptr);
}

void TOFootprintR::ReleaseLinks() { collider.Detach(); }

// The mode lets at most one of the two results be set; the other is null or 0. Both outputs are
// written in every case, so a shape from an earlier call does not linger. Either pointer may be
// null.
void TOFootprintR::GetShape(const TREModelResource* ownerModel, TREColliderResource** shape, float* circle) {
  TREColliderResource* found = nullptr;
  float r = 0.0f;
  if (mode == kModeModelCollider) {
    found = ownerModel ? ownerModel->GetColliderResource() : nullptr;
  } else if (mode == kModeLinkedCollider) {
    TEResource* target = collider.GetCachedTarget() ? collider.GetResource() : collider.FindResource();
    // A link can lead to a resource of another kind, which then counts as no collider.
    if (target && target->IsKindOf(TREColliderResource::kClassId)) found = static_cast<TREColliderResource*>(target);
  } else if (mode == kModeCircle) {
    // Clamped again because a radius read by SerializeFields has not been through SetRadius.
    r = ClampRadius(radius);
  }
  if (shape) *shape = found;
  if (circle) *circle = r;
}

// --- Live footprint ---------------------------------------------------------------------

void TOFootprint::ApplySettings(TOFootprintR* settings, const TREModelResource* ownerModel) {
  // With the depth raised, the Update calls below only mark the footprint pending, so a change of
  // both radius and collider costs one computation, at the end. Inside an outer batch that last
  // one waits too. Null settings clear both shapes.
  ++batchDepth;
  TREColliderResource* collider = nullptr;
  float radius = 0.0f;
  if (settings) settings->GetShape(ownerModel, &collider, &radius);
  if (radius != shapeRadius) {
    shapeRadius = radius;
    Update();
  }
  if (collider != shapeCollider) {
    shapeCollider = collider;
    Update();
  }
  if (--batchDepth == 0) Update();
}

void TOFootprint::Update() {
  if (batchDepth > 0 || !(flags & kRegistered) || !owner) {
    flags |= kPending;
    return;
  }
  TKZNodeList& scratch = ScratchNodes();
  scratch.nodes.Empty();
  // A disabled footprint adds nothing here, so the steps below take the entity's old fields out
  // and enter none.
  ComputeNodes(owner->GetWorldTransform(), &scratch);
  if (!(flags & kNoRegister)) {
    if (TKZNodeManager* nodes = NodesOf(owner)) {
      // Removal and addition share one deferred update, so the moment in between, when the object
      // covers nothing, need not be worked out by itself.
      nodes->BeginDeferredUpdate();
      nodes->RemoveEntityFields(owner);
      nodes->AddEntityFields(owner, scratch);
      nodes->EndDeferredUpdate();
    }
  }
  // Copied before the shared list is emptied; CollectNodes reads this copy later.
  if (flags & kOwnCells) ownNodes.Assign(scratch);
  scratch.nodes.Empty();
  flags &= static_cast<uint8_t>(~kPending);
  // Counts finished updates only; a call that merely left the pending mark returned earlier.
  ++updates;
}

// Adds to out without emptying it first. A disabled footprint, or an owner outside a world, leaves
// out as it was.
void TOFootprint::ComputeNodes(const TKZTransform& transform, TKZNodeList* out) {
  if (!out || !(flags & kEnabled)) return;
  TKZNodeManager* nodes = NodesOf(owner);
  if (!nodes) return;
  // On a moving deck (a walk-plane layer above the terrain's) only that
  // plane's nodes are taken, not the ground or blocks the shape reaches
  // below or beside it.
  const int32_t layer = owner->GetNode().layer;
  if (layer > TKZNodeManager::kTerrainLayer && owner->GetEntityWorld()->GetDynamicWalkPlanes().FindPlane(layer)) {
    TKZNodeList& reached = ReachedNodes();
    reached.nodes.Empty();
    ComputeShapeNodes(nodes, transform, &reached);
    for (int32_t i = 0; i < reached.GetCount(); ++i)
      if (reached[i].layer == layer) out->Add(reached[i]);
    reached.nodes.Empty();
    return;
  }
  ComputeShapeNodes(nodes, transform, out);
}

// The first shape present wins: collider, then circle, then box. With none of them nothing is
// added.
void TOFootprint::ComputeShapeNodes(TKZNodeManager* nodes, const TKZTransform& transform, TKZNodeList* out) {
  TEVector3 position = transform.position;
  // Infinity stands for no height override.
  if (heightOverride != __builtin_huge_valf()) position.y = heightOverride;
  // NaN stands for no scale override, and needs isnan since a NaN never compares equal to
  // anything.
  const float scale = !std::isnan(scaleOverride) ? scaleOverride : owner ? owner->GetScale() : 1.0f;
  if (shapeCollider) {
    TKZNodePickShape shape;
    shape.shape = shapeCollider;
    MatrixFromQuaternionTranslation(transform.rotation, position, &shape.placement);
    shape.scale = scale;
    nodes->CollectNodesInShape(shape, out, nullptr);
  } else if (shapeRadius > 0.0f) {
    nodes->CollectNodesInRadius(position, shapeRadius, out, nullptr);
  } else if (boxHalfExtents.x != 0.0f && boxHalfExtents.y != 0.0f && boxHalfExtents.z != 0.0f) {
    // The box as the sphere through its corners, trimmed to the box in the
    // box's frame.
    TEMatrix4x4 placement;
    MatrixFromQuaternionTranslation(transform.rotation, position, &placement);
    // Half extents of 3, 4 and 12 give a reach of 13. A node 13 away along the box's x axis is
    // collected but dropped again below, because 13 is more than 3.
    const float reach = std::sqrt(boxHalfExtents.x * boxHalfExtents.x + boxHalfExtents.y * boxHalfExtents.y +
                                  boxHalfExtents.z * boxHalfExtents.z);
    TKZNodeList around;
    nodes->CollectNodesInRadius(position, reach, &around, nullptr);
    for (int32_t i = 0; i < around.GetCount(); ++i) {
      TEVector3 at;
      if (nodes->GetNodePosition(around[i], &at) < 0) continue;
      TEVector3 local;
      // Measured in the box's frame so that a turned box is trimmed along its own sides. A node
      // counts by its position alone, not by how much of it the box overlaps.
      InverseTransformPoint(placement, at, &local);
      if (std::fabs(local.x) <= boxHalfExtents.x && std::fabs(local.y) <= boxHalfExtents.y &&
          std::fabs(local.z) <= boxHalfExtents.z)
        out->Add(around[i]);
    }
  }
}

int32_t TOFootprint::CollectNodes(TKZNodeList* out, int32_t rings) {
  if (!out) return -1;
  TKZNodeList base;
  // The kept list dates from the last finished update; without it the nodes are computed from
  // where the owner stands now.
  if (flags & kOwnCells)
    base.Assign(ownNodes);
  else if (owner)
    ComputeNodes(owner->GetWorldTransform(), &base);
  // Nodes the caller already had in out do not count as a success: the answer is 0 only if the
  // list grew.
  const int32_t first = out->GetCount();
  out->Append(base);
  if (rings > 0) {
    TKZNodeManager* nodes = NodesOf(owner);
    for (int32_t i = 0; i < base.GetCount(); ++i)
      for (int32_t dz = -rings; dz <= rings; ++dz)
        for (int32_t dx = -rings; dx <= rings; ++dx) {
          // Neighbours form a square on the node's own layer. Two nodes side by side with rings =
          // 1 span 4 by 3 nodes: the 2 themselves and up to 10 added around them.
          const TKZNode around{base[i].x + dx, base[i].z + dz, base[i].layer};
          if (nodes && !nodes->IsValidNode(around)) continue;
          // The squares of neighbouring nodes overlap, and the base nodes are in out already; the
          // two checks keep each from being added again.
          if (base.Find(around) < 0) out->AddUnique(around);
        }
  }
  return out->GetCount() > first ? 0 : -1;
}

int32_t TOFootprint::ClosestPoint(const TKZTransform& transform, const TEVector3& query, TEVector3* point,
                                  float* distance) {
  const float scale = !std::isnan(scaleOverride) ? scaleOverride : owner ? owner->GetScale() : 1.0f;
  if (shapeCollider) {
    TEMatrix4x4 placement;
    MatrixFromQuaternionTranslation(transform.rotation, transform.position, &placement);
    ClosestPointResult result;
    if (!shapeCollider->FindClosestPoint(query, &result, placement, scale)) return -1;
    TEVector3 world;
    // The point found is in the collider's unscaled frame and the placement holds no scale, so it
    // is scaled first: x = 2 at scale 1.5 goes in as 3.
    TransformPoint(placement, {result.first.x * scale, result.first.y * scale, result.first.z * scale}, &world);
    if (point) *point = world;
    if (distance) *distance = result.distance;
    return 0;
  }
  if (!(shapeRadius > 0.0f)) return -1;
  const float radius = shapeRadius * scale;
  TEVector3 d = {query.x - transform.position.x, query.y - transform.position.y, query.z - transform.position.z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A query inside the circle's sphere is its own closest point. This also takes a query exactly
  // at the centre, where the division below would be by zero.
  if (length <= radius) {
    if (point) *point = query;
    if (distance) *distance = 0.0f;
    return 0;
  }
  // For radius 2 and a query 5 away k is 0.4, which puts the point 2 from the centre and leaves a
  // distance of 3.
  const float k = radius / length;
  if (point) *point = {transform.position.x + d.x * k, transform.position.y + d.y * k, transform.position.z + d.z * k};
  if (distance) *distance = length - radius;
  return 0;
}

// Call it while the owner is still in its world, since the node manager is found through the owner
// and without it the fields are not removed. A second call does nothing.
void TOFootprint::Unregister() {
  if (!(flags & kRegistered)) return;
  if (!(flags & kNoRegister))
    if (TKZNodeManager* nodes = NodesOf(owner)) nodes->RemoveEntityFields(owner);
  ownNodes.nodes.Empty();
  // From here on Update only leaves the pending mark.
  flags &= static_cast<uint8_t>(~kRegistered);
}
