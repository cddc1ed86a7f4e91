// The local entity: the engine entity that has a place in the world. It keeps
// a world transform and a transform relative to its node layer, a node
// address on the movement grid, a bounding sphere filed in the entity octree,
// a view-region kind, collision models and parts for picking and overlap
// tests, and a view of its own. Every placed thing of the game derives from
// it.
//
// Node layers: below 127 block fields, 127 the terrain, 128 and above moving
// walk planes. On a walk plane the layer-relative transform is in the plane's
// frame, so the entity follows the plane whenever ApplyLayerTransform runs
// after the plane has moved; a missing plane makes the conversion fail.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZNodeManager.h"
#include "render/Geometry/REGeometry.h"

class TKZFootPrintSessionControler;
class TKZLocalEntity;
struct TKZFootprintRequest;
struct TKZMoveDestination;
class TREColliderResource;
class TREModelResource;
struct TKZOctreeNode;
struct TKZPickProbe;
struct TKZPickResult;

// A collision part: a sphere, a capsule or an oriented box, either held
// inline (made with a matrix: copied and transformed) or pointed at.
struct TKZCollisionPart {
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kSphere = 0;
  static constexpr int32_t kCapsule = 1;
  static constexpr int32_t kOrientedBox = 2;

  int32_t type = kNone;
  const TRESphere* spherePointer = nullptr;
  TRESphere sphere{};
  const TRECapsule* capsulePointer = nullptr;
  TRECapsule capsule{};
  const TREOrientedBox* boxPointer = nullptr;
  TREOrientedBox box{};

  const TRESphere& GetSphere() const { return spherePointer ? *spherePointer : sphere; }
  const TRECapsule& GetCapsule() const { return capsulePointer ? *capsulePointer : capsule; }
  const TREOrientedBox& GetBox() const { return boxPointer ? *boxPointer : box; }
};

// (part, user data): false ends the visit.
using TKZCollisionPartCallback = bool (*)(const TKZCollisionPart& part, void* user);
// (model, user data): false ends the visit.
using TKZCollisionModelCallback = bool (*)(TREModelResource* model, void* user);

// Type -1, every pointer and the inline shapes cleared.
void InitPlacementRecord(TKZCollisionPart* part);
// With a matrix the shape is copied inline and transformed; without one the
// record points at it.
void MakeCollisionPartSphere(const TRESphere& sphere, const TEMatrix4x4* matrix, TKZCollisionPart* part);
void MakeCollisionPartCapsule(const TRECapsule& capsule, const TEMatrix4x4* matrix, TKZCollisionPart* part);
void MakeCollisionPartBox(const TREOrientedBox& box, const TEMatrix4x4* matrix, TKZCollisionPart* part);
bool CollisionPartIntersectsSphere(const TKZCollisionPart& part, const TRESphere& sphere);
// Every oriented box of the collider as a type-2 part: scaled when the scale
// is not 1, and for frame 1 placed by the matrix (identity when none); frame
// 0 keeps model space. -1 without a callback or for another frame, 0
// otherwise (also when there is no collider). `count` receives the parts
// passed.
int32_t VisitResourceBoxes(const TREColliderResource* collider, TKZCollisionPartCallback callback, int32_t frame,
                           void* user, const TEMatrix4x4* matrix, float scale, int32_t* count);

// Where PlaceAt and PlaceOnNode put an entity: a world position and
// rotation, the node, and for walk-plane layers the rotation relative to the
// plane.
struct TKZPlacement {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  TKZNode node;
  TEQuaternion layerRotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

class TKZLocalEntity : public TKZEntity {
  TE_CLASS_INFO(TKZLocalEntity, TKZEntity, 0x4000072)

 public:
  // Visibility byte bits, display byte bits.
  static constexpr uint8_t kVisibilityA = 0x1;
  static constexpr uint8_t kVisibilityB = 0x2;
  static constexpr uint8_t kDisplayBit0 = 0x1;
  static constexpr uint8_t kDisplayBit1 = 0x2;
  // The view-region kind before it is set.
  static constexpr int32_t kViewRegionUnset = 127;
  // Class id of the local components that hear of transform changes.
  static constexpr uint32_t kLocalComponentClassId = 0x40000E0;

