// The shut-down of the game's classes: counted like the start-up, and the
// call that reaches 0 releases the campaign cache, frees the explosion
// sampling grid, shuts the engine core down and then the facial-animation
// kit, in that order.
#include <gtest/gtest.h>

#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/Settings/Maps/ExplosionVolumes.h"
#include "kz/Core/KZModule.h"
#include "platform/CallLog.h"

namespace {

class GameClassShutdown : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    while (GetGameClassesCount() > 0) ShutdownGameClasses();
  }
  void TearDown() override {
    while (GetGameClassesCount() > 0) ShutdownGameClasses();
    ShutdownBaseLibrary();
  }
};

TEST_F(GameClassShutdown, OnlyTheLastCallShutsDownAndInItsOrder) {
  const int32_t coreBefore = GetEngineCoreStartupCount();
  ASSERT_GE(RegisterGameClasses(), 0);
  ASSERT_EQ(0, RegisterGameClasses());
  EXPECT_EQ(coreBefore + 1, GetEngineCoreStartupCount());

  plat::CallLogClear();
  EXPECT_EQ(0, ShutdownGameClasses());
  EXPECT_EQ(1, GetGameClassesCount());
  EXPECT_EQ(-1, plat::CallLogFind("ReleaseCampaignCache")) << "not the last call";
  EXPECT_EQ(10 * 10 * 10, TExplosionVolume::GetSamplingGridSize());
  EXPECT_EQ(coreBefore + 1, GetEngineCoreStartupCount());

  EXPECT_GE(ShutdownGameClasses(), 0);
  EXPECT_EQ(0, GetGameClassesCount());
  const int cache = plat::CallLogFind("ReleaseCampaignCache");
  const int face = plat::CallLogFind("ShutdownFaceAnimationKit");
  ASSERT_GE(cache, 0);
  ASSERT_GE(face, 0);
  EXPECT_LT(cache, face) << "the cache goes first, the facial-animation kit last";
  EXPECT_EQ(0, TExplosionVolume::GetSamplingGridSize());
  EXPECT_EQ(coreBefore, GetEngineCoreStartupCount());

  // Nothing left to shut down: nothing happens.
  plat::CallLogClear();
  EXPECT_EQ(0, ShutdownGameClasses());
  EXPECT_EQ(-1, plat::CallLogFind("ShutdownFaceAnimationKit"));
  EXPECT_EQ(0, GetGameClassesCount());
}

}  // namespace
