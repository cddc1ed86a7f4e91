/*
 * Keeps an entity's placement in two frames, the world's and that of its node's layer, and answers
 * collision, distance and pick questions from its collision models. A setter writes one frame,
 * derives the other and ends in SetWorldTransform, whose OnTransformChanged moves the bounding
 * sphere and octree entry, queues the view and tells the local components. Layers from
 * kFirstWalkPlaneLayer up are walk planes with frames of their own; below that the layer frame is
 * the world's. Conversions use the stored node layer, so the node has to be set before a world
 * transform that is to be converted. The shape queries rest on GetCollisionModelCount and
 * GetCollisionModel, which yield nothing until a subclass overrides them.
 */
#include "kz/Entity/KZLocalEntity.h"

#include <cmath>
#include <cstdio>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZNodePlacement.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr float kInfinity = __builtin_huge_valf();
constexpr uint32_t kLocalViewClassId = 0x400A00B;
constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kRadiansPerDegree = 0.017453292f;
// Above these bounding radii an entity is of size class 2 / 1.
constexpr float kLargeRadius = 20.0f;
constexpr float kMediumRadius = 3.0f;

// Compares exactly, without a tolerance. Unset positions made of infinities equal each other,
// while a quaternion and its negation count as different although they turn the same way.
bool SameTransform(const TKZTransform& a, const TKZTransform& b) {
  return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
         a.rotation.x == b.rotation.x && a.rotation.y == b.rotation.y && a.rotation.z == b.rotation.z &&
         a.rotation.w == b.rotation.w;
}

// Transforms and spheres are copied member by member along the placement
// chain: their builders write the position and the rotation (or radius)
// separately, and a whole-record copy reading across two such writes waits
// for them to reach the cache instead of taking them from the store queue.
void CopyTransform(TKZTransform* to, const TKZTransform& from) {
  to->position = from.position;
  to->rotation = from.rotation;
}

void CopySphere(TRESphere* to, const TRESphere& from) {
  to->centre = from.centre;
  to->radius = from.radius;
}

