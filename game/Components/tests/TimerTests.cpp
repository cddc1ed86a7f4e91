// The timer component: its stored fields and clamp, and a timer on an
// entity of a running test world counting the scheduler's passes down,
// switching itself off and then running its "On Timeout" scripts.
#include <gtest/gtest.h>

#include <lua5.1/lua.h>

#include <limits>

#include "base/Object/EProperty.h"
#include "game/Components/PackSeconds.h"
#include "game/Components/Timer.h"
#include "game/Components/tests/ComponentWorld.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace worldtest;
using testsupport::ArchiveChunk;
using testsupport::ArchiveEntriesBetween;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace timertest {

TEST(PackSeconds, TruncatesAndGuardsNaNAndRange) {
  EXPECT_EQ(PackSecondsToMicroseconds(1.25), 1250000);
  // 1.9 microseconds become 1: the fraction is dropped, not rounded.
  EXPECT_EQ(PackSecondsToMicroseconds(0.0000019), 1) << "truncated";
  EXPECT_EQ(PackSecondsToMicroseconds(-0.5), -500000);
  // Converting NaN or a value out of range to an integer is undefined in C++, so these cases are
  // caught beforehand: NaN gives 0, and too large a value stops at the limit of its sign.
  EXPECT_EQ(PackSecondsToMicroseconds(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(PackSecondsToMicroseconds(1.0e30), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(PackSecondsToMicroseconds(-1.0e30), std::numeric_limits<int64_t>::min());
}

TEST(TimerResource, StoredFieldsAndClamp) {
  RegisterTimerComponentClasses();
  TTimerCR r;
  EXPECT_EQ(r.timeOut, 1.0f);
  ASSERT_NE(r.scripts.GetTimeoutTrigger(), nullptr);
  EXPECT_STREQ(r.scripts.GetTimeoutTrigger()->name.CStr(), "On Timeout");
  r.timeOut = 2.5f;
  const auto entries = ArchiveEntriesBetween(WriteArchive(r), 30, 31);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, 30);
  EXPECT_EQ(entries[0].second, testsupport::ByteFixture().F32(2.5f).Vector());
  EXPECT_EQ(entries[1].first, 31) << "the scripts, embedded";
  TTimerCR back;
  // Only entry 30 is present. Reading still succeeds without the scripts' entry 31.
  ASSERT_TRUE(ReadArchive(back, ArchiveChunk().Float(30, -3.0f).Bytes()));
  EXPECT_EQ(back.timeOut, -3.0f) << "the archive restores values unchanged";
  // The clamp belongs to the "Time Out" property alone. Setting a different one does not repair a
  // negative value that came from the archive.
  ASSERT_TRUE(SetObjectProperty(&back, "Enabled", 1));
  EXPECT_EQ(back.timeOut, -3.0f) << "setting another property leaves it";
  for (float typed : {-3.0f, 0.0f}) {
    ASSERT_TRUE(SetObjectProperty(&back, "Time Out", PropertyWordFromFloat(typed)));
    EXPECT_EQ(back.timeOut, 0.0f) << typed;
  }
  ASSERT_TRUE(SetObjectProperty(&back, "Time Out", PropertyWordFromFloat(0.5f)));
  EXPECT_EQ(back.timeOut, 0.5f);
  TEString text;
  back.GetTypeText(text);
  EXPECT_STREQ(text.CStr(), "Timer");
  EXPECT_EQ(back.ResolveLinks(nullptr, nullptr), 0) << "no owner: nothing to bind";
  EXPECT_EQ(back.scripts.scriptList, nullptr);
}

class Owner : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
};

// What the timeout script saw: the number of runs and whether the timer was
// still enabled while it ran.
int g_runs = 0;
// -1 means that no script has run yet, so it cannot be taken for the 0 of a timer found off.
int g_enabledWhileRunning = -1;
// Lets the plain Lua function reach the component under test. Add() sets it and TearDown clears it
// before the entity goes.
TTimerCE* g_timer = nullptr;

// Called by the timeout script. It samples the enabled state in the middle of the run, which is
// how the test sees that the timer goes off before its scripts start. The returned 0 is the number
// of results for Lua.
int SeeTimer(lua_State*) {
  ++g_runs;
  g_enabledWhileRunning = g_timer && g_timer->IsEnabled() ? 1 : 0;
  return 0;
}

class TimerWorld : public WorldFixture {
 protected:
  void SetUp() override {
    mapEdge = 64;
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterEntityTableClasses();
    RegisterTimerComponentClasses();
    g_runs = 0;
    g_enabledWhileRunning = -1;
    timer = componentworld::ListComponent<TTimerCR>(resource, 1);
    timer->SetName("CLOCK");
    // One resource script on the owner's resource, linked from the trigger.
    TERef script = Adopted(new TKZResourceScript);
    auto* s = script.As<TKZResourceScript>();
    s->scriptId = 7;
    s->data.name = "timeout";
    // 10 is the length of the text without its closing zero.
    s->data.SetChunk("SeeTimer()", 10);
    resource.helper.scripts.Add(s);
    TERef link = Adopted(new TKZResourceScriptLink);
    // The link names its script by id, so this must match the scriptId given above.
    link.As<TKZResourceScriptLink>()->scriptId = 7;
    timer->scripts.GetTimeoutTrigger()->links.Add(link.Get());
    // Comes after the script and the link are both in their lists, since it matches one to the
    // other, and before any entity is bound to the resource.
    ASSERT_EQ(timer->ResolveLinks(nullptr, &resource), 0);
    Start();
    lua_State* state = world.GetScriptManager()->GetState();
    ASSERT_NE(state, nullptr);
    // The script looks SeeTimer up by name when it runs, so registering it after Start() is early
    // enough: no timer exists before Add().
    lua_register(state, "SeeTimer", &SeeTimer);
  }
  void TearDown() override {
    g_timer = nullptr;
    componentworld::TakeOut(world, owner);
    // Undoes ResolveLinks from SetUp, once the component that could run the scripts has been taken
    // out.
    timer->ReleaseLinks();
    WorldFixture::TearDown();
  }
  TTimerCE* Add() {
    owner = Adopted(new Owner);
    auto* entity = owner.As<Owner>();
    EXPECT_EQ(entity->BindResource(&resource), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    g_timer = componentworld::FindComponent<TTimerCE>(entity);
    return g_timer;
  }
  TKZEComponentScheduler& Passes() { return world.GetEntityManager().GetScheduler().GetComponentScheduler(); }
  // Passes of `step` µs until the scripts ran or `limit` passes went by; the
  // number of the pass that ran them, or 0.
  int PassUntilRun(TTimerCE* c, int64_t step, int limit) {
    // Starts from the component's last time, so a second call carries on where the first stopped
    // while its pass count begins at 1 again. g_runs is not reset here: a run left over from
    // before would make the first pass return 1.
    int64_t at = c->lastTime;
    for (int pass = 1; pass <= limit; ++pass) {
      at += step;
      Passes().Tick(at);
      if (g_runs > 0) return pass;
    }
    return 0;
  }
  TLocalEntityResource resource;
  TTimerCR* timer = nullptr;
  TERef owner;
};

TEST_F(TimerWorld, RunsOutBelowZeroOffFirstThenItsScriptsOnce) {
  TTimerCE* c = Add();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->flags & TKZEComponentE::kFlagScheduled) << "armed by entering the world";
  EXPECT_EQ(c->remaining, 1000000);
  // 1000000 less four passes of 250000 is exactly 0, and the timer runs out only below 0, so the
  // fifth pass does it.
  EXPECT_EQ(PassUntilRun(c, 250000, 10), 5) << "at exactly 0 after four passes it has not run out";
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(g_enabledWhileRunning, 0) << "the scripts find the timer off";
  EXPECT_FALSE(c->flags & TKZEComponentE::kFlagScheduled);
  // Ten more seconds change nothing, because the timer is off and no longer scheduled.
  Passes().Tick(c->lastTime + 10000000);
  EXPECT_EQ(g_runs, 1) << "once";
}

TEST_F(TimerWorld, ATimeOutOfZeroRunsOnTheFirstPassWithElapsedTime) {
  timer->timeOut = 0.0f;
  TTimerCE* c = Add();
  ASSERT_NE(c, nullptr);
  // With no time gone by, remaining stays at 0, which is not below 0. One microsecond in the next
  // check brings it to -1 and runs the scripts.
  Passes().Tick(c->lastTime);
  EXPECT_EQ(g_runs, 0) << "no time went by";
  EXPECT_EQ(PassUntilRun(c, 1, 3), 1);
}

TEST_F(TimerWorld, EnablingAgainRestartsTheFullTime) {
  TTimerCE* c = Add();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PassUntilRun(c, 250000, 3), 0);
  // Three passes used 750000 of the 1000000. The next steps show that this rest is thrown away and
  // not resumed.
  EXPECT_EQ(c->remaining, 250000);
  Disable(c);
  Enable(c);
  EXPECT_EQ(c->remaining, 1000000) << "re-armed in full";
  // Four passes bring the restarted time down to exactly 0, and the single pass after them runs
  // the scripts.
  EXPECT_EQ(PassUntilRun(c, 250000, 4), 0);
  EXPECT_EQ(PassUntilRun(c, 250000, 1), 1);
  // Run out and off: enabled again it counts down anew.
  g_runs = 0;
  Enable(c);
  // Two passes of 500000 reach 0 and the third goes below. This relies on g_runs having been set
  // back to 0 first.
  EXPECT_EQ(PassUntilRun(c, 500000, 5), 3);
}

}  // namespace timertest
