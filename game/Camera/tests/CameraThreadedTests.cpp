// The cameras on the main thread beside a simulation thread: shakes draw
// from the main thread's own generator only.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/Math/ERandom.h"
#include "game/Camera/tests/CameraFixture.h"

namespace {

using ThreadedCameraShakes = cameratest::CameraWorld;

// The simulation thread's generator: shakes and frames on the main thread
// leave it as it was.
TEST_F(ThreadedCameraShakes, NeverAdvanceTheSimulationGenerator) {
  ASSERT_TRUE(AllocRandomSlot());
  Initialize();
  std::atomic<int> phase{0};
  uint32_t before = 0, after = 0;
  std::thread simulation([&] {
    SeedRandom(12345);
    before = GetRandomState();
    phase = 1;
    while (phase.load() != 2) std::this_thread::yield();
    after = GetRandomState();
  });
  while (phase.load() != 1) std::this_thread::yield();
  const uint32_t mainBefore = GetRandomState();
  TCameraShakeLink link;
  link.iterations = 5;
  for (int i = 0; i < 20; ++i) {
    Manager().GetShakeManager().AddShake(MakeShakeRequest(link));
    Run({50.0f, 0.0f, 50.0f}, 3);
  }
  EXPECT_NE(mainBefore, GetRandomState()) << "the main thread drew";
  phase = 2;
  simulation.join();
  EXPECT_EQ(before, after);
}

}  // namespace
