// The player tower's lock and the quest journal: 100,000 read sections and
// 1,000 writes on a player tower against the same on a std::shared_mutex; the
// open-quest list over 500 quests against a std::stable_sort of the same keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "base/Object/EObject.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Records/SettingsRecords.h"

namespace {

// Two pairs of benchmarks, each timing a game type and then a standard-library equivalent that
// reports the same item count, so items per second compare directly. The lock pair runs on one
// thread without contention. The quest pair draws its keys from one shared function, Priority, and
// builds its inputs before the timed loop, leaving only the collecting, or the copying and
// sorting, inside it.
constexpr int kReads = 100000;
constexpr int kWrites = 1000;
constexpr int kPlayerTowerQuests = 500;

void BM_PlayerTowerReadsAndWrites(benchmark::State& state) {
  TPlayerTower tower;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kReads; ++i) {
      tower.GetLock().BeginRead();
      sum += tower.tower.gold;
      tower.EndRead();
      // 100000 / 1000 puts a write after reads 0, 100, 200 and so on up to 99900, exactly 1,000
      // per pass.
      if (i % (kReads / kWrites) == 0) tower.IncreaseValue2(1);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (kReads + kWrites));
}
BENCHMARK(BM_PlayerTowerReadsAndWrites)->Unit(benchmark::kMillisecond);

// Reference: the same sections on a standard reader-writer lock.
void BM_SharedMutexReadsAndWrites(benchmark::State& state) {
  std::shared_mutex mutex;
  int32_t gold = 0, value2 = 0;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kReads; ++i) {
      mutex.lock_shared();
      sum += gold;
      mutex.unlock_shared();
      if (i % (kReads / kWrites) == 0) {
        // The shared hold has to be released first: locking a std::shared_mutex that the same
        // thread already holds is undefined behaviour.
        mutex.lock();
        value2 = std::max(0, value2 + 1);
        mutex.unlock();
      }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(value2);
  }
  state.SetItemsProcessed(state.iterations() * (kReads + kWrites));
}
BENCHMARK(BM_SharedMutexReadsAndWrites)->Unit(benchmark::kMillisecond);

// Multiplies in unsigned arithmetic, where overflow wraps, keeps the top 12 bits (0 to 4095) and
// reduces them to 0 to 99. Priority(1) is 2531 % 100 = 31 and Priority(2) is 966 % 100 = 66. With
// 500 quests over 100 values, ties are certain.
int32_t Priority(int i) { return static_cast<int32_t>((static_cast<uint32_t>(i) * 2654435761u >> 20) % 100); }

void BM_CollectOpenQuests(benchmark::State& state) {
  TQuestSettingsList settings;
  TTower tower;
  for (int i = 0; i < kPlayerTowerQuests; ++i) {
    TERef quest;
    quest.Adopt(new TQuestSettings);
    settings.AddItem(quest.As<TQuestSettings>());
    quest.As<TQuestSettings>()->priority = Priority(i);
    tower.quests.FindOrAdd(quest.As<TQuestSettings>())->state = 1;
  }
  for (auto _ : state) {
    TEObjectList open;
    tower.CollectOpenQuests(&settings, &open, false);
    benchmark::DoNotOptimize(open.GetItems());
  }
  state.SetItemsProcessed(state.iterations() * kPlayerTowerQuests);
}
BENCHMARK(BM_CollectOpenQuests)->Unit(benchmark::kMicrosecond);

// Reference: the same priorities with their records, stably sorted.
void BM_StableSortQuestKeys(benchmark::State& state) {
  std::vector<std::pair<int64_t, const void*>> keys;
  for (int i = 0; i < kPlayerTowerQuests; ++i) keys.emplace_back(Priority(i), &keys);
  for (auto _ : state) {
    // The sort works in place, so each pass needs a fresh copy. It is taken in reverse, and the
    // stable sort then leaves equal priorities in reverse insertion order.
    std::vector<std::pair<int64_t, const void*>> sorted(keys.rbegin(), keys.rend());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * kPlayerTowerQuests);
}
BENCHMARK(BM_StableSortQuestKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
