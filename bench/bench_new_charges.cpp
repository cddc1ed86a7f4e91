// The turn-first chargers' step among 300 characters on a 128 x 128 floor,
// twenty of them chargers whose target search runs every tick (no activate
// delay), against the whole tick of the 300 with the behaviours and without
// them: the step's share of the 33,333 us tick.
#include <benchmark/benchmark.h>

#include "bench/CharacterTicks.h"
#include "bench/BehaviorTickWorld.h"
#include "game/Behaviors/Charges/NewChargeBehavior.h"
#include "game/Characters/Core/Character.h"

namespace {

// The world setup checks that exactly the second count of these characters turn out to be
// chargers, so both counts must stay in step with what the floor places.
constexpr int32_t kNewChargeBenchCharacters = 300;
constexpr int32_t kNewChargeBenchChargers = 20;
constexpr int32_t kNewChargeFloorSide = 128;

TERef MakeNewChargeResource() {
  TERef charge;
  charge.Adopt(new TNewChargeBR);
  charge.As<TNewChargeBR>()->activateDelay = 0.0f;
  return charge;
}

template <class Character>
struct NewChargeWorld {
  // Counts the special characters and, among them, those whose manager really holds the charge
  // behaviour. With 20 special but only 19 carrying it, ready stays false, so a run cannot pass
  // off an idle step as a measured one.
  NewChargeWorld() {
    int32_t chargers = 0, madeChargers = 0;
    for (TERef& ref : characters.held) {
      auto* c = ref.As<TCharacterE>();
      if (!kinds.IsSpecial(c)) continue;
      ++chargers;
      if (c->behaviorManager.FindLastBehavior(TNewChargeBE::kClassId)) ++madeChargers;
    }
    ready = characters.placed && chargers == kNewChargeBenchChargers && madeChargers == chargers;
  }

  // Must stay declared above characters, which is built from it; members are initialised in
  // declaration order, and the constructor body then reads both.
  BenchBehaviorKinds kinds{17, &MakeNewChargeResource};
  BenchBehaviorFloor<Character> characters{kinds, kNewChargeBenchCharacters, kNewChargeBenchChargers,
                                          kNewChargeFloorSide};
  bool ready = false;
};

constexpr const char* kNewChargeNotReady = "the characters did not enter the world or the chargers lack their behaviour";

void BM_NewChargeStep(benchmark::State& state) {
  RunBehaviorKindTicks<NewChargeWorld<TCharacterE>>(
      state, kNewChargeNotReady, [](TCharacterE* c, int64_t now, const BenchBehaviorKinds& kinds) {
        // Only the chargers' managers are updated, with a 33,333 us step; for the other 280
        // characters the cost is just this test.
        if (kinds.IsSpecial(c)) c->behaviorManager.Update(now, 33333);
      });
}
BENCHMARK(BM_NewChargeStep)->Unit(benchmark::kMicrosecond);

template <class Character>
void BM_NewChargeTick(benchmark::State& state) {
  // Character only picks the type the world is built with. The update call is the same for both
  // registrations, so their difference in time comes from that type.
  RunBehaviorKindTicks<NewChargeWorld<Character>>(
      state, kNewChargeNotReady, [](TCharacterE* c, int64_t now, const BenchBehaviorKinds&) { c->Update(now, 33333); });
}
BENCHMARK(BM_NewChargeTick<TCharacterE>)->Name("BM_NewChargeTickWithBehaviors")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewChargeTick<NoBehaviorStepCharacter>)
    ->Name("BM_NewChargeTickWithoutBehaviors")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
