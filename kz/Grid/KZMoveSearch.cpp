/*
 * Searches the movement grid outward from a mover's cell, picks the best target reached and turns
 * the way there into a smoothed path. Search lists the targets, resets the last search and expands
 * nodes from a bucket queue; SelectBestTarget and BuildMovePath then read what it left behind.
 * Progress is kept as flag bits in the grid cells themselves, so results hold only until the next
 * search on the same system. A search may pause once its targets are settled, and code that needs
 * the remaining cells has to finish it first.
 */
#include "kz/Grid/KZMoveSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// A layer difference to or from this layer counts as one fixed step, whatever the numbers: 5 in
// the heuristic, one layer in the target score.
constexpr int32_t kTerrainLayer = 127;

using StepFn = TKZCellRef (*)(const TKZCellRef&);
struct KZMoveSearchDir {
  StepFn step;
  uint32_t connect;  // own connect bit that way
  uint32_t facing;   // the neighbour's connect bit back
};
// WalkLine picks entries by index, so the order west, east, north, south has to stay.
const KZMoveSearchDir kKZMoveSearchDirs[4] = {{&TKZMoveSystem::West, kCellConnectWest, kCellConnectEast},
                      {&TKZMoveSystem::East, kCellConnectEast, kCellConnectWest},
                      {&TKZMoveSystem::North, kCellConnectNorth, kCellConnectSouth},
                      {&TKZMoveSystem::South, kCellConnectSouth, kCellConnectNorth}};

bool IsTransit(uint32_t cell) { return (cell & kCellTransit) != 0; }

// Sums in 32 bits; the cut-off never exceeds 255, so a stored cost fits 8 bits.
int32_t ClampMaximumCost(int32_t cost) { return cost < 1 ? 1 : (cost > 255 ? 255 : cost); }

}  // namespace

void InitSearchSettings(TKZMoveSearchSettings* settings) { *settings = TKZMoveSearchSettings(); }

// --- Pool ---------------------------------------------------------------------------

bool TKZMoveProcessNodeManager::AddBlock() {
  TKZMoveProcessNodeBuffer* block = new TKZMoveProcessNodeBuffer;  // null without room
  if (!block) return false;
  block->nodes.reset(new (std::nothrow) TKZMoveProcessNode[kBlockSize]);
  if (!block->nodes) {
    block->Release();
    return false;
  }
  blocks_.Add(block);
  block->Release();
  // Handed out in order.
  for (int32_t i = 0; i < kBlockSize; ++i) free_.Add(&block->nodes[i]);
  return true;
}

// --- Search -------------------------------------------------------------------------

TKZMoveSearch::TKZMoveSearch(TKZMoveSystem* system)
    : system_(system), buckets_(new TKZMoveProcessNode*[kBucketCount]()) {
  while (entered_.GetCapacity() < 2048) entered_.Grow();
}

TKZMoveSearch::~TKZMoveSearch() = default;

void TKZMoveSearch::ClearTargets() {
  // The rest of a paused search still sees its targets.
  Finish();
  // The listed bits go together with the list: SetTargets refuses a cell that still carries one.
  for (int32_t i = 0; i < targets_.targets.GetCount(); ++i) *targets_.targets[i].cell.cell &= ~kCellListed;
  targets_.targets.Empty();
}

// Unlike ClearTargets, this throws the rest of a paused search away instead of running it.
void TKZMoveSearch::Drop() {
  Reset();
  for (int32_t i = 0; i < targets_.targets.GetCount(); ++i) *targets_.targets[i].cell.cell &= ~kCellListed;
  targets_.targets.Empty();
}

void TKZMoveSearch::SetTargets(const TKZMoveTargetList* targets) {
  ClearTargets();
  if (!targets) return;
  for (int32_t i = 0; i < targets->GetCount(); ++i) {
    const TKZMoveTargetPoint& point = targets->points[i];
    TKZCellRef ref;
    // Nodes without a cell are skipped, and so are cells already listed: of two targets on one
    // cell the first counts, with its weight and primary flag.
    if (!system_->GetCell(point.node, &ref) || (*ref.cell & kCellListed)) continue;
    targets_.Add(point, ref);
    *ref.cell |= kCellListed;
  }
}

