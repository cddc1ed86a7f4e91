// The world's entry point to the ground model of half-metre nodes. It owns
// the move system's cell grid and the three field stores (block fields,
// terrain fields and the dynamic fields of moving walk planes), registers
// which entities stand on which nodes, and answers the node queries: where a
// node is, how high, which node is nearest to a point, which nodes lie in a
// radius and where a ray first meets the ground. Every query dispatches on
// the node's layer: below 127 a block field, 127 the terrain, 128 and above
// the walk plane of that id (found through the world's walk-plane manager).
//
// Changed only on the simulation thread; readers on other threads hold a
// reader's share of its lock (or of the terrain's). Its own operations take
// no lock.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/System/EThread.h"

class TKZBlockFieldContainer;
class TKZDynamicWalkPlane;
class TKZMoveSystem;
class TKZMoveTargetList;
class TKZTerrain;

// A node address: half-metre node x and z and the node layer (below 127 a
// block field, 127 the terrain, 128 and above the moving walk plane of that
// id; -1 none).
struct TKZNode {
  int32_t x = -1;
  int32_t z = -1;
  int32_t layer = -1;
  bool operator==(const TKZNode& other) const { return x == other.x && z == other.z && layer == other.layer; }
  bool operator!=(const TKZNode& other) const { return !(*this == other); }
};

// A ray through the node grid: from the origin along the unit direction up to
// the maximum length. The node filter (counted) may switch off the terrain,
// the block fields or the walk planes and reject single walk planes; fields
// and planes owned by the excluded entity ids are skipped.
struct TKZNodeRayQuery {
  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  TEVector3 direction = {0.0f, 0.0f, 1.0f};
  float maxLength = 150.0f;
  const void* filter = nullptr;
  TERef nodeFilter;
  std::vector<int32_t> excludedEntities;
};

// The query of a ray (unit direction) and length with a node filter (may be
// null; counted while the query holds it).
void InitNodeRayQuery(TKZNodeRayQuery* query, const TEVector3& origin, const TEVector3& direction, float length,
                      TEObject* nodeFilter);
// Releases the query's node filter and clears it: 0, or -1 when it held none.
int32_t ReleaseNodeRayQuery(TKZNodeRayQuery* query);
// Every member back to its default; the filter is released.
void ResetNodeRayQuery(TKZNodeRayQuery* query);

// A ray's result: distance +infinity and node -1s without a hit.
struct TKZNodeRayHit {
  TKZNode node;
  float distance = __builtin_huge_valf();
};

// Position and rotation: seven floats.
struct TKZTransform {
  TEVector3 position;
  TEQuaternion rotation;
};

// Wrapped around a nearest-node search: BeginSearch gets the sphere of the
// query's point and radius + 1.914212; a negative code ends the search.
class TKZNodeSearchListener {
 public:
  virtual ~TKZNodeSearchListener() = default;
  virtual int32_t BeginSearch(const TEVector3& centre, float radius) = 0;
  virtual int32_t EndSearch() = 0;
  // The character's stand test as the listener sees it (with its world).
  virtual bool CanStandAt(TEObject* character, const TEVector3& position) = 0;
};

// A search for the nearest node in a sphere. A node counts only when
// lowestY < y < highestY; with horizontalOnly distances use x and z alone.
// Without a character the accept callback (when set) decides; with one its
// stand test does.
struct TKZNodeSphereQuery {
  TEVector3 point = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float radius = 0.0f;
  float highestY = __builtin_huge_valf();
  float lowestY = -__builtin_huge_valf();
  uint8_t horizontalOnly = 0;
  TEObject* character = nullptr;  // a local entity; not counted
  TKZNodeSearchListener* listener = nullptr;
  TERef filter;  // TKZGenericNodeFilter
  bool (*accept)(const TKZNode& node, const TEVector3& position, void* user) = nullptr;
  void* acceptUser = nullptr;
};
void InitNodeSphereQuery(TKZNodeSphereQuery* query);
void ResetNodeSphereQuery(TKZNodeSphereQuery* query);

