// The sample's effects in the running program: the fire of the loaded
// effects pack, started through the client scene's effects manager in front
// of the start camera, emits its flames and stays (it is endless) frame after
// frame until stopped; the thunder of the sample's terrain set flashes while
// a thunder time runs and sounds its sound-event list, never the same entry
// twice running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "effects/FXEvents.h"
#include "effects/FXManager.h"
#include "effects/FXSoundResource.h"
#include "game/Entity/LocalImage.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/PC/tests/SampleFire.h"
#include "kz/Core/KZCore.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/World/KZWorld.h"
#include "platform/Clock.h"
#include "testsupport/SampleEffects.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

class ThreadedSampleEffectTest : public programtest::SampleGameTest {
 protected:
  // The sample map played; the body gets the display and the client's scene,
  // then the window closes.
  template <class Body>
  void PlaySample(Body body) {
    WriteSettings(true);
    WriteSample();
    TPCRenderDisplay display;
    StartSampleMap(display);
    ASSERT_FALSE(HasFatalFailure());
    auto* scene = dynamic_cast<TScene*>(display.GetClient(0)->GetScene());
    ASSERT_NE(scene, nullptr);
    body(display, scene);
    CloseAndShutDown(display);
  }
};

TEST_F(ThreadedSampleEffectTest, TheSampleFireBurnsInFrontOfTheStartCamera) {
  PlaySample([&](TPCRenderDisplay& display, TScene* scene) {
    ASSERT_NE(programtest::SampleEffectResource(display), nullptr) << "the effects pack is loaded with the map";
    TFXEffect* fire = programtest::StartSampleFireAhead(display, scene);
    ASSERT_NE(fire, nullptr);
    TFXManager* manager = SceneEffectsOf(scene);
    const int32_t id = fire->id;

    // The scene's clock is the simulated time, here on the frame harness's
    // fixed clock of 33 milliseconds a frame; the fire is endless, its first
    // flames are out with the first frame and its root ages with the clock.
    plat::StartFixedClock(33000);
    int32_t alive = 0, most = 0;
    for (int32_t frame = 0; frame < 60; ++frame) {
      Frame(display);
      if (manager->FindEffect(-1, id) != fire) continue;
      ++alive;
      most = std::max(most, fire->liveCount);
    }
    plat::StopFixedClock();
    EXPECT_EQ(alive, 60) << "endless";
    EXPECT_GT(most, 4) << "the flames emitted";
    EXPECT_GT(fire->liveCount, most / 2) << "still burning after two seconds";
    ASSERT_NE(fire->root, nullptr);
    EXPECT_NEAR(fire->root->age, 59 * 0.033f, 0.034f) << "aged by the scene's clock";
    manager->StopEffect(-1, id);
  });
}

// The thunder time a level script sets reaches the client scene as the
// scene dispatcher's view message; the sky then flashes the set's
// lightnings in its thunder ranges and each flash plays the thunder list.
TEST_F(ThreadedSampleEffectTest, TheSampleThunderFlashesAndNeverPlaysTheSamePickTwiceRunning) {
  PlaySample([&](TPCRenderDisplay& display, TScene* scene) {
    TKZSkydome& sky = scene->GetSkydome();
    const TKZTerrainSet* set = sky.GetTerrainSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->thunderRanges.GetCount(), 2);
    ASSERT_EQ(set->thunderLightnings.GetCount(), 2);
    auto* look = dynamic_cast<TKZThunderLightning*>(set->thunderLightnings.GetItem(0));
    ASSERT_NE(look, nullptr);
    EXPECT_NE(look->texture.GetResource(), nullptr);
    auto* thunder = dynamic_cast<TSFXResource*>(look->sound.settings.GetTarget());
    ASSERT_NE(thunder, nullptr) << "the lightning's sound link resolves to the effects pack's thunder list";
    EXPECT_NE(std::strstr(thunder->GetName().CStr(), sample::kSoundEventNames[sample::kThunderEventsIndex]), nullptr);
    EXPECT_GT(sky.thunderRangeTotal, 0.8f);

    const int32_t seconds = 30;
    scene->HandleMessage(kSceneSetThunderTime, &seconds, 4);
    plat::StartFixedClock(33000);
    std::vector<int32_t> picks;
    TEVector3 last = sky.thunderPosition;
    for (int32_t frame = 0; frame < 900 && picks.size() < 6; ++frame) {
      Frame(display);
      const TEVector3 at = sky.thunderPosition;
      if (at.x == last.x && at.z == last.z) continue;
      last = at;
      picks.push_back(thunder->events.lastPick.load());
    }
    plat::StopFixedClock();
    ASSERT_GE(picks.size(), 6u) << "flashes within 30 s of thunder";
    for (size_t i = 1; i < picks.size(); ++i) EXPECT_NE(picks[i], picks[i - 1]) << "flash " << i;
  });
}

}  // namespace
#endif