int32_t TKZMoveSearch::Search(const TKZMoverInfo& mover, const TKZMoveSearchSettings& settings,
                              const TKZMoveTargetList* targets) {
  // The reset below undoes everything the rest of a paused search would do.
  paused_ = false;
  SetTargets(targets);
  TKZMoveSearchSettings copy = settings;
  // A goal layer of -1 means no goal was set. The first listed target takes its place, so
  // SetTargets has to come first; without targets the start does, and the search spreads around
  // the mover.
  if (copy.heuristic.layer == -1) copy.heuristic = targets_.GetCount() > 0 ? targets_.targets[0].point.node : mover.start;
  return StartSearch(mover, copy);
}

void TKZMoveSearch::Reset() {
  paused_ = false;
  primaryReached_ = otherReached_ = 0;
  for (int32_t i = 0; i < lineMarks_.cells.GetCount(); ++i) *lineMarks_.cells[i] &= ~kCellLineMark;
  lineMarks_.cells.Empty();
  // The bits are cleared through the nodes, so this has to come before the pool takes the nodes
  // back.
  for (int32_t i = 0; i < entered_.GetCount(); ++i) *entered_.GetNode(i)->cell &= ~(kCellSearchEntered | kCellSearchQueued);
  pool_.GiveBackAll();
  entered_.Empty();
  // Filled buckets lie between these two bounds, which spares clearing the whole table. After a
  // reset the bounds are crossed and the loop does nothing.
  for (int32_t b = lowestBucket_; b <= highestBucket_; ++b) buckets_[b] = nullptr;
  stop_ = false;
  lowestBucket_ = kBucketCount;
  highestBucket_ = -1;
  // The targets stay listed for the coming search, but their searchNode would point at a node
  // given back to the pool.
  for (int32_t i = 0; i < targets_.targets.GetCount(); ++i) {
    targets_.targets[i].cost = 0;
    targets_.targets[i].searchNode = nullptr;
  }
}

// 0 means that the search ran, not that it reached a target. A start without a cell, or on a
// transit cell, gives -1.
int32_t TKZMoveSearch::StartSearch(const TKZMoverInfo& mover, const TKZMoveSearchSettings& settings) {
  Reset();
  mover_ = mover;
  settings_ = settings;
  cutoff_ = ClampMaximumCost(settings.maximumCost);
  // Transit cells are left out because EnterCell counts down only for the others; counting them
  // would keep the search from ever pausing.
  targetsToEnter_ = 0;
  for (int32_t i = 0; i < targets_.targets.GetCount(); ++i)
    if (!IsTransit(*targets_.targets[i].cell.cell)) ++targetsToEnter_;
  TKZCellRef start;
  if (!system_->GetCell(mover.start, &start) || IsTransit(*start.cell)) return -1;
  Enter(start, nullptr);
  Run(pauseOnceDecided_);
  return 0;
}

void TKZMoveSearch::Resume() {
  paused_ = false;
  Run(false);
}

// Runs at most once per target in a search, since a non-transit cell with its entered bit set is
// not entered again.
void TKZMoveSearch::NoteTargetEntered(const TKZNode& at) {
  if (targets_.FindNode(at) >= 0) --targetsToEnter_;
}

void TKZMoveSearch::Run(bool pause) {
  // The budget counts entered nodes, queued or not, and is checked between expansions, so the last
  // expansion may go a few nodes over it.
  while (!stop_ && entered_.GetCount() < settings_.nodeBudget) {
    // With every non-transit target cell entered, target costs and the choice among them are
    // settled, as a cell is not entered twice. What remains matters only to queries about other
    // cells. Without targets this pauses right after the start was entered.
    if (pause && targetsToEnter_ <= 0) {
      paused_ = true;
      return;
    }
    // No bucket above the highest one filled holds a node.
    while (lowestBucket_ <= highestBucket_ && !buckets_[lowestBucket_]) ++lowestBucket_;
    if (lowestBucket_ > highestBucket_) {
      lowestBucket_ = kBucketCount;
      stop_ = true;
      break;
    }
    // Buckets work as stacks: among nodes of equal priority the one entered last is expanded
    // first.
    TKZMoveProcessNode* node = buckets_[lowestBucket_];
    buckets_[lowestBucket_] = node->next;
    Expand(node);
  }
}

bool TKZMoveSearch::PassesMasks(uint32_t cell) const { return CellPassesMasks(cell, mover_.exclude, mover_.include); }

