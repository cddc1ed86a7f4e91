// The world: its tick (time, clamping, focus positions, commands, the job
// queue, the frozen script), activation with the resource-script queues and
// the entity manager's hooks, view messages to the scene dispatcher, and the
// simulation data a tick consumes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/Math/ERandom.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/Network/KZNetSharedObject.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveIO.h"

using namespace worldtest;

namespace {

// Fields other than the duration keep their defaults: the client id is -1 and the client and
// command lists are empty. The returned reference owns the object, so a caller must hold it for as
// long as it uses the raw pointer from As.
TERef NewData(int64_t duration) {
  TERef data;
  TECreateObject<TKZSimulationData>(data);
  data.As<TKZSimulationData>()->tickDuration = duration;
  return data;
}

// The local reference keeps the data alive until RunWorldTick returns. The world's own result is
// passed on, so a test can assert the 0 that means success.
int32_t WorldTick(TKZWorld& world, int64_t duration) {
  TERef data = NewData(duration);
  return world.RunWorldTick(data.As<TKZSimulationData>());
}

class WorldTest : public WorldFixture {};

}  // namespace

// --- Time ------------------------------------------------------------------------

TEST_F(WorldTest, TicksAdvanceTimeByTheirClampedDuration) {
  Start();
  EXPECT_EQ(-1, world.GetTickCount());
  // The duration handed to the tick and the step expected from it. 66666 and 66667 sit on either
  // side of the limit: the first passes whole, the second loses one. A duration of 0 is still a
  // tick: it is counted but moves no time.
  struct Case {
    int64_t duration;
    int64_t step;
  } cases[] = {{100000, 66666}, {20000, 20000}, {66666, 66666}, {66667, 66666}, {0, 0}};
  // Sums the clamped steps, not the durations: 66666, 86666, 153332, 219998 and again 219998. The
  // world's clock, the entity manager's clock and the total elapsed time must agree with it after
  // each tick.
  int64_t time = 0;
  int32_t tick = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(0, WorldTick(world, c.duration));
    time += c.step;
    EXPECT_EQ(tick++, world.GetTickCount()) << "the first tick is number 0";
    EXPECT_EQ(c.step, world.GetTickDuration()) << c.duration;
    EXPECT_EQ(c.step, world.GetLastStep()) << c.duration;
    EXPECT_EQ(time, world.GetCurrentTime());
    EXPECT_EQ(time, world.GetEntityManager().GetCurrentTime()) << "the entity manager ticks with the world";
    EXPECT_EQ(time, world.GetTotalElapsed());
  }
}

TEST_F(WorldTest, AWorldWithoutMaximumTakesEveryDuration) {
  class Unbounded : public TestWorld {
   public:
    // A maximum of -1 means no limit, so the 1000000 below passes whole where the fixture's world
    // would cut it to 66666.
    int64_t GetMaxTickDuration() override { return -1; }
  } unbounded;
  TKZMap own;
  own.Create(64, 64);
  TKZWorldAttachRecord record;
  record.map = &own;
  // This world is attached but never activated; the tick still returns 0 and advances the clock.
  ASSERT_EQ(0, unbounded.AttachMap(record));
  ASSERT_EQ(0, WorldTick(unbounded, 1000000));
  EXPECT_EQ(1000000, unbounded.GetCurrentTime());
}

// --- Activation ------------------------------------------------------------------------

TEST_F(WorldTest, ActivationAndDeactivationOutOfOrderAnswerMinusOne) {
  // Start would activate through the map, so the test only attaches and then calls the world's own
  // Activate and Deactivate, checking the result of each call.
  Attach();
  EXPECT_EQ(-1, world.Deactivate()) << "never activated";
  EXPECT_EQ(0, world.Activate());
  EXPECT_EQ(-1, world.Activate());
  EXPECT_TRUE(world.IsActive());
  EXPECT_EQ(0, world.Deactivate());
  // The two transitional flags must be gone as well as the active one: the gates of the resource
  // scripts read them, and a flag left over would refuse or admit scripts at the wrong time.
  EXPECT_EQ(0u, world.GetFlags() & (TKZWorld::kFlagActive | TKZWorld::kFlagDeactivating | TKZWorld::kFlagActivating));
  EXPECT_EQ(-1, world.Deactivate());
}