bool SameVector(const TEVector3& a, const TEVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool SameRotation(const TEQuaternion& a, const TEQuaternion& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The rotation to (degrees) / from an Euler angle of a quaternion.
float EulerAngle(const TEQuaternion& q, int axis) {
  float angles[3];
  QuaternionToEuler(q, &angles[0], &angles[1], &angles[2]);
  return angles[axis];
}

// ForEachCollisionPart's walk over several colliders: remembers whether the
// callback asked to stop.
struct PartRelay {
  TKZCollisionPartCallback callback;
  void* user;
  bool stopped;
};

// VisitResourceBoxes returns 0 whether or not its callback stopped it, so the stop is noted here
// for the loop over the models to see.
bool RelayPart(const TKZCollisionPart& part, void* user) {
  auto* relay = static_cast<PartRelay*>(user);
  if (relay->callback(part, relay->user)) return true;
  relay->stopped = true;
  return false;
}

// The bound of a set of parts in their frame.
struct BoundRelay {
  TRESphere sphere;
  // False until the first part arrives; the sphere has no meaning before that.
  bool any;
};

// The first sphere is copied instead of merged. Merging it with the zero sphere the record starts
// with would stretch the bound back to the frame's origin, however far away the part lies.
void EncloseSphere(BoundRelay* bound, const TRESphere& sphere) {
  if (!bound->any)
    bound->sphere = sphere;
  else
    SphereEnclose(&bound->sphere, sphere);
  bound->any = true;
}

bool EnclosePart(const TKZCollisionPart& part, void* user) {
  auto* bound = static_cast<BoundRelay*>(user);
  switch (part.type) {
    case TKZCollisionPart::kSphere:
      EncloseSphere(bound, part.GetSphere());
      break;
    case TKZCollisionPart::kCapsule: {
      TRESphere around;
      CapsuleBoundingSphere(part.GetCapsule(), &around);
      EncloseSphere(bound, around);
      break;
    }
    case TKZCollisionPart::kOrientedBox: {
      TEVector3 corners[8];
      OrientedBoxGetCorners(part.GetBox(), corners);
      // A box is convex, so a sphere that holds its eight corners holds all of it. The corners go
      // in as spheres of radius 0, which lets one routine do the merging.
      for (const TEVector3& corner : corners) EncloseSphere(bound, TRESphere{corner, 0.0f});
      break;
    }
    // A part of another type adds nothing to the bound, and the walk goes on.
    default:
      break;
  }
  return true;
}

// fn(model, world matrix, scale) for each collision model until it answers
// true; whether one did.
template <class Fn>
bool AnyCollisionModel(TKZLocalEntity* entity, Fn fn) {
  TEMatrix4x4 world;
  entity->GetWorldMatrix(&world);
  const float scale = entity->GetScale();
  const int32_t count = entity->GetCollisionModelCount();
  // Null models are skipped. A function that answers false each time is shown all the models,
  // which is how the nearest-hit and bounds queries below use this.
  for (int32_t i = 0; i < count; ++i)
    if (const TREModelResource* model = entity->GetCollisionModel(i))
      if (fn(*model, world, scale)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Collision parts.

void InitPlacementRecord(TKZCollisionPart* part) { *part = TKZCollisionPart(); }

void MakeCollisionPartSphere(const TRESphere& sphere, const TEMatrix4x4* matrix, TKZCollisionPart* part) {
  InitPlacementRecord(part);
  part->type = TKZCollisionPart::kSphere;
  if (!matrix) {
    // Without a matrix the part borrows the caller's sphere, which must then outlive the part.
    // With one the part holds its own transformed copy. Capsules and boxes follow the same rule.
    part->spherePointer = &sphere;
    return;
  }
  part->sphere = sphere;
  SphereTransform(&part->sphere, matrix);
}

void MakeCollisionPartCapsule(const TRECapsule& capsule, const TEMatrix4x4* matrix, TKZCollisionPart* part) {
  InitPlacementRecord(part);
  part->type = TKZCollisionPart::kCapsule;
  if (!matrix) {
    part->capsulePointer = &capsule;
    return;
  }
  part->capsule = capsule;
  CapsuleTransform(&part->capsule, *matrix);
}

void MakeCollisionPartBox(const TREOrientedBox& box, const TEMatrix4x4* matrix, TKZCollisionPart* part) {
  InitPlacementRecord(part);
  part->type = TKZCollisionPart::kOrientedBox;
  if (!matrix) {
    part->boxPointer = &box;
    return;
  }
  part->box = box;
  OrientedBoxTransform(&part->box, *matrix);
}

// Part and sphere must be given in the same frame, since nothing is converted here.
bool CollisionPartIntersectsSphere(const TKZCollisionPart& part, const TRESphere& sphere) {
  switch (part.type) {
    case TKZCollisionPart::kSphere:
      return SpheresOverlap(part.GetSphere(), sphere);
    case TKZCollisionPart::kCapsule:
      return CapsuleIntersectsSphere(part.GetCapsule(), sphere.centre, sphere.radius);
    case TKZCollisionPart::kOrientedBox:
      return OrientedBoxIntersectsSphere(part.GetBox(), sphere);
    default:
      return false;
  }
}

// Frame 0 hands out the scaled boxes in the model's own frame, frame 1 the same boxes placed by
// the matrix. A null callback or another frame gives -1, a null collider 0 with no calls. The
// count includes the box at which the callback stopped: if it answers false on the second of three
// boxes, the count is 2 and the result still 0.
int32_t VisitResourceBoxes(const TREColliderResource* collider, TKZCollisionPartCallback callback, int32_t frame,
                           void* user, const TEMatrix4x4* matrix, float scale, int32_t* count) {
  if (count) *count = 0;
  if (!callback || (frame != 0 && frame != 1)) return -1;
  if (!collider) return 0;
  TEMatrix4x4 identity;
  // To MakeCollisionPartBox a null matrix means borrow the box, so frame 1 gets an identity matrix
  // to have the box copied into the part.
  if (frame == 1 && !matrix) {
    MatrixIdentity(&identity);
    matrix = &identity;
  }
  for (int32_t i = 0; i < collider->GetBoxCount(); ++i) {
    TREOrientedBox box = collider->GetBoxes()[i];
    // Scaling is done in the model's frame, before the matrix places the box. The matrix therefore
    // needs to carry no scale.
    if (scale != 1.0f) OrientedBoxScale(&box, scale);
    TKZCollisionPart part;
    MakeCollisionPartBox(box, frame == 1 ? matrix : nullptr, &part);
    if (frame == 0) {  // the record points at a local copy: hold it inline
      part.box = box;
      part.boxPointer = nullptr;
    }
    if (count) ++*count;
    if (!callback(part, user)) break;
  }
  return 0;
}

TKZEOctree* GetEntityOctree(TKZEntity* entity) {
  return entity && entity->manager ? &entity->manager->GetEntityOctree() : nullptr;
}

// ---------------------------------------------------------------------------
// Construction, archive and properties.

TKZLocalEntity::TKZLocalEntity()
    : boundingSphere{{kInfinity, kInfinity, kInfinity}, 0.0f},
      worldTransform{{kInfinity, kInfinity, kInfinity}, {0.0f, 0.0f, 0.0f, 1.0f}},
      layerTransform{{kInfinity, kInfinity, kInfinity}, {0.0f, 0.0f, 0.0f, 1.0f}} {}

// An entity destroyed while filed would leave its octree node pointing at freed memory.
TKZLocalEntity::~TKZLocalEntity() { TKZEOctree::Unfile(this); }

void TKZLocalEntity::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  // Infinity marks a layer position that was never set. Activate looks for it to decide which of
  // the two transforms is derived from the other.
  const TEVector3 unset = {kInfinity, kInfinity, kInfinity};
  stream->SerializeVector3Default(layerTransform.position, &unset, 18);
  stream->SerializeQuat(layerTransform.rotation, 19);
  stream->SerializeVector3(worldTransform.position, 20);
  stream->SerializeQuat(worldTransform.rotation, 21);
  stream->SerializeIntDefault(nodeX, -1, 22);
  stream->SerializeIntDefault(nodeZ, -1, 23);
  stream->SerializeIntDefault(nodeLayer, -1, 24);
  stream->SerializeByteDefault(editLocked, 0, 25);
  // An entity read while it is filed keeps its octree entry true to its
  // position.
  if (stream->HasMode(kStorageModeRead) && octreeNode) UpdateBoundingSphere();
}

void TKZLocalEntity::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZEntity::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  static const char* const kRotationNames[3] = {"Rotation X", "Rotation Y", "Rotation Z"};
  for (int axis = 0; axis < 3; ++axis) {
    if (!answer.Declare(kRotationNames[axis], "", kPropertyTypeFloat)) continue;
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromFloat(EulerAngle(layerTransform.rotation, axis) * kDegreesPerRadian));
    } else {
      // One angle cannot be changed inside a quaternion, so all three are extracted, one is
      // replaced and the rotation is rebuilt. Writing 90 to an axis stores about 1.5708 radians.
      // Euler angles are not unique, so the other two may read back differently afterwards.
      float angles[3];
      QuaternionToEuler(layerTransform.rotation, &angles[0], &angles[1], &angles[2]);
      angles[axis] = FloatFromPropertyWord(answer.Word()) * kRadiansPerDegree;
      TEQuaternion rotation;
      QuaternionFromEuler(&rotation, angles[0], angles[1], angles[2]);
      // Goes through the setter so that the world rotation, the view and the components follow the
      // edit.
      SetLayerRotation(rotation);
    }
    answer.Answered();
  }
  answer.Bool("Edit Locked", "Locks the object, if locked, it cannot be moved.", &editLocked);
}

