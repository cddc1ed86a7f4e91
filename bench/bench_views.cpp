// The view hand-off:
// - the entity command ring: 100,000 commands of 16-64 bytes posted and
//   drained through the shared view manager (one thread, and a producer with
//   a consumer swapping rings), against std::deque of byte vectors under
//   std::mutex;
// - publishing and applying 5,000 changed views (snapshot, apply vector,
//   image update) against copying the same snapshot bytes;
// - the region update with 5,000 moving entities and 1,000 tree regions,
//   against testing every entity's sphere against every region.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Entity/KZRegion.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/World/KZScene.h"

namespace {

constexpr int32_t kViewsCommands = 100000;

// Lengths run from 16 to 64 and repeat every 49 commands: i = 4 gives 16 + 48 = 64, i = 5 gives 16
// + 60 % 49 = 27. The callers' blocks are 64 bytes, so raising the maximum means enlarging those
// as well.
int32_t BlockLength(int32_t i) { return 16 + (i * 12) % 49; }

// --- Command ring ---------------------------------------------------------------------

void BM_EntityRingPostDrain(benchmark::State& state) {
  TKZSharedViewManager shared;
  uint8_t block[64] = {};
  int64_t sum = 0;
  for (auto _ : state) {
    // Has no increment of its own: the inner loop advances i for each accepted command and stops
    // at the first refusal, so after the drain the refused command is posted again.
    for (int32_t i = 0; i < kViewsCommands;) {
      int32_t posted = 0;
      while (i < kViewsCommands && shared.PostEntityCommand(i, 8209, block, BlockLength(i)) == 0) ++i, ++posted;
      shared.SwapRings();
      TECriticalSectionGuard guard(shared.GetRingLock());
      TKZCommandRing& ring = shared.GetReadRing();
      int32_t command, length;
      const uint8_t* data;
      // Front leaves the command in the ring and Pop removes it, so the length is read before the
      // Pop.
      while (ring.Front(&command, &data, &length)) {
        sum += length;
        ring.Pop();
      }
      benchmark::DoNotOptimize(posted);
    }
  }
  benchmark::DoNotOptimize(sum);
}

struct MutexQueue {
  std::mutex lock;
  std::deque<std::pair<int32_t, std::vector<uint8_t>>> items;
};

void BM_DequePostDrain(benchmark::State& state) {
  MutexQueue queue;
  uint8_t block[64] = {};
  int64_t sum = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kViewsCommands; ++i) {
      // Taken once per command, as a real producer would, and released at the end of each pass;
      // the drain below can therefore take the same non-recursive mutex, once for the whole batch.
      std::lock_guard<std::mutex> guard(queue.lock);
      queue.items.emplace_back(i, std::vector<uint8_t>(block, block + BlockLength(i)));
    }
    std::lock_guard<std::mutex> guard(queue.lock);
    while (!queue.items.empty()) {
      sum += static_cast<int64_t>(queue.items.front().second.size());
      queue.items.pop_front();
    }
  }
  benchmark::DoNotOptimize(sum);
}

void BM_EntityRingProducerConsumer(benchmark::State& state) {
  TKZSharedViewManager shared;
  uint8_t block[64] = {};
  for (auto _ : state) {
    std::atomic<int32_t> received{0};
    std::atomic<bool> stop{false};
    std::thread consumer([&] {
      while (!stop.load(std::memory_order_acquire) || received.load() < kViewsCommands) {
        TECriticalSectionGuard guard(shared.GetRingLock());
        // Swap and drain run under one hold of the ring lock. A negative Pop result means the read
        // ring is empty and ends the drain.
        shared.SwapRings();
        TKZCommandRing& ring = shared.GetReadRing();
        int32_t count = 0;
        while (ring.Pop() >= 0) ++count;
        received.fetch_add(count);
        if (count == 0 && stop.load()) break;
      }
    });
    // The index advances only when the post returns 0, so on a full ring the producer spins on the
    // same command until the consumer swaps.
    for (int32_t i = 0; i < kViewsCommands;)
      if (shared.PostEntityCommand(i, 8209, block, BlockLength(i)) == 0) ++i;
    // Set only after the last command was accepted, so the consumer cannot leave its loop while
    // the producer is still posting.
    stop.store(true, std::memory_order_release);
    consumer.join();
    benchmark::DoNotOptimize(received.load());
  }
}

