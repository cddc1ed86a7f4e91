// The entity octree: every placed entity of a world by its bounding sphere,
// answering the spatial queries of the game (sphere collection and visits,
// frustum, box and capsule visits, the paired-sphere visit of the view
// regions, notification of the entities in a sphere, ray picking). It stands
// on the loose-octree grid (kz/Entity/KZOctreeGrid.h); its nodes keep arrays
// of entries that repeat each entity's sphere, so queries read node memory
// only. An entity off the grid or without a finite position lives in the
// outside node and is never found.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "render/Geometry/REGeometry.h"

class TKZLocalEntity;

// A pool block of 1,024 nodes with empty entry arrays.
class TKZEOctreeNodeBuffer : public TEObject {
  TE_CLASS_INFO(TKZEOctreeNodeBuffer, TEObject, 0x400000E)

 public:
  TREOctreeRecordBlock block;
};

// The free list of nodes (not counted).
class TKZEOctreeNodeList : public TEList {
  TE_CLASS_INFO(TKZEOctreeNodeList, TEList, 0x400000F)
};

// (entity, user data, continue flag): clearing the flag asks the walk to
// stop, as each walk defines.
struct TKZEOctreeHandler {
  void (*callback)(TKZLocalEntity* entity, void* user, bool* carryOn) = nullptr;
  void* user = nullptr;
};

// CollectSphereFiltered's query. With a callback an entity is added only
// when the callback accepts it and the list holds fewer than the maximum;
// with usePosition the entity's world position (not its sphere) must lie
// within the radius.
struct TKZESphereQuery {
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  bool (*callback)(TKZLocalEntity* entity, void* user) = nullptr;
  void* user = nullptr;
  int32_t maximumCount = 0x7FFFFFFF;
  bool usePosition = false;
};

class TKZEOctree : public TEObject {
  TE_CLASS_INFO(TKZEOctree, TEObject, 0x400000C)

 public:
  TKZEOctree();
  TKZEOctree(const TKZEOctree&) = delete;
  TKZEOctree& operator=(const TKZEOctree&) = delete;
  // Every entity still held loses its node.
  ~TKZEOctree() override;

  // The entity manager's grid: cells of 64, smallest node 4 (4 levels).
  bool SetupGrid(int32_t cellSize, int32_t smallestNodeSize, const TEVector3& minimum, const TEVector3& maximum);
  void FreeGrid();

  // Files the entity by its bounding sphere; nothing when it has a node.
  void InsertEntity(TKZLocalEntity* entity);
  // Nothing when it has no node.
  void RemoveEntity(TKZLocalEntity* entity) { Unfile(entity); }
  // Takes the entity out of whatever octree holds it (a node knows its grid).
  static void Unfile(TKZLocalEntity* entity);
  // After the entity's bounding sphere changed: most moves only refresh its
  // entry.
  void MoveEntity(TKZLocalEntity* entity);

  // Empties the list, then adds every entity whose sphere overlaps the
  // query sphere, except the excluded one.
  void CollectSphere(const TRESphere& sphere, TEObjectList* list, const TKZLocalEntity* excluded);
  void CollectSphereFiltered(const TKZESphereQuery& query, TEObjectList* list);
  void VisitSphere(const TRESphere& sphere, const TKZEOctreeHandler& handler);
  // Appends the entries (each entity with the sphere it is filed by) that
  // VisitSphere would visit, in its order. Walks made by several queries
  // about one centre can share them: a concentric sphere no larger meets a
  // part of them in the same order, told by EntryMeetsSphere.
  void CollectSphereEntries(const TRESphere& sphere, std::vector<TKZEOctreeEntry>* out);
  // The sphere walks' test of an entry's filed sphere.
  static bool EntryMeetsSphere(const TKZEOctreeEntry& entry, const TRESphere& sphere) {
    // Distance squared written out: this runs for every entry a walk meets.
    const float dx = entry.centre.x - sphere.centre.x, dy = entry.centre.y - sphere.centre.y,
                dz = entry.centre.z - sphere.centre.z;
    const float reach = sphere.radius + entry.radius;
    return dx * dx + dy * dy + dz * dz <= reach * reach;
  }
  // Notify with the message on every active entity in the sphere.
  void NotifySphere(const TRESphere& sphere, TENotifyMessage* message);
  // The entities inside exactly one of the two spheres.
  void VisitSpherePair(const TRESphere& a, const TRESphere& b, const TKZEOctreeHandler& handler);
  // A cleared continue flag ends the entries of that node.
  void VisitFrustum(const TREViewFrustum& frustum, const TKZEOctreeHandler& handler);
  // A cleared continue flag ends the walk (inside the big node: only the
  // big node).
  void VisitBox(const TREAABox& box, const TKZEOctreeHandler& handler);
  void VisitCapsule(const TRECapsule& capsule, const TKZEOctreeHandler& handler);
  // True when the result holds a hit afterwards.
  bool PickRay(const TKZPickProbe& probe, TKZPickResult* result);

  TKZOctreeGrid& GetGrid() { return grid_; }
  TKZOctreeNode* GetOutsideNode() { return grid_.GetOutsideNode(); }
  TKZOctreeNode* GetBigNode() { return grid_.GetBigNode(); }

 private:
  static void AppendEntry(TKZOctreeNode* node, TKZLocalEntity* entity);
  static void RemoveEntry(TKZOctreeNode* node, TKZLocalEntity* entity);

  TKZEOctreeNodeList freeNodes_;
  TKZOctreeGrid grid_;
};