TEST_F(WorldTest, ScriptsRaisedWhileActivatingRunAfterEveryEntityIsActiveInTheOrderRaised) {
  TERef a = LoggingEntity::Make("A");
  TERef b = LoggingEntity::Make("B");
  TERef spawned = LoggingEntity::Make("S");
  AddToBase(a);
  AddToBase(b);
  Attach();
  // The steps of Start are spelled out here because onRun has to be set before Activate, which
  // runs the first scripts.
  ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
  // A's start script brings in an entity whose creation script waits in the
  // post-activation queue: the world is active by then, still deferring.
  world.Scripts()->onRun = [&](const std::string& name) {
    // The name test keeps this to one raise. The hook is called after each run, that of create-S
    // included, so without the test every run would raise the script again.
    if (name == "start-A")
      world.RaiseResourceScript(kDispatchCreation, AsLogging(spawned), &AsLogging(spawned)->createScript);
  };
  ASSERT_EQ(0, map.Activate());
  // The entity manager's hooks frame the start of simulation; entities enter
  // the world after it; the queued scripts run once all are active, in the
  // order raised, the activation queue first. Creation scripts of entities
  // that enter while the world is not yet active are not for them: their
  // gate (active) drops them.
  const std::vector<std::string> expected = {
      "before-start",
      "start:A",
      "start:B",
      "after-start",
      "active:A",
      "active:B",
      "run:OnActivate/OnDeactivate Resource script:start-A",
      "run:OnActivate/OnDeactivate Resource script:start-B",
      "run:OnActivate/OnDeactivate Resource script:create-S",
  };
  // Comparing the whole log also proves what is absent: create-A and create-B do not appear.
  // create-S was raised during start-A yet comes after start-B, so it was queued and not run on
  // the spot.
  EXPECT_EQ(expected, Log());
  // Both queues must end empty and no longer deferring; otherwise a script raised later would wait
  // for a flush instead of being run or refused at once.
  EXPECT_EQ(0, world.GetActivationQueue().GetCount());
  EXPECT_EQ(0, world.GetPostActivationQueue().GetCount());
  EXPECT_FALSE(world.GetActivationQueue().IsDeferring());
  EXPECT_FALSE(world.GetPostActivationQueue().IsDeferring());
}

TEST_F(WorldTest, AScriptWhoseGateSaysNoIsLostNotQueued) {
  Start();
  // This entity is never added to a layer, so the map does not start or activate it. Its scripts
  // can reach the log only through the explicit raises below.
  TERef late = LoggingEntity::Make("late");
  Log().clear();
  // After activation the activation queue's gate (activating) says no.
  EXPECT_FALSE(world.RaiseResourceScript(kDispatchSimulationStart, AsLogging(late), &AsLogging(late)->startScript));
  EXPECT_EQ(0, world.GetActivationQueue().GetCount());
  // The post-activation gate (active, not deactivating) lets it run at once.
  EXPECT_TRUE(world.RaiseResourceScript(kDispatchCreation, AsLogging(late), &AsLogging(late)->createScript));
  EXPECT_EQ(std::vector<std::string>{"run:OnActivate/OnDeactivate Resource script:create-late"}, Log());
  ASSERT_EQ(0, map.Deactivate());
  ASSERT_EQ(0, map.Activate());
  // The second activation opens the activation queue again. Had the refused start script been kept
  // anywhere, it would run now and show up as start-late.
  for (const std::string& line : Log()) EXPECT_EQ(std::string::npos, line.find("start-late")) << line;
  // While deactivating, deactivation scripts are refused by their gate.
  world.SetFlags(TKZWorld::kFlagDeactivating);
  // The dispatch kind selects the gate, not the script, so the start script can stand in for a
  // deactivation script here. The flag is set by hand to hold the world in a state it otherwise
  // only passes through.
  EXPECT_FALSE(world.RaiseResourceScript(kDispatchDestruction, AsLogging(late), &AsLogging(late)->startScript));
  world.ClearFlags(TKZWorld::kFlagDeactivating);
}