// A walk from one node to another over the node grid along the straight
// line between them, one side neighbour at a time; the start is not
// produced and the walk ends on the end node.
struct TKZNodeLineWalker {
  int32_t stepX = 1;
  int32_t stepZ = 1;
  int32_t dx = 0;
  int32_t dz = 0;
  int32_t x = 0;
  int32_t z = 0;
  int32_t endX = 0;
  int32_t endZ = 0;
  void Start(int32_t x0, int32_t z0, int32_t x1, int32_t z1);
  bool NextNode();
};

// The four neighbour steps of the edge tests.
enum TKZNodeStep : int32_t { kNodeStepXUp = 0, kNodeStepXDown = 1, kNodeStepZDown = 2, kNodeStepZUp = 3 };

// A search for move-target candidates around a point: nodes between the
// inner and the outer radius; `primary` (optional) names the node that
// counts as primary.
struct TKZMoveTargetQuery {
  TEVector3 point = {0.0f, 0.0f, 0.0f};
  float innerRadius = 0.0f;
  float outerRadius = 0.0f;
  const TKZNode* primary = nullptr;
};

// A sphere named by a vector whose length is its radius and its centre.
struct TKZNodeSphereOf {
  TEVector3 axis = {0.0f, 0.0f, 0.0f};
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
};

class TREColliderResource;
class TREDebugRenderer;
struct TREViewFrustum;

// A pick shape (a collider's boxes) with its rigid placement and uniform
// scale; a node is inside when its position lies in one of the boxes.
struct TKZNodePickShape {
  const TREColliderResource* shape = nullptr;
  TEMatrix4x4 placement{};
  float scale = 1.0f;
};

class TKZField;
class TKZTerrainFieldContainer;
class TKZDynamicFieldContainer;
class TKZNodeList;
class TKZEntity;
class TKZEntityList;
class TKZGenericNodeFilter;

// An entity-field entry: which nodes of one field one entity covers (bit
// (x & 7) of byte (z & 7)), in the field's chain and in the entity's chain.
struct TKZEntityFieldEntry {
  TKZField* field;
  TKZEntityFieldEntry* nextInField;
  TKZEntity* entity;
  TKZEntityFieldEntry* nextOfEntity;
  uint64_t mask;
};

// A pool buffer of entity-field entries: made empty, then given 1024 zeroed
// entries.
class TKZEntityFieldBuffer : public TEObject {
  TE_CLASS_INFO(TKZEntityFieldBuffer, TEObject, 0x400003C)

 public:
  ~TKZEntityFieldBuffer() override { delete[] entries; }
  TKZEntityFieldEntry* entries = nullptr;
  int32_t count = 0;
};

// The free entity-field entries (pointers).
class TKZEntityFieldList : public TEList {
  TE_CLASS_INFO(TKZEntityFieldList, TEList, 0x400003B)
};

// The fields waiting for a deferred update (pointers).
class TKZFieldList : public TEList {
  TE_CLASS_INFO(TKZFieldList, TEList, 0x400003D)
};

// Called for every node a radius walk reaches, with its world position.
using TKZNodeCallback = void (*)(const TKZNode& node, const TEVector3& position, void* user);

class TKZNodeManager : public TEObject {
  TE_CLASS_INFO(TKZNodeManager, TEObject, 0x400000A)

 public:
  TKZNodeManager();
  ~TKZNodeManager() override;
  TKZNodeManager(const TKZNodeManager&) = delete;
  TKZNodeManager& operator=(const TKZNodeManager&) = delete;

  static constexpr int32_t kTerrainLayer = 127;
  static constexpr int32_t kFirstWalkPlaneLayer = 128;
  // The highest walk-plane layer: a field's upper neighbour (layer + 1) and
  // the next free id must still be numbers. Larger ids from data are refused.
  static constexpr int32_t kLastWalkPlaneLayer = INT32_MAX - 1;
  // Horizontal field coordinates are 8-bit: at most this many fields a side.
  static constexpr int32_t kMaxFields = 256;

  TKZBlockFieldContainer* GetBlockFields() const { return blockFields_; }
  TKZTerrainFieldContainer* GetTerrainFields() const { return terrainFields_; }
  TKZDynamicFieldContainer* GetDynamicFields() const { return dynamicFields_; }
  TKZMoveSystem* GetMoveSystem() const { return moveSystem_; }