// Entering a cell: inline where the search loop enters neighbours.
__attribute__((always_inline)) inline void TKZMoveSearch::EnterCell(const TKZCellRef& ref, TKZMoveProcessNode* parent,
                                                                     const TKZNode& at) {
  uint32_t& cell = *ref.cell;
  const bool transit = IsTransit(cell);
  // The bit is set before the tests below, so a cell that is too narrow or too dear is not tried
  // again, and a cheaper way found later does not reopen it. Transit cells get neither this bit
  // nor the queued one and can be entered repeatedly, from different sides.
  if (!transit) {
    cell |= kCellSearchEntered;
    if (cell & kCellListed) NoteTargetEntered(at);
  }
  TKZMoveProcessNode* node = pool_.Take();
  if (!node) {
    stop_ = true;
    return;
  }
  node->field = ref.field;
  node->cell = ref.cell;
  node->parent = parent;
  node->next = nullptr;
  node->cost = 0;
  // Recorded before the tests that may turn the cell down, so that Reset still finds it and clears
  // its entered bit.
  entered_.Add(node);
  if (mover_.size != 0 && !transit &&
      !system_->CellFitsCreatureSize(ref, mover_.size, mover_.exclude, mover_.include))
    return;
  // The start pays for its own cell: a plain start and three plain steps cost 4. With a cut-off of
  // 1 not even a plain start is queued.
  const int32_t cost = ((cell & kCellCostly) ? settings_.costlyStep : 1) + (parent ? parent->cost : 0);
  if (cost >= cutoff_) return;
  node->cost = static_cast<uint8_t>(cost);
  const TKZNode& goal = settings_.heuristic;
  // The longer of the two axis distances, plus 5 per layer apart. With a goal 10 cells east and 4
  // north on the same layer h is 10, and a cost of 3 gives priority 3 * 10 + 2 * 3 = 36. The pull
  // to the goal outweighs the cost, so the first way found need not be the cheapest.
  int32_t h = std::max(std::abs(at.x - goal.x), std::abs(at.z - goal.z));
  if (at.layer != goal.layer)
    h += (at.layer == kTerrainLayer || goal.layer == kTerrainLayer) ? 5 : 5 * std::abs(at.layer - goal.layer);
  const int64_t priority = 3 * static_cast<int64_t>(h) + 2 * cost;
  // Cells too far from the goal for the bucket table are dropped like those over the cut-off. The
  // sum is 64 bits wide so that a distant goal cannot overflow it.
  if (priority < 0 || priority >= kBucketCount) return;
  const int32_t bucket = static_cast<int32_t>(priority);
  node->next = buckets_[bucket];
  buckets_[bucket] = node;
  // This bit marks the cell as reachable for the mover. It stays after the node leaves its bucket,
  // and target choice, reachable lists and path building rely on it.
  if (!transit) cell |= kCellSearchQueued;
  if (bucket < lowestBucket_) lowestBucket_ = bucket;
  if (bucket > highestBucket_) highestBucket_ = bucket;
  if (cell & kCellListed) ReachTarget(node, at, cost);
}

void TKZMoveSearch::Enter(const TKZCellRef& ref, TKZMoveProcessNode* parent) {
  EnterCell(ref, parent, TKZMoveSystem::NodeOfCell(ref));
}

void TKZMoveSearch::ReachTarget(TKZMoveProcessNode* node, const TKZNode& at, int32_t cost) {
  const int32_t index = targets_.FindNode(at);
  if (index < 0) return;
  TKZMoveSystemTarget& target = targets_.targets[index];
  target.cost = cost;
  target.searchNode = node;
  int32_t bound;
  if (target.point.primary) {
    // Limits of 0 and 1 both stop at the first target reached. The search stops without expanding
    // this node, which already has all that a path needs.
    if (++primaryReached_ >= settings_.primaryGoalLimit) stop_ = true;
    bound = cost + settings_.primaryGoalPenalty;
  } else {
    if (++otherReached_ >= settings_.otherGoalLimit) stop_ = true;
    bound = cost + settings_.otherGoalPenalty;
  }
  // The cut-off only ever falls. A target reached at cost 40 with a penalty of 10 lowers it to 50,
  // so cells costing 50 or more are no longer queued, while slightly dearer targets still get
  // their chance.
  if (bound < cutoff_) cutoff_ = bound;
}

