// The target, attack, skill, move and animation behaviours' step of 200
// characters that perceive eight others each (a kind with an attack, a
// skill, a stroll, an endless animation and a default behaviour in its
// "DEFAULT" mode), against their whole tick with it and without it: the
// step's share of the 33,333 us tick. Off a world: the searches and checks
// run, the walks are refused. On a world (the same characters on a 128 x
// 128 floor, in its entity octree, with a walk in their kind): the strolls
// flood-fill from home, draw their spots and start their walks.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "bench/BehaviorModeKind.h"
#include "bench/CharacterTicks.h"
#include "bench/FloorWorld.h"
#include "game/Behaviors/Core/AnimBehavior.h"
#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Behaviors/Core/MoveBehavior.h"
#include "game/Behaviors/Core/SkillBehavior.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"

namespace {

constexpr int32_t kTargetBenchCharacters = 200;
constexpr int32_t kTargetBenchPerceived = 8;

struct FamilyKind {
  FamilyKind() {
    InstallBenchBehaviorClasses(9);
    kind.strikeRange = 2.0f;
    TERef made[5];
    made[0].Adopt(new TAttackBR);
    made[1].Adopt(new TSkillBR);
    made[2].Adopt(new TMoveBehaviorR);
    made[3].Adopt(new TAnimBehaviorR);
    made[3].As<TAnimBehaviorR>()->animTime = -1.0f;
    made[4].Adopt(new TDefaultBehaviorR);
    BenchDefaultMode mode(&kind);
    for (TERef& resource : made) mode.Add(resource.As<TCBehaviorResource>());
    mode.Finish();
    // The strolls' walk, with any weapon.
    TERef walk;
    walk.Adopt(new TCMoveAR);
    walk.As<TCMoveAR>()->mode = 1;
    walk.As<TCMoveAR>()->weaponMask = 0xffffffffu;
    walk.As<TCMoveAR>()->actionId = 1;
    kind.actionList.Add(walk.Get());
  }
  ~FamilyKind() { kind.ReleaseLinks(); }

  template <class Character>
  std::vector<TERef> Make() {
    std::vector<TERef> held;
    for (int32_t i = 0; i < kTargetBenchCharacters; ++i) {
      auto* character = new Character;
      held.emplace_back(character);
      character->Release();
      character->BindResource(&kind);
      character->lifeTracker.Bind(&kind.lifeValues);
      character->lifeTracker.life = 1.0f;
      character->worldTransform.position = {static_cast<float>(i % 20) * 3.0f, 0.0f, static_cast<float>(i / 20) * 3.0f};
      character->ResetBehaviors();
      character->behaviorManager.SetDefaultMode();
    }
    PerceiveEachOther(held, kTargetBenchPerceived, 1);
    return held;
  }
  static void Release(std::vector<TERef>& held) {
    for (TERef& ref : held) {
      ref.As<TCharacterE>()->interactionManager.partners.clear();
      ref.As<TCharacterE>()->behaviorManager.Clear();
    }
    held.clear();
  }

  TCharacterR kind;
};

// The family's characters on an active map's walkable floor, two metres
// apart, in its world's entity octree.
constexpr int32_t kFloorSide = 128;

struct WorldFamily {
  WorldFamily() {
    held = family.Make<TCharacterE>();
    for (int32_t i = 0; i < kTargetBenchCharacters; ++i)
      if (!floor.Place(held[static_cast<size_t>(i)].As<TCharacterE>(), i)) return;
    floor.ready = true;
  }
  ~WorldFamily() { FamilyKind::Release(held); }

  FamilyKind family;
  BenchFloorWorld floor{kFloorSide};
  std::vector<TERef> held;
};

template <class Step>
void RunWorldTicks(benchmark::State& state, Step step) {
  WorldFamily scene;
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

void BM_TargetFamiliesStepInAWorld(benchmark::State& state) {
  RunWorldTicks(state, [](TCharacterE* c, int64_t now) { c->behaviorManager.Update(now, 33333); });
}
BENCHMARK(BM_TargetFamiliesStepInAWorld)->Unit(benchmark::kMicrosecond);

void BM_TargetFamiliesTickInAWorld(benchmark::State& state) {
  RunWorldTicks(state, [](TCharacterE* c, int64_t now) { c->Update(now, 33333); });
}
BENCHMARK(BM_TargetFamiliesTickInAWorld)->Unit(benchmark::kMicrosecond);

template <class Character, class Step>
void RunFamilyTicks(benchmark::State& state, Step step) {
  RunCharacterTicks<FamilyKind, Character>(state, step);
}

void BM_TargetFamiliesStep(benchmark::State& state) {
  RunFamilyTicks<TCharacterE>(state, [](TCharacterE* c, int64_t now) { c->behaviorManager.Update(now, 33333); });
}
BENCHMARK(BM_TargetFamiliesStep)->Unit(benchmark::kMicrosecond);

template <class Character>
void BM_TargetFamiliesTick(benchmark::State& state) {
  RunFamilyTicks<Character>(state, [](TCharacterE* c, int64_t now) { c->Update(now, 33333); });
}
BENCHMARK(BM_TargetFamiliesTick<TCharacterE>)->Name("BM_TargetFamiliesTickWithBehaviors")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TargetFamiliesTick<NoBehaviorStepCharacter>)
    ->Name("BM_TargetFamiliesTickWithoutBehaviors")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
