// Member definitions of the path finder templates (KZPathFinder.h). Included
// only by the source file that instantiates them.
#pragma once
#include <new>
#include <utility>

#include "base/Memory/EHeap.h"
#include "kz/Grid/KZPathFinder.h"

namespace gpf_detail {
inline int32_t GrowCapacity(int32_t capacity) {
  // From empty, repeated growth gives 4, 8, 12, 28, 44, 60, 76, 95, 118: the steps at 8 and 64
  // include those values, and the quarter is rounded down.
  if (capacity <= 8) return capacity + 4;
  if (capacity <= 64) return capacity + 16;
  return capacity + capacity / 4;
}
}  // namespace gpf_detail

// --- Array ---------------------------------------------------------------------

template <class T>
bool SGET_GPF_Array<T>::Reserve(int32_t capacity) {
  if (capacity <= capacity_) return true;
  void* block = ThreadHeapRealloc(items_, static_cast<size_t>(capacity) * sizeof(T));
  // items_ and capacity_ change only once the new block exists, so after a failure the array still
  // describes its old block and count.
  if (!block) return false;
  items_ = static_cast<T*>(block);
  capacity_ = capacity;
  return true;
}

template <class T>
bool SGET_GPF_Array<T>::Append(const T& value) {
  if (count_ == capacity_ && !Reserve(gpf_detail::GrowCapacity(capacity_))) return false;
  items_[count_++] = value;
  return true;
}

template <class T>
bool SGET_GPF_Array<T>::Resize(int32_t n) {
  if (n < 0 || !Reserve(n)) return false;
  // Only slots beyond the old count are filled, with T() (null for pointers). A smaller n just
  // lowers the count; the block keeps its capacity.
  for (int32_t i = count_; i < n; ++i) items_[i] = T();
  count_ = n;
  return true;
}

template <class T>
bool SGET_GPF_Array<T>::Remove(const T& value) {
  for (int32_t i = 0; i < count_; ++i) {
    if (!(items_[i] == value)) continue;
    for (int32_t j = i + 1; j < count_; ++j) items_[j - 1] = items_[j];
    --count_;
    return true;
  }
  return false;
}

template <class T>
void SGET_GPF_Array<T>::Free() {
  if (items_) ThreadHeapFree(items_);
  items_ = nullptr;
  count_ = capacity_ = 0;
}

// --- List ----------------------------------------------------------------------

template <class T>
T* SGET_GPF_List<T>::Append() {
  void* block = ThreadHeapAlloc(kValueOffset + sizeof(T));
  // The links are filled in before the object is constructed, but the list points at the block
  // only afterwards, so a failed allocation leaves the list unchanged.
  if (!block) return nullptr;
  Link* link = static_cast<Link*>(block);
  link->prev = last_;
  link->next = nullptr;
  T* value = new (&link->Value()) T();
  if (last_)
    last_->next = link;
  else
    first_ = link;
  last_ = link;
  ++count_;
  return value;
}

// The value must be an object this list created: its link is found by stepping back kValueOffset
// bytes from the address, with no check.
template <class T>
void SGET_GPF_List<T>::Erase(T* value) {
  Link* link = LinkOf(value);
  if (link->prev)
    link->prev->next = link->next;
  else
    first_ = link->next;
  if (link->next)
    link->next->prev = link->prev;
  else
    last_ = link->prev;
  --count_;
  link->Value().~T();
  ThreadHeapFree(link);
}

template <class T>
void SGET_GPF_List<T>::Clear() {
  Link* link = first_;
  while (link) {
    // The successor is read first, because the link lies in the block that is freed.
    Link* next = link->next;
    link->Value().~T();
    ThreadHeapFree(link);
    link = next;
  }
  first_ = last_ = nullptr;
  count_ = 0;
}

// --- Graph ---------------------------------------------------------------------

