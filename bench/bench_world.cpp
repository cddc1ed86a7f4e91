// The world's tick against the entity manager's update alone (10,000 trivial
// entities, 1,000 deferred jobs waiting), and the deferred-job draw over
// 1,000 weighted jobs against a plain linear cumulative-weight pick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EList.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZWorld.h"
#include "testsupport/ActiveMap.h"

namespace {

class TrivialEntity : public TKZEntity {
  TE_CLASS_INFO(TrivialEntity, TKZEntity, 0x7F3030)

 public:
  int64_t GetUpdateInterval() override { return 1; }
  void Update(int64_t time, int64_t elapsed) override { sum += time + elapsed; }
  int64_t sum = 0;
};

struct Job {
  TKZDeferredJob record;
  int64_t runs = 0;
  static void Run(void* argument) { ++static_cast<Job*>(argument)->runs; }
};

// An active world on a 512 by 512 map with n scheduled entities.
struct ActiveWorld {
  explicit ActiveWorld(int n) {
    testsupport::AttachActiveMap(world, map, 512, 512);
    for (int i = 0; i < n; ++i) {
      auto* entity = new TrivialEntity;
      world.GetEntityManager().GetRoot().AddEntity(entity);
      entity->ScheduleUpdate(0);
      entity->Release();  // the root holds it
    }
  }
  ~ActiveWorld() { map.Deactivate(); }

  TKZWorld world;
  TKZMap map;
};

constexpr int kWorldEntities = 10000;
constexpr int kJobs = 1000;

void BM_RunWorldTick(benchmark::State& state) {
  ActiveWorld active(kWorldEntities);
  std::vector<Job> jobs(kJobs);
  for (Job& job : jobs) {
    job.record.cost = 20;  // half of them fit the budget of a tick
    job.record.callback = &Job::Run;
    job.record.argument = &job;
  }
  TKZSimulationData data;
  data.tickDuration = 25000;
  for (auto _ : state) {
    for (Job& job : jobs)
      if (!job.record.owner) active.world.GetDeferredJobs().Add(&job.record);
    active.world.RunWorldTick(&data);
  }
  for (Job& job : jobs) TKZDeferredJobQueue::Remove(&job.record);
  state.SetItemsProcessed(state.iterations() * kWorldEntities);
}
BENCHMARK(BM_RunWorldTick);

void BM_EntityManagerUpdateReference(benchmark::State& state) {
  ActiveWorld active(kWorldEntities);
  int64_t time = 0;
  for (auto _ : state) active.world.GetEntityManager().TickManager(time += 25000);
  state.SetItemsProcessed(state.iterations() * kWorldEntities);
}
BENCHMARK(BM_EntityManagerUpdateReference);

// 1,000 jobs weighted as the queue weighs them after they waited a while.
std::vector<int32_t> JobWeights() {
  std::vector<int32_t> weights(kJobs);
  SeedRandom(11);
  for (int32_t& weight : weights) weight = TKZDeferredJobQueue::WeightOfAge(1 + RandomIndex(1200));
  return weights;
}

void BM_JobDraw(benchmark::State& state) {
  TEChanceList list;
  for (int32_t weight : JobWeights()) list.Add(0, weight);
  for (auto _ : state) benchmark::DoNotOptimize(list.PickRandom());
}
BENCHMARK(BM_JobDraw);

void BM_LinearCumulativePickReference(benchmark::State& state) {
  const std::vector<int32_t> weights = JobWeights();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t weight : weights) sum += weight;
    const int64_t draw = static_cast<int64_t>(RandomInt()) % sum;
    int32_t picked = -1;
    int64_t start = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
      start += weights[i];
      if (draw < start) {
        picked = static_cast<int32_t>(i);
        break;
      }
    }
    benchmark::DoNotOptimize(picked);
  }
}
BENCHMARK(BM_LinearCumulativePickReference);

}  // namespace
