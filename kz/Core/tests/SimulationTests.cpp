#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZFrameSync.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "kz/World/KZScene.h"
#include "testsupport/MakeObject.h"

using namespace coretest;

namespace {

using testsupport::Make;

std::vector<int32_t> SimulationWithoutActivity(const std::vector<int32_t>& codes) {
  std::vector<int32_t> out;
  for (int32_t c : codes)
    if (c != kCoreStatusActivityChanged) out.push_back(c);
  return out;
}

// ---------------------------------------------------------------------------
// Command data.

// Reads field 21 of an archive as a pack selection.
class SelectionProbe : public TEObject {
 public:
  void SerializeFields(TEStorageStream* stream) override { stream->SerializeEmbedded(&packs, this, 21); }
  TKZResourcePackSelection packs;
};

TEST(CoreCommandData, ArgumentsSurviveTheTripThroughTheRing) {
  StartupBaseLibrary();
  RegisterCoreClasses();
  RegisterResourcePackItemClasses();  // the new-map command's pack selection
  TERef source = Make<TKZDecompressResourcePackPartTCD>();
  auto* part = static_cast<TKZDecompressResourcePackPartTCD*>(source.Get());
  part->address = 0x123456789ABCull;
  part->byteCount = 77;
  part->compressor = ".rzx";
  part->fileName = "C:\\Game\\Resources\\Big.rpk";
  part->firstPart = 1;
  part->fileCommandId = 9;
  TERef copy;
  ASSERT_EQ(S_OK, CloneObject(part, copy));
  auto* back = copy.As<TKZDecompressResourcePackPartTCD>();
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(part->address, back->address);
  EXPECT_EQ(77, back->byteCount);
  EXPECT_EQ(std::string(".rzx"), back->compressor.CStr());
  EXPECT_EQ(std::string("C:\\Game\\Resources\\Big.rpk"), back->fileName.CStr());
  EXPECT_EQ(1, back->firstPart);
  EXPECT_EQ(0, back->lastPart);
  EXPECT_EQ(9, back->fileCommandId);

  TERef map = Make<TKZNewMapTCD>();
  static_cast<TKZNewMapTCD*>(map.Get())->size[0] = 256;
  static_cast<TKZNewMapTCD*>(map.Get())->size[1] = 128;
  AddPackItem(static_cast<TKZNewMapTCD*>(map.Get())->packs, 3, "Forest", "Forest.rpk", 1, 0);
  ASSERT_EQ(S_OK, CloneObject(map.Get(), copy));
  EXPECT_EQ(256, copy.As<TKZNewMapTCD>()->size[0]);
  EXPECT_EQ(128, copy.As<TKZNewMapTCD>()->size[1]);
  // The pack selection travels as field 21.
  ASSERT_EQ(1, copy.As<TKZNewMapTCD>()->packs.GetCount());
  TKZResourcePackItem* item = copy.As<TKZNewMapTCD>()->packs.GetPackItem(0);
  ASSERT_NE(nullptr, item);
  EXPECT_EQ(3, item->packNumber);
  EXPECT_STREQ("Forest.rpk", item->fileName.CStr());
  EXPECT_EQ(1, item->firstFlag);
  {
    TEMemoryStream archive;
    ASSERT_EQ(S_OK, WriteObjectToStream(map.Get(), &archive));
    SelectionProbe probe;
    ASSERT_EQ(S_OK, ReadObjectFromMemory(&probe, archive.GetBuffer(), archive.GetSize()));
    EXPECT_EQ(1, probe.packs.GetCount());
  }

  TERef reg = Make<TKZRegisterMapTCD>();
  auto* r = static_cast<TKZRegisterMapTCD*>(reg.Get());
  r->mapProperties.SetInt("Players", 4);
  r->names.Add("North", 0);
  r->names.Add("South", 0);
  ASSERT_EQ(S_OK, CloneObject(r, copy));
  auto* rb = copy.As<TKZRegisterMapTCD>();
  EXPECT_EQ(4, rb->mapProperties.GetInt("Players", 0));
  ASSERT_EQ(2, rb->names.GetCount());
  EXPECT_EQ(std::string("South"), rb->names.GetItem(1)->CStr());

  TERef activate = Make<TKZActivateMapTCD>();
  static_cast<TKZActivateMapTCD*>(activate.Get())->values[3] = 2.5f;
  ASSERT_EQ(S_OK, CloneObject(activate.Get(), copy));
  EXPECT_EQ(2.5f, copy.As<TKZActivateMapTCD>()->values[3]);

  // Handles default to -1 when absent from the archive.
  TERef unload = Make<TKZUnloadResourcePackTCD>();
  ASSERT_EQ(S_OK, CloneObject(unload.Get(), copy));
  EXPECT_EQ(-1, copy.As<TKZUnloadResourcePackTCD>()->packHandle);
  ShutdownBaseLibrary();
}

// A client command with a field of its own, as the game's commands have.
class TestCommand : public TKZClientCommand {
  TE_CLASS_INFO(TestCommand, TKZClientCommand, 0x7F0C20)