template <class N, class E, class S, class C>
SGET_GPF_Graph<N, E, S, C>::~SGET_GPF_Graph() {
  // Edges go before nodes, so an edge's source and target still exist while its destructor runs.
  edges.Clear();
  nodes.Clear();
}

template <class N, class E, class S, class C>
N* SGET_GPF_Graph<N, E, S, C>::AddNode() {
  if (inUse) return nullptr;
  return nodes.Append();
}

template <class N, class E, class S, class C>
E* SGET_GPF_Graph<N, E, S, C>::AddEdge(N* source, N* target) {
  if (!source || !target) return nullptr;
  if (noParallelEdges) {
    for (int32_t i = 0; i < source->outEdges.GetCount(); ++i)
      if (source->outEdges[i]->target == target) return nullptr;
  }
  E* edge = edges.Append();
  if (!edge) return nullptr;
  edge->source = source;
  edge->target = target;
  // The edge counts as added only when both arrays hold it. If either append fails, it is taken
  // out of outEdges (no effect when it never got in) and destroyed; inEdges needs no undo because
  // its append is the last step.
  if (!source->outEdges.Append(edge) || !target->inEdges.Append(edge)) {
    source->outEdges.Remove(edge);
    edges.Erase(edge);
    return nullptr;
  }
  return edge;
}

template <class N, class E, class S, class C>
void SGET_GPF_Graph<N, E, S, C>::RemoveEdge(E* edge) {
  if (!edge) return;
  // Exactly this edge: another edge between the same ends may be held by
  // someone else.
  for (auto* link = edges.First(); link; link = link->next) {
    // Compared by address before anything is read through the pointer, so an edge that is not in
    // this graph is ignored. The scan is linear in the number of edges.
    if (&link->Value() != edge) continue;
    if (edge->source) edge->source->outEdges.Remove(edge);
    if (edge->target) edge->target->inEdges.Remove(edge);
    edges.Erase(edge);
    return;
  }
}

// Both loops take entry 0 until the array is empty, so they rely on RemoveEdge, overrides
// included, taking the edge out of the arrays. An edge from the node to itself sits in both arrays
// and is gone after the first loop.
template <class N, class E, class S, class C>
bool SGET_GPF_Graph<N, E, S, C>::RemoveNode(N* node) {
  if (inUse || !node) return false;
  while (node->outEdges.GetCount() > 0) RemoveEdge(static_cast<E*>(node->outEdges[0]));
  while (node->inEdges.GetCount() > 0) RemoveEdge(static_cast<E*>(node->inEdges[0]));
  nodes.Erase(node);
  return true;
}

template <class N, class E, class S, class C>
void SGET_GPF_Graph<N, E, S, C>::Clear() {
  if (inUse) return;
  edges.Clear();
  nodes.Clear();
}

// `which` selects one of three separate counters and must be 0, 1 or 2. inUse is recomputed from
// all three, so the graph stays locked until each holder has made its matching LowerUse; FindPath
// uses counter 1.
template <class N, class E, class S, class C>
void SGET_GPF_Graph<N, E, S, C>::RaiseUse(int32_t which) {
  ++useCounts[which];
  inUse = (useCounts[0] > 0 || useCounts[1] > 0 || useCounts[2] > 0) ? 1 : 0;
}

template <class N, class E, class S, class C>
void SGET_GPF_Graph<N, E, S, C>::LowerUse(int32_t which) {
  --useCounts[which];
  inUse = (useCounts[0] > 0 || useCounts[1] > 0 || useCounts[2] > 0) ? 1 : 0;
}

// --- Solution ------------------------------------------------------------------

template <class N, class E, class C>
void SGET_Path_Finder_Solution<N, E, C>::Reset() {
  found = 0;
  // Empties without freeing, so a solution used again keeps its edge block.
  edges.Empty();
  start = goal = nullptr;
  totalCost = C();
  nodesTouched = 0;
}

