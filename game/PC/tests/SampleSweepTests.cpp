// The sample map's first player in the running program, driven by a pad:
// the right stick sweeps the player's minions, the left trigger locks on the
// enemy creature and the right trigger sends minions at it.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "game/Characters/Minions/Minion.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerRoster.h"
#include "game/World/World.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleGroup.h"
#include "testsupport/SamplePlayer.h"

#ifdef VT_VTPACK_PROGRAM
namespace sample_sweep_tests {

// What one tick left of the player's sweep and minions.
struct SweepTick {
  int64_t time = 0;
  bool sweepActive = false;
  int32_t swept = 0;
  int32_t sweeping = 0;  // group minions in state 4
  int32_t sent = 0;      // group minions in state 3
  int32_t onTask = 0;    // group minions a player task holds
  int32_t members = 0;   // the player's minions
  int32_t sendsMade = 0;
  int32_t lockedId = -1;
  float strength = 0.0f;
  TEVector2 heading = {0.0f, 0.0f};
  TEVector3 avatar = {0.0f, 0.0f, 0.0f};
  // The swept minions' targets, furthest behind the avatar along the push.
  float nearestTargetAhead = 0.0f;
  bool targetsKnown = false;
  int64_t holdTime = 0;
  int64_t sendStart = 0;
  bool arrived27 = false;  // a begin-send command came this tick
  float nearestMinion = -1.0f;
};

struct SweepSeen {
  std::mutex lock;
  std::vector<SweepTick> ticks;
};

void SeeSweep(void* context, TKZWorld* world, TKZSimulationData* data) {
  auto* game = dynamic_cast<TWorld*>(world);
  TPlayerE* player = game ? game->GetPlayer(0) : nullptr;
  if (!player) return;
  SweepTick one;
  one.time = world->GetCurrentTime();
  one.sweepActive = player->sweepActive != 0;
  TPlayerSweepManager& sweep = player->sweepManager;
  one.swept = sweep.GetSweptCount();
  one.members = player->GetMemberCount();
  for (int32_t i = 0; i < player->GetMemberCount(); ++i) {
    TMinionE* minion = roster::MinionAt(*player, i);
    if (!minion) continue;
    one.sweeping += minion->commandState == TMinionE::kCommandSweep ? 1 : 0;
    one.sent += minion->commandState == TMinionE::kCommandSent ? 1 : 0;
    one.onTask += minion->task.Get() ? 1 : 0;
  }
  const TPlayerControl& control = player->control;
  one.sendsMade = control.sendsMade;
  one.strength = control.sweepStrength;
  one.heading = control.cameraHeading;
  if (control.focusLocked && control.focusTarget.Get()) one.lockedId = control.focusTarget.As<TKZEntity>()->id;
  if (control.controlSettings)
    one.holdTime = TPlayerControl::SettingMicroseconds(control.controlSettings->sweepHoldTime);
  if (TCharacterE* avatar = player->GetAvatar()) one.avatar = avatar->GetWorldTransform().position;
  for (int32_t i = 0; i < sweep.GetSweptCount(); ++i) {
    TEVector3 target;
    if (sweep.GetMinionTarget(sweep.GetSwept(i), nullptr, &target, nullptr, false) < 0) continue;
    const float ahead = (target.x - one.avatar.x) * one.heading.x + (target.z - one.avatar.z) * one.heading.y;
    one.nearestTargetAhead = one.targetsKnown ? std::min(one.nearestTargetAhead, ahead) : ahead;
    one.targetsKnown = true;
  }
  one.sendStart = control.sendStart;
  for (int32_t i = 0; data && i < data->clientData.GetCount(); ++i) {
    auto* client = static_cast<TKZClientSimulationData*>(data->clientData.GetItem(i));
    for (int32_t k = 0; client && k < client->commands.GetCount(); ++k) {
      auto* command = static_cast<TKZClientCommand*>(client->commands.GetItem(k));
      if (command && command->typeId == 27) one.arrived27 = true;
    }
  }
  for (int32_t i = 0; i < player->GetMemberCount(); ++i) {
    TMinionE* minion = roster::MinionAt(*player, i);
    if (!minion) continue;
    const TEVector3 p = minion->GetWorldTransform().position;
    const float d = std::sqrt((p.x - one.avatar.x) * (p.x - one.avatar.x) + (p.z - one.avatar.z) * (p.z - one.avatar.z));
    if (one.nearestMinion < 0.0f || d < one.nearestMinion) one.nearestMinion = d;
  }
  auto* seen = static_cast<SweepSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->ticks.push_back(one);
}

// A run of the whole map for over a thousand frames: past a test's time
// limit under the thread sanitizer, so the suite runs in the full build only.
class SampleSweepRunTest : public programtest::SampleGameTest {};

// Headless at a fixed step, late enough that a slow load has ended: the
// right stick pushed forward for two seconds and released; then the left
// trigger locks on the enemy creature and the right trigger is held for two
// seconds. The stick puts the following minions into the sweep with targets
// ahead of the avatar along the push; the sweep ends within the hold time of
// the release; the held trigger sends the minions within reach one by one,
// each left in the sent state.
TEST_F(SampleSweepRunTest, TheStickSweepsTheMinionsAndTheTriggerSendsThem) {
  SweepSeen seen;
  WritePadSettings();
  WriteSample();
  std::ofstream(folder_.Host("pad.txt")) << "0 pad connect 1\n"
                                            "900 pad ry 32767\n"
                                            "960 pad ry 0\n"
                                            "1000 pad lt 255\n"
                                            "1010 pad rt 255\n"
                                            "1070 pad rt 0\n"
                                            "1090 pad lt 0\n";
  SetWorldTickHook(&SeeSweep, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr,
                    "--map Sample.vmp --headless --fixed-frame-step 33 --input-script pad.txt "
                    "--close-after-frames 1130",
                    0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_FALSE(seen.ticks.empty()) << "the sample's first player";
  std::ostringstream trace;
  for (size_t i = 0; i < seen.ticks.size(); ++i) {
    const SweepTick& t = seen.ticks[i];
    if (t.strength > 0.0f || t.sweepActive || t.sent > 0 || t.lockedId >= 0 || t.arrived27)
      trace << i << ": t=" << t.time << " active=" << t.sweepActive << " swept=" << t.swept
            << " state4=" << t.sweeping << " state3=" << t.sent << " sends=" << t.sendsMade << " lock=" << t.lockedId
            << " s=" << t.strength << " ahead=" << t.nearestTargetAhead << " sendStart=" << t.sendStart
            << " near=" << t.nearestMinion << " begin=" << t.arrived27 << " members=" << t.members
            << " task=" << t.onTask << "\n";
  }
  size_t started = seen.ticks.size();
  for (size_t i = 0; i < seen.ticks.size() && started == seen.ticks.size(); ++i)
    if (seen.ticks[i].sweepActive) started = i;
  ASSERT_LT(started, seen.ticks.size()) << "the pushed stick sweeps\n" << trace.str();
  EXPECT_EQ(seen.ticks[started].sweeping, sample::kGroupMinionCount) << "every following minion\n" << trace.str();
  EXPECT_EQ(seen.ticks[started].swept, sample::kGroupMinionCount);
  bool ahead = false;
  for (size_t i = started; i < seen.ticks.size() && seen.ticks[i].sweepActive; ++i)
    ahead = ahead || (seen.ticks[i].targetsKnown && seen.ticks[i].nearestTargetAhead > 0.0f);
  EXPECT_TRUE(ahead) << "the sweep's targets lie ahead of the avatar along the push\n" << trace.str();
  // The release: the last tick of the push, then the end within the hold.
  size_t lastPush = started;
  while (lastPush + 1 < seen.ticks.size() && seen.ticks[lastPush + 1].strength > 0.0f) ++lastPush;
  size_t ended = lastPush;
  while (ended < seen.ticks.size() && seen.ticks[ended].sweepActive) ++ended;
  ASSERT_LT(ended, seen.ticks.size()) << "the sweep ends\n" << trace.str();
  // A tick's commands are carried out after the player's update that the
  // tick's trace shows: the release acts one tick after the last push seen.
  EXPECT_LE(seen.ticks[ended].time - seen.ticks[lastPush].time, seen.ticks[lastPush].holdTime + 2 * 33334)
      << "within the hold time of the release\n"
      << trace.str();
  EXPECT_EQ(seen.ticks[ended].swept, 0) << "the minions leave the sweep";
  size_t sending = ended;
  while (sending < seen.ticks.size() && seen.ticks[sending].sendStart == 0) ++sending;
  ASSERT_LT(sending, seen.ticks.size()) << "the right trigger starts the send stream\n" << trace.str();
  size_t stopped = sending;
  while (stopped < seen.ticks.size() && seen.ticks[stopped].sendStart != 0) ++stopped;
  ASSERT_LT(stopped, seen.ticks.size()) << "its release ends it";
  EXPECT_NEAR(static_cast<double>(seen.ticks[stopped].time - seen.ticks[sending].time), 2000000.0, 200000.0)
      << "held for two seconds";
  EXPECT_LT(seen.ticks[sending].nearestMinion, roster::kPickRange) << "a minion within a send's reach";
  // The stream's first pulse at once, then the ramp from one a second
  // towards five (reached after four seconds): three to five in two seconds.
  const int32_t sends = seen.ticks[stopped].sendsMade - seen.ticks[sending - 1].sendsMade;
  EXPECT_GE(sends, 3) << trace.str();
  EXPECT_LE(sends, 5) << trace.str();
  // A sent minion that reached the creature was handed to the attack task.
  EXPECT_EQ(seen.ticks[stopped].sent + seen.ticks[stopped].onTask - seen.ticks[sending - 1].onTask, sends)
      << "each sent minion still sent or on the task at its target\n"
      << trace.str();
  ASSERT_LT(sending + 1, seen.ticks.size());
  EXPECT_EQ(seen.ticks[sending + 1].sent, 1) << "the first pulse at once\n" << trace.str();
  EXPECT_EQ(seen.ticks[sending + 1].lockedId, sample::kEnemyCreatureId) << "sent while locked on the creature";
  ExpectEveryModuleDown();
}

}  // namespace sample_sweep_tests
#endif
