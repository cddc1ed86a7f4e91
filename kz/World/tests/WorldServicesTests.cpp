// What the world keeps beside its tick: the layer-state table, the user-data
// manager's world, the resource-script queues raising a trigger's scripts,
// the statistics collector rolled by the world step, the float mixer and
// the game object.
#include <gtest/gtest.h>

#include <vector>

#include "base/Memory/EHeap.h"
#include "base/System/EBaseLibrary.h"

#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZResourceManager.h"
#include "kz/Core/KZSimulation.h"
#include "kz/World/KZResourceScript.h"
#include "kz/World/KZStatistics.h"
#include "kz/World/KZWorldClock.h"
#include "kz/World/KZWorldTickHook.h"
#include "kz/World/tests/WorldTestDoubles.h"

using namespace worldtest;

namespace {

// The statistics collector is reached through free functions, not through the fixture's world, so
// one created by a test would outlive it. TearDown therefore releases it after every test,
// including those that never create one, and does so before the base fixture is torn down.
class WorldServicesTest : public WorldFixture {
 protected:
  void TearDown() override {
    ReleaseStatisticCollector();
    WorldFixture::TearDown();
  }
  // Runs one world step directly on the test's thread with a fresh, default-filled data object.
  // The ASSERT here leaves only this helper: a failed step marks the test as failed, but the
  // caller runs on.
  void Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    ASSERT_EQ(0, world.RunWorldTick(data.As<TKZSimulationData>()));
  }
};

// A resource manager holding the system pack it is given.
class SystemPackManager : public TKZResourceManager {
 public:
  TKZResourcePack* GetSystemPack() const override { return pack; }
  // Not owned: whoever sets it must hold a reference. Null stands for a manager that has no system
  // pack.
  TKZResourcePack* pack = nullptr;
};

}  // namespace

TEST_F(WorldServicesTest, TheGameObjectIsTheResourceManagersSystemPack) {
  EXPECT_EQ(world.GetGameObject(), nullptr) << "no resource manager";
  SystemPackManager resources;
  Attach(false, nullptr, &resources);
  EXPECT_EQ(world.GetGameObject(), nullptr) << "a manager without a system pack";
  TERef pack;
  pack.Adopt(new TKZResourcePack);
  // Set after Attach and without attaching again, so the next check shows that the world asks the
  // manager on each call instead of keeping the earlier null.
  resources.pack = pack.As<TKZResourcePack>();
  EXPECT_EQ(world.GetGameObject(), pack.Get());
}

TEST_F(WorldServicesTest, LayerStatesKeepALayersDefaultUntilSet) {
  TKZLayerStateManager& states = world.GetLayerStateManager();
  EXPECT_EQ(states.GetWorld(), nullptr);
  Start();
  EXPECT_EQ(states.GetWorld(), &world) << "given with the progression events";
  EXPECT_TRUE(states.IsOpen());
  EXPECT_EQ(world.GetUserDataManager().GetWorld(), &world);

  EXPECT_EQ(states.ResolveLayerState("LAYER_A", 3), 3) << "never set";
  EXPECT_EQ(states.GetLayerState("LAYER_A"), -1);
  states.SetLayerState("LAYER_A", 2);
  EXPECT_EQ(states.ResolveLayerState("LAYER_A", 3), 2);
  EXPECT_EQ(states.GetLayerState("LAYER_A"), 2);
  states.SetLayerState("LAYER_A", -1);
  EXPECT_EQ(states.ResolveLayerState("LAYER_A", 3), 3) << "-1 is as never set";
  states.SetLayerState("LAYER_B", 0);
  // 0 is a state of its own and wins over the default of 3; only -1 falls back to the default.
  EXPECT_EQ(states.ResolveLayerState("LAYER_B", 3), 0);

  // Going away takes two steps: deactivation closes the table but keeps its values, and taking the
  // map from its world then empties the table and clears its world pointer.
  ASSERT_EQ(0, map.Deactivate());
  EXPECT_FALSE(states.IsOpen());
  EXPECT_EQ(world.GetUserDataManager().GetWorld(), nullptr);
  EXPECT_EQ(states.GetLayerState("LAYER_B"), 0) << "kept while the map's events are attached";
  map.SetMapWorld(nullptr);
  EXPECT_EQ(states.GetWorld(), nullptr);
  EXPECT_EQ(states.GetStates()->GetCount(), 0) << "emptied with the progression events";
}

