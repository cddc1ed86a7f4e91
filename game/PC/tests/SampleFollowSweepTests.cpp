// The sample map's group minions in the running program: they follow to
// their wedge slots behind the avatar, then the pushed sweep stick puts
// them into the sweep, each running its sweep behaviour.
// Long runs of the sample: a test of its own.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "game/Characters/Minions/Minion.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerRoster.h"
#include "game/World/World.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleGroup.h"

#ifdef VT_VTPACK_PROGRAM
namespace sample_follow_sweep_tests {

struct FollowerTick {
  int32_t id = -1;
  int32_t commandState = 0;
  uint32_t running = 0;
  int32_t step = -1;        // the follow's step, or the sweep's state
  float slotOff = -1.0f;    // the follow's slot from the wedge's, horizontally
  float fromWedge = -1.0f;  // the minion from its wedge slot, horizontally
  TEVector3 wedge = {0.0f, 0.0f, 0.0f};
  TEVector3 slot = {0.0f, 0.0f, 0.0f};
  TEVector3 pos = {0.0f, 0.0f, 0.0f};
};

struct FollowTick {
  int64_t time = 0;
  TEVector3 avatar = {0.0f, 0.0f, 0.0f};
  float avatarSpeed = 0.0f;
  bool sweepActive = false;
  int32_t guarding = 0;  // minions running a guard behaviour
  int32_t bearing = 0;   // minions running a flag bearer's behaviour
  std::vector<FollowerTick> minions;
};

struct FollowSeen {
  std::mutex lock;
  std::vector<FollowTick> ticks;
};

float Flat(const TEVector3& a, const TEVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The point's horizontal distance from the segment from a to b.
float OffLine(const TEVector3& p, const TEVector3& a, const TEVector3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z, length2 = dx * dx + dz * dz;
  const float t = length2 > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / length2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz));
}