void TKZLocalEntity::CreateView(TERef& out) { CreateObjectByClassId(kLocalViewClassId, out); }

HRESULT TKZLocalEntity::ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                                       TKZEntityResource* newResource) {
  const HRESULT result = TKZEntity::ChangeResource(request, world, newResource);
  // Positive success codes are folded into 0; failures pass through unchanged.
  return result >= 0 ? 0 : result;
}

// Null while the entity has no world. Callers either check for that or hand the null on to the
// conversion functions, whose failure codes they test.
const TKZNodeManager* TKZLocalEntity::GetNodes() const {
  TKZWorld* world = GetEntityWorld();
  return world ? &world->GetNodeManagerObject() : nullptr;
}

// Does nothing when there is no world or no plane with that layer number.
void TKZLocalEntity::JoinWalkPlane(int32_t layer) {
  const TKZNodeManager* nodes = GetNodes();
  if (TKZDynamicWalkPlane* plane = nodes ? nodes->FindWalkPlane(layer) : nullptr) plane->AddEntity(this);
}

void TKZLocalEntity::LeaveWalkPlane(int32_t layer) {
  const TKZNodeManager* nodes = GetNodes();
  if (TKZDynamicWalkPlane* plane = nodes ? nodes->FindWalkPlane(layer) : nullptr) plane->RemoveEntity(this);
}

void TKZLocalEntity::Activate(TKZWorld* world) {
  TKZEntity::Activate(world);
  // The size class is stored here, and GetViewRegionKind answers from the stored value instead of
  // working it out again.
  viewRegionKind = GetSizeClass();
  if (nodeLayer >= TKZNodeManager::kFirstWalkPlaneLayer) JoinWalkPlane(nodeLayer);
  const TKZNodeManager* nodes = world ? &world->GetNodeManagerObject() : GetNodes();
  // With no layer position set, the world transform is the source and the layer transform is
  // derived from it, or copied from it if the conversion fails. Otherwise the layer transform is
  // the source and the world transform is rebuilt, or left alone if the layer cannot be converted.
  if (Vector3HasInfinity(layerTransform.position)) {
    if (TransformWorldToLayer(nodeLayer, &layerTransform, worldTransform, nodes) < 0) layerTransform = worldTransform;
  } else {
    TKZTransform fromLayer;
    // Passes false because the layer transform is the source here; converting back would only add
    // rounding to it.
    if (TransformLayerToWorld(nodeLayer, &fromLayer, layerTransform, nodes) >= 0) SetWorldTransform(fromLayer, false);
  }
  // Needed even after SetWorldTransform, which returns early when the transform is unchanged. The
  // sphere's centre starts at infinity and would otherwise stay there.
  UpdateBoundingSphere();
  if (world) world->AddPlacedEntity(this);
  // The live copies of the resource's user data, which its scripts read and
  // change while the entity is in the world.
  if (world) world->GetUserDataManager().AddEntityVariables(this);
  // The activation scripts come last, when the entity is placed and its variables exist.
  if (world && resource && resource->IsKindOf(TKZLocalEntityResource::kClassId))
    static_cast<TKZLocalEntityResource*>(resource)->DispatchActivationScripts(world, this);
}

void TKZLocalEntity::Deactivate() {
  if (nodeLayer >= TKZNodeManager::kFirstWalkPlaneLayer) LeaveWalkPlane(nodeLayer);
  TKZWorld* world = GetEntityWorld();
  if (world) world->RemovePlacedEntity(this);
  if (world) world->GetUserDataManager().RemoveEntityVariables(this);
  if (world && resource && resource->IsKindOf(TKZLocalEntityResource::kClassId))
    static_cast<TKZLocalEntityResource*>(resource)->DispatchDeactivationScripts(world, this);
  // The base step comes last, the mirror of Activate, where it comes first. The steps above still
  // look up the world through GetEntityWorld.
  TKZEntity::Deactivate();
}

void TKZLocalEntity::MarkSuspended() {
  TKZEntity::MarkSuspended();
  if (TKZSimulationViewManager* views = manager ? manager->GetViewManager() : nullptr) views->RefreshEntity(this);
}

void TKZLocalEntity::ClearSuspended() {
  TKZEntity::ClearSuspended();
  if (TKZSimulationViewManager* views = manager ? manager->GetViewManager() : nullptr) views->UpdateEntity(this);
}

