// The sample's timid villagers in the running program, as a map run traces
// them: with a prowler of no side a few metres off, each runs its smart
// avoid to a safe spot and ends farther from the prowler than it started.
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
#include "testsupport/SampleReactions.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplereactiontest {

class ThreadedSampleReactionTest : public programtest::SampleGameTest {};

struct Step {
  int32_t tick, running;
  float x, z;  // metres
};

std::map<int32_t, std::vector<Step>> Parse(const std::string& trace) {
  std::map<int32_t, std::vector<Step>> traced;
  std::istringstream file(trace);
  std::string text;
  while (std::getline(file, text)) {
    if (text.empty() || text[0] == '#' || text.rfind("group ", 0) == 0) continue;
    std::istringstream fields(text);
    int32_t tick = -1, id = -1, resources = 0, behaviors = 0, running = -1, sync = 0, action = -1;
    long x = 0, z = 0;
    std::string mode;
    if (!(fields >> tick >> id >> resources >> behaviors >> mode >> running >> sync >> x >> z >> action)) continue;
    if (id >= sample::kFirstTimidId && id <= sample::kMarkId)
      traced[id].push_back({tick, running, static_cast<float>(x) * 0.01f, static_cast<float>(z) * 0.01f});
  }
  return traced;
}

TEST_F(ThreadedSampleReactionTest, TheTimidVillagersSmartAvoidTheProwler) {
  const auto traced = Parse(RunTraced(450));
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(traced.count(sample::kProwlerId), 1u);
  for (int32_t i = 0; i < sample::kTimidCount; ++i) {
    const int32_t id = sample::kFirstTimidId + i;
    ASSERT_EQ(traced.count(id), 1u) << id;
    const std::vector<Step>& steps = traced.at(id);
    int32_t avoided = -1;
    float farthest = 0.0f;
    for (const Step& s : steps) {
      if (s.running == sample::kSmartAvoidClass && avoided < 0) avoided = s.tick;
      farthest = std::max(farthest, std::hypot(s.x - sample::kProwlerPosition[0], s.z - sample::kProwlerPosition[1]));
    }
    EXPECT_GE(avoided, 0) << id << ": the smart-avoid behaviour ran";
    const float start = std::hypot(steps.front().x - sample::kProwlerPosition[0],
                                   steps.front().z - sample::kProwlerPosition[1]);
    EXPECT_GT(farthest, start + 1.0f) << id << ": it moved away from the prowler";
  }
  ExpectEveryModuleDown();
}

TEST_F(ThreadedSampleReactionTest, TheCaptiveIsSubduedOnItsStoneAndSeesTheProwlerAfterwards) {
  const auto traced = Parse(RunTraced(450));
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(traced.count(sample::kCaptiveId), 1u);
  int32_t subdued = -1, recovered = -1, spotted = -1, next = -1;
  for (const Step& s : traced.at(sample::kCaptiveId)) {
    if (s.running == sample::kSubduedClass && subdued < 0) subdued = s.tick;
    if (subdued >= 0 && recovered < 0 && s.running != sample::kSubduedClass) {
      recovered = s.tick;
      next = s.running;
    }
    if (s.running == sample::kEnemySpottedClass && spotted < 0) spotted = s.tick;
  }
  ASSERT_GE(subdued, 0) << "the stone's hit subdued it";
  // Two seconds' spell; then the 4 s window and the stand-up, unless the
  // prowler coming into sight cuts the window short.
  EXPECT_GT(recovered, subdued + 2000 / 33) << "subdued through the spell";
  if (next != sample::kEnemySpottedClass) {
    EXPECT_GT(recovered, subdued + 6000 / 33) << "subdued through the spell and the window";
  }
  EXPECT_GE(spotted, 0) << "the prowler was spotted";
  ExpectEveryModuleDown();
}

