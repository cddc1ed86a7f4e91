// One lock-step step of two stations in one process over the in-memory kit,
// each filing a 60-byte message for the step it sends and executing the step,
// against a reference that moves the same bytes through a std::deque under a
// mutex. A lock-step step hands every station's message to every station,
// the sender included (each executes the commands of all), so the reference
// queues each message for both stations and each station takes two.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "kz/Network/DDL/KZNetZDDLDeclarations.h"
#include "kz/Network/KZNetCommandSync.h"
#include "platform/Network/NetworkKit.h"
#include "platform/Network/NetworkKitMemory.h"
#include "platform/Network/NetworkKitObjects.h"

namespace {

struct BenchClock {
  int64_t now = 1000000;
  static int64_t Read(void* context) { return static_cast<BenchClock*>(context)->now; }
};

void BM_NetMemoryKitStep(benchmark::State& state) {
  KZNetInstallProductHook();
  { plat::NetProductFacade facade; }
  BenchClock clock;
  plat::NetMemoryKit kit(&BenchClock::Read, &clock);
  plat::SetNetKit(&kit);
  plat::NetKitInstance* instances[2] = {plat::CreateNetKitInstance(), plat::CreateNetKitInstance()};
  kit.CreateSession(instances[0], "Bench");
  kit.JoinSession(instances[1], kit.GetSessionUrl(instances[0]));
  plat::NetSyncSim* sims[2] = {kit.CreateSimulation(instances[0], 1), nullptr};
  sims[1] = kit.JoinSimulation(instances[1], 1, 0);
  TKZNetCommandSync* own[2] = {};
  TKZNetCommandSync* peer[2] = {};  // each station's copy of the other's
  for (int32_t i = 0; i < 2; ++i) {
    kit.InitializeSimulation(sims[i], nullptr, 2, i + 1, 10000);
    for (int32_t station = 1; station <= 2; ++station) {
      const uint32_t handle = kit.CreateSimulationLink(sims[i], station, "TKZNetCommandSync");
      auto* sync = dynamic_cast<TKZNetCommandSync*>(
          static_cast<IKZNetCommandSync*>(kit.GetLinkedObject(sims[i], handle, 0)));
      (station == i + 1 ? own : peer)[i] = sync;
    }
    kit.StartSimulation(sims[i], kit.GetSessionTimeMs(instances[i]));
  }
  if (!own[0] || !own[1] || !peer[0] || !peer[1]) {
    state.SkipWithError("no command syncs");
    return;
  }
  const std::vector<uint8_t> message(60, 0x5A);
  int64_t executed = 0;
  size_t moved = 0;
  for (auto _ : state) {
    clock.now += 33334;
    for (int32_t i = 0; i < 2; ++i) {
      own[i]->GetCommands().File(kit.GetNextStepToSend(sims[i]), message.data(), message.size());
      if (kit.StepSimulation(sims[i], 0) == plat::kSyncSimStepped) ++executed;
      // The station takes the step's messages, its own and the other's, as
      // the game's tick assembly does each step (the reference pops its lane).
      for (TKZNetCommandSync* sync : {own[i], peer[i]}) {
        TKZNetMessageQueue& received = sync->GetCommands().ReceiveQueue();
        while (!received.empty()) {
          moved += received.Size(0);
          received.pop_front();
        }
      }
    }
  }
  state.counters["executed"] = static_cast<double>(executed);
  state.counters["received"] = benchmark::Counter(static_cast<double>(moved), benchmark::Counter::kAvgIterations);
  for (plat::NetKitInstance* instance : instances) plat::DeleteNetKitInstance(instance);
  plat::SetNetKit(nullptr);
}
BENCHMARK(BM_NetMemoryKitStep);

void BM_NetStepReferenceDeque(benchmark::State& state) {
  std::mutex mutex;
  std::deque<std::vector<uint8_t>> lanes[2];
  const std::vector<uint8_t> message(60, 0x5A);
  size_t moved = 0;
  for (auto _ : state) {
    // Each station sends: its message for itself and for the other.
    for (int32_t i = 0; i < 2; ++i) {
      std::lock_guard<std::mutex> lock(mutex);
      lanes[i].push_back(message);
      lanes[1 - i].push_back(message);
    }
    // Each station takes the step's two messages.
    for (int32_t i = 0; i < 2; ++i) {
      std::lock_guard<std::mutex> lock(mutex);
      for (int32_t k = 0; k < 2; ++k) {
        moved += lanes[i].front().size();
        lanes[i].pop_front();
      }
    }
  }
  state.counters["received"] = benchmark::Counter(static_cast<double>(moved), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NetStepReferenceDeque);

}  // namespace
