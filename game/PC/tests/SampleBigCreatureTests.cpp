// The sample's big creature in the running program, as a map run traces it:
// it grasps a villager within its reach (devouring the one it holds), falls
// asleep 2 to 3 s after its sleep starts while its grasp rests, and wakes up
// for the grasp once the rest is over.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/PC/WinMain.h"
#include "game/PC/tests/ProgramFixture.h"
#include "testsupport/SampleBigCreature.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplebigcreaturetest {

class ThreadedSampleBigCreatureTest : public programtest::SampleGameTest {};

struct Step {
  int32_t tick, running, action;
};

std::vector<Step> ParseCharacter(const std::string& trace, int32_t wanted) {
  std::vector<Step> traced;
  std::istringstream file(trace);
  std::string text;
  while (std::getline(file, text)) {
    if (text.empty() || text[0] == '#' || text.rfind("group ", 0) == 0) continue;
    std::istringstream fields(text);
    int32_t tick = -1, id = -1, resources = 0, behaviors = 0, running = -1, sync = 0, action = -1;
    long x = 0, z = 0;
    std::string mode;
    if (!(fields >> tick >> id >> resources >> behaviors >> mode >> running >> sync >> x >> z >> action)) continue;
    if (id == wanted) traced.push_back({tick, running, action});
  }
  return traced;
}

// The ticks where the running behaviour or the action changes, as
// " tick:running/action".
std::string Changes(const std::vector<Step>& steps) {
  std::string seen;
  for (size_t i = 0; i < steps.size(); ++i)
    if (i == 0 || steps[i].action != steps[i - 1].action || steps[i].running != steps[i - 1].running)
      seen += " " + std::to_string(steps[i].tick) + ":" + std::to_string(steps[i].running) + "/" +
              std::to_string(steps[i].action);
  return seen;
}

// 20 s of the simulation at 33 ms a tick.
TEST_F(ThreadedSampleBigCreatureTest, TheCreatureGraspsDevoursSleepsAndWakesForTheNextGrasp) {
  const std::vector<Step> creature = ParseCharacter(RunTraced(600), sample::kBigCreatureId);
  ASSERT_FALSE(HasFailure());
  ASSERT_FALSE(creature.empty()) << "the creature is in the map";
  SCOPED_TRACE("the creature's steps:" + Changes(creature));
  int32_t grasped = -1, devoured = -1, slept = -1, asleep = -1, woke = -1, graspedAgain = -1;
  for (const Step& s : creature) {
    if (grasped < 0 && s.running == sample::kBigCreatureGraspClass && s.action == sample::kBigCreatureGraspActionId)
      grasped = s.tick;
    if (grasped >= 0 && devoured < 0 && s.action == sample::kBigCreatureDevourActionId) devoured = s.tick;
    if (grasped >= 0 && slept < 0 && s.running == sample::kBigCreatureSleepClass) slept = s.tick;
    if (slept >= 0 && asleep < 0 && s.action == sample::kBigCreatureHibernateActionId) asleep = s.tick;
    if (asleep >= 0 && woke < 0 && s.action == sample::kBigCreatureWakeUpActionId) woke = s.tick;
    if (woke >= 0 && graspedAgain < 0 && s.running == sample::kBigCreatureGraspClass) graspedAgain = s.tick;
  }
  ASSERT_GE(grasped, 0) << "it grasped";
  EXPECT_GT(devoured, grasped) << "and devoured the one it held";
  ASSERT_GT(slept, grasped) << "it slept while the grasp rested";
  ASSERT_GE(asleep, 0) << "it fell asleep";
  // 2 s plus a draw below 1 s, in 33 ms ticks; the hibernate is queued, so
  // it shows a tick after the wait ends.
  EXPECT_GE(asleep - slept, 2000 / 33 - 1);
  EXPECT_LE(asleep - slept, 3000 / 33 + 2);
  ASSERT_GT(woke, asleep) << "it woke up";
  EXPECT_GT(graspedAgain, woke) << "for the grasp";
  ExpectEveryModuleDown();
}

// The brute's shockwave drives back the villagers around it: a driven-back
// one falls and stands up again, and runs its other behaviours after; the
// brute consumes a villager within its bite, who is held at its mouth and dies
// there (its body goes with its dead behaviour). 20 s at 33 ms a tick.
TEST_F(ThreadedSampleBigCreatureTest, TheBrutesShockwaveDrivesBackAndItConsumesAVillager) {
  const std::string trace = RunTraced(600);
  ASSERT_FALSE(HasFailure());
  const std::vector<Step> brute = ParseCharacter(trace, sample::kBruteId);
  ASSERT_FALSE(brute.empty()) << "the brute is in the map";
  std::string seen = "the brute:" + Changes(brute);
  std::vector<std::vector<Step>> villagers;
  for (const int32_t id : sample::kBruteVictimIds) {
    villagers.push_back(ParseCharacter(trace, id));
    seen += "; " + std::to_string(id) + ":" + Changes(villagers.back());
  }
  SCOPED_TRACE(seen);
  int32_t blast = -1, consumed = -1;
  for (const Step& s : brute) {
    if (blast < 0 && s.running == sample::kShockwaveBehaviorClass) blast = s.tick;
    if (consumed < 0 && s.running == sample::kConsumeBehaviorClass) consumed = s.tick;
  }
  ASSERT_GE(blast, 0) << "the brute released its shockwave";
  EXPECT_GE(consumed, 0) << "and used its consume";
  // A villager driven back after the blast stands up in its drive-back and
  // leaves it.
  int32_t stoodUp = 0;
  for (const std::vector<Step>& villager : villagers) {
    int32_t driven = -1, standing = -1, after = -1;
    for (const Step& s : villager) {
      if (driven < 0 && s.running == sample::kDriveBackBehaviorClass && s.tick >= blast) driven = s.tick;
      if (driven >= 0 && standing < 0 && s.running == sample::kDriveBackBehaviorClass &&
          s.action == sample::kBigCreatureVillagerStandUpActionId)
        standing = s.tick;
      if (standing >= 0 && after < 0 && s.running != sample::kDriveBackBehaviorClass) after = s.tick;
    }
    if (driven >= 0 && standing > driven && after > standing) ++stoodUp;
  }
  EXPECT_GE(stoodUp, 1) << "a villager was driven back, fell, stood up and went on";
  // One villager within its bite is held at its mouth for the consume time
  // and dies there; its body goes.
  int32_t eaten = 0;
  const int32_t lastTick = brute.back().tick;
  for (const std::vector<Step>& villager : villagers) {
    int32_t held = -1, died = -1;
    for (const Step& s : villager) {
      if (held < 0 && s.running == sample::kConsumedBehaviorClass) held = s.tick;
      if (held >= 0 && died < 0 && s.running == sample::kDeadBehaviorClass) died = s.tick;
    }
    if (held < 0) continue;
    ++eaten;
    ASSERT_GT(died, held) << "the consumed villager dies";
    EXPECT_GE(died - held, 2000 / 33 - 2) << "after the consume time";
    EXPECT_LE(died - held, 2000 / 33 + 4);
    EXPECT_LT(villager.back().tick, lastTick) << "its body is removed";
  }
  EXPECT_EQ(eaten, 1) << "one villager is consumed";
  ExpectEveryModuleDown();
}

}  // namespace samplebigcreaturetest
#endif
