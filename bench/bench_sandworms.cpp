// The sandworms' step among 300 characters on a 128 x 128 floor, four of
// them sandworms hunting the eight others each perceives (whose footprints
// keep their nodes, so the hunt looks every tick), against the whole tick of
// the 300 with the behaviours and without them: the step's share of the
// 33,333 us tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BehaviorModeKind.h"
#include "bench/CharacterTicks.h"
#include "bench/FloorWorld.h"
#include "game/Actions/Postures/GraspActions.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Behaviors/Creatures/SandwormBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"

namespace {

constexpr int32_t kSandwormBenchCharacters = 300;
constexpr int32_t kSandwormBenchWorms = 4;
constexpr int32_t kSandwormBenchPerceived = 8;
constexpr int32_t kSandwormFloorSide = 128;

struct SandwormKinds {
  SandwormKinds() {
    InstallBenchBehaviorClasses(13);
    TERef worm, plain;
    worm.Adopt(new TSandwormBR);
    plain.Adopt(new TDefaultBehaviorR);
    BenchDefaultMode wormMode(&wormKind);
    wormMode.Add(worm.As<TCBehaviorResource>());
    wormMode.Finish();
    BenchDefaultMode plainMode(&plainKind);
    plainMode.Add(plain.As<TCBehaviorResource>());
    plainMode.Finish();
    TERef grasp;
    grasp.Adopt(new TCGraspAR);
    grasp.As<TCGraspAR>()->actionId = 1;
    wormKind.actionList.Add(grasp.Get());
  }
  ~SandwormKinds() {
    wormKind.ReleaseLinks();
    plainKind.ReleaseLinks();
  }
  TCharacterR wormKind, plainKind;
};

template <class Character>
struct SandwormWorld {
  SandwormWorld() {
    for (int32_t i = 0; i < kSandwormBenchCharacters; ++i) {
      auto* c = new Character;
      held.emplace_back(c);
      c->Release();
      // The worms spread over the floor.
      TCharacterR* kind = i % (kSandwormBenchCharacters / kSandwormBenchWorms) == 0 ? &kinds.wormKind : &kinds.plainKind;
      c->BindResource(kind);
      c->lifeTracker.Bind(&kind->lifeValues);
      c->lifeTracker.life = 1.0f;
      if (!floor.Place(c, i)) return;
      c->ResetBehaviors();
      c->behaviorManager.SetDefaultMode();
    }
    PerceiveEachOther(held, kSandwormBenchPerceived, 7);
    // The worms' behaviours started and up, hunting (as after their
    // hibernation).
    int32_t hunting = 0;
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      if (c->GetCharacterResource() != &kinds.wormKind) continue;
      c->behaviorManager.Update(0, 33333);
      auto* worm = dynamic_cast<TSandwormB*>(c->behaviorManager.GetRunning());
      if (!worm) return;
      worm->step = TSandwormB::kHunting;
      worm->actionId = -1;
      ++hunting;
    }
    floor.ready = hunting == kSandwormBenchWorms;
  }
  ~SandwormWorld() {
    for (TERef& ref : held) {
      ref.As<TCharacterE>()->interactionManager.partners.clear();
      ref.As<TCharacterE>()->behaviorManager.Clear();
    }
  }

  SandwormKinds kinds;
  BenchFloorWorld floor{kSandwormFloorSide};
  std::vector<TERef> held;
};

template <class Character, class Step>
void RunSandwormTicks(benchmark::State& state, Step step) {
  SandwormWorld<Character> scene;
  if (!scene.floor.ready) {
    state.SkipWithError("the characters did not enter the world or the worms did not start");
    return;
  }
  int64_t now = 0;
  for (auto _ : state) {
    now += 33333;
    for (TERef& ref : scene.held) step(ref.As<TCharacterE>(), now, &scene.kinds);
  }
}

void BM_SandwormStep(benchmark::State& state) {
  RunSandwormTicks<TCharacterE>(state, [](TCharacterE* c, int64_t now, SandwormKinds* kinds) {
    if (c->GetCharacterResource() == &kinds->wormKind) c->behaviorManager.Update(now, 33333);
  });
}
BENCHMARK(BM_SandwormStep)->Unit(benchmark::kMicrosecond);

template <class Character>
void BM_SandwormTick(benchmark::State& state) {
  RunSandwormTicks<Character>(state, [](TCharacterE* c, int64_t now, SandwormKinds*) { c->Update(now, 33333); });
}
BENCHMARK(BM_SandwormTick<TCharacterE>)->Name("BM_SandwormTickWithBehaviors")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SandwormTick<NoBehaviorStepCharacter>)
    ->Name("BM_SandwormTickWithoutBehaviors")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
