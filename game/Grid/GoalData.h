// What a world derives from its map's meta graph besides the goal graph: the
// goal data (copies of the filtered meta edges' entity filters, and per meta
// node its owning entity and goal node) and the movement links (the jump-only
// and tunnel-only links with the start area of their source meta node, in
// that node's anchor frame) that movement off any goal route uses to find a
// link ahead of a character. Built once per map start, after the goal graph.
//
// Simulation thread only; everything in list order.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "kz/Grid/KZNodeManager.h"
#include "render/Device/REBoxTests.h"

class TEntityFilter;
class TKZEntity;
class TKZGoalEdge;
class TKZGoalGraph;
class TKZGoalMetaGraph;
class TKZGoalNode;
class TKZWorld;
class TLocalEntity;

// The notification an entity gets with its goal node (first word).
constexpr int32_t kGoalNodeOfEntityMessage = 0x70092;

struct TGoalNodeRecord {
  TKZEntity* entity = nullptr;  // the owning entity, or none
  TKZGoalNode* node = nullptr;
};

class TGoalData {
 public:
  TGoalData();
  ~TGoalData();
  void Clear();
  const TEntityFilter* FindFilterOfEdge(int32_t metaEdgeId) const;
  const TGoalNodeRecord* FindNodeRecord(int32_t metaNodeId) const;

  std::map<int32_t, TERef> filters;             // by meta edge id: TEntityFilter copies
  std::map<int32_t, TGoalNodeRecord> nodes;                   // by meta node id
};

// Copies the filters of filtered meta edges, records every meta node with
// extra data ({entity, goal node}); a named entity that is missing disables
// the goal node and the meta node, a found one is told its goal node.
void SetupGoalMetaData(TKZGoalMetaGraph* meta, TGoalData* data, TKZWorld* world, TKZGoalGraph* graph);

struct TMoveLink {
  enum : int32_t { kSphere = 1, kBox = 2 };
  TKZGoalEdge* edge = nullptr;  // the goal edge of this link's direction
  int32_t kind = kSphere;
  int32_t layer = -1;  // the source meta node's anchor layer (the shape's frame)
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  TREOrientedBox box{};
};

class TMoveLinks {
 public:
  void Clear();
  const TMoveLink* FindJumpLinkOfEdge(const TKZGoalEdge* edge) const;
  const TMoveLink* FindTunnelLinkOfEdge(const TKZGoalEdge* edge) const;

  std::vector<TMoveLink> jumpLinks;
  std::vector<TMoveLink> tunnelLinks;
  const TKZNodeManager* nodes = nullptr;
};

// Every jump-only or tunnel-only meta edge whose ends' goal nodes are
// enabled gives a link per direction it was built for; each takes the goal
// edge leaving its source meta node.
void BuildMoveLinks(TMoveLinks* links, TKZGoalMetaGraph* meta, const TKZNodeManager* nodes);

// What a character brings to the link queries.
struct TLinkMover {
  TLocalEntity* character = nullptr;  // for the entity filters
  TEVector3 position = {0.0f, 0.0f, 0.0f};  // world
  TKZNode node;
  bool canJump = false;
  bool canLongJump = false;
  bool canTunnel = false;
  bool canMoveOnWalls = false;
};

// 1 jump-only edge, 2 tunnel-only, else 0.
int32_t GetLinkKind(const TMoveLink& link);
// The unit vector from the edge's source goal node to its target, flattened
// to the source's plane (its up direction).
TEVector3 GetLinkDirection(const TMoveLink& link, const TKZNodeManager* nodes);
bool CanUseLink(const TLinkMover& mover, const TMoveLink& link, bool jumpLink, const TGoalData* data);
// The first jump link (when the mover can jump), else the first tunnel link
// (when it can tunnel), whose start holds the mover on its layer, that it can
// use and that points along the desired direction (dot above 0.5 with the
// direction flattened to the node's up direction); null when none.
const TMoveLink* FindMoveLinkAhead(const TLinkMover& mover, const TEVector3& desired, const TMoveLinks& links,
                                   const TGoalData* data, TKZWorld* world);

// A world's goal data and movement links, for the movers below the game
// world (the game world installs the lookup); both null without a lookup or
// for a world that holds none.
struct TWorldGoalRecords {
  const TMoveLinks* links = nullptr;
  const TGoalData* data = nullptr;
};
using TWorldGoalRecordsLookup = TWorldGoalRecords (*)(TKZWorld* world);
void SetWorldGoalRecordsLookup(TWorldGoalRecordsLookup lookup);
TWorldGoalRecords GetWorldGoalRecords(TKZWorld* world);

// Wall bits of the moving goal edges: set when either end's anchor is on a
// walk plane that is a wall at the threshold, else cleared.
void UpdateWallEdges(TKZGoalGraph* graph, TKZWorld* world, float threshold);
