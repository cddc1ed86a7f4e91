// A tick of 300 characters carrying six running effects each (two damage
// effects below their points, four endless markers) against the same tick
// without effects, in the same run: the effects' share of a 33,333 us tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/DamageEffects.h"

namespace {

// Both benchmarks run one function and differ in a single flag, so the gap between their times is
// what the effects cost. Characters, their common resource and the effects are built before the
// timed loop and taken down after it, so the loop holds nothing but updates. The characters point
// at a resource local to that function and must be gone before it returns.
template <class T>
void AddEndlessBenchEffect(TCharacterE* character, float damage) {
  TERef made;
  made.Adopt(new T);
  TCEffectSetup setup;
  // A count of -1 makes the effect endless, so the load stays the same for the whole run.
  setup.count = -1;
  setup.damage = damage;
  made.As<T>()->Setup(setup);
  character->effects.AddEffect(made.As<T>());
}

void CharacterEffectsTick(benchmark::State& state, bool withEffects) {
  RegisterCharacterClasses();
  TCharacterR kind;
  // Points the damage effects stay below, and no drain: they run all along.
  kind.effectDefenses.values[TCEffectDefenses::IndexOf("BurnPoints")] = 100.0f;
  kind.effectDefenses.values[TCEffectDefenses::IndexOf("PoisonPoints")] = 100.0f;
  kind.effectDefenses.values[TCEffectDefenses::IndexOf("BurnRegen (pts/s)")] = 0.0f;
  kind.effectDefenses.values[TCEffectDefenses::IndexOf("PoisonRegen (pts/s)")] = 0.0f;
  std::vector<TERef> held;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* character = new TCharacterE;
    held.emplace_back(character);
    // The list took its own reference, so dropping the creation one leaves the list as the owner.
    character->Release();
    character->BindResource(&kind);
    character->lifeTracker.Bind(&kind.lifeValues);
    character->worldTransform.position = {static_cast<float>(i), 0.0f, 0.0f};
    character->effects.owner = character;
    if (!withEffects) continue;
    AddEndlessBenchEffect<TCBurningDE>(character, 1.0f);
    AddEndlessBenchEffect<TCPoisonedDE>(character, 1.0f);
    AddEndlessBenchEffect<TCHealedEffect>(character, 0.0f);
    AddEndlessBenchEffect<TCHitHardEffect>(character, 0.0f);
    AddEndlessBenchEffect<TCEnemyBurnedEffect>(character, 0.0f);
    AddEndlessBenchEffect<TCEvilPresenceSourceEffect>(character, 0.0f);
  }
  int64_t now = 0;
  for (auto _ : state) {
    // Time moves by the same step that is passed as elapsed, so clock and step agree.
    now += 33333;
    for (TERef& ref : held) ref.As<TCharacterE>()->Update(now, 33333);
  }
  // With 300 characters and six effects each this comes to 1800 if none has ended.
  int64_t running = 0;
  for (TERef& ref : held) running += ref.As<TCharacterE>()->effects.GetCount();
  state.counters["effects"] = static_cast<double>(running);
  for (TERef& ref : held) {
    // Effects go while their owner is still set; the raw back pointer is cleared afterwards.
    ref.As<TCharacterE>()->effects.RemoveAllEffects();
    ref.As<TCharacterE>()->effects.owner = nullptr;
  }
  held.clear();
}

void BM_CharactersWithSixEffectsTick(benchmark::State& state) { CharacterEffectsTick(state, true); }
BENCHMARK(BM_CharactersWithSixEffectsTick)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_CharactersWithoutEffectsTick(benchmark::State& state) { CharacterEffectsTick(state, false); }
BENCHMARK(BM_CharactersWithoutEffectsTick)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
