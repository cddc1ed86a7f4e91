// The lost minion's and the return to the tower's part of the behaviour
// step for 100 minions of a player's group whose leader stands 141 m away,
// each perceiving eight others and one minion gate farther than the gate
// range: the return's gate search runs in full and finds none, the lost
// behaviour's start is refused (off a world the leader stands on no node).
// The manager's step against the minions' whole tick, as a share of the
// 33,333 us tick (sanitizer build, loaded machine: about 170 us, 0.5 %).
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "bench/BehaviorModeKind.h"
#include "bench/CharacterTicks.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Behaviors/Reactions/LostBehavior.h"
#include "game/Behaviors/Tasks/TeleportToTowerBehavior.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Machines/MinionGate.h"
#include "game/Player/Player.h"

namespace {

constexpr int32_t kLostBenchMinions = 100;
constexpr int32_t kLostBenchPerceived = 8;

struct LostKind {
  LostKind() {
    InstallBenchBehaviorClasses(11);
    BenchDefaultMode mode(&kind);
    for (TCBehaviorResource* resource : {static_cast<TCBehaviorResource*>(new TTeleportToTowerBR),
                                         static_cast<TCBehaviorResource*>(new TGoalGraphLostBR)}) {
      mode.Add(resource);
      resource->Release();
    }
    mode.Finish();
    player.Adopt(new TPlayerE);
    leader.Adopt(new TCharacterE);
    leader.As<TCharacterE>()->worldTransform.position = {100.0f, 0.0f, 100.0f};
    player.As<TGroupE>()->id = 900;
    player.As<TGroupE>()->leader = leader;
    gate.Adopt(new TMinionGateOE);
    gate.As<TKZEntity>()->flags |= TKZEntity::kFlagActive;
    gate.As<TMinionGateOE>()->worldTransform.position = {-20.0f, 0.0f, -20.0f};
  }
  ~LostKind() {
    player.As<TGroupE>()->leader.ReleaseRef();
    kind.ReleaseLinks();
  }

  template <class Character>
  std::vector<TERef> Make() {
    std::vector<TERef> held;
    for (int32_t i = 0; i < kLostBenchMinions; ++i) {
      auto* minion = new Character;
      held.emplace_back(minion);
      minion->Release();
      minion->BindResource(&kind);
      minion->lifeTracker.Bind(&kind.lifeValues);
      minion->lifeTracker.life = 1.0f;
      minion->worldTransform.position = {static_cast<float>(i % 10) * 3.0f, 0.0f, static_cast<float>(i / 10) * 3.0f};
      minion->group = player;
      minion->groupId = 900;
      minion->lostSince = 0;
      minion->ResetBehaviors();
      minion->behaviorManager.SetDefaultMode();
    }
    for (int32_t i = 0; i < kLostBenchMinions; ++i) {
      auto* minion = held[static_cast<size_t>(i)].As<TCharacterE>();
      for (int32_t k = 1; k <= kLostBenchPerceived; ++k)
        minion->interactionManager.partners.push_back({held[static_cast<size_t>((i + k) % kLostBenchMinions)], 0});
      minion->interactionManager.partners.push_back({gate, 0});
    }
    return held;
  }
  static void Release(std::vector<TERef>& held) {
    for (TERef& ref : held) {
      auto* minion = ref.As<TCharacterE>();
      minion->interactionManager.partners.clear();
      minion->behaviorManager.Clear();
      minion->group.ReleaseRef();
    }
    held.clear();
  }

  TCharacterR kind;
  TERef player;
  TERef leader;
  TERef gate;
};

void BM_LostAndTowerReturnStep(benchmark::State& state) {
  RunCharacterTicks<LostKind, TMinionE>(state,
                                        [](TCharacterE* c, int64_t now) { c->behaviorManager.Update(now, 33333); });
}
BENCHMARK(BM_LostAndTowerReturnStep)->Unit(benchmark::kMicrosecond);

void BM_LostAndTowerReturnTick(benchmark::State& state) {
  RunCharacterTicks<LostKind, TMinionE>(state, [](TCharacterE* c, int64_t now) { c->Update(now, 33333); });
}
BENCHMARK(BM_LostAndTowerReturnTick)->Unit(benchmark::kMicrosecond);

}  // namespace