TEST_F(WorldServicesTest, QueuesRaiseEveryLinkedScriptOfATriggerInOrder) {
  Start();
  TKZResourceScriptList scripts;
  TKZResourceScriptTrigger trigger;
  // The ids are deliberately out of numeric order, so the result can tell link order (s2, s1) from
  // id order (s1, s2).
  for (int32_t id : {2, 1, 3}) {
    auto* script = new TKZResourceScript;
    script->scriptId = id;
    script->data.name = (std::string("s") + std::to_string(id)).c_str();
    // 11 is the length of the chunk text without its terminating zero.
    if (id != 3) script->data.SetChunk("return true", 11);  // 3 holds nothing to run
    scripts.Add(script);
    // Gives up the reference that came with new; from here the list's own reference keeps the
    // script alive. The links below are handled the same way.
    script->Release();
    auto* link = new TKZResourceScriptLink;
    link->scriptId = id;
    trigger.links.Add(link);
    link->Release();
  }
  // No script in the list has id 9, so Bind finds nothing for this link, and raising it must add
  // nothing to the queue.
  auto* unresolved = new TKZResourceScriptLink;
  unresolved->scriptId = 9;
  trigger.links.Add(unresolved);
  unresolved->Release();
  trigger.Bind(&scripts);
  TERef entity = LoggingEntity::Make("E");
  // Drops what starting the world and making the entity may have logged, so that only the queue's
  // work is compared.
  Log().clear();
  world.GetPostActivationQueue().SetDefer(true);
  world.GetPostActivationQueue().RaiseAll(AsLogging(entity), trigger.links);
  // Of four links two are queued: script 3 has no chunk and link 9 has no script. While deferring,
  // nothing runs until Drain.
  EXPECT_EQ(world.GetPostActivationQueue().GetCount(), 2);
  EXPECT_TRUE(Runs().empty());
  world.GetPostActivationQueue().Drain();
  world.GetPostActivationQueue().SetDefer(false);
  const std::vector<std::string> expected = {"run:OnActivate/OnDeactivate Resource script:s2",
                                             "run:OnActivate/OnDeactivate Resource script:s1"};
  EXPECT_EQ(Runs(), expected);
}

TEST_F(WorldServicesTest, TheWorldStepRollsTheStatistics) {
  Start();
  Tick();  // no collector: nothing to roll
  CreateStatisticCollector();
  TKZStatisticCollector* statistics = GetStatisticCollector();
  ASSERT_NE(statistics, nullptr);
  TKZStatisticCounters& counters = GetStatisticCounters();
  EXPECT_EQ(counters.multimediaStarts.load(), 0u) << "the collector starts the counters from 0";

  // A copy of the current hooks with a single entry replaced, so the others keep working; the
  // saved copy is put back as soon as both commands are posted.
  TKZWorldClockHooks hooks = GetWorldClockHooks();
  const TKZWorldClockHooks saved = hooks;
  // Accepts command 1 with 0 and refuses all others with -1; the snapshot's count of 1 below
  // depends on this split.
  hooks.postEntityCommand = [](TKZEntity*, int32_t command, const void*, int32_t) { return command == 1 ? 0 : -1; };
  SetWorldClockHooks(&hooks);
  PostEntityCommand(nullptr, 1, nullptr, 0);
  PostEntityCommand(nullptr, 2, nullptr, 0);  // refused: not counted
  SetWorldClockHooks(&saved);
  statistics->tickCounters[0] = 5;
  statistics->tickCounters[3] = 7;
  counters.multimediaStarts = 3;
  counters.multimediaValue = 11;
  counters.multimediaEntities[1] = 2;
  // The step moves the running counts into the snapshot and starts them again from 0, so a
  // snapshot holds one tick's counts and not a sum.
  Tick();
  EXPECT_EQ(statistics->snapshot.tickCounters[0], 5u);
  EXPECT_EQ(statistics->snapshot.tickCounters[3], 7u);
  EXPECT_EQ(statistics->snapshot.multimediaStarts, 3u);
  EXPECT_EQ(statistics->snapshot.multimediaValue, 11u);
  EXPECT_EQ(statistics->snapshot.entityCommandsPosted, 1u);
  EXPECT_EQ(statistics->snapshot.multimediaEntities[1], 2u);
  EXPECT_EQ(statistics->tickCounters[0], 0u);
  EXPECT_EQ(counters.multimediaStarts.load(), 0u);
  EXPECT_EQ(counters.multimediaValue.load(), 11u) << "never reset here";

  Tick();  // a tick without multimedia starts
  EXPECT_EQ(statistics->snapshot.multimediaStarts, 0u);
  EXPECT_EQ(statistics->snapshot.tickCounters[0], 0u);

  // No tick runs between these two lines and the deactivation, so the zeros checked below can't
  // come from a roll.
  statistics->tickCounters[1] = 4;
  counters.entityCommandsPosted = 6;
  ASSERT_EQ(0, map.Deactivate());
  EXPECT_EQ(statistics->tickCounters[1], 0u) << "the world's deactivation resets them";
  EXPECT_EQ(counters.entityCommandsPosted.load(), 0u);
  // Neither the steps nor the deactivation clear this value, and the counters are shared, so the
  // 11 is removed by hand before other tests run.
  counters.multimediaValue = 0;
}

