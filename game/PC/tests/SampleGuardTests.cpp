// The sample map's player plants a guard flag in the running program: the
// flag key's command reaches the control, whose guard task plants the
// player's flag and holds the player's following minions in slots around
// it; settled, it counts down, lets them go, and the flag lingers, fades
// and leaves with the task.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "game/Characters/Minions/Minion.h"
#include "game/Items/Flags.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleFlag.h"
#include "testsupport/SampleGroup.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampleguardtests {

struct GuardTick {
  int64_t now = 0;
  int32_t tasks = 0;
  int32_t kind = -1;  // the first task's
  int32_t minions = 0;
  int32_t placed = 0;    // minions given a place in the guard's ring
  float spread = 0.0f;   // the largest distance of a place from the spot
  int32_t tasked = 0;    // the player's minions on any task
  int32_t busy = 0;      // the player's minions running a behaviour
  int32_t guards = 0;    // ... running a guard behaviour
  int32_t bearers = 0;   // ... running a flag-bearer behaviour
  int32_t bearerState = -1;  // the bearer's flag behaviour's state, -1 without
  const void* bearer = nullptr;  // the task's bearer, compared between ticks only
  // The farthest guarding minion from its guard point (shown, not checked:
  // the sample's walks to the points fail, as the followers' do).
  float guardDrift = -1.0f;
  bool flag = false;     // the task's flag, in the world
  bool flagOfSample = false;  // made from the sample's flag resource, with its model
  float flagOffset = -1.0f;   // horizontal distance of the flag from the spot
  float opacity = -1.0f;
  uint8_t wobble = 0;
  bool bearerAtCentre = false;  // the bearer is on the task, in slot 0, on the spot
  int32_t countdownMode = 0;
  int32_t countdownTime = 0;
  int32_t settleTimer = TGuardPT::kIdle;
  // The first flag, followed past its task: in the world, and its fade.
  bool firstFlagActive = false;
  float firstFlagOpacity = -1.0f;
};

struct GuardSeen {
  std::mutex lock;
  std::vector<GuardTick> ticks;
  // The first task's flag (TFlagIE), referenced from planting until the tick
  // its task has gone, taken and dropped on the simulation thread. A flag
  // still held when the run ends (the task never went) is forgotten, not
  // released: it lived in the world's heap, which went with the world.
  TEObject* firstFlag = nullptr;
  bool planted = false;
};

