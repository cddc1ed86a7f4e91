// Locomotion on a 256 x 256 floor with scattered walls: PlanPathMove (its
// footprint session, the finder's path and the track) at node budgets 1,024
// and 8,192 against the finder's path search alone on the same grid, start
// and goal; and the ring search for a free node around a character standing
// on a blocked node against a plain breadth-first scan of the same 10 rings.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <queue>
#include <random>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/LocomotionPlanning.h"
#include "game/Grid/MoveFinder.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"

namespace {

// Builds one world on first use and keeps it for all four benchmarks, which time path planning and
// the ring search on it. Each benchmark checks the scene's ready flag first and reports an error
// when the character could not be placed. The two path benchmarks fill their search record through
// the same helper, so they differ in what runs inside the timed loop. The two ring benchmarks set
// the blocked bit on cells of the shared grid before their loop and clear it afterwards, since the
// grid outlives each run.
constexpr int32_t kLocomotionSide = 256;

struct LocomotionScene {
  TERef world;
  TERef finder;
  TERef character;
  TCharacterR kind;
  std::unique_ptr<TKZFootPrintSessionControler> footprints;
  // Stays false when the constructor returns early, and becomes true only if the character ends up
  // in this scene's world.
  bool ready = false;

  LocomotionScene() {
    RegisterCharacterClasses();
    world.Adopt(new TKZWorld);
    TKZWorld& w = *world.As<TKZWorld>();
    TKZMoveSystem& ms = *w.GetNodeManagerObject().GetMoveSystem();
    ms.Init(kLocomotionSide, kLocomotionSide);
    ms.BeginLoading();
    // The fixed seed gives the same walls on every run, so timings can be compared between runs.
    std::mt19937 random(77u);
    for (int32_t z = 0; z < kLocomotionSide; ++z)
      for (int32_t x = 0; x < kLocomotionSide; ++x) {
        // About 15 cells in 100 become walls. The start (20, 20) and the goal (60, 52) are kept
        // open. The random number is drawn before the exemptions are tested, so each cell uses up
        // exactly one number and the exemptions do not shift the pattern of the others.
        const bool wall = random() % 100 < 15 && !(x == 20 && z == 20) && !(x == 60 && z == 52);
        TKZCellAttributes a;
        a.walkable = wall ? 0 : 1;
        a.open = wall ? 0 : 1;
        a.linkBits = wall ? 0 : 0x0F;
        ms.SetCellAttributes(TKZNode{x, z, 0}, kCellAttrFieldWriter, a);
      }
    ms.EndLoading();
    footprints = std::make_unique<TKZFootPrintSessionControler>();
    footprints->Init(&w, &ms);
    w.SetFootprintController(footprints.get());
    CreateMoveFinder(&w.GetNodeManagerObject(), finder);
    w.SetMoveFinder(finder.Get());
    kind.moveNodeRadius = 0;
    character.Adopt(new TCharacterE);
    auto* c = character.As<TCharacterE>();
    c->BindResource(&kind);
    w.GetEntityManager().Open(&w);
    if (w.GetEntityManager().GetRoot().AddEntity(c) != 0) return;
    // This node has to agree with the cell kept open above and with the centre 20, 20 written out
    // in the ring helpers below.
    c->nodeX = 20;
    c->nodeZ = 20;
    c->nodeLayer = 0;
    c->stateFlags |= TCharacterE::kStateActive;
    ready = c->GetEntityWorld() == &w;
  }
  // Members are destroyed in reverse order of declaration, so the footprint controller and the
  // finder reference go before the world. Its raw pointers to both are cleared here first, so none
  // is left dangling during that teardown.
  ~LocomotionScene() {
    if (auto* w = world.As<TKZWorld>()) {
      w->GetEntityManager().GetRoot().RemoveEntity(character.As<TCharacterE>());
      w->SetFootprintController(nullptr);
      w->SetMoveFinder(nullptr);
    }
  }
  TCharacterE* Character() { return character.As<TCharacterE>(); }
  TKZMoveSystem& Moves() { return *world.As<TKZWorld>()->GetNodeManagerObject().GetMoveSystem(); }
};

LocomotionScene& LocomotionShared() {
  // Built once, at the first call. The benchmark library may call a function several times to
  // settle its iteration count, and none of those calls pays for the grid again.
  static LocomotionScene scene;
  return scene;
}

void Search(TKZMoveSearchRecord* search, int32_t budget) {
  ConstructMoveSearch(search);
  search->search.nodeBudget = budget;
  TKZMoveTargetPoint goal;
  // Must match the goal cell the scene keeps open. It lies 40 nodes in x and 32 in z from the
  // start.
  goal.node = {60, 52, 0};
  search->targets.Add(goal);
}

void BM_PlanPathMove(benchmark::State& state) {
  LocomotionScene& scene = LocomotionShared();
  if (!scene.ready) {
    state.SkipWithError("no world for the character");
    return;
  }
  TKZMoveSearchRecord search;
  Search(&search, static_cast<int32_t>(state.range(0)));
  TCMoveTrack track;
  int64_t found = 0;
  for (auto _ : state) {
    // The track is reused between iterations, so it is emptied before each plan.
    track.SetCount(0);
    found += PlanPathMove(scene.Character(), search, &track) >= 0 ? 1 : 0;
    benchmark::DoNotOptimize(track.Count());
  }
  // Averaged over the iterations: 1 means every plan returned zero or more, 0 means none did.
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlanPathMove)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);

