// The tick road of network play.
//
// Latency: a client command submitted on this thread to its local player,
// until the network thread's tick queue releases the tick that carries it
// (offline: one tick per 8,333 microseconds at most, the loop sleeping 1 ms),
// against a condition-variable hand-off of one item to a worker thread and
// its answer back.
//
// Assembly: 10,000 ticks of two players with 8 commands each, filed into the
// players' frames and assembled into TKZSimulationData, against cloning the
// same TKZSimulationData 10,000 times.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EBaseLibrary.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"

namespace {

class TickCommand : public TKZClientCommand {
  TE_CLASS_INFO(TickCommand, TKZClientCommand, 0x7F1011)

 public:
  TickCommand() { flags = 0x5; }
  void SerializeFields(TEStorageStream* s) override { s->SerializeInt(number, 10); }
  int32_t number = 0;
};

// ---------------------------------------------------------------------------
// Latency from submission to release.

// Tells the waiting thread which numbered command the released ticks carried.
struct ReleaseWatch {
  TKZNetworkControlThread* thread = nullptr;
  std::atomic<int32_t> seen{-1};
  std::atomic<int32_t> released{0};

  static bool Accepts(void*) { return true; }
  static int32_t Submit(void* self, TKZSimulationData* data) {
    auto* watch = static_cast<ReleaseWatch*>(self);
    watch->released.fetch_add(data->runWorldStep, std::memory_order_acq_rel);
    for (int32_t i = 0; i < data->clientData.GetCount(); ++i) {
      auto* client = static_cast<TKZClientSimulationData*>(data->clientData.GetItem(i));
      for (int32_t c = 0; c < client->commands.GetCount(); ++c)
        watch->seen.store(static_cast<TickCommand*>(client->commands.GetItem(c))->number, std::memory_order_release);
    }
    watch->thread->GetTickDoneEvent().Set();  // the core ends the tick at once
    return 0;
  }
};

void BM_SubmitToReleaseTickQueue(benchmark::State& state) {
  StartupBaseLibrary();
  RegisterObjectClass<TickCommand>();
  {
    TKZNetworkControlThread thread;
    ReleaseWatch watch;
    watch.thread = &thread;
    thread.SetTickSink(TKZNetTickSink{&ReleaseWatch::Accepts, &ReleaseWatch::Submit, &watch});
    thread.SetUp(nullptr);
    TERef client;
    client.Adopt(new TKZClient);
    int32_t index = -1;
    void* player;
    {
      TKZNetHeapScope heap(thread);
      player = thread.GetPlayers().BindPlayer(client.As<TKZClient>(), nullptr, index);
    }
    thread.PostCommand(kNetworkCommandMapStarts, nullptr, 0);
    thread.Start(1);
    // Commands queued before the game runs go with the network reset of
    // "Idle": the first tick tells that it runs.
    while (watch.released.load(std::memory_order_acquire) == 0) std::this_thread::yield();
    TickCommand command;
    int32_t number = 0;
    for (auto _ : state) {
      command.number = ++number;
      thread.GetPlayers().SubmitClientCommand(player, &command);
      while (watch.seen.load(std::memory_order_acquire) != number) std::this_thread::yield();
    }
    thread.StopAndWait();  // the loop's end releases what it used
  }
  ShutdownBaseLibrary();
}

void BM_SubmitToReleaseConditionVariable(benchmark::State& state) {
  std::mutex lock;
  std::condition_variable changed;
  int32_t posted = 0;
  int32_t answered = 0;
  bool stop = false;
  std::thread worker([&] {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      changed.wait(guard, [&] { return stop || posted != answered; });
      if (stop) return;
      answered = posted;
      changed.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> guard(lock);
    ++posted;
    changed.notify_all();
    changed.wait(guard, [&] { return answered == posted; });
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    stop = true;
  }
  changed.notify_all();
  worker.join();
}

// ---------------------------------------------------------------------------
// Assembly.

constexpr int32_t kTicks = 10000;
constexpr int32_t kCommands = 8;

// A message of 8 commands, as each player files one per tick.
TERef MakeMessage() {
  TERef held;
  held.Adopt(new TKZNetCommandMessage);
  auto* message = held.As<TKZNetCommandMessage>();
  message->flags = TKZNetCommandMessage::kHasCommands;
  for (int32_t i = 0; i < kCommands; ++i) {
    TERef command;
    command.Adopt(new TickCommand);
    command.As<TickCommand>()->number = i;
    message->commands.Add(command.Get());
  }
  return held;
}

void BM_AssembleTicks(benchmark::State& state) {
  StartupBaseLibrary();
  RegisterObjectClass<TickCommand>();
  {
    TKZNetworkControlThread thread;
    thread.SetUp(nullptr);
    TKZNetHeapScope heap(thread);
    TERef clients[2];
    TKZNetLocalPlayer* players[2];
    for (int32_t p = 0; p < 2; ++p) {
      clients[p].Adopt(new TKZClient);
      int32_t index = -1;
      players[p] = static_cast<TKZNetLocalPlayer*>(thread.GetPlayers().BindPlayer(clients[p].As<TKZClient>(), nullptr, index));
    }
    thread.GetPlayers().AssignClientIds();
    TERef message = MakeMessage();
    auto* m = message.As<TKZNetCommandMessage>();
    TKZNetTickQueue& queue = *thread.GetTickQueue();
    for (auto _ : state) {
      thread.GetPlayers().Reset();
      queue.Reset();
      thread.GetPlayers().SetNextTickNumber(kTicks);
      for (int32_t tick = 0; tick < kTicks; ++tick) {
        m->tickNumber = tick;
        players[0]->ReceiveCommandMessage(m);
        players[1]->ReceiveCommandMessage(m);
        benchmark::DoNotOptimize(queue.AssembleNextTick());
      }
    }
    thread.GetPlayers().Clear();
    thread.EndRun();
  }
  ShutdownBaseLibrary();
  state.SetItemsProcessed(state.iterations() * kTicks);
}

void BM_AssembleTicksCloneReference(benchmark::State& state) {
  StartupBaseLibrary();
  RegisterSimulationDataClasses();
  RegisterObjectClass<TickCommand>();
  {
    TERef held;
    held.Adopt(new TKZSimulationData);
    auto* data = held.As<TKZSimulationData>();
    for (int32_t p = 0; p < 2; ++p) {
      TERef client;
      client.Adopt(new TKZClientSimulationData);
      auto* c = client.As<TKZClientSimulationData>();
      c->clientId = p;
      TERef message = MakeMessage();
      c->commands.AddList(message.As<TKZNetCommandMessage>()->commands);
      data->clientData.Add(c);
    }
    for (auto _ : state) {
      for (int32_t tick = 0; tick < kTicks; ++tick) {
        TERef clone;
        CloneObject(data, clone);
        benchmark::DoNotOptimize(clone.Get());
      }
    }
  }
  ShutdownBaseLibrary();
  state.SetItemsProcessed(state.iterations() * kTicks);
}

BENCHMARK(BM_SubmitToReleaseTickQueue)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SubmitToReleaseConditionVariable)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AssembleTicks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleTicksCloneReference)->Unit(benchmark::kMillisecond);

}  // namespace
