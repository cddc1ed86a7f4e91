/*
 * These tests drive a network control thread by hand: the fixture gives it a manual clock, sets it
 * up and begins its run, and each RunIteration call then does one turn of the loop on the test's
 * own thread. Tests write values to the property store or post commands to the ring, run an
 * iteration, and look at the thread's copies, the state machine or the captured debug log. A
 * smaller group checks the call contexts and kit instances. The last group uses real threads,
 * started with the core or by the test, so it has to poll or wait with a time limit for results.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/System/EDebug.h"
#include "base/System/ETime.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "kz/Network/KZNetTools.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "testsupport/DebugCapture.h"

namespace {

using Store = TKZPropertyStore;

// A clock the test moves by hand; sleeping records the milliseconds.
struct ManualClock {
  // Microseconds, while the recorded sleeps are milliseconds. Sleep does not advance this value,
  // so elapsed time is exactly what the test sets.
  int64_t now = 1000;
  std::vector<uint32_t> sleeps;
  static int64_t Now(void* self) { return static_cast<ManualClock*>(self)->now; }
  static void Sleep(void* self, uint32_t ms) { static_cast<ManualClock*>(self)->sleeps.push_back(ms); }
  // The returned clock holds a pointer to this object, so the object must stay in place for as
  // long as a thread uses the clock.
  TKZNetClock Make() { return TKZNetClock{&Now, &Sleep, this}; }
};

// A net state recording the commands it sees; it asks for `next` on `changeOn`
// and leaves the numbers in `passOn` to the default handler.
class RecordingState : public TKZBaseState {
 public:
  // With the defaults the state asks for no change and handles every number it gets. The log and
  // the next name are kept as plain pointers and must outlive the state's use of them; the tests
  // pass string literals as names.
  RecordingState(const char* name, std::vector<std::string>* log, int32_t changeOn = -1, const char* next = nullptr,
                 std::vector<int32_t> passOn = {})
      : TKZBaseState(name), name_(name), log_(log), changeOn_(changeOn), next_(next), passOn_(std::move(passOn)) {}
  // The 64-bit time arrives as two 32-bit halves, low word first: 1500 comes as word0 = 1500 and
  // word1 = 0.
  void Update(uint32_t word0, uint32_t word1) override {
    lastElapsed = static_cast<int64_t>((static_cast<uint64_t>(word1) << 32) | word0);
  }
  // Returning false hands the command to the thread's default handler, and such a command leaves
  // no log entry. Handled ones are logged as name, number and length, so three bytes of command 49
  // in state First give "First:49/3". The entry is written before the change is requested, so the
  // command that triggers a change is still credited to the old state.
  bool HandleMessage(int32_t message, const void*, int32_t length) override {
    for (int32_t pass : passOn_)
      if (pass == message) return false;
    log_->push_back(name_ + ":" + std::to_string(message) + "/" + std::to_string(length));
    if (message == changeOn_) ChangeState(next_);
    return true;
  }
  // Stays -1 until the first Update, so a state that was never updated can be told from one that
  // saw zero time.
  int64_t lastElapsed = -1;

 private:
  std::string name_;
  std::vector<std::string>* log_;
  int32_t changeOn_;
  const char* next_;
  std::vector<int32_t> passOn_;
};

// A private instance, set up and pumped by the test on its own clock.
class NetworkThreadTest : public ::testing::Test {
 protected:
  // The order matters: the debug channel must exist before the thread's SetUp, since a test checks
  // that SetUp leaves a configured channel alone, and the clock must be in place before BeginRun,
  // which takes the start time from it.
  void SetUp() override {
    StartupBaseLibrary();
    AddDebugChannel("Network", true, kDebugNoFastSlot);
    thread_.SetClock(clock_.Make());
    thread_.SetUp(nullptr);
    thread_.BeginRun();
  }
  // The thread gives up its ring and state machine before the base library goes down. One test has
  // already called EndRun itself by then, so a second EndRun has to work too.
  void TearDown() override {
    thread_.EndRun();
    ShutdownBaseLibrary();
  }

  TKZNetworkControlThread thread_;
  ManualClock clock_;
};

TEST_F(NetworkThreadTest, SetUpLeavesTheStoreTheRingAndTheMachineReady) {
  Store& store = thread_.GetPropertyStore();
  EXPECT_STREQ("Network", thread_.GetHeap()->GetName());
  EXPECT_EQ(store.GetHeap(), thread_.GetHeap());
  EXPECT_EQ(24, store.GetCount());
  // The store starts at 0 while the thread's own copy of the speed starts at 1; the two agree only
  // after a speed command has been handled.
  EXPECT_EQ(0.0f, store.GetFloat(Store::KeyOf("GameSpeed")));
  EXPECT_EQ(-1, store.GetInt(Store::KeyOf("360UserIndex")));
  EXPECT_EQ(-1, store.GetInt(Store::KeyOf("InviteeIndex")));
  ASSERT_NE(nullptr, thread_.GetStateMachine());
  EXPECT_TRUE(thread_.GetStateMachine()->IsStarted());
  EXPECT_EQ(kStateChangeLastWinsToo, thread_.GetStateMachine()->GetChangePolicy());
  ASSERT_NE(nullptr, thread_.GetNetSystem());
  EXPECT_EQ(0, thread_.GetQueuedCommandCount());
  const TEDebugChannel* channel = FindDebugChannel("Network");
  ASSERT_NE(nullptr, channel);
  EXPECT_EQ(kDebugChannelEnabled, channel->state) << "a channel configured before stays as it is";
}

TEST_F(NetworkThreadTest, SpeedAndPauseCopiesFollowTheStoreOneIterationLater) {
  Store& store = thread_.GetPropertyStore();
  store.SetFloat(2.0f, Store::KeyOf("GameSpeed"));
  store.SetBoolByName("GameIsPaused", true);
  // The commands carry no data. They tell the thread to read the store again, so the store has to
  // be written before the iteration that handles them.
  EXPECT_TRUE(thread_.PostCommand(kNetworkCommandGameSpeedChanged, nullptr, 0));
  EXPECT_TRUE(thread_.PostCommand(kNetworkCommandPauseChanged, nullptr, 0));
  EXPECT_EQ(1.0f, thread_.GetGameSpeed());
  EXPECT_FALSE(thread_.IsGamePaused());
  thread_.RunIteration();
  EXPECT_EQ(2.0f, thread_.GetGameSpeed());
  EXPECT_TRUE(thread_.IsGamePaused());
  // Exactly one entry: one iteration sleeps once, and neither SetUp nor BeginRun sleeps.
  EXPECT_EQ(std::vector<uint32_t>{TKZNetworkControlThread::kLoopSleepMs}, clock_.sleeps);

  // Command 10 switches idle ticks off; 222 does the set-up.
  thread_.SetIdleTicksEnabled(true);
  // Raised first, so that finding it false afterwards shows that the set-up command cleared it.
  store.SetBoolByName("WaitingOnSetup", true);
  thread_.PostCommand(kNetworkCommandStopTicking, nullptr, 0);
  thread_.PostCommand(kNetworkCommandSetUp, nullptr, 0);
  thread_.RunIteration();
  EXPECT_FALSE(thread_.AreIdleTicksEnabled());
  EXPECT_TRUE(thread_.IsSetupDone());
  EXPECT_FALSE(store.GetBool(Store::KeyOf("WaitingOnSetup")));
}

TEST_F(NetworkThreadTest, TheRingTakesTwentyCommandsOfUpTo714Bytes) {
  testsupport::DebugCapture log;
  std::vector<uint8_t> data(TKZNetworkControlThread::kCommandDataLimit, 0x5A);
  EXPECT_TRUE(thread_.PostCommand(99, data.data(), 714));
  EXPECT_FALSE(thread_.PostCommand(98, data.data(), 715));
  EXPECT_TRUE(log.Contains(kDebugError, "Network command 98 (715 bytes) lost"));
  // Command 99 holds the first slot and the refused 98 took none, so these 19 commands, 1001 to
  // 1019, fill the ring to 20 and the next post must fail even without data.
  for (int32_t i = 1; i < 20; ++i) EXPECT_TRUE(thread_.PostCommand(1000 + i, &i, 4)) << i;
  EXPECT_FALSE(thread_.PostCommand(97, nullptr, 0));
  EXPECT_TRUE(log.Contains(kDebugError, "Network command 97 (0 bytes) lost"));
  EXPECT_EQ(20, thread_.GetQueuedCommandCount());

  // Nobody handles these numbers: each is traced and ignored.
  thread_.RunIteration();
  EXPECT_EQ(0, thread_.GetQueuedCommandCount());
  EXPECT_TRUE(log.Contains(kDebugInfo, "WARNING: Network message with index 99 was ignored!"));
  EXPECT_TRUE(log.Contains(kDebugInfo, "WARNING: Network message with index 1019 was ignored!"));
  // A refused command leaves nothing behind in the ring, so it is never dispatched.
  EXPECT_FALSE(log.Contains(kDebugInfo, "index 98 "));
}

// A command posted after the one that requests a state change belongs to the new state. The drain
// therefore stops at the request and leaves the rest queued for the next iteration.
TEST_F(NetworkThreadTest, DrainingStopsAtAPendingStateChange) {
  std::vector<std::string> seen;
  TKZStateMachine& machine = *thread_.GetStateMachine();
  // First passes the speed command on and asks for Second on command 50.
  auto* first = new RecordingState("First", &seen, 50, "Second", {kNetworkCommandGameSpeedChanged});
  auto* second = new RecordingState("Second", &seen);
  ASSERT_EQ(S_OK, machine.AddState(first));
  ASSERT_EQ(S_OK, machine.AddState(second));
  machine.Start();
  machine.ChangeState("First");
  thread_.GetPropertyStore().SetFloat(3.0f, Store::KeyOf("GameSpeed"));

  const uint8_t payload[3] = {1, 2, 3};
  thread_.PostCommand(kNetworkCommandGameSpeedChanged, nullptr, 0);
  thread_.RunIteration();  // enters "First"; the command waits for it
  EXPECT_EQ(1, thread_.GetQueuedCommandCount());
  // First is current now and returns false for the speed command, so the thread copies 3.0 from
  // the store. The state's log stays empty.
  thread_.RunIteration();
  EXPECT_EQ(3.0f, thread_.GetGameSpeed()) << "what the state passes on reaches the default handler";
  thread_.PostCommand(49, payload, 3);
  thread_.PostCommand(50, nullptr, 0);
  thread_.PostCommand(51, payload, 2);
  thread_.PostCommand(52, nullptr, 0);
  thread_.RunIteration();
  // 49 and 50 go to First, and 50 requests the change, so 51 and 52 stay queued. The machine
  // already reaches Second within this iteration, but Second gets its commands in the next one.
  EXPECT_EQ((std::vector<std::string>{"First:49/3", "First:50/0"}), seen);
  EXPECT_EQ(2, thread_.GetQueuedCommandCount());
  EXPECT_TRUE(machine.IsCurrentState("Second"));
  thread_.RunIteration();
  EXPECT_EQ((std::vector<std::string>{"First:49/3", "First:50/0", "Second:51/2", "Second:52/0"}), seen);
}

TEST_F(NetworkThreadTest, ElapsedTimeStaysPositiveWhenTheClockGoesDown) {
  std::vector<std::string> seen;
  auto* state = new RecordingState("Only", &seen);
  TKZStateMachine& machine = *thread_.GetStateMachine();
  machine.AddState(state);
  machine.Start();
  machine.ChangeState("Only");

  clock_.now = 5000;
  // Begins the run again to move the start time to 5000; the iteration at 6500 then measures 1500.
  thread_.BeginRun();
  clock_.now = 6500;
  thread_.RunIteration();
  EXPECT_EQ(1500, thread_.GetElapsedTime());
  // The clock goes back by 500. A plain subtraction would give -500, but the thread treats a
  // smaller reading as a wrapped counter.
  clock_.now = 6000;
  thread_.RunIteration();
  EXPECT_EQ(1500, state->lastElapsed) << "the state sees the time of the iteration before";
  EXPECT_GT(thread_.GetElapsedTime(), 0);

  const int64_t maximum = static_cast<int64_t>(GetMaxMicroseconds());
  clock_.now = maximum - 5;
  thread_.BeginRun();
  clock_.now = 10;
  thread_.RunIteration();
  // 5 microseconds up to the maximum plus 10 after the wrap make 15.
  EXPECT_EQ(15, thread_.GetElapsedTime());
}

TEST_F(NetworkThreadTest, TheEndOfTheLoopReleasesTheRingAndConfirmsShutdown) {
  Store& store = thread_.GetPropertyStore();
  store.SetBoolByName("WaitingOnThreadShutdown", true);
  // EndRun clears the waiting flag that the stopping side raised. The property store can still be
  // read afterwards, although the state machine is gone and the ring takes no more commands until
  // SetUp is called again.
  thread_.EndRun();
  EXPECT_FALSE(store.GetBool(Store::KeyOf("WaitingOnThreadShutdown")));
  EXPECT_EQ(nullptr, thread_.GetStateMachine());
  testsupport::DebugCapture log;
  EXPECT_FALSE(thread_.PostCommand(7, nullptr, 0));
  EXPECT_TRUE(log.Contains(kDebugError, "Network command 7 (0 bytes) lost"));
  thread_.SetUp(nullptr);
  EXPECT_TRUE(thread_.PostCommand(7, nullptr, 0));
}

struct NotificationLog {
  std::vector<std::string> received;
  HRESULT answer = S_OK;
  // A marker that is no real heap. The test expects null here, which can come only from a callback
  // that really ran without a thread heap.
  TEHeap* heapDuringCall = reinterpret_cast<TEHeap*>(1);
  static HRESULT Callback(void* self, int32_t code, const void* data, int32_t length) {
    auto* log = static_cast<NotificationLog*>(self);
    log->heapDuringCall = GetThreadHeap();
    // Null data is replaced by an empty string, because building a std::string from a null pointer
    // is undefined; the length must then be 0. Code 13 with "abcd" is stored as "13:abcd".
    log->received.push_back(std::to_string(code) + ":" +
                            std::string(static_cast<const char*>(data ? data : ""), static_cast<size_t>(length)));
    return log->answer;
  }
};

TEST_F(NetworkThreadTest, NotificationsReachTheCallbackWithoutAThreadHeap) {
  testsupport::DebugCapture log;
  NotificationLog game;
  thread_.SendNotification(kNetNotifyReset, nullptr, 0);  // no callback: dropped
  thread_.SetNotificationCallback(&NotificationLog::Callback, &game);
  {
    // Makes the network heap the current one for this thread, so the null heap seen in the
    // callback shows that sending takes it off for the call.
    TKZNetHeapScope heap(thread_);
    thread_.SendNotification(kNetNotifyOutOfSync, "abcd", 4);
  }
  EXPECT_EQ(std::vector<std::string>{"13:abcd"}, game.received);
  EXPECT_EQ(nullptr, game.heapDuringCall);
  // The notification sent before a callback was set is dropped silently; the log has been
  // capturing since before that call.
  EXPECT_FALSE(log.Contains(kDebugError, "lost"));

  // A failing answer makes the sender log the loss. There is no second attempt.
  game.answer = E_FAIL;  // the game's ring is full
  thread_.SendNotification(kNetNotifyChat, "hi", 2);
  EXPECT_TRUE(log.Contains(kDebugError, "Network notification 24 (2 bytes) lost"));
  thread_.SetNotificationCallback(nullptr, nullptr);
  thread_.SendNotification(kNetNotifyReset, nullptr, 0);
  // The failed chat notification still reached the callback and counts as the second entry; the
  // one sent after the callback was removed does not.
  EXPECT_EQ(2u, game.received.size());
}

TEST_F(NetworkThreadTest, TracesGoToTheNetworkChannelCutToTheirBuffer) {
  testsupport::DebugCapture log;
  NetTrace("Network state: %s", "IDLE (RESET)");
  NetTrace("%s", std::string(3000, 'z').c_str());
  const std::vector<std::string> messages = log.Messages();
  ASSERT_EQ(2u, messages.size());
  EXPECT_EQ("3:Network state: IDLE (RESET)", messages[0]);
  // The text is cut to kDebugMaxLength - 2 characters, not counting the "3:" in front. The 3000
  // characters sent must stay above that number for the cut to be tested.
  EXPECT_EQ("3:" + std::string(kDebugMaxLength - 2, 'z'), messages[1]);
}

TEST(NetTools, CallContextsCarryTheKitFlags) {
  struct Case {
    bool a, b, c;
    uint32_t flags;
  };
  // All rows share 0x1006. The first argument adds 0x2000, the second being false adds 0x8, and
  // the third adds 0x20: true, true, true gives 0x1006 + 0x2000 + 0x20 = 0x3026, and all false
  // gives 0x1006 + 0x8 = 0x100E.
  const Case cases[] = {{true, true, true, 0x3026}, {false, true, false, 0x1006}, {false, false, false, 0x100E},
                        {false, true, true, 0x1026}, {true, false, false, 0x300E}};
  for (const Case& c : cases) {
    plat::NetCallContext* context = KZNetTools::MakeCallContext(c.a, c.b, c.c, 5000);
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(c.flags, context->flags) << c.a << c.b << c.c;
    EXPECT_EQ(5000u, context->timeoutMs);
    KZNetTools::SetTimeout(context, 3000);
    EXPECT_EQ(3000u, context->timeoutMs);
    plat::DeleteNetCallContext(context);
  }
  plat::NetCallContext* station = KZNetTools::MakeStationCallContext(3, true, true, 5000);
  ASSERT_NE(nullptr, station);
  EXPECT_EQ(3u, station->station);
  // Station contexts lack the 0x1000 bit but use the same low bits: 0x6 + 0x20 here, and 0x6 + 0x8
  // = 0xE below when both arguments are false.
  EXPECT_EQ(0x26u, station->flags);
  EXPECT_EQ(5000u, station->timeoutMs);
  plat::DeleteNetCallContext(station);
  station = KZNetTools::MakeStationCallContext(2, false, false, 100);
  EXPECT_EQ(0xEu, station->flags);
  plat::DeleteNetCallContext(station);
}

TEST(NetTools, KitInstancesComeAndGo) {
  // Counts are compared with this starting value, so instances that already exist in the process
  // do not disturb the test. Deleting null must leave the count alone.
  const int32_t before = plat::GetNetKitInstanceCount();
  plat::NetKitInstance* instance = plat::CreateNetKitInstance();
  ASSERT_NE(nullptr, instance);
  EXPECT_EQ(before + 1, plat::GetNetKitInstanceCount());
  plat::DeleteNetKitInstance(instance);
  plat::DeleteNetKitInstance(nullptr);
  EXPECT_EQ(before, plat::GetNetKitInstanceCount());
}

// ---------------------------------------------------------------------------
// The process-wide thread, run by the core

// Records the thread heap each network operation of the client glue runs with.
class HeapRecordingPlayers : public IKZLocalPlayers {
 public:
  // Returns itself as a non-null player pointer, which lets the binding succeed. The other methods
  // ignore the pointer they get back.
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    heaps.push_back(GetThreadHeap());
    index = 0;
    return this;
  }
  void LeavePlayer(int32_t) override { heaps.push_back(GetThreadHeap()); }
  HRESULT SubmitClientCommand(void*, TKZClientCommand*) override {
    heaps.push_back(GetThreadHeap());
    return S_OK;
  }
  bool SetFirstPlayerName(const char*, int32_t) override {
    heaps.push_back(GetThreadHeap());
    return true;
  }
  bool GetFirstPlayerName(TEString&) override {
    heaps.push_back(GetThreadHeap());
    return true;
  }
  std::vector<TEHeap*> heaps;
};

using ThreadedNetworkThread = coretest::CoreFixture;
using coretest::TestCore;

// Polls every millisecond for up to 20 seconds on the steady clock, which does not jump when the
// system time is changed. The last check after the deadline catches a condition that became true
// during the final sleep.
bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

TEST_F(ThreadedNetworkThread, RunsWithTheCoreAndEndsThroughTheShutdownHandshake) {
  TKZNetworkControlThread& network = GetNetworkControlThread();
  Store& store = network.GetPropertyStore();
  const uint32_t speedKey = Store::KeyOf("GameSpeed");
  // The network thread object and its store are shared by the whole process, so the old speed is
  // kept here and put back at the end for the tests that follow.
  const float oldSpeed = store.GetFloat(speedKey);
  TestCore& core = MakeCore();
  ASSERT_TRUE(network.IsRunning());
  EXPECT_EQ(&core, GetNetworkCore());

  SetGameSpeed(2.0f);
  // The new speed is picked up on the network thread some time after SetGameSpeed returns, so the
  // test has to poll for it.
  EXPECT_TRUE(WaitFor([] { return GetNetworkGameSpeed() == 2.0f; }));
  SetGameSpeed(0.5f);
  EXPECT_TRUE(WaitFor([] { return GetNetworkGameSpeed() == 0.5f; }));

  EXPECT_TRUE(WaitForNetworkSetup());
  EXPECT_TRUE(GetSetupDoneFlag());
  network.SetSetupDone(false);

  // Destroying the core stops the network thread and waits for its confirmation, so the checks
  // below need no polling.
  core_.reset();
  EXPECT_FALSE(network.IsRunning());
  EXPECT_FALSE(store.GetBool(Store::KeyOf("WaitingOnThreadShutdown")));
  EXPECT_EQ(nullptr, GetNetworkCore());
  store.SetFloat(oldSpeed, speedKey);
  SetNetworkGameSpeed(1.0f);
}

TEST_F(ThreadedNetworkThread, ClientGlueRunsWithTheNetworkHeap) {
  HeapRecordingPlayers players;
  SetLocalPlayers(&players);
  TestCore& core = MakeCore();
  TERef client;
  client.Adopt(new TKZClient);
  TKZClient* c = client.As<TKZClient>();
  c->Attach(&core, TKZClientSettings{});
  c->BindLocalPlayer(0);
  c->Activate();
  // Lives on the stack, which suits the stub: its SubmitClientCommand keeps no pointer to it.
  TKZGameEndsCommand command;
  EXPECT_EQ(S_OK, c->QueueClientCommand(&command));
  SetLocalPlayerName("Vorthane");
  GetLocalPlayerName();
  c->UnbindLocalPlayer();
  // The stub is a local object, so it is taken out before the client is deactivated and released.
  // It has to come after the unbinding, whose leave call must still be recorded.
  SetLocalPlayers(nullptr);
  // One entry each for binding, queueing the command, setting the name, getting it and unbinding.
  ASSERT_EQ(5u, players.heaps.size());
  for (TEHeap* heap : players.heaps) EXPECT_EQ(GetNetworkControlThread().GetHeap(), heap);
  c->Deactivate();
  client.ReleaseRef();
}

// A thread that never confirms its end.
class SilentThread : public TKZNetworkControlThread {
 public:
  // Replaces the normal loop and returns without EndRun, so the shutdown flag is never cleared. It
  // must still obey the stop request, or the shutdown would wait forever for the thread to end.
  int32_t Run() override {
    while (!IsStopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  }
};

TEST(ThreadedNetworkShutdown, WaitsAreBoundedAndLogged) {
  StartupBaseLibrary();
  {
    testsupport::DebugCapture log;
    SilentThread silent;
    SetNetworkControlThread(&silent);
    silent.SetUp(nullptr);
    silent.Start(1);
    ASSERT_TRUE(silent.IsRunning());
    // The wait for the confirmation gives up after 30 ms and logs an error, but the call still
    // returns only when the thread has ended.
    ShutDownNetworkThread(30);
    EXPECT_FALSE(silent.IsRunning()) << "shutdown goes on, and returns once the thread has ended";
    EXPECT_TRUE(log.Contains(kDebugError, "did not confirm its end within 30 ms"));

    // Nobody answers the set-up request of a thread that does not run.
    EXPECT_FALSE(WaitForNetworkSetup(30));
    EXPECT_TRUE(log.Contains(kDebugError, "set-up did not finish within 30 ms"));
    // Takes the local thread out of the process-wide slot before the scope destroys it. The scope
    // itself ends before the base library is shut down.
    SetNetworkControlThread(nullptr);
  }
  ShutdownBaseLibrary();
}

}  // namespace
