// The goal graph as far as the world drives it: the map's meta graph
// (KZGoalMeta.h; given the map when the map registers, cleared when it
// unregisters) and the world's goal-graph manager, created by class id at
// activation, which owns the goal graph and its finder and answers the
// movers' path requests, three a tick, oldest first. Goal nodes, edges and
// the search are in KZGoalNodes.h.
//
// Simulation thread only. Requests are kept in queueing order and named by
// handles that the world counts (never reused, also across map restarts), so
// every station answers the same requests in the same order.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZGoalNodes.h"

class TKZWorld;
class TKZNodeManager;
class TKZMoveFinder;

// An edge a mover avoids until the expiry (world time in microseconds). The
// edge is named by its serial: the graph it belongs to may be rebuilt while
// the mover keeps the list, and an entry whose edge is gone is dropped.
struct TKZAvoidedEdge {
  uint64_t edge = 0;
  int64_t expiry = 0;
  uint8_t savedEnabled = 0;
};
using TKZAvoidedEdgeList = std::vector<TKZAvoidedEdge>;
// Updates the expiry of the edge's entry or appends one.
void AddAvoidedEdge(TKZAvoidedEdgeList* list, TKZGoalEdge* edge, int64_t expiry);

// A request's handle; 0 names none.
using TKZGoalRequestHandle = uint32_t;

struct TKZGoalPathRequest {
  TKZGoalRequestHandle handle = 0;
  TKZNode start;
  TKZNode goal;
  TKZGoalSearchSessionInfo* context = nullptr;
  TKZGoalGraphSolution* solution = nullptr;
  TKZAvoidedEdgeList* avoided = nullptr;
};

class TKZGoalGraphManager : public TEObject {
  TE_CLASS_INFO(TKZGoalGraphManager, TEObject, 0x4000809)

 public:
  // Goal nodes farther than this from a request's end are not its start or
  // goal; at most this many requests are answered a tick.
  static constexpr float kCandidateRadius = 20.0f;
  static constexpr int32_t kRequestsPerTick = 3;

  TKZGoalGraphManager();
  ~TKZGoalGraphManager() override;

  // Remembers the world and its node manager and builds the goal graph from
  // the meta graph (either may be null) with the hooks. 0.
  virtual int32_t Start(TKZGoalMetaGraph* meta, TKZWorld* world, const TKZGoalCollectionHooks& hooks);
  // Drops every request and finished entry, forgets the world and resets the
  // goal graph.
  virtual void Stop();
  // Moving nodes and edges follow, then up to three requests are answered.
  virtual void Tick();

  // Null handle when out of memory.
  TKZGoalRequestHandle QueueRequest(const TKZNode& start, const TKZNode& goal, TKZGoalSearchSessionInfo* context,
                                    TKZGoalGraphSolution* solution, TKZAvoidedEdgeList* avoided);
  // True while the handle is not among the finished entries. A handle issued
  // before this manager started, or before it stopped, is no longer pending:
  // its request was dropped and its result is E_FAIL.
  bool IsRequestPending(TKZGoalRequestHandle handle) const;
  // The finished request's result (0 or E_FAIL), its entry removed; E_FAIL
  // when not finished.
  int32_t TakeResult(TKZGoalRequestHandle handle);
  // Removes the pending request, or else its finished entry.
  void CancelRequest(TKZGoalRequestHandle handle);

  // 0 when a route was found, else E_FAIL (also when an end lies on a
  // transit cell; the solution is then untouched).
  int32_t ProcessRequest(TKZGoalPathRequest* request);
  // The nearest enabled goal node within 20 m on a fitting layer from which
  // the move system reaches the point; null when none.
  TKZGoalNode* FindGoalNodeNear(TKZGoalPathRequest* request, const TKZNode& point);

  bool IsActive() const { return world_ != nullptr; }
  TKZWorld* GetWorld() const { return world_; }
  TKZGoalGraph& GetGoalGraph() { return graph_; }
  TKZGoalGraphFinder& GetFinder() { return finder_; }
  int32_t GetPendingCount() const { return static_cast<int32_t>(pending_.size()); }
  int32_t GetTickCount() const { return ticks_; }

 private:
  struct Finished {
    TKZGoalRequestHandle handle;
    int32_t result;
  };
  TKZMoveFinder* GetMoveFinder();
  TKZGoalRequestHandle& HandleCounter();

  TKZGoalGraph graph_;
  TKZGoalGraphFinder finder_;
  TKZWorld* world_ = nullptr;
  TKZNodeManager* nodes_ = nullptr;
  TKZGoalMetaGraph* meta_ = nullptr;  // what built the graph; until Stop
  std::vector<std::unique_ptr<TKZGoalPathRequest>> pending_;  // oldest first
  std::vector<Finished> finished_;                             // completion order
  TKZGoalRequestHandle nextHandle_ = 1;   // without a world
  TKZGoalRequestHandle firstHandle_ = 1;  // the first this run may answer
  std::unique_ptr<TKZMoveFinder> ownMoveFinder_;  // when the world has none
  int32_t ticks_ = 0;
};

// Registers the meta classes and the manager.
void RegisterGoalGraphClasses();
