/*
 * Drives TKZCore from start-up to shut-down through a TestCore on a faked processor mask. Control
 * takes two routes: Run posts a command and waits until the simulation thread has executed it,
 * while status and view messages stay queued until the test thread calls Update, directly or
 * through Drain. Checks on message handlers, core flags and presence contexts therefore follow a
 * drain. A test that needs an active world runs the new-map, register-map and activate-map
 * commands in that order. The resource manager, the application environment and the network speed
 * are process-wide, so when a test sets or releases them matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZCore.h"
#include "kz/World/KZResourceManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "kz/World/KZScene.h"
#include "testsupport/MakeObject.h"

using namespace coretest;
using testsupport::Make;

namespace {

// ---------------------------------------------------------------------------
// Construction, processor choice, shut-down.

struct ProcessorCase {
  uint64_t mask;
  // Follows the highest set bit of the mask, not the number of set bits: 0x5 has two bits set but
  // counts as 3, and 0x80 has one but counts as 8.
  int32_t count;
  // With more than one processor both threads are expected on the last one, 1 << (count - 1), so
  // 0x80 gives 1 << 7. The one-processor row instead expects two different masks, 1 << 1 here and
  // 1 << 2 for the file thread.
  uint64_t simulation;  // affinity masks
  uint64_t file;
  // Expected outcome when the settings do ask for multi-core processing; a count of 1 turns it off
  // regardless.
  bool multiCore;
};

class ThreadedCoreStart : public CoreFixture, public ::testing::WithParamInterface<ProcessorCase> {};

TEST_P(ThreadedCoreStart, PinsThreadsByProcessorMaskAndDecidesMultiCore) {
  const ProcessorCase& c = GetParam();
  // Must exist before MakeCore: the constructor drains older messages and registers the handler,
  // so the multi-core line logged during start-up is caught.
  LogCapture log;
  TestCore& core = MakeCore(c.mask, 1);
  EXPECT_EQ(c.count, core.GetProcessorCount());
  EXPECT_EQ(&core, GetCore());
  EXPECT_EQ(c.simulation, plat::GetThreadAffinity(core.GetSimulationThread().GetHandle()));
  EXPECT_EQ(c.file, plat::GetThreadAffinity(core.GetFileThread().GetHandle()));
  // This reference is used again after the core is destroyed, to check that the core's shut-down
  // stopped the network thread.
  TKZNetworkControlThread& network = GetNetworkControlThread();
  EXPECT_TRUE(network.IsRunning());
  EXPECT_EQ(2u, plat::GetThreadAffinity(network.GetHandle()));  // re-pinned to the second processor
  EXPECT_EQ(c.multiCore, core.IsMultiCore());
  EXPECT_TRUE(log.Contains(3, c.multiCore ? "Multi core processing: Enabled" : "Multi core processing: Disabled"));
  EXPECT_EQ(std::string(".rzf"), core.GetCompressedFileExtension().CStr());
  ASSERT_NE(nullptr, core.GetScriptManager());
  EXPECT_TRUE(core.GetScriptManager()->IsOpen());

  // Destroys the core here rather than in TearDown, so the effects of shut-down can be checked
  // while the log capture still lives. The reference core dangles from this point on.
  core_.reset();
  EXPECT_EQ(nullptr, GetCore());
  EXPECT_FALSE(network.IsRunning());
  EXPECT_TRUE(log.Contains(3, "Resources Destroyed"));
}

INSTANTIATE_TEST_SUITE_P(ThreadedMasks, ThreadedCoreStart,
                         ::testing::Values(ProcessorCase{0x1, 1, 1u << 1, 1u << 2, false},
                                           ProcessorCase{0x5, 3, 1u << 2, 1u << 2, true},
                                           ProcessorCase{0xF, 4, 1u << 3, 1u << 3, true},
                                           ProcessorCase{0x80, 8, 1u << 7, 1u << 7, true}));

using ThreadedCore = CoreFixture;

// Uses the mask 0xF, which enables multi-core processing in the parameterised test, so the setting
// of 0 alone accounts for the different result.
TEST_F(ThreadedCore, MultiCoreStaysOffWhenNotAskedFor) {
  TestCore& core = MakeCore(0xF, 0);
  EXPECT_FALSE(core.IsMultiCore());
}

// Builds the core by hand instead of through MakeCore, because the state between construction and
// Initialize is part of what is checked.
TEST_F(ThreadedCore, InitializeSetsUpResourcesOnceAndReReadsSettings) {
  LogCapture log;
  plat::SetFakeProcessAffinityMask(0xF);
  core_ = std::make_unique<TestCore>();
  TestCore& core = *core_;
  // The world heap is Initialize's to make.
  EXPECT_FALSE(core.GetWorldHeap().IsCreated());
  TKZCoreSettings first;
  first.coreMode = 2;
  first.basePath = "C:\\Game\\";
  EXPECT_EQ(0, core.Initialize(first));
  ASSERT_TRUE(core.GetWorldHeap().IsCreated());
  EXPECT_STREQ("World", core.GetWorldHeap().GetName());
  EXPECT_EQ(TKZCore::kWorldHeapBlockSize, core.GetWorldHeap().GetCreateInfo().growthStep);
  TKZResourceManager* manager = core.GetResourceManager();
  ASSERT_NE(nullptr, manager);
  EXPECT_EQ(manager, GetProcessResourceManager());
  EXPECT_EQ(std::string("C:\\Game\\Resources\\"), manager->GetRootFolder().CStr());
  EXPECT_EQ(TKZResourceManager::kModeFlag2, manager->GetModeFlags());
  EXPECT_TRUE(manager->IsOpened());
  {
    // The environment record is shared, so it is read under its lock; the block releases the lock
    // before later commands and the second Initialize run.
    TECriticalSectionGuard guard(GetAppEnvironmentLock());
    ASSERT_NE(nullptr, GetAppEnvironment());
    EXPECT_EQ(std::string("C:\\Game\\"), GetAppEnvironment()->basePath.CStr());
  }

  // A second Initialize keeps the resource manager but reads the settings;
  // the world that lives in the world heap keeps it too.
  TERef map;
  // Adopt takes over the reference that new created, so no Release follows, unlike the tests that
  // pass the new object to the TERef constructor.
  map.Adopt(new TKZNewMapTCD);
  ASSERT_TRUE(core.Run(kCoreCommandNewMap, map.Get()));
  // Baseline taken while the world lives in the heap. An unchanged count after the second
  // Initialize shows that the heap was not made anew under the world.
  const int32_t worldBlocks = core.GetWorldHeap().GetLiveBlockCount();
  ASSERT_GT(worldBlocks, 0);
  // coreMode is left at its default, so the 0 expected below, after the earlier 2, shows that the
  // new settings replace the old ones instead of merging with them.
  TKZCoreSettings settings;
  settings.multiCore = 0;
  settings.basePath = "D:\\Other\\";
  EXPECT_EQ(0, core.Initialize(settings));
  EXPECT_EQ(manager, core.GetResourceManager());
  EXPECT_FALSE(core.IsMultiCore());
  EXPECT_EQ(0, core.GetCoreMode());
  EXPECT_EQ(std::string("D:\\Other\\"), core.GetBasePath().CStr());
  EXPECT_EQ(worldBlocks, core.GetWorldHeap().GetLiveBlockCount());
  EXPECT_TRUE(log.Contains(kDebugWarning, "a world exists; its heap is kept"));
  DestroyAppEnvironment();
}

// A process-wide resource manager of another class: the core hands out none.
class OtherResourceManager : public TEResourceManager {
  TE_CLASS_INFO(OtherResourceManager, TEResourceManager, 0x7F0C10)
};

TEST_F(ThreadedCore, ResourceManagerOfAnotherClassIsRefused) {
  RegisterObjectClass<OtherResourceManager>();
  TERef other;
  // Creates the process-wide manager before the core exists, so the core finds one of a class it
  // cannot use.
  ASSERT_EQ(S_OK, GetResourceManager(OtherResourceManager::kClassId, other));
  LogCapture log;
  TestCore& core = MakeCore();
  EXPECT_EQ(nullptr, core.GetResourceManager());
  // Starts with an object in the reference, so the check for an empty one proves that a failed
  // call clears it instead of leaving it untouched.
  TERef out(new TKZMap);  // whatever the reference held goes
  out->Release();
  EXPECT_EQ(E_FAIL, core.CreateResourceManager(out));
  EXPECT_FALSE(out);
  EXPECT_TRUE(log.Contains(1, "No resource manager"));

  // Without a resource manager, loading the core resources fails at once.
  core.ResetCompletion(kCompletionCoreResourcesLoaded);
  // Run returns after the command has executed, so the event can be tested without a wait. The
  // reset before it rules out a signal left from earlier.
  ASSERT_TRUE(core.Run(kCoreCommandLoadCoreResources));
  EXPECT_TRUE(core.GetCompletionEvent(kCompletionCoreResourcesLoaded).IsSignalled());
  EXPECT_EQ(-1, core.GetCompletionResult(kCompletionCoreResourcesLoaded));
  // The core goes first, which leaves the reference in other as the last one; releasing that must
  // also clear the process-wide pointer.
  core_.reset();
  other.ReleaseRef();
  EXPECT_EQ(nullptr, GetProcessResourceManager());
}

// ---------------------------------------------------------------------------
// Main-thread messages and view messages.

TEST_F(ThreadedCore, MessagesReachHandlersInRegistrationOrderAfterTheirEffect) {
  TestCore& core = MakeCore();
  struct Seen {
    std::string order;
    int32_t flagsSeen = -1;
    TKZCore* core = nullptr;
  } seen;
  seen.core = &core;
  // Both handlers capture nothing and reach their state through the context pointer, the same Seen
  // for each, so one string records how their calls interleave.
  auto first = [](TKZCoreMessage* m, void* c) {
    auto* s = static_cast<Seen*>(c);
    // Read inside the handler, so the flags show that the core had applied the message before
    // passing it on.
    s->order += "a" + std::to_string(m->code);
    s->flagsSeen = s->core->GetCoreFlags();
  };
  auto second = [](TKZCoreMessage* m, void* c) { static_cast<Seen*>(c)->order += "b" + std::to_string(m->code); };
  core.AddMessageHandler(first, &seen);
  core.AddMessageHandler(second, &seen);
  core.PostStatus(kCoreStatusMapCreated);
  core.PostStatus(kCoreStatusCoreResourcesLoaded);
  Drain();
  // Each message visits both handlers before the next one starts: code 5 gives a5b5, then code 11
  // gives a11b11. The flags come from the last message, by which time both bits are set.
  EXPECT_EQ("a5b5a11b11", seen.order);
  EXPECT_EQ(kCoreFlagWorldExists | kCoreFlagResourcesLoaded, seen.flagsSeen);
}

// A presence view message: 4 bytes, the name in bytes 4-55, the value at 56.
std::vector<uint8_t> PresenceMessage(const char* name, int32_t value, size_t nameBytes = 0) {
  // The buffer starts as zeros, so a name shorter than its 52-byte field is terminated without
  // further work.
  std::vector<uint8_t> bytes(60, 0);
  // A nameBytes of 0 means the length of the string. Passing 52 fills bytes 4 to 55 completely and
  // leaves no terminator, which makes the malformed case.
  std::memcpy(bytes.data() + 4, name, nameBytes ? nameBytes : std::strlen(name));
  std::memcpy(bytes.data() + 56, &value, 4);
  return bytes;
}

TEST_F(ThreadedCore, PresenceViewMessagesSetContextsAndPrintFlag) {
  TestCore& core = MakeCore();
  // Values index the lines of a section from 0: MAIN_STRING 1 picks "Playing <LEVEL>" and LEVEL 1
  // picks "Castle", which together give "Playing Castle".
  const std::string text = "[MAIN_STRING]\nIn the menus\nPlaying <LEVEL>\n[LEVEL]\nForest\nCastle\n";
  TEDataReadStream stream(text.data(), static_cast<int32_t>(text.size()));
  ASSERT_EQ(S_OK, core.GetPresenceContexts().LoadPresenceStream(&stream));

  std::vector<uint8_t> m = PresenceMessage("MAIN_STRING", 1);
  core.PostViewMessage(1, m.data(), 60);
  // The first buffer is replaced before anything is drained, so this works only if posting does
  // not keep a pointer into it.
  m = PresenceMessage("LEVEL", 1);
  core.PostViewMessage(1, m.data(), 60);
  const uint8_t print = 1;
  core.PostViewMessage(2, &print, 1);
  Drain();
  EXPECT_EQ(std::string("Playing Castle"), core.GetPresenceContexts().GetPresenceText().CStr());
  EXPECT_EQ(1, core.GetMainStringValue());
  EXPECT_TRUE(core.GetPresenceContexts().GetPrint());

  // Malformed: too short, or a name that fills its field without a zero.
  LogCapture log;
  // The malformed messages carry 0 while the current value is 1, so accepting either of them would
  // show up in the main string value below.
  m = PresenceMessage("MAIN_STRING", 0);
  core.PostViewMessage(1, m.data(), 59);
  std::string longName(52, 'X');
  m = PresenceMessage(longName.c_str(), 0, 52);
  core.PostViewMessage(1, m.data(), 60);
  core.PostViewMessage(2, nullptr, 0);
  Drain();
  EXPECT_EQ(1, core.GetMainStringValue());
  EXPECT_TRUE(core.GetPresenceContexts().GetPrint());
  EXPECT_TRUE(log.Contains(4, "Presence view message of 59 bytes ignored"));
}

TEST_F(ThreadedCore, ProgressionEventsContextIsRemembered) {
  TestCore& core = MakeCore();
  core.SetPresenceContext("ProgressionEvents", 7);
  EXPECT_EQ(7, core.GetProgressionEventsValue());
  EXPECT_EQ(0, core.GetMainStringValue());
}

// ---------------------------------------------------------------------------
// Update: frame time.

TEST(CoreFrameTime, ScaledDurationDropsNegativeAndOverlongFrames) {
  // The 5000000 limit applies after scaling: 6000000 at 0.5 becomes 3000000 and passes, while
  // 4000000 at 2.0 becomes 8000000 and is dropped. Dropped means 0, not clamped to the limit.
  // Fractions are cut off, so 33333 at 0.5 gives 16666.
  struct Case {
    int64_t duration;
    float speed;
    int64_t expected;
  } cases[] = {
      {-1, 1.0f, 0},           {5000001, 1.0f, 0},       {5000000, 1.0f, 5000000}, {33333, 0.5f, 16666},
      {33333, 1.0f, 33333},    {0, 1.0f, 0},             {6000000, 0.5f, 3000000}, {4000000, 2.0f, 0},
      {33333, -1.0f, 0},       {INT64_MAX, 1.0f, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, ScaleFrameDuration(c.duration, c.speed)) << c.duration << " x " << c.speed;
}

TEST_F(ThreadedCore, UpdateAdvancesSimulatedTimeByScaledFramesWhileAWorldExists) {
  SetNetworkTickFeedEnabled(false);
  TestCore& core = MakeCore();
  // Set after MakeCore, which waits for the network thread's idle reset; a speed set earlier could
  // be overwritten by that reset.
  SetNetworkGameSpeed(0.5f);
  TKZFrameRecord frame;
  frame.duration = 33333;
  core.Update(frame);  // no world: speed not applied
  EXPECT_EQ(33333, core.GetSimulatedTime());

  TERef map(new TKZNewMapTCD);
  map->Release();
  ASSERT_TRUE(core.Run(kCoreCommandNewMap, map.Get()));
  core.Update(frame);
  EXPECT_EQ(33333 + 16666, core.GetSimulatedTime());
  // At half speed 10000002 scales to 5000001, one above the limit, so it adds nothing, just like
  // the negative frame.
  for (int64_t d : {int64_t{-1}, int64_t{10000002}}) {
    frame.duration = d;
    core.Update(frame);
  }
  EXPECT_EQ(33333 + 16666, core.GetSimulatedTime());

  // Suspended: view messages are drained, nothing else happens.
  SetNetworkGameSpeed(1.0f);
  core.SuspendUpdates();
  const uint8_t print = 1;
  core.PostViewMessage(2, &print, 1);
  core.PostStatus(kCoreStatusMapSaved);
  frame.duration = 1000;
  core.Update(frame);
  EXPECT_EQ(33333 + 16666, core.GetSimulatedTime());
  EXPECT_TRUE(core.GetPresenceContexts().GetPrint());
  EXPECT_FALSE(statuses_.Has(kCoreStatusMapSaved));
  core.ResumeUpdates();
  // The status queued during the suspension arrives now. Time grows by 1000 once, for this frame;
  // the suspended frame of 1000 is not made up.
  core.Update(frame);
  EXPECT_EQ(33333 + 16666 + 1000, core.GetSimulatedTime());
  EXPECT_TRUE(statuses_.Has(kCoreStatusMapSaved));
}

TEST_F(ThreadedCore, ActiveClientsAreUpdatedWithTheScaledFrame) {
  TestCore& core = MakeCore();
  TKZClientSettings settings;
  settings.words[1] = 42;
  TERef active;
  TERef idle;
  ASSERT_EQ(S_OK, core.AddClient(active, settings));
  ASSERT_EQ(S_OK, core.AddClient(idle, settings));
  EXPECT_EQ(2, core.GetClientCount());
  // The cast is valid because TestCore::CreateClient makes a TestClient for each client the core
  // adds.
  auto* a = static_cast<TestClient*>(active.Get());
  auto* b = static_cast<TestClient*>(idle.Get());
  EXPECT_EQ(&core, a->GetCore());
  EXPECT_EQ(42, a->GetSettings().words[1]);
  a->Activate();
  TKZFrameRecord frame;
  frame.duration = 20000;
  core.Update(frame);
  core.Update(frame);
  EXPECT_EQ(2, a->updates);
  // The simulated time is the sum of both 20000 frames, while the frame duration is that of the
  // last one alone.
  EXPECT_EQ(40000, a->last.simulatedTime);
  EXPECT_EQ(20000, a->last.frameDuration);
  EXPECT_EQ(0, b->updates);
}

// ---------------------------------------------------------------------------
// Scenes, world access, paths, environment.

TEST_F(ThreadedCore, SceneIsCreatedAttachedAndDetached) {
  TestCore& core = MakeCore();
  TERef scene;
  ASSERT_EQ(0, core.CreateAndInitScene(scene, nullptr));
  ASSERT_TRUE(scene.As<TKZScene>());
  EXPECT_EQ(&core, scene.As<TKZScene>()->GetCore());
  ASSERT_EQ(0, core.AttachScene(scene.As<TKZScene>(), true));
  EXPECT_EQ(scene.Get(), core.GetApplicationViewManager()->GetScene());
  EXPECT_TRUE(core.GetSharedViewManager()->ArePlayerViewsPresent());
  // The failed detach must leave the scene attached, since the same call is expected to succeed
  // once a world exists.
  EXPECT_EQ(-1, core.DetachScene());  // no world
  TERef map(new TKZNewMapTCD);
  map->Release();
  ASSERT_TRUE(core.Run(kCoreCommandNewMap, map.Get()));
  EXPECT_EQ(0, core.DetachScene());
  EXPECT_EQ(nullptr, core.GetApplicationViewManager()->GetScene());
}

// A display scene activated and deactivated through the core while its map
// runs: its player view goes with it, and the next scene is player 0.
TEST_F(ThreadedCore, ScenesActivatedAgainWhileTheMapRunsArePlayerZero) {
  SetNetworkTickFeedEnabled(false);
  TestCore& core = MakeCore();
  ASSERT_TRUE(core.Run(kCoreCommandNewMap, Make<TKZNewMapTCD>().Get()));
  ASSERT_TRUE(core.Run(kCoreCommandRegisterMap, Make<TKZRegisterMapTCD>().Get()));
  // Returns nothing because the ASSERT macros need a void function. A failure inside ends this
  // lambda but not the test, so callers check the scene again after activating it.
  auto makeScene = [&](TERef& out) {
    ASSERT_EQ(0, core.CreateAndInitScene(out, nullptr));
    ASSERT_TRUE(out.As<TKZScene>());
  };
  TERef first;
  makeScene(first);
  first.As<TKZScene>()->Activate(false);  // the environment has no sets here
  ASSERT_TRUE(first.As<TKZScene>()->IsActive());
  ASSERT_TRUE(core.Run(kCoreCommandActivateMap, Make<TKZActivateMapTCD>().Get()));
  TKZSharedViewManager* shared = core.GetSharedViewManager();
  ASSERT_TRUE(shared->AreViewsLive());

  // The display deactivates its scene, which then goes, and shows another.
  ASSERT_EQ(0, first.As<TKZScene>()->Deactivate());
  // Drops the test's reference before the second scene is made, so the two never overlap here.
  first.ReleaseRef();
  TERef second;
  makeScene(second);
  second.As<TKZScene>()->Activate(false);  // the environment has no sets here
  ASSERT_TRUE(second.As<TKZScene>()->IsActive());
  EXPECT_EQ(second.Get(), core.GetApplicationViewManager()->GetScene(0));
  {
    // The player views are shared with the simulation thread, so they are read under the lock,
    // which the block releases before Drain.
    TECriticalSectionGuard guard(shared->GetLock());
    // A view left behind by the first scene would make this 2 and could push the new scene to
    // another index.
    ASSERT_EQ(1, shared->GetPlayerViews().GetCount());
    EXPECT_EQ(0, shared->GetPlayerViews().Get(0)->playerIndex);
  }
  Drain();  // a hand-off

  // The map deactivates (the views reset on the simulation thread) while the
  // scene stays; the next scene shown is player 0 again.
  ASSERT_TRUE(core.Run(kCoreCommandDeactivateMap, nullptr));
  Drain();
  ASSERT_EQ(0, second.As<TKZScene>()->Deactivate());
  TERef third;
  makeScene(third);
  third.As<TKZScene>()->Activate(false);  // the environment has no sets here
  ASSERT_TRUE(third.As<TKZScene>()->IsActive());
  {
    TECriticalSectionGuard guard(shared->GetLock());
    ASSERT_EQ(1, shared->GetPlayerViews().GetCount());
    EXPECT_EQ(0, shared->GetPlayerViews().Get(0)->playerIndex);
  }
  EXPECT_EQ(0, third.As<TKZScene>()->Deactivate());
}

// Climbs through the world's states one at a time: no world, a new map, a started simulation, then
// a registered and activated map. Access is refused with -1 until the last step.
TEST_F(ThreadedCore, NodeAndTerrainAccessNeedAnActiveWorld) {
  SetNetworkTickFeedEnabled(false);
  TestCore& core = MakeCore();
  TEObject* node = nullptr;
  EXPECT_EQ(-1, core.BeginNodeAccess(&node));
  EXPECT_EQ(-1, core.EndTerrainAccess());
  TERef map(new TKZNewMapTCD);
  map->Release();
  ASSERT_TRUE(core.Run(kCoreCommandNewMap, map.Get()));
  EXPECT_EQ(-1, core.BeginTerrainAccess(nullptr));  // not active
  TERef start(new TKZStartSimulationTCD);
  start->Release();
  ASSERT_TRUE(core.Run(kCoreCommandStartSimulation, start.Get()));
  EXPECT_EQ(-1, core.BeginNodeAccess(&node));  // started, still not active
  TERef registration(new TKZRegisterMapTCD);
  registration->Release();
  ASSERT_TRUE(core.Run(kCoreCommandRegisterMap, registration.Get()));
  TERef activation(new TKZActivateMapTCD);
  activation->Release();
  ASSERT_TRUE(core.Run(kCoreCommandActivateMap, activation.Get()));
  ASSERT_EQ(0, core.BeginNodeAccess(&node));
  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    EXPECT_EQ(core.GetWorld()->GetNodeManager(), node);
  }
  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    // Begin holds the node lock as a reader until the matching End, so each successful Begin needs
    // its End.
    EXPECT_EQ(1, core.GetWorld()->GetNodeLock().GetReaderCount());
  }
  EXPECT_EQ(0, core.EndNodeAccess());
  ASSERT_EQ(0, core.BeginTerrainAccess(nullptr));
  EXPECT_EQ(0, core.EndTerrainAccess());
}

// The base path is the "C:\Game\" that MakeCore sets. Letter case is ignored, and the separator
// after Expansion is required: the folder name without it does not match, but the bare folder with
// it does.
TEST_F(ThreadedCore, ExpansionPathsStartWithTheBasePathFolder) {
  TestCore& core = MakeCore();
  struct Case {
    const char* name;
    bool expected;
  } cases[] = {
      {"C:\\Game\\Expansion\\Pack1\\a.rpk", true},
      {"c:\\game\\EXPANSION\\x", true},
      {"C:\\Game\\Expansion\\", true},
      {"C:\\Game\\Expansion", false},
      {"C:\\Game\\Resources\\a.rpk", false},
      {"D:\\Game\\Expansion\\a", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, core.IsExpansionPath(c.name)) << (c.name ? c.name : "null");
}

// Runs without the fixture, so it starts and stops the base library itself.
TEST(CoreEnvironment, RecordIsCreatedOnceAndDestroyed) {
  StartupBaseLibrary();
  TKZAppEnvironment* first = CreateAppEnvironment();
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(first->commandLine.IsEmpty());
  EXPECT_FALSE(first->object);
  EXPECT_EQ(0, first->value);
  EXPECT_EQ(0, first->flag);
  first->commandLine = "-windowed";
  // The second call must return the same record with its contents intact, which the command line
  // set just before confirms.
  EXPECT_EQ(first, CreateAppEnvironment());  // the record that exists
  EXPECT_EQ(std::string("-windowed"), GetAppEnvironment()->commandLine.CStr());
  DestroyAppEnvironment();
  EXPECT_EQ(nullptr, GetAppEnvironment());
  DestroyAppEnvironment();  // nothing left to destroy
  ShutdownBaseLibrary();
}

}  // namespace