 public:
  void SerializeFields(TEStorageStream* stream) override { stream->SerializeInt(value, 10); }
  int32_t value = 0;
};

TEST(CoreSimulationData, DefaultsAndClientCommandsSurviveACopy) {
  StartupBaseLibrary();
  RegisterCoreClasses();
  RegisterObjectClass<TestCommand>();
  TERef fresh = Make<TKZSimulationData>();
  TERef copy;
  ASSERT_EQ(S_OK, CloneObject(fresh.Get(), copy));
  auto* d = copy.As<TKZSimulationData>();
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(25000, d->tickDuration);
  EXPECT_EQ(-1, d->clientId);
  EXPECT_EQ(0, d->runWorldStep);

  auto* source = static_cast<TKZSimulationData*>(fresh.Get());
  source->tickDuration = 33333;
  source->tickStamp = int64_t{1} << 40;
  source->randomSeed = 12;
  source->tickNumber = 7;
  source->runWorldStep = 1;
  TERef client = Make<TKZClientSimulationData>();
  auto* c = static_cast<TKZClientSimulationData*>(client.Get());
  c->clientId = 3;
  for (int32_t i = 0; i < 3; ++i) {
    TERef command = Make<TestCommand>();
    static_cast<TestCommand*>(command.Get())->value = 100 + i;
    c->commands.Add(command.Get());
  }
  source->clientData.Add(c);
  ASSERT_EQ(S_OK, CloneObject(source, copy));
  d = copy.As<TKZSimulationData>();
  EXPECT_EQ(33333, d->tickDuration);
  EXPECT_EQ(int64_t{1} << 40, d->tickStamp);
  EXPECT_EQ(12, d->randomSeed);
  EXPECT_EQ(7, d->tickNumber);
  EXPECT_EQ(1, d->runWorldStep);
  ASSERT_EQ(1, d->clientData.GetCount());
  auto* cb = static_cast<TKZClientSimulationData*>(d->clientData.GetItem(0));
  EXPECT_EQ(3, cb->clientId);
  EXPECT_TRUE(std::isinf(cb->focus.x));
  ASSERT_EQ(3, cb->commands.GetCount());
  EXPECT_EQ(102, static_cast<TestCommand*>(cb->commands.GetItem(2))->value);

  d->ResetCommands();
  EXPECT_EQ(0, cb->commands.GetCount());
  d->ClearClientData();
  EXPECT_EQ(0, d->clientData.GetCount());
  ShutdownBaseLibrary();
}

// ---------------------------------------------------------------------------
// Commands.

class ThreadedCoreCommands : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    SetNetworkTickFeedEnabled(false);
  }
  TestCore& Core() { return *core_; }
  bool NewMap() { return Core().Run(kCoreCommandNewMap, Make<TKZNewMapTCD>().Get()); }
  // A new map registered as the game registers what it loads: ready to be
  // activated.
  bool NewRegisteredMap() { return NewMap() && Core().Run(kCoreCommandRegisterMap, Make<TKZRegisterMapTCD>().Get()); }
};

