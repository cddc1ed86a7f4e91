// The sample's drunkard and bomb avoider in the running program, as a map
// run traces them: the drunkard walks to its beer, picks it up and drinks
// it, then, drunk, waits its pee delay and walks away from the avatar; it
// also turns to its food, picks it up and eats it (before or after); the
// avoider flees the bomb lit at the start and ends farther from it than the
// bomb's damage radius and its touch range, until the bomb has gone off.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/PC/WinMain.h"
#include "game/PC/tests/ProgramFixture.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleFlight.h"
#include "testsupport/SampleGroup.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampleflighttest {

class ThreadedSampleFlightTest : public programtest::SampleGameTest {};

struct Step {
  int32_t tick, running, action;
  float x, z;  // metres
};

// The traced steps of the drunkard, the avoider and the avatar (filed
// under the placed avatar's id; the player group's leader, the one the
// spawn made).
std::map<int32_t, std::vector<Step>> Parse(const std::string& trace) {
  std::map<int32_t, std::vector<Step>> traced;
  std::map<int32_t, std::vector<Step>> others;
  int32_t avatarId = -1;
  std::istringstream file(trace);
  std::string text;
  while (std::getline(file, text)) {
    if (text.rfind("group ", 0) == 0 && avatarId == -1) {
      std::istringstream fields(text);
      std::string word;
      int32_t tick = -1, id = -1, leader = -1;
      if (fields >> word >> tick >> id >> leader && id == sample::kPlayerGroupId) avatarId = leader;
    }
    if (text.empty() || text[0] == '#' || text.rfind("group ", 0) == 0) continue;
    std::istringstream fields(text);
    int32_t tick = -1, id = -1, resources = 0, behaviors = 0, running = -1, sync = 0, action = -1;
    long x = 0, z = 0;
    std::string mode;
    if (!(fields >> tick >> id >> resources >> behaviors >> mode >> running >> sync >> x >> z >> action)) continue;
    if (id == sample::kDrunkardId || id == sample::kAvoiderId)
      traced[id].push_back({tick, running, action, static_cast<float>(x) * 0.01f, static_cast<float>(z) * 0.01f});
    else
      others[id].push_back({tick, running, action, static_cast<float>(x) * 0.01f, static_cast<float>(z) * 0.01f});
  }
  if (others.count(avatarId)) traced[sample::kAvatarId] = others[avatarId];
  return traced;
}

float Distance(float x, float z, const float* at) { return std::hypot(x - at[0], z - at[1]); }

TEST_F(ThreadedSampleFlightTest, TheDrunkardDrinksEatsThenPeesAwayFromTheAvatarAndTheAvoiderFleesTheLitBomb) {
  const auto traced = Parse(RunTraced(900));
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(traced.count(sample::kDrunkardId), 1u);
  ASSERT_EQ(traced.count(sample::kAvoiderId), 1u);
  ASSERT_EQ(traced.count(sample::kAvatarId), 1u);
  const Step& avatar = traced.at(sample::kAvatarId).front();

  // The drunkard: drink-beer first (the pickup, then the drink), then the
  // pee, which walks it away from the avatar.
  const std::vector<Step>& drunk = traced.at(sample::kDrunkardId);
  int32_t drinkTick = -1, pickup = -1, drinking = -1, peeTick = -1;
  for (const Step& s : drunk) {
    if (s.running == sample::kDrinkBeerClass && drinkTick < 0) drinkTick = s.tick;
    if (s.running == sample::kDrinkBeerClass && s.action == 6 && pickup < 0) pickup = s.tick;
    if (s.running == sample::kDrinkBeerClass && s.action == 7 && drinking < 0) drinking = s.tick;
    if (s.running == sample::kPeeClass && peeTick < 0) peeTick = s.tick;
  }
  ASSERT_GE(drinkTick, 0) << "the drink-beer behaviour ran";
  EXPECT_GE(pickup, drinkTick) << "the beer picked up";
  EXPECT_GT(drinking, pickup) << "then drunk";
  ASSERT_GT(peeTick, drinking) << "drunk, it pees";
  // Its food: the eat-food behaviour's pickup, then its eat action, each
  // once (the eaten food is no target any more).
  int32_t eatTick = -1, eatPickup = -1, eating = -1, eatRuns = 0;
  for (size_t i = 0; i < drunk.size(); ++i) {
    const Step& s = drunk[i];
    if (s.running != sample::kEatFoodClass) continue;
    if (i == 0 || drunk[i - 1].running != sample::kEatFoodClass) ++eatRuns;
    if (eatTick < 0) eatTick = s.tick;
    if (s.action == 6 && eatPickup < 0) eatPickup = s.tick;
    if (s.action == sample::kEatActionId && eating < 0) eating = s.tick;
  }
  ASSERT_GE(eatTick, 0) << "the eat-food behaviour ran";
  EXPECT_GE(eatPickup, eatTick) << "the food picked up";
  EXPECT_GT(eating, eatPickup) << "then eaten";
  EXPECT_EQ(eatRuns, 1);
  const Step* before = nullptr;
  const Step* after = nullptr;
  for (const Step& s : drunk) {
    if (s.tick == peeTick) before = &s;
    if (s.running == sample::kPeeClass) after = &s;
  }
  ASSERT_TRUE(before && after);
  const float start = std::hypot(before->x - avatar.x, before->z - avatar.z);
  const float end = std::hypot(after->x - avatar.x, after->z - avatar.z);
  EXPECT_GT(end, start + 0.5f) << "the pee walk leads away from the avatar";

  // The avoider: it flees the lit bomb and stands off at least the bomb's
  // damage radius plus its touch range (1 m).
  const std::vector<Step>& avoider = traced.at(sample::kAvoiderId);
  int32_t fled = -1;
  float farthest = 0.0f;
  for (const Step& s : avoider) {
    if (s.running == sample::kAvoidBombClass && fled < 0) fled = s.tick;
    if (fled >= 0) farthest = std::max(farthest, Distance(s.x, s.z, sample::kBombPosition));
  }
  ASSERT_GE(fled, 0) << "the avoid-bomb behaviour ran";
  EXPECT_LT(Distance(avoider.front().x, avoider.front().z, sample::kBombPosition), sample::kBombDamageRadius);
  EXPECT_GE(farthest, sample::kBombDamageRadius + 1.0f) << "away beyond the blast";
  ExpectEveryModuleDown();
}

}  // namespace sampleflighttest
#endif