template <class N, class E, class C>
N* SGET_Path_Finder_Solution<N, E, C>::GetNode(int32_t index) const {
  if (index < 0 || index >= GetNodeCount()) return nullptr;
  // A found route without edges is one whose start is the goal. Otherwise node i is the target of
  // edge i - 1: for A-B, B-C the count is 3, index 0 gives A from the first edge's source and
  // index 2 gives C from edge 1.
  if (edges.GetCount() == 0) return start;
  if (index == 0) return static_cast<N*>(edges[0]->source);
  return static_cast<N*>(edges[index - 1]->target);
}

// --- Finder --------------------------------------------------------------------

template <class N, class E, class S, class C>
SGET_Path_Finder<N, E, S, C>::~SGET_Path_Finder() {
  if (open_) ThreadHeapFree(open_);
  for (int32_t i = 0; i < pageCount_; ++i) ThreadHeapFree(pages_[i]);
  if (pages_) ThreadHeapFree(pages_);
}

template <class N, class E, class S, class C>
bool SGET_Path_Finder<N, E, S, C>::PushOpen(const OpenEntry& entry) {
  if (openCount_ == openCapacity_) {
    const int32_t capacity = openCapacity_ < 64 ? 64 : openCapacity_ * 2;
    // Entries are moved as raw bytes, so the cost type must be trivially copyable.
    void* block = ThreadHeapRealloc(open_, static_cast<size_t>(capacity) * sizeof(OpenEntry));
    if (!block) return false;
    open_ = static_cast<OpenEntry*>(block);
    openCapacity_ = capacity;
  }
  int32_t i = openCount_++;
  // Parents that come after the new entry slide down one level, and the entry is written once,
  // into the final gap.
  while (i > 0) {
    const int32_t up = (i - 1) / 2;
    if (!Before(entry, open_[up])) break;
    open_[i] = open_[up];
    i = up;
  }
  open_[i] = entry;
  return true;
}

// Needs a non-empty open set. The last entry is taken off the end and sinks from the root, the
// earlier child moving up at each level, until no child comes before it.
template <class N, class E, class S, class C>
typename SGET_Path_Finder<N, E, S, C>::OpenEntry SGET_Path_Finder<N, E, S, C>::PopOpen() {
  const OpenEntry top = open_[0];
  const OpenEntry last = open_[--openCount_];
  int32_t i = 0;
  for (;;) {
    int32_t child = 2 * i + 1;
    if (child >= openCount_) break;
    if (child + 1 < openCount_ && Before(open_[child + 1], open_[child])) ++child;
    if (!Before(open_[child], last)) break;
    open_[i] = open_[child];
    i = child;
  }
  if (openCount_ > 0) open_[i] = last;
  return top;
}

template <class N, class E, class S, class C>
typename SGET_Path_Finder<N, E, S, C>::Record* SGET_Path_Finder<N, E, S, C>::AppendClosed(const Record& record) {
  // Record 5000 lies in page 1, slot 904. Pages left from an earlier search are reused before a
  // new one is allocated. Growing the page table moves only the page pointers, so the parent
  // pointers between records stay valid.
  const int32_t page = closedCount_ / kPageRecords;
  if (page >= pageCount_) {
    if (pageCount_ == pageCapacity_) {
      const int32_t capacity = pageCapacity_ + 16;
      void* block = ThreadHeapRealloc(pages_, static_cast<size_t>(capacity) * sizeof(Record*));
      if (!block) return nullptr;
      pages_ = static_cast<Record**>(block);
      pageCapacity_ = capacity;
    }
    void* block = ThreadHeapAlloc(sizeof(Record) * kPageRecords);
    if (!block) return nullptr;
    pages_[pageCount_++] = static_cast<Record*>(block);
  }
  Record* slot = pages_[page] + closedCount_ % kPageRecords;
  *slot = record;
  ++closedCount_;
  return slot;
}