TEST_F(ThreadedCoreCommands, EveryNumberReachesItsOperation) {
  LogCapture log;
  TestCore& core = MakeCore();
  struct Step {
    int32_t number;
    TERef data;
  };
  TERef unload = Make<TKZUnloadResourcePackTCD>();
  static_cast<TKZUnloadResourcePackTCD*>(unload.Get())->packHandle = 6;
  const Step steps[] = {
      {1, Make<TKZNewMapTCD>()},
      {10, Make<TKZRegisterMapTCD>()},
      {6, Make<TKZActivateMapTCD>()},
      {12, Make<TKZStartSimulationTCD>()},
      {17, {}},
      {9, Make<TKZSaveMapTCD>()},
      {2, Make<TKZLoadMapTCD>()},
      {8, {}},
      {11, Make<TKZProcessSimulationTCD>()},
      {14, Make<TKZRegisterResourcePackTCD>()},
      {15, unload},
      {16, Make<TKZDecompressResourcePackTCD>()},
      {18, Make<TKZDecompressResourcePackPartTCD>()},
      {13, {}},
      {0, {}},
      {99, {}},
      {7, {}},
      {3, {}},
  };
  for (const Step& s : steps) ASSERT_TRUE(core.Run(s.number, s.data.Get())) << s.number;
  const std::vector<std::string> expected = {
      "NewMap",           "CloseWorld",           "RegisterMap",        "ActivateMap",
      "StartSimulation",  "PlayersReady",         "SaveMap",            "LoadMap",
      "LoadCoreResources", "ProcessTick",         "RegisterResourcePack", "UnloadResourcePack",
      "DecompressResourcePack", "DecompressResourcePackPart", "DeactivateMap", "CloseWorld",
  };
  EXPECT_EQ(expected, core.Operations());

  Drain();
  const std::vector<int32_t> codes = {kCoreStatusMapCreated,
                                      kCoreStatusMapRegistered,
                                      kCoreStatusMapActivated,
                                      kCoreStatusSimulationStarted,
                                      kCoreStatusPlayersReady,
                                      kCoreStatusMapSaveFailed,
                                      kCoreStatusMapLoadFailed,
                                      // no core resource pack exists: six reports
                                      kCoreStatusInstallFileUnreadable,
                                      kCoreStatusInstallFileUnreadable,
                                      kCoreStatusInstallFileUnreadable,
                                      kCoreStatusInstallFileUnreadable,
                                      kCoreStatusInstallFileUnreadable,
                                      kCoreStatusInstallFileUnreadable,
                                      kCoreStatusCoreResourcesLoaded,
                                      // the core's pack manager: an unknown handle
                                      // registers and unloads as nothing, an empty
                                      // pack fails to decompress, a part of no
                                      // running load is only handed back
                                      kCoreStatusResourcePackRegistered,
                                      kCoreStatusResourcePackUnloaded,
                                      kCoreStatusResourcePackDecompressFailed,
                                      kCoreStatusMapDeactivated,
                                      kCoreStatusWorldClosed};
  EXPECT_EQ(codes, SimulationWithoutActivity(statuses_.codes));
  EXPECT_EQ(1, g_doubles.playersReady.load());
  EXPECT_EQ(0, core.GetCoreFlags() & (kCoreFlagWorldExists | kCoreFlagMapActive));
  EXPECT_NE(0, core.GetCoreFlags() & kCoreFlagResourcesLoaded);
  EXPECT_EQ(kActivityClosingWorld, core.GetMainThreadActivity());
  for (int32_t which : {kCompletionCoreResourcesLoaded, kCompletionMapLoaded, kCompletionMapActivated,
                        kCompletionSimulationStarted, kCompletionWorldClosed, kCompletionMapSaved})
    EXPECT_TRUE(core.GetCompletionEvent(which).IsSignalled()) << which;
  EXPECT_FALSE(core.GetCompletionEvent(kCompletionMapSettingsApplied).IsSignalled());
  EXPECT_EQ(-1, core.GetCompletionResult(kCompletionCoreResourcesLoaded));
  EXPECT_EQ(0, core.GetCompletionResult(kCompletionMapActivated));
  EXPECT_EQ(-1, core.GetCompletionResult(kCompletionMapSaved));
  EXPECT_EQ(-1, core.GetCompletionResult(kCompletionMapLoaded));
  // Unload reports its handle.
  for (size_t i = 0; i < statuses_.codes.size(); ++i)
    if (statuses_.codes[i] == kCoreStatusResourcePackUnloaded) {
      EXPECT_EQ(6, statuses_.values[i]);
    }
  EXPECT_TRUE(core.GetSimulationThread().IsRunning());
}

TEST_F(ThreadedCoreCommands, FailedActivationAndDeactivationAreReported) {
  LogCapture log;
  TestCore& core = MakeCore();
  ASSERT_TRUE(NewRegisteredMap());
  g_doubles.activateResult = -5;
  core.ResetCompletion(kCompletionMapActivated);
  ASSERT_TRUE(core.Run(kCoreCommandActivateMap, Make<TKZActivateMapTCD>().Get()));
  Drain();
  EXPECT_TRUE(log.Contains(1, "Failed to activate map!"));
  EXPECT_FALSE(statuses_.Has(kCoreStatusMapActivated));
  EXPECT_TRUE(core.GetCompletionEvent(kCompletionMapActivated).IsSignalled());
  EXPECT_EQ(-5, core.GetCompletionResult(kCompletionMapActivated));
  EXPECT_FALSE(core.IsTickingEnabled());
  TERef data = Make<TKZSimulationData>();
  EXPECT_EQ(-1, core.SubmitTickData(static_cast<TKZSimulationData*>(data.Get())));

  g_doubles.activateResult = 0;
  ASSERT_TRUE(core.Run(kCoreCommandActivateMap, Make<TKZActivateMapTCD>().Get()));
  EXPECT_TRUE(core.IsTickingEnabled());
  g_doubles.deactivateResult = -1;
  ASSERT_TRUE(core.Run(kCoreCommandDeactivateMap));
  Drain();
  EXPECT_TRUE(log.Contains(1, "Failed to deactivate map!"));
  EXPECT_FALSE(statuses_.Has(kCoreStatusMapDeactivated));
  EXPECT_TRUE(core.IsTickingEnabled());
  EXPECT_NE(0, core.GetCoreFlags() & kCoreFlagMapActive);
}

