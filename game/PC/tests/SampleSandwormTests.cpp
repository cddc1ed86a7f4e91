// The sample's sandworm in the running program, as a map run traces it: it
// hibernates at its home spot, comes up there to hunt, erupts under its prey
// after its tremor, grasps and devours it, rests and goes back to sleep at
// home.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/Behaviors/Creatures/SandwormBehavior.h"
#include "game/PC/WinMain.h"
#include "game/PC/tests/ProgramFixture.h"
#include "testsupport/SampleSandworm.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplesandwormtest {

class ThreadedSampleSandwormTest : public programtest::SampleGameTest {};

struct Step {
  int32_t tick, running, action;
  float x, z;  // metres
};

// The traced steps of one character.
std::vector<Step> Parse(const std::string& trace, int32_t who) {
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
    if (id == who)
      traced.push_back({tick, running, action, static_cast<float>(x) * 0.01f, static_cast<float>(z) * 0.01f});
  }
  return traced;
}

float Distance(const Step& s, const float* at) { return std::hypot(s.x - at[0], s.z - at[1]); }

struct Posted {
  int32_t tick, player, command, size;
};

// The image commands the trace saw posted to the players.
std::vector<Posted> ParsePosts(const std::string& trace) {
  std::vector<Posted> posted;
  std::istringstream file(trace);
  std::string text;
  while (std::getline(file, text)) {
    if (text.rfind("player ", 0) != 0) continue;
    std::istringstream fields(text.substr(7));
    Posted p{};
    if (fields >> p.tick >> p.player >> p.command >> p.size) posted.push_back(p);
  }
  return posted;
}

// The first step at or after `from` running the action (-1 none).
int32_t FirstWith(const std::vector<Step>& steps, int32_t action, int32_t from) {
  for (const Step& s : steps)
    if (s.tick >= from && s.action == action) return s.tick;
  return -1;
}

TEST_F(ThreadedSampleSandwormTest, TheSandwormHuntsEruptsUnderItsPreyDevoursItAndSleepsAgainAtHome) {
  const std::string trace = RunTraced(600);
  const std::vector<Step> worm = Parse(trace, sample::kSandwormId);
  const std::vector<Step> prey = Parse(trace, sample::kSandwormPreyId);
  ASSERT_FALSE(HasFailure());
  ASSERT_FALSE(worm.empty());
  std::string seen;
  for (size_t i = 0; i < worm.size(); ++i)
    if (i == 0 || worm[i].action != worm[i - 1].action || worm[i].running != worm[i - 1].running)
      seen += " " + std::to_string(worm[i].tick) + ":" + std::to_string(worm[i].running) + "/" +
              std::to_string(worm[i].action) + "@" + std::to_string(worm[i].x) + "," + std::to_string(worm[i].z);
  SCOPED_TRACE("the sandworm's steps:" + seen);
  // Its one behaviour runs from its first step; the hibernation comes first.
  for (const Step& s : worm)
    if (s.tick > 0) {
      EXPECT_EQ(s.running, sample::kSandwormClass) << s.tick;
    }
  const int32_t hibernated = FirstWith(worm, sample::kSandwormHibernateActionId, 0);
  ASSERT_GE(hibernated, 0) << "it hibernated";
  const int32_t woke = FirstWith(worm, -1, hibernated);
  ASSERT_GT(woke, hibernated) << "and came up to hunt";
  const int32_t erupted = FirstWith(worm, sample::kSandwormEruptActionId, woke);
  ASSERT_GT(erupted, woke) << "it felt its prey and erupted";
  // Up at home it waits for its tremor time, strictly, before the eruption.
  const float tickSeconds = 0.033f;
  EXPECT_GT(static_cast<float>(erupted - woke) * tickSeconds, sample::kSandwormTremorSeconds);
  for (const Step& s : worm) {
    if (s.tick < woke || s.tick >= erupted) continue;
    EXPECT_LT(Distance(s, sample::kSandwormPosition), 0.25f) << s.tick;
    EXPECT_EQ(s.action, -1) << s.tick;
  }
  // The tremor shook the player's view (the avatar stands within "Tremor
  // Radius") with its record, and ended the shake once before the eruption.
  // The attacker's strikes shake the view too, with the same record, at any
  // time: the tremor's shake is the one from its waking on.
  int32_t shakes = 0, ends = 0;
  for (const Posted& p : ParsePosts(trace)) {
    if (p.tick >= erupted + 1) break;
    if (p.command == kTremorShakeCommand) {
      EXPECT_EQ(p.size, kTremorRecordSize);
      if (p.tick >= woke) ++shakes;
    }
    if (p.command == kTremorEndCommand) {
      ++ends;
      EXPECT_GE(shakes, 1) << "the end follows the shake";
      EXPECT_GE(p.tick, woke);
      EXPECT_EQ(p.size, 0);
    }
  }
  EXPECT_GE(shakes, 1);
  EXPECT_EQ(ends, 1);
  // It comes up under the prey, grasps and devours it.
  for (const Step& s : worm)
    if (s.tick == erupted) {
      EXPECT_LT(Distance(s, sample::kSandwormPreyPosition), 0.75f);
    }
  const int32_t grasped = FirstWith(worm, sample::kSandwormGraspActionId, erupted);
  ASSERT_GT(grasped, erupted) << "it grasped";
  const int32_t devoured = FirstWith(worm, sample::kSandwormDevourActionId, grasped);
  ASSERT_GT(devoured, grasped) << "and devoured what it held";
  const int32_t rested = FirstWith(worm, -1, devoured);
  ASSERT_GT(rested, devoured);
  // Its rest lasts at least the idle time, then it sleeps again at home.
  const int32_t slept = FirstWith(worm, sample::kSandwormHibernateActionId, rested);
  ASSERT_GT(slept, rested) << "it hibernated again";
  EXPECT_GE(static_cast<float>(slept - rested) * tickSeconds, sample::kSandwormIdleSeconds);
  EXPECT_LT(Distance(worm.back(), sample::kSandwormPosition), 0.25f) << "back home";
  // The prey stood still until it was taken, and is gone from the world
  // once devoured.
  ASSERT_FALSE(prey.empty());
  for (const Step& s : prey)
    if (s.tick < erupted) {
      EXPECT_LT(Distance(s, sample::kSandwormPreyPosition), 0.25f) << s.tick;
    }
  EXPECT_LT(prey.back().tick, worm.back().tick) << "the prey was still traced at the end";
  ExpectEveryModuleDown();
}