  void SetWorld(TEObject* world) { world_ = world; }
  TEObject* GetWorld() const { return world_; }
  void SetTerrain(TKZTerrain* terrain) { terrain_ = terrain; }
  TKZTerrain* GetTerrain() const { return terrain_; }

  // Walk planes' nodes lie in a node space of their own, 64 x 64 fields.
  static constexpr int32_t kWalkPlaneNodeSpan = 512;
  // The map's size in nodes; sizes the move system's grid to it, and at
  // least to the walk planes' node space, whose cells share the grid.
  void SetNodeSize(int32_t width, int32_t depth);
  int32_t GetNodeWidth() const { return nodeWidth_; }
  int32_t GetNodeDepth() const { return nodeDepth_; }
  // Clears the stores and sizes them for W x D fields (each at most 256;
  // nodes beyond lie off the map): terrain fields from the terrain's size,
  // the block octree over (0, 0, -64) .. (W, D, 64). Returns 0.
  int32_t Init(int32_t fieldsX, int32_t fieldsZ);
  int32_t GetFieldWidth() const { return fieldWidth_; }
  int32_t GetFieldDepth() const { return fieldDepth_; }
  // UpdateLinks of every terrain field (once the map is loaded).
  void UpdateAllTerrainLinks();

  // Set by the world once its fields are built; readers wait for it.
  bool AreFieldsBuilt() const { return fieldsBuilt_ != 0; }
  void SetFieldsBuilt(bool built) { fieldsBuilt_ = built ? 1 : 0; }

  TEShareReadLock& GetLock() { return lock_; }

  // --- Fields -------------------------------------------------------------------
  // The node lies on the map: ((x >> 3) and (z >> 3) inside the fields.
  bool IsOnMap(int32_t x, int32_t z) const {
    return x >= 0 && z >= 0 && (x >> 3) < fieldWidth_ && (z >> 3) < fieldDepth_;
  }
  // The field of a layer, row and column, through the one-entry cache.
  TKZField* GetFieldAt(int32_t layer, int32_t row, int32_t column);
  // The same without the cache; none for a terrain node off the map.
  TKZField* GetFieldOfNode(const TKZNode& node) const;
  // None for any node off the map.
  TKZField* GetFieldOfNodeChecked(const TKZNode& node) const;

  // --- Node geometry (0 on success, -1 on failure) ------------------------------
  // The moving walk plane of a layer (128 and above) through the world's
  // walk-plane manager; null for other layers or when it is missing.
  TKZDynamicWalkPlane* FindWalkPlane(int32_t layer) const;
  // The layer is not -1, the node's move-system cell is walkable and, for
  // walk-plane layers, the plane exists.
  bool IsValidNode(const TKZNode& node) const;
  int32_t GetNodeXZ(const TKZNode& node, float* x, float* z) const;
  int32_t GetNodePosition(const TKZNode& node, TEVector3* out) const;
  int32_t GetNodeLocalPosition(const TKZNode& node, TEVector3* out) const;
  int32_t GetNodeHeight(const TKZNode& node, float* y) const;
  int32_t GetNodeLocalHeight(const TKZNode& node, float* y) const;
  int32_t RaiseToNodeHeight(const TKZNode& node, float* height) const;
  // Starts as (+inf, +inf, +inf); -1 for layer -1 or a missing plane.
  int32_t GetNodeUpVector(const TKZNode& node, TEVector3* out) const;
  // Bilinear height at a point near the node from it and its neighbours.
  int32_t GetInterpolatedHeight(const TKZNode& node, float x, float z, float* height) const;
  int32_t GetSurfaceHeightAt(int32_t layer, float x, float z, float* height) const;
  bool WorldToNode(TKZNode* out, const TEVector3& point, int32_t layer) const;
  static void PointToNodeXZ(float x, float z, int32_t* nodeX, int32_t* nodeZ);
  static bool IsPointInNode(int32_t x, int32_t z, const TEVector3& point);
  static void ClampPointToNode(const TKZNode& node, TEVector3* point);
  // Clamps a world point into the node's square (a walk plane's in its frame).
  int32_t ProjectPointToNode(TEVector3* point, const TKZNode& node) const;
  // One step in a direction from a walkable node's cell, layer changes
  // included: true with the node reached.
  bool StepNode(int32_t step, const TKZNode& from, TKZNode* to) const;

