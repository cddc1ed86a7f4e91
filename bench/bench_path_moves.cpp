// 100 characters path-moving across an open floor: each tick the motion
// update and the path move's update through the action control, against the
// same motion updates alone. Both start every round from the same places
// with the same planned paths (planned outside the timing).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Movement/MoveActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Grid/MoveFinder.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"

namespace {

// Both benchmarks run through RunPathMoves, and its template flag decides whether the timed ticks
// also update the action control. They share one Floor, built on first use: a flat walkable grid
// with its move finder, its footprint controller and the characters added to the world's entity
// root. At the start of a round Restart, with the clock paused, puts the characters back and
// starts a new path move for each. The round then runs its ticks and counts the characters that
// still have a move track.
constexpr int32_t kPathMovesSide = 256;
constexpr int32_t kPathMovesCharacters = 100;
constexpr int32_t kPathMovesTicks = 30;
constexpr int64_t kPathMovesTick = 33333;
constexpr int32_t kStartX = 10;
constexpr int32_t kGoalX = 90;

struct Floor {
  TERef world;
  TERef finder;
  TCharacterR kind;
  std::vector<TERef> characters;
  // The world gets this only as a raw pointer. The destructor body therefore clears the world's
  // pointer before the members are destroyed.
  std::unique_ptr<TKZFootPrintSessionControler> footprints;
  // Stays false when a character fails to enter the world, and RunPathMoves then skips with an
  // error instead of timing a partial crowd.
  bool ready = false;

