// The sample map's first player sends its minions at the enemy creature:
// each sent minion runs its send behaviour, is handed to the player's
// attack task at the creature and fights it from a slot around it with its
// colour's attack behaviour. A long run of the sample: a test of its own.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "game/Characters/Minions/Minion.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerRoster.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleGroup.h"
#include "testsupport/SamplePlayer.h"

#ifdef VT_VTPACK_PROGRAM
namespace sample_send_attack_tests {

// One group minion in one tick: what it runs and whether it holds a slot.
struct MinionTick {
  int32_t id = -1;
  uint32_t running = 0;  // class id of the running behaviour, 0 for none
  int32_t slot = -1;     // the attack's melee slot
  int32_t sendStep = -1;
};

struct SendTick {
  int64_t time = 0;
  int32_t sendsMade = 0;
  bool creatureDead = false;
  bool creatureSeen = false;
  std::vector<MinionTick> minions;
};

struct SendSeen {
  std::mutex lock;
  std::vector<SendTick> ticks;
};

void SeeSends(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  if (!player) return;
  SendTick one;
  one.time = world->GetCurrentTime();
  one.sendsMade = player->control.sendsMade;
  for (int32_t i = 0; i < player->GetMemberCount(); ++i) {
    TMinionE* minion = roster::MinionAt(*player, i);
    if (!minion) continue;
    MinionTick m;
    m.id = minion->id;
    if (TCBehavior* running = minion->behaviorManager.GetRunning()) {
      m.running = running->GetClassId();
      if (running->IsKindOf(TBrownAttackMB::kClassId) || running->IsKindOf(TBlueAttackMB::kClassId))
        m.slot = static_cast<TMeleeAttackMB*>(running)->melee.slotIndex;
      if (running->IsKindOf(TSendMB::kClassId)) m.sendStep = static_cast<TSendMB*>(running)->step;
    }
    one.minions.push_back(m);
  }
  if (auto* creature = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kEnemyCreatureId))) {
    one.creatureSeen = true;
    one.creatureDead = creature->IsDead();
  }
  auto* seen = static_cast<SendSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

class SampleSendAttackRunTest : public programtest::SampleGameTest {};

bool IsAttack(uint32_t classId) {
  return classId == TBrownAttackMB::kClassId || classId == TRedAttackMB::kClassId ||
         classId == TBlueAttackMB::kClassId;
}

// Headless at a fixed step, late enough that a slow load has ended: the left
// trigger locks on the enemy creature and the right trigger is held for two
// seconds. The sent minions go from the send behaviour to their colour's
// attack, claim melee slots around the creature and strike it dead.
TEST_F(SampleSendAttackRunTest, SentMinionsRunTheirSendThenAttackTheLockedCreatureFromItsSlots) {
  SendSeen seen;
  WritePadSettings();
  WriteSample();
  std::ofstream(folder_.Host("pad.txt")) << "0 pad connect 1\n"
                                            "900 pad lt 255\n"
                                            "910 pad rt 255\n"
                                            "970 pad rt 0\n"
                                            "990 pad lt 0\n";
  SetWorldTickHook(&SeeSends, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script pad.txt "
                    "--close-after-frames 1500",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty()) << "the sample's first player";
  std::ostringstream trace;
  std::map<int32_t, uint32_t> last;
  for (size_t i = 0; i < seen.ticks.size(); ++i)
    for (const MinionTick& m : seen.ticks[i].minions)
      if (last[m.id] != m.running || m.slot >= 0) {
        if (last[m.id] != m.running)
          trace << i << ": minion " << m.id << " runs " << std::hex << m.running << std::dec << " step " << m.sendStep
                << " slot " << m.slot << "\n";
        last[m.id] = m.running;
      }
  std::set<int32_t> sent, sentThenAttacking, slotted;
  size_t deadAt = seen.ticks.size();
  for (size_t i = 0; i < seen.ticks.size(); ++i) {
    for (const MinionTick& m : seen.ticks[i].minions) {
      if (m.running == TSendMB::kClassId) sent.insert(m.id);
      if (IsAttack(m.running) && sent.count(m.id)) sentThenAttacking.insert(m.id);
      if (IsAttack(m.running) && m.slot >= 0) slotted.insert(m.id);
    }
    if (deadAt == seen.ticks.size() && seen.ticks[i].creatureDead) deadAt = i;
  }
  EXPECT_GE(sent.size(), 3u) << "the held trigger sends minions\n" << trace.str();
  EXPECT_FALSE(sentThenAttacking.empty()) << "a sent minion goes on to attack\n" << trace.str();
  EXPECT_FALSE(slotted.empty()) << "an attacking minion holds a melee slot\n" << trace.str();
  EXPECT_LT(deadAt, seen.ticks.size()) << "the creature is struck dead\n" << trace.str();
  ExpectEveryModuleDown();
}