TEST_F(ThreadedCoreCommands, EarlyReturnsCompleteWithFailure) {
  LogCapture log;
  TestCore& core = MakeCore();
  for (int32_t which = 0; which < kCompletionCount; ++which) core.ResetCompletion(which);
  // No map, no world.
  ASSERT_TRUE(core.Run(kCoreCommandSaveMap, Make<TKZSaveMapTCD>().Get()));
  ASSERT_TRUE(core.Run(kCoreCommandStartSimulation, Make<TKZStartSimulationTCD>().Get()));
  ASSERT_TRUE(core.Run(kCoreCommandActivateMap, Make<TKZActivateMapTCD>().Get()));
  ASSERT_TRUE(core.Run(kCoreCommandRegisterMap, Make<TKZRegisterMapTCD>().Get()));
  ASSERT_TRUE(core.Run(kCoreCommandPlayersReady));
  ASSERT_TRUE(core.Run(kCoreCommandDeactivateMap));
  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    EXPECT_EQ(-1, core.ApplyMapSettings(nullptr));
  }
  for (int32_t which : {kCompletionMapSaved, kCompletionSimulationStarted, kCompletionMapActivated,
                        kCompletionMapSettingsApplied}) {
    EXPECT_TRUE(core.GetCompletionEvent(which).IsSignalled()) << which;
    EXPECT_EQ(-1, core.GetCompletionResult(which)) << which;
  }
  EXPECT_EQ(kCompletionPending, core.GetCompletionResult(kCompletionMapLoaded));

  // A map is loaded already: a load request fails at once.
  ASSERT_TRUE(NewMap());
  TERef load = Make<TKZLoadMapTCD>();
  static_cast<TKZLoadMapTCD*>(load.Get())->fileName = "C:\\Game\\Maps\\Keep.vmp";
  ASSERT_EQ(S_OK, core.RequestLoadMap(static_cast<TKZLoadMapTCD*>(load.Get())));
  EXPECT_EQ(std::string("C:\\Game\\Maps\\Keep.vmp"), core.GetLoadingMapName().CStr());
  ASSERT_TRUE(core.GetCompletionEvent(kCompletionMapLoaded).Wait(20000));
  EXPECT_EQ(-1, core.GetCompletionResult(kCompletionMapLoaded));
  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    EXPECT_EQ(0, core.ApplyMapSettings(nullptr));
  }
  EXPECT_EQ(0, core.GetCompletionResult(kCompletionMapSettingsApplied));

  // A command without its argument.
  core.ResetCompletion(kCompletionMapActivated);
  ASSERT_TRUE(core.Run(kCoreCommandActivateMap));
  EXPECT_EQ(-1, core.GetCompletionResult(kCompletionMapActivated));
  Drain();
  const std::vector<int32_t> codes = {kCoreStatusMapSaveFailed, kCoreStatusMapRegisterFailed, kCoreStatusMapCreated,
                                      kCoreStatusMapLoadFailed};
  EXPECT_EQ(codes, SimulationWithoutActivity(statuses_.codes));
  EXPECT_TRUE(log.Contains(1, "Core command 6 without its argument"));
}

TEST_F(ThreadedCoreCommands, RequestStopEndsTheThreadOnlyWithAWorld) {
  TestCore& core = MakeCore();
  ASSERT_TRUE(core.Run(kCoreCommandRequestStop));
  ASSERT_TRUE(core.Run(kCoreCommandNone));  // still running
  EXPECT_FALSE(core.GetThreadExitEvent().IsSignalled());

  ASSERT_TRUE(NewMap());
  ASSERT_TRUE(core.Run(kCoreCommandRequestStop));
  ASSERT_TRUE(core.GetThreadExitEvent().Wait(20000));
  core.GetSimulationThread().WaitUntilFinished();
  EXPECT_EQ(TKZThread::kStateFinished, core.GetSimulationThread().GetState());
  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    EXPECT_NE(0, core.GetWorld()->GetFlags() & TKZWorld::kFlagStopRequested);
  }
  // The destructor copes with a thread that has already ended.
}

TEST_F(ThreadedCoreCommands, ClosingTheWorldDiscardsViewMessagesOffTheMainThread) {
  TestCore& core = MakeCore();
  const std::string text = "[MAIN_STRING]\nA\nB\n";
  TEDataReadStream stream(text.data(), static_cast<int32_t>(text.size()));
  ASSERT_EQ(S_OK, core.GetPresenceContexts().LoadPresenceStream(&stream));
  std::vector<uint8_t> message(60, 0);
  std::memcpy(message.data() + 4, "MAIN_STRING", 11);
  const int32_t one = 1;
  std::memcpy(message.data() + 56, &one, 4);

  ASSERT_TRUE(NewMap());
  core.PostViewMessage(1, message.data(), 60);
  ASSERT_TRUE(core.Run(kCoreCommandCloseWorld));
  Drain();
  EXPECT_EQ(0, core.GetMainStringValue());
  EXPECT_EQ(core.discardedViewMessages, std::vector<int32_t>{1}) << "offered for what its payload owns";

  ASSERT_TRUE(NewMap());
  core.PostViewMessage(1, message.data(), 60);
  core.ResetCompletion(kCompletionWorldClosed);
  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    EXPECT_EQ(0, core.CloseWorld());
  }
  EXPECT_EQ(1, core.GetMainStringValue());
  EXPECT_EQ(core.discardedViewMessages.size(), 1u) << "handled, not discarded";
  EXPECT_EQ(0, core.GetCompletionResult(kCompletionWorldClosed));
  EXPECT_FALSE(core.HasWorld());
}