  Floor() {
    RegisterCharacterClasses();
    RegisterActionClasses();
    world.Adopt(new TKZWorld);
    TKZWorld& w = *world.As<TKZWorld>();
    TKZMoveSystem& ms = *w.GetNodeManagerObject().GetMoveSystem();
    ms.Init(kPathMovesSide, kPathMovesSide);
    ms.BeginLoading();
    // Fills 256 x 256 = 65,536 cells on layer 0 with the same attributes, so no obstacle bends a
    // path. The writes lie between BeginLoading and EndLoading.
    for (int32_t z = 0; z < kPathMovesSide; ++z)
      for (int32_t x = 0; x < kPathMovesSide; ++x) {
        TKZCellAttributes a;
        a.walkable = 1;
        a.open = 1;
        a.linkBits = 0x0F;
        ms.SetCellAttributes(TKZNode{x, z, 0}, kCellAttrFieldWriter, a);
      }
    ms.EndLoading();
    footprints = std::make_unique<TKZFootPrintSessionControler>();
    footprints->Init(&w, &ms);
    w.SetFootprintController(footprints.get());
    CreateMoveFinder(&w.GetNodeManagerObject(), finder);
    w.SetMoveFinder(finder.Get());
    w.GetEntityManager().Open(&w);
    kind.moveNodeRadius = 0;
    for (int32_t i = 0; i < kPathMovesCharacters; ++i) {
      characters.emplace_back();
      characters.back().Adopt(new TCharacterE);
      auto* c = characters.back().As<TCharacterE>();
      c->BindResource(&kind);
      // A failure leaves the constructor early but still completes the object, so the destructor
      // later also runs over the character that was refused.
      if (w.GetEntityManager().GetRoot().AddEntity(c) != 0) return;
      c->stateFlags |= TCharacterE::kStateActive;
    }
    ready = true;
  }
  ~Floor() {
    if (auto* w = world.As<TKZWorld>()) {
      for (TERef& ref : characters) {
        auto* c = ref.As<TCharacterE>();
        // Drops the character's actions while it is still in the world, before it leaves the
        // octree and the entity root.
        c->actionControl.Reset();
        // The node is null for a character that never entered the octree, as when setup stopped
        // before the first Restart.
        if (c->octreeNode) w->GetEntityManager().GetEntityOctree().RemoveEntity(c);
        w->GetEntityManager().GetRoot().RemoveEntity(c);
      }
      w->SetFootprintController(nullptr);
      w->SetMoveFinder(nullptr);
    }
  }
  TCharacterE* Character(int32_t i) { return characters[static_cast<size_t>(i)].As<TCharacterE>(); }
  TEVector3 At(int32_t x, int32_t z) {
    TEVector3 p = {0.0f, 0.0f, 0.0f};
    world.As<TKZWorld>()->GetNodeManagerObject().GetNodePosition({x, z, 0}, &p);
    return p;
  }
  // Every character back on its start node, a fresh path move toward its
  // goal queued and started (the path planned), motion at rest before it.
  void Restart() {
    TKZEOctree& octree = world.As<TKZWorld>()->GetEntityManager().GetEntityOctree();
    for (int32_t i = 0; i < kPathMovesCharacters; ++i) {
      TCharacterE* c = Character(i);
      // The previous round's move goes first, so the new one does not queue behind it.
      c->actionControl.Reset();
      ResetMotion(c, true);
      // Each character has its own row with an empty one between: index 0 walks along z = 10 and
      // index 99 along z = 208, inside the 256 cells. From x = 10 to x = 90 a walk spans 80 cells.
      const int32_t z = 10 + 2 * i;
      c->nodeX = kStartX;
      c->nodeZ = z;
      c->nodeLayer = 0;
      const TEVector3 p = At(kStartX, z);
      c->worldTransform.position = p;
      c->layerTransform.position = p;
      // The sphere follows the new position before the octree call below, because the octree
      // places entities by their bounds.
      c->boundingSphere = {p, 0.5f};
      // The first round inserts the character; later rounds find it already in a node and move it.
      if (c->octreeNode)
        octree.MoveEntity(c);
      else
        octree.InsertEntity(c);
      TKZMoveSearchRecord search;
      ConstructMoveSearch(&search);
      TKZMoveTargetPoint point;
      SetMoveTargetPointLocation(At(kGoalX, z), TKZNode{kGoalX, z, 0}, &point);
      search.targets.Add(point);
      TERef move;
      move.Adopt(new TCMoveAE);
      move.As<TCMoveAE>()->Setup(c, search);
      c->actionControl.QueueAction(move.As<TCMoveAE>(), 1, 0x09);
      // An update with no elapsed time starts the queued move, which keeps the planning inside the
      // paused part of the round.
      int64_t none = 0;
      c->actionControl.Update(&c->localTime, &none);
    }
  }
};

// A function-local static is built on the first call, which RunPathMoves makes ahead of its timed
// loop, and is destroyed at program exit.
Floor& TheFloor() {
  static Floor floor;
  return floor;
}

template <bool kWithActions>
void RunPathMoves(benchmark::State& state) {
  Floor& floor = TheFloor();
  if (!floor.ready) {
    state.SkipWithError("no world for the characters");
    return;
  }
  int64_t moving = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floor.Restart();
    state.ResumeTiming();
    for (int32_t t = 0; t < kPathMovesTicks; ++t) {
      for (int32_t i = 0; i < kPathMovesCharacters; ++i) {
        TCharacterE* c = floor.Character(i);
        // Motion runs first, then the clock advances, so the action control sees the time at the
        // end of the tick. Restart leaves localTime alone, so it keeps growing by 30 x 33,333 =
        // 999,990 a round.
        UpdateCharacterMotion(c, kPathMovesTick);
        c->localTime += kPathMovesTick;
        if (kWithActions) c->actionControl.Update(&c->localTime, &kPathMovesTick);
      }
    }
    // This count runs with the clock on, but in both variants alike.
    for (int32_t i = 0; i < kPathMovesCharacters; ++i) moving += floor.Character(i)->moveTrack.Count() > 0 ? 1 : 0;
  }
  // The sum is divided by the number of iterations: three rounds with 100 characters still moving
  // give 300 / 3 = 100.
  state.counters["moving"] = benchmark::Counter(static_cast<double>(moving), benchmark::Counter::kAvgIterations);
}

void BM_PathMovesWithTheirActions(benchmark::State& state) { RunPathMoves<true>(state); }
// The time reported is for a whole round of 30 ticks, so divide it by 30 to compare it with one
// tick.
BENCHMARK(BM_PathMovesWithTheirActions)->Unit(benchmark::kMillisecond);

// Reference: the same motion updates without the actions' updates.
void BM_PathMovesMotionOnlyReference(benchmark::State& state) { RunPathMoves<false>(state); }
BENCHMARK(BM_PathMovesMotionOnlyReference)->Unit(benchmark::kMillisecond);

}  // namespace
