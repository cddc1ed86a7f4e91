// The test entity of test builds: a flipped bit must keep its station apart
// from the other for the rest of the match, or the out-of-sync check of the
// two-process match may find nothing to report.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Object/EObject.h"
#include "base/System/EBaseLibrary.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZLocalEntity.h"
#include "testsupport/NetTestEntity.h"

namespace {

class NetTestEntityTest : public ::testing::Test {
 protected:
  void SetUp() override { StartupBaseLibrary(); }
  void TearDown() override {
    testsupport::RemoveNetTestEntity();
    ShutdownBaseLibrary();
  }

  // The bits of the entity's x position after each of `ticks` world steps,
  // with seeds from a fixed sequence (the host's seeds are its clock's low
  // bits, so any value may come).
  std::vector<uint32_t> Play(int32_t flipTick, int32_t ticks, int32_t flipEntity = -1) {
    testsupport::RemoveNetTestEntity();
    testsupport::InstallNetTestEntity(flipTick, flipEntity);
    uint32_t seed = 12345;
    std::vector<uint32_t> bits;
    for (int32_t t = 0; t < ticks; ++t) {
      seed = seed * 1103515245u + 12345u;
      TERef held;
      auto* data = new TKZSimulationData;
      held.Adopt(data);
      data->tickNumber = t;
      data->randomSeed = static_cast<int32_t>((seed >> 16) & 0xFFFF);
      testsupport::StepNetTestEntity(world(), data);
      uint32_t x;
      const float value = testsupport::GetNetTestEntity()->worldTransform.position.x;
      std::memcpy(&x, &value, sizeof x);
      bits.push_back(x);
    }
    return bits;
  }
  TKZWorld* world() { return reinterpret_cast<TKZWorld*>(&worldToken_); }

  int worldToken_ = 0;
};

// The flipped station stays one bit apart in every later tick, also when its
// position grows past a power of two (where a float keeps one bit less).
TEST_F(NetTestEntityTest, AFlippedBitKeepsTheStationApartForTheRestOfTheMatch) {
  constexpr int32_t kTicks = 700;
  const std::vector<uint32_t> plain = Play(-1, kTicks);
  for (int32_t flipTick : {0, 1, 10, 60, 61, 63, 300}) {
    const std::vector<uint32_t> flipped = Play(flipTick, kTicks);
    for (int32_t t = 0; t < kTicks; ++t) {
      if (t < flipTick)
        ASSERT_EQ(plain[t], flipped[t]) << "flip at " << flipTick << ", tick " << t;
      else
        ASSERT_EQ(plain[t] ^ 1u, flipped[t]) << "flip at " << flipTick << ", tick " << t;
    }
  }
}

// A flip that names another entity leaves the test entity alone; naming the
// test entity is the plain flip.
TEST_F(NetTestEntityTest, AFlipNamingAnotherEntityLeavesTheTestEntityAlone) {
  const std::vector<uint32_t> plain = Play(-1, 20);
  for (int32_t other : {0, 1005}) EXPECT_EQ(plain, Play(3, 20, other)) << other;
  EXPECT_EQ(Play(3, 20), Play(3, 20, testsupport::kNetTestEntityId));
}

// A new world (a new match) starts the entity at the origin, flip included.
TEST_F(NetTestEntityTest, ANewWorldRestartsTheEntity) {
  const std::vector<uint32_t> first = Play(5, 20);
  int other = 0;
  testsupport::RemoveNetTestEntity();
  testsupport::InstallNetTestEntity(5);
  TERef held;
  auto* data = new TKZSimulationData;
  held.Adopt(data);
  data->tickNumber = 3;
  data->randomSeed = 4;
  testsupport::StepNetTestEntity(world(), data);
  testsupport::StepNetTestEntity(reinterpret_cast<TKZWorld*>(&other), data);
  const TKZLocalEntity* entity = testsupport::GetNetTestEntity();
  EXPECT_EQ(1.0f, entity->worldTransform.position.x);
  EXPECT_EQ(3.0f, entity->worldTransform.position.y);
  EXPECT_EQ(20u, first.size());
}

}  // namespace
