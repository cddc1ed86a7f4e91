// The flight behaviours' part of the behaviour step for 200 characters that
// may panic, avoid the avatar, avoid enemies and avoid bombs, each
// perceiving eight other characters and two lit bombs: the threat searches
// score every perceived entity of their class, the flee node is drawn and
// (off a world) reaches no node, so the starts are refused and retried
// after their delay. The manager's step against the characters' whole tick,
// as a share of the 33,333 us tick (plain Debug -O1, shared machine: about
// 140 us, 0.4 %).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BehaviorModeKind.h"
#include "bench/CharacterTicks.h"
#include "game/Behaviors/Reactions/FleeBehaviors.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Items/Explosives.h"

namespace {

constexpr int32_t kAvoidBenchCharacters = 200;
constexpr int32_t kAvoidBenchPerceived = 8;
constexpr int32_t kAvoidBenchBombs = 2;

struct AvoidKind {
  AvoidKind() {
    InstallBenchBehaviorClasses(13);
    walk.Adopt(new TCMoveAR);
    walk.As<TCMoveAR>()->mode = 1;
    walk.As<TCMoveAR>()->weaponMask = 0xffffffffu;
    walk.As<TCMoveAR>()->actionId = 1;
    kind.actionList.Add(walk.Get());
    BenchDefaultMode mode(&kind);
    for (TCBehaviorResource* resource :
         {static_cast<TCBehaviorResource*>(new TPanicBR), static_cast<TCBehaviorResource*>(new TAvoidVorthaneBR),
          static_cast<TCBehaviorResource*>(new TAvoidEnemyBR), static_cast<TCBehaviorResource*>(new TAvoidBombBR)}) {
      mode.Add(resource);
      resource->Release();
    }
    mode.Finish();
    bombKind.damageRadius = 4.0f;
    for (int32_t i = 0; i < kAvoidBenchBombs; ++i) {
      TERef bomb;
      bomb.Adopt(new TExplosiveIE);
      bomb.As<TExplosiveIE>()->resource = &bombKind;
      bomb.As<TExplosiveIE>()->lit = 1;
      bomb.As<TExplosiveIE>()->worldTransform.position = {10.0f + 20.0f * static_cast<float>(i), 0.0f, 10.0f};
      bombs.push_back(bomb);
    }
  }
  ~AvoidKind() { kind.ReleaseLinks(); }

  template <class Character>
  std::vector<TERef> Make() {
    std::vector<TERef> held = MakeBoundCharacters<Character>(&kind, kAvoidBenchCharacters);
    for (int32_t i = 0; i < kAvoidBenchCharacters; ++i) {
      auto* c = held[static_cast<size_t>(i)].As<TCharacterE>();
      c->lifeTracker.Bind(&kind.lifeValues);
      c->lifeTracker.life = 1.0f;
      c->worldTransform.position = {static_cast<float>(i % 20) * 2.0f, 0.0f, static_cast<float>(i / 20) * 2.0f};
      for (int32_t k = 1; k <= kAvoidBenchPerceived; ++k)
        c->interactionManager.partners.push_back({held[static_cast<size_t>((i + k) % kAvoidBenchCharacters)], 0});
      for (TERef& bomb : bombs) c->interactionManager.partners.push_back({bomb, 0});
    }
    return held;
  }
  static void Release(std::vector<TERef>& held) {
    for (TERef& ref : held) ref.As<TCharacterE>()->interactionManager.partners.clear();
    ReleaseBoundCharacters(held);
  }

  TCharacterR kind;
  TERef walk;
  TExplosiveIR bombKind;
  std::vector<TERef> bombs;
};

void BM_AvoidanceStep(benchmark::State& state) {
  RunCharacterTicks<AvoidKind, TCharacterE>(state,
                                            [](TCharacterE* c, int64_t now) { c->behaviorManager.Update(now, 33333); });
}
BENCHMARK(BM_AvoidanceStep)->Unit(benchmark::kMicrosecond);

void BM_AvoidanceTick(benchmark::State& state) {
  RunCharacterTicks<AvoidKind, TCharacterE>(state, [](TCharacterE* c, int64_t now) { c->Update(now, 33333); });
}
BENCHMARK(BM_AvoidanceTick)->Unit(benchmark::kMicrosecond);

}  // namespace
