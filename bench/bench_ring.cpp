// Command ring: pushing and popping 256-byte payloads under the ring's
// critical section, against std::deque of byte vectors under std::mutex (one
// allocation per item). Measured on one thread (64 pushes then 64 pops, as a
// frame's drain sees them) and as producer/consumer across two threads, where
// each side retries while the queue is full or empty.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/System/EThread.h"
#include "kz/Core/KZCommandRing.h"

namespace {

constexpr int32_t kPayload = 256;
constexpr int32_t kBatch = 64;
constexpr int32_t kTransfer = 20000;  // items per producer/consumer iteration

// The engine's command ring: 128 entries over 256 KB.
struct LockedRing {
  TKZCommandRing ring;
  TECriticalSection lock;
  LockedRing() { ring.SetUp(128, 0x40000, 0x40000); }

  bool Push(int32_t command, const uint8_t* bytes) {
    TECriticalSectionGuard guard(lock);
    return Succeeded(ring.Push(command, bytes, kPayload));
  }
  bool Pop(int32_t* command, uint8_t* out) {
    TECriticalSectionGuard guard(lock);
    const uint8_t* data = nullptr;
    int32_t length = 0;
    if (!ring.Front(command, &data, &length)) return false;
    std::memcpy(out, data, static_cast<size_t>(length));
    ring.Pop();
    return true;
  }
};

// The reference: the same bounded queue built from the standard library.
struct LockedDeque {
  std::deque<std::pair<int32_t, std::vector<uint8_t>>> items;
  std::mutex lock;

  bool Push(int32_t command, const uint8_t* bytes) {
    std::lock_guard<std::mutex> guard(lock);
    if (items.size() >= 128) return false;
    items.emplace_back(command, std::vector<uint8_t>(bytes, bytes + kPayload));
    return true;
  }
  bool Pop(int32_t* command, uint8_t* out) {
    std::lock_guard<std::mutex> guard(lock);
    if (items.empty()) return false;
    *command = items.front().first;
    std::memcpy(out, items.front().second.data(), items.front().second.size());
    items.pop_front();
    return true;
  }
};

template <class Queue>
void OneThread(benchmark::State& state) {
  Queue queue;
  uint8_t payload[kPayload];
  uint8_t out[kPayload];
  std::memset(payload, 0x5A, sizeof(payload));
  int32_t command = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kBatch; ++i) queue.Push(i, payload);
    for (int32_t i = 0; i < kBatch; ++i) queue.Pop(&command, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * kPayload);
}

template <class Queue>
void ProducerConsumer(benchmark::State& state) {
  Queue queue;
  for (auto _ : state) {
    std::thread producer([&queue] {
      uint8_t payload[kPayload];
      std::memset(payload, 0x3C, sizeof(payload));
      for (int32_t i = 0; i < kTransfer; ++i)
        while (!queue.Push(i, payload)) std::this_thread::yield();
    });
    uint8_t out[kPayload];
    int32_t command = 0;
    for (int32_t received = 0; received < kTransfer;) {
      if (queue.Pop(&command, out))
        ++received;
      else
        std::this_thread::yield();
    }
    producer.join();
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * kTransfer);
  state.SetBytesProcessed(state.iterations() * kTransfer * kPayload);
}

void BM_RingPushPop(benchmark::State& state) { OneThread<LockedRing>(state); }
void BM_DequePushPop(benchmark::State& state) { OneThread<LockedDeque>(state); }
void BM_RingProducerConsumer(benchmark::State& state) { ProducerConsumer<LockedRing>(state); }
void BM_DequeProducerConsumer(benchmark::State& state) { ProducerConsumer<LockedDeque>(state); }

BENCHMARK(BM_RingPushPop);
BENCHMARK(BM_DequePushPop);
BENCHMARK(BM_RingProducerConsumer)->UseRealTime();
BENCHMARK(BM_DequeProducerConsumer)->UseRealTime();

}  // namespace
