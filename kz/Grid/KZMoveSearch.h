// The grid path search: a bucketed best-first search over the move system's
// cells from a mover's cell toward a set of target cells, the choice of the
// best target reached, and the walk back into a cell path shortened by
// straight-line checks. The search state (targets, search nodes, buckets,
// marks) lives with the move system, so one search runs at a time; every
// choice is by list order, bucket order (last in first out inside a bucket)
// or the first of equal scores, never by address or time.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "kz/Grid/KZMoveLists.h"

// The mover: its node, its size class (0 skips the fit test) and its masks.
struct TKZMoverInfo {
  uint32_t reserved = 0;
  TKZNode start;
  int32_t size = 1;
  uint32_t exclude = kCellDeepWater | kCellFootprintBlocked;
  uint32_t include = kCellOpen;
};

// Search settings; the defaults are InitSearchSettings'.
struct TKZMoveSearchSettings {
  TKZNode heuristic;  // layer -1: the first target's node, else the start
  int32_t nodeBudget = 1024;
  int32_t maximumCost = 128;
  int32_t costlyStep = 6;
  int32_t primaryGoalLimit = 16;
  int32_t primaryGoalPenalty = 4;
  int32_t otherGoalLimit = 128;
  int32_t otherGoalPenalty = 32;
  float costWeight = -0.125f;
  float distanceWeight = -0.25f;
};
void InitSearchSettings(TKZMoveSearchSettings* settings);

struct TKZMoveProcessNode {
  TKZMoveField* field = nullptr;
  uint32_t* cell = nullptr;
  uint8_t cost = 0;
  TKZMoveProcessNode* parent = nullptr;
  TKZMoveProcessNode* next = nullptr;
  TKZCellRef Ref() const {
    TKZCellRef ref;
    ref.field = field;
    ref.cell = cell;
    return ref;
  }
};

// Pointers to search nodes.
class TKZMoveProcessNodeList : public TEList {
  TE_CLASS_INFO(TKZMoveProcessNodeList, TEList, 0x400002A)

 public:
  TKZMoveProcessNode* GetNode(int32_t index) const { return reinterpret_cast<TKZMoveProcessNode*>(GetAt(index)); }
};

// One block of search nodes.
class TKZMoveProcessNodeBuffer : public TEObject {
  TE_CLASS_INFO(TKZMoveProcessNodeBuffer, TEObject, 0x400002B)

 public:
  std::unique_ptr<TKZMoveProcessNode[]> nodes;
};

// The search-node pool: blocks of kBlockSize nodes, kept until the pool goes.
// A search takes its nodes one by one and gives them all back at once when
// the next search starts, so the free list holds every node of every block
// and the free ones are those from a cursor on: taking moves the cursor,
// giving back sets it to the start.
class TKZMoveProcessNodeManager : public TEObject {
  TE_CLASS_INFO(TKZMoveProcessNodeManager, TEObject, 0x400002E)

 public:
  static constexpr int32_t kBlockSize = 1024;
  // A free node (a new block when none is left); null when memory runs out.
  TKZMoveProcessNode* Take() {
    if (next_ == free_.GetCount() && !AddBlock()) return nullptr;
    return reinterpret_cast<TKZMoveProcessNode*>(free_.GetItems()[next_++]);
  }
  // Every node taken goes back to the free list.
  void GiveBackAll() { next_ = 0; }
  int32_t GetBlockCount() const { return blocks_.GetCount(); }

 private:
  bool AddBlock();

  TEObjectList blocks_;
  TKZMoveProcessNodeList free_;
  int32_t next_ = 0;
};

// Cell pointers (the line marks).
class TKZMoveNodeDataList : public TEObject {
  TE_CLASS_INFO(TKZMoveNodeDataList, TEObject, 0x4000028)

 public:
  TKZValueArray<uint32_t*> cells;
};

// The search state of one move system.
class TKZMoveSearch {
 public:
  static constexpr int32_t kBucketCount = 1024;

  explicit TKZMoveSearch(TKZMoveSystem* system);
  TKZMoveSearch(const TKZMoveSearch&) = delete;
  TKZMoveSearch& operator=(const TKZMoveSearch&) = delete;
  ~TKZMoveSearch();

  // Drops the previous targets (their listed marks go), then lists a target
  // for each point whose node has a cell not yet listed, in order.
  void SetTargets(const TKZMoveTargetList* targets);
  void ClearTargets();
  // Search: targets, heuristic node, StartSearch. 0, or -1 for a missing or
  // transit start cell.
  int32_t Search(const TKZMoverInfo& mover, const TKZMoveSearchSettings& settings, const TKZMoveTargetList* targets);
  // Resets the previous search and runs a new one toward the listed targets.
  int32_t StartSearch(const TKZMoverInfo& mover, const TKZMoveSearchSettings& settings);
  // While set, a search pauses as soon as every target cell that is not a
  // transit cell has been entered: nothing after that changes a target's
  // cost, search node or queued bit, so the best target and its path are
  // known. The rest of the search runs when anything asks for more of its
  // state (the getters below, BuildPathToNode, a straight walk that needs a
  // cell's queued bit) or before the grid's cells change, so every answer is
  // that of the search run to its end.
  void SetPauseOnceDecided(bool on) { pauseOnceDecided_ = on; }
  bool IsPaused() const { return paused_; }
  // Runs the rest of a paused search; nothing otherwise.
  void Finish() {
    if (paused_) Resume();
  }
  // Forgets the last search for a caller that has taken all it needs of it:
  // a paused rest is not run, its marks and targets go, and its state reads
  // as that of a search that entered nothing. Cells may then change without
  // first running the rest.
  void Drop();
  // The index of the best reached target (primary first), -1 when none.
  int32_t SelectBestTarget() const;
  // The cell path of a search node, smoothed and emitted into the path.
  int32_t BuildMovePath(const TKZMoveProcessNode* goal, TKZMovePath* path);
  // BuildMovePath from the last search node of the node's cell; -1 when the
  // cell was not queued by the last search.
  int32_t BuildPathToNode(const TKZNode& node, TKZMovePath* path);
  // The straight 4-connected walk from a to b; with `out` the node of every
  // walkable cell passed is appended (a first, b last). `clear` adds the
  // mask and costly tests of LineIsClear.
  bool WalkLine(const TKZNode& a, const TKZNode& b, bool clear, TKZNodeList* out);
  bool LineIsClear(const TKZNode& a, const TKZNode& b) { return WalkLine(a, b, true, nullptr); }