  TKZLocalEntity();
  ~TKZLocalEntity() override;

  // The entity's 10-15, then 18 layer-relative position (default
  // +infinity), 19 layer-relative rotation, 20 world position, 21 world
  // rotation, 22-24 node X, Z, layer (default -1), 25 edit locked (0).
  void SerializeFields(TEStorageStream* stream) override;
  // "Alias", then "Rotation X", "Rotation Y", "Rotation Z" (degrees, from
  // and into the layer-relative rotation) and "Edit Locked".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // A new TKZLocalView when that class is registered.
  void CreateView(TERef& out) override;
  // Placed in the world and seen through a view.
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceView; }
  // Any non-negative result becomes 0.
  HRESULT ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                         TKZEntityResource* newResource) override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // Adds the position and node lines.
  void DescribeDetails(TEStringList* lines) override;
  // Suspending takes the entity out of every player view; resuming lets each
  // player view test it again.
  void MarkSuspended() override;
  void ClearSuspended() override;

  // --- Virtual operations of the local entity --------------------------------
  // The bounding sphere at the world position with the current radius.
  virtual void UpdateBoundingSphere();
  // UpdateBoundingSphere; queues the view; the local components hear of it.
  virtual void OnTransformChanged();
  virtual void OnNodeChanged();
  virtual void OnCellChanged();
  // The world transform from the layer-relative one (no recomputation back).
  virtual void ApplyLayerTransform();
  virtual void OnLocalMessage(void* message);
  // The resource's view-region kind when it gives one, else by the bounding
  // radius: above 20 gives 2, above 3 gives 1, else 0.
  virtual int32_t GetSizeClass();
  virtual void AuxiliaryLocalHook();
  virtual int32_t PlaceAt(TKZWorld* world, const TKZPlacement& placement);
  // -1 when edit locked.
  virtual int32_t PlaceOnNode(const TKZPlacement& placement);
  virtual int32_t GetCollisionModelCount();
  virtual TREModelResource* GetCollisionModel(int32_t index);
  virtual void PickTest(const TKZPickProbe& probe, TKZPickResult* result);
  virtual int32_t GetViewRegionKind();
  virtual bool ModelsIntersectFrustum(const TREViewFrustum& frustum);
  virtual bool ModelsIntersectBox(const TREAABox& box);
  virtual bool ModelsIntersectOrientedBox(const TREOrientedBox& box);
  virtual bool ModelsIntersectCapsule(const TRECapsule& capsule);
  virtual bool ModelsIntersectSphere(const TRESphere& sphere);
  // +infinity without collider boxes.
  virtual float DistanceToModels(const TEVector3& point);
  virtual bool ClosestPointOnModels(const TEVector3& point, TEVector3* out);
  virtual float DistanceTo(const TEVector3& point);
  // False without collider boxes.
  virtual bool GetBoundingBox(TREAABox* box);
  // Final, as SetWorldTransform: the placement chain calls both directly.
  virtual const TKZTransform& GetWorldTransform() final;
  // The value the out-of-sync check records beside the transform: 0 here.
  virtual int32_t GetSyncStateValue() { return 0; }
  // Nothing when it equals the world transform; with recompute the
  // layer-relative transform follows (a copy when the layer refuses).
  virtual void SetWorldTransform(const TKZTransform& transform, bool recompute) final;
  virtual float GetScale();
  virtual void SetNode(const TKZNode& node);
  virtual void CopyPlacementFrom(TKZLocalEntity* other);
  virtual void SetDisplayBit();
  virtual void ClearDisplayBit();
  virtual void NotifyLocalComponents(void* argument);
  virtual bool CanStandAt(const TEVector3& position);
  virtual bool CanOccupyNode(const TKZNodeManager* nodes, const TKZNode& node);
  virtual int32_t GetBehaviorClassId();
  // -1 without a callback or for a frame other than 0 (model space) and 1
  // (world).
  virtual int32_t ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user);
  // -1 without collision parts.
  virtual int32_t GetBoundingSphere(TRESphere* out);
  virtual bool IntersectsSphere(const TRESphere& sphere, int32_t* error);
  virtual int32_t ForEachSecondaryPart(TKZCollisionPartCallback callback, int32_t frame, void* user);
  virtual int32_t GetSecondaryBoundingSphere(TRESphere* out);
  // False with 0 and 0 without a bounding box.
  virtual bool GetVerticalExtent(float* lowest, float* highest);
  // 1 when not paused.
  virtual int32_t IsNotPaused(uint32_t filter);
  // Stamps the entity's footprint into the session with its marking
  // operations; plain entities have none.
  virtual void MarkFootprint(TKZFootPrintSessionControler* /*session*/, const TKZFootprintRequest& /*request*/) {}
  // The requesting mover's own marks; nothing here.
  virtual void AdjustOwnFootprint(const TKZFootprintRequest& /*request*/, TKZFootPrintSessionControler* /*session*/) {}
  // The bounding sphere against the frustum's planes.
  virtual bool IntersectsFrustum(const TREViewFrustum& frustum);
  // Where a mover heading for this entity goes: the entity, its node and its
  // world and layer positions. Returns 0.
  virtual int32_t GetCenterLocation(TKZMoveDestination* out);
  // The entity's nearest point to the query point and its distance; -1
  // without touching the outputs for entities that have no such answer.
  virtual int32_t GetClosestPoint(const TEVector3& /*point*/, TEVector3* /*out*/, float* /*distance*/) { return -1; }

  // --- Operations -------------------------------------------------------------
  // Nothing when all four values are equal; otherwise stores the sphere and,
  // while the entity sits in the entity octree, moves it there.
  void SetBoundingSphere(const TRESphere& sphere);
  void SetLayerPosition(const TEVector3& position);
  void SetLayerRotation(const TEQuaternion& rotation);
  // -1 when the node layer refuses it (a missing walk plane).
  int32_t SetLayerTransform(const TKZTransform& transform);
  // SetNode, then the world transform re-expressed in the new layer.
  void MoveToNode(const TKZNode& node);
  void SetDisplayBitZero(uint8_t value);
  // -1 for layer -1 or a missing plane.
  int32_t GetLayerPlane(TREPlane* out);
  // Looks along the direction with the layer's up vector.
  void FaceDirection(const TEVector3& direction);
  void VisitCollisionModels(TKZCollisionModelCallback callback, void* user);
  // The world matrix of the world transform.
  void GetWorldMatrix(TEMatrix4x4* out) const;
  TKZNode GetNode() const { return TKZNode{nodeX, nodeZ, nodeLayer}; }
  const TKZTransform& GetLayerTransform() const { return layerTransform; }
  const TRESphere& GetEntityBoundingSphere() const { return boundingSphere; }

  // --- Data (declared order) ----------------------------------------------------
  uint8_t visibility = kVisibilityB;
  int32_t viewRegionKind = kViewRegionUnset;
  uint8_t display = kDisplayBit0 | kDisplayBit1;
  TRESphere boundingSphere;
  TKZOctreeNode* octreeNode = nullptr;  // the entity-octree node holding it
  TKZTransform worldTransform;
  TKZTransform layerTransform;
  int32_t nodeX = -1;
  int32_t nodeZ = -1;
  int32_t nodeLayer = -1;
  uint8_t editLocked = 0;

 private:
  const TKZNodeManager* GetNodes() const;
  void JoinWalkPlane(int32_t layer);
  void LeaveWalkPlane(int32_t layer);
};

// The entity octree of the entity's manager; null without one.
class TKZEOctree;
TKZEOctree* GetEntityOctree(TKZEntity* entity);

// The plane (a, b, c, d) of the ground the entity stands on: (0, 1, 0, 0)
// below layer 128 (block fields and the terrain), the moving walk plane's
// above. -1 for an entity that is no local entity, has no node or whose walk
// plane is missing.
int32_t GetEntityGroundPlane(TKZEntity* entity, TREPlane* plane);