TEST_F(ThreadedCoreCommands, NetworkGameSeedsTheStartAndTicksSeedTheirStep) {
  TestCore& core = MakeCore();
  core.SetTickWaitTimeout(50);
  SetNetworkGameFlags(false, true);
  ASSERT_TRUE(NewRegisteredMap());
  ASSERT_TRUE(core.Run(kCoreCommandStartSimulation, Make<TKZStartSimulationTCD>().Get()));
  EXPECT_EQ(0x3EEFFEEDu, g_doubles.startState.load());
  ASSERT_TRUE(core.Run(kCoreCommandActivateMap, Make<TKZActivateMapTCD>().Get()));
  Drain();  // the first view hand-over
  TERef data = Make<TKZSimulationData>();
  auto* d = static_cast<TKZSimulationData*>(data.Get());
  d->randomSeed = 5;
  d->runWorldStep = 1;
  ASSERT_EQ(0, core.SubmitTickData(d));
  EXPECT_TRUE(PumpUntil([] { return g_doubles.steps.load() == 1; }));
  EXPECT_EQ(5u, g_doubles.stepState.load());

  // A seed of 0 or below leaves the generator where the last tick left it
  // (the core draws once after each step).
  const uint32_t before = GetRandomState();
  SeedRandom(5);
  uint32_t expected[2];
  for (uint32_t& state : expected) {
    RandomInt();
    state = GetRandomState();
  }
  SeedRandom(before);
  const int32_t seeds[2] = {0, -3};
  for (int32_t i = 0; i < 2; ++i) {
    d->randomSeed = seeds[i];
    // Taken once the tick before has ended.
    ASSERT_TRUE(PumpUntil([&] { return core.SubmitTickData(d) == 0; }));
    EXPECT_TRUE(PumpUntil([i] { return g_doubles.steps.load() == 2 + i; }));
    EXPECT_EQ(expected[i], g_doubles.stepState.load()) << seeds[i];
  }
}

// ---------------------------------------------------------------------------
// Ticks.

class ThreadedTicks : public ThreadedCoreCommands {
 protected:
  // A core with an active map, ticks submitted by the test, a fake clock.
  TestCore& ActiveCore(uint64_t mask, int32_t coreMode = 0) {
    TKZCore::SetClock(&FakeClock);
    TestCore& core = MakeCore(mask, 1, coreMode);
    core.SetTickWaitTimeout(200);
    EXPECT_TRUE(NewRegisteredMap());
    EXPECT_TRUE(core.Run(kCoreCommandActivateMap, Make<TKZActivateMapTCD>().Get()));
    Drain();
    return core;
  }
  static TERef Data(uint8_t runStep = 1) {
    TERef data = Make<TKZSimulationData>();
    static_cast<TKZSimulationData*>(data.Get())->runWorldStep = runStep;
    return data;
  }
  static int32_t Submit(TKZCore& core, const TERef& data) {
    return core.SubmitTickData(static_cast<TKZSimulationData*>(data.Get()));
  }
  static uint64_t StoredDuration() {
    return GetEnginePropertyStore()->Get64(TKZPropertyStore::KeyOf("LastTickDuration"));
  }
};

TEST_F(ThreadedTicks, SubmissionsAreRefusedWithoutWorldBeforeActivationAndWhilePending) {
  TestCore& core = MakeCore();
  TERef data = Data();
  EXPECT_EQ(-1, Submit(core, data));  // no world
  ASSERT_TRUE(NewRegisteredMap());
  EXPECT_EQ(-1, Submit(core, data));  // ticking disabled
  ASSERT_TRUE(core.Run(kCoreCommandActivateMap, Make<TKZActivateMapTCD>().Get()));
  EXPECT_EQ(0, Submit(core, data));
  EXPECT_EQ(-1, Submit(core, data));  // pending
  EXPECT_TRUE(core.IsTickDataPending());
  EXPECT_TRUE(core.IsTickFeedActive());
  EXPECT_EQ(-1, core.SubmitTickData(nullptr));
  ASSERT_TRUE(core.Run(kCoreCommandDeactivateMap));
  EXPECT_FALSE(core.IsTickDataPending());
  EXPECT_FALSE(core.IsTickFeedActive());
  EXPECT_EQ(-1, Submit(core, data));
  EXPECT_FALSE(GetEnginePropertyStore()->GetBool(TKZPropertyStore::KeyOf("AllPlayersReady")));
}

TEST_F(ThreadedTicks, MultiCoreTickLastsAsLongAsTheLongerSide) {
  LogCapture log;
  TestCore& core = ActiveCore(0xF);
  ASSERT_TRUE(core.IsMultiCore());
  g_doubles.stepCost = 12000;
  GetTickEndedEvent().Reset();
  ASSERT_EQ(0, Submit(core, Data()));
  Drain();  // starts the tick, measures the main side from here
  EXPECT_TRUE(core.IsTickInFlight());
  ASSERT_TRUE(core.GetTickDoneEvent().Wait(20000));
  EXPECT_TRUE(IsFrameSyncFlagSet());  // the tick's end signalled the frame sync
  EXPECT_TRUE(GetFrameSyncSecondEvent().IsSignalled());
  t_now += 30000;
  core.SetTickHold(true);  // the next frame only ends the measurement
  Drain();
  EXPECT_FALSE(IsFrameSyncFlagSet());  // cleared every frame
  ASSERT_TRUE(GetTickEndedEvent().Wait(20000));
  EXPECT_EQ(30000, core.GetLastTickDuration());
  EXPECT_EQ(30000u, StoredDuration());
  EXPECT_TRUE(log.Contains(3, "Scene tick time: 0.030 sec"));
  EXPECT_FALSE(core.IsTickInFlight());
  EXPECT_FALSE(core.IsTickDataPending());
  EXPECT_EQ(1, g_doubles.steps.load());

  // The simulation side can be the longer one, and can finish second.
  core.SetTickHold(false);
  g_doubles.stepCost = 45000;
  GetTickEndedEvent().Reset();
  ASSERT_EQ(0, Submit(core, Data()));
  Drain();
  ASSERT_TRUE(core.GetTickDoneEvent().Wait(20000));
  t_now += 30000;
  core.SetTickHold(true);
  Drain();
  ASSERT_TRUE(GetTickEndedEvent().Wait(20000));
  EXPECT_EQ(45000, core.GetLastTickDuration());
}