  // Layer frame <-> world: through the walk plane for layers 128 and above
  // (-1 when it is missing), a copy for every other layer.
  int32_t PlaneLocalToWorld(int32_t layer, TEVector3* out, const TEVector3& point) const;
  int32_t PlaneWorldToLocal(int32_t layer, TEVector3* out, const TEVector3& point) const;
  int32_t PlaneRotateToWorld(int32_t layer, TEVector3* out, const TEVector3& direction) const;
  int32_t PlaneRotateToLocal(int32_t layer, TEVector3* out, const TEVector3& direction) const;

  // --- Queries ------------------------------------------------------------------
  // Blocks, terrain and walk planes, each unless the filter forbids it: true
  // with the nearest hit; false with +inf and -1s.
  bool RayCastNodes(const TKZNodeRayQuery& query, TKZNodeRayHit* result) const;
  // `RayCastNodes` of the query from each of the origins (the query's own
  // origin is not used), each hit as that call gives it; the filter, the
  // walk planes and the block fields under the rays are looked up once.
  // The number of rays that hit.
  int32_t RayCastNodesFrom(const TKZNodeRayQuery& query, const TEVector3* origins, int32_t count,
                           TKZNodeRayHit* results) const;
  // The terrain part alone (+inf and -1s without a hit).
  bool RayCastTerrain(const TKZNodeRayQuery& query, TKZNodeRayHit* result) const;
  // The cameras' sphere test against the terrain.
  bool SphereHitsTerrain(const TEVector3& centre, float radius) const;
  // The filter's BeginSearch, SearchNearestNode, its EndSearch.
  int32_t FindNearestNode(const TKZNodeSphereQuery& query, TKZNode* out) const;
  // 0 with the nearest accepted node, else -1 (or a listener's negative code).
  int32_t SearchNearestNode(const TKZNodeSphereQuery& query, TKZNode* out) const;
  // Nodes within the radius of p horizontally and half the height vertically.
  void FindNodesInCylinder(const TEVector3& point, float radius, float height, TKZNode* nearest,
                           TKZNodeList* list) const;
  // Every valid node of the three stores within the radius (3D) of the point,
  // each store unless the filter forbids it.
  void VisitNodesInRadius(const TEVector3& point, float radius, TKZNodeCallback callback, void* user,
                          TKZGenericNodeFilter* filter) const;
  void CollectNodesInRadius(const TEVector3& point, float radius, TKZNodeList* list,
                            TKZGenericNodeFilter* filter) const;
  // Nodes whose distance lies in [inner, outer] that the filter accepts.
  void CollectNodesInRing(const TEVector3& point, float inner, float outer, TKZNodeList* list,
                          TKZGenericNodeFilter* filter) const;
  // Nodes within the record's radius (its vector's length) of its centre.
  void CollectNodesInSphereOf(const TKZNodeSphereOf& sphere, TKZNodeList* list, TKZGenericNodeFilter* filter) const;
  // Nodes whose positions lie inside the placed pick shape.
  void CollectNodesInShape(const TKZNodePickShape& shape, TKZNodeList* list, TKZGenericNodeFilter* filter) const;
  // Nodes within r of the segment centre - halfAxis .. centre + halfAxis.
  void CollectNodesInCapsule(const TEVector3& centre, const TEVector3& halfAxis, float radius,
                             TKZNodeList* list) const;
  // Appends a point for every node within the query's ring (weight minus the
  // squared distance) and moves the nearest to the front (the first of
  // equals wins). 0 when the list holds an entry.
  int32_t CollectMoveTargets(const TKZMoveTargetQuery& query, TKZMoveTargetList* targets) const;

  // --- Debug drawing ------------------------------------------------------------
  // The nodes in the camera's frustum, its far plane moved to 50 m, each as
  // lines halfway towards the nodes its move-system cell links to: block
  // fields (mode 1 the walkable nodes, mode 2 the walkable or marked ones),
  // terrain fields and, in mode 1, the walk planes' fields. Readers on other
  // threads hold a reader's share of the lock.
  void RenderDebug(TREDebugRenderer* renderer, const TREViewFrustum& camera, int32_t mode) const;
  // Draws a node's links: from its position lifted 0.01 m halfway towards
  // every node its cell connects to.
  void DrawNodeLinks(TREDebugRenderer* renderer, const TKZNode& node, const TEVector3& position,
                     uint32_t colour) const;

