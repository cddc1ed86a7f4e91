// The world's entry point to the ground model of half-metre nodes. What the
// world needs of it so far: its size in nodes and fields, the terrain it
// stands on, the shared read lock that readers on other threads take, the
// fields-built flag and the change counter whose return to zero updates the
// nodes that changed meanwhile; node addresses and their positions, the
// conversions between a node layer's frame and the world (moving walk planes,
// found through the world's walk-plane manager), and the step tests between
// neighbouring nodes. The block and terrain fields with their links and the
// node queries follow with the movement grid; until then the terrain's nodes
// carry only the flags and heights set on them (height 0 unless set), and the
// terrain field is the surface through those heights.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "base/Math/EMatrix.h"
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
// the maximum length; the filter is handed on to the walk planes' own tests.
// A query made by InitNodeRayQuery holds its node filter counted until
// ReleaseNodeRayQuery.
struct TKZNodeRayQuery {
  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  TEVector3 direction = {0.0f, 0.0f, 1.0f};
  float maxLength = 150.0f;
  const void* filter = nullptr;
  TERef nodeFilter;
};

// The query of a ray (unit direction) and length with a node filter (may be
// null; counted while the query holds it).
void InitNodeRayQuery(TKZNodeRayQuery* query, const TEVector3& origin, const TEVector3& direction, float length,
                      TEObject* nodeFilter);
// Releases the query's node filter and clears it: 0, or -1 when it held none.
int32_t ReleaseNodeRayQuery(TKZNodeRayQuery* query);

struct TKZNodeRayHit {
  TKZNode node;
  float distance = -1.0f;
};

// Position and rotation: seven floats.
struct TKZTransform {
  TEVector3 position;
  TEQuaternion rotation;
};

// A search for nodes in a sphere, with optional height bounds on the node
// position.
struct TKZNodeSphereQuery {
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  uint8_t hasUpperBound = 0;
  float upperBound = 0.0f;
  uint8_t hasLowerBound = 0;
  float lowerBound = 0.0f;
  TEObject* filter = nullptr;  // not counted
};
// Clears the query.
void InitNodeSphereQuery(TKZNodeSphereQuery* query);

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

class TKZNodeManager : public TEObject {
  TE_CLASS_INFO(TKZNodeManager, TEObject, 0x400000A)

 public:
  TKZNodeManager();
  ~TKZNodeManager() override;
  TKZNodeManager(const TKZNodeManager&) = delete;
  TKZNodeManager& operator=(const TKZNodeManager&) = delete;

  // The block fields and the move system's cell grid: sized with the node
  // grid (move system) and the block grid (block fields).
  TKZBlockFieldContainer* GetBlockFields() const { return blockFields_; }
  TKZMoveSystem* GetMoveSystem() const { return moveSystem_; }

  void SetWorld(TEObject* world) { world_ = world; }
  TEObject* GetWorld() const { return world_; }
  void SetTerrain(TKZTerrain* terrain) { terrain_ = terrain; }
  TKZTerrain* GetTerrain() const { return terrain_; }

  // The node grid: width by depth half-metre nodes; the field grid covers the
  // same nodes, the block grid one block per 8 by 8 nodes.
  void SetNodeSize(int32_t width, int32_t depth);
  void SetFieldGridSize(int32_t width, int32_t depth);
  void SetBlockGridSize(int32_t width, int32_t depth);
  int32_t GetNodeWidth() const { return nodeWidth_; }
  int32_t GetNodeDepth() const { return nodeDepth_; }
  int32_t GetBlockWidth() const { return blockWidth_; }
  int32_t GetBlockDepth() const { return blockDepth_; }

  bool AreFieldsBuilt() const { return fieldsBuilt_ != 0; }
  void SetFieldsBuilt(bool built) { fieldsBuilt_ = built ? 1 : 0; }
  // Rebuilds the terrain fields from the terrain.
  void RebuildTerrainFields() { ++terrainRebuilds_; }
  int32_t GetTerrainRebuildCount() const { return terrainRebuilds_; }

  // Changes made between Begin and the End that brings the counter back to 0
  // update the affected nodes once, at that End.
  void BeginChange() { ++changeCounter_; }
  void EndChange();
  int32_t GetNodeUpdateCount() const { return nodeUpdates_; }

  TEShareReadLock& GetLock() { return lock_; }

  // --- Nodes ------------------------------------------------------------------
  static constexpr int32_t kTerrainLayer = 127;
  static constexpr int32_t kFirstWalkPlaneLayer = 128;
  // Node flags: a blocked node is not walkable.
  static constexpr uint8_t kNodeBlocked = 0x1;

