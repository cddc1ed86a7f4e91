// Engine core, once a tick:
//  - the copy of the tick's simulation data (20 client commands) that the core
//    takes when the data is submitted, against writing its archive alone (the
//    lower bound of any copy through the archive);
//  - a command's round trip from the main thread to the simulation thread and
//    back (post the tick command, wait for the tick-done event), against a
//    condition-variable ping-pong between two threads.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetworkThread.h"

namespace {

// A client command with the fields a typical input command carries.
class BenchCommand : public TKZClientCommand {
  TE_CLASS_INFO(BenchCommand, TKZClientCommand, 0x7F0D01)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    stream->SerializeInt(typeId, 10);
    stream->SerializeFloat(x, 11);
    stream->SerializeFloat(z, 12);
    stream->SerializeByte(flags, 13);
  }
  float x = 1.5f;
  float z = -2.25f;
};

void StartUp() {
  static const bool started = [] {
    StartupBaseLibrary();
    RegisterCoreClasses();
    RegisterObjectClass<BenchCommand>();
    return true;
  }();
  (void)started;
}

// One tick's data: two clients, 20 commands between them.
TERef MakeTickData() {
  TERef data;
  auto* d = new TKZSimulationData;
  data.Adopt(d);
  d->tickDuration = 33333;
  d->randomSeed = 1234;
  d->runWorldStep = 1;
  for (int32_t c = 0; c < 2; ++c) {
    TERef client;
    auto* cd = new TKZClientSimulationData;
    client.Adopt(cd);
    cd->clientId = c;
    for (int32_t i = 0; i < 10; ++i) {
      TERef command;
      auto* bc = new BenchCommand;
      command.Adopt(bc);
      bc->typeId = 20 + i;
      cd->commands.Add(bc);
    }
    d->clientData.Add(cd);
  }
  return data;
}

void BM_CloneTickData(benchmark::State& state) {
  StartUp();
  TERef data = MakeTickData();
  for (auto _ : state) {
    TERef copy;
    CloneObject(data.Get(), copy);
    benchmark::DoNotOptimize(copy.Get());
  }
}
BENCHMARK(BM_CloneTickData);

void BM_ArchiveWriteOnly(benchmark::State& state) {
  StartUp();
  TERef data = MakeTickData();
  for (auto _ : state) {
    TEMemoryStream stream;
    WriteObjectToStream(data.Get(), &stream);
    benchmark::DoNotOptimize(stream.GetBuffer());
  }
}
BENCHMARK(BM_ArchiveWriteOnly);

// The core's own round trip: the tick command through the command ring, the
// simulation thread runs it (without a world it only marks the tick done),
// the main thread wakes on the tick-done event.
void BM_CoreCommandRoundTrip(benchmark::State& state) {
  StartUp();
  SetNetworkTickFeedEnabled(false);
  auto* core = new TKZCore;
  TKZCoreSettings settings;
  core->Initialize(settings);
  TEThreadEvent& done = core->GetTickDoneEvent();
  for (auto _ : state) {
    done.Reset();
    TERef command;
    command.Adopt(new TKZProcessSimulationTCD);
    core->PostCommand(kCoreCommandProcessTick, command.Get());
    done.Wait(-1);
  }
  delete core;
  DrainDebugMessages();
}
BENCHMARK(BM_CoreCommandRoundTrip)->UseRealTime();

// The reference: a request and its answer between two threads through one
// mutex and two condition variables.
void BM_ConditionVariablePingPong(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable toWorker;
  std::condition_variable toMain;
  int64_t requested = 0;
  int64_t answered = 0;
  bool stop = false;
  std::thread worker([&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      toWorker.wait(lock, [&] { return stop || requested > answered; });
      if (stop) return;
      answered = requested;
      toMain.notify_one();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> lock(mutex);
    ++requested;
    toWorker.notify_one();
    toMain.wait(lock, [&] { return answered == requested; });
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  toWorker.notify_one();
  worker.join();
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime();

}  // namespace
