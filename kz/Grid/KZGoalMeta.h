// The goal meta graph: the level data archived with the map from which the
// goal graph is built. Meta nodes (spheres and boxes anchored to a ground
// node) each build one goal node; meta edges (links between two meta nodes
// with their traversal rules) build one or two goal edges.
//
// Meta objects keep pointers to what they built; building again replaces it,
// and resetting the goal graph makes every meta object forget it.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "kz/Grid/KZNodeManager.h"
#include "render/Geometry/REOrientedBox.h"

class TKZGoalEdge;
class TKZGoalGraph;
class TKZGoalMetaGraph;
class TKZGoalNode;
class TKZGoalSearchSessionInfo;
class TKZMap;
class TKZNodeList;
class TREDebugRenderer;

// What the editor views hand to the debug drawing.
struct TKZGoalDebugContext {
  TREDebugRenderer* renderer = nullptr;
  int32_t currentLayer = 0;
  bool showLabels = false;
  const TEObject* selected = nullptr;  // the selected meta object
  int64_t gameTime = 0;                // microseconds
  const TKZNodeManager* nodes = nullptr;  // positions of the covered nodes
};

struct TKZGoalPickMarker {
  TEVector3 position;
  uint32_t colour;
  TEObject* object;  // the meta object
};
using TKZGoalPickList = std::vector<TKZGoalPickMarker>;

// The link record of a meta edge, handed to the goal graph with each goal
// edge built (archived as one 24-byte block "iiiifi").
struct TKZGoalLinkRecord {
  int32_t linkValue = 1;
  int32_t maxCreatureSize = 1;
  int32_t enabled = 1;
  uint32_t flags = 0;
  float maxDistance = __builtin_huge_valf();
  int32_t metaId = 0;
};
static_assert(sizeof(TKZGoalLinkRecord) == 24, "the link record is archived as one 24-byte block");

class TKZGoalMetaObject : public TEObject {
  TE_CLASS_INFO(TKZGoalMetaObject, TEObject, 0x4000806)

 public:
  TKZGoalMetaObject() = default;
  ~TKZGoalMetaObject() override = default;

  // 1 id (default 0), 2 enabled (default 1), 3 layer (default 0).
  void SerializeFields(TEStorageStream* stream) override;

  virtual void DebugRender(TKZGoalDebugContext*) {}
  virtual void AddPickMarkers(TKZGoalPickList*) {}
  virtual void SetOwner(TKZGoalMetaGraph* owner) { owner_ = owner; }
  TKZGoalMetaGraph* GetOwner() const { return owner_; }
  // Drops the pointers to what it built (the goal graph was reset).
  virtual void ForgetBuilt() {}

  int32_t id = 0;
  int32_t layer = 0;
  uint8_t enabled = 1;

 protected:
  TKZGoalMetaGraph* owner_ = nullptr;  // not counted
};

class TKZGoalMetaObjectList : public TEObjectList {
  TE_CLASS_INFO(TKZGoalMetaObjectList, TEObjectList, 0x4000808)

 public:
  TKZGoalMetaObject* GetObject(int32_t index) const {
    TEObject* item = GetItem(index);
    return item && item->IsKindOf(TKZGoalMetaObject::kClassId) ? static_cast<TKZGoalMetaObject*>(item) : nullptr;
  }
  // DebugRender of every object whose layer is active (all without a list).
  void DebugRenderActive(TKZGoalDebugContext* context, const TEIntList* activeLayers);
  void AddPickMarkersAll(TKZGoalPickList* list);
};

class TKZGoalMetaObjectFactory : public TKZGoalMetaObjectList {
  TE_CLASS_INFO(TKZGoalMetaObjectFactory, TKZGoalMetaObjectList, 0x4000807)