// The group's blue minion in one tick: its send's step and finish.
struct BlueTick {
  uint32_t running = 0;
  int32_t step = -1;
  int32_t finishActionId = -1;
  int64_t finishTime = 0;
  int64_t localTime = 0;
  int32_t selected = 0;
  int32_t targetId = -1;
};

struct BlueSeen {
  std::mutex lock;
  std::vector<BlueTick> ticks;
};

constexpr int32_t kBlueId = sample::kFirstGroupMinionId + sample::kGroupMinionCount - 1;
static_assert(sample::kGroupMinionTypes[sample::kGroupMinionCount - 1] == TMinionE::kBlue, "the group's last is blue");

void SeeBlue(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* blue = dynamic_cast<TMinionE*>(world->GetEntityManager().FindEntityById(kBlueId));
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  if (!blue || !player) return;
  BlueTick one;
  one.localTime = blue->localTime;
  one.selected = player->selectedColour;
  if (TCBehavior* running = blue->behaviorManager.GetRunning()) {
    one.running = running->GetClassId();
    if (running->IsKindOf(TSendMB::kClassId)) {
      auto* send = static_cast<TSendMB*>(running);
      one.step = send->step;
      one.finishActionId = send->finishActionId;
      one.finishTime = send->finishTime;
      if (auto* found = send->currentTarget.entity.As<TKZEntity>()) one.targetId = found->id;
    }
  }
  auto* seen = static_cast<BlueSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

// The blue chosen from the pad's minion menu (right shoulder held, X) and
// sent with a tap of the right trigger, no target locked, after the right
// stick turned the view off the lane (with the view straight down the lane,
// as the start flight gives it back, the blue's line-up ends away from its
// place and the send ends there, without its finish): its send ends
// without a hand-over, starts its kind's send finish and is done in the
// first update more than half a second of its own clock after the finish
// began.
TEST_F(SampleSendAttackRunTest, TheBlueSentAtNothingItCanDoFinishesAfterHalfASecond) {
  BlueSeen seen;
  WritePadSettings();
  WriteSample();
  std::ofstream(folder_.Host("pad.txt")) << "0 pad connect 1\n"
                                            "850 pad rx 24000\n"
                                            "862 pad rx 0\n"
                                            "900 pad rb 1\n"
                                            "905 pad x 1\n"
                                            "910 pad x 0\n"
                                            "915 pad rb 0\n"
                                            "930 pad rt 255\n"
                                            "933 pad rt 0\n";
  SetWorldTickHook(&SeeBlue, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script pad.txt "
                    "--close-after-frames 1100",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty()) << "the sample's blue";
  std::ostringstream trace;
  for (size_t i = 0; i < seen.ticks.size(); ++i) {
    const BlueTick& t = seen.ticks[i];
    if (t.running == TSendMB::kClassId || (i > 0 && t.selected != seen.ticks[i - 1].selected))
      trace << i << ": selected " << t.selected << " step " << t.step << " finish " << t.finishActionId << " at "
            << t.finishTime << " clock " << t.localTime << " target " << t.targetId << "\n";
  }
  size_t finishing = seen.ticks.size();
  for (size_t i = 0; i < seen.ticks.size() && finishing == seen.ticks.size(); ++i)
    if (seen.ticks[i].step == TSendMB::kFinish) finishing = i;
  ASSERT_LT(finishing, seen.ticks.size()) << "the sent blue comes to its finish\n" << trace.str();
  EXPECT_GE(seen.ticks[finishing].finishActionId, 0) << "its send finish started\n" << trace.str();
  size_t done = finishing;
  while (done < seen.ticks.size() && seen.ticks[done].step == TSendMB::kFinish) ++done;
  ASSERT_LT(done, seen.ticks.size()) << trace.str();
  EXPECT_EQ(seen.ticks[done].step, TSendMB::kDone) << trace.str();
  const int64_t began = seen.ticks[finishing].finishTime;
  EXPECT_GT(seen.ticks[done].localTime - began, TSendMB::kFinishTime) << trace.str();
  EXPECT_LE(seen.ticks[done - 1].localTime - began, TSendMB::kFinishTime) << "the first update past it\n"
                                                                            << trace.str();
  ExpectEveryModuleDown();
}

}  // namespace sample_send_attack_tests
#endif
