// The chase, follow and guard behaviours' step of 200 characters on a
// 128 x 128 floor, each perceiving eight others (a third of them flagged as
// the player's), against their whole tick with it and without it: the
// step's share of the 33,333 us tick. Each kind's "DEFAULT" mode holds a
// chase, a follow of the player's characters, a guard of the home and a
// default behaviour; the guards stand away from home and walk back.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BehaviorModeKind.h"
#include "bench/CharacterTicks.h"
#include "bench/FloorWorld.h"
#include "game/Behaviors/Combat/ChaseBehaviors.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Behaviors/Combat/HomeBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"

namespace {

constexpr int32_t kChaseBenchCharacters = 200;
constexpr int32_t kChaseBenchPerceived = 8;
constexpr int32_t kChaseFloorSide = 128;

struct ChaseKind {
  ChaseKind() {
    InstallBenchBehaviorClasses(11);
    kind.strikeRange = 1.5f;
    TERef made[4];
    made[0].Adopt(new TChaseBR);
    made[1].Adopt(new TFollowVorthaneBR);
    made[2].Adopt(new TGuardBR);
    made[3].Adopt(new TDefaultBehaviorR);
    BenchDefaultMode mode(&kind);
    for (TERef& resource : made) mode.Add(resource.As<TCBehaviorResource>());
    mode.Finish();
    TERef walk;
    walk.Adopt(new TCMoveAR);
    walk.As<TCMoveAR>()->mode = 1;
    walk.As<TCMoveAR>()->weaponMask = 0xffffffffu;
    walk.As<TCMoveAR>()->actionId = 1;
    kind.actionList.Add(walk.Get());
  }
  ~ChaseKind() { kind.ReleaseLinks(); }
  TCharacterR kind;
};

template <class Character>
struct ChaseWorld {
  ChaseWorld() {
    for (int32_t i = 0; i < kChaseBenchCharacters; ++i) {
      auto* c = new Character;
      held.emplace_back(c);
      c->Release();
      c->BindResource(&kinds.kind);
      c->lifeTracker.Bind(&kinds.kind.lifeValues);
      c->lifeTracker.life = 1.0f;
      TKZNode node;
      if (!floor.Place(c, i, &node)) return;
      if (i % 3 == 0) c->stateFlags |= TCharacterE::kStateControlled;
      // Home three nodes off: the guards walk back.
      TEVector3 home;
      const TKZNode homeNode{node.x + 3, node.z, node.layer};
      if (floor.world.GetNodeManagerObject().GetNodePosition(homeNode, &home) >= 0)
        SetMoveTargetPosition(home, homeNode, &c->homeLocation);
      c->ResetBehaviors();
      c->behaviorManager.SetDefaultMode();
    }
    PerceiveEachOther(held, kChaseBenchPerceived, 7);
    floor.ready = true;
  }
  ~ChaseWorld() {
    for (TERef& ref : held) {
      ref.As<TCharacterE>()->interactionManager.partners.clear();
      ref.As<TCharacterE>()->behaviorManager.Clear();
    }
  }

  ChaseKind kinds;
  BenchFloorWorld floor{kChaseFloorSide};
  std::vector<TERef> held;
};

template <class Character, class Step>
void RunChaseTicks(benchmark::State& state, Step step) {
  ChaseWorld<Character> scene;
  if (!scene.floor.ready) {
    state.SkipWithError("the characters did not enter the world");
    return;
  }
  int64_t now = 0;
  for (auto _ : state) {
    now += 33333;
    for (TERef& ref : scene.held) step(ref.As<TCharacterE>(), now);
  }
}

void BM_ChaseFollowGuardStep(benchmark::State& state) {
  RunChaseTicks<TCharacterE>(state, [](TCharacterE* c, int64_t now) { c->behaviorManager.Update(now, 33333); });
}
BENCHMARK(BM_ChaseFollowGuardStep)->Unit(benchmark::kMicrosecond);

template <class Character>
void BM_ChaseFollowGuardTick(benchmark::State& state) {
  RunChaseTicks<Character>(state, [](TCharacterE* c, int64_t now) { c->Update(now, 33333); });
}
BENCHMARK(BM_ChaseFollowGuardTick<TCharacterE>)->Name("BM_ChaseFollowGuardTickWithBehaviors")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChaseFollowGuardTick<NoBehaviorStepCharacter>)
    ->Name("BM_ChaseFollowGuardTickWithoutBehaviors")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
