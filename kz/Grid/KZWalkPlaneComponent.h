// The dynamic walk-plane component: its resource carries the walk plane an
// entity gives the world (the authored walk-plane resource, the footstep and
// surface types and an optional hook-up offset and rotation); its live
// component owns the run-time plane, keeps it on the entity's transform and
// registers it with the world's walk-plane manager while the entity is in the
// world.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneResource.h"

class TEIntList;

// Offset and rotation of the plane relative to its entity.
class TKZDynamicWalkPlaneCHookUpR : public TEObject {
  TE_CLASS_INFO(TKZDynamicWalkPlaneCHookUpR, TEObject, 0x400010D)

 public:
  static constexpr float kMaxDegrees = 360.0f;

  // 30 offset, 31..33 the rotations in degrees (all default 0).
  void SerializeFields(TEStorageStream* stream) override;
  // "Offset" and the three rotations (set clamps them).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // The identity flag and the angles in radians from the stored values.
  void UpdateHookUp();
  // Degrees, clamped to -360..360 (not a number counts as 0).
  void SetRotationX(float degrees);
  void SetRotationY(float degrees);
  void SetRotationZ(float degrees);
  // Rx Ry Rz, then the offset (row vectors); the identity while the flag
  // is set. True when the matrix is not the identity.
  bool BuildHookUpMatrix(TEMatrix4x4* out) const;
  bool IsIdentity() const { return identity_ != 0; }
  const TEVector3& GetRadians() const { return radians_; }

  TEVector3 offset = {0.0f, 0.0f, 0.0f};
  float rotationX = 0.0f;
  float rotationY = 0.0f;
  float rotationZ = 0.0f;

 private:
  uint8_t identity_ = 1;
  TEVector3 radians_ = {0.0f, 0.0f, 0.0f};
};

class TKZDynamicWalkPlaneCR : public TKZLocalEntityComponentR {
  TE_CLASS_INFO(TKZDynamicWalkPlaneCR, TKZLocalEntityComponentR, 0x40000E3)

 public:
  static constexpr uint32_t kFootstepTypeCode = 0x400A008;
  static constexpr uint32_t kSurfaceTypeCode = 0x400A057;

  // After the base's: 40 the walk plane, 41 footstep type, 42 the hook-up,
  // 44 surface type (43 is not used). The hook-up is recomputed on reading.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  void GetTypeText(TEString& out) override;
  // Attaches the walk plane's mesh link to the owner and recomputes the
  // hook-up.
  HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner) override;
  // Detaches the mesh link.
  HRESULT ReleaseLinks() override;
  // The walk plane's debug drawing through the hook-up, then the placement.
  void RenderDebug(const TEMatrix4x4& placement, TREDebugRenderer* renderer) const;

  TKZDynamicWalkPlaneResource walkPlane;
  int32_t footstepType = 0;
  TKZDynamicWalkPlaneCHookUpR hookUp;
  int32_t surfaceType = 0;
};

class TKZDynamicWalkPlaneCE : public TKZLocalEntityComponentE {
  TE_CLASS_INFO(TKZDynamicWalkPlaneCE, TKZLocalEntityComponentE, 0x40000E2)

 public:
  // Sent to the entity once its plane is registered.
  static constexpr int32_t kPlaneRegisteredCode = 0x5000B;

  TKZDynamicWalkPlaneCE();
  ~TKZDynamicWalkPlaneCE() override;

  // After the base's: 30 the plane's layer id, so that a restored world
  // gives the plane its old id.
  void SerializeFields(TEStorageStream* stream) override;

  // The entity enters the grid of its world: the plane takes the entity's
  // transform, is registered with the world's walk-plane manager and the
  // entity is told (kPlaneRegisteredCode).
  void AddToGrid(TEObject* nodeManager) override;
  void RemoveFromGrid() override;
  // The plane follows the entity's transform through the hook-up.
  void OnTransformChanged() override;
  void BindResource(TKZEComponentR* componentResource) override;
  void UnbindResource() override;
  // Appends the plane's layer id.
  void CollectWalkPlaneIds(TEIntList* ids);

  bool IsRegistered() const { return registered_ != 0; }
  TKZDynamicWalkPlane& GetPlane() { return plane_; }

 private:
  // The entity's transform through the hook-up.
  void PlacementFromEntity(TEVector3* position, TEQuaternion* rotation);

  TKZDynamicWalkPlane plane_;
  TKZDynamicWalkPlaneCR* bound_ = nullptr;
  TKZDynamicWalkPlaneResource* walkPlane_ = nullptr;
  uint8_t registered_ = 0;
};

// Registers the three classes (a class registered before keeps its first
// registration).
void RegisterWalkPlaneComponentClasses();
