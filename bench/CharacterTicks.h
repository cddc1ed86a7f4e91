// Characters of a benchmark's kind stepped tick after tick: `Kind` makes them
// (Make<Character>()) and lets them go (Release).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "game/Characters/Core/Character.h"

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
