// A small best-first path finder over a directed graph. The node, edge,
// search-context and cost types are template arguments; costs, the estimate
// towards the goal and the admission of nodes and edges are virtual
// operations of the instantiation. Memory (list elements, arrays, record
// pages) comes from the current thread's heap.
//
// Search order depends only on the nodes' out-edge arrays (insertion order)
// and on the open set's order: estimated total cost, then insertion sequence
// (first in, first out). No address or hash order enters a result.
//
// The member templates are defined in KZPathFinderImpl.h, which only the
// one source file that instantiates them includes.
#pragma once
#include <cstddef>
#include <cstdint>

// A growable array of trivially copyable values (edge pointers) on the thread
// heap, growing by 4 up to 8, by 16 up to 64, then by a quarter.
template <class T>
class SGET_GPF_Array {
 public:
  SGET_GPF_Array() = default;
  ~SGET_GPF_Array() { Free(); }
  SGET_GPF_Array(const SGET_GPF_Array&) = delete;
  SGET_GPF_Array& operator=(const SGET_GPF_Array&) = delete;

  int32_t GetCount() const { return count_; }
  T& operator[](int32_t i) { return items_[i]; }
  const T& operator[](int32_t i) const { return items_[i]; }
  // False when the heap has no room (nothing appended).
  bool Append(const T& value);
  // Sets the count, growing to exactly n when needed; false without room.
  bool Resize(int32_t n);
  // Removes the first entry equal to value, keeping the order of the rest.
  bool Remove(const T& value);
  void Empty() { count_ = 0; }
  void Free();

 private:
  bool Reserve(int32_t capacity);
  T* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

class SGE_GPF_Session_Info {
 public:
  virtual ~SGE_GPF_Session_Info() = default;
};

class SGE_GPF_Graph_Edge;

class SGE_GPF_Graph_Node {
 public:
  SGE_GPF_Graph_Node() = default;
  SGE_GPF_Graph_Node(const SGE_GPF_Graph_Node&) = delete;
  SGE_GPF_Graph_Node& operator=(const SGE_GPF_Graph_Node&) = delete;
  virtual ~SGE_GPF_Graph_Node() = default;
  virtual bool IsUsableBy(SGE_GPF_Session_Info*) { return true; }
  virtual void ResetSearchState() { visited = 0; }

  SGET_GPF_Array<SGE_GPF_Graph_Edge*> outEdges;  // insertion order
  SGET_GPF_Array<SGE_GPF_Graph_Edge*> inEdges;
  uint8_t visited = 0;  // set while in the open set or the closed pool
};

class SGE_GPF_Graph_Edge {
 public:
  SGE_GPF_Graph_Edge() = default;
  SGE_GPF_Graph_Edge(const SGE_GPF_Graph_Edge&) = delete;
  SGE_GPF_Graph_Edge& operator=(const SGE_GPF_Graph_Edge&) = delete;
  virtual ~SGE_GPF_Graph_Edge() = default;
  virtual bool IsUsableBy(SGE_GPF_Session_Info*) { return true; }
  virtual void ResetSearchState() {}

  SGE_GPF_Graph_Node* source = nullptr;
  SGE_GPF_Graph_Node* target = nullptr;
};

// A doubly linked list owning its objects, created in place on the thread
// heap: an object never moves until it is erased.
template <class T>
class SGET_GPF_List {
 public:
  // The links sit in front of the object in one block.
  struct Link {
    Link* prev;
    Link* next;
    T& Value() { return *reinterpret_cast<T*>(reinterpret_cast<char*>(this) + kValueOffset); }
  };
  static constexpr size_t kValueOffset = (sizeof(Link) + alignof(T) - 1) / alignof(T) * alignof(T);

  SGET_GPF_List() = default;
  ~SGET_GPF_List() { Clear(); }
  SGET_GPF_List(const SGET_GPF_List&) = delete;
  SGET_GPF_List& operator=(const SGET_GPF_List&) = delete;

  // A new default-constructed object at the end; null without room.
  T* Append();
  void Erase(T* value);
  void Clear();
  int32_t GetCount() const { return count_; }
  Link* First() const { return first_; }
  static Link* LinkOf(T* value) { return reinterpret_cast<Link*>(reinterpret_cast<char*>(value) - kValueOffset); }

 private:
  Link* first_ = nullptr;
  Link* last_ = nullptr;
  int32_t count_ = 0;
};

template <class N, class E, class S, class C>
class SGET_GPF_Graph {
 public:
  SGET_GPF_Graph() = default;
  SGET_GPF_Graph(const SGET_GPF_Graph&) = delete;
  SGET_GPF_Graph& operator=(const SGET_GPF_Graph&) = delete;
  virtual ~SGET_GPF_Graph();
  // Erases the first stored edge with the edge's source and target, after
  // taking it out of both ends' edge arrays (the others keep their order).
  virtual void RemoveEdge(E* edge);

  // Null while the graph is in use.
  N* AddNode();
  // Null when an end is missing or, with no-parallel-edges, when the source
  // already has an edge to the target.
  E* AddEdge(N* source, N* target);
  // Removes the node with every edge that leaves or enters it. Refused
  // (false) while the graph is in use.
  bool RemoveNode(N* node);
  // Nothing while in use; else destroys every node and edge.
  void Clear();

