// A map's tick with 100 minions in ten groups of ten (the scheduler's walk
// of the minions' own ticks, then every group's purge and alert countdown)
// against the same map's tick with 100 plain characters in no group, in the
// same run. The counter "tick_percent" is the part of the 33,333 us tick the
// map's tick takes (printed with the library's "s" of inverted rates);
// "ticked" counts the characters whose own tick ran.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "testsupport/ActiveMap.h"

namespace {

constexpr int32_t kGroups = 10;
constexpr int32_t kMembersPerGroup = 10;
constexpr int32_t kCharacters = kGroups * kMembersPerGroup;
constexpr int64_t kTick = 33333;

// An active 128 by 128 map holding the characters (minions of one kind in
// groups, or plain characters in none), each scheduled every tick.
template <class Character, class Kind>
struct MapOfCharacters {
  explicit MapOfCharacters(bool grouped) {
    RegisterCharacterClasses();
    testsupport::AttachActiveMap(world, map, 128, 128);
    auto& root = world.GetEntityManager().GetRoot();
    int32_t id = 1;
    for (int32_t g = 0; grouped && g < kGroups; ++g) {
      auto* group = new TGroupE;
      group->id = id++;
      root.AddEntity(group);
      groups.emplace_back(group);
      group->Release();  // the root and the list hold it
    }
    for (int32_t i = 0; i < kCharacters; ++i) {
      auto* character = new Character;
      character->id = id++;
      character->BindResource(&kind);
      character->worldTransform.position = {static_cast<float>(i % 10) * 2.0f, 0.0f, static_cast<float>(i / 10) * 2.0f};
      if (grouped) character->groupId = groups[static_cast<size_t>(i / kMembersPerGroup)].template As<TGroupE>()->id;
      root.AddEntity(character);
      character->Release();  // the root holds it
    }
  }
  ~MapOfCharacters() {
    groups.clear();
    map.Deactivate();
  }

  // One tick: the characters' own ticks, then the groups' update.
  void Tick() {
    now += kTick;
    world.GetEntityManager().TickManager(now);
    for (TERef& group : groups) group.template As<TGroupE>()->UpdateGroup(kTick);
  }
  // The characters whose own tick ran at the last tick.
  int32_t Ticked() {
    int32_t count = 0;
    const TKZEntityManagerRoot& root = world.GetEntityManager().GetRoot();
    for (int32_t b = 0; b < TKZEntityManagerRoot::kBucketCount; ++b) {
      const TKZEntityList& bucket = root.GetBucket(b);
      for (int32_t i = 0; i < bucket.GetCount(); ++i) {
        const TKZEntity* entity = bucket.GetEntity(i);
        count += entity && entity->IsKindOf(TCharacterE::kClassId) && entity->lastTickTime == now;
      }
    }
    return count;
  }
  int32_t Members() const {
    int32_t count = 0;
    for (const TERef& group : groups) count += group.template As<TGroupE>()->GetMemberCount();
    return count;
  }

  TKZWorld world;
  TKZMap map;
  Kind kind;
  std::vector<TERef> groups;
  int64_t now = 0;
};

template <class Character, class Kind>
void RunMapTicks(benchmark::State& state, bool grouped) {
  MapOfCharacters<Character, Kind> crowd(grouped);
  for (auto _ : state) {
    crowd.Tick();
    benchmark::ClobberMemory();
  }
  state.counters["members"] = crowd.Members();
  state.counters["ticked"] = crowd.Ticked();
  // The elapsed time over the iterations' ticks of world time, in percent.
  state.counters["tick_percent"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTick * 1e-8,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MapTickWith100MinionsInGroups(benchmark::State& state) { RunMapTicks<TMinionE, TMinionR>(state, true); }
BENCHMARK(BM_MapTickWith100MinionsInGroups)->Unit(benchmark::kMicrosecond);

void BM_MapTickWith100PlainCharactersReference(benchmark::State& state) {
  RunMapTicks<TCharacterE, TCharacterR>(state, false);
}
BENCHMARK(BM_MapTickWith100PlainCharactersReference)->Unit(benchmark::kMicrosecond);

}  // namespace
