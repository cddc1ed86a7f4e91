// The sample map's placed objects in the running program: the crates are
// bound to their resource, take their nodes in the node manager's fields,
// stand in the entity octree, keep the scale bytes the map holds and play their multimedia
// except the disabled one; the raised crate stands 0.5 m above the ground;
// the markers have no bounding sphere.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

#include "game/Objects/Objects.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZSimulation.h"
#include "kz/World/KZMap.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleCharacters.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

// Plain values copied from one crate during one tick. No pointer into the world is kept, so the
// test can still check them after the program has shut down.
struct CrateSeen {
  bool bound = false, active = false, placed = false, running = false, items = false;
  int32_t nodes = 0;
  uint8_t scaleByte = 0;
  float scale = 0.0f, height = 0.0f, ground = 0.0f;
};

// Shared between the tick hook, which writes it, and the test, which polls ticks and later reads
// the rest; both take the lock. Keeping the first and the last counted tick lets the test tell a
// value that held from one that drifted while the game ran.
struct ObjectsSeen {
  std::mutex lock;
  int32_t ticks = 0;
  std::map<int32_t, CrateSeen> first, last;
  int32_t markers = 0, markerSpheres = 0;
};

// Gathers the tick into locals and takes the lock just to publish them, so the polling test waits
// as little as possible. A crate that is not found is left out of the tick's map, which the test
// notices by the size of the last map.
void SeeObjects(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<ObjectsSeen*>(context);
  std::map<int32_t, CrateSeen> tick;
  for (int32_t id = sample::kFirstCrateId; id < sample::kFirstCrateId + sample::kCrateCount; ++id) {
    auto* crate = dynamic_cast<TCustomOE*>(world->GetEntityManager().FindEntityById(id));
    if (!crate) continue;
    CrateSeen& one = tick[id];
    one.bound = crate->GetCustomResource() && crate->GetCustomResource()->GetModel();
    one.active = crate->IsActive();
    one.placed = crate->octreeNode != nullptr;
    one.running = crate->multimediaRunning != 0;
    one.items = crate->multimedia.HasItems();
    TKZNodeList nodes;
    world->GetNodeManagerObject().GetEntityNodes(crate, &nodes);
    one.nodes = nodes.GetCount();

    one.scaleByte = crate->scaleByte;
    one.scale = crate->GetScale();
    one.height = crate->GetWorldTransform().position.y;
    // Without terrain data the ground counts as 0, so the height check on the raised crate would
    // then measure from zero.
    const TKZTerrainData* terrain = world->GetTerrainObject().GetData();
    one.ground = terrain ? terrain->GetHeight(crate->GetWorldTransform().position.x,
                                              crate->GetWorldTransform().position.z)
                         : 0.0f;
  }
  int32_t markers = 0, spheres = 0;
  for (int32_t id = sample::kFirstMarkerId; id < sample::kFirstMarkerId + sample::kMarkerCount; ++id) {
    auto* marker = dynamic_cast<TMarkerObjectE*>(world->GetEntityManager().FindEntityById(id));
    if (!marker) continue;
    ++markers;
    TRESphere sphere;
    // A result of zero or more means a sphere was handed out; markers are expected to answer with
    // a negative one.
    if (marker->GetBoundingSphere(&sphere) >= 0) ++spheres;
  }
  std::lock_guard<std::mutex> guard(seen->lock);
  // Ticks in which no crate exists yet are not counted, so first holds the earliest tick with at
  // least one crate.
  if (tick.empty()) return;
  if (seen->ticks == 0) seen->first = tick;
  // The move empties tick, so the copy into first has to come before it.
  seen->last = std::move(tick);
  seen->markers = markers;
  seen->markerSpheres = spheres;
  ++seen->ticks;
}

class ThreadedSampleCrateTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleCrateTest, TheCratesStandTheirGroundForAHundredTicks) {
  ObjectsSeen seen;
  WriteSettings(true);
  WriteSample();
  // Set before the map starts, so that the first tick with crates is seen. The hook holds a bare
  // pointer to seen, which therefore lives outside the display's block and is still there until
  // the hook is cleared.
  SetWorldTickHook(&SeeObjects, &seen);
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    // A failed assertion inside StartSampleMap returns from that helper alone; without this check
    // the test would go on to wait for ticks.
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return seen.ticks > 100;
      }));
      CloseAndShutDown(display);
    }
  }
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_GT(seen.ticks, 100);
  ASSERT_EQ(seen.last.size(), static_cast<size_t>(sample::kCrateCount));
  for (const auto& [id, crate] : seen.last) {
    EXPECT_TRUE(crate.bound) << id << ": bound to the crate with its model";
    EXPECT_TRUE(crate.active) << id;
    EXPECT_TRUE(crate.placed) << id << ": in the entity octree";
    EXPECT_GT(crate.nodes, 4) << id << ": the footprint's nodes";
    // Fails on a changed byte, and also on a crate that was absent from the first counted tick, as
    // at() then throws.
    EXPECT_EQ(crate.scaleByte, seen.first.at(id).scaleByte) << id << ": the map's scale byte stays";
    EXPECT_GE(crate.scale, sample::kCrateScaleMin) << id;
    EXPECT_LE(crate.scale, sample::kCrateScaleMax) << id;
    if (id == sample::kDisabledCrateId) {
      EXPECT_FALSE(crate.running) << "the disabled crate is silent";
      EXPECT_FALSE(crate.items);
    } else {
      EXPECT_TRUE(crate.running) << id;
      EXPECT_TRUE(crate.items) << id;
    }
  }
  const CrateSeen& raised = seen.last.at(sample::kRaisedCrateId);
  EXPECT_NEAR(raised.height, raised.ground + 0.5f, 1e-3f);
  EXPECT_EQ(seen.markers, sample::kMarkerCount);
  EXPECT_EQ(seen.markerSpheres, 0);
}