// Inline in the search loop, its only caller.
__attribute__((always_inline)) inline void TKZMoveSearch::Expand(TKZMoveProcessNode* node) {
  const TKZCellRef ref = node->Ref();
  const uint32_t cell = *ref.cell;
  // Used when leaving a transit cell: the cell beyond has to be an ordinary one, which keeps
  // transit cells from being chained here. It also rejects a missing neighbour before its cell is
  // read.
  auto open = [this](const TKZCellRef& n) {
    return n && !IsTransit(*n.cell) && !(*n.cell & kCellSearchEntered) && PassesMasks(*n.cell);
  };
  if (!IsTransit(cell)) {
    // The connected neighbours west, east, north, south, entered when they
    // have no entered bit and are transit or pass the masks.
    const TKZNode at = TKZMoveSystem::NodeOfCell(ref);
    auto consider = [&](const TKZCellRef& n, int32_t x, int32_t z) __attribute__((always_inline)) {
      const uint32_t v = *n.cell;
      if (!(v & kCellSearchEntered) && (IsTransit(v) || PassesMasks(v))) EnterCell(n, node, TKZNode{x, z, at.layer});
    };
    // Plain pointer steps are valid only away from the edge; on the border they would leave the
    // field's cell array, so the step functions look up the neighbouring field.
    if (!(cell & kCellFieldBorder)) {
      // Inside the field: the neighbours are in it.
      uint32_t* const c = ref.cell;
      constexpr int32_t kN = TKZMoveSystem::kN;
      if (cell & kCellConnectWest) consider(TKZCellRef{ref.field, c - 1}, at.x - 1, at.z);
      if (cell & kCellConnectEast) consider(TKZCellRef{ref.field, c + 1}, at.x + 1, at.z);
      if (cell & kCellConnectNorth) consider(TKZCellRef{ref.field, c - kN}, at.x, at.z - 1);
      if (cell & kCellConnectSouth) consider(TKZCellRef{ref.field, c + kN}, at.x, at.z + 1);
    } else {
      // Across field edges the neighbour fields are of the same layer.
      if (cell & kCellConnectWest)
        if (const TKZCellRef n = TKZMoveSystem::West(ref)) consider(n, at.x - 1, at.z);
      if (cell & kCellConnectEast)
        if (const TKZCellRef n = TKZMoveSystem::East(ref)) consider(n, at.x + 1, at.z);
      if (cell & kCellConnectNorth)
        if (const TKZCellRef n = TKZMoveSystem::North(ref)) consider(n, at.x, at.z - 1);
      if (cell & kCellConnectSouth)
        if (const TKZCellRef n = TKZMoveSystem::South(ref)) consider(n, at.x, at.z + 1);
    }
    // From an ordinary cell a link is taken only when its partner is a transit cell. Links whose
    // near end is the transit cell are followed when that cell is expanded.
    if (cell & kCellMutualLink) {
      const TKZCellRef p = TKZMoveSystem::LinkPartner(ref);
      if (p && IsTransit(*p.cell)) Enter(p, node);
    }
    return;
  }
  // The way out of a transit cell depends on the way in. Entered from its own layer, it leads only
  // through its link; entered from another layer, it leads only to its neighbours.
  const bool horizontal = node->parent && node->parent->field->layer == ref.field->layer;
  if (horizontal) {
    if (cell & kCellMutualLink) {
      const TKZCellRef p = TKZMoveSystem::LinkPartner(ref);
      if (open(p)) Enter(p, node);
    }
    return;
  }
  for (const KZMoveSearchDir& d : kKZMoveSearchDirs) {
    const TKZCellRef n = d.step(ref);
    // The neighbour's connect bit back to the transit cell decides here; the transit cell's own
    // connect bits are not read.
    if (open(n) && (*n.cell & d.facing)) Enter(n, node);
  }
}

