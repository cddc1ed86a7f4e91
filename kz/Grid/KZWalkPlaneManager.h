// The world's moving walk planes by layer id (128 and above). The manager
// hands out the ids (counting up from the map's next id), finds planes by id,
// applies their queued placements once per world step and answers the
// walk-plane part of the node queries. Planes are kept and visited in
// ascending id, so every station places, visits and breaks ray ties alike.
#pragma once
#include <cstdint>
#include <map>

#include "base/Object/EObject.h"
#include "kz/Grid/KZNodeManager.h"

class TKZDynamicWalkPlane;
class TKZWalkPlaneNodeFilter;
class TKZWorld;

class TKZDynamicWalkPlaneManager : public TEObject {
  TE_CLASS_INFO(TKZDynamicWalkPlaneManager, TEObject, 0x4000203)

 public:
  TKZDynamicWalkPlaneManager() = default;
  ~TKZDynamicWalkPlaneManager() override;
  TKZDynamicWalkPlaneManager(const TKZDynamicWalkPlaneManager&) = delete;
  TKZDynamicWalkPlaneManager& operator=(const TKZDynamicWalkPlaneManager&) = delete;

  void SetWorld(TKZWorld* world) { world_ = world; }
  TKZWorld* GetWorld() const { return world_; }
  // The node manager of the world that holds the manager; null without one.
  TKZNodeManager* GetNodeManager() const;

  // Registers the plane: an id of -1 (or below 128) or one already taken
  // becomes the first free id counting up from the map's next id, which then
  // becomes that id. The plane is activated. Returns 0 (-1 for null).
  int32_t AddPlane(TKZDynamicWalkPlane* plane);
  // Deactivates the plane, tells each entity on it once (0x5000E) and empties
  // its entity list; nothing when the plane is not registered.
  void RemovePlane(TKZDynamicWalkPlane* plane);
  TKZDynamicWalkPlane* FindPlane(int32_t id) const;
  int32_t GetPlaneCount() const { return static_cast<int32_t>(planes_.size()); }
  // Applies every plane's pending placement, in ascending id.
  void ApplyPendingPlacements();
  bool IsApplyingPlacements() const { return applying_ != 0; }

  // Every field index of every plane the filter does not reject.
  void VisitPlaneFields(void (*callback)(TKZDynamicWalkPlane*, int32_t, void*), void* user,
                        TKZWalkPlaneNodeFilter* filter) const;
  // The fields whose spheres lie near the sphere.
  void VisitFieldsNearSphere(const TEVector3& centre, float radius,
                             void (*callback)(TKZDynamicWalkPlane*, int32_t, void*), void* user,
                             TKZWalkPlaneNodeFilter* filter) const;
  // Every present node of the planes near the sphere, with its world
  // position (no distance test).
  void VisitNodesNear(const TEVector3& centre, float radius, TKZNodeCallback callback, void* user,
                      TKZWalkPlaneNodeFilter* filter) const;
  // A hit nearer than the result replaces it; true when one did.
  bool RayCastPlanes(const TKZNodeRayQuery& query, TKZNodeRayHit* result) const;
  int32_t GetPlaneNodeHeight(const TKZNode& node, float* height) const;
  // The plane's present nodes strictly closer than the radius; their world
  // points too when `positions` is given.
  void CollectPlaneNodesInRadius(const TKZDynamicWalkPlane* plane, const TEVector3& centre, float radius,
                                 TKZNodeList* nodes, std::vector<TEVector3>* positions) const;

  // Ascending id.
  const std::map<int32_t, TERef>& GetPlanes() const { return planes_; }

 private:
  TKZWorld* world_ = nullptr;  // not counted
  std::map<int32_t, TERef> planes_;
  uint8_t applying_ = 0;
};
