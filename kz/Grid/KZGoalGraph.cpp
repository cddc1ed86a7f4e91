/*
 * Answers movers' path requests over the goal graph, a few per tick in queueing order. Start binds
 * a world and has the meta graph build the goal graph; QueueRequest appends a request and returns
 * a handle; Tick processes requests and files their results, which callers poll with
 * IsRequestPending and collect with TakeResult. Processing maps both ends to reachable goal nodes,
 * switches the avoided edges off, runs the finder and restores the edges. Handles come from the
 * world's counter when there is a world, which lets a run tell its own handles from older ones.
 */
#include "kz/Grid/KZGoalGraph.h"

#include <algorithm>
#include <new>

#include "base/System/ETypes.h"
#include "kz/Grid/KZMoveSearch.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

// Edges are matched by serial, so a list filled through here holds one entry per edge, which
// ProcessRequest relies on. A repeated edge takes the new expiry even when that is earlier.
void AddAvoidedEdge(TKZAvoidedEdgeList* list, TKZGoalEdge* edge, int64_t expiry) {
  if (!list || !edge) return;
  for (TKZAvoidedEdge& entry : *list) {
    if (entry.edge == edge->serial) {
      entry.expiry = expiry;
      return;
    }
  }
  TKZAvoidedEdge entry;
  entry.edge = edge->serial;
  entry.expiry = expiry;
  list->push_back(entry);
}

TKZGoalGraphManager::TKZGoalGraphManager() { finder_.graph = &graph_; }

// The map (and its meta graph) may be gone already: the graph is reset
// without it, and the next Start makes the meta objects forget.
TKZGoalGraphManager::~TKZGoalGraphManager() {
  meta_ = nullptr;
  Stop();
}

int32_t TKZGoalGraphManager::Start(TKZGoalMetaGraph* meta, TKZWorld* world, const TKZGoalCollectionHooks& hooks) {
  world_ = world;
  nodes_ = world ? &world->GetNodeManagerObject() : nullptr;
  // The world has to be set before this, as it decides which counter is read. With the counter at
  // 12, handles 1 to 11 belong to earlier runs and are not pending.
  firstHandle_ = HandleCounter();
  meta_ = meta;
  if (meta) {
    meta->ResetGoalGraph(nullptr);  // nothing built before is remembered
    // The hooks travel in a context of their own: building admits every edge.
    TKZGoalSearchSessionInfo build;
    build.hooks = hooks;
    meta->BuildGoalGraph(&graph_, nodes_, &build);
  }
  finder_.graph = &graph_;
  return 0;
}

void TKZGoalGraphManager::Stop() {
  pending_.clear();
  finished_.clear();
  // Every handle issued so far is answered (E_FAIL) from now on.
  nextHandle_ = firstHandle_ = HandleCounter();
  // The world is dropped only after its counter was read above; the manager's own counter says
  // nothing about the handles the world issued.
  world_ = nullptr;
  nodes_ = nullptr;
  // The meta objects forget the goal nodes and edges they built.
  if (meta_) {
    meta_->ResetGoalGraph(&graph_);
  } else {
    graph_.Reset();
  }
  meta_ = nullptr;
}

void TKZGoalGraphManager::Tick() {
  ++ticks_;
  graph_.UpdateMoving(nodes_);
  for (int32_t i = 0; i < kRequestsPerTick && !pending_.empty(); ++i) {
    std::unique_ptr<TKZGoalPathRequest> request = std::move(pending_.front());
    pending_.erase(pending_.begin());
    const int32_t result = ProcessRequest(request.get());
    // Filed whatever the result is, so a failed request stops being pending too.
    finished_.push_back({request->handle, result});
  }
}