void TKZLocalEntity::DescribeDetails(TEStringList* lines) {
  TKZEntity::DescribeDetails(lines);
  if (!lines) return;
  char line[160];
  const TEVector3& p = worldTransform.position;
  std::snprintf(line, sizeof line, "Position - X: %.2f  Y: %.2f  Z: %.2f", static_cast<double>(p.x),
                static_cast<double>(p.y), static_cast<double>(p.z));
  lines->Add(line, 0);
  std::snprintf(line, sizeof line, "Node     - X: %d  Z: %d  L: %d", nodeX, nodeZ, nodeLayer);
  lines->Add(line, 0);
}

// ---------------------------------------------------------------------------
// Transforms and nodes.

void TKZLocalEntity::UpdateBoundingSphere() {
  // The sphere is centred on the entity's position, not on the middle of its models. The radius is
  // kept, so this is a pure move.
  SetBoundingSphere(TRESphere{worldTransform.position, boundingSphere.radius});
}

void TKZLocalEntity::SetBoundingSphere(const TRESphere& sphere) {
  // An unchanged sphere must cost nothing here, as this runs on each change of the transform,
  // including pure rotations.
  if (SameVector(sphere.centre, boundingSphere.centre) && sphere.radius == boundingSphere.radius) return;
  if (!manager) {
    CopySphere(&boundingSphere, sphere);
  } else {
    // The old sphere is saved before it is overwritten, because the region manager is given it
    // along with the entity.
    const TRESphere old = boundingSphere;
    CopySphere(&boundingSphere, sphere);
    manager->GetRegionManager().QueueRegionUpdate(this, old);
  }
  // Comes after the new sphere is stored, since MoveEntity receives just the entity and no sphere.
  // An entity that is not filed in an octree skips this.
  if (octreeNode && octreeNode->owner) static_cast<TKZEOctree*>(octreeNode->owner->GetIndex())->MoveEntity(this);
}

void TKZLocalEntity::OnTransformChanged() {
  UpdateBoundingSphere();
  QueueEntityView();
  if (!HasLocalComponents()) return;  // nothing in the chain to tell
  // The next component is read after the call returns, so a component must stay in the chain and
  // alive during its own notification.
  for (TKZEComponentE* component = GetFirstComponent(); component; component = component->GetNext())
    if (component->IsKindOf(kLocalComponentClassId))
      static_cast<TKZLocalEntityComponentE*>(component)->OnTransformChanged();
}

// Called by SetNode on each change of node, with the new node already stored but the walk planes
// not yet switched.
void TKZLocalEntity::OnNodeChanged() {}
// Called by SetNode after OnNodeChanged, when the move crosses into another cell of 8 by 8 nodes.
void TKZLocalEntity::OnCellChanged() {}

// Rebuilds the world transform from the layer transform, which carries the entity along when its
// walk plane has moved. If the layer cannot be converted, the world transform stays as it was.
void TKZLocalEntity::ApplyLayerTransform() {
  TKZTransform world;
  if (TransformLayerToWorld(nodeLayer, &world, layerTransform, GetNodes()) >= 0) SetWorldTransform(world, false);
}

void TKZLocalEntity::OnLocalMessage(void*) {}

// A kind set in the resource wins over the radius. The limits themselves belong to the smaller
// class: a radius of 3 gives 0, 3.5 gives 1, 20 still gives 1 and 20.5 gives 2.
int32_t TKZLocalEntity::GetSizeClass() {
  if (resource && resource->IsKindOf(TKZLocalEntityResource::kClassId)) {
    const int32_t kind = static_cast<TKZLocalEntityResource*>(resource)->helper.viewRegionKind;
    if (kind != kViewRegionUnset) return kind;
  }
  if (boundingSphere.radius > kLargeRadius) return 2;
  if (boundingSphere.radius > kMediumRadius) return 1;
  return 0;
}

void TKZLocalEntity::AuxiliaryLocalHook() {}

// Takes the world as an argument, so it also works for an entity that has not joined one yet; with
// null it falls back to the entity's own. On a walk plane the layer rotation, when it converts,
// replaces the placement's world rotation.
int32_t TKZLocalEntity::PlaceAt(TKZWorld* world, const TKZPlacement& placement) {
  const TKZNodeManager* nodes = world ? &world->GetNodeManagerObject() : GetNodes();
  TKZTransform transform = {placement.position, placement.rotation};
  if (placement.node.layer >= TKZNodeManager::kFirstWalkPlaneLayer) {
    TEQuaternion rotation;
    if (RotationLayerToWorld(placement.node.layer, &rotation, placement.layerRotation, nodes) >= 0)
      transform.rotation = rotation;
  }
  // Converts with the placement's layer, because nodeLayer still holds the old one. For the same
  // reason SetWorldTransform is told not to recompute, and listeners it notifies still see the old
  // node.
  if (TransformWorldToLayer(placement.node.layer, &layerTransform, transform, nodes) < 0) layerTransform = transform;
  SetWorldTransform(transform, false);
  SetNode(placement.node);
  return 0;
}

