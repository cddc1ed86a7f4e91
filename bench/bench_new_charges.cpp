// The turn-first chargers' step among 300 characters on a 128 x 128 floor,
// twenty of them chargers whose target search runs every tick (no activate
// delay), against the whole tick of the 300 with the behaviours and without
// them: the step's share of the 33,333 us tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BehaviorModeKind.h"
#include "bench/CharacterTicks.h"
#include "bench/FloorWorld.h"
#include "game/Behaviors/Charges/NewChargeBehavior.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"

namespace {

constexpr int32_t kNewChargeBenchCharacters = 300;
constexpr int32_t kNewChargeBenchChargers = 20;
constexpr int32_t kNewChargeFloorSide = 128;

struct NewChargeKinds {
  NewChargeKinds() {
    InstallBenchBehaviorClasses(17);
    TERef charge, plain;
    charge.Adopt(new TNewChargeBR);
    charge.As<TNewChargeBR>()->activateDelay = 0.0f;
    plain.Adopt(new TDefaultBehaviorR);
    BenchDefaultMode chargerMode(&chargerKind);
    chargerMode.Add(charge.As<TCBehaviorResource>());
    chargerMode.Finish();
    BenchDefaultMode plainMode(&plainKind);
    plainMode.Add(plain.As<TCBehaviorResource>());
    plainMode.Finish();
  }
  ~NewChargeKinds() {
    chargerKind.ReleaseLinks();
    plainKind.ReleaseLinks();
  }
  TCharacterR chargerKind, plainKind;
};

template <class Character>
struct NewChargeWorld {
  NewChargeWorld() {
    int32_t chargers = 0, madeChargers = 0;
    for (int32_t i = 0; i < kNewChargeBenchCharacters; ++i) {
      auto* c = new Character;
      held.emplace_back(c);
      c->Release();
      // The chargers spread over the floor.
      const bool charger = i % (kNewChargeBenchCharacters / kNewChargeBenchChargers) == 0;
      TCharacterR* kind = charger ? &kinds.chargerKind : &kinds.plainKind;
      chargers += charger;
      c->BindResource(kind);
      c->lifeTracker.Bind(&kind->lifeValues);
      c->lifeTracker.life = 1.0f;
      if (!floor.Place(c, i)) return;
      c->ResetBehaviors();
      c->behaviorManager.SetDefaultMode();
      if (charger && c->behaviorManager.FindLastBehavior(TNewChargeBE::kClassId)) ++madeChargers;
    }
    floor.ready = chargers == kNewChargeBenchChargers && madeChargers == chargers;
  }
  ~NewChargeWorld() {
    for (TERef& ref : held) ref.As<TCharacterE>()->behaviorManager.Clear();
  }

  NewChargeKinds kinds;
  BenchFloorWorld floor{kNewChargeFloorSide};
  std::vector<TERef> held;
};

template <class Character, class Step>
void RunNewChargeTicks(benchmark::State& state, Step step) {
  NewChargeWorld<Character> scene;
  if (!scene.floor.ready) {
    state.SkipWithError("the characters did not enter the world or the chargers lack their behaviour");
    return;
  }
  int64_t now = 0;
  for (auto _ : state) {
    now += 33333;
    for (TERef& ref : scene.held) step(ref.As<TCharacterE>(), now, &scene.kinds);
  }
}

void BM_NewChargeStep(benchmark::State& state) {
  RunNewChargeTicks<TCharacterE>(state, [](TCharacterE* c, int64_t now, NewChargeKinds* kinds) {
    if (c->GetCharacterResource() == &kinds->chargerKind) c->behaviorManager.Update(now, 33333);
  });
}
BENCHMARK(BM_NewChargeStep)->Unit(benchmark::kMicrosecond);

template <class Character>
void BM_NewChargeTick(benchmark::State& state) {
  RunNewChargeTicks<Character>(state, [](TCharacterE* c, int64_t now, NewChargeKinds*) { c->Update(now, 33333); });
}
BENCHMARK(BM_NewChargeTick<TCharacterE>)->Name("BM_NewChargeTickWithBehaviors")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewChargeTick<NoBehaviorStepCharacter>)
    ->Name("BM_NewChargeTickWithoutBehaviors")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