// The two nodes are copied, but context, solution and avoided list are kept as bare pointers: the
// caller keeps them alive until the request is answered or cancelled.
TKZGoalRequestHandle TKZGoalGraphManager::QueueRequest(const TKZNode& start, const TKZNode& goal,
                                                       TKZGoalSearchSessionInfo* context,
                                                       TKZGoalGraphSolution* solution, TKZAvoidedEdgeList* avoided) {
  std::unique_ptr<TKZGoalPathRequest> request(new (std::nothrow) TKZGoalPathRequest);
  if (!request) return 0;
  TKZGoalRequestHandle& counter = HandleCounter();
  if (counter == UINT32_MAX) return 0;  // exhausted: never wraps onto old ones
  request->handle = counter++;
  request->start = start;
  request->goal = goal;
  request->context = context;
  request->solution = solution;
  request->avoided = avoided;
  const TKZGoalRequestHandle handle = request->handle;
  pending_.push_back(std::move(request));
  return handle;
}

TKZGoalRequestHandle& TKZGoalGraphManager::HandleCounter() {
  return world_ ? world_->GetGoalRequestCounter() : nextHandle_;
}

bool TKZGoalGraphManager::IsRequestPending(TKZGoalRequestHandle handle) const {
  if (handle != 0 && handle < firstHandle_) return false;
  // Once a finished entry was taken or cancelled, its handle counts as pending again for the rest
  // of this run, so callers ask before they take the result, not after.
  for (const Finished& entry : finished_)
    if (entry.handle == handle) return false;
  return true;
}

int32_t TKZGoalGraphManager::TakeResult(TKZGoalRequestHandle handle) {
  for (auto it = finished_.begin(); it != finished_.end(); ++it) {
    if (it->handle != handle) continue;
    const int32_t result = it->result;
    finished_.erase(it);
    return result;
  }
  return E_FAIL;
}

void TKZGoalGraphManager::CancelRequest(TKZGoalRequestHandle handle) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if ((*it)->handle == handle) {
      pending_.erase(it);
      return;
    }
  }
  for (auto it = finished_.begin(); it != finished_.end(); ++it) {
    if (it->handle == handle) {
      finished_.erase(it);
      return;
    }
  }
}

TKZMoveFinder* TKZGoalGraphManager::GetMoveFinder() {
  if (world_)
    if (TKZMoveFinder* finder = world_->GetMoveFinder()) return finder;
  if (!ownMoveFinder_) ownMoveFinder_.reset(new TKZMoveFinder);
  // Set again on each call: the finder is kept across Stop, and the next Start may bring another
  // node manager.
  if (ownMoveFinder_) ownMoveFinder_->moveSystem = nodes_ ? nodes_->GetMoveSystem() : nullptr;
  return ownMoveFinder_.get();
}

int32_t TKZGoalGraphManager::ProcessRequest(TKZGoalPathRequest* request) {
  TKZGoalSearchSessionInfo* context = request->context;
  if (context) context->manager = this;
  const TKZMoveSystem* system = nodes_ ? nodes_->GetMoveSystem() : nullptr;
  // A transit end has no route of its own: reported as a failure, the
  // solution untouched (success here would hand the mover an empty route).
  if (system && (system->IsCellTransit(request->start) || system->IsCellTransit(request->goal))) return E_FAIL;
  TKZGoalNode* start = FindGoalNodeNear(request, request->start);
  if (!start) return E_FAIL;
  TKZGoalNode* goal = FindGoalNodeNear(request, request->goal);
  if (!goal) return E_FAIL;
  TKZAvoidedEdgeList* avoided = request->avoided;
  std::vector<TKZGoalEdge*> edges;  // the entries' edges, in list order
  if (avoided) {
    // Expired entries go, and so do entries whose edge this graph no longer
    // has (removed, or built by an earlier run of the map).
    const int64_t now = world_ ? world_->GetCurrentTime() : 0;
    // Live entries move to the front in place, so that entry i of the list and edges[i] name the
    // same edge; the loops below index both with i.
    size_t kept = 0;
    for (const TKZAvoidedEdge& entry : *avoided) {
      TKZGoalEdge* edge = entry.expiry > now ? graph_.FindEdgeBySerial(entry.edge) : nullptr;
      if (!edge) continue;
      (*avoided)[kept++] = entry;
      edges.push_back(edge);
    }
    avoided->resize(kept);
    // The flag is saved before it is cleared, so an edge that was already disabled stays disabled
    // afterwards. This needs one entry per edge: a second one would save the cleared flag.
    for (size_t i = 0; i < edges.size(); ++i) {
      (*avoided)[i].savedEnabled = edges[i]->enabled;
      edges[i]->enabled = 0;
    }
  }
  TKZGoalGraphFinder::Limits limits;
  const int32_t code = finder_.FindPath(&limits, request->solution, start, goal, context);
  // Restored whatever the search gave, because later requests use the same graph.
  for (size_t i = 0; i < edges.size(); ++i) edges[i]->enabled = (*avoided)[i].savedEnabled;
  return code == kPathFound ? 0 : E_FAIL;
}

