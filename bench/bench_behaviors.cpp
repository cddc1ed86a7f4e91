// The behaviour step of a map's characters (200, each with 12 behaviour
// resources in its "DEFAULT" mode) against their whole tick with it and
// without it, in the same run: the step's share of the 33,333 us tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "bench/BehaviorModeKind.h"
#include "bench/CharacterTicks.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"

namespace {

constexpr int32_t kBehaviorBenchCharacters = 200;
constexpr int32_t kBehaviorBenchResources = 12;

// The kind: 12 default behaviours, every one in "DEFAULT"; one overrides.
struct BehaviorKind {
  BehaviorKind() {
    RegisterCharacterClasses();
    RegisterBehaviorClassTable(nullptr);
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    SeedRandom(5);
    BenchDefaultMode mode(&kind);
    for (int32_t i = 0; i < kBehaviorBenchResources; ++i) {
      TERef held;
      held.Adopt(new TDefaultBehaviorR);
      held.As<TDefaultBehaviorR>()->override = i == 0 ? 1 : 0;
      mode.Add(held.As<TDefaultBehaviorR>());
    }
    mode.Finish();
  }
  ~BehaviorKind() { kind.ReleaseLinks(); }

  template <class Character>
  std::vector<TERef> Make() {
    return MakeBoundCharacters<Character>(&kind, kBehaviorBenchCharacters);
  }
  static void Release(std::vector<TERef>& held) { ReleaseBoundCharacters(held); }

  TCharacterR kind;
};

// 200 characters of the kind, stepped tick after tick by `step`.
template <class Character, class Step>
void RunBehaviorTicks(benchmark::State& state, Step step) {
  RunCharacterTicks<BehaviorKind, Character>(state, step);
}

// The behaviour step alone.
void BM_BehaviorStep(benchmark::State& state) {
  RunBehaviorTicks<TCharacterE>(state, [](TCharacterE* c, int64_t now) { c->behaviorManager.Update(now, 33333); });
}
BENCHMARK(BM_BehaviorStep)->Unit(benchmark::kMicrosecond);

// The whole tick of the characters, with the behaviour step or without.
template <class Character>
void BM_BehaviorCharactersTick(benchmark::State& state) {
  RunBehaviorTicks<Character>(state, [](TCharacterE* c, int64_t now) { c->Update(now, 33333); });
}
BENCHMARK(BM_BehaviorCharactersTick<TCharacterE>)
    ->Name("BM_CharacterTickWithBehaviors")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BehaviorCharactersTick<NoBehaviorStepCharacter>)
    ->Name("BM_CharacterTickWithoutBehaviors")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