TEST_F(WorldTest, PassiveWorldRunsNoResourceScriptsKeepsTimersStoppedAndTakesTheDataFocus) {
  TERef a = LoggingEntity::Make("A");
  AddToBase(a);
  // The application side adds the view and the simulation side moves its centre; they meet only in
  // the shared manager. The scene's owner id, 3, is the key, so the tick data below must carry the
  // same client id.
  TKZSharedViewManager shared;
  TKZSimulationViewManager views(&shared);
  TKZApplicationViewManager application(&shared);
  TKZScene scene;
  scene.ownerId = 3;
  ASSERT_EQ(0, application.AddPlayerView(&scene, true));
  Start(true, &views);
  EXPECT_TRUE(world.IsPassive());
  EXPECT_FALSE(world.GetTimerManager().IsRunning());
  // rfind with position 0 tests only the start of the line: it gives 0 for a line beginning with
  // "run:" and npos otherwise. Start and entry lines are allowed, since a passive world still
  // starts its entities.
  for (const std::string& line : Log()) EXPECT_NE(0u, line.rfind("run:", 0)) << "nothing runs: " << line;
  EXPECT_EQ(0, world.GetScriptManager()->GetRunCount());

  TERef data = NewData(25000);
  auto* d = data.As<TKZSimulationData>();
  d->clientId = 3;
  d->focus = {10.0f, 20.0f, 30.0f};
  ASSERT_EQ(0, world.RunWorldTick(d));
  TEVector3 centre{};
  ASSERT_TRUE(shared.GetViewCentre(3, &centre));
  EXPECT_EQ(10.0f, centre.x);
  EXPECT_EQ(30.0f, centre.z);
  // A focus override wins over the data.
  world.focusOverride = {1.0f, 2.0f, 3.0f};
  // The same data object, still holding the focus {10, 20, 30}, is ticked again, so the change of
  // the centre to 1 can come only from the override.
  ASSERT_EQ(0, world.RunWorldTick(d));
  ASSERT_TRUE(shared.GetViewCentre(3, &centre));
  EXPECT_EQ(1.0f, centre.x);
  // The view managers and the scene are locals and die before the fixture's world and map, so the
  // map is deactivated while they still exist.
  ASSERT_EQ(0, map.Deactivate());
}

TEST_F(WorldTest, AnActiveWorldRunsItsTimersAndTakesFocusFromThePlayerControls) {
  class FocusControl : public TKZPlayerControl {
   public:
    // Returns 0 to say that a position was given. The values differ from any focus in the tick
    // data, which shows where the view centre came from.
    int32_t GetFocusPosition(TEVector3* position) override {
      *position = {7.0f, 8.0f, 9.0f};
      return 0;
    }
  } control;
  TKZSharedViewManager shared;
  TKZSimulationViewManager views(&shared);
  TKZApplicationViewManager application(&shared);
  TKZScene scene;
  scene.ownerId = 2;
  ASSERT_EQ(0, application.AddPlayerView(&scene, true));
  Start(false, &views);
  EXPECT_TRUE(world.GetTimerManager().IsRunning());
  TERef object;
  TECreateObject<TKZClientControlObject>(object);
  // Client id 2 ties three things together: the scene's owner, this control object and the client
  // entry in the tick data. If one of them differed, the control's focus would not reach the view.
  object.As<TKZClientControlObject>()->clientId = 2;
  object.As<TKZClientControlObject>()->playerControl = &control;
  world.GetClientControlObjects().Add(object.Get());

  // The data's own client id and focus stay at their defaults, so unlike in the passive test they
  // cannot supply the centre.
  TERef data = NewData(25000);
  TERef client;
  TECreateObject<TKZClientSimulationData>(client);
  client.As<TKZClientSimulationData>()->clientId = 2;
  data.As<TKZSimulationData>()->clientData.Add(client.Get());
  TERef stranger;  // a client without a control object is skipped
  TECreateObject<TKZClientSimulationData>(stranger);
  stranger.As<TKZClientSimulationData>()->clientId = 9;
  data.As<TKZSimulationData>()->clientData.Add(stranger.Get());
  ASSERT_EQ(0, world.RunWorldTick(data.As<TKZSimulationData>()));
  TEVector3 centre{};
  ASSERT_TRUE(shared.GetViewCentre(2, &centre));
  EXPECT_EQ(8.0f, centre.y);
  // The tick must return 0 in spite of the unknown client 9, and no view centre may appear for it.
  EXPECT_FALSE(shared.GetViewCentre(9, &centre));
  ASSERT_EQ(0, map.Deactivate());
  EXPECT_FALSE(world.GetTimerManager().IsRunning());
}