int32_t TKZLocalEntity::PlaceOnNode(const TKZPlacement& placement) {
  // A locked entity refuses before anything is changed.
  if (editLocked) return -1;
  TKZTransform transform = {placement.position, placement.rotation};
  TEQuaternion rotation;
  if (RotationLayerToWorld(placement.node.layer, &rotation, placement.layerRotation, GetNodes()) >= 0)
    transform.rotation = rotation;
  // Has to come before SetWorldTransform, which here converts the transform with the stored node
  // layer and would otherwise use the old one.
  SetNode(placement.node);
  SetWorldTransform(transform, true);
  return 0;
}

const TKZTransform& TKZLocalEntity::GetWorldTransform() { return worldTransform; }

// The common end of the placement setters. With recompute false the caller has already dealt with
// the layer transform; with true it is derived from the new world transform, or copied from it if
// the conversion fails. An identical transform returns at once: nobody is notified and the layer
// transform is not touched.
void TKZLocalEntity::SetWorldTransform(const TKZTransform& transform, bool recompute) {
  if (SameTransform(transform, worldTransform)) return;
  KZ_ASSERT_SIMULATION_THREAD();
  CopyTransform(&worldTransform, transform);
  if (recompute && TransformWorldToLayer(nodeLayer, &layerTransform, transform, GetNodes()) < 0)
    layerTransform = transform;
  // Both transforms are final by now, so listeners can read either of them.
  OnTransformChanged();
}

float TKZLocalEntity::GetScale() { return 1.0f; }

void TKZLocalEntity::SetNode(const TKZNode& node) {
  const TKZNode old = GetNode();
  if (node == old) return;
  KZ_ASSERT_SIMULATION_THREAD();
  nodeX = node.x;
  nodeZ = node.z;
  nodeLayer = node.layer;
  OnNodeChanged();
  // Shifting by 3 gives the cell of 8 nodes: going from x 7 to 8 changes the cell from 0 to 1,
  // going from 8 to 9 does not. The shift rounds down, so an unset node at -1 lies in cell -1,
  // apart from node 0. A change of layer alone does not count.
  if ((old.x >> 3) != (node.x >> 3) || (old.z >> 3) != (node.z >> 3)) OnCellChanged();
  // An inactive entity is in no walk plane's list yet; Activate joins the plane of whatever layer
  // is stored then.
  if (IsActive() && old.layer != node.layer) {
    if (old.layer >= TKZNodeManager::kFirstWalkPlaneLayer) LeaveWalkPlane(old.layer);
    if (node.layer >= TKZNodeManager::kFirstWalkPlaneLayer) JoinWalkPlane(node.layer);
  }
}

void TKZLocalEntity::CopyPlacementFrom(TKZLocalEntity* other) {
  if (!other) return;
  // The node goes first, so that the copied world transform is converted with the layer just taken
  // over.
  SetNode(other->GetNode());
  SetWorldTransform(other->worldTransform, true);
}

void TKZLocalEntity::SetDisplayBit() {
  // A bit that is already set returns early, which saves queueing a view that would show no
  // change.
  if (display & kDisplayBit1) return;
  display |= kDisplayBit1;
  QueueEntityView();
}

void TKZLocalEntity::ClearDisplayBit() {
  if (!(display & kDisplayBit1)) return;
  display &= static_cast<uint8_t>(~kDisplayBit1);
  QueueEntityView();
}

void TKZLocalEntity::NotifyLocalComponents(void* argument) {
  if (!HasLocalComponents()) return;
  for (TKZEComponentE* component = GetFirstComponent(); component; component = component->GetNext())
    if (component->IsKindOf(kLocalComponentClassId))
      static_cast<TKZLocalEntityComponentE*>(component)->OnLocalNotify(argument);
}

bool TKZLocalEntity::CanStandAt(const TEVector3&) { return true; }
bool TKZLocalEntity::CanOccupyNode(const TKZNodeManager*, const TKZNode&) { return true; }
int32_t TKZLocalEntity::GetBehaviorClassId() { return 0; }
int32_t TKZLocalEntity::IsNotPaused(uint32_t) { return (flags & kFlagPaused) ? 0 : 1; }
int32_t TKZLocalEntity::GetViewRegionKind() { return viewRegionKind; }

void TKZLocalEntity::SetLayerPosition(const TEVector3& position) {
  if (SameVector(position, layerTransform.position)) return;
  layerTransform.position = position;
  // Off a walk plane the layer position is the world position, so it is used as it stands.
  TEVector3 world = position;
  const TKZNodeManager* nodes = GetNodes();
  // When the plane is not available the new layer position stays stored and the world transform is
  // left alone, to be brought up to date by a later conversion such as ApplyLayerTransform.
  if (nodeLayer >= TKZNodeManager::kFirstWalkPlaneLayer &&
      (!nodes || nodes->PlaneLocalToWorld(nodeLayer, &world, position) < 0))
    return;
  SetWorldTransform(TKZTransform{world, worldTransform.rotation}, false);
}

void TKZLocalEntity::SetLayerRotation(const TEQuaternion& rotation) {
  if (SameRotation(rotation, layerTransform.rotation)) return;
  layerTransform.rotation = rotation;
  TEQuaternion world;
  if (RotationLayerToWorld(nodeLayer, &world, rotation, GetNodes()) < 0) return;
  SetWorldTransform(TKZTransform{worldTransform.position, world}, false);
}

