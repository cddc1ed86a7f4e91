// The goal graph: goal nodes (placed areas, each covering a list of ground
// nodes) joined by directed goal edges with traversal flags, searched by the
// path finder on straight-line distances. Built from the map's meta graph
// (KZGoalMeta.h), ticked and searched on the simulation thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Math/EMath.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZPathFinder.h"

class TKZNodeManager;
class TKZMoveTargetList;
class TREDebugRenderer;

// Traversal flags of a goal edge (also the bits of a searcher's incapability
// mask).
enum : uint32_t {
  kGoalEdgeFireBlocked = 0x1,
  kGoalEdgeShallowWaterBlocked = 0x10,
  kGoalEdgePoisonBlocked = 0x100,
  kGoalEdgeJumpOnly = 0x1000,
  kGoalEdgeTransportablesBlocked = 0x2000,
  kGoalEdgeHasEntityFilter = 0x4000,
  kGoalEdgeTunnelOnly = 0x8000,
  kGoalEdgeDeepWaterBlocked = 0x10000,
  kGoalEdgeGroundBlocked = 0x20000,
  kGoalEdgeWall = 0x40000,
  kGoalEdgeLongJumpOnly = 0x100000,
};

// The move system's default mover masks: deep water (0x800000) and
// footprint-blocked (0x40) cells excluded, open cells (0x10) included.
constexpr uint32_t kGoalDefaultExcludeMask = 0x800040;
constexpr uint32_t kGoalDefaultIncludeMask = 0x10;

class TKZGoalEdge;

// Hooks run around the collection of a goal node's ground nodes.
struct TKZGoalCollectionHooks {
  void (*begin)(const TKZNode& node, float radius, void* data) = nullptr;
  void (*end)(void* data) = nullptr;
  void* data = nullptr;
};

class TKZGoalGraphManager;

// Who is searching: its node radius, what it cannot do (traversal-flag bits),
// the cell masks handed to the move system and the hooks around node
// collection. The base admits every edge.
class TKZGoalSearchSessionInfo : public SGE_GPF_Session_Info {
 public:
  // 0 admits the edge; 1 too small a creature size, 2 an incapable
  // traversal, 3 disabled (or refused otherwise).
  virtual int32_t RefuseEdge(TKZGoalEdge*) { return 0; }
  virtual const char* GetSearcherName() { return ""; }
  // The edge test of the movers' contexts: disabled edge or end 3, creature
  // size above the edge's maximum 1, a shared incapability bit 2, else 0.
  int32_t TestEdge(const TKZGoalEdge* edge) const;

  int32_t size = 1;
  uint32_t incapable = 0;
  uint32_t excludeMask = kGoalDefaultExcludeMask;
  uint32_t includeMask = kGoalDefaultIncludeMask;
  TKZGoalCollectionHooks hooks;
  TKZGoalGraphManager* manager = nullptr;
};

class TKZGoalNode : public SGE_GPF_Graph_Node {
 public:
  // One point per covered node {node, world position, 0, 0, primary 1,
  // weight 0}; a node without a position gives -1s and +infinity.
  void AppendMoveTargets(TKZMoveTargetList* targets, const TKZNodeManager* nodes) const;
  // The covered node nearest to the point (squared distance) whose cell
  // exists and fits the creature size; -1s when none.
  TKZNode FindNearestFittingNode(const TEVector3& point, int32_t size, const TKZNodeManager* nodes) const;
  // A covered node whose cell flags pass (open, no forbidden bit, a required
  // bit; or open with mark A and without mark B), drawn from the calling
  // thread's generator (the simulation's); -1s when none passes.
  TKZNode PickRandomWalkableNode(const TKZNodeManager* nodes, uint32_t forbidden, uint32_t required) const;

  TKZNodeList covered;
  TEVector3 worldPosition = {0.0f, 0.0f, 0.0f};
  TEVector3 planePosition = {0.0f, 0.0f, 0.0f};
  TKZNode anchor;
  float radius = 0.0f;
  int32_t metaId = 0;
  uint8_t enabled = 1;
};

struct TKZGoalLinkRecord;  // KZGoalMeta.h