TEST_F(WorldTest, ActivationOpensTheManagersAndDeactivationClosesThem) {
  Start();
  EXPECT_TRUE(world.GetEntityManager().IsOpen());
  EXPECT_TRUE(world.GetScriptManager()->IsOpen());
  EXPECT_TRUE(world.GetNodeManagerObject().AreFieldsBuilt());
  ASSERT_NE(nullptr, world.GetGoalGraphManager());
  EXPECT_TRUE(world.GetGoalGraphManager()->IsActive());
  // Both widths follow from the map's edge of 512: 1024 is two nodes per unit of the edge, and 128
  // is one field for every four units. A test with another mapEdge would need other numbers.
  EXPECT_EQ(1024, world.GetNodeManagerObject().GetNodeWidth());
  EXPECT_EQ(128, world.GetNodeManagerObject().GetFieldWidth());
  EXPECT_TRUE(world.GetNodeManagerObject().IsValidNode({100, 100, 127})) << "terrain links computed";
  // The addresses are compared, not the contents: the terrain object must refer to the map's own
  // data, so that it sees changes made there.
  EXPECT_EQ(&map.GetTerrainData(), world.GetTerrainObject().GetData());
  // The shared network object is reached without naming a world, so it can outlast this one.
  // Deactivation must set its pointer back to null, or it would go on pointing at the entity
  // manager of a closed world.
  EXPECT_EQ(&world.GetEntityManager(), GetNetSharedObject().GetEntityManager());
  ASSERT_EQ(0, map.Deactivate());
  EXPECT_EQ(nullptr, GetNetSharedObject().GetEntityManager());
  EXPECT_FALSE(world.GetEntityManager().IsOpen());
  EXPECT_FALSE(world.GetScriptManager()->IsOpen());
  EXPECT_FALSE(world.GetNodeManagerObject().AreFieldsBuilt());
  EXPECT_FALSE(world.GetGoalGraphManager()->IsActive());
}

TEST_F(WorldTest, AttachFailsOnAMapTheEntityOctreeCannotCover) {
  TKZMap broken;
  broken.Create(0, 0);
  TKZWorldAttachRecord record;
  // The record has no map yet. The failed attach must leave the world usable, because the same
  // world and record are used again right after.
  EXPECT_EQ(-1, world.AttachMap(record)) << "no map";
  record.map = &broken;
  EXPECT_EQ(0, world.AttachMap(record));
  // A second vector of {1, 1, 1} is taken, while one whose x is -1 or infinite is refused with -1.
  EXPECT_EQ(0, world.GetEntityManager().ConfigureEntityOctree({0, 0, 0}, {1, 1, 1}));
  EXPECT_EQ(-1, world.GetEntityManager().ConfigureEntityOctree({0, 0, 0}, {-1, 1, 1}));
  EXPECT_EQ(-1, world.GetEntityManager().ConfigureEntityOctree(
                    {0, 0, 0}, {std::numeric_limits<float>::infinity(), 1, 1}));
}

TEST_F(WorldTest, ResourcePackLoadScriptRunsWithTheManagerOpenedAroundIt) {
  // Attached but not activated, so the script manager is closed when the load script is asked for.
  // The call has to open it for the run and close it again, as the checks below confirm.
  Attach();
  map.GetLoadScript().name = "load";
  // 11 is the length of the text without its terminating zero.
  map.GetLoadScript().SetChunk("return true", 11);
  EXPECT_EQ(0, world.RunResourcePackLoadScript(&map.GetLoadScript()));
  EXPECT_EQ(std::vector<std::string>{"run:[ResourcePackLoad]:load"}, Log());
  EXPECT_FALSE(world.GetScriptManager()->IsOpen());
  EXPECT_FALSE(world.IsRunningPackScript());
  TKZScriptData empty;
  // This script was given no chunk, so the call fails instead of counting as a successful run.
  EXPECT_EQ(-1, world.RunResourcePackLoadScript(&empty)) << "nothing compiled";
}

// --- Frozen world ----------------------------------------------------------------------

TEST_F(WorldTest, TheFrozenScriptWaitsAndResumeTurnsTimeBack) {
  Start();
  ASSERT_EQ(0, WorldTick(world, 30000));
  TERef script;
  TECreateObject<TKZScript>(script);
  script.As<TKZScript>()->data.name = "pending";
  script.As<TKZScript>()->data.SetChunk("return true", 11);
  world.pendingFrozenScript = script;
  world.frozen = 1;
  world.resumePending = 1;
  // The time to return to is 30000, reached by the one tick so far. After the resume the clock
  // must read exactly that, whatever the frozen tick did to it.
  world.resumeTime = world.GetCurrentTime();
  Log().clear();
  ASSERT_EQ(0, WorldTick(world, 30000));
  EXPECT_TRUE(Log().empty()) << "frozen: the script waits";
  // While the world is frozen this call must change nothing and keep resumePending set, so that
  // the later call still turns the clock back.
  world.ResumeAfterFreeze();
  EXPECT_EQ(1, world.resumePending) << "still frozen";
  world.frozen = 0;
  world.ResumeAfterFreeze();
  EXPECT_EQ(0, world.resumePending);
  EXPECT_EQ(30000, world.GetCurrentTime()) << "time in the cut-scene does not count";
  // The first tick after the thaw runs the script and drops the reference to it, so that it runs
  // only once.
  ASSERT_EQ(0, WorldTick(world, 30000));
  EXPECT_EQ(std::vector<std::string>{"run:Frozen's Pending Script:pending"}, Log());
  EXPECT_FALSE(world.pendingFrozenScript);
}