  // --- Entities on nodes --------------------------------------------------------
  // Registers the entity on the nodes (those on the map with a field): the
  // number registered.
  int32_t AddEntityFields(TKZEntity* entity, const TKZNodeList& nodes);
  void RemoveEntityFields(TKZEntity* entity);
  void GetEntitiesAtNode(const TKZNode& node, TKZEntityList* entities) const;
  void GetEntityNodes(const TKZEntity* entity, TKZNodeList* nodes) const;
  // Each entity covering a node of the list once.
  void CollectEntitiesOnNodes(const TKZNodeList& nodes, TKZEntityList* entities) const;
  void NotifyEntitiesOnNodes(const TKZNodeList& nodes, TENotifyMessage* message) const;
  // Rewrites the field's move-system open bits from its open mask less the
  // nodes its entities cover; queued while a deferred update runs.
  void UpdateFieldNodes(TKZField* field);
  void BeginDeferredUpdate() { ++deferredUpdates_; }
  void EndDeferredUpdate();
  int32_t GetDeferredUpdateDepth() const { return deferredUpdates_; }
  // Tells the entities on a field that it changed and drops their entries
  // on it (before the field goes away).
  void ReleaseFieldEntities(TKZField* field, bool notify);
  // Clears the one-entry cache when it holds the field and tells the
  // entities on it that it changed.
  void NotifyFieldChanged(TKZField* field);
  // A walk plane's field as a dynamic field (layer = the plane's id): -1 when
  // the key is taken.
  int32_t AddDynamicField(TKZDynamicWalkPlane* plane, int32_t column, int32_t row, const uint8_t cells[512]);
  // Takes the field out, closes its cells, tells its entities and deletes
  // it: -1 when absent.
  int32_t RemoveDynamicField(int32_t column, int32_t row, TKZDynamicWalkPlane* plane);
  // Entity-field entry buffers taken for the pool.
  int32_t GetEntryBufferCount() const;

 private:
  void ClearStores();
  TKZEntityFieldEntry* TakeEntry();

  TEObject* world_ = nullptr;  // not counted
  TKZTerrain* terrain_ = nullptr;
  int32_t nodeWidth_ = 0;
  int32_t nodeDepth_ = 0;
  int32_t fieldWidth_ = 0;
  int32_t fieldDepth_ = 0;
  int32_t fieldShift_ = 0;
  TEShareReadLock lock_;
  TKZMoveSystem* moveSystem_ = nullptr;                // owned
  TKZBlockFieldContainer* blockFields_ = nullptr;      // owned
  TKZTerrainFieldContainer* terrainFields_ = nullptr;  // owned
  TKZDynamicFieldContainer* dynamicFields_ = nullptr;  // owned
  TEList entryBuffers_;  // the TKZEntityFieldBuffers, counted
  TKZEntityFieldList freeEntries_;
  TKZFieldList changedFields_;
  int32_t deferredUpdates_ = 0;
  TKZField* cachedField_ = nullptr;
  uint8_t fieldsBuilt_ = 0;
};

// The same conversions for a whole transform and for a rotation alone.
int32_t TransformLayerToWorld(int32_t layer, TKZTransform* out, const TKZTransform& transform,
                              const TKZNodeManager* nodes);
int32_t TransformWorldToLayer(int32_t layer, TKZTransform* out, const TKZTransform& transform,
                              const TKZNodeManager* nodes);
int32_t RotationLayerToWorld(int32_t layer, TEQuaternion* out, const TEQuaternion& rotation,
                             const TKZNodeManager* nodes);
int32_t RotationWorldToLayer(int32_t layer, TEQuaternion* out, const TEQuaternion& rotation,
                             const TKZNodeManager* nodes);

// A node of a moving walk plane (layer 128 and above) that counts as a
// wall: the plane's surface type 1, or type 0 with the height component of
// its up direction below the threshold. False for other layers, other types
// and a missing plane.
bool IsSteepWalkPlaneNode(const TKZNode& node, const TKZNodeManager& nodes, float threshold);
