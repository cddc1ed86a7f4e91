// The sample's sandworm in the running program, as a map run traces it: it
// hibernates at its home spot and comes up there to hunt. Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/PC/WinMain.h"
#include "game/PC/tests/ProgramFixture.h"
#include "testsupport/SampleSandworm.h"

#ifdef VT_VTPACK_PROGRAM
namespace samplesandwormtest {

class ThreadedSampleSandwormTest : public programtest::SampleGameTest {
 protected:
  // The program run headless on the sample map for the frames with
  // "--behavior-trace behaviors.txt"; the trace's text.
  std::string RunTraced(int32_t frames) {
    WriteSettings(true);
    WriteSample();
    const std::string line = "--map Sample.vmp --headless --fixed-frame-step 33 --behavior-trace behaviors.txt "
                             "--close-after-frames " + std::to_string(frames);
    EXPECT_EQ(WinMain(nullptr, nullptr, line.c_str(), 0), 0);
    std::ifstream file(folder_.Host("behaviors.txt"));
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

struct Step {
  int32_t tick, running, action;
  float x, z;  // metres
};

// The traced steps of the sandworm.
std::vector<Step> Parse(const std::string& trace) {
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
    if (id == sample::kSandwormId)
      traced.push_back({tick, running, action, static_cast<float>(x) * 0.01f, static_cast<float>(z) * 0.01f});
  }
  return traced;
}

float Distance(const Step& s, const float* at) { return std::hypot(s.x - at[0], s.z - at[1]); }

TEST_F(ThreadedSampleSandwormTest, TheSandwormHibernatesAtItsHomeThenComesUpToHunt) {
  const std::vector<Step> worm = Parse(RunTraced(300));
  ASSERT_FALSE(HasFailure());
  ASSERT_FALSE(worm.empty());
  std::string seen;
  for (size_t i = 0; i < worm.size(); ++i)
    if (i == 0 || worm[i].action != worm[i - 1].action || worm[i].running != worm[i - 1].running)
      seen += " " + std::to_string(worm[i].tick) + ":" + std::to_string(worm[i].running) + "/" +
              std::to_string(worm[i].action) + "@" + std::to_string(worm[i].x) + "," + std::to_string(worm[i].z);
  SCOPED_TRACE("the sandworm's steps:" + seen);
  // Its one behaviour runs from its first step; the hibernation comes first.
  int32_t hibernated = -1, woke = -1;
  for (const Step& s : worm) {
    if (s.running == -1 && hibernated < 0) continue;
    EXPECT_EQ(s.running, sample::kSandwormClass) << s.tick;
    if (s.action == sample::kSandwormHibernateActionId && woke < 0) hibernated = s.tick;
    if (hibernated >= 0 && s.action != sample::kSandwormHibernateActionId && woke < 0) woke = s.tick;
  }
  ASSERT_GE(hibernated, 0) << "it hibernated";
  ASSERT_GT(woke, hibernated) << "and came up to hunt";
  // Up at its home spot, the hunt runs no action until prey stands where it
  // can come up.
  for (const Step& s : worm) {
    if (s.tick < woke) continue;
    EXPECT_LT(Distance(s, sample::kSandwormPosition), 0.25f) << s.tick;
    if (s.action != sample::kSandwormEruptActionId) {
      EXPECT_EQ(s.action, -1) << s.tick;
    }
  }
  ExpectEveryModuleDown();
}

}  // namespace samplesandwormtest
#endif