TEST_F(ThreadedTicks, AFrameMayEndItsShareOfTheTickBeforeTheNextFrame) {
  TestCore& core = ActiveCore(0xF);
  EXPECT_FALSE(core.EndFrameShareOfTick()) << "no tick under way";
  g_doubles.stepCost = 12000;
  GetTickEndedEvent().Reset();
  ASSERT_EQ(0, Submit(core, Data()));
  Drain();  // starts the tick and the frame's share
  ASSERT_TRUE(core.GetTickDoneEvent().Wait(20000));
  t_now += 20000;
  EXPECT_TRUE(core.EndFrameShareOfTick());
  // Ended without a further frame: the network side may release the next.
  ASSERT_TRUE(GetTickEndedEvent().Wait(20000));
  EXPECT_FALSE(core.IsTickInFlight());
  EXPECT_FALSE(core.IsTickDataPending());
  EXPECT_EQ(20000, core.GetLastTickDuration());
  EXPECT_FALSE(core.EndFrameShareOfTick()) << "the share ends once";
  // The next frame starts the next tick as usual.
  ASSERT_EQ(0, Submit(core, Data()));
  Drain();
  EXPECT_TRUE(core.IsTickInFlight());
  ASSERT_TRUE(core.GetTickDoneEvent().Wait(20000));
  EXPECT_TRUE(core.EndFrameShareOfTick());
  ASSERT_TRUE(PumpUntil([&] { return !core.IsTickInFlight(); }));
  EXPECT_EQ(2, g_doubles.steps.load());
}

// The fake clock, noting a read by the simulation thread once its tick is
// already marked done: the submitter and the main side may then end the tick
// without the simulation side's time.
std::atomic<TKZCore*> g_watchedCore{nullptr};
std::atomic<bool> g_readAfterTickDone{false};
int64_t WatchingClock() {
  TKZCore* core = g_watchedCore.load();
  if (core && plat::CurrentThreadId() == GetSimulationThreadId() && core->GetTickDoneEvent().IsSignalled())
    g_readAfterTickDone = true;
  return FakeClock();
}
struct ClockWatch {
  explicit ClockWatch(TKZCore& core) {
    g_readAfterTickDone = false;
    g_watchedCore = &core;
    TKZCore::SetClock(&WatchingClock);
  }
  ~ClockWatch() {
    TKZCore::SetClock(&FakeClock);
    g_watchedCore = nullptr;
  }
};

TEST_F(ThreadedTicks, SingleCoreTickLastsAsLongAsBothSides) {
  LogCapture log;
  TestCore& core = ActiveCore(0x1);
  ASSERT_FALSE(core.IsMultiCore());
  ClockWatch watch(core);
  g_doubles.stepCost = 12000;
  int32_t submitted = 1;
  std::thread network([&] { submitted = Submit(core, Data()); });  // waits for the tick
  network.join();
  EXPECT_EQ(0, submitted);
  EXPECT_EQ(1, g_doubles.steps.load());
  Drain();  // the tick is done: measure the main side from here
  t_now += 30000;
  core.SetTickHold(true);
  GetTickEndedEvent().Reset();
  Drain();
  ASSERT_TRUE(GetTickEndedEvent().IsSignalled());
  EXPECT_EQ(42000, core.GetLastTickDuration());
  EXPECT_EQ(42000u, StoredDuration());
  EXPECT_TRUE(log.Contains(3, "Scene tick time: 0.042 sec"));
  // The simulation side's time is taken before its submitter is released.
  EXPECT_FALSE(g_readAfterTickDone.load());
}