// Returns 0 when the transform is set or was already in place, and -1 when the layer cannot be
// converted.
int32_t TKZLocalEntity::SetLayerTransform(const TKZTransform& transform) {
  if (SameTransform(transform, layerTransform)) return 0;
  // Off a walk plane the layer frame is the world's: no world to look up.
  if (nodeLayer < TKZNodeManager::kFirstWalkPlaneLayer) {
    CopyTransform(&layerTransform, transform);
    SetWorldTransform(layerTransform, false);
    return 0;
  }
  TKZTransform world;
  // Converts before storing anything, so a failure leaves both transforms as they were.
  if (TransformLayerToWorld(nodeLayer, &world, transform, GetNodes()) < 0) return -1;
  layerTransform = transform;
  SetWorldTransform(world, false);
  return 0;
}

// Changes the node while the entity keeps its place in the world: the world transform is expressed
// in the new layer's frame. Setting that converts it back to the world, which can shift the entity
// by rounding. If the first conversion fails, the node has changed but neither transform has.
void TKZLocalEntity::MoveToNode(const TKZNode& node) {
  SetNode(node);
  TKZTransform inLayer;
  if (TransformWorldToLayer(nodeLayer, &inLayer, worldTransform, GetNodes()) >= 0) SetLayerTransform(inLayer);
}

void TKZLocalEntity::SetDisplayBitZero(uint8_t value) {
  // Just the one bit is taken from the value; the other display bits are preserved whatever the
  // caller passes.
  display = static_cast<uint8_t>((display & ~kDisplayBit0) | (value & kDisplayBit0));
  QueueEntityView();
}

int32_t TKZLocalEntity::GetLayerPlane(TREPlane* out) {
  // A layer of -1 means the entity is on no layer, so there is no plane to give.
  if (nodeLayer == -1 || !out) return -1;
  // Off the walk planes the answer is the plane y = 0, whatever height the entity stands at.
  if (nodeLayer < TKZNodeManager::kFirstWalkPlaneLayer) {
    *out = {{0.0f, 1.0f, 0.0f}, 0.0f};
    return 0;
  }
  const TKZNodeManager* nodes = GetNodes();
  const TKZDynamicWalkPlane* plane = nodes ? nodes->FindWalkPlane(nodeLayer) : nullptr;
  if (!plane) return -1;
  // The plane is stored as normal and offset, with normal · p + offset = 0 for points on it. An up
  // vector (0, 1, 0) through (4, 3, 0) gives the offset -3, and a point at height 3 then yields 3
  // - 3 = 0.
  const TEVector3& n = plane->GetUpVector();
  const TEVector3& origin = plane->GetPosition();
  *out = {n, -(n.x * origin.x + n.y * origin.y + n.z * origin.z)};
  return 0;
}

// Turns the entity in place, upright to its layer. Without a usable layer a null up vector is
// passed and the choice of up is left to QuaternionFromForwardUp.
void TKZLocalEntity::FaceDirection(const TEVector3& direction) {
  TKZWorld* world = GetEntityWorld();
  TEVector3 up;
  const bool haveUp =
      nodeLayer != -1 && GetLayerUpVector(GetNode(), world ? &world->GetDynamicWalkPlanes() : nullptr, &up) >= 0;
  TEQuaternion rotation;
  QuaternionFromForwardUp(haveUp ? &up : nullptr, direction, &rotation);
  SetWorldTransform(TKZTransform{worldTransform.position, rotation}, true);
}

void TKZLocalEntity::GetWorldMatrix(TEMatrix4x4* out) const {
  MatrixFromQuaternionTranslation(worldTransform.rotation, worldTransform.position, out);
}

// ---------------------------------------------------------------------------
// Collision models and parts.

int32_t TKZLocalEntity::GetCollisionModelCount() { return 0; }
TREModelResource* TKZLocalEntity::GetCollisionModel(int32_t) { return nullptr; }

// The callback answers true to go on, the reverse of AnyCollisionModel, where true ends the walk.
void TKZLocalEntity::VisitCollisionModels(TKZCollisionModelCallback callback, void* user) {
  if (!callback) return;
  const int32_t count = GetCollisionModelCount();
  for (int32_t i = 0; i < count; ++i)
    if (TREModelResource* model = GetCollisionModel(i))
      if (!callback(model, user)) return;
}

// Frame 0 gives parts in the entity's frame with the scale already applied, frame 1 gives them in
// the world. The result tells only whether the arguments were valid: it is 0 even with no models
// or after the callback stopped the walk.
int32_t TKZLocalEntity::ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) {
  if (!callback || (frame != 0 && frame != 1)) return -1;
  TEMatrix4x4 world;
  GetWorldMatrix(&world);
  PartRelay relay = {callback, user, false};
  const float scale = GetScale();
  const int32_t count = GetCollisionModelCount();
  // The flag ends the outer loop too; without it a callback that stopped within one model would be
  // called again for the next.
  for (int32_t i = 0; i < count && !relay.stopped; ++i) {
    const TREModelResource* model = GetCollisionModel(i);
    if (!model) continue;
    int32_t visited;
    VisitResourceBoxes(model->GetColliderResource(), &RelayPart, frame, &relay, frame == 1 ? &world : nullptr,
                       scale, &visited);
  }
  return 0;
}

// The secondary parts are the same as the primary ones until a subclass separates the two.
int32_t TKZLocalEntity::ForEachSecondaryPart(TKZCollisionPartCallback callback, int32_t frame, void* user) {
  return ForEachCollisionPart(callback, frame, user);
}