// Reference: the finder's path search alone, same mover, settings and targets.
void BM_FinderSearchReference(benchmark::State& state) {
  LocomotionScene& scene = LocomotionShared();
  if (!scene.ready) {
    state.SkipWithError("no world for the character");
    return;
  }
  TKZMoveSearchRecord search;
  Search(&search, static_cast<int32_t>(state.range(0)));
  // Made once before the loop, so its cost stays out of the measured time.
  const TKZMoverInfo mover = MakeMoverInfo(scene.Character());
  TKZMoveFinder* finder = scene.finder.As<TKZMoveFinder>();
  TKZMovePath path;
  TKZMoveTargetPoint chosen;
  for (auto _ : state) {
    benchmark::DoNotOptimize(finder->FindPath(mover, search.search, &search.targets, &path, &chosen));
  }
}
BENCHMARK(BM_FinderSearchReference)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);

// Every cell within ten rings is blocked for the character except the tenth
// ring's, so both searches walk all ten rings.
void BlockInnerRings(LocomotionScene& scene, TKZMoveNodeList* marked) {
  for (int32_t z = 20 - 9; z <= 20 + 9; ++z)
    for (int32_t x = 20 - 9; x <= 20 + 9; ++x) {
      // Keeps a diamond of step distance 9, centre included: (25, 24) is 5 + 4 = 9 and is taken,
      // (25, 25) is 10 and is not. Nine steps cannot leave the diamond whatever the walls do, so
      // neither search can succeed before the tenth ring.
      if (std::abs(x - 20) + std::abs(z - 20) > 9) continue;
      TKZCellRef cell;
      if (scene.Moves().GetCell(TKZNode{x, z, 0}, &cell)) marked->Add(cell);
    }
  for (int32_t i = 0; i < marked->GetCount(); ++i) *marked->cells[i].cell |= kCellFootprintBlocked;
}

void UnblockRings(const TKZMoveNodeList& marked) {
  // Clears the bit on exactly the cells collected earlier. No previous state is kept, so the pair
  // relies on those cells not being blocked beforehand.
  for (int32_t i = 0; i < marked.GetCount(); ++i) *marked.cells[i].cell &= ~kCellFootprintBlocked;
}

void BM_RingSearch(benchmark::State& state) {
  LocomotionScene& scene = LocomotionShared();
  if (!scene.ready) {
    state.SkipWithError("no world for the character");
    return;
  }
  TKZMoveNodeList marked;
  BlockInnerRings(scene, &marked);
  std::vector<TKZCellRef> visited;
  TKZNode out;
  for (auto _ : state) benchmark::DoNotOptimize(FindNearestOccupiableNode(scene.Character(), &visited, &out));
  UnblockRings(marked);
}
BENCHMARK(BM_RingSearch)->Unit(benchmark::kMicrosecond);

// Reference: a plain breadth-first scan over the same ten rings with the same
// occupancy test, on a visited bitmap.
void BM_RingScanBreadthFirstReference(benchmark::State& state) {
  LocomotionScene& scene = LocomotionShared();
  if (!scene.ready) {
    state.SkipWithError("no world for the character");
    return;
  }
  TKZMoveNodeList marked;
  BlockInnerRings(scene, &marked);
  TCharacterE* c = scene.Character();
  const TKZNodeManager* nodes = &scene.world.As<TKZWorld>()->GetNodeManagerObject();
  // One byte per cell, indexed z * 256 + x, so the centre is entry 20 * 256 + 20 = 5140. The
  // refill at the start of each iteration is part of the measured time.
  std::vector<uint8_t> seen(static_cast<size_t>(kLocomotionSide) * kLocomotionSide);
  std::vector<TKZNode> ring, next;
  for (auto _ : state) {
    std::fill(seen.begin(), seen.end(), 0);
    ring.assign(1, TKZNode{20, 20, 0});
    seen[20 * kLocomotionSide + 20] = 1;
    bool found = false;
    for (int32_t r = 0; r < kOccupancyRingLimit && !found; ++r) {
      next.clear();
      for (const TKZNode& n : ring) {
        TKZNode step;
        for (int32_t d = 0; d < 4; ++d) {
          const bool ok = d == 0 ? scene.Moves().StepWest(n, &step) : d == 1 ? scene.Moves().StepEast(n, &step)
                                                        : d == 2 ? scene.Moves().StepNorth(n, &step)
                                                                 : scene.Moves().StepSouth(n, &step);
          if (!ok || seen[static_cast<size_t>(step.z) * kLocomotionSide + step.x]) continue;
          // Marked when queued rather than when expanded, so a node reached from two neighbours
          // enters the ring only once.
          seen[static_cast<size_t>(step.z) * kLocomotionSide + step.x] = 1;
          next.push_back(step);
        }
      }
      // Occupancy is tested only after the whole ring is gathered, from the last node to the
      // first. The decrement inside the condition lets the unsigned index reach 0 without wrapping
      // in the body.
      for (size_t i = next.size(); i-- > 0 && !found;) found = c->CanOccupyNode(nodes, next[i]);
      // Swapping keeps the storage of both vectors for the next ring. If no new node was reached,
      // the remaining rounds have nothing to expand and found stays false.
      ring.swap(next);
    }
    benchmark::DoNotOptimize(found);
  }
  UnblockRings(marked);
}
BENCHMARK(BM_RingScanBreadthFirstReference)->Unit(benchmark::kMicrosecond);

}  // namespace
