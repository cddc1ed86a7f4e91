// A tick of 100 characters in five groups of twenty on a 96 x 96 floor, 20
// of them raising shields that pulse area damage twice a second and the four
// leaders keeping an aura on their group, against the same tick without the
// shields and auras, in the same run: the difference is their share of the
// 33,333 us tick (pulses through the world's area damage, auras paying and
// handing their bonus to nineteen members each).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/FloorWorld.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"
#include "game/World/World.h"

namespace benchstatuseffects {

constexpr int32_t kCharacters = 100;
constexpr int32_t kGroupSize = 20;
constexpr int32_t kShields = 20;
constexpr int32_t kAuras = 4;
constexpr int32_t kFloorSide = 96;
constexpr int64_t kTick = 33333;

template <class T, class Base, class Record>
void Raise(TCharacterE* character, const Record& setup, void (Base::*setupWith)(const Record&)) {
  TERef made;
  made.Adopt(new T);
  (made.As<T>()->*setupWith)(setup);
  character->effects.AddEffect(made.As<T>());
}

struct StatusWorld {
  explicit StatusWorld(bool withEffects) {
    RegisterCharacterClasses();
    RegisterSlowEffectClass();
    InstallWorldServices();
    kind.lifeValues.maximumLife = 1000000.0f;
    kind.mana = 1000000.0f;
    kind.manaRegen = 0.0f;
    for (int32_t g = 0; g < kCharacters / kGroupSize; ++g) {
      groups.emplace_back();
      groups.back().Adopt(new TGroupE);
      groups.back().As<TGroupE>()->id = 50000 + g;
    }
    for (int32_t i = 0; i < kCharacters; ++i) {
      auto* c = new TCharacterE;
      held.emplace_back(c);
      c->Release();
      c->id = 1000 + i;
      c->BindResource(&kind);
      c->lifeTracker.Bind(&kind.lifeValues);
      c->mana = kind.mana;
      if (!floor.Place(c, i)) return;
      groups[static_cast<size_t>(i / kGroupSize)].As<TGroupE>()->AddMember(c);
    }
    if (withEffects) {
      // Every fifth character a shield of 1 physical in 3 m, a mana a pulse.
      TCShieldSetup shield;
      shield.count = -1;
      shield.firstDelay = 0.1f;
      shield.period = 0.5f;
      shield.radius = 3.0f;
      shield.manaCost = 1;
      shield.damageValues.SetPhysical(1.0f);
      for (int32_t i = 0; i < kShields; ++i)
        Raise<TCShieldEffect>(Character(i * (kCharacters / kShields) + 1), shield, &TCAbstractShieldEffect::SetupShield);
      // The first of each of four groups keeps an aura on it.
      TCGroupEffectSetup aura;
      aura.count = -1;
      aura.firstDelay = 0.1f;
      aura.damage = 1.0f;
      aura.damageBonus = 0.1f;
      aura.hitpointsBonus = 0.1f;
      for (int32_t g = 0; g < kAuras; ++g)
        Raise<TCDefenseGroupEffect>(Character(g * kGroupSize), aura, &TCAbstractGroupEffect::SetupGroup);
    }
    floor.ready = true;
  }
  ~StatusWorld() {
    // Groups and members hold each other (the member its group, the group
    // its leader): each member leaves its group.
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->effects.RemoveAllEffects();
      if (auto* group = c->group.As<TGroupE>()) group->RemoveMember(c);
      c->group.ReleaseRef();
    }
  }
  TCharacterE* Character(int32_t i) { return held[static_cast<size_t>(i)].As<TCharacterE>(); }

  TCharacterR kind;
  BenchFloorWorld floor{kFloorSide};
  std::vector<TERef> groups;
  std::vector<TERef> held;
};

void RunStatusTicks(benchmark::State& state, bool withEffects) {
  StatusWorld scene(withEffects);
  if (!scene.floor.ready) {
    state.SkipWithError("the characters did not enter the world");
    return;
  }
  int64_t now = 0;
  // Two seconds before the measure: every shield and aura has paid.
  for (int32_t i = 0; i < 60; ++i) scene.floor.world.SimulateTick(now += kTick);
  for (auto _ : state) scene.floor.world.SimulateTick(now += kTick);
  int64_t effects = 0;
  float spent = 0.0f;
  for (TERef& ref : scene.held) {
    effects += ref.As<TCharacterE>()->effects.GetCount();
    spent += scene.kind.mana - ref.As<TCharacterE>()->mana;
  }
  state.counters["effects"] = static_cast<double>(effects);
  state.counters["mana"] = spent;
  if (withEffects && spent <= 0.0f) state.SkipWithError("the shields and auras never paid");
}

void BM_StatusEffectsTickShieldsAndAuras(benchmark::State& state) { RunStatusTicks(state, true); }
BENCHMARK(BM_StatusEffectsTickShieldsAndAuras)->Unit(benchmark::kMicrosecond);

void BM_StatusEffectsTickWithout(benchmark::State& state) { RunStatusTicks(state, false); }
BENCHMARK(BM_StatusEffectsTickWithout)->Unit(benchmark::kMicrosecond);

}  // namespace benchstatuseffects