// The thief walks to the item lying on the ground and picks it up; with its
// loot in hand its one behaviour no longer applies.
TEST_F(ThreadedSampleSandwormTest, TheThiefWalksToTheItemOnTheGroundAndPicksItUp) {
  const std::vector<Step> thief = Parse(RunTraced(300), sample::kThiefId);
  ASSERT_FALSE(HasFailure());
  ASSERT_FALSE(thief.empty());
  std::string seen;
  for (size_t i = 0; i < thief.size(); ++i)
    if (i == 0 || thief[i].action != thief[i - 1].action || thief[i].running != thief[i - 1].running)
      seen += " " + std::to_string(thief[i].tick) + ":" + std::to_string(thief[i].running) + "/" +
              std::to_string(thief[i].action) + "@" + std::to_string(thief[i].x) + "," + std::to_string(thief[i].z);
  SCOPED_TRACE("the thief's steps:" + seen);
  int32_t stealing = -1, picked = -1, done = -1;
  for (const Step& s : thief) {
    if (stealing < 0 && s.running == sample::kStealClass) stealing = s.tick;
    if (stealing >= 0 && picked < 0 && s.action == sample::kThiefPickupActionId) {
      picked = s.tick;
      EXPECT_EQ(s.running, sample::kStealClass);
      EXPECT_LT(Distance(s, sample::kThiefLootPosition), 1.5f) << "it picks the item up where it lies";
    }
    if (picked >= 0 && done < 0 && s.action != sample::kThiefPickupActionId) done = s.tick;
  }
  ASSERT_GE(stealing, 0) << "the steal started";
  ASSERT_GT(picked, stealing) << "and reached the item";
  ASSERT_GT(done, picked) << "the pickup ended";
  for (const Step& s : thief)
    if (s.tick > done) {
      EXPECT_NE(s.running, sample::kStealClass) << "nothing left to steal at " << s.tick;
    }
  ExpectEveryModuleDown();
}