void SeeGuard(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  if (!player) return;
  auto* seen = static_cast<GuardSeen*>(context);
  GuardTick one;
  one.now = player->GetEntityWorldTime();
  TPlayerTaskManager& tasks = player->taskManager;
  one.tasks = tasks.GetTaskCount();
  for (int32_t i = 0; i < player->GetMemberCount(); ++i)
    if (TCharacterE* member = player->GetMember(i); member && member->IsKindOf(TMinionE::kClassId)) {
      one.tasked += static_cast<TMinionE*>(member)->task ? 1 : 0;
      TCBehavior* running = member->behaviorManager.GetRunning();
      one.busy += running ? 1 : 0;
      one.guards += running && running->IsKindOf(TGuardMB::kClassId) ? 1 : 0;
      one.bearers += running && running->IsKindOf(TFlagMB::kClassId) ? 1 : 0;
    }
  TPlayerTask* task = tasks.GetTask(0);
  if (task) {
    one.kind = task->GetKind();
    one.minions = task->GetMinionCount();
    TEVector3 spot;
    const bool resolved = task->GetTargetRawPosition(&spot) >= 0;
    for (int32_t i = 0; resolved && i < task->GetMinionCount(); ++i) {
      TKZNode node;
      TEVector3 at;
      TMinionE* minion = task->GetMinion(i);
      if (task->GetMinionPlacement(minion, &node, &at) < 0) continue;
      ++one.placed;
      one.spread = std::fmax(one.spread, std::hypot(at.x - spot.x, at.z - spot.z));
      TCBehavior* running = minion ? minion->behaviorManager.GetRunning() : nullptr;
      if (running && running->IsKindOf(TGuardMB::kClassId)) {
        const TEVector3 own = minion->GetWorldTransform().position;
        one.guardDrift = std::fmax(one.guardDrift, std::hypot(own.x - at.x, own.z - at.z));
      }
    }
    if (task->IsKindOf(TGuardPT::kClassId)) {
      auto* guard = static_cast<TGuardPT*>(task);
      one.countdownMode = guard->countdownMode;
      one.countdownTime = guard->countdownTime;
      one.settleTimer = guard->settleTimer;
      if (TFlagIE* flag = guard->GetFlag()) {
        one.flag = flag->IsActive();
        TEResource* made = flag->GetItemResource();
        one.flagOfSample = made && flag->GetModel() &&
                           std::string(made->GetName().CStr()).find(sample::kFlagResourceName) != std::string::npos;
        const TEVector3 at = flag->GetWorldTransform().position;
        if (resolved) one.flagOffset = std::hypot(at.x - spot.x, at.z - spot.z);
        one.opacity = flag->opacity;
        one.wobble = flag->wobble;
      }
      auto* bearer = guard->bearer.As<TMinionE>();
      one.bearer = bearer;
      for (int32_t i = 0; bearer && i < bearer->behaviorManager.behaviors.GetCount(); ++i)
        if (auto* flagBehavior = dynamic_cast<TFlagMB*>(bearer->behaviorManager.behaviors.GetItem(i)))
          one.bearerState = flagBehavior->state;
      TKZNode node;
      TEVector3 at;
      one.bearerAtCentre = bearer && bearer->task.Get() == guard && bearer->guardSlot == 0 && resolved &&
                           guard->GetMinionPlacement(bearer, &node, &at) >= 0 &&
                           std::hypot(at.x - spot.x, at.z - spot.z) < 0.01f;
    }
  }
  std::lock_guard<std::mutex> guard(seen->lock);
  if (!seen->planted && task && task->IsKindOf(TGuardPT::kClassId)) {
    seen->planted = true;
    seen->firstFlag = static_cast<TGuardPT*>(task)->flag.Get();
    if (seen->firstFlag) seen->firstFlag->AddRef();
  }
  if (auto* flag = dynamic_cast<TFlagIE*>(seen->firstFlag)) {
    one.firstFlagActive = flag->IsActive();
    one.firstFlagOpacity = flag->opacity;
    if (!task) {
      seen->firstFlag = nullptr;
      flag->Release();
    }
  }
  seen->ticks.push_back(one);
}

// The first tick from `from` on that passes the test; the count when none.
template <class Test>
size_t FirstTick(const std::vector<GuardTick>& ticks, size_t from, Test test) {
  for (size_t i = from; i < ticks.size(); ++i)
    if (test(ticks[i])) return i;
  return ticks.size();
}

std::string Describe(const std::vector<GuardTick>& ticks, size_t at) {
  std::ostringstream text;
  const size_t from = at > 3 ? at - 3 : 0;
  for (size_t i = from; i < ticks.size() && i < at + 3; ++i) {
    const GuardTick& t = ticks[i];
    text << "tick " << i << " t=" << t.now << " tasks=" << t.tasks << " minions=" << t.minions
         << " settle=" << t.settleTimer << " countdown=" << t.countdownMode << "/" << t.countdownTime
         << " opacity=" << t.opacity << " busy=" << t.busy << " guards=" << t.guards << " bearers=" << t.bearers
         << " bearer state=" << t.bearerState
         << " guard drift=" << t.guardDrift << "\n";
  }
  return text.str();
}

class ThreadedSampleGuardTest : public programtest::SampleGameTest {};

constexpr int64_t kSecond = 1000000;