// Marks the node when it is opened, not when it is closed, so it enters the search once and keeps
// its first parent. With S-A at 1, S-B at 5, A-B at 1 and a zero estimate, B keeps cost 5 from S,
// though the way through A costs 2. A null parent means the start, whose cost is C() whatever is
// passed in.
template <class N, class E, class S, class C>
void SGET_Path_Finder<N, E, S, C>::Open(N* node, E* edge, C cost, Record* parent) {
  node->visited = 1;
  const C g = parent ? parent->cost + cost : C();
  const C f = g + EstimateCost(node, goal_);
  if (!PushOpen(OpenEntry{f, sequence_++, Record{node, parent, edge, g, f}})) {
    // The node is in neither set, so CleanUp would not reach it; its mark has to be undone here.
    node->visited = 0;
    outOfMemory_ = true;
  }
}

template <class N, class E, class S, class C>
int32_t SGET_Path_Finder<N, E, S, C>::ExpandNode(const SGET_GPF_Array<SGE_GPF_Graph_Edge*>& edges, Record* parent) {
  for (int32_t i = 0; i < edges.GetCount(); ++i) {
    const int32_t r = TryEdge(static_cast<E*>(edges[i]), parent);
    // A non-zero result drops the node's remaining edges. TryEdge gives only 0 or kPathNoRoute, so
    // kPathGoOn, which lets the search continue with the next open node, can come only from an
    // override.
    if (r != 0) return r;
  }
  return 0;
}

template <class N, class E, class S, class C>
int32_t SGET_Path_Finder<N, E, S, C>::TryEdge(E* edge, Record* parent) {
  // A visited target is skipped whatever the cost; testing it first saves
  // the cost of edges that lead back (both skips answer 0).
  N* target = static_cast<N*>(edge->target);
  if (target->visited) return 0;
  const C c = GetEdgeCost(edge);
  // A limit of C() means none. Reaching the limit exactly is allowed: with maxCost 10 and a parent
  // at 7, an edge of 3 passes and one of 4 is skipped, without ending the search.
  if (limitsActive && maxCost != C() && maxCost < parent->cost + c) return 0;
  if (!edge->IsUsableBy(context_) || !target->IsUsableBy(context_)) return 0;
  // Tested last, so only an edge that would really open a node can end the search. With maxNodes
  // 3, the closed start and two opened neighbours fill the limit, and a third usable neighbour
  // gives kPathNoRoute, even if the goal is already open.
  if (limitsActive && maxNodes != 0 &&
      !(static_cast<uint32_t>(openCount_) + static_cast<uint32_t>(closedCount_) < maxNodes))
    return kPathNoRoute;
  Open(target, edge, c, parent);
  return 0;
}

// Must run before CleanUp, which clears the ends and counts read here. The use count is lowered
// during the writing and raised again, so the caller's own raise still stands.
template <class N, class E, class S, class C>
void SGET_Path_Finder<N, E, S, C>::ReadOut(Record* goalRecord) {
  Solution* s = solution_;
  if (!s) return;
  --s->useCount;
  if (goalRecord->node == start_) {
    s->totalCost = C();
    s->edges.Empty();
  } else {
    s->totalCost = goalRecord->cost;
    int32_t n = 0;
    for (Record* r = goalRecord; r; r = r->parent) ++n;
    if (s->edges.Resize(n - 1)) {
      // The parent chain runs from goal to start, so the edges are filled from the back. S-A-B-G
      // has 4 records and 3 edges, placed at 2, 1, 0; the start's null edge is never stored.
      int32_t place = n - 2;
      for (Record* r = goalRecord; r && place >= 0; r = r->parent) s->edges[place--] = r->edge;
    }
  }
  s->start = start_;
  s->goal = goal_;
  s->nodesTouched = openCount_ + closedCount_;
  s->found = 1;
  ++s->useCount;
}