// The highest score wins, so cost and distance count against a target only under negative weights.
// A reached primary target beats the others whatever their scores, and equal scores keep the
// earlier entry.
int32_t TKZMoveSearch::SelectBestTarget() const {
  const TKZNode& s = mover_.start;
  int32_t bestPrimary = -1;
  int32_t bestOther = -1;
  float primaryScore = 0.0f;
  float otherScore = 0.0f;
  for (int32_t i = 0; i < targets_.targets.GetCount(); ++i) {
    const TKZMoveSystemTarget& t = targets_.targets[i];
    // Only queued cells qualify, so a target cell that was entered but found too narrow or too
    // dear is passed over.
    if (!(*t.cell.cell & kCellSearchQueued) || !t.searchNode) continue;
    const int32_t dx = t.point.node.x - s.x;
    const int32_t dz = t.point.node.z - s.z;
    int32_t dl = t.point.node.layer - s.layer;
    if (dl != 0 && (t.point.node.layer == kTerrainLayer || s.layer == kTerrainLayer)) dl = 1;
    // A layer counts as 6 cells: 3 across, 4 along and one layer up give the square root of 9 + 16
    // + 36, about 7.8.
    const float squared = static_cast<float>(dx * dx + dz * dz + (6 * dl) * (6 * dl));
    const float distance = std::sqrt(squared);
    const float costPart = static_cast<float>(t.cost) * settings_.costWeight;
    const float distancePart = distance * settings_.distanceWeight;
    const float score = costPart + distancePart + t.point.weight;
    if (t.point.primary) {
      if (bestPrimary < 0 || score > primaryScore) bestPrimary = i, primaryScore = score;
    } else if (bestOther < 0 || score > otherScore) {
      bestOther = i, otherScore = score;
    }
  }
  return bestPrimary >= 0 ? bestPrimary : bestOther;
}

// Walks cell by cell along the straight line and tests fit against the last search's mover. With
// `clear` set, the cells stepped onto must also pass the masks and not be costly; the first cell
// is not tested. After a failure `out` holds the part walked so far, so callers empty it before
// each walk.
bool TKZMoveSearch::WalkLine(const TKZNode& a, const TKZNode& b, bool clear, TKZNodeList* out) {
  TKZCellRef ref;
  if (!system_->GetCell(a, &ref)) return false;
  if (out) out->Add(a);
  int32_t x = a.x, z = a.z;
  const int32_t dx = b.x - a.x;
  const int32_t dz = b.z - a.z;
  const int32_t xs = dx > 0 ? 1 : -1;
  const int32_t zs = dz > 0 ? 1 : -1;
  const KZMoveSearchDir& xDir = kKZMoveSearchDirs[xs > 0 ? 1 : 0];
  const KZMoveSearchDir& zDir = kKZMoveSearchDirs[zs > 0 ? 3 : 2];
  // Each step brings x or z one closer; more steps than that is a wrong turn.
  int32_t stepsLeft = std::abs(dx) + std::abs(dz);
  while (x != b.x || z != b.z) {
    if (stepsLeft-- <= 0) return false;
    const int64_t rx = b.x - x;
    const int64_t rz = b.z - z;
    // Each error tells how far off the line a step on that axis would end, and the smaller one
    // wins, z on a tie. From 0,0 to 2,1 the first errors are 1 for x and 2 for z, and the steps
    // come out as x, z, x.
    const int64_t xError = std::llabs(dx * rz - dz * (rx - xs));
    const int64_t zError = std::llabs(dx * (rz - zs) - dz * rx);
    const bool stepX = xError < zError;
    const KZMoveSearchDir& d = stepX ? xDir : zDir;
    if (!(*ref.cell & d.connect)) return false;
    TKZCellRef next = d.step(ref);
    if (!next) return false;
    if (stepX) x += xs;
    else z += zs;
    // A linked transit cell is passed through at once: the walk goes on from its partner, while x
    // and z count just this one step.
    if (IsTransit(*next.cell) && (*next.cell & kCellMutualLink)) {
      const TKZCellRef p = TKZMoveSystem::LinkPartner(next);
      if (!p) return false;
      next = p;
    }
    uint32_t& c = *next.cell;
    // A queued cell passed the fit test when it was entered, and a line mark records an earlier
    // pass, so overlapping walks test a cell once. The marks hold for one mover only, which is why
    // Reset clears them.
    if (!(c & (kCellLineMark | kCellSearchQueued))) {
      if (system_->CellFitsCreatureSize(next, mover_.size, mover_.exclude, mover_.include)) {
        c |= kCellLineMark;
        lineMarks_.cells.Append(&c);
      } else {
        // A queued cell needs no fit test; a paused search may queue it yet.
        Finish();
        if (!(c & kCellSearchQueued)) return false;
      }
    }
    if (clear && (!PassesMasks(c) || (c & kCellCostly))) return false;
    ref = next;
    if (out && !IsTransit(c)) out->Add(TKZMoveSystem::NodeOfCell(ref));
  }
  // Links can change the layer on the way, so matching x and z alone do not prove that the walk
  // arrived at b.
  return ref.field->layer == b.layer;
}

