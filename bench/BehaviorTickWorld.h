// A behaviour benchmark's scene: `count` characters on a floor world, every
// (count / specials)-th of a special kind whose "DEFAULT" mode holds the
// behaviour under test, the others of a plain kind with the default
// behaviour; each bound, alive, standing and reset into its default mode.
// RunBehaviorKindTicks steps a scene tick after tick.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "bench/BehaviorModeKind.h"
#include "bench/FloorWorld.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"

// The two kinds, the classes installed and the generator seeded first.
struct BenchBehaviorKinds {
  BenchBehaviorKinds(uint32_t seed, TERef (*makeSpecial)()) {
    InstallBenchBehaviorClasses(seed);
    TERef special = makeSpecial(), plain;
    plain.Adopt(new TDefaultBehaviorR);
    BenchDefaultMode specialMode(&specialKind);
    specialMode.Add(special.As<TCBehaviorResource>());
    specialMode.Finish();
    BenchDefaultMode plainMode(&plainKind);
    plainMode.Add(plain.As<TCBehaviorResource>());
    plainMode.Finish();
  }
  ~BenchBehaviorKinds() {
    specialKind.ReleaseLinks();
    plainKind.ReleaseLinks();
  }
  BenchBehaviorKinds(const BenchBehaviorKinds&) = delete;
  BenchBehaviorKinds& operator=(const BenchBehaviorKinds&) = delete;
  bool IsSpecial(TCharacterE* c) const { return c->GetCharacterResource() == &specialKind; }

  TCharacterR specialKind, plainKind;
};

// The characters; `placed` once every one stands on the floor.
template <class Character>
struct BenchBehaviorFloor {
  BenchBehaviorFloor(BenchBehaviorKinds& kinds, int32_t count, int32_t specials, int32_t side) : floor(side) {
    for (int32_t i = 0; i < count; ++i) {
      auto* c = new Character;
      held.emplace_back(c);
      c->Release();
      // The special ones spread over the floor.
      const bool special = i % (count / specials) == 0;
      TCharacterR* kind = special ? &kinds.specialKind : &kinds.plainKind;
      c->BindResource(kind);
      c->lifeTracker.Bind(&kind->lifeValues);
      c->lifeTracker.life = 1.0f;
      if (!floor.Place(c, i)) return;
      c->ResetBehaviors();
      c->behaviorManager.SetDefaultMode();
    }
    placed = true;
  }
  ~BenchBehaviorFloor() {
    for (TERef& ref : held) {
      ref.As<TCharacterE>()->interactionManager.partners.clear();
      ref.As<TCharacterE>()->behaviorManager.Clear();
    }
  }
  BenchBehaviorFloor(const BenchBehaviorFloor&) = delete;
  BenchBehaviorFloor& operator=(const BenchBehaviorFloor&) = delete;

  BenchFloorWorld floor;
  std::vector<TERef> held;
  bool placed = false;
};

// A Scene (with `kinds`, `characters` and `ready`) stepped tick after tick:
// `step(character, now, kinds)` for each of its characters; `notReady` the
// error when the scene did not come up.
template <class Scene, class Step>
void RunBehaviorKindTicks(benchmark::State& state, const char* notReady, Step step) {
  Scene scene;
  if (!scene.ready) {
    state.SkipWithError(notReady);
    return;
  }
  int64_t now = 0;
  for (auto _ : state) {
    now += 33333;
    for (TERef& ref : scene.characters.held) step(ref.As<TCharacterE>(), now, scene.kinds);
  }
}