TEST(FloatMixer, AveragesItsSources) {
  TKZFloatMixer mixer;
  // An empty mixer gives the neutral 1.0 and doesn't divide by a count of 0.
  EXPECT_EQ(mixer.GetMixedValue(), 1.0f);
  TKZFloatSource half{0.5f, nullptr}, whole{1.0f, nullptr};
  mixer.AddFloatSource(&half);
  mixer.AddFloatSource(&whole);
  EXPECT_EQ(half.mixer, &mixer);
  EXPECT_EQ(mixer.GetMixedValue(), 0.75f);
  mixer.RemoveFloatSource(&whole);
  EXPECT_EQ(mixer.GetMixedValue(), 0.5f);
  mixer.AddFloatSource(&whole);
  mixer.AddFloatSource(&whole);
  EXPECT_EQ(mixer.GetCount(), 3) << "a source added twice counts twice";
  // (0.5 + 1 + 1) / 3. The earlier averages are exact in binary; this one isn't, hence the
  // tolerant comparison.
  EXPECT_FLOAT_EQ(mixer.GetMixedValue(), 2.5f / 3.0f);
  // One call takes out both entries of the source, so the count falls from 3 to 1.
  mixer.RemoveFloatSource(&whole);
  EXPECT_EQ(mixer.GetCount(), 1) << "and is removed twice";
  mixer.RemoveFloatSource(&half);
  EXPECT_EQ(mixer.GetMixedValue(), 1.0f);
  mixer.AddFloatSource(&half);  // freed with the mixer
}

TEST(FloatMixer, AThreadHeapWithoutRoomAddsNothing) {
  // A heap on which every allocation fails and every free does nothing, standing in for exhausted
  // memory.
  struct NoRoom : TEHeap {
    void* Alloc(size_t) override { return nullptr; }
    void Free(void*) override {}
    void* Realloc(void*, size_t) override { return nullptr; }
    void* AllocAligned(size_t, size_t) override { return nullptr; }
    void* ReallocAligned(void*, size_t, size_t) override { return nullptr; }
    void FreeAligned(void*) override {}
  } noRoom;
  StartupBaseLibrary();  // thread heaps
  TEHeap* previous = GetThreadHeap();
  SetThreadHeap(&noRoom);
  {
    // The inner scope destroys the mixer while the failing heap is still set, so it begins and
    // ends on the same heap.
    TKZFloatMixer mixer;
    TKZFloatSource half{0.5f, nullptr};
    EXPECT_FALSE(mixer.AddFloatSource(&half));
    // A failed add must leave no trace: the source isn't tied to the mixer, and the average stays
    // that of an empty one.
    EXPECT_EQ(half.mixer, nullptr);
    EXPECT_EQ(mixer.GetCount(), 0);
    EXPECT_EQ(mixer.GetMixedValue(), 1.0f);
  }
  // noRoom lives on this function's stack, so the thread must have its former heap back before the
  // library shuts down and the function returns.
  SetThreadHeap(previous);
  ShutdownBaseLibrary();
}

namespace {

struct ObservedCommand {
  int32_t command, size;
};

// The observer sees every command asked to be posted, refused ones too, with
// its context; cleared, it sees no more.
TEST(EntityCommandObserver, SeesEachCommandAskedForUntilCleared) {
  std::vector<ObservedCommand> seen;
  // The observer is a plain function pointer, so the lambda can't capture; the vector reaches it
  // through the context pointer instead.
  const TKZEntityCommandObserver observer = [](void* context, TKZEntity*, int32_t command, int32_t size) {
    static_cast<std::vector<ObservedCommand>*>(context)->push_back({command, size});
  };
  const TKZWorldClockHooks saved = GetWorldClockHooks();
  TKZWorldClockHooks hooks = saved;
  hooks.postEntityCommand = [](TKZEntity*, int32_t command, const void*, int32_t) { return command == 1 ? 0 : -1; };
  SetWorldClockHooks(&hooks);
  SetEntityCommandObserver(observer, &seen);
  void* context = nullptr;
  EXPECT_EQ(GetEntityCommandObserver(&context), observer);
  EXPECT_EQ(context, &seen);
  const uint8_t record[4] = {};
  EXPECT_EQ(PostEntityCommand(nullptr, 1, record, 4), 0);
  EXPECT_EQ(PostEntityCommand(nullptr, 2, nullptr, 0), -1);
  // Clearing also matters beyond this test: the registered context points at a local vector that
  // ends with it.
  SetEntityCommandObserver(nullptr, nullptr);
  PostEntityCommand(nullptr, 3, nullptr, 0);
  SetWorldClockHooks(&saved);
  // Command 3 was posted after the clearing, so two entries prove it went unseen. ASSERT stops the
  // test before the indexing below if there are fewer.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].command, 1);
  EXPECT_EQ(seen[0].size, 4);
  EXPECT_EQ(seen[1].command, 2);
}

}  // namespace