void TKZMoveSearch::PruneAdjacent(TKZNodeList* cells) {
  // Going backwards, a removal shifts only entries already visited. The first and last entries are
  // never candidates.
  for (int32_t i = cells->GetCount() - 2; i >= 1; --i) {
    if (i + 1 >= cells->GetCount()) continue;
    const TKZNode& p = (*cells)[i - 1];
    const TKZNode& n = (*cells)[i + 1];
    if (std::abs(p.x - n.x) > 1 || std::abs(p.z - n.z) > 1 || std::abs(p.layer - n.layer) > 1) continue;
    if (!WalkLine(p, n, false, nullptr)) continue;
    cells->RemoveAt(i);
  }
}

void TKZMoveSearch::Smooth(TKZNodeList* cells) {
  // 1. Shortcuts to the farthest entry a clear straight line reaches.
  int32_t a = 0;
  while (a + 1 < cells->GetCount()) {
    const int32_t count = cells->GetCount();
    // Stops when fewer than four entries remain from a on.
    if (!(a + 2 < count - 1)) break;
    int32_t lo = a + 2, hi = count - 1, b = a;
    while (lo <= hi) {
      // Bisects instead of testing each entry, taking a blocked entry to mean that those behind it
      // are blocked too. With six entries and a at 0 it tests entry 3 first, then 4 if that was
      // clear or 2 if not.
      const int32_t mid = lo + (hi - lo) / 2;
      if (LineIsClear((*cells)[a], (*cells)[mid])) {
        b = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    lineScratch_.nodes.Empty();
    if (b == a || !WalkLine((*cells)[a], (*cells)[b], false, &lineScratch_)) {
      ++a;
      continue;
    }
    // The walk's cells include both ends, so entries a to b are replaced as a whole, and a then
    // moves on to the entry that followed b.
    cells->ReplaceRange(a, b - a + 1, lineScratch_);
    a += lineScratch_.GetCount();
  }
  // 2. Neighbours of a corner one step apart.
  PruneAdjacent(cells);
  // 3. Corners whose neighbours see each other on one layer.
  for (bool removed = true; removed;) {
    removed = false;
    // After a removal the next entry slides into place i and is skipped; the following round tests
    // it. Each further round needs a removal, so the loop ends.
    for (int32_t i = 1; i + 1 < cells->GetCount(); ++i) {
      const TKZNode& p = (*cells)[i - 1];
      const TKZNode& n = (*cells)[i + 1];
      if (p.layer != n.layer || !LineIsClear(p, n)) continue;
      cells->RemoveAt(i);
      removed = true;
    }
  }
}

// Adds to `path` without emptying it; FindPath and BuildPathToNode empty it beforehand. A null
// goal gives -1.
int32_t TKZMoveSearch::BuildMovePath(const TKZMoveProcessNode* goal, TKZMovePath* path) {
  scratch_.nodes.Empty();
  for (const TKZMoveProcessNode* n = goal; n; n = n->parent)
    if (!IsTransit(*n->cell)) scratch_.Add(TKZMoveSystem::NodeOfCell(n->Ref()));
  if (scratch_.GetCount() == 0) return -1;
  scratch_.Reverse();
  Smooth(&scratch_);
  const int32_t corners = scratch_.GetCount();
  for (int32_t i = 0; i + 1 < corners; ++i) {
    // Corners carry intermediate 0, the start and the cells between corners 1. Corners 0,0 and 3,0
    // give 0,0 with 1, then 1,0 and 2,0 with 1, then 3,0 with 0; a path of one cell is a single
    // entry with 0.
    path->Add(TKZMovePathPoint{scratch_[i], static_cast<uint8_t>(i == 0 ? 1 : 0)});
    lineScratch_.nodes.Empty();
    // Corners the walk cannot join are one search step apart (a layer
    // change through a link that the straight walk does not take): they
    // follow each other without cells between.
    if (!WalkLine(scratch_[i], scratch_[i + 1], false, &lineScratch_)) continue;
    // The walk's first and last cells are the corners themselves, which are added outside this
    // loop.
    for (int32_t k = 1; k + 1 < lineScratch_.GetCount(); ++k) path->Add(TKZMovePathPoint{lineScratch_[k], 1});
  }
  path->Add(TKZMovePathPoint{scratch_[corners - 1], 0});
  return 0;
}

int32_t TKZMoveSearch::BuildPathToNode(const TKZNode& node, TKZMovePath* path) {
  // A paused search may not have come to this node yet, so the rest is run before the queued bit
  // is read.
  Finish();
  path->points.Empty();
  TKZCellRef ref;
  if (!system_->GetCell(node, &ref) || !(*ref.cell & kCellSearchQueued)) return -1;
  for (int32_t i = entered_.GetCount() - 1; i >= 0; --i) {
    const TKZMoveProcessNode* n = entered_.GetNode(i);
    if (n->cell == ref.cell) return BuildMovePath(n, path);
  }
  return -1;
}

// --- Finder -------------------------------------------------------------------------

int32_t TKZMoveFinder::Search(const TKZMoverInfo& mover, const TKZMoveSearchSettings& settings,
                              const TKZMoveTargetList* targets) {
  if (!moveSystem) return -1;
  return moveSystem->GetSearch().Search(mover, settings, targets);
}

int32_t TKZMoveFinder::FindPath(const TKZMoverInfo& mover, const TKZMoveSearchSettings& settings,
                                const TKZMoveTargetList* targets, TKZMovePath* path, TKZMoveTargetPoint* chosen) {
  // Emptied before anything can fail, so a caller never sees the path of an earlier call.
  if (path) path->points.Empty();
  if (!moveSystem) return -1;
  // Only the best target and its path are needed here: the search may pause
  // once every target cell was entered.
  TKZMoveSearch& search = moveSystem->GetSearch();
  search.SetPauseOnceDecided(true);
  const int32_t searched = Search(mover, settings, targets);
  // Switched off again at once, because the search object is shared and FindReachable needs a
  // search that runs to its end.
  search.SetPauseOnceDecided(false);
  if (searched < 0) return -1;
  const int32_t best = search.SelectBestTarget();
  if (best < 0) return -1;
  const TKZMoveSystemTarget& target = search.ReachedTarget(best);
  if (chosen) *chosen = target.point;
  // Without a path record, 0 just means that a target was reached.
  if (!path) return 0;
  return search.BuildMovePath(static_cast<const TKZMoveProcessNode*>(target.searchNode), path);
}

int32_t TKZMoveFinder::FindReachable(const TKZMoverInfo& mover, const TKZMoveSearchSettings& settings,
                                     TKZNodeList* out) {
  // Passing no targets also drops those of the last search, so the search ends only at the budget,
  // at the cut-off or when no cells are left.
  if (Search(mover, settings, nullptr) < 0) return -1;
  const TKZMoveProcessNodeList& entered = moveSystem->GetSearch().GetEntered();
  for (int32_t i = 0; i < entered.GetCount(); ++i) {
    const TKZMoveProcessNode* n = entered.GetNode(i);
    // Entered cells that were turned down have no queued bit and are left out. Results are added
    // behind what `out` already holds.
    if ((*n->cell & kCellSearchQueued) && out) out->Add(TKZMoveSystem::NodeOfCell(n->Ref()));
  }
  return 0;
}

bool IsAnyTargetReachable(const TKZMoveSearchSettings& settings, TKZMoveFinder* finder, const TKZMoverInfo& mover,
                          const TKZMoveTargetList* targets) {
  if (!finder) return false;
  TKZMoveSearchSettings once = settings;
  // One reached target of either kind answers the question, so the search stops there.
  once.primaryGoalLimit = 1;
  once.primaryGoalPenalty = 0;
  once.otherGoalLimit = 1;
  once.otherGoalPenalty = 0;
  if (finder->Search(mover, once, targets) < 0) return false;
  const TKZMoveSearch& search = finder->moveSystem->GetSearch();
  return search.GetPrimaryReached() + search.GetOtherReached() > 0;
}

// Answers from the system's latest search, with that search's mover and settings, so it has to be
// called before another search starts.
int32_t BuildPathToNode(TKZMoveSystem* system, const TKZNode& node, TKZMovePath* path) {
  if (!system || !path) return -1;
  return system->GetSearch().BuildPathToNode(node, path);
}
