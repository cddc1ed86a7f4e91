// Characters of a benchmark's kind stepped tick after tick: `Kind` makes them
// (Make<Character>()) and lets them go (Release).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"

// A character whose tick leaves out the behaviour step.
class NoBehaviorStepCharacter : public TCharacterE {
 public:
  void UpdateBehaviors(int64_t, int64_t) override {}
};

// `count` characters bound to `kind`, one a metre apart along x, their
// behaviours reset into the kind's default mode.
template <class Character>
std::vector<TERef> MakeBoundCharacters(TCharacterR* kind, int32_t count) {
  std::vector<TERef> held;
  for (int32_t i = 0; i < count; ++i) {
    auto* character = new Character;
    held.emplace_back(character);
    character->Release();
    character->BindResource(kind);
    character->worldTransform.position = {static_cast<float>(i), 0.0f, 0.0f};
    character->ResetBehaviors();
    character->behaviorManager.SetDefaultMode();
  }
  return held;
}
// Lets them go, their behaviours cleared first.
inline void ReleaseBoundCharacters(std::vector<TERef>& held) {
  for (TERef& ref : held) ref.As<TCharacterE>()->behaviorManager.Clear();
  held.clear();
}

template <class Kind, class Character, class Step>
void RunCharacterTicks(benchmark::State& state, Step step) {
  Kind kind;
  std::vector<TERef> held = kind.template Make<Character>();
  int64_t now = 0;
  for (auto _ : state) {
    now += 33333;
    for (TERef& ref : held) step(ref.As<TCharacterE>(), now);
  }
  Kind::Release(held);
}