// Takes the goal nodes in range, nearest first by straight distance, and returns the first whose
// move targets can be reached from the point. The search starts at the point for both ends of a
// request, also for the goal.
TKZGoalNode* TKZGoalGraphManager::FindGoalNodeNear(TKZGoalPathRequest* request, const TKZNode& point) {
  if (!nodes_) return nullptr;
  TEVector3 position;
  if (nodes_->GetNodePosition(point, &position) != 0) return nullptr;
  TKZGoalSearchSessionInfo* context = request->context;
  // Paired with the end hook at the bottom, so nothing in between may return early.
  if (context && context->hooks.begin) context->hooks.begin(point, kCandidateRadius, context->hooks.data);
  struct Candidate {
    TKZGoalNode* node;
    float distance;
  };
  std::vector<Candidate> candidates;
  const bool pointMoving = point.layer >= 128;
  for (auto* link = graph_.nodes.First(); link; link = link->next) {
    TKZGoalNode* node = &link->Value();
    if (!node->enabled) continue;
    const bool nodeMoving = node->anchor.layer >= 128;
    // A node on a moving layer fits only a point on that same layer, and a fixed node only a point
    // on a fixed layer. A point on layer 130 considers nodes anchored on 130 alone.
    if (nodeMoving ? node->anchor.layer != point.layer : pointMoving) continue;
    const float dx = node->worldPosition.x - position.x;
    const float dy = node->worldPosition.y - position.y;
    const float dz = node->worldPosition.z - position.z;
    const float d = dx * dx + dy * dy + dz * dz;
    // Compared as squares: the limit is 20 * 20 = 400, and a node at exactly 20 is out.
    if (d < kCandidateRadius * kCandidateRadius) candidates.push_back({node, d});
  }
  // Stable: equal distances keep graph order, so every station takes the
  // same node.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  TKZGoalNode* found = nullptr;
  TKZMoveFinder* finder = candidates.empty() ? nullptr : GetMoveFinder();
  if (finder) {
    TKZMoveSearchSettings settings;
    InitSearchSettings(&settings);
    TKZMoverInfo mover;
    mover.start = point;
    if (context) {
      mover.size = context->size;
      mover.exclude = context->excludeMask;
      mover.include = context->includeMask;
    }
    for (const Candidate& candidate : candidates) {
      TKZMoveTargetList targets;
      candidate.node->AppendMoveTargets(&targets, nodes_);
      if (targets.GetCount() == 0) continue;
      if (IsAnyTargetReachable(settings, finder, mover, &targets)) {
        found = candidate.node;
        break;
      }
    }
  }
  if (context && context->hooks.end) context->hooks.end(context->hooks.data);
  return found;
}

void RegisterGoalGraphClasses() {
  RegisterGoalMetaClasses();
  RegisterObjectClass<TKZGoalGraphManager>();
}