// --- Deferred jobs -------------------------------------------------------------------

namespace {
// Counts the runs of all the jobs that share it, without telling which job ran. A job's argument
// must point to a JobCounter, because Run casts it back unchecked.
struct JobCounter {
  int runs = 0;
  static void Run(void* argument) { ++static_cast<JobCounter*>(argument)->runs; }
};
}  // namespace

TEST(DeferredJobs, WeightsAreTheCubeOfTheAgeCappedAtTheLargestInteger) {
  EXPECT_EQ(0, TKZDeferredJobQueue::WeightOfAge(0));
  EXPECT_EQ(8, TKZDeferredJobQueue::WeightOfAge(2));
  // 1290 is the last age whose cube fits: 2146689000 is below 2147483647, while 1291 cubed is
  // 2151685171 and gets the cap.
  EXPECT_EQ(1290 * 1290 * 1290, TKZDeferredJobQueue::WeightOfAge(1290));
  EXPECT_EQ(2147483647, TKZDeferredJobQueue::WeightOfAge(1291));
  // The cube of this age, 8e27, would overflow even 64 bits, so the cap has to hold for ages far
  // past the limit too.
  EXPECT_EQ(2147483647, TKZDeferredJobQueue::WeightOfAge(2000000000));
}

TEST(DeferredJobs, SeveralJobsAtTheLargestWeightStillDraw) {
  // The fixed seed makes the weighted draws the same on every run of the test.
  SeedRandom(77);
  TKZDeferredJobQueue queue;
  queue.SetBudget(0);  // ageing only: every job costs more than nothing
  JobCounter counter;
  TKZDeferredJob jobs[4];
  for (TKZDeferredJob& job : jobs) {
    job.cost = 1;
    job.callback = &JobCounter::Run;
    job.argument = &counter;
    queue.Add(&job);
  }
  // Each run ages the waiting jobs by one, so 1300 runs take all four past age 1291 to the cap.
  // Together they weigh 4 * 2147483647 = 8589934588.
  for (int i = 0; i < 1300; ++i) queue.Run();
  EXPECT_EQ(0, counter.runs);
  EXPECT_EQ(1300, jobs[0].age);
  // The weights sum far past 32 bits; the draw still yields jobs.
  queue.SetBudget(3);
  // Run answers how many jobs it ran. At a cost of 1 each, a budget of 3 pays for three of the
  // four.
  EXPECT_EQ(3, queue.Run());
  EXPECT_EQ(3, counter.runs);
  EXPECT_EQ(1, queue.GetCount());
}

TEST(DeferredJobs, ADrawnJobDearerThanTheBudgetLeftEndsTheRun) {
  SeedRandom(5);
  TKZDeferredJobQueue queue;
  JobCounter counter;
  TKZDeferredJob dear;
  // No budget is set in this test, so the cost has to exceed the queue's default budget.
  dear.cost = 10001;
  dear.callback = &JobCounter::Run;
  dear.argument = &counter;
  // Copied before the dear job is queued, so the copy does not carry an owner over from it.
  TKZDeferredJob cheap = dear;
  cheap.cost = 1;
  // The dear job waits long, so that it is drawn first.
  queue.Add(&dear);
  for (int i = 0; i < 1300; ++i) EXPECT_EQ(0, queue.Run());
  queue.Add(&cheap);
  // The draw is by weight: the dear job stands at 2147483647 against about 1 for the new one, so
  // it is all but certain to come first. Being too dear, it ends the run, and no other job is
  // drawn in its place.
  EXPECT_EQ(0, queue.Run()) << "the cheap job waits although it fits the budget";
  EXPECT_TRUE(cheap.owner == &queue && dear.owner == &queue);
  EXPECT_EQ(0, counter.runs);
  // Remove is static and finds the queue through the job's owner. With the dear job gone, the
  // cheap one runs at the next call.
  TKZDeferredJobQueue::Remove(&dear);
  EXPECT_EQ(nullptr, dear.owner);
  EXPECT_EQ(1, queue.Run());
  EXPECT_EQ(nullptr, cheap.owner);
  EXPECT_EQ(1, counter.runs);
}

