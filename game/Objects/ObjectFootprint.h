// The ground a placed object takes: the resource's footprint settings (how
// the shape is found) and the live footprint that works out the movement
// grid's nodes under the object and registers them with the node manager as
// the object's field entries, so that movers treat them as taken.
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Grid/Footprint.h"
#include "kz/Grid/KZMoveLists.h"
#include "render/Models/REModelLinks.h"

class TEResourceManager;
class TKZLocalEntity;
class TKZNodeManager;
class TREColliderResource;
class TREModelResource;
struct TKZTransform;

// The footprint settings of a resource: a mode (0 the collider of the
// owner's model, 1 the linked collider, 2 a circle of the radius, others
// nothing), the collider link and the circle's radius.
class TOFootprintR : public TEObject {
  TE_CLASS_INFO(TOFootprintR, TEObject, 0x464670)

 public:
  static constexpr int32_t kModeModelCollider = 0;
  static constexpr int32_t kModeLinkedCollider = 1;
  static constexpr int32_t kModeCircle = 2;
  static constexpr float kMaxRadius = 100.0f;

  // 31 radius (default 0.0), 32 collider link, 35 mode (default 0).
  void SerializeFields(TEStorageStream* stream) override;
  // "Mode", "Collider", "Radius (Sphere)".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The collider link attached with the owner resource; released again.
  void ResolveLinks(TEObject* owner, TEResourceManager* manager);
  void ReleaseLinks();
  // Clamped into 0 .. 100 (NaN stores 0).
  void SetRadius(float value);
  // The shape the mode names: the collider (the model's for mode 0, the
  // link's target for mode 1, looked up by reference while it has none)
  // and the radius (mode 2 only; a stored value outside 0 .. 100 is used
  // clamped, NaN as 0).
  void GetShape(const TREModelResource* ownerModel, TREColliderResource** collider, float* radius);

  float radius = 0.0f;
  TREColliderResourceLink collider;
  int32_t mode = kModeModelCollider;
};

class TOFootprint : public TFootprint {
  TE_CLASS_INFO(TOFootprint, TFootprint, 0x46466f)

 public:
  static constexpr uint8_t kRegistered = 0x01;   // the owner is active
  static constexpr uint8_t kOwnCells = 0x02;     // keeps the nodes of the last update
  static constexpr uint8_t kPending = 0x04;      // an update waits
  static constexpr uint8_t kEnabled = 0x08;
  static constexpr uint8_t kNoRegister = 0x10;   // registers nothing with the node manager

  // The settings' shape inside one batch: changing collider and radius
  // together updates once (also when nothing changed).
  void ApplySettings(TOFootprintR* settings, const TREModelResource* ownerModel);
  // Only marks the update pending inside a batch or while unregistered;
  // else the nodes at the owner's transform become its field entries (the
  // old ones removed first, one deferred node update).
  void Update();
  // The nodes under the shape at the transform (nothing while disabled):
  // the collider's boxes placed and scaled by the owner's scale, else the
  // nodes within the radius (not scaled), else the box. An owner on a
  // moving deck's layer takes only that deck's nodes.
  void ComputeNodes(const TKZTransform& transform, TKZNodeList* out);
  // The nodes now (computed, or those of the last update with kOwnCells),
  // plus `rings` rings of nodes around them.
  int32_t CollectNodes(TKZNodeList* out, int32_t rings);
  // The closest point of the shape to the query: the collider placed by the
  // transform and the owner's scale, else a sphere of radius x scale. -1
  // without a shape.
  int32_t ClosestPoint(const TKZTransform& transform, const TEVector3& query, TEVector3* point, float* distance);
  // Takes the owner's entries out of the node manager (unless it registers
  // none) and marks it unregistered.
  void Unregister();

  void SetEnabled(bool enabled) {
    flags = static_cast<uint8_t>(enabled ? (flags | kEnabled) : (flags & ~kEnabled));
  }
  bool IsEnabled() const { return (flags & kEnabled) != 0; }
  bool IsRegistered() const { return (flags & kRegistered) != 0; }

  float heightOverride = __builtin_huge_valf();
  // The scale the shape takes in place of the owner's (NaN: the owner's),
  // for a footprint that measures another entity's place.
  float scaleOverride = __builtin_nanf("");
  TKZLocalEntity* owner = nullptr;  // not counted
  uint8_t flags = kEnabled;
  uint8_t batchDepth = 0;
  TKZNodeList ownNodes;  // with kOwnCells
  TREColliderResource* shapeCollider = nullptr;
  float shapeRadius = 0.0f;
  TEVector3 boxHalfExtents = {0.0f, 0.0f, 0.0f};
  int32_t updates = 0;  // node registrations run

 private:
  // The nodes of every store the shape reaches.
  void ComputeShapeNodes(TKZNodeManager* nodes, const TKZTransform& transform, TKZNodeList* out);
};