// Pushed off the plateau's ledge by the sample timer, the faller runs its
// fall and lands on the plain south-west of the plateau, alive.
TEST_F(ThreadedSampleReactionTest, TheFallerIsPushedOffTheLedgeAndLandsOnThePlain) {
  const auto traced = Parse(RunTraced(600));
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(traced.count(sample::kFallerId), 1u);
  const std::vector<Step>& steps = traced.at(sample::kFallerId);
  int32_t fell = -1, landed = -1;
  for (const Step& s : steps) {
    if (s.running == sample::kFallClass && fell < 0) fell = s.tick;
    if (fell >= 0 && landed < 0 && s.running != sample::kFallClass) landed = s.tick;
  }
  ASSERT_GE(fell, 0) << "pushed off the ledge, it fell";
  EXPECT_GT(fell, 1000 / 33) << "not before the timer's second tick";
  ASSERT_GT(landed, fell) << "the fall ended";
  // Some 2.7 s in the air from 24 m up.
  EXPECT_GT(landed - fell, 2000 / 33);
  const Step& end = steps.back();
  EXPECT_LT(end.x, 60.5f) << "off the plateau (its slope begins at x 60)";
  EXPECT_LT(end.z, sample::kFallerPosition[1]) << "toward the captive";
  EXPECT_EQ(end.running, sample::kDefaultClass) << "alive, standing";
  ExpectEveryModuleDown();
}

// Pushed off the plateau's southern edge, the slider falls onto the chute
// below the cliff, slides down it southward and drops off its end onto the
// plain, standing.
TEST_F(ThreadedSampleReactionTest, TheSliderLandsOnTheChuteAndSlidesDownIt) {
  const auto traced = Parse(RunTraced(600));
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(traced.count(sample::kSliderId), 1u);
  const std::vector<Step>& steps = traced.at(sample::kSliderId);
  int32_t fell = -1, slid = -1, slideEnded = -1;
  float slideStartZ = 0.0f, slideEndZ = 0.0f;
  for (const Step& s : steps) {
    if (s.running == sample::kFallClass && fell < 0) fell = s.tick;
    if (s.running == sample::kSlideClass) {
      if (slid < 0) {
        slid = s.tick;
        slideStartZ = s.z;
      }
      slideEndZ = s.z;
    }
    if (slid >= 0 && slideEnded < 0 && s.running != sample::kSlideClass) slideEnded = s.tick;
  }
  ASSERT_GE(fell, 0) << "pushed off the edge, it fell";
  ASSERT_GT(slid, fell) << "it landed on the chute and slid";
  EXPECT_GT(slideStartZ, sample::kChuteSouthEnd + 4.0f) << "landed well up the chute";
  EXPECT_LT(slideStartZ, sample::kChuteNorthEnd);
  EXPECT_LT(slideEndZ, slideStartZ - 4.0f) << "down the chute, southward";
  ASSERT_GT(slideEnded, slid) << "the slide ended";
  const Step& end = steps.back();
  EXPECT_LT(end.z, sample::kChuteSouthEnd + 1.0f) << "off at the chute's southern end";
  EXPECT_GT(end.x, sample::kChuteWestEnd - 1.0f);
  EXPECT_LT(end.x, sample::kChuteEastEnd + 1.0f);
  EXPECT_EQ(end.running, sample::kDefaultClass) << "alive, standing";
  ExpectEveryModuleDown();
}

// The charger sees its mark, charges it, and the burst of its stumbler
// while it runs makes the mark stumble back.
TEST_F(ThreadedSampleReactionTest, TheChargersMarkStumblesFromTheChargesBurst) {
  const auto traced = Parse(RunTraced(450));
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(traced.count(sample::kChargerId), 1u);
  ASSERT_EQ(traced.count(sample::kMarkId), 1u);
  int32_t charged = -1, stumbled = -1;
  for (const Step& s : traced.at(sample::kChargerId))
    if (s.running == sample::kChargeClass && charged < 0) charged = s.tick;
  for (const Step& s : traced.at(sample::kMarkId))
    if (s.running == sample::kStumbleBackClass && stumbled < 0) stumbled = s.tick;
  ASSERT_GE(charged, 0) << "the charger charged";
  ASSERT_GT(stumbled, charged) << "its mark stumbled back as the charge came";
  const Step& end = traced.at(sample::kMarkId).back();
  EXPECT_GT(end.x, sample::kMarkPosition[0] - 0.5f) << "stumbled away from the charger, not toward it";
  ExpectEveryModuleDown();
}

}  // namespace samplereactiontest
#endif