void ViewsBM_DequeProducerConsumer(benchmark::State& state) {
  uint8_t block[64] = {};
  for (auto _ : state) {
    MutexQueue queue;
    std::atomic<int32_t> received{0};
    std::thread consumer([&] {
      // No stop flag is needed here: every queued item is popped once and counted once, so the
      // count reaches exactly 100,000. On an empty queue the consumer keeps retaking the lock.
      while (received.load() < kViewsCommands) {
        std::lock_guard<std::mutex> guard(queue.lock);
        while (!queue.items.empty()) {
          queue.items.pop_front();
          received.fetch_add(1);
        }
      }
    });
    for (int32_t i = 0; i < kViewsCommands; ++i) {
      std::lock_guard<std::mutex> guard(queue.lock);
      queue.items.emplace_back(i, std::vector<uint8_t>(block, block + BlockLength(i)));
    }
    consumer.join();
  }
}

// --- Publishing and applying views ---------------------------------------------------

class ViewsBenchEntity : public TKZLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresenceView; }
};

constexpr int32_t kViews = 5000;

void BM_PublishAndApplyViews(benchmark::State& state) {
  RegisterEntityModuleClasses();
  TKZScene scene;
  TKZSharedViewManager shared;
  TKZSimulationViewManager simulation(&shared);
  TKZApplicationViewManager application(&shared);
  scene.ownerId = 1;
  application.AddPlayerView(&scene, true);
  scene.GetImageManager().InitOctree({0, 0, 0}, {512, 256, 512});
  scene.GetImageManager().Activate(&scene);
  std::vector<TERef> entities;
  {
    TKZEntityManager manager;
    manager.SetViewManager(&simulation);
    manager.Open(nullptr);
    for (int32_t i = 0; i < kViews; ++i) {
      auto* entity = new ViewsBenchEntity;
      entities.emplace_back(entity);
      // The TERef in the vector has its own reference, so this gives up only the one from new. The
      // vector is declared outside the inner block and keeps the entities alive past the manager.
      entity->Release();
      manager.GetRoot().AddEntity(entity);
    }
    // The first round, in which all 5,000 views are new, runs untimed; the loop then measures
    // changes to views that were already handed over once.
    simulation.UpdatePlayerViews();
    simulation.PublishViews();
    application.HandOff();
    for (auto _ : state) {
      for (TERef& ref : entities) {
        auto* entity = static_cast<TKZLocalEntity*>(ref.Get());
        // Flipping the lowest bit makes every view differ from its last published state in each
        // iteration; assigning a constant would leave nothing changed from the second iteration
        // on.
        entity->visibility ^= 1;
        simulation.QueueViewUpdate(entity->view.As<TKZView>());
      }
      {
        // Update and publish share one hold of the lock, which the inner block releases before the
        // hand-off.
        TECriticalSectionGuard guard(simulation.GetLock());
        simulation.UpdatePlayerViews();
        simulation.PublishViews();
      }
      application.HandOff();
    }
    // Teardown runs in this order: the manager closes while the view managers and the scene still
    // exist, then the player views go, and the image manager is deactivated last.
    manager.Close();
  }
  application.RemovePlayerViews();
  scene.GetImageManager().Deactivate();
}

// The reference: the same snapshot bytes copied out and back in.
void BM_CopySnapshots(benchmark::State& state) {
  // With 8-byte pointers this takes 8 + 8 + 7 = 23 bytes, padded to 24, so each memcpy moves
  // 120,000 bytes. It must stay trivially copyable for memcpy to be valid.
  struct Snapshot {
    void* resource;
    int32_t entityId, layerId;
    uint8_t mask, dirty, state, visibilityA, visibilityB, display1, display2;
  };
  std::vector<Snapshot> source(kViews), published(kViews), applied(kViews);
  for (auto _ : state) {
    for (Snapshot& s : source) s.visibilityA ^= 1;
    std::memcpy(published.data(), source.data(), sizeof(Snapshot) * kViews);
    std::memcpy(applied.data(), published.data(), sizeof(Snapshot) * kViews);
    benchmark::DoNotOptimize(applied.data());
  }
}

// --- Region update ---------------------------------------------------------------------

constexpr int32_t kMovers = 5000;
constexpr int32_t kRegions = 1000;

// The fixed seed makes runs repeatable. Both region benchmarks draw x, z and radius per region,
// then x and z per mover, so they get the same layout; changing the order of draws in one breaks
// the comparison.
struct Scatter {
  uint32_t state = 12345;
  float Next(float range) {
    state = state * 1103515245u + 12345u;
    // The low 8 bits are dropped because they repeat with short periods in this kind of generator.
    // The result lies in [0, range): the first state is 3554416254, shifted 13884438, remainder
    // 84438, so Next(512) gives about 432.3.
    return static_cast<float>((state >> 8) % 100000) / 100000.0f * range;
  }
};