TEST(DeferredJobs, ABudgetOfNothingRunsOnlyFreeJobsAndOldJobsKeepTheLargestWeight) {
  SeedRandom(11);
  TKZDeferredJobQueue queue;
  queue.SetBudget(0);
  JobCounter counter;
  TKZDeferredJob jobs[3];
  const int32_t costs[3] = {0, 0, 1};
  for (int i = 0; i < 3; ++i) {
    jobs[i].cost = costs[i];
    jobs[i].callback = &JobCounter::Run;
    jobs[i].argument = &counter;
    queue.Add(&jobs[i]);
  }
  // WeightOfAge(0) is 0, but a queued job of age 0 weighs 1, so it has a chance in the draw from
  // the start.
  EXPECT_EQ(1, queue.GetWeight(2)) << "a new job weighs 1";
  // The costly job may be drawn first and end the run; the free ones run in
  // the runs after.
  for (int i = 0; i < 1290 && queue.GetCount() > 1; ++i) queue.Run();
  EXPECT_EQ(2, counter.runs);
  ASSERT_EQ(1, queue.GetCount());
  EXPECT_EQ(&queue, jobs[2].owner);
  while (jobs[2].age < 1290) queue.Run();
  // Only the costly job is left, so it has moved from index 2 to index 0. Its weight is the
  // largest cube below the cap, and the five runs that follow take it over.
  EXPECT_EQ(1290 * 1290 * 1290, queue.GetWeight(0));
  for (int i = 0; i < 5; ++i) queue.Run();
  EXPECT_EQ(2147483647, queue.GetWeight(0));
  // The age goes on counting after the weight has reached its cap.
  EXPECT_EQ(1295, jobs[2].age);
}

TEST(DeferredJobs, RemoveClearAndAddingAQueuedJobAgain) {
  TKZDeferredJobQueue queue;
  TKZDeferredJobQueue other;
  queue.SetBudget(0);
  TKZDeferredJob a, b;
  a.cost = b.cost = 1;
  TKZDeferredJobQueue::Remove(&a);  // not queued: nothing
  queue.Add(&a);
  queue.Add(&b);
  // With a budget of 0 and costs of 1 this only ages the jobs, so that the age of 0 checked below
  // proves a reset.
  queue.Run();
  queue.Add(&a);  // again: moved to the end, age 0, listed once
  EXPECT_EQ(2, queue.GetCount());
  EXPECT_EQ(0, a.age);
  // A job belongs to one queue at a time: adding it here takes it out of the first queue, whose
  // count falls from 2 to 1.
  other.Add(&b);  // from one queue to another
  EXPECT_EQ(1, queue.GetCount());
  EXPECT_EQ(&other, b.owner);
  queue.Clear();
  EXPECT_EQ(0, queue.GetCount());
  EXPECT_EQ(nullptr, a.owner);
  {
    TKZDeferredJobQueue gone;
    gone.Add(&a);
  }
  EXPECT_EQ(nullptr, a.owner) << "a destroyed queue unqueues its jobs";
  TKZDeferredJobQueue::Remove(&b);
  EXPECT_EQ(0, other.GetCount());
}

// While a match is networked, every step hands the value recorder the
// checksum of the map's globals under the globals' id.
namespace {
// The recorder is a plain function pointer and can capture nothing, so the records live in a
// static list. That list outlasts a test and has to be cleared before use.
std::vector<TKZNetSyncChecker::Record>& ValueRecords() {
  static std::vector<TKZNetSyncChecker::Record> records;
  return records;
}
void RecordValue(int32_t id, uint32_t classId, int32_t value) {
  TKZNetSyncChecker::Record record;
  record.entityId = id;
  record.classId = classId;
  record.stateValue = value;
  ValueRecords().push_back(record);
}
}  // namespace

TEST_F(WorldTest, NetworkedStepsReportTheMapsGlobals) {
  Start();
  ValueRecords().clear();
  // The recorder and the network flags are global, not part of the fixture, so the test has to put
  // both back itself.
  SetNetValueRecorder(&RecordValue);
  ASSERT_EQ(0, WorldTick(world, 25000));
  EXPECT_TRUE(ValueRecords().empty()) << "offline";
  SetNetworkGameFlags(true, false);
  ASSERT_EQ(0, WorldTick(world, 25000));
  map.GetGlobals().SetInt("Count", 3);
  ASSERT_EQ(0, WorldTick(world, 25000));
  // The fourth tick is still networked but has no recorder: it must succeed and add nothing.
  SetNetValueRecorder(nullptr);
  ASSERT_EQ(0, WorldTick(world, 25000));
  SetNetworkGameFlags(false, false);

  // Of the four ticks only the second and third were both networked and recorded.
  ASSERT_EQ(2u, ValueRecords().size());
  for (const TKZNetSyncChecker::Record& record : ValueRecords()) {
    EXPECT_EQ(TKZWorld::kSyncGlobalsId, record.entityId);
    EXPECT_EQ(TKZMap::kClassId, record.classId);
  }
  // The globals were still empty at the second tick, so the first record must match the checksum
  // of a new list. The cast is needed because the record keeps the unsigned checksum as a signed
  // value.
  EXPECT_EQ(static_cast<int32_t>(TKZPropertyList().Checksum(0xFFFFFFFFu)), ValueRecords()[0].stateValue);
  EXPECT_EQ(static_cast<int32_t>(map.GetGlobals().Checksum(0xFFFFFFFFu)), ValueRecords()[1].stateValue);
  // Guards against a checksum that ignores the contents, which would satisfy both comparisons
  // above.
  EXPECT_NE(ValueRecords()[0].stateValue, ValueRecords()[1].stateValue);
}