// Works out a fresh sphere from the collision parts, unlike the stored boundingSphere, which it
// neither reads nor changes. Returns -1 when there are no parts.
int32_t TKZLocalEntity::GetBoundingSphere(TRESphere* out) {
  BoundRelay bound = {{{0.0f, 0.0f, 0.0f}, 0.0f}, false};
  ForEachCollisionPart(&EnclosePart, 0, &bound);
  if (!bound.any || !out) return -1;
  TEMatrix4x4 world;
  GetWorldMatrix(&world);
  // The bound is gathered in the entity's frame and moved to the world once. The matrix holds
  // rotation and translation only, as the parts were scaled already.
  SphereTransform(&bound.sphere, &world);
  *out = bound.sphere;
  return 0;
}

int32_t TKZLocalEntity::GetSecondaryBoundingSphere(TRESphere* out) {
  BoundRelay bound = {{{0.0f, 0.0f, 0.0f}, 0.0f}, false};
  ForEachSecondaryPart(&EnclosePart, 0, &bound);
  if (!bound.any || !out) return -1;
  TEMatrix4x4 world;
  GetWorldMatrix(&world);
  SphereTransform(&bound.sphere, &world);
  *out = bound.sphere;
  return 0;
}

bool TKZLocalEntity::IntersectsSphere(const TRESphere& sphere, int32_t* error) {
  TEMatrix4x4 world;
  GetWorldMatrix(&world);
  struct Test {
    TRESphere local;
    bool hit;
  } test = {sphere, false};
  // Moving the one sphere into the entity's frame spares moving each part to the world. The radius
  // needs no change, because the matrix carries no scale.
  InverseTransformPoint(world, sphere.centre, &test.local.centre);
  const int32_t result = ForEachCollisionPart(
      [](const TKZCollisionPart& part, void* user) {
        auto* t = static_cast<Test*>(user);
        t->hit = CollisionPartIntersectsSphere(part, t->local);
        // Stops at the first hit, so that a later part cannot overwrite the flag with a miss.
        return !t->hit;
      },
      0, &test);
  if (error) *error = result < 0 ? result : 0;
  return test.hit;
}

bool TKZLocalEntity::GetBoundingBox(TREAABox* box) {
  if (!box) return false;
  AABoxReset(box);
  bool any = false;
  AnyCollisionModel(this, [&](const TREModelResource& model, const TEMatrix4x4& world, float scale) {
    TREAABox placed;
    if (model.GetColliderWorldBounds(PlacedModelPose(world, scale), &placed)) {
      // Extending by the two extreme corners is enough to take in an axis-aligned box.
      AABoxExtendPoint(box, placed.minimum);
      AABoxExtendPoint(box, placed.maximum);
      any = true;
    }
    // Answers false even after a success, so that the remaining models are added to the box.
    return false;
  });
  return any;
}

bool TKZLocalEntity::IntersectsFrustum(const TREViewFrustum& frustum) {
  // Tests the stored bounding sphere alone, which is cheap but coarse; ModelsIntersectFrustum
  // tests the collision boxes.
  return ViewFrustumTestSphere(frustum, boundingSphere.centre, boundingSphere.radius);
}

int32_t TKZLocalEntity::GetCenterLocation(TKZMoveDestination* out) {
  if (!out) return -1;
  out->entity = this;
  out->nodeX = nodeX;
  out->nodeZ = nodeZ;
  out->nodeLayer = nodeLayer;
  out->worldPosition = worldTransform.position;
  out->layerPosition = layerTransform.position;
  return 0;
}

bool TKZLocalEntity::GetVerticalExtent(float* lowest, float* highest) {
  TREAABox box;
  const bool found = GetBoundingBox(&box);
  // Without collision bounds both heights are 0, so the result, not the heights, tells whether
  // there was anything to measure.
  if (lowest) *lowest = found ? box.minimum.y : 0.0f;
  if (highest) *highest = found ? box.maximum.y : 0.0f;
  return found;
}

bool TKZLocalEntity::ModelsIntersectSphere(const TRESphere& sphere) {
  return AnyCollisionModel(this, [&](const TREModelResource& model, const TEMatrix4x4& world, float scale) {
    return model.OverlapColliderSphere(PlacedModelPose(world, scale), sphere);
  });
}

bool TKZLocalEntity::ModelsIntersectOrientedBox(const TREOrientedBox& box) {
  return AnyCollisionModel(this, [&](const TREModelResource& model, const TEMatrix4x4& world, float scale) {
    return model.OverlapColliderBox(PlacedModelPose(world, scale), box);
  });
}

bool TKZLocalEntity::ModelsIntersectBox(const TREAABox& box) {
  TREOrientedBox oriented;
  OrientedBoxFromAABox(box, &oriented);
  return ModelsIntersectOrientedBox(oriented);
}

bool TKZLocalEntity::ModelsIntersectFrustum(const TREViewFrustum& frustum) {
  struct Test {
    const TREViewFrustum* frustum;
    bool hit;
  } test = {&frustum, false};
  ForEachCollisionPart(
      [](const TKZCollisionPart& part, void* user) {
        auto* t = static_cast<Test*>(user);
        // Reads the part as an oriented box, the kind VisitResourceBoxes makes. Frame 1 puts it in
        // the world, where the frustum is.
        t->hit = ViewFrustumTestOrientedBox(*t->frustum, part.GetBox());
        return !t->hit;
      },
      1, &test);
  return test.hit;
}