class CountingRegion : public TKZESphereRegion {
 public:
  void OnEnter(TKZEntity*) override { ++events; }
  void OnLeave(TKZEntity*) override { ++events; }
  int64_t events = 0;
};

void BM_UpdateRegions(benchmark::State& state) {
  TKZEntityManager manager;
  manager.ConfigureEntityOctree({0, 0, 0}, {512, 256, 512});
  manager.Open(nullptr);
  Scatter scatter;
  std::vector<TERef> held;
  for (int32_t i = 0; i < kRegions; ++i) {
    auto* region = new CountingRegion;
    held.emplace_back(region);
    region->Release();
    const TEVector3 centre = {scatter.Next(512), 0, scatter.Next(512)};
    region->SetSphere(&centre, 2.0f + scatter.Next(6));
    manager.GetRegionManager().AddRegion(region);
  }
  std::vector<TKZLocalEntity*> movers;
  for (int32_t i = 0; i < kMovers; ++i) {
    auto* entity = new TKZLocalEntity;
    held.emplace_back(entity);
    entity->Release();
    // Flag, position and sphere are all set before AddEntity, so the entity joins the manager
    // already in its starting place.
    entity->flags |= TKZEntity::kFlagRegionTreeTested;
    entity->worldTransform.position = {scatter.Next(512), 0, scatter.Next(512)};
    entity->boundingSphere = {entity->worldTransform.position, 1.0f};
    manager.GetRoot().AddEntity(entity);
    movers.push_back(entity);
  }
  int64_t time = 0;
  for (auto _ : state) {
    for (TKZLocalEntity* entity : movers) {
      TEVector3 c = entity->boundingSphere.centre;
      // Moves one unit and wraps to 1 past 511: 510.5 becomes 1, while 510 becomes 511 and wraps a
      // step later. From the first step on, a sphere of radius 1 stays within 0 to 512.
      c.x = c.x + 1.0f > 511.0f ? 1.0f : c.x + 1.0f;
      entity->SetBoundingSphere({c, 1.0f});
    }
    manager.TickManager(++time);
  }
  manager.Close();
}

void BM_AllPairsSphereTests(benchmark::State& state) {
  Scatter scatter;
  std::vector<TRESphere> regions(kRegions), movers(kMovers);
  for (TRESphere& r : regions) r = {{scatter.Next(512), 0, scatter.Next(512)}, 2.0f + scatter.Next(6)};
  for (TRESphere& m : movers) m = {{scatter.Next(512), 0, scatter.Next(512)}, 1.0f};
  // One byte per pair, 5,000,000 in all, with a row of 1,000 regions for each mover. It starts at
  // zero, so overlaps in the first iteration count as entries.
  std::vector<uint8_t> inside(static_cast<size_t>(kRegions) * kMovers);
  int64_t events = 0;
  for (auto _ : state) {
    for (size_t e = 0; e < movers.size(); ++e) {
      TRESphere& m = movers[e];
      m.centre.x = m.centre.x + 1.0f > 511.0f ? 1.0f : m.centre.x + 1.0f;
      for (size_t r = 0; r < regions.size(); ++r) {
        // Height is left out because all centres have y = 0. Comparing squares avoids a root, and
        // touching counts as inside: radii 1 and 2 at distance 3 give 9 >= 9.
        const float dx = m.centre.x - regions[r].centre.x, dz = m.centre.z - regions[r].centre.z;
        const float sum = m.radius + regions[r].radius;
        const uint8_t now = sum * sum >= dx * dx + dz * dz;
        uint8_t& was = inside[e * regions.size() + r];
        // Adds 1 for an entry and 1 for a leave alike, as the counting regions do.
        events += now != was;
        was = now;
      }
    }
  }
  benchmark::DoNotOptimize(events);
}

}  // namespace

BENCHMARK(BM_EntityRingPostDrain);
BENCHMARK(BM_DequePostDrain);
// Wall time is used because the work is split over two threads, and the default CPU time covers
// only the main one.
BENCHMARK(BM_EntityRingProducerConsumer)->UseRealTime();
BENCHMARK(ViewsBM_DequeProducerConsumer)->UseRealTime();
BENCHMARK(BM_PublishAndApplyViews);
BENCHMARK(BM_CopySnapshots);
BENCHMARK(BM_UpdateRegions);
BENCHMARK(BM_AllPairsSphereTests);