void SeeFollowers(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  if (!player) return;
  FollowTick one;
  one.time = world->GetCurrentTime();
  one.sweepActive = player->sweepActive != 0;
  if (TCharacterE* avatar = player->GetAvatar()) {
    one.avatar = avatar->GetWorldTransform().position;
    one.avatarSpeed = avatar->motion.currentSpeed;
  }
  for (int32_t i = 0; i < player->GetMemberCount(); ++i) {
    TMinionE* minion = roster::MinionAt(*player, i);
    if (!minion) continue;
    FollowerTick m;
    m.id = minion->id;
    m.commandState = minion->commandState;
    m.pos = minion->GetWorldTransform().position;
    TEVector3 wedge;
    const bool slotted = player->GetMemberSlot(minion, &wedge) >= 0;
    if (slotted) m.fromWedge = Flat(minion->GetWorldTransform().position, wedge);
    m.wedge = wedge;
    if (TCBehavior* running = minion->behaviorManager.GetRunning()) {
      m.running = running->GetClassId();
      if (running->IsKindOf(TFollowMB::kClassId)) {
        auto* follow = static_cast<TFollowMB*>(running);
        m.step = follow->step;
        if (slotted && std::isfinite(follow->slotPosition.x)) m.slotOff = Flat(follow->slotPosition, wedge);
        m.slot = follow->slotPosition;
      } else if (running->IsKindOf(TSweepMB::kClassId)) {
        m.step = static_cast<TSweepMB*>(running)->state;
      }
      one.guarding += running->IsKindOf(TGuardMB::kClassId) ? 1 : 0;
      one.bearing += running->IsKindOf(TFlagMB::kClassId) ? 1 : 0;
    }
    one.minions.push_back(m);
  }
  auto* seen = static_cast<FollowSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class SampleFollowSweepRunTest : public programtest::SampleGameTest {};

// Headless at a fixed step, late enough that a slow load has ended: the
// right stick is pushed forward for two seconds, then the flag button is
// pressed. Before the push every group minion follows, standing at its
// follow slot on the way from the standing avatar to its wedge slot;
// the pushed stick puts them into the sweep (command state 4) as one body,
// each running its sweep behaviour; the flag puts those following again
// on a guard task, guarding it and one bearing the flag. After the sweep
// some minions join a lost point, so only those following again guard the
// flag.
TEST_F(SampleFollowSweepRunTest, TheMinionsFollowToTheirWedgeSlotsThenSweepThenGuardTheFlag) {
  FollowSeen seen;
  WritePadSettings();
  WriteSample();
  std::ofstream(folder_.Host("pad.txt")) << "0 pad connect 1\n"
                                            "1050 pad ry 32767\n"
                                            "1110 pad ry 0\n"
                                            "1300 pad y 1\n"
                                            "1305 pad y 0\n";
  SetWorldTickHook(&SeeFollowers, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script pad.txt "
                    "--close-after-frames 1500",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty()) << "the sample's first player";
  std::ostringstream trace;
  for (size_t i = 0; i < seen.ticks.size(); i += 10) {
    const FollowTick& t = seen.ticks[i];
    trace << i << ": avatar " << t.avatar.x << "," << t.avatar.z << " v=" << t.avatarSpeed << " sweep=" << t.sweepActive
          << " guard=" << t.guarding << "+" << t.bearing;
    for (const FollowerTick& m : t.minions)
      trace << " [" << m.id << " c" << m.commandState << " " << std::hex << m.running << std::dec << " s" << m.step
            << " off=" << m.slotOff << " at=" << m.fromWedge << " w=" << m.wedge.x << "," << m.wedge.z
            << " f=" << m.slot.x << "," << m.slot.z << " p=" << m.pos.x << "," << m.pos.z << "]";
    trace << "\n";
  }
  const auto first = [&](size_t from, auto test) {
    for (size_t i = from; i < seen.ticks.size(); ++i)
      if (test(seen.ticks[i])) return i;
    return seen.ticks.size();
  };
  const size_t started = first(0, [](const FollowTick& t) { return t.sweepActive; });
  ASSERT_LT(started, seen.ticks.size()) << "the pushed stick sweeps\n" << trace.str();
  ASSERT_GT(started, 0u);
  // The follow: every minion settled at its slot before the push.
  const FollowTick& settled = seen.ticks[started - 1];
  EXPECT_EQ(settled.avatarSpeed, 0.0f) << "the avatar stands";
  EXPECT_EQ(static_cast<int32_t>(settled.minions.size()), sample::kGroupMinionCount);
  for (const FollowerTick& m : settled.minions) {
    EXPECT_EQ(m.commandState, TMinionE::kCommandFollow) << m.id << "\n" << trace.str();
    EXPECT_EQ(m.running, TFollowMB::kClassId) << m.id;
    EXPECT_GE(m.slotOff, 0.0f) << m.id;
    // Its follow slot lies on the way from the avatar to its wedge slot, as
    // far as the ground is clear of the others (they stand around the
    // avatar from the spawn on), and it stands there.
    const float toWedge = Flat(m.wedge, settled.avatar), toSlot = Flat(m.slot, settled.avatar);
    EXPECT_LE(toSlot, toWedge + 0.25f) << m.id << " its follow slot is not beyond its wedge slot";
    EXPECT_LT(OffLine(m.slot, settled.avatar, m.wedge), 0.35f) << m.id << " its follow slot is on the way to its wedge slot";
    EXPECT_LT(Flat(m.pos, m.slot), 0.5f) << m.id << " it stands there";
  }
  // The sweep: every minion in command state 4 runs the sweep.
  const size_t swept = first(started, [](const FollowTick& t) {
    int32_t sweeping = 0;
    for (const FollowerTick& m : t.minions)
      sweeping += m.commandState == TMinionE::kCommandSweep && m.running == TSweepMB::kClassId ? 1 : 0;
    return sweeping == sample::kGroupMinionCount;
  });
  EXPECT_LT(swept, seen.ticks.size()) << "every minion sweeps as one body\n" << trace.str();
  // The flag: the minions following at the press guard it, one of them
  // bearing it.
  const size_t pressed = first(swept, [](const FollowTick& t) { return t.guarding + t.bearing > 0; });
  ASSERT_LT(pressed, seen.ticks.size()) << "the flag button plants a guarded flag\n" << trace.str();
  // Half a second before: the press hands them to the task a few ticks
  // before their guard behaviours run.
  ASSERT_GT(pressed, swept + 15);
  int32_t following = 0;
  for (const FollowerTick& m : seen.ticks[pressed - 15].minions)
    following += m.commandState == TMinionE::kCommandFollow ? 1 : 0;
  EXPECT_GT(following, 0);
  const size_t guarded = first(pressed, [&](const FollowTick& t) {
    return t.bearing == 1 && t.guarding + t.bearing == following;
  });
  EXPECT_LT(guarded, seen.ticks.size()) << "the " << following << " following minions guard the flag\n"
                                        << trace.str();
  ExpectEveryModuleDown();
}

}  // namespace sample_follow_sweep_tests
#endif
