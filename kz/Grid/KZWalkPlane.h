// A moving walk plane: a walkable surface that travels with its entity. Its
// nodes keep fixed coordinates in the plane's node space while it moves; the
// node (x, z) has its centre at (x * 0.5 + 0.25, height, z * 0.5 + 0.25), and
// a node-space point p goes to the world as ((p + (-130, 0, -130)) rotated by
// the rotation) + position. While the world's walk-plane manager holds it,
// its layer id (128 or more) is the node layer of the entities standing on
// it, which it lists.
//
// Its nodes are held in fields of 8 x 8 cells (height in the plane's frame
// and a flag byte: 0x01 present, 0x02 open); while the plane is active they
// are entered into the node manager as dynamic fields.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "kz/Grid/KZNodeManager.h"

class TKZDynamicWalkPlaneManager;
class TKZDynamicWalkPlaneResource;

class TKZDynamicWalkPlane : public TEObject {
  TE_CLASS_INFO(TKZDynamicWalkPlane, TEObject, 0x4000201)

 public:
  TKZDynamicWalkPlane();
  ~TKZDynamicWalkPlane() override = default;

  // Stores the placement and builds the world matrix, its rigid inverse and
  // the up vector (the local +y rotated).
  void SetPlacement(const TEVector3& position, const TEQuaternion& rotation);
  const TEVector3& GetPosition() const { return position_; }
  const TEQuaternion& GetRotation() const { return rotation_; }
  const TEVector3& GetUpVector() const { return up_; }
  const TEMatrix4x4& GetWorldMatrix() const { return world_; }
  const TEMatrix4x4& GetInverseMatrix() const { return inverse_; }

  // A placement queued while the plane is held by a manager: one that
  // differs from the current placement in any of its seven numbers becomes
  // pending, an equal one cancels the pending one. A plane not yet held by a
  // manager takes the placement at once.
  void SetPendingPlacement(const TEVector3& position, const TEQuaternion& rotation);
  bool HasPendingPlacement() const { return pendingPosition_.x != __builtin_huge_valf(); }
  // Takes the pending placement and moves the entities standing on the plane
  // with it.
  void ApplyPendingPlacement();

  // Enters the plane's fields into the node manager as dynamic fields, and
  // takes them out again.
  virtual void Activate();
  virtual void Deactivate();
  bool IsActive() const { return (activeFlags & 1) != 0; }

  // Node space <-> world.
  void TransformToWorld(const TEVector3& local, TEVector3* out) const;
  void WorldToLocal(const TEVector3& world, TEVector3* out) const;
  void RotateToWorld(const TEVector3& direction, TEVector3* out) const;
  void RotateToLocal(const TEVector3& direction, TEVector3* out) const;
  void RotationToWorld(const TEQuaternion& rotation, TEQuaternion* out) const;
  void RotationToLocal(const TEQuaternion& rotation, TEQuaternion* out) const;

  // Takes the fields of a walk-plane resource (those inside the plane's
  // 64 x 64 fields; the later of two on one square stays out) in place of
  // the present ones; the world sphere follows the resource's sphere.
  void SetResource(TKZDynamicWalkPlaneResource* resource);
  TEObject* GetResource() const { return resource_.Get(); }
  // The resource's sphere in the world, its radius widened by 0.5 m.
  const TEVector3& GetWorldSphereCentre() const { return worldCentre_; }
  float GetWorldSphereRadius() const { return worldRadius_; }

  // Marks the node present (and open) with its height in the plane's frame.
  void SetNodeHeight(int32_t x, int32_t z, float height);
  // The fields (column, row, 64 cells of {float height, flags, 3 bytes}).
  int32_t GetFieldCount() const { return static_cast<int32_t>(fields_.size()); }
  void GetFieldCells(int32_t index, int32_t* column, int32_t* row, uint8_t cells[512]) const;
  // Every present node with its world position.
  void VisitNodes(TKZNodeCallback callback, void* user) const;
  // The present nodes of one field with their world positions.
  void VisitFieldNodes(int32_t index, TKZNodeCallback callback, void* user) const;
  // The field's sphere (its centre taken to the world) lies within the
  // radius + its radius + 0.5 m of the centre. A field set node by node has
  // no sphere and is always near.
  bool IsFieldNearSphere(int32_t index, const TEVector3& centre, float radius) const;
  // The ray (node space) against the plane's fields: true with the nearest
  // hit nearer than `distance`, which it lowers.
  bool RayCastFields(const TEVector3& origin, const TEVector3& direction, TKZNode* node, float* distance) const;
  // The node of a world point (its layer the plane's id).
  void WorldToNode(const TEVector3& world, TKZNode* out) const;
  // Clamps a world point into the node's square in the plane's frame.
  void ProjectPointToNode(TEVector3* point, const TKZNode& node) const;
  // Writes the height of a present node (plane frame); false otherwise.
  bool GetNodeLocalHeight(int32_t x, int32_t z, float* height) const;
  // 0 with the node's position in node space / in the world, -1 for a node
  // that is not present.
  int32_t GetNodeLocalPosition(int32_t x, int32_t z, TEVector3* out) const;
  int32_t GetNodeWorldPosition(int32_t x, int32_t z, TEVector3* out) const;

  // The local entities whose node lies on this plane (unique entries).
  void AddEntity(TEObject* entity);
  void RemoveEntity(TEObject* entity);
  const TEObjectList& GetEntities() const { return entities_; }

  int32_t layerId = -1;
  TKZDynamicWalkPlaneManager* manager = nullptr;  // not counted; set while registered
  TEObject* ownerEntity = nullptr;               // not counted
  // The "Surface Type" of the component resource that gives the plane: 0
  // judged by the angle of its up direction, 1 always a wall, else a floor.
  int32_t surfaceType = 0;
  int32_t footstepType = 0;  // the ground kind footstep sounds play for
  uint8_t activeFlags = 0;

 private:
  struct Field {
    int32_t column, row;
    uint64_t present;
    uint64_t open;
    float heights[64];
    // The resource field's sphere in node space; radius < 0 without one.
    TEVector3 centre;
    float radius;
  };
  const Field* FindField(int32_t column, int32_t row) const;

  TEVector3 position_;
  TEQuaternion rotation_ = {0.0f, 0.0f, 0.0f, 1.0f};
  TEVector3 pendingPosition_;
  TEQuaternion pendingRotation_ = {0.0f, 0.0f, 0.0f, 1.0f};
  TEVector3 up_;
  TEMatrix4x4 world_;
  TEMatrix4x4 inverse_;
  std::vector<Field> fields_;
  TERef resource_;
  TEVector3 worldCentre_ = {0.0f, 0.0f, 0.0f};
  float worldRadius_ = 0.0f;
  TEObjectList entities_;
};
