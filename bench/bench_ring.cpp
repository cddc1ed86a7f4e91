// Command ring: 256-byte payloads pushed one by one under the ring's critical
// section and taken either one entry per hold of the lock (as the simulation
// thread pops commands) or all that is queued in one hold (as the main thread
// drains its messages and view messages), against std::deque of byte vectors
// under std::mutex (one allocation per item, one item per hold). Measured on
// one thread (64 pushes, then the pops, as a frame's drain sees them) and as
// producer/consumer across two threads, where each side retries while the
// queue is full or empty.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/System/EThread.h"
#include "kz/Core/KZCommandRing.h"

namespace {

constexpr int32_t kRingPayload = 256;
constexpr int32_t kRingBatch = 64;
constexpr int32_t kTransfer = 20000;  // items per producer/consumer iteration

// The engine's command ring: 128 entries over 256 KB.
struct LockedRing {
  TKZCommandRing ring;
  TECriticalSection lock;
  LockedRing() { ring.SetUp(128, 0x40000, 0x40000); }

  bool Push(int32_t command, const uint8_t* bytes) {
    TECriticalSectionGuard guard(lock);
    return Succeeded(ring.Push(command, bytes, kRingPayload));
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

// The same ring drained whole under one hold of the lock.
struct DrainedRing : LockedRing {
  TKZCommandRingEntry taken[128];
  uint8_t buffer[128 * kRingPayload];

  // Number of entries taken. Their payloads are copied out of the ring (as
  // the deque's Pop copies its item out) and handed on where they lie.
  int32_t Drain(int32_t* command, uint8_t*) {
    int32_t count;
    {
      TECriticalSectionGuard guard(lock);
      count = ring.PopBatch(taken, 128, buffer, sizeof(buffer));
    }
    for (int32_t i = 0; i < count; ++i) {
      *command = taken[i].command;
      benchmark::DoNotOptimize(buffer + taken[i].offset);
    }
    return count;
  }
};

// The reference: the same bounded queue built from the standard library.
struct LockedDeque {
  std::deque<std::pair<int32_t, std::vector<uint8_t>>> items;
  std::mutex lock;

  bool Push(int32_t command, const uint8_t* bytes) {
    std::lock_guard<std::mutex> guard(lock);
    if (items.size() >= 128) return false;
    items.emplace_back(command, std::vector<uint8_t>(bytes, bytes + kRingPayload));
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

// Takes what is queued: one item, or (DrainedRing) all of it.
template <class Queue>
int32_t Take(Queue& queue, int32_t* command, uint8_t* out) {
  if constexpr (std::is_same_v<Queue, DrainedRing>)
    return queue.Drain(command, out);
  else
    return queue.Pop(command, out) ? 1 : 0;
}

template <class Queue>
void OneThreadTake(benchmark::State& state) {
  Queue queue;
  uint8_t payload[kRingPayload];
  uint8_t out[kRingPayload];
  std::memset(payload, 0x5A, sizeof(payload));
  int32_t command = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kRingBatch; ++i) queue.Push(i, payload);
    while (Take(queue, &command, out) != 0) {
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * kRingBatch);
  state.SetBytesProcessed(state.iterations() * kRingBatch * kRingPayload);
}

template <class Queue>
void ProducerConsumer(benchmark::State& state) {
  Queue queue;
  for (auto _ : state) {
    std::thread producer([&queue] {
      uint8_t payload[kRingPayload];
      std::memset(payload, 0x3C, sizeof(payload));
      for (int32_t i = 0; i < kTransfer; ++i)
        while (!queue.Push(i, payload)) std::this_thread::yield();
    });
    uint8_t out[kRingPayload];
    int32_t command = 0;
    for (int32_t received = 0; received < kTransfer;) {
      const int32_t taken = Take(queue, &command, out);
      received += taken;
      if (taken == 0) std::this_thread::yield();
    }
    producer.join();
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * kTransfer);
  state.SetBytesProcessed(state.iterations() * kTransfer * kRingPayload);
}

void BM_RingPushPop(benchmark::State& state) { OneThreadTake<LockedRing>(state); }
void BM_RingPushDrain(benchmark::State& state) { OneThreadTake<DrainedRing>(state); }
void BM_DequePushPop(benchmark::State& state) { OneThreadTake<LockedDeque>(state); }
void BM_RingProducerConsumer(benchmark::State& state) { ProducerConsumer<LockedRing>(state); }
void BM_RingProducerDrainingConsumer(benchmark::State& state) { ProducerConsumer<DrainedRing>(state); }
void BM_DequeProducerConsumer(benchmark::State& state) { ProducerConsumer<LockedDeque>(state); }

BENCHMARK(BM_RingPushPop);
BENCHMARK(BM_RingPushDrain);
BENCHMARK(BM_DequePushPop);
BENCHMARK(BM_RingProducerConsumer)->UseRealTime();
BENCHMARK(BM_RingProducerDrainingConsumer)->UseRealTime();
BENCHMARK(BM_DequeProducerConsumer)->UseRealTime();

}  // namespace