class TKZGoalEdge : public SGE_GPF_Graph_Edge {
 public:
  TKZGoalEdge();
  bool IsUsableBy(SGE_GPF_Session_Info* context) override;
  // Switched off: disabled. Else the distances from the ends' world
  // positions; enabled while the maximum is +infinity or above the distance.
  void UpdateDistance();
  TKZGoalNode* Source() const { return static_cast<TKZGoalNode*>(source); }
  TKZGoalNode* Target() const { return static_cast<TKZGoalNode*>(target); }

  uint8_t maxCreatureSize = 0;
  int32_t linkValue = 1;
  uint8_t enabled = 1;
  uint8_t switchedOn = 1;
  uint32_t flags = 0;
  int32_t metaId = 0;
  float maxDistance = __builtin_huge_valf();
  float distance = 0.0f;
  float horizontalDistance = 0.0f;
  float heightDifference = 0.0f;
  // Unique in the process: names the edge to holders that outlive it (a
  // mover's avoided edges across a map restart).
  const uint64_t serial;
};

class TKZGoalGraph : public SGET_GPF_Graph<TKZGoalNode, TKZGoalEdge, TKZGoalSearchSessionInfo, float> {
 public:
  using AliasMap = std::multimap<std::string, TKZGoalEdge*>;
  ~TKZGoalGraph() override;
  // The base removal, then the edge's alias entries and its moving entry.
  void RemoveEdge(TKZGoalEdge* edge) override;

  // AddEdge with the link record's values; entered under a non-empty alias.
  TKZGoalEdge* AddGoalEdge(TKZGoalNode* source, TKZGoalNode* target, const TKZGoalLinkRecord& link,
                           const char* alias);
  // The entries of an alias; false when none.
  bool FindEdgesByAlias(const char* alias, AliasMap::iterator* first, AliasMap::iterator* last);
  TKZGoalNode* FindNodeByMetaId(int32_t metaId) const;
  // Removes exactly this goal node with its in- and out-edges (and their
  // alias and moving entries). Refused (false) while a search runs.
  bool RemoveGoalNode(TKZGoalNode* node);
  // Clear (refused while in use), then the alias map and the moving lists.
  void Reset();
  // Moving nodes follow their walk planes; moving edges re-measure.
  void UpdateMoving(const TKZNodeManager* nodes);
  // A node or edge whose ends lie on different layers, one of them a moving
  // walk plane.
  static bool IsMovingEdge(const TKZGoalEdge* edge);
  // The edge with this serial; null when the graph has none.
  TKZGoalEdge* FindEdgeBySerial(uint64_t serial);

  AliasMap aliases;
  std::vector<TKZGoalNode*> movingNodes;
  std::vector<TKZGoalEdge*> movingEdges;
};

class TKZGoalGraphFinder : public SGET_Path_Finder<TKZGoalNode, TKZGoalEdge, TKZGoalSearchSessionInfo, float> {
 public:
  // Straight distance between the ends' world positions.
  float GetEdgeCost(TKZGoalEdge* edge) override;
  float EstimateCost(TKZGoalNode* node, TKZGoalNode* goal) override;
};

class TKZGoalGraphSolution : public SGET_Path_Finder_Solution<TKZGoalNode, TKZGoalEdge, float> {
 public:
  // Spheres of 1.5 at the nodes and lines along the edges from `first` on.
  virtual void DebugDraw(TREDebugRenderer* renderer, uint32_t colour, int32_t first);
};

extern template class SGET_GPF_Array<SGE_GPF_Graph_Edge*>;
extern template class SGET_GPF_Array<TKZGoalEdge*>;
extern template class SGET_GPF_List<TKZGoalNode>;
extern template class SGET_GPF_List<TKZGoalEdge>;
extern template class SGET_GPF_Graph<TKZGoalNode, TKZGoalEdge, TKZGoalSearchSessionInfo, float>;
extern template class SGET_Path_Finder<TKZGoalNode, TKZGoalEdge, TKZGoalSearchSessionInfo, float>;
extern template class SGET_Path_Finder_Solution<TKZGoalNode, TKZGoalEdge, float>;