bool TKZLocalEntity::ModelsIntersectCapsule(const TRECapsule& capsule) {
  struct Test {
    const TRECapsule* capsule;
    bool hit;
  } test = {&capsule, false};
  ForEachCollisionPart(
      [](const TKZCollisionPart& part, void* user) {
        auto* t = static_cast<Test*>(user);
        // The capsule is given in the world as well, hence the world-frame parts. The first hit
        // ends the walk.
        t->hit = CapsuleIntersectsOrientedBox(*t->capsule, part.GetBox());
        return !t->hit;
      },
      1, &test);
  return test.hit;
}

bool TKZLocalEntity::ClosestPointOnModels(const TEVector3& point, TEVector3* out) {
  float best = kInfinity;
  AnyCollisionModel(this, [&](const TREModelResource& model, const TEMatrix4x4& world, float scale) {
    ClosestPointResult found;
    // The comparison is strict, so of two models at the same distance the first one keeps its
    // point.
    if (model.QueryColliderClosestPoint(PlacedModelPose(world, scale), point, &found) && found.distance < best) {
      best = found.distance;
      // Inside or on a box the point is its own closest point.
      if (out) *out = found.distance > 0.0f ? ColliderPointToWorld(world, found.second, scale) : point;
    }
    return false;
  });
  // The distance leaves infinity only when some model gave a closest point; otherwise the output
  // was never written.
  return best != kInfinity;
}

float TKZLocalEntity::DistanceToModels(const TEVector3& point) {
  TEVector3 closest;
  // Infinity for an entity without colliders lets a search for the nearest entity pass over it
  // without a special case.
  return ClosestPointOnModels(point, &closest) ? Distance3(point, closest) : kInfinity;
}

float TKZLocalEntity::DistanceTo(const TEVector3& point) { return Distance3(point, worldTransform.position); }

void TKZLocalEntity::PickTest(const TKZPickProbe& probe, TKZPickResult* result) {
  if (!result) return;
  // Modes 1 and 2 test each model with the ray in world space, 1 by the model's own ray test and 2
  // by its collider. Mode 4 tests the collision parts and fills the second set of result fields.
  // Other modes leave the result as it is.
  if (probe.mode == 1 || probe.mode == 2) {
    AnyCollisionModel(this, [&](const TREModelResource& model, const TEMatrix4x4& world, float scale) {
      float distance;
      const bool hit = probe.mode == 1
                           ? model.IntersectRayModelPose(PlacedModelPose(world, scale), probe.origin, probe.direction, &distance)
                           : model.IntersectColliderRay(PlacedModelPose(world, scale), probe.origin, probe.direction, &distance);
      // Replaces just a farther hit, so one result record can be passed from entity to entity and
      // ends with the nearest.
      if (hit && distance < result->distance) {
        result->object = this;
        result->distance = distance;
      }
      return false;
    });
    return;
  }
  if (probe.mode != 4) return;
  TEMatrix4x4 world;
  GetWorldMatrix(&world);
  // The ray in the entity's frame, its direction normalised.
  struct Ray {
    TEVector3 origin, direction;
    float nearest;
  } ray;
  InverseTransformPoint(world, probe.origin, &ray.origin);
  const TEVector3& d = probe.direction;
  // The matrix rows are the entity's axes in the world, so a dot product with each one undoes the
  // rotation; a direction takes no translation. If the first row is (0, 0, -1), a world direction
  // of (0, 0, -1) becomes local x = 1.
  ray.direction = {d.x * world.m[0][0] + d.y * world.m[0][1] + d.z * world.m[0][2],
                   d.x * world.m[1][0] + d.y * world.m[1][1] + d.z * world.m[1][2],
                   d.x * world.m[2][0] + d.y * world.m[2][1] + d.z * world.m[2][2]};
  // Written as a negated comparison so that NaN is turned away along with a zero length.
  if (!(NormalizeVector3(&ray.direction) > 0.0f)) return;
  ray.nearest = kInfinity;
  ForEachCollisionPart(
      [](const TKZCollisionPart& part, void* user) {
        auto* r = static_cast<Ray*>(user);
        // Starts at infinity so that a missed part, or one of a type not tested below, cannot
        // become the nearest.
        float distance = kInfinity;
        if (part.type == TKZCollisionPart::kSphere) {
          distance = RaySphereDistance(part.GetSphere(), r->origin, r->direction);
        } else if (part.type == TKZCollisionPart::kOrientedBox) {
          if (!OrientedBoxRayDistance(part.GetBox(), r->origin, r->direction, &distance)) distance = kInfinity;
        }
        if (distance < r->nearest) r->nearest = distance;
        // Goes on after a hit, because parts come in no order of distance.
        return true;
      },
      0, &ray);
  if (ray.nearest < result->secondDistance) {
    result->secondObject = this;
    result->secondDistance = ray.nearest;
  }
  // The visitor is shown the parts in the world frame, whether or not the ray hit one of them.
  if (probe.partVisitor) ForEachCollisionPart(probe.partVisitor, 1, probe.partUser);
}

int32_t GetEntityGroundPlane(TKZEntity* entity, TREPlane* plane) {
  // The class check makes the cast below valid; a null entity or one without a placement gives -1.
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return -1;
  return static_cast<TKZLocalEntity*>(entity)->GetLayerPlane(plane);
}
