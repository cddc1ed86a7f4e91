// The sample map's rider in the running program, headless at a fixed step:
// its attach behaviour finds the strolling host ahead of it, jumps onto the
// host's head point and rides it, carried on the point wherever the host
// walks, never striking its friend.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "game/Behaviors/Combat/AttachBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "platform/Window.h"
#include "testsupport/SampleAttach.h"

#ifdef VT_VTPACK_PROGRAM
namespace sampleattachrun {

// The two at the start of a tick (their state after the tick before).
struct Step {
  TEVector3 rider = {0.0f, 0.0f, 0.0f};
  TEVector3 host = {0.0f, 0.0f, 0.0f};
  TEVector3 point = {0.0f, 0.0f, 0.0f};  // the host's attach point
  int32_t running = -1;                   // the rider's running behaviour's class
  int32_t state = -1;                     // the attach behaviour's state, -1 not running
  bool attached = false;                  // the rider's attached flag
  bool held = false;                      // the host's tracker holds the rider
  int32_t pending = -1;                   // the attach behaviour's pending action
  float riderLife = 0.0f, hostLife = 0.0f;
};

struct RideSeen {
  std::mutex lock;
  std::vector<Step> ticks;
};

constexpr int32_t kTicks = 600;

void SeeRide(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* rider = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kRiderId));
  auto* host = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kAttachHostId));
  if (!rider || !host) return;
  Step one;
  one.rider = rider->GetWorldTransform().position;
  one.host = host->GetWorldTransform().position;
  if (const TAttachPoint* point = host->attachParent.points.GetPoint(0)) one.point = point->position;
  one.running = rider->GetBehaviorClassId();
  if (auto* attach = dynamic_cast<const TAttachB*>(rider->behaviorManager.GetRunning())) {
    one.state = attach->attachState;
    one.pending = attach->actionId;
  }
  one.attached = (rider->stateFlags & TCharacterE::kStateAttached) != 0;
  one.held = host->attachParent.IsAttached(rider);
  one.riderLife = rider->lifeTracker.life;
  one.hostLife = host->lifeTracker.life;
  auto* seen = static_cast<RideSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  if (seen->ticks.size() >= static_cast<size_t>(kTicks)) return;
  seen->ticks.push_back(one);
  if (seen->ticks.size() == static_cast<size_t>(kTicks)) plat::SetCloseAfterFrames(1);
}

float Distance(const TEVector3& a, const TEVector3& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

class SampleAttachRunTest : public programtest::SampleGameTest {};

// 600 ticks of the map at 33 ms a frame (20 s of the simulation's time).
TEST_F(SampleAttachRunTest, TheRiderJumpsOntoTheHostsPointAndRidesItAsTheHostWalks) {
  RideSeen seen;
  WriteSettings(true);
  WriteSample();
  SetWorldTickHook(&SeeRide, &seen);
  EXPECT_EQ(WinMain(nullptr, nullptr, "--map Sample.vmp --headless --fixed-frame-step 33 --close-after-frames 4000", 0),
            0);
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  ASSERT_EQ(seen.ticks.size(), static_cast<size_t>(kTicks));
  const int32_t attaching = static_cast<int32_t>(TAttachB::kClassId);

  // It starts on the ground behind the host, then jumps (state 1) and lands
  // on the point (state 2), holding it on the host's tracker.
  EXPECT_FALSE(seen.ticks.front().attached);
  EXPECT_NEAR(seen.ticks.front().rider.x, sample::kRiderPosition[0], 0.5f);
  EXPECT_NEAR(seen.ticks.front().rider.z, sample::kRiderPosition[1], 0.5f);
  EXPECT_NEAR(seen.ticks.front().host.x, sample::kAttachHostPosition[0], 0.5f);
  EXPECT_NEAR(seen.ticks.front().host.z, sample::kAttachHostPosition[1], 0.5f);
  size_t jumped = 0, landed = 0;
  for (size_t t = 0; t < seen.ticks.size() && !landed; ++t) {
    const Step& now = seen.ticks[t];
    if (!jumped && now.state == TAttachB::kJumpingOn) jumped = t;
    if (now.state == TAttachB::kAttached) landed = t;
  }
  ASSERT_GT(jumped, 0u) << "the rider never jumped";
  ASSERT_GT(landed, jumped) << "the rider never landed on the point";
  EXPECT_LT(landed, jumped + 90) << "a jump of a few metres lasts under three seconds";
  // In flight it is neither attached nor on the ground where it stood.
  EXPECT_FALSE(seen.ticks[jumped].attached);

  // From the landing on, every tick: riding in state 2, attached and held,
  // standing on the host's point wherever the host has gone; nobody hurt.
  const Step& first = seen.ticks[landed];
  float walked = 0.0f;
  int32_t rideTicks = 0;
  for (size_t t = landed; t < seen.ticks.size(); ++t) {
    const Step& now = seen.ticks[t];
    ASSERT_EQ(now.running, attaching) << "at " << t;
    ASSERT_EQ(now.state, TAttachB::kAttached) << "at " << t;
    EXPECT_TRUE(now.attached) << "at " << t;
    EXPECT_TRUE(now.held) << "at " << t;
    EXPECT_LT(Distance(now.rider, now.point), 1e-3f) << "at " << t;
    EXPECT_NEAR(now.point.y - now.host.y, sample::kAttachPointHeight, 0.3f) << "the head point, at " << t;
    EXPECT_EQ(now.riderLife, first.riderLife) << "at " << t;
    EXPECT_EQ(now.hostLife, first.hostLife) << "a friend is never struck, at " << t;
    const float dx = now.host.x - first.host.x, dz = now.host.z - first.host.z;
    walked = std::max(walked, std::sqrt(dx * dx + dz * dz));
    if (now.pending != -1) ++rideTicks;
  }
  // Up there it plays its ride animation, again each time it ends.
  EXPECT_GT(rideTicks, static_cast<int32_t>(seen.ticks.size() - landed) / 2);
  // The host strolls on with its rider: the rider is carried metres away.
  EXPECT_GT(walked, 3.0f);
  ExpectEveryModuleDown();
}

}  // namespace sampleattachrun
#endif