  void RaiseUse(int32_t which);
  void LowerUse(int32_t which);
  bool IsInUse() const { return inUse != 0; }
  int32_t GetNodeCount() const { return nodes.GetCount(); }
  int32_t GetEdgeCount() const { return edges.GetCount(); }

  SGET_GPF_List<N> nodes;
  SGET_GPF_List<E> edges;
  int32_t useCounts[3] = {0, 0, 0};
  uint8_t inUse = 0;
  uint8_t noParallelEdges = 0;
};

template <class N, class E, class C>
class SGET_Path_Finder_Solution {
 public:
  SGET_Path_Finder_Solution() = default;
  SGET_Path_Finder_Solution(const SGET_Path_Finder_Solution&) = delete;
  SGET_Path_Finder_Solution& operator=(const SGET_Path_Finder_Solution&) = delete;
  virtual ~SGET_Path_Finder_Solution() = default;

  // Found cleared, no edges, no ends, cost and touched 0; the use count kept.
  void Reset();
  // 0 when not found, else the edges plus 1.
  int32_t GetNodeCount() const { return found ? edges.GetCount() + 1 : 0; }
  // Null outside the route.
  N* GetNode(int32_t index) const;
  E* GetEdge(int32_t index) const {
    return index >= 0 && index < edges.GetCount() ? edges[index] : nullptr;
  }

  uint8_t found = 0;
  SGET_GPF_Array<E*> edges;  // start to goal
  N* start = nullptr;
  N* goal = nullptr;
  C totalCost = C();
  int32_t nodesTouched = 0;
  int32_t useCount = 0;
};

// Result codes of FindPath.
enum : int32_t {
  kPathFound = 0,
  kPathMissingEnd = 1,
  kPathNoGraph = 2,
  kPathStartRefused = 3,
  kPathGoalRefused = 4,
  kPathFinderBusy = 5,
  kPathGoOn = 7,
  kPathNoRoute = 8,
};

template <class C>
struct SGET_Path_Limits {
  C maxCost = C();
  uint32_t maxNodes = 0;
};

template <class N, class E, class S, class C>
class SGET_Path_Finder {
 public:
  using Graph = SGET_GPF_Graph<N, E, S, C>;
  using Solution = SGET_Path_Finder_Solution<N, E, C>;
  using Limits = SGET_Path_Limits<C>;

  struct Record {
    N* node;
    Record* parent;  // in the closed pool; null for the start
    E* edge;         // null for the start
    C cost;          // so far
    C estimate;      // total: cost so far plus the estimate to the goal
  };
  static constexpr int32_t kPageRecords = 4096;

  SGET_Path_Finder() = default;
  SGET_Path_Finder(const SGET_Path_Finder&) = delete;
  SGET_Path_Finder& operator=(const SGET_Path_Finder&) = delete;
  virtual ~SGET_Path_Finder();
  virtual int32_t BeginSearch(S*) { return 0; }
  virtual int32_t EndSearch(S*) { return 0; }
  virtual C GetEdgeCost(E* edge) = 0;
  virtual C EstimateCost(N* node, N* goal) = 0;
  // TryEdge along the array in order; the first non-zero result.
  virtual int32_t ExpandNode(const SGET_GPF_Array<SGE_GPF_Graph_Edge*>& edges, Record* parent);

  // A result code (kPath...). Limits and solution may be null.
  int32_t FindPath(const Limits* limits, Solution* solution, N* start, N* goal, S* context);
  int32_t TryEdge(E* edge, Record* parent);

  bool IsBusy() const { return busy != 0; }
  int32_t GetOpenCount() const { return openCount_; }
  int32_t GetClosedCount() const { return closedCount_; }

  Graph* graph = nullptr;
  uint8_t busy = 0;
  uint8_t limitsActive = 0;
  C maxCost = C();
  uint32_t maxNodes = 0;

 private:
  struct OpenEntry {
    C key;
    uint64_t sequence;
    Record record;
  };
  static bool Before(const OpenEntry& a, const OpenEntry& b) {
    return a.key < b.key || (!(b.key < a.key) && a.sequence < b.sequence);
  }
  void Open(N* node, E* edge, C cost, Record* parent);
  bool PushOpen(const OpenEntry& entry);
  OpenEntry PopOpen();
  Record* AppendClosed(const Record& record);
  void ReadOut(Record* goalRecord);
  void CleanUp();

  // The open set: a binary heap on (estimated total, sequence), which is the
  // order of a multimap on the cost with first-in-first-out ties.
  OpenEntry* open_ = nullptr;
  int32_t openCount_ = 0;
  int32_t openCapacity_ = 0;
  uint64_t sequence_ = 0;
  bool outOfMemory_ = false;
  // Closed pool: pages of kPageRecords records that never move.
  Record** pages_ = nullptr;
  int32_t pageCount_ = 0;
  int32_t pageCapacity_ = 0;
  int32_t closedCount_ = 0;

  S* context_ = nullptr;
  N* start_ = nullptr;
  N* goal_ = nullptr;
  Solution* solution_ = nullptr;
};