// The running game's map saved through the core's save command and read
// back by the map reader: every crate keeps its scale byte, the one the map
// gave it and the one the scale setter changed on the simulation thread
// before the save.
struct ScaleBytesSeen {
  std::mutex lock;
  int32_t ticks = 0;
  std::map<int32_t, uint8_t> bytes;
  float setScale = 0.0f;  // set once on the first crate at the first tick
};

// Counts a tick only when every crate was found; a missing one ends the call early. The scale is
// set before the byte is read, so the first crate's recorded byte is already the changed one.
void SeeScaleBytes(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<ScaleBytesSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  for (int32_t id = sample::kFirstCrateId; id < sample::kFirstCrateId + sample::kCrateCount; ++id) {
    auto* crate = dynamic_cast<TCustomOE*>(world->GetEntityManager().FindEntityById(id));
    if (!crate) return;
    if (id == sample::kFirstCrateId && seen->ticks == 0 && seen->setScale > 0.0f) crate->SetScale(seen->setScale);
    seen->bytes[id] = crate->scaleByte;
  }
  ++seen->ticks;
}

TEST_F(ThreadedSampleCrateTest, AMapSavedInTheRunningGameKeepsTheScaleBytes) {
  WriteSettings(true);
  WriteSample();
  std::map<int32_t, uint8_t> saved;
  {
    ScaleBytesSeen seen;
    seen.setScale = 1.1f;
    SetWorldTickHook(&SeeScaleBytes, &seen);
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        // By the fourth counted tick the new scale has been set and has stood through further
        // updates before the save is posted.
        return seen.ticks > 3;
      }));
      TCore* core = display.GetCore();
      TERef command;
      TECreateObject<TKZSaveMapTCD>(command);
      command.As<TKZSaveMapTCD>()->fileName = "C:\\Saved.vmp";
      // Cleared before posting, since a signal left from an earlier save would end the wait below
      // before this one is done.
      core->ResetCompletion(kCompletionMapSaved);
      ASSERT_EQ(core->PostCommand(kCoreCommandSaveMap, command.Get(), kCompletionMapSaved), 0);
      EXPECT_TRUE(FramesUntil(display, [&] { return core->GetCompletionEvent(kCompletionMapSaved).IsSignalled(); }));
      EXPECT_EQ(core->GetCompletionResult(kCompletionMapSaved), 0);
      {
        // The simulation is still ticking and the hook still writing, so the copy needs the lock.
        std::lock_guard<std::mutex> guard(seen.lock);
        saved = seen.bytes;
      }
      CloseAndShutDown(display);
    }
    SetWorldTickHook(nullptr, nullptr);
  }
  // Stays empty when the map failed to start, and the test stops here before at() could throw.
  ASSERT_EQ(saved.size(), static_cast<size_t>(sample::kCrateCount));
  // Scale 1.1 between 0.8 and 1.2.
  EXPECT_EQ(saved.at(sample::kFirstCrateId), 191);
  // Starts at 1 because the first crate no longer has the byte the map gave it.
  for (int32_t i = 1; i < sample::kCrateCount; ++i)
    EXPECT_EQ(saved.at(sample::kFirstCrateId + i), sample::kCrateScaleBytes[i]) << "the map's byte, loaded";
  ExpectEveryModuleDown();
  plat::ReleaseSingleInstance(kSingleInstanceName);

  // The saved file read back as the core's map load reads it.
  TERef loaded;
  bool fileProblem = false;
  // The program is down by now, so the bytes compared below come from the file and not from live
  // crates.
  ASSERT_EQ(LoadMapFile("C:\\Saved.vmp", loaded, &fileProblem), 0);
  auto* map = loaded.As<TKZMap>();
  ASSERT_NE(map, nullptr);
  TKZLayer* base = map->GetLayerManager().GetLayers().FindById(TKZLayer::kBaseLayerId);
  ASSERT_NE(base, nullptr);
  std::map<int32_t, uint8_t> reloaded;
  for (int32_t i = 0; i < base->entities.GetCount(); ++i) {
    auto* crate = dynamic_cast<TCustomOE*>(base->entities.GetItem(i));
    // Entities of other classes give a null cast, and custom objects outside the crates' id range
    // are passed over.
    if (crate && crate->id >= sample::kFirstCrateId && crate->id < sample::kFirstCrateId + sample::kCrateCount)
      reloaded[crate->id] = crate->scaleByte;
  }
  // Comparing whole maps catches a crate missing from the file as well as a byte that differs.
  EXPECT_EQ(reloaded, saved);
}

}  // namespace
#endif