// A core mode other than 0 never blocks the frame: a tick whose data is ready
// starts with the frame, and a frame without data goes on without waiting.
TEST_F(ThreadedTicks, NonBlockingCoreModeStartsReadyTicksAndNeverWaits) {
  for (const uint64_t mask : {uint64_t{0xF}, uint64_t{0x1}}) {
    SCOPED_TRACE(mask);
    LogCapture log;
    TestCore& core = ActiveCore(mask, 1);
    g_doubles.Reset();
    g_doubles.stepCost = 12000;
    for (int32_t tick = 1; tick <= 2; ++tick) {
      GetTickEndedEvent().Reset();
      if (core.IsMultiCore()) {
        ASSERT_EQ(0, Submit(core, Data()));
        Drain();  // the data is ready: the tick starts with this frame
        EXPECT_TRUE(core.IsTickInFlight());
        ASSERT_TRUE(core.GetTickDoneEvent().Wait(20000));
      } else {
        int32_t submitted = 1;
        std::thread network([&] { submitted = Submit(core, Data()); });  // runs the tick
        network.join();
        ASSERT_EQ(0, submitted);
        EXPECT_EQ(tick, g_doubles.steps.load());  // the submitter waited for its own tick
        Drain();  // a tick in flight: the main side is measured from here
      }
      t_now += 30000;
      Drain();
      ASSERT_TRUE(GetTickEndedEvent().Wait(20000));
      EXPECT_EQ(core.IsMultiCore() ? 30000 : 42000, core.GetLastTickDuration());
      EXPECT_EQ(tick, g_doubles.steps.load());
      // The feed is active but no data comes: frames go on at once.
      for (int i = 0; i < 3; ++i) Drain();
      EXPECT_FALSE(core.IsTickInFlight());
      EXPECT_FALSE(IsFrameSyncFlagSet());
    }
    EXPECT_FALSE(log.Contains(1, "Update: no"));
    core_.reset();
  }
}

// The fake clock; once armed, the main thread's next read (the start of its
// tick's measurement, right after the tick's start) waits until the tick has
// ended: a main thread preempted between starting its tick and going on.
std::atomic<TKZCore*> g_heldCore{nullptr};
std::thread::id g_heldThread;
int64_t HoldingClock() {
  TKZCore* core = g_heldCore.load();
  if (core && std::this_thread::get_id() == g_heldThread && g_heldCore.exchange(nullptr)) {
    EXPECT_TRUE(core->GetTickDoneEvent().Wait(20000));
  }
  return FakeClock();
}

// A frame shows only the ticks that ended before it: a tick it starts that
// ends while the frame is held up is not handed over by that frame (its
// entity command waits in the read ring), only by the next. Both places a
// tick starts: after the blocking wait, and in the non-blocking mode.
TEST_F(ThreadedTicks, AFrameShowsOnlyTheTicksThatEndedBeforeIt) {
  for (const int32_t coreMode : {0, 1}) {
    SCOPED_TRACE(coreMode);
    // A core whose map runs with a player view (views are handed over only
    // then).
    TKZCore::SetClock(&FakeClock);
    TestCore& core = MakeCore(0xF, 1, coreMode);
    ASSERT_TRUE(core.IsMultiCore());
    core.SetTickWaitTimeout(200);
    ASSERT_TRUE(NewRegisteredMap());
    TERef scene;
    ASSERT_EQ(0, core.CreateAndInitScene(scene, nullptr));
    scene.As<TKZScene>()->Activate(false);
    ASSERT_TRUE(core.Run(kCoreCommandActivateMap, Make<TKZActivateMapTCD>().Get()));
    Drain();
    g_doubles.Reset();
    // A first tick makes the views live.
    ASSERT_EQ(0, Submit(core, Data()));
    Drain();
    ASSERT_TRUE(core.GetTickDoneEvent().Wait(20000));
    core.SetTickHold(true);
    Drain();  // ends the tick's measurement
    // The simulation thread marks the tick done before it ends its own
    // measurement; the tick ends (and takes new data) once both have.
    for (int32_t waited = 0; core.IsTickDataPending() && waited < 20000; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(core.IsTickDataPending());
    ASSERT_TRUE(core.GetSharedViewManager()->AreViewsLive());
    core.SetTickHold(false);

    g_doubles.stepPostsEntityCommand = true;
    ASSERT_EQ(0, Submit(core, Data()));
    TKZCore::SetClock(&HoldingClock);
    g_heldThread = std::this_thread::get_id();
    g_heldCore = &core;
    Drain();  // starts the tick, then is held until it has ended
    EXPECT_EQ(nullptr, g_heldCore.load());
    TKZCore::SetClock(&FakeClock);
    EXPECT_EQ(2, g_doubles.steps.load());
    TKZSharedViewManager& shared = *core.GetSharedViewManager();
    auto readCommands = [&] {
      TECriticalSectionGuard guard(shared.GetRingLock());
      return shared.GetReadRing().GetCount();
    };
    EXPECT_EQ(1, readCommands());  // the frame that started the tick did not show it
    core.SetTickHold(true);
    Drain();
    EXPECT_EQ(0, readCommands());  // the next frame does
    ASSERT_EQ(0, scene.As<TKZScene>()->Deactivate());
    scene.ReleaseRef();
    core_.reset();
  }
}

TEST_F(ThreadedTicks, TickWithoutWorldStepStillEnds) {
  TestCore& core = ActiveCore(0xF);
  g_doubles.stepCost = 12000;
  GetTickEndedEvent().Reset();
  ASSERT_EQ(0, Submit(core, Data(0)));
  Drain();
  ASSERT_TRUE(core.GetTickDoneEvent().Wait(20000));
  t_now += 25000;
  core.SetTickHold(true);
  Drain();
  ASSERT_TRUE(GetTickEndedEvent().Wait(20000));
  EXPECT_EQ(0, g_doubles.steps.load());
  EXPECT_EQ(25000, core.GetLastTickDuration());
}

TEST_F(ThreadedTicks, HeldTicksNeitherWaitNorStartButClientsAreUpdated) {
  TestCore& core = ActiveCore(0xF);
  TERef client;
  ASSERT_EQ(S_OK, core.AddClient(client, TKZClientSettings()));
  static_cast<TestClient*>(client.Get())->Activate();
  core.SetTickHold(true);
  ASSERT_EQ(0, Submit(core, Data()));
  for (int i = 0; i < 3; ++i) Drain();
  EXPECT_FALSE(core.IsTickInFlight());
  EXPECT_TRUE(core.GetTickDataReadyEvent().IsSignalled());
  EXPECT_EQ(3, static_cast<TestClient*>(client.Get())->updates);
  core.SetTickHold(false);
  EXPECT_TRUE(PumpUntil([] { return g_doubles.steps.load() == 1; }));
}

TEST_F(ThreadedTicks, TickAfterTheWorldClosedReleasesItsWaiter) {
  TestCore& core = MakeCore(0x1);
  core.GetTickDoneEvent().Reset();
  ASSERT_TRUE(core.Run(kCoreCommandProcessTick, Make<TKZProcessSimulationTCD>().Get()));
  EXPECT_TRUE(core.GetTickDoneEvent().IsSignalled());
  // With a world but no data: the tick state is cleared and the event set.
  ASSERT_TRUE(NewMap());
  core.GetTickDoneEvent().Reset();
  ASSERT_TRUE(core.Run(kCoreCommandProcessTick));
  EXPECT_TRUE(core.GetTickDoneEvent().IsSignalled());
  EXPECT_FALSE(core.IsTickInFlight());
}

TEST_F(ThreadedTicks, AStepWhoseViewHandOverDoesNotComeIsLoggedAndEnds) {
  LogCapture log;
  TestCore& core = ActiveCore(0x1);
  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    core.GetWorld()->SetViewWaitTimeout(20);
  }
  // The main thread is taking views over and never finishes: the single-core
  // submitter still gets its tick back.
  core.GetViewUpdateEvent().Reset();
  ASSERT_EQ(0, Submit(core, Data()));
  EXPECT_EQ(1, g_doubles.steps.load());
  EXPECT_TRUE(log.Contains(kDebugWarning, "view hand-over timed out after 20 ms"));
}

