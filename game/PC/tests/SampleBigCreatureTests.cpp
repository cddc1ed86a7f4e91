// The sample's big creature in the running program, as a map run traces it:
// it grasps a villager within its reach (devouring the one it holds), falls
// asleep 2 to 3 s after its sleep starts while its grasp rests, and wakes up
// for the grasp once the rest is over. Long runs of the sample: a test of its
// own.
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

std::vector<Step> ParseCreature(const std::string& trace) {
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
    if (id == sample::kBigCreatureId) traced.push_back({tick, running, action});
  }
  return traced;
}

// 20 s of the simulation at 33 ms a tick.
TEST_F(ThreadedSampleBigCreatureTest, TheCreatureGraspsDevoursSleepsAndWakesForTheNextGrasp) {
  const std::vector<Step> creature = ParseCreature(RunTraced(600));
  ASSERT_FALSE(HasFailure());
  ASSERT_FALSE(creature.empty()) << "the creature is in the map";
  std::string seen;
  for (size_t i = 0; i < creature.size(); ++i)
    if (i == 0 || creature[i].action != creature[i - 1].action || creature[i].running != creature[i - 1].running)
      seen += " " + std::to_string(creature[i].tick) + ":" + std::to_string(creature[i].running) + "/" +
              std::to_string(creature[i].action);
  SCOPED_TRACE("the creature's steps:" + seen);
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
  // 2 s plus a draw below 1 s, in 33 ms ticks.
  EXPECT_GE(asleep - slept, 2000 / 33 - 1);
  EXPECT_LE(asleep - slept, 3000 / 33 + 1);
  ASSERT_GT(woke, asleep) << "it woke up";
  EXPECT_GT(graspedAgain, woke) << "for the grasp";
  ExpectEveryModuleDown();
}

}  // namespace samplebigcreaturetest
#endif
