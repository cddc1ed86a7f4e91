// A map tick's share of 100 timed character spawners: each spawner's update
// while its timer runs towards the next spawn (the delay not yet over), and
// while it waits for room at its capacity, against the same 100 spawners
// disabled in the same run. The tick has 33,333 us.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "game/Objects/Objects.h"
#include "game/Objects/Spawners/Spawners.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "testsupport/ActiveMap.h"

namespace {

constexpr int kSpawners = 100;
constexpr int64_t kTick = 33333;

struct SpawnerField {
  SpawnerField() {
    RegisterEntityModuleClasses();
    RegisterCharacterClasses();
    RegisterObjectClasses();
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    testsupport::AttachActiveMap(world, map, 128, 128);
    set.Adopt(new TCharacterSet);
    for (int i = 0; i < 3; ++i) {
      TERef item;
      item.Adopt(new TCharacterSetItem);
      set.As<TCharacterSet>()->setItems.Add(item.Get());
    }
    world.GetEntityManager().GetRoot().AddEntity(set.As<TCharacterSet>());
    for (int i = 0; i < kSpawners; ++i) {
      auto* spawner = new TCharacterSpawnerOE;
      spawner->BindResource(&kind);
      TKZTransform at;
      at.position = {static_cast<float>(i % 10) * 12.0f, 0.0f, static_cast<float>(i / 10) * 12.0f};
      spawner->SetWorldTransform(at, true);
      world.GetEntityManager().GetRoot().AddEntity(spawner);
      spawner->characters.SetTarget(set.As<TCharacterSet>());
      spawner->spawnCapacity = 2;
      spawners.push_back(spawner);
    }
  }
  ~SpawnerField() {
    for (TCharacterSpawnerOE* spawner : spawners) {
      world.GetEntityManager().GetRoot().RemoveEntity(spawner);
      spawner->UnbindResource();
      spawner->Release();
    }
    world.GetEntityManager().GetRoot().RemoveEntity(set.As<TCharacterSet>());
    map.Deactivate();
  }
  // Enabled with a delay that never ends within the run, or disabled.
  void Arm(bool enabled, float delay) {
    for (TCharacterSpawnerOE* spawner : spawners) {
      spawner->SetEnabled(enabled);
      spawner->initialSpawnDelay = spawner->spawnDelay = delay;
      spawner->nextSpawnTime = 0;
    }
  }
  int64_t Tick() {
    now += kTick;
    for (TCharacterSpawnerOE* spawner : spawners) spawner->Update(now, kTick);
    return now;
  }
  TWorld world;
  TKZMap map;
  TCharacterSpawnerOR kind;
  TERef set;
  std::vector<TCharacterSpawnerOE*> spawners;
  int64_t now = 0;
};

SpawnerField& Field() {
  static SpawnerField field;
  return field;
}

void BM_SpawnersTick_TimerRunning(benchmark::State& state) {
  SpawnerField& f = Field();
  f.Arm(true, 1.0e9f);
  for (auto _ : state) benchmark::DoNotOptimize(f.Tick());
}
BENCHMARK(BM_SpawnersTick_TimerRunning);

void BM_SpawnersTick_WaitingForRoom(benchmark::State& state) {
  SpawnerField& f = Field();
  f.Arm(true, 1.0e9f);
  for (TCharacterSpawnerOE* spawner : f.spawners) spawner->nextSpawnTime = TSpawnerIF::kWaitingForRoom;
  for (TCharacterSpawnerOE* spawner : f.spawners) spawner->spawnCapacity = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.Tick());
  for (TCharacterSpawnerOE* spawner : f.spawners) spawner->spawnCapacity = 2;
}
BENCHMARK(BM_SpawnersTick_WaitingForRoom);

// The reference: the same spawners disabled.
void BM_SpawnersTick_Disabled(benchmark::State& state) {
  SpawnerField& f = Field();
  f.Arm(false, 1.0f);
  for (auto _ : state) benchmark::DoNotOptimize(f.Tick());
}
BENCHMARK(BM_SpawnersTick_Disabled);

}  // namespace