TEST_F(ThreadedTicks, UpdateGivesUpWaitingWhenNoTickDataComes) {
  LogCapture log;
  TestCore& core = ActiveCore(0xF);
  core.SetTickWaitTimeout(50);
  ASSERT_EQ(0, Submit(core, Data()));
  Drain();  // tick 1 starts
  ASSERT_TRUE(core.GetTickDoneEvent().Wait(20000));
  Drain();  // ends tick 1; no further data is submitted, so the wait times out
  EXPECT_TRUE(log.Contains(1, "Update: no tick data within 50 ms"));
  EXPECT_FALSE(core.IsTickInFlight());
}

// ---------------------------------------------------------------------------
// Headless run: the network thread's tick queue releases the ticks.

class ThreadedCoreHeadless : public CoreFixture, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(ThreadedCoreHeadless, HundredTicksThenShutDownEndsEveryThread) {
  const int32_t threadsBefore = CountThreads();
  TestCore& core = MakeCore(GetParam());
  EXPECT_EQ(threadsBefore + 3, CountThreads());
  ASSERT_EQ(S_OK, core.PostCommand(kCoreCommandNewMap, Make<TKZNewMapTCD>().Get()));
  ASSERT_EQ(S_OK, core.PostCommand(kCoreCommandRegisterMap, Make<TKZRegisterMapTCD>().Get()));
  ASSERT_EQ(S_OK, core.PostCommand(kCoreCommandActivateMap, Make<TKZActivateMapTCD>().Get()));
  // The game's load sequence lets the loaded map run: the tick queue then
  // releases its ticks.
  PostNetworkThreadCommand(kNetworkCommandMapStarts, nullptr, 0);
  ASSERT_TRUE(PumpUntil([] { return g_doubles.steps.load() >= 100; }));
  EXPECT_GE(GetNetworkSubmittedTickCount(), 100);
  ASSERT_EQ(S_OK, core.PostCommand(kCoreCommandDeactivateMap, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return statuses_.Has(kCoreStatusMapDeactivated); }));
  EXPECT_GT(core.GetLastTickDuration(), 0);
  EXPECT_EQ(static_cast<uint64_t>(core.GetLastTickDuration()),
            GetEnginePropertyStore()->Get64(TKZPropertyStore::KeyOf("LastTickDuration")));
  EXPECT_GT(core.GetSimulatedTime(), 0);

  core_.reset();
  EXPECT_FALSE(GetNetworkControlThread().IsRunning());
  // Joined threads may linger in the task list for a moment.
  for (int i = 0; i < 200 && CountThreads() != threadsBefore; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(threadsBefore, CountThreads());
}

INSTANTIATE_TEST_SUITE_P(ThreadedModes, ThreadedCoreHeadless, ::testing::Values(uint64_t{0xF}, uint64_t{0x1}));

}  // namespace