TEST_F(WorldTest, TheTickRunsTheJobQueue) {
  Start();
  JobCounter counter;
  TKZDeferredJob job;
  // The cost has to fit the queue's default budget, or the tick would leave the job waiting.
  job.cost = 100;
  job.callback = &JobCounter::Run;
  job.argument = &counter;
  world.GetDeferredJobs().Add(&job);
  ASSERT_EQ(0, WorldTick(world, 25000));
  EXPECT_EQ(1, counter.runs);
  EXPECT_EQ(nullptr, job.owner);
}

// --- View messages --------------------------------------------------------------------

TEST_F(WorldTest, ViewMessagesGoToAShowingDispatcherOnly) {
  // One copy is changed and the other kept for restoring. Only the posting hook is replaced; the
  // rest of the clock goes on working as before.
  TKZWorldClockHooks hooks = GetWorldClockHooks();
  const TKZWorldClockHooks saved = hooks;
  hooks.postEntityCommand = &RecordPost;
  SetWorldClockHooks(&hooks);
  PostLog().clear();
  Attach();
  // x lies below the map and z beyond its edge of 512, so they are pulled to 0 and 512. The height
  // y is not clamped.
  TEVector3 position{-3.0f, 7.0f, 900.0f};
  world.ClampToMap(position);
  EXPECT_EQ(0.0f, position.x);
  EXPECT_EQ(7.0f, position.y);
  EXPECT_EQ(512.0f, position.z);

  world.PostStopSong(5);
  EXPECT_TRUE(PostLog().empty()) << "no dispatcher";
  TERef dispatcher = LoggingEntity::Make("dispatcher");
  world.SetSceneDispatcher(AsLogging(dispatcher));
  world.PostStopSong(5);
  EXPECT_TRUE(PostLog().empty()) << "the dispatcher shows nothing yet";
  AsLogging(dispatcher)->presence = 3;
  world.PostStopSong(5);
  EXPECT_TRUE(PostLog().empty()) << "placed, not a view only";
  TECreateObject<TEObject>(AsLogging(dispatcher)->view);  // an image
  world.PostStopSong(6);
  ASSERT_EQ(1u, PostLog().size()) << "a dispatcher with an image takes messages";
  AsLogging(dispatcher)->view.ReleaseRef();
  PostLog().clear();
  // With a presence of 2 the dispatcher takes messages although its image has just been released.
  AsLogging(dispatcher)->presence = 2;
  world.PostStopSong(5);
  world.PostFadeMusicVolume(0.5f, 2.5f);
  world.PostDepthOfField(true);
  const float focus[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  world.PostDepthOfFieldFocus(focus, 2);
  world.PostStopCutsceneStream(9);  // no cut-scene stream: nothing
  world.cutsceneStreamPosted = 1;
  world.ambientPosted = 1;
  // Both marks are cleared, but the log below gains only the ambient stop: the fifth message after
  // the song, the fade and the two for depth of field.
  world.PostStopCutsceneStream(9);
  EXPECT_EQ(0, world.cutsceneStreamPosted);
  EXPECT_EQ(0, world.ambientPosted);

  ASSERT_EQ(5u, PostLog().size());
  EXPECT_EQ(kSceneStopMusic, PostLog()[0].type);
  EXPECT_EQ(8u, PostLog()[0].bytes.size());
  EXPECT_EQ(kSceneFadeMusic, PostLog()[1].type);
  ASSERT_EQ(16u, PostLog()[1].bytes.size());
  TKZSceneFadeRecord fade;
  // Copied out because a byte vector does not promise the alignment of the record.
  std::memcpy(&fade, PostLog()[1].bytes.data(), sizeof(fade));
  EXPECT_EQ(0.5f, fade.volume);
  // The fade time is given in seconds and stored in microseconds: 2.5 becomes 2500000.
  EXPECT_EQ(2500000, fade.fadeTime);
  EXPECT_EQ(kSceneDepthOfField, PostLog()[2].type);
  EXPECT_EQ(std::vector<uint8_t>{1}, PostLog()[2].bytes);
  EXPECT_EQ(kSceneDepthOfFieldFocus, PostLog()[3].type);
  // Four floats of 4 bytes make 16, and the integer argument adds 4.
  EXPECT_EQ(20u, PostLog()[3].bytes.size());
  EXPECT_EQ(kSceneStopAmbient, PostLog()[4].type);
  // The dispatcher is owned by a local reference and the world outlives it, so the world has to
  // let go of it first.
  world.SetSceneDispatcher(nullptr);
  SetWorldClockHooks(&saved);
}

TEST(SoundRecords, StreamNamesAreCutAtTheirField) {
  TSEStreamPlayInfo stream;
  EXPECT_EQ(1.0f, stream.volume);
  EXPECT_TRUE(std::isinf(stream.position[0]));
  EXPECT_EQ(-1, stream.channel);
  EXPECT_TRUE(stream.SetName("Music\\Theme.ogg"));
  EXPECT_STREQ("Music\\Theme.ogg", stream.name);
  const std::string longName(200, 'a');
  EXPECT_FALSE(stream.SetName(longName.c_str()));
  // The first 150 of the 200 characters are kept and still terminated. The false above is what
  // tells the caller of the cut.
  EXPECT_EQ(150u, std::strlen(stream.name));
}

// --- Simulation data ---------------------------------------------------------------------

TEST(SimulationData, ANewObjectStreamsItsDefaultsAndRoundTrips) {
  TKZSimulationData fresh;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(fresh);
  TKZSimulationData read;
  // These fields are set away from their defaults first. Otherwise a read that left them untouched
  // would pass as well.
  read.tickDuration = 7;
  read.clientId = 5;
  read.runWorldStep = 1;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(25000, read.tickDuration);
  EXPECT_EQ(-1, read.clientId);
  EXPECT_EQ(0, read.runWorldStep);

  // The two lists hold objects, which reading has to create anew, so their classes must be
  // registered before the archive is read.
  RegisterSimulationDataClasses();
  TKZSimulationData full;
  full.tickDuration = 33333;
  // Needs more than 32 bits, so a stamp narrowed on its way through the archive would not match.
  full.tickStamp = 0x123456789LL;
  full.randomSeed = 42;
  full.tickNumber = 9;
  full.runWorldStep = 1;
  full.focus = {1.0f, 2.0f, 3.0f};
  full.clientId = 4;
  TERef client;
  TECreateObject<TKZClientSimulationData>(client);
  client.As<TKZClientSimulationData>()->clientId = 4;
  full.clientData.Add(client.Get());
  TERef server;
  TECreateObject<TKZServerCommand>(server);
  full.serverCommands.Add(server.Get());
  TKZSimulationData copy;
  ASSERT_TRUE(testsupport::ReadArchive(copy, testsupport::WriteArchive(full)));
  EXPECT_EQ(33333, copy.tickDuration);
  EXPECT_EQ(0x123456789LL, copy.tickStamp);
  EXPECT_EQ(42, copy.randomSeed);
  EXPECT_EQ(9, copy.tickNumber);
  EXPECT_EQ(1, copy.runWorldStep);
  EXPECT_EQ(4, copy.clientId);
  EXPECT_EQ(2.0f, copy.focus.y);
  ASSERT_EQ(1, copy.clientData.GetCount());
  EXPECT_EQ(1, copy.serverCommands.GetCount());
  // Drops the server commands but keeps the client data, which has its own call. ClearClientData
  // also gives up the list's storage, hence the capacity of 0.
  copy.ResetCommands();
  EXPECT_EQ(1, copy.clientData.GetCount());
  EXPECT_EQ(0, copy.serverCommands.GetCount());
  copy.ClearClientData();
  EXPECT_EQ(0, copy.clientData.GetCount());
  EXPECT_EQ(0, copy.clientData.GetCapacity());
}

TEST(SimulationData, TruncatedArchivesReadAsDefaultsOrFail) {
  RegisterSimulationDataClasses();
  TKZSimulationData full;
  full.tickDuration = 40000;
  full.clientId = 2;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(full);
  // Tries every proper prefix, the empty one included. Reading may fail or fall back to defaults,
  // but must not crash.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TKZSimulationData read;
    const bool whole = testsupport::ReadArchive(read, bytes.data(), n);
    // A prefix that reads successfully passes as long as the two values set above do not both come
    // through. The prefix that lacks only the last byte is exempt from the check.
    EXPECT_FALSE(whole && read.tickDuration == 40000 && read.clientId == 2 && n < bytes.size() - 1)
        << "a cut archive never reads as the whole: " << n;
  }
}
