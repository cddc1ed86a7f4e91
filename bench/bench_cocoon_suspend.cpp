// The behaviour step of 300 characters whose kind's default mode lists the
// interaction and suspend behaviours and which always consider the
// web-cocooned, sucked-into and both sync-attack behaviours, with four
// players' characters in the world for the suspend check: a third of the
// characters far from every player (suspending after their gap), a third
// near one, a third webbed (without a cocoon object their cocoon behaviour
// is picked, started and ended at every step: its dearest case). The
// managers' steps of all 300 as a share of the 33,333 us tick, at most 2 %
// (667 us): Debug -O1 build, machine load about 17, 98-100 us a tick, 0.3 %.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BehaviorModeKind.h"
#include "bench/CharacterTicks.h"
#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Tasks/InteractionBehavior.h"
#include "game/Behaviors/Core/SuckedIntoBehavior.h"
#include "game/Behaviors/Core/SuspendBehavior.h"
#include "game/Behaviors/Combat/SyncAttackBehaviors.h"
#include "game/Behaviors/Core/WebCocoonedBehavior.h"
#include "game/Characters/Skills/DamageEffects.h"

namespace {

constexpr int32_t kCocoonBenchCharacters = 300;
constexpr int32_t kCocoonBenchPlayers = 4;

std::vector<TCharacterE*> gBenchPlayers;

struct CocoonKind {
  CocoonKind() {
    InstallBenchBehaviorClasses(13);
    BenchDefaultMode mode(&kind);
    TCBehaviorResource* resources[] = {new TWebCocoonedBR, new TSuckedIntoBR,  new TInteractionBR,
                                       new TSyncAttackBR,  new TSyncAttackVictimBR, new TSuspendBR};
    for (TCBehaviorResource* resource : resources) {
      mode.Add(resource);
      resource->Release();
    }
    auto* suspend = static_cast<TSuspendBR*>(resources[5]);
    suspend->distanceFromPlayer = 40.0f;
    suspend->distanceCheckTime = 1.0f;
    mode.Finish();
    saved = GetBehaviorPlayerCharacters();
    TBehaviorPlayerCharacters players;
    players.playerCount = [](TKZWorld*) { return static_cast<int32_t>(gBenchPlayers.size()); };
    players.playerCharacter = [](TKZWorld*, int32_t i) { return gBenchPlayers[static_cast<size_t>(i)]; };
    SetBehaviorPlayerCharacters(players);
  }
  ~CocoonKind() {
    SetBehaviorPlayerCharacters(saved);
    gBenchPlayers.clear();
    kind.ReleaseLinks();
  }
  std::vector<TERef> Make() {
    std::vector<TERef> held = MakeBoundCharacters<TCharacterE>(&kind, kCocoonBenchCharacters);
    for (int32_t i = 0; i < kCocoonBenchPlayers; ++i) {
      gBenchPlayers.push_back(held[static_cast<size_t>(i)].As<TCharacterE>());
    }
    for (size_t i = 0; i < held.size(); ++i) {
      auto* character = held[i].As<TCharacterE>();
      character->lifeTracker.Bind(&kind.lifeValues);
      character->lifeTracker.life = 1.0f;
      // One third far (x beyond 100 m), one third near, one third webbed.
      character->worldTransform.position = {i % 3 == 0 ? 100.0f + static_cast<float>(i) : static_cast<float>(i % 30),
                                            0.0f, 0.0f};
      if (i % 3 == 2) {
        TERef web;
        web.Adopt(new TCWebbedDE);
        web.As<TCWebbedDE>()->holding = 1;
        web.As<TCWebbedDE>()->activated = 1;
        web.As<TCWebbedDE>()->holdTime = int64_t{1} << 60;
        character->effects.AddEffect(web.As<TCWebbedDE>());
      }
    }
    return held;
  }

  TCharacterR kind;
  TBehaviorPlayerCharacters saved;
};

void BM_CocoonSuspendStep(benchmark::State& state) {
  CocoonKind kind;
  std::vector<TERef> held = kind.Make();
  int64_t now = 0;
  for (auto _ : state) {
    now += 33333;
    for (TERef& ref : held) ref.As<TCharacterE>()->behaviorManager.Update(now, 33333);
  }
  int32_t cocooned = 0, suspended = 0;
  for (const TERef& ref : held) {
    const TCBehavior* running = ref.As<TCharacterE>()->behaviorManager.GetRunning();
    cocooned += running && running->IsKindOf(TWebCocoonedB::kClassId);
    suspended += running && running->IsKindOf(TSuspendBE::kClassId);
  }
  state.counters["cocooned"] = cocooned;
  state.counters["suspended"] = suspended;
  for (TERef& ref : held) ref.As<TCharacterE>()->effects.RemoveAllEffects();
  ReleaseBoundCharacters(held);
}
BENCHMARK(BM_CocoonSuspendStep)->Unit(benchmark::kMicrosecond);

}  // namespace
