// One tick of a player's task manager with 20 guard-like lost tasks of 5
// minions each (idle times, the keep test, the re-sort of slots, the status
// value), against a plain loop over the same 100 slots doing the idle and
// keep work alone. The tick's share of a 33,333 microsecond frame is the
// figure to watch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"

namespace {

struct TaskSetup {
  TCharacterR kind;
  TERef player;
  std::vector<TERef> minions;
};

TaskSetup& TaskBenchSetup() {
  static TaskSetup* setup = [] {
    auto* made_ = new TaskSetup;  // lives for the run
    TaskSetup& made = *made_;
    StartupBaseLibrary();
    RegisterPlayerClasses();
    InstallPlayerTaskCalls();
    made.player.Adopt(new TPlayerE);
    auto* player = made.player.As<TPlayerE>();
    for (int32_t task = 0; task < 20; ++task) {
      TMoveTarget spot;
      SetMoveTargetPosition(TEVector3{static_cast<float>(task), 0.0f, 0.0f}, TKZNode{task, 0, 127}, &spot);
      for (int32_t i = 0; i < 5; ++i) {
        TERef held;
        held.Adopt(new TMinionE);
        auto* minion = held.As<TMinionE>();
        minion->BindResource(&made.kind);
        minion->lifeTracker.Bind(&made.kind.lifeValues);
        minion->lifeTracker.life = 10.0f;
        minion->flags |= TKZEntity::kFlagActive;
        player->taskManager.AssignMinion(spot, TPlayerTaskManager::kKindLost, minion, 1);
        made.minions.push_back(held);
      }
    }
    return made_;
  }();
  return *setup;
}

void BM_TaskManagerTick(benchmark::State& state) {
  TPlayerTaskManager& tasks = TaskBenchSetup().player.As<TPlayerE>()->taskManager;
  for (auto _ : state) {
    for (int32_t i = 0; i < tasks.GetTaskCount(); ++i) static_cast<TLostPT*>(tasks.GetTask(i))->resort = 1;
    tasks.UpdateTasks(33333);
    benchmark::DoNotOptimize(tasks.GetTaskCount());
  }
  state.counters["tasks"] = tasks.GetTaskCount();
}

void BM_PlainSlotLoop(benchmark::State& state) {
  struct Slot {
    TMinionE* minion;
    int64_t idle;
  };
  std::vector<Slot> slots;
  for (TERef& held : TaskBenchSetup().minions) slots.push_back({held.As<TMinionE>(), 0});
  for (auto _ : state) {
    int32_t kept = 0;
    for (Slot& slot : slots) {
      slot.idle = slot.minion->behaviorManager.GetRunning() ? 0 : slot.idle + 33333;
      kept += slot.minion->IsActive() && !slot.minion->IsDead() ? 1 : 0;
    }
    benchmark::DoNotOptimize(kept);
  }
}

}  // namespace

BENCHMARK(BM_TaskManagerTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSlotLoop)->Unit(benchmark::kMicrosecond);
