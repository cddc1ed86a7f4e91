// The sound thread's cycle with a full pool of 128 looping voices and 64
// dormant sounds waiting for them (the commands of a busy frame executed,
// the low-pass, the dormant retries, the fades), against the thread's
// 66 ms period; and the main thread's share of a 33,333 µs frame spent
// queueing a busy frame of sound commands (48 plays, 32 moves, 16 stops,
// the listener and three volumes).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/Audio/Audio.h"
#include "sound/SoundCommands.h"
#include "sound/SoundThread.h"
#include "testsupport/SoundWave.h"

namespace soundbench {

const std::vector<uint8_t>& Data() {
  static const std::vector<uint8_t> data = soundtest::Wave(22050, 22050);  // one second
  return data;
}
bool Lookup(const void* resource, TSESoundData* out) {
  if (!resource) return false;
  out->data = Data().data();
  out->size = static_cast<int64_t>(Data().size());
  return true;
}
int g_resource = 0;

TSESamplePlayInfo Looping(int32_t index) {
  TSESamplePlayInfo info;
  info.sample = &g_resource;
  info.positional = 1;
  info.position[0] = static_cast<float>(index % 20);
  info.position[1] = 0.0f;
  info.position[2] = static_cast<float>(index / 20);
  info.lowPassStart = 0.0f;
  info.SetLooping(true);
  return info;
}

// What the main thread queues in a busy frame.
void QueueBusyFrame(const std::vector<int32_t>& moving) {
  const float listener[3] = {1.0f, 2.0f, 3.0f}, facing[3] = {0.0f, 0.0f, 1.0f}, up[3] = {0.0f, 1.0f, 0.0f};
  QueueSetListenerInformationCommand(listener, facing, up);
  for (int32_t i = 0; i < 48; ++i) {
    TSESamplePlayInfo info;
    info.sample = &g_resource;
    QueuePlaySampleCommand(info);
  }
  for (size_t i = 0; i < 32 && i < moving.size(); ++i) {
    const float p[3] = {static_cast<float>(i), 0.0f, 1.0f};
    QueueSetSoundPositionCommand(moving[i], p);
  }
  for (int32_t i = 0; i < 16; ++i) QueueStopSoundCommand(100000 + i);
  QueueSetSFXVolume(1.0f);
  QueueSetMusicVolume(1.0f);
  QueueSetSpeechVolume(1.0f);
}

void BM_SoundThreadCycle(benchmark::State& state) {
  TSESoundManager::SetSoundDataLookup(&Lookup);
  plat::audio::NullDriver driver;
  TSEControlThread& thread = TSEControlThread::Instance();
  thread.SetDriver(&driver);
  thread.Initialize();
  thread.RunCycle(0);
  thread.Begin();
  TSEManagerConfigRecord record;
  std::strcpy(record.baseFolder, "/nonexistent/");
  record.config.quality = 3;
  record.config.extraVoices = 0;
  QueueInitManagerCommand(&record);
  thread.RunCycle(0);
  std::vector<int32_t> ids;
  // The pool is full; the 64 more, of a lower priority, wait dormant.
  for (int32_t i = 0; i < 128 + 64; ++i) {
    TSESamplePlayInfo info = Looping(i);
    info.priority = i < 128 ? 0 : -10000;
    ids.push_back(QueuePlaySampleCommand(info));
  }
  thread.RunCycle(0);
  for (auto _ : state) {
    QueueBusyFrame(ids);
    thread.RunCycle(66000);
  }
  state.counters["voices"] = static_cast<double>(thread.GetManager()->ActiveVoices().size());
  state.counters["dormant"] = static_cast<double>(thread.GetManager()->DormantSounds().size());
  state.counters["share_of_66ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.066, benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
  thread.Finish();
  thread.SetDriver(nullptr);
}
BENCHMARK(BM_SoundThreadCycle)->Unit(benchmark::kMicrosecond);

void BM_SoundQueueBusyFrame(benchmark::State& state) {
  TSEControlThread& thread = TSEControlThread::Instance();
  thread.Initialize();
  std::vector<int32_t> ids(32, 5);
  for (auto _ : state) {
    QueueBusyFrame(ids);
    state.PauseTiming();
    thread.RunCycle(0);  // no manager: the commands are dropped
    state.ResumeTiming();
  }
  state.counters["share_of_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.033333, benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoundQueueBusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace soundbench