// The walker finds the villager near it, runs up to it and pees on it;
// half a second into the pee the villager's response starts and strikes
// back at the walker, again after each strike, until the pee ends and lets
// the walker go. The walker pees once: its repeat delay outlasts the run.
TEST_F(ThreadedSampleSandwormTest, TheWalkerPeesOnTheVillagerWhoStrikesBackUntilThePeeEnds) {
  const std::string trace = RunTraced(450);
  const std::vector<Step> walker = Parse(trace, sample::kPeeWalkerId);
  const std::vector<Step> victim = Parse(trace, sample::kPeeVictimId);
  ASSERT_FALSE(HasFailure());
  ASSERT_FALSE(walker.empty());
  ASSERT_FALSE(victim.empty());
  const auto changes = [](const std::vector<Step>& steps) {
    std::string seen;
    for (size_t i = 0; i < steps.size(); ++i)
      if (i == 0 || steps[i].action != steps[i - 1].action || steps[i].running != steps[i - 1].running)
        seen += " " + std::to_string(steps[i].tick) + ":" + std::to_string(steps[i].running) + "/" +
                std::to_string(steps[i].action) + "@" + std::to_string(steps[i].x) + "," + std::to_string(steps[i].z);
    return seen;
  };
  SCOPED_TRACE("the walker's steps:" + changes(walker) + "\nthe victim's steps:" + changes(victim));
  // Under its behaviour it runs up to the villager and pees there (an
  // animation: no action in the trace) for the pee's length, once.
  const int32_t ran = FirstWith(walker, sample::kPeeWalkerRunActionId, 0);
  ASSERT_GE(ran, 0) << "it ran";
  int32_t peed = -1, dried = -1;
  for (const Step& s : walker) {
    if (s.tick < ran) continue;
    if (peed < 0 && s.action != sample::kPeeWalkerRunActionId) {
      peed = s.tick;
      EXPECT_EQ(s.running, sample::kPeeOnTargetClass);
      EXPECT_LT(Distance(s, sample::kPeeVictimPosition), 2.0f) << "it pees beside the villager";
      EXPECT_GT(Distance(s, sample::kPeeWalkerPosition), 1.0f) << "after its run";
    }
    if (peed >= 0 && dried < 0 && s.running != sample::kPeeOnTargetClass) dried = s.tick;
    if (dried >= 0) {
      EXPECT_NE(s.running, sample::kPeeOnTargetClass) << "it peed once; again at " << s.tick;
    }
  }
  ASSERT_GT(peed, ran) << "it reached the villager";
  ASSERT_GT(dried, peed) << "the pee ended";
  const float tickSeconds = 0.033f;
  EXPECT_NEAR(static_cast<float>(dried - peed) * tickSeconds, sample::kPeeSeconds, 0.25f);
  // The villager stood still until peed on; its response started after the
  // response delay and struck back, again after each strike, while the pee
  // lasted; the strike under way when the pee ended was its last.
  int32_t responded = -1, strikes = 0, lastStrike = -1, lastResponse = -1;
  for (size_t i = 0; i < victim.size(); ++i) {
    const Step& s = victim[i];
    if (s.tick < peed) {
      EXPECT_NE(s.running, sample::kPeeResponseClass) << s.tick;
      EXPECT_LT(Distance(s, sample::kPeeVictimPosition), 0.25f) << s.tick;
    }
    if (s.running != sample::kPeeResponseClass) continue;
    if (responded < 0) responded = s.tick;
    lastResponse = s.tick;
    if (s.action == sample::kPeeVictimStrikeActionId && (i == 0 || victim[i - 1].action != s.action)) {
      ++strikes;
      lastStrike = s.tick;
    }
  }
  ASSERT_GE(responded, 0) << "the villager responded";
  EXPECT_GE(static_cast<float>(responded - peed + 1) * tickSeconds, sample::kPeeResponseDelay);
  EXPECT_GE(strikes, 2) << "it struck again after its first strike";
  EXPECT_LT(lastStrike, dried) << "no strike once the pee ended";
  EXPECT_GT(lastResponse, dried - 1) << "the response lasted while the pee did";
  EXPECT_LE(static_cast<float>(lastResponse - dried) * tickSeconds, sample::kPeeVictimStrikeSeconds + 0.1f)
      << "and ended with the strike under way";
  ExpectEveryModuleDown();
}

}  // namespace samplesandwormtest
#endif
