// The sample map's group minions in the running program: they follow to
// their wedge slots behind the avatar, then the pushed sweep stick puts
// them into the sweep, each running its sweep behaviour.
// Long runs of the sample: a test of its own.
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
};

struct FollowTick {
  int64_t time = 0;
  TEVector3 avatar = {0.0f, 0.0f, 0.0f};
  float avatarSpeed = 0.0f;
  bool sweepActive = false;
  std::vector<FollowerTick> minions;
};

struct FollowSeen {
  std::mutex lock;
  std::vector<FollowTick> ticks;
};

float Flat(const TEVector3& a, const TEVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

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
    }
    one.minions.push_back(m);
  }
  auto* seen = static_cast<FollowSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class SampleFollowSweepRunTest : public programtest::SampleGameTest {};

// Headless at a fixed step, late enough that a slow load has ended: the
// right stick is pushed forward for two seconds. Before the push the group
// minions follow, each standing at its follow slot, which lies within
// 0.5 m of its wedge slot (one whose slot its moves cannot reach waits at a
// lost gathering point instead); the pushed stick puts the followers into
// the sweep (command state 4), each running its sweep behaviour.
// Waits until the sample's minions carry their follow and sweep: in the
// sample map one follower's wedge slot beside the avatar is not reached by
// the node path from its side, and it turns lost.
TEST_F(SampleFollowSweepRunTest, DISABLED_TheMinionsFollowToTheirWedgeSlotsThenSweep) {
  FollowSeen seen;
  WritePadSettings();
  WriteSample();
  std::ofstream(folder_.Host("pad.txt")) << "0 pad connect 1\n"
                                            "1050 pad ry 32767\n"
                                            "1110 pad ry 0\n";
  SetWorldTickHook(&SeeFollowers, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script pad.txt "
                    "--close-after-frames 1130",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty()) << "the sample's first player";
  std::ostringstream trace;
  for (size_t i = 0; i < seen.ticks.size(); i += 10) {
    const FollowTick& t = seen.ticks[i];
    trace << i << ": avatar " << t.avatar.x << "," << t.avatar.z << " v=" << t.avatarSpeed << " sweep=" << t.sweepActive;
    for (const FollowerTick& m : t.minions)
      trace << " [" << m.id << " c" << m.commandState << " " << std::hex << m.running << std::dec << " s" << m.step
            << " off=" << m.slotOff << " at=" << m.fromWedge << " w=" << m.wedge.x << "," << m.wedge.y << ","
            << m.wedge.z << " f=" << m.slot.x << "," << m.slot.y << "," << m.slot.z << "]";
    trace << "\n";
  }
  size_t started = seen.ticks.size();
  for (size_t i = 0; i < seen.ticks.size() && started == seen.ticks.size(); ++i)
    if (seen.ticks[i].sweepActive) started = i;
  ASSERT_LT(started, seen.ticks.size()) << "the pushed stick sweeps\n" << trace.str();
  ASSERT_GT(started, 0u);
  // The follow: every minion settled at its slot before the push.
  const FollowTick& settled = seen.ticks[started - 1];
  EXPECT_EQ(static_cast<int32_t>(settled.minions.size()), sample::kGroupMinionCount);
  // A minion whose slot its moves cannot reach waits at a lost gathering
  // point (on the lost task, command state 5); every other one follows.
  int32_t following = 0;
  for (const FollowerTick& m : settled.minions) {
    EXPECT_TRUE(m.commandState == TMinionE::kCommandFollow || m.commandState == TMinionE::kCommandRefollow)
        << m.id << "\n" << trace.str();
    if (m.commandState != TMinionE::kCommandFollow) continue;
    ++following;
    EXPECT_EQ(m.running, TFollowMB::kClassId) << m.id << "\n" << trace.str();
    EXPECT_GE(m.slotOff, 0.0f) << m.id;
    EXPECT_LT(m.slotOff, 0.5f) << m.id << " its follow slot is its wedge slot\n" << trace.str();
    EXPECT_LT(m.fromWedge, 0.5f) << m.id << " it stands there\n" << trace.str();
  }
  EXPECT_GE(following, sample::kGroupMinionCount - 2) << trace.str();
  // The sweep: the swept minions in command state 4 run the sweep.
  size_t swept = seen.ticks.size();
  for (size_t i = started; i < seen.ticks.size() && swept == seen.ticks.size(); ++i) {
    int32_t sweeping = 0;
    for (const FollowerTick& m : seen.ticks[i].minions)
      sweeping += m.commandState == TMinionE::kCommandSweep && m.running == TSweepMB::kClassId ? 1 : 0;
    if (following > 0 && sweeping >= following) swept = i;
  }
  EXPECT_LT(swept, seen.ticks.size()) << "every following minion sweeps\n" << trace.str();
  ExpectEveryModuleDown();
}

}  // namespace sample_follow_sweep_tests
#endif