  // The state of the last search, run to its end first when it paused.
  const TKZMoveSystemTargetList& GetTargets() const {
    Settle();
    return targets_;
  }
  const TKZMoveProcessNodeList& GetEntered() const {
    Settle();
    return entered_;
  }
  const TKZMoverInfo& GetMover() const { return mover_; }
  const TKZMoveSearchSettings& GetSettings() const { return settings_; }
  int32_t GetPrimaryReached() const {
    Settle();
    return primaryReached_;
  }
  int32_t GetOtherReached() const {
    Settle();
    return otherReached_;
  }
  int32_t GetCutoff() const {
    Settle();
    return cutoff_;
  }
  int32_t GetLineMarkCount() const { return lineMarks_.cells.GetCount(); }
  // A reached target's record as it stands (FindPath's choice, which a pause
  // does not change).
  const TKZMoveSystemTarget& ReachedTarget(int32_t index) const { return targets_.targets[index]; }
  int32_t GetPoolBlockCount() const { return pool_.GetBlockCount(); }

 private:
  void Reset();
  // The search loop: pops and expands until the stop flag, the budget or,
  // with `pause`, the moment every target cell was entered.
  void Run(bool pause);
  void Resume();
  // The search object belongs to its move system, which is never const: a
  // getter may finish the search it describes.
  void Settle() const {
    if (paused_) const_cast<TKZMoveSearch*>(this)->Resume();
  }
  // A listed cell that is not transit was entered: one target fewer to wait for.
  void NoteTargetEntered(const TKZNode& at);
  void Enter(const TKZCellRef& ref, TKZMoveProcessNode* parent);
  // Enter with the cell's node address known.
  void EnterCell(const TKZCellRef& ref, TKZMoveProcessNode* parent, const TKZNode& at);
  // A listed cell entered and queued: its search target's cost, node and
  // the goal counts and cut-off.
  void ReachTarget(TKZMoveProcessNode* node, const TKZNode& at, int32_t cost);
  void Expand(TKZMoveProcessNode* node);
  bool PassesMasks(uint32_t cell) const;
  void Smooth(TKZNodeList* cells);
  // Removes an entry whose neighbours in the list lie at most one step apart
  // and are joined by a walkable straight line.
  void PruneAdjacent(TKZNodeList* cells);

  TKZMoveSystem* system_;
  TKZMoveSystemTargetList targets_;
  int32_t primaryReached_ = 0;
  int32_t otherReached_ = 0;
  bool stop_ = false;
  bool pauseOnceDecided_ = false;
  bool paused_ = false;
  int32_t targetsToEnter_ = 0;  // target cells, not transit, not yet entered
  int32_t lowestBucket_ = kBucketCount;
  int32_t highestBucket_ = -1;  // the highest bucket filled since the reset
  int32_t cutoff_ = 0;
  std::unique_ptr<TKZMoveProcessNode*[]> buckets_;
  TKZMoveProcessNodeManager pool_;
  TKZMoveProcessNodeList entered_;
  TKZMoveNodeDataList lineMarks_;
  TKZNodeList scratch_;
  TKZNodeList lineScratch_;
  TKZMoverInfo mover_;
  TKZMoveSearchSettings settings_;
};

// The base of the game's move finder; the move system is set by its owner.
class TKZMoveFinder : public TEObject {
  TE_CLASS_INFO(TKZMoveFinder, TEObject, 0x4000039)

 public:
  virtual void Hook() {}
  // See TKZMoveSearch::Search.
  virtual int32_t Search(const TKZMoverInfo& mover, const TKZMoveSearchSettings& settings,
                         const TKZMoveTargetList* targets);
  // Empties the path, searches, takes the best reached target (its point
  // into `chosen`) and builds the path to it. 0 or -1.
  virtual int32_t FindPath(const TKZMoverInfo& mover, const TKZMoveSearchSettings& settings,
                           const TKZMoveTargetList* targets, TKZMovePath* path, TKZMoveTargetPoint* chosen);
  // Searches without targets and appends the node of every queued search
  // node in creation order. 0 or -1.
  virtual int32_t FindReachable(const TKZMoverInfo& mover, const TKZMoveSearchSettings& settings, TKZNodeList* out);

  TKZMoveSystem* moveSystem = nullptr;
  uintptr_t extra = 0;
};

// A search that stops at the first target reached: true when one was.
bool IsAnyTargetReachable(const TKZMoveSearchSettings& settings, TKZMoveFinder* finder, const TKZMoverInfo& mover,
                          const TKZMoveTargetList* targets);
// See TKZMoveSearch::BuildPathToNode.
int32_t BuildPathToNode(TKZMoveSystem* system, const TKZNode& node, TKZMovePath* path);