// Headless at a fixed step: the marker key (the flag button) pressed once
// after the load, then about 17 s of play. The press plants one guard task
// of kind 2 with the player's flag (the sample's flag resource) on its spot;
// it holds every following minion in a ring of slots, the bearer in the
// centre; the colours' guard behaviours take them to their slots and one
// bears the flag. Settled (each guards or bears it) for 2 s, it counts
// down 10 s and lets them go; the flag stands "Flag Remove Time",
// fades over "Flag Fade Time", and the task and its flag leave together.
TEST_F(ThreadedSampleGuardTest, TheFlagKeyPutsTheFollowingMinionsOnAGuardTask) {
  GuardSeen seen;
  WriteSettings(true);
  WriteSample();
  std::ofstream(folder_.Host("keys.txt")) << "900 key Q 1\n905 key Q 0\n";
  SetWorldTickHook(&SeeGuard, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script keys.txt "
                    "--close-after-frames 1460",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  seen.firstFlag = nullptr;  // see GuardSeen
  const std::vector<GuardTick>& ticks = seen.ticks;
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front().tasks, 0) << "no task before the press";
  const size_t planted = FirstTick(ticks, 0, [](const GuardTick& t) { return t.tasks > 0; });
  ASSERT_LT(planted, ticks.size()) << "the press plants a task";
  const GuardTick& held = ticks[planted];
  EXPECT_EQ(held.tasks, 1) << "the press plants one guard task";
  EXPECT_EQ(held.kind, 2);
  EXPECT_EQ(held.minions, sample::kGroupMinionCount) << "every following minion";
  EXPECT_EQ(held.tasked, sample::kGroupMinionCount);
  EXPECT_EQ(held.placed, held.minions) << "each has a slot around the spot";
  EXPECT_GT(held.spread, 0.0f) << "the ring spreads them";
  EXPECT_LT(held.spread, 10.0f);
  EXPECT_TRUE(held.flag) << "the player's flag stands in the world";
  EXPECT_TRUE(held.flagOfSample) << "made from the sample's flag resource";
  EXPECT_LT(held.flagOffset, 0.01f) << "on the spot";
  EXPECT_EQ(held.opacity, 1.0f);
  EXPECT_TRUE(held.bearerAtCentre) << "one minion bears the flag, slot 0, in the centre";

  // Settled, then the countdown.
  const size_t settling = FirstTick(ticks, planted, [](const GuardTick& t) { return t.settleTimer != TGuardPT::kIdle; });
  ASSERT_LT(settling, ticks.size()) << "the minions settle\n" << Describe(ticks, planted + 30);
  const size_t counting = FirstTick(ticks, settling, [](const GuardTick& t) { return t.countdownMode != 0; });
  ASSERT_LT(counting, ticks.size()) << "the countdown starts\n" << Describe(ticks, settling);
  for (size_t i = settling; i < counting; ++i)
    ASSERT_NE(ticks[i].settleTimer, TGuardPT::kIdle) << "settled throughout, tick " << i << "\n" << Describe(ticks, i);
  const int64_t settled = ticks[counting].now - ticks[settling - 1].now;
  EXPECT_GE(settled, 2 * kSecond) << Describe(ticks, counting);
  EXPECT_LE(settled, 2 * kSecond + 2 * 34000) << Describe(ticks, counting);
  EXPECT_EQ(ticks[counting].minions, sample::kGroupMinionCount) << "all held while counting down";

  EXPECT_EQ(ticks[counting].wobble, 1) << "the flag wobbles while the countdown runs with minions";

  // The release after the countdown.
  const size_t released = FirstTick(ticks, counting, [](const GuardTick& t) { return t.minions == 0; });
  ASSERT_LT(released, ticks.size()) << "the countdown releases the minions\n" << Describe(ticks, counting);
  const int64_t counted = ticks[released].now - ticks[counting].now;
  EXPECT_GE(counted, 10 * kSecond) << Describe(ticks, released);
  EXPECT_LE(counted, 10 * kSecond + 2 * 34000) << Describe(ticks, released);
  EXPECT_EQ(ticks[released].tasked, 0) << "every minion is free";
  EXPECT_EQ(ticks[released].tasks, 1) << "the task lingers with its flag";
  EXPECT_EQ(ticks[released].wobble, 0);
  for (size_t i = settling; i < released; ++i)
    ASSERT_EQ(ticks[i].busy, ticks[i].guards + ticks[i].bearers)
        << "every busy minion guards or bears the flag, tick " << i << "\n" << Describe(ticks, i);
  // Six guard through the countdown; the seventh is the flag's bearer. Its
  // walk to the flag fails in the sample (the node path finds no way), so
  // it finishes and the task picks the nearest again: it bears the flag or,
  // between two picks, runs nothing. When the pick is another minion, each
  // of the two changes its behaviour on its own next update: for a tick or
  // two around the change the one let go may still bear the flag or run
  // nothing, and the new one still guard.
  size_t bearing = 0;
  for (size_t i = counting; i < released; ++i) {
    const auto changed = [&](size_t at) { return at > 0 && ticks[at].bearer != ticks[at - 1].bearer; };
    const bool handingOver = changed(i) || changed(i - 1);
    ASSERT_LE(ticks[i].bearers, handingOver ? 2 : 1) << "tick " << i << "\n" << Describe(ticks, i);
    ASSERT_GE(ticks[i].guards, sample::kGroupMinionCount - (handingOver ? 2 : 1))
        << "tick " << i << "\n" << Describe(ticks, i);
    ASSERT_LE(ticks[i].guards, sample::kGroupMinionCount - (handingOver ? 0 : 1))
        << "tick " << i << "\n" << Describe(ticks, i);
    bearing += ticks[i].bearers;
  }
  EXPECT_GT(bearing, (released - counting) / 2) << "the bearer bears most of the countdown";

  // The flag stands, fades, and leaves with the task.
  const int64_t removeSpan = static_cast<int64_t>(sample::kFlagRemoveSeconds * kSecond);
  const int64_t fadeSpan = static_cast<int64_t>(sample::kFlagFadeSeconds * kSecond);
  const int64_t lastHeld = ticks[released - 1].now;
  const size_t gone = FirstTick(ticks, released, [](const GuardTick& t) { return t.tasks == 0; });
  ASSERT_LT(gone, ticks.size()) << "the task goes\n" << Describe(ticks, released);
  // The hook sees each tick before the entities tick: the fade it sees is
  // the one the previous tick's update set, at that tick's time.
  bool faded = false;
  for (size_t i = released; i < gone; ++i) {
    const GuardTick& t = ticks[i];
    ASSERT_TRUE(t.flag) << "the flag stands until the task goes, tick " << i;
    const int64_t since = ticks[i - 1].now - lastHeld;
    const double wanted = 1.0 - static_cast<double>(since - removeSpan) / static_cast<double>(fadeSpan);
    EXPECT_NEAR(t.opacity, std::fmin(std::fmax(wanted, 0.0), 1.0), 1e-4) << since << " us after";
    faded = faded || (t.opacity > 0.0f && t.opacity < 1.0f);
  }
  EXPECT_TRUE(faded) << "a fading flag between opaque and clear";
  // Done in the update of the tick before the hook first sees it gone: the
  // first past "Flag Remove Time" + "Flag Fade Time" without minions.
  EXPECT_GT(ticks[gone - 1].now - lastHeld, removeSpan + fadeSpan) << Describe(ticks, gone);
  EXPECT_LE(ticks[gone - 2].now - lastHeld, removeSpan + fadeSpan) << Describe(ticks, gone);
  EXPECT_TRUE(ticks[gone - 1].firstFlagActive);
  EXPECT_FALSE(ticks[gone].firstFlagActive) << "the flag leaves the world with its task";
  EXPECT_EQ(ticks[gone].firstFlagOpacity, 0.0f) << "clear when it goes";
  EXPECT_EQ(ticks.back().tasks, 0);
  EXPECT_EQ(ticks.back().busy, sample::kGroupMinionCount) << "free, each runs its default mode's behaviour again";
  ExpectEveryModuleDown();
}

}  // namespace sampleguardtests
#endif