// The visited marks live on the graph's nodes, so one left set would hide that node from the next
// search. Edges are reset only if they opened a node; those TryEdge turned down are not touched.
template <class N, class E, class S, class C>
void SGET_Path_Finder<N, E, S, C>::CleanUp() {
  for (int32_t i = 0; i < openCount_; ++i) {
    open_[i].record.node->ResetSearchState();
    if (open_[i].record.edge) open_[i].record.edge->ResetSearchState();
  }
  for (int32_t i = 0; i < closedCount_; ++i) {
    Record& r = pages_[i / kPageRecords][i % kPageRecords];
    r.node->ResetSearchState();
    if (r.edge) r.edge->ResetSearchState();
  }
  openCount_ = 0;
  sequence_ = 0;
  // The pages stay allocated for the next search (freed with the finder):
  // only the count says which records are live.
  closedCount_ = 0;
  start_ = goal_ = nullptr;
  context_ = nullptr;
}

template <class N, class E, class S, class C>
int32_t SGET_Path_Finder<N, E, S, C>::FindPath(const Limits* limits, Solution* solution, N* start, N* goal,
                                                 S* context) {
  // Done before any check, so a refused call also leaves the solution empty.
  if (solution) solution->Reset();
  if (busy) return kPathFinderBusy;
  if (!start || !goal) return kPathMissingEnd;
  if (!graph) return kPathNoGraph;
  start_ = start;
  goal_ = goal;
  context_ = context;
  solution_ = solution;
  if (limits) {
    maxCost = limits->maxCost;
    maxNodes = limits->maxNodes;
    // The finder's own limit fields are overwritten on each call; values set on them beforehand
    // have no effect.
    limitsActive = (maxCost != C() || maxNodes != 0) ? 1 : 0;
  } else {
    limitsActive = 0;
    maxCost = C();
    maxNodes = 0;
  }
  int32_t result = 0;
  if (!start->IsUsableBy(context))
    result = kPathStartRefused;
  else if (!goal->IsUsableBy(context))
    result = kPathGoalRefused;
  if (result != 0) {
    CleanUp();
    solution_ = nullptr;
    return result;
  }

  busy = 1;
  // While the graph is in use, AddNode, RemoveNode and Clear refuse to act, which keeps the node
  // pointers in the records valid. Hooks must leave the edges alone too, since ExpandNode is
  // walking the edge arrays.
  graph->RaiseUse(1);
  if (solution) ++solution->useCount;

  result = BeginSearch(context);
  if (result != 0) {
    // EndSearch also follows a refused BeginSearch, but its result is dropped and BeginSearch's
    // code is returned.
    EndSearch(context);
  } else {
    outOfMemory_ = false;
    Open(start, nullptr, C(), nullptr);
    result = kPathNoRoute;
    while (openCount_ > 0) {
      const OpenEntry entry = PopOpen();
      Record* closed = AppendClosed(entry.record);
      if (!closed) {
        // No room for the record: its node is reset here, then the search
        // ends as if no route existed.
        entry.record.node->ResetSearchState();
        if (entry.record.edge) entry.record.edge->ResetSearchState();
        break;
      }
      // The goal ends the search when it is taken from the open set, not when it is opened. With
      // start and goal the same, the first pass already succeeds with no edges.
      if (closed->node == goal) {
        ReadOut(closed);
        result = 0;
        break;
      }
      const int32_t r = ExpandNode(closed->node->outEdges, closed);
      if (r != 0 && r != kPathGoOn) {
        result = r;
        break;
      }
    }
    const int32_t end = EndSearch(context);
    // EndSearch can turn a found route into a failure but cannot replace an earlier failure code.
    // It runs before CleanUp, so the open and closed counts are still readable in it.
    if (result == 0) result = end;
    // ReadOut may already have filled the solution when EndSearch fails, so it is emptied again.
    if (result != 0 && solution) {
      --solution->useCount;
      solution->Reset();
      ++solution->useCount;
    }
  }
  // The marks are reset while the graph still refuses node removal, and busy falls last, so the
  // finder takes a new search only once its state is cleared.
  CleanUp();
  graph->LowerUse(1);
  if (solution) --solution->useCount;
  solution_ = nullptr;
  busy = 0;
  return result;
}
