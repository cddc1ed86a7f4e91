// The behaviour picks of a map's characters (200, each with 12 behaviour
// resources in its "DEFAULT" mode) whose mode items and resources each carry
// a list of five conditions that hold (the pick asks the items' lists of
// every candidate, the running behaviour its resource's), against the same
// picks without conditions, in the same run: the conditions' share of the
// 33,333 us tick.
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
#include "game/Characters/States/ConditionKinds.h"

namespace {

constexpr int32_t kConditionBenchCharacters = 200;
constexpr int32_t kConditionBenchResources = 12;

template <class Condition>
Condition* AddCondition(TCConditionList& list) {
  TERef held;
  held.Adopt(new Condition);
  list.Add(held.Get());
  return held.As<Condition>();
}

// The five conditions, each of which holds for a character standing idle:
// above -1 health, not burning, not subdued, not on a wall, not floating.
void AddFiveConditions(TCConditionList& list) {
  AddCondition<TCHealthC>(list)->value = -1;
  AddCondition<TCStatusC>(list)->set = 0;
  AddCondition<TCSubduedC>(list)->invert = 1;
  AddCondition<TCOnWallC>(list)->invert = 1;
  AddCondition<TCFloatingC>(list)->set = 0;
}

// The kind: 12 default behaviours, every one in "DEFAULT"; one overrides.
template <bool kWithConditions>
struct ConditionKind {
  ConditionKind() {
    RegisterCharacterClasses();
    RegisterBehaviorClassTable(nullptr);
    RegisterConditionClasses();
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    SeedRandom(5);
    BenchDefaultMode mode(&kind);
    for (int32_t i = 0; i < kConditionBenchResources; ++i) {
      TERef held;
      held.Adopt(new TDefaultBehaviorR);
      auto* resource = held.As<TDefaultBehaviorR>();
      resource->override = i == 0 ? 1 : 0;
      if (kWithConditions) {
        // The running one asks its own again every step.
        AddFiveConditions(resource->conditions);
        resource->checkConditionsWhileRunning = 1;
      }
      mode.Add(resource);
    }
    // Each pick asks the mode items' lists of every candidate.
    if (kWithConditions)
      for (int32_t i = 0; i < mode.Mode()->items.GetCount(); ++i)
        AddFiveConditions(static_cast<TCBehaviorModeItem*>(mode.Mode()->items.GetItem(i))->conditions);
    mode.Finish();
  }
  ~ConditionKind() { kind.ReleaseLinks(); }

  template <class Character>
  std::vector<TERef> Make() {
    return MakeBoundCharacters<Character>(&kind, kConditionBenchCharacters);
  }
  static void Release(std::vector<TERef>& held) { ReleaseBoundCharacters(held); }

  TCharacterR kind;
};

// The behaviour step (its pick) of the 200 characters, tick after tick.
template <bool kWithConditions>
void BM_BehaviorPicks(benchmark::State& state) {
  RunCharacterTicks<ConditionKind<kWithConditions>, TCharacterE>(
      state, [](TCharacterE* c, int64_t now) { c->behaviorManager.Update(now, 33333); });
}
BENCHMARK(BM_BehaviorPicks<true>)->Name("BM_BehaviorPicksWithFiveConditions")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BehaviorPicks<false>)->Name("BM_BehaviorPicksWithoutConditions")->Unit(benchmark::kMicrosecond);

}  // namespace
