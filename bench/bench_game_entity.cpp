// The game entity model against plain references in the same run:
//  - a tick of 5,000 game local entities with trivial updates, against the
//    scheduler's tick of as many plain engine entities;
//  - delivery of 200 perceptions to 500 listeners through the perception
//    set, against the same distance tests in a plain loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/Perception.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

// Times two pairs of benchmarks in which the sides differ in the code under test and share their
// input. TickPopulation is one body for both entity types, so the two tick figures differ by the
// entity class alone. The delivery pair places listeners and perceptions through Spread with the
// same arguments, once as objects in a perception set and once as bare positions. Both sides of a
// pair report items per second in the same unit, so figures compare within a pair and not across
// pairs.
constexpr int kGameEntityEntities = 5000;
constexpr int kPerceptions = 200;
constexpr int kListeners = 500;

// A game entity on the manager's own scheduler, updated every step.
class GameBenchEntity : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresenceScheduled; }
  // The interval equals the step that TickPopulation adds to the time per iteration; a longer one
  // would leave entities idle in some ticks.
  int64_t GetUpdateInterval() override { return 1; }
};

class EngineBenchEntity : public TKZEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresenceScheduled; }
  int64_t GetUpdateInterval() override { return 1; }
  // Storing into a member gives the update a small result that has to be written.
  void Update(int64_t time, int64_t elapsed) override { sum += time + elapsed; }
  int64_t sum = 0;
};

template <class Entity>
void TickPopulation(benchmark::State& state) {
  TKZEntityManager manager;
  manager.Open(nullptr);
  for (int i = 0; i < kGameEntityEntities; ++i) {
    auto* entity = new Entity;
    manager.GetRoot().AddEntity(entity);
    // Scheduled for time 0, while the first timed tick runs at time 2, since the counter starts at
    // 1 and is raised before use.
    entity->ScheduleUpdate(0);
    // Gives up the creating reference after the last use of the pointer here; from now on the loop
    // no longer owns the entity.
    entity->Release();
  }
  int64_t time = 1;
  for (auto _ : state) manager.TickManager(++time);
  // Checked after the loop: had entities dropped out of the scheduler, the ticks would have
  // covered fewer than 5,000 and the item rate would be wrong.
  if (manager.GetScheduler().GetCount() != kGameEntityEntities) state.SkipWithError("entities unlinked");
  state.SetItemsProcessed(state.iterations() * kGameEntityEntities);
  manager.Close();
}

void BM_GameEntityTick(benchmark::State& state) { TickPopulation<GameBenchEntity>(state); }
BENCHMARK(BM_GameEntityTick);
void BM_EngineEntityTickReference(benchmark::State& state) { TickPopulation<EngineBenchEntity>(state); }
BENCHMARK(BM_EngineEntityTickReference);

class CountingListener : public TPerceptor {
 public:
  explicit CountingListener(TEVector3 p) : at(p) {}
  void Perceive(TPerception*) override { ++count; }
  void PerceptionWithdrawn(TPerception*) override {}
  void GetListenerPosition(TEVector3* out) override { *out = at; }
  TEVector3 at;
  int64_t count = 0;
};

// Repeatable scatter on the ground plane without a random generator: i = 7 with scale 200 gives x
// = 259 mod 200 = 59 and z = 637 mod 200 = 37.
TEVector3 Spread(int i, float scale) {
  return {std::fmod(static_cast<float>(i) * 37.0f, scale), 0.0f, std::fmod(static_cast<float>(i) * 91.0f, scale)};
}

void BM_PerceptionDelivery(benchmark::State& state) {
  // Declared before the set, so the set is destroyed first and the listeners outlive it.
  std::vector<TERef> listenerRefs;
  TPerceptionManager set;
  for (int i = 0; i < kListeners; ++i) {
    auto* listener = new CountingListener(Spread(i, 200.0f));
    listenerRefs.emplace_back().Adopt(listener);
    set.AddPerceptor(listener);
  }
  std::vector<TERef> perceptions;
  for (int i = 0; i < kPerceptions; ++i) {
    auto* p = new TCustomPerception();
    // Index 3i + 1 runs through the listeners' own series: perception 2 lands on listener 7 at
    // (59, 0, 37). The plain loop must use the same expression to see the same distances.
    p->offset = Spread(i * 3 + 1, 200.0f);
    p->UpdatePosition();
    perceptions.emplace_back().Adopt(p);
  }
  for (auto _ : state)
    for (TERef& p : perceptions) set.Deliver(static_cast<TPerception*>(p.Get()));
  state.SetItemsProcessed(state.iterations() * kPerceptions * kListeners);
}
BENCHMARK(BM_PerceptionDelivery);

void BM_PlainDistanceLoopReference(benchmark::State& state) {
  std::vector<TEVector3> listeners, perceptions;
  for (int i = 0; i < kListeners; ++i) listeners.push_back(Spread(i, 200.0f));
  for (int i = 0; i < kPerceptions; ++i) perceptions.push_back(Spread(i * 3 + 1, 200.0f));
  int64_t count = 0;
  for (auto _ : state) {
    for (const TEVector3& p : perceptions)
      for (const TEVector3& l : listeners) {
        const double dx = l.x - p.x, dy = l.y - p.y, dz = l.z - p.z;
        // The limit is inclusive, so a listener exactly 20 away counts.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= 20.0) ++count;
      }
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kPerceptions * kListeners);
}
BENCHMARK(BM_PlainDistanceLoopReference);

}  // namespace