 public:
  // The list (1), the counter (5); after reading every object gets the
  // owner, and a counter below the largest stored id is raised to it.
  void Serialize(TEStorageStream* stream) override;
  void SerializeFields(TEStorageStream* stream) override;
  // A new object of the class with id counter + 1, owned and appended; null
  // for a class that is not a meta object.
  TKZGoalMetaObject* CreateMetaObject(uint32_t classId);
  // The first object with that id.
  TKZGoalMetaObject* FindById(int32_t id) const;

  int32_t counter = 0;
  TKZGoalMetaGraph* owner = nullptr;
};

class TKZGoalBaseMetaNode : public TKZGoalMetaObject {
  TE_CLASS_INFO(TKZGoalBaseMetaNode, TKZGoalMetaObject, 0x4000801)

 public:
  // 5, 6, 7 the anchor (default -1 each), 8 the extra data (an object), 9
  // the offset.
  void SerializeFields(TEStorageStream* stream) override;
  void DebugRender(TKZGoalDebugContext* context) override;
  void AddPickMarkers(TKZGoalPickList* list) override;
  void ForgetBuilt() override { goalNode = nullptr; }

  // -1: unsupported.
  virtual int32_t SetRotationY(float) { return -1; }
  virtual TEVector3 GetPosition() const { return {0.0f, 0.0f, 0.0f}; }
  virtual void SetPosition(const TEVector3&) {}
  virtual TKZNode GetNodeAddress() const { return anchor; }
  // 0 with at least one node collected; the base collects none.
  virtual int32_t CollectNodes(TKZNodeList*, const TKZNodeManager*, TKZGoalSearchSessionInfo*) { return -1; }
  virtual float GetRadius() const { return 0.0f; }

  // Offset cleared, anchor stored; enabled at the anchor's position (0), or
  // disabled when it has none (-1).
  int32_t SetNodeAddress(const TKZNode& address, const TKZNodeManager* nodes);
  // The anchor's cell must be walkable and pass the default masks; the
  // position is the anchor's plus the offset turned into the world. -1 when
  // the anchor is missing, not walkable or without a position.
  int32_t Refresh(const TKZNodeManager* nodes);
  // The flood from the anchor within twice r (whole half-metre steps) between
  // the context's hooks. -1 when nothing was collected; r negative or not
  // finite collects nothing (logged).
  int32_t CollectNodesAround(TKZNodeList* list, TKZGoalSearchSessionInfo* context, float r,
                             const TKZNodeManager* nodes);
  // Replaces the goal node built before (with its edges) by a new one.
  void BuildGoalNode(TKZGoalGraph* graph, const TKZNodeManager* nodes, TKZGoalSearchSessionInfo* context);
  // Debug colour: enabled on the current layer, enabled elsewhere, disabled.
  uint32_t GetDebugColour(const TKZGoalDebugContext* context) const;

  TKZNode anchor;
  TERef extraData;
  TEVector3 offset = {0.0f, 0.0f, 0.0f};
  TKZGoalNode* goalNode = nullptr;  // not archived
};

class TKZSphereGoalMetaNode : public TKZGoalBaseMetaNode {
  TE_CLASS_INFO(TKZSphereGoalMetaNode, TKZGoalBaseMetaNode, 0x4000803)

 public:
  // 11 centre, 12 radius (default 3).
  void SerializeFields(TEStorageStream* stream) override;
  void DebugRender(TKZGoalDebugContext* context) override;
  TEVector3 GetPosition() const override { return centre; }
  void SetPosition(const TEVector3& position) override { centre = position; }
  // The flood within the radius, then every node farther than the radius
  // from the centre (or without a position) dropped.
  int32_t CollectNodes(TKZNodeList* list, const TKZNodeManager* nodes, TKZGoalSearchSessionInfo* context) override;
  float GetRadius() const override { return radius; }

  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float radius = 3.0f;
};

class TKZBoxGoalMetaNode : public TKZGoalBaseMetaNode {
  TE_CLASS_INFO(TKZBoxGoalMetaNode, TKZGoalBaseMetaNode, 0x400080F)

