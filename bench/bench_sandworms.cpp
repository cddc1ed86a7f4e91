// The sandworms' step among 300 characters on a 128 x 128 floor, four of
// them sandworms hunting the eight others each perceives (whose footprints
// keep their nodes, so the hunt looks every tick), against the whole tick of
// the 300 with the behaviours and without them: the step's share of the
// 33,333 us tick.
#include <benchmark/benchmark.h>

#include "bench/CharacterTicks.h"
#include "bench/BehaviorTickWorld.h"
#include "game/Actions/Postures/GraspActions.h"
#include "game/Behaviors/Creatures/SandwormBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"

namespace {

constexpr int32_t kSandwormBenchCharacters = 300;
constexpr int32_t kSandwormBenchWorms = 4;
constexpr int32_t kSandwormBenchPerceived = 8;
constexpr int32_t kSandwormFloorSide = 128;

TERef MakeSandwormResource() {
  TERef worm;
  worm.Adopt(new TSandwormBR);
  return worm;
}

// The worms' kind also grasps.
struct SandwormKinds : BenchBehaviorKinds {
  SandwormKinds() : BenchBehaviorKinds(13, &MakeSandwormResource) {
    TERef grasp;
    grasp.Adopt(new TCGraspAR);
    grasp.As<TCGraspAR>()->actionId = 1;
    specialKind.actionList.Add(grasp.Get());
  }
};

template <class Character>
struct SandwormWorld {
  SandwormWorld() {
    if (!characters.placed) return;
    PerceiveEachOther(characters.held, kSandwormBenchPerceived, 7);
    // The worms' behaviours started and up, hunting (as after their
    // hibernation).
    int32_t hunting = 0;
    for (TERef& ref : characters.held) {
      auto* c = ref.As<TCharacterE>();
      if (!kinds.IsSpecial(c)) continue;
      c->behaviorManager.Update(0, 33333);
      auto* worm = dynamic_cast<TSandwormB*>(c->behaviorManager.GetRunning());
      if (!worm) return;
      worm->step = TSandwormB::kHunting;
      worm->actionId = -1;
      ++hunting;
    }
    ready = hunting == kSandwormBenchWorms;
  }

  SandwormKinds kinds;
  BenchBehaviorFloor<Character> characters{kinds, kSandwormBenchCharacters, kSandwormBenchWorms, kSandwormFloorSide};
  bool ready = false;
};

constexpr const char* kSandwormNotReady = "the characters did not enter the world or the worms did not start";

void BM_SandwormStep(benchmark::State& state) {
  RunBehaviorKindTicks<SandwormWorld<TCharacterE>>(
      state, kSandwormNotReady, [](TCharacterE* c, int64_t now, const BenchBehaviorKinds& kinds) {
        if (kinds.IsSpecial(c)) c->behaviorManager.Update(now, 33333);
      });
}
BENCHMARK(BM_SandwormStep)->Unit(benchmark::kMicrosecond);

template <class Character>
void BM_SandwormTick(benchmark::State& state) {
  RunBehaviorKindTicks<SandwormWorld<Character>>(
      state, kSandwormNotReady, [](TCharacterE* c, int64_t now, const BenchBehaviorKinds&) { c->Update(now, 33333); });
}
BENCHMARK(BM_SandwormTick<TCharacterE>)->Name("BM_SandwormTickWithBehaviors")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SandwormTick<NoBehaviorStepCharacter>)
    ->Name("BM_SandwormTickWithoutBehaviors")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
