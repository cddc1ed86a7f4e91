// A tick of characters (half of them seen) against as many plain local
// entities' own update, in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Entity/Core/LocalEntity.h"

namespace {

// Times Update over a vector of characters and, in a second benchmark, over equally many plain
// local entities, at 100 and 300 apiece. Both loops step their clock by 33333 and reach the
// entities through the TERefs that hold them. The visibility test passes odd ids, so ids handed
// out in sequence make every second character a seen one.
bool SeeEverySecond(TCharacterE* character) { return (character->appearanceId & 1) != 0; }

void BM_CharacterTick(benchmark::State& state) {
  RegisterCharacterClasses();
  TCharacterE::SetVisibilityTest(&SeeEverySecond);
  TCharacterR kind;
  std::vector<TERef> held;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* character = new TCharacterE;
    held.emplace_back(character);
    // The reference in held keeps the character alive once the creating one is dropped.
    character->Release();
    character->BindResource(&kind);
    character->appearanceId = static_cast<int32_t>(i);
    character->worldTransform.position = {static_cast<float>(i), 0.0f, 0.0f};
  }
  int64_t now = 0;
  for (auto _ : state) {
    now += 33333;
    for (TERef& ref : held) ref.As<TCharacterE>()->Update(now, 33333);
  }
  // The test is static state, cleared so that later benchmarks do not inherit it.
  TCharacterE::SetVisibilityTest(nullptr);
  held.clear();
}
BENCHMARK(BM_CharacterTick)->Arg(100)->Arg(300);

void BM_PlainLocalEntityTick(benchmark::State& state) {
  std::vector<TERef> held;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* entity = new TLocalEntity;
    held.emplace_back(entity);
    entity->Release();
  }
  int64_t now = 0;
  for (auto _ : state) {
    now += 33333;
    for (TERef& ref : held) ref.As<TLocalEntity>()->Update(now, 33333);
  }
}
BENCHMARK(BM_PlainLocalEntityTick)->Arg(100)->Arg(300);

}  // namespace