  // The moving walk plane of a layer (128 and above) through the world's
  // walk-plane manager; null for other layers or when it is missing.
  TKZDynamicWalkPlane* FindWalkPlane(int32_t layer) const;
  // The node lies on the map's node grid.
  bool IsOnMap(int32_t x, int32_t z) const { return x >= 0 && z >= 0 && x < nodeWidth_ && z < nodeDepth_; }
  // The node exists: a terrain node on the map, or a present node of an
  // existing walk plane (block fields come with the movement grid).
  bool IsValidNode(const TKZNode& node) const;
  // 0 with the node's world height, -1 for a node that does not exist.
  int32_t GetNodeHeight(const TKZNode& node, float* y) const;
  // 0 with the node's world position (its centre), -1 for an invalid node.
  int32_t GetNodePosition(const TKZNode& node, TEVector3* out) const;
  // (0, 1, 0) below layer 128, the plane's up vector for a walk plane; -1
  // for layer -1 or a missing plane.
  int32_t GetNodeUpVector(const TKZNode& node, TEVector3* out) const;

  // The nearest node to the query's centre within its sphere and height
  // bounds: 0 with the node, -1 when none. Terrain nodes so far; block
  // fields and walk planes join with the movement grid.
  int32_t SearchNearestNode(const TKZNodeSphereQuery& query, TKZNode* out) const;

  // The first walkable terrain node whose ground the ray reaches, stepping a
  // quarter node along it: 0 with the node and distance, -1 without a hit.
  // Terrain nodes so far; walk planes join with the movement grid.
  int32_t RayCastNodes(const TKZNodeRayQuery& query, TKZNodeRayHit* hit) const;

  // The terrain field's sphere test: true when the sphere reaches down to
  // (or below) the ground of a terrain node whose centre lies within its
  // horizontal radius.
  bool TerrainFieldIntersectsSphere(const TEVector3& centre, float radius) const;
  // The ground height of a terrain node (0 unless set).
  void SetTerrainNodeHeight(const TKZNode& node, float height);
  // Appends a point for every node within the query's ring (block fields so
  // far), weight minus the squared distance, and moves the nearest to the
  // front (the first of equals wins). 0 when the list holds an entry.
  int32_t CollectMoveTargets(const TKZMoveTargetQuery& query, TKZMoveTargetList* targets) const;

  // Flags of a terrain node (kNodeBlocked).
  void SetNodeFlags(const TKZNode& node, uint8_t flags);
  uint8_t GetNodeFlags(const TKZNode& node) const;
  // The walkability test: the node exists and is not blocked.
  bool IsNodeWalkable(const TKZNode& node) const;
  // The entry test: every bit of `required` set and none of `refused`.
  bool CanEnterNode(const TKZNode& node, uint8_t required, uint8_t refused) const;
  // The edge test of one step: true with the node reached when the step to
  // the neighbour in that direction is possible.
  bool StepNode(int32_t step, const TKZNode& from, TKZNode* to) const;

  // Layer frame <-> world: through the walk plane for layers 128 and above
  // (-1 when it is missing), a copy for every other layer.
  int32_t PlaneLocalToWorld(int32_t layer, TEVector3* out, const TEVector3& point) const;
  int32_t PlaneWorldToLocal(int32_t layer, TEVector3* out, const TEVector3& point) const;
  int32_t PlaneRotateToWorld(int32_t layer, TEVector3* out, const TEVector3& direction) const;
  int32_t PlaneRotateToLocal(int32_t layer, TEVector3* out, const TEVector3& direction) const;

 private:
  TEObject* world_ = nullptr;  // not counted
  TKZTerrain* terrain_ = nullptr;
  TKZMoveSystem* moveSystem_ = nullptr;        // owned
  TKZBlockFieldContainer* blockFields_ = nullptr;  // owned
  int32_t nodeWidth_ = 0;
  int32_t nodeDepth_ = 0;
  int32_t fieldWidth_ = 0;
  int32_t fieldDepth_ = 0;
  int32_t blockWidth_ = 0;
  int32_t blockDepth_ = 0;
  TEShareReadLock lock_;
  uint8_t fieldsBuilt_ = 0;
  int32_t changeCounter_ = 0;
  int32_t terrainRebuilds_ = 0;
  int32_t nodeUpdates_ = 0;
  std::unordered_map<int64_t, uint8_t> nodeFlags_;  // terrain nodes with flags
  std::unordered_map<int64_t, float> nodeHeights_;  // terrain nodes with a height
  float TerrainHeight(int32_t x, int32_t z) const;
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