 public:
  TKZBoxGoalMetaNode();
  // 11 the box (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // 0 changes nothing; else the first axis turned about the vertical and
  // normalised, the third (first.z, 0, -first.x). Returns 0.
  int32_t SetRotationY(float angle) override;
  TEVector3 GetPosition() const override { return box.box.centre; }
  void SetPosition(const TEVector3& position) override { box.box.centre = position; }
  // The flood within the half-extent vector's length, then every node the
  // box does not hold (or without a position) dropped.
  int32_t CollectNodes(TKZNodeList* list, const TKZNodeManager* nodes, TKZGoalSearchSessionInfo* context) override;
  float GetRadius() const override;

  TREOBBox box;
};

class TKZGoalMetaEdge : public TKZGoalMetaObject {
  TE_CLASS_INFO(TKZGoalMetaEdge, TKZGoalMetaObject, 0x4000804)

 public:
  TKZGoalMetaEdge() = default;
  ~TKZGoalMetaEdge() override = default;

  // 10 the link record (24 bytes; another length keeps the defaults, a
  // creature size outside 0..10 is clamped, both logged), 11 and 12 the end
  // ids, 13 the type, 14 the alias, 20 forced.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void DebugRender(TKZGoalDebugContext* context) override;
  void AddPickMarkers(TKZGoalPickList* list) override;
  // Stores the owner; with both end ids set, resolves both ends.
  void SetOwner(TKZGoalMetaGraph* owner) override;
  void ForgetBuilt() override { goalEdges[0] = goalEdges[1] = nullptr; }

  // Replaces the goal edges built before: type 0 both ways, 1 first to
  // second, 2 second to first, when both ends' goal nodes are enabled.
  virtual void BuildGoalEdges(TKZGoalGraph* graph, TKZGoalMetaGraph* metaGraph);
  virtual uint32_t GetDebugColour() const;

  // The distance between the two ends' positions; 0 without both ends.
  float GetCurrentDistance() const;

  int32_t firstId = 0;
  int32_t secondId = 0;
  int32_t type = 0;
  TEString alias;
  uint8_t forced = 0;
  uint8_t hidden = 0;
  TKZGoalBaseMetaNode* first = nullptr;   // resolved by SetOwner
  TKZGoalBaseMetaNode* second = nullptr;
  TKZGoalEdge* goalEdges[2] = {nullptr, nullptr};  // first to second, second to first
  TKZGoalLinkRecord link;
};

class TKZGoalMetaGraph : public TEObject {
  TE_CLASS_INFO(TKZGoalMetaGraph, TEObject, 0x4000800)

 public:
  TKZGoalMetaGraph();
  ~TKZGoalMetaGraph() override = default;

  // 5 the node factory, 6 the edge factory (embedded).
  void SerializeFields(TEStorageStream* stream) override;

  // The map that holds the graph (its active layers decide which goal nodes
  // are enabled); set when the map registers.
  virtual int32_t SetMap(TKZMap* map);
  virtual void ClearMap();
  TKZMap* GetMap() const { return map_; }
  bool IsLayerActive(int32_t layer) const;

  // The first meta edge between the two ids, either way round.
  TKZGoalMetaEdge* FindEdgeBetween(int32_t a, int32_t b) const;
  TKZGoalBaseMetaNode* FindNode(int32_t id) const;
  // Goal nodes for every meta node, then goal edges for every meta edge, in
  // list order.
  void BuildGoalGraph(TKZGoalGraph* graph, const TKZNodeManager* nodes, TKZGoalSearchSessionInfo* context);
  // Resets the goal graph and makes every meta object forget what it built.
  void ResetGoalGraph(TKZGoalGraph* graph);
  // Meta edges whose goal edges touch the goal node forget them (the node is
  // about to be removed with its edges).
  void ForgetEdgesOf(const TKZGoalNode* node);

  TKZGoalMetaObjectFactory nodeFactory;
  TKZGoalMetaObjectFactory edgeFactory;

 private:
  TKZMap* map_ = nullptr;  // not counted
};

// Registers the engine's meta classes.
void RegisterGoalMetaClasses();
