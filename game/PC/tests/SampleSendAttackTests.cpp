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

class SampleSendAttackRunTest : public programtest::SampleGameTest {
 protected:
  void WritePadSettings() {
    WriteSettings(true);
    TKZRegistry settings;
    ASSERT_EQ(LoadSettingsFile("U:\\My Games\\Vorthane II\\Settings.dat", &settings), 0);
    settings.SetBool("MouseControl", false);
    ASSERT_EQ(SaveSettingsFile("U:\\My Games\\Vorthane II\\", &settings), 0);
  }
};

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

}  // namespace sample_send_attack_tests
#endif
