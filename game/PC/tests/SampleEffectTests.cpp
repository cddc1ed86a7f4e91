// The sample's effects in the running program: the fire of the loaded
// effects pack, started through the client scene's effects manager in front
// of the start camera, emits its flames and stays (it is endless) frame after
// frame until stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "effects/FXManager.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Client/SceneEffects.h"
#include "game/Entity/LocalImage.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZCore.h"
#include "kz/World/KZResourceManager.h"
#include "render/Scene/RECamera.h"
#include "testsupport/SampleEffects.h"
#include "testsupport/SampleTerrain.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

class ThreadedSampleEffectTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleEffectTest, TheSampleFireBurnsInFrontOfTheStartCamera) {
  WriteSettings(true);
  WriteSample();
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    ASSERT_FALSE(HasFatalFailure());
    auto* scene = dynamic_cast<TScene*>(display.GetClient(0)->GetScene());
    ASSERT_NE(scene, nullptr);
    TEResource* effects = nullptr;
    const TEResourceList& list = display.GetCore()->GetResourceManager()->GetEffectResources();
    for (int32_t i = 0; i < list.GetCount() && !effects; ++i) {
      TEResource* resource = list.GetResource(i);
      if (resource && std::strstr(resource->GetName().CStr(), sample::kEffectsName)) effects = resource;
    }
    ASSERT_NE(effects, nullptr) << "the effects pack is loaded with the map";
    ASSERT_TRUE(effects->IsKindOf(TFXResource::kClassId));

    // Ten metres ahead of the start camera, on the ground.
    const TRECamera* camera = scene->GetCamera();
    ASSERT_NE(camera, nullptr);
    const TEVector3 eye = camera->GetPosition(), ahead = camera->GetDirection();
    const float x = eye.x + ahead.x * 10.0f, z = eye.z + ahead.z * 10.0f;
    const float at[3] = {x, sample::ReliefHeight(x, z), z};
    TMultimediaPlayRecord record;
    std::memcpy(record.words, at, sizeof(at));
    TFXEffect* fire = StartSceneEffect(scene, static_cast<TFXResource*>(effects), sample::kFireIndex, record);
    ASSERT_NE(fire, nullptr);
    TFXManager* manager = SceneEffectsOf(scene);
    const int32_t id = fire->id;

    // The scene's clock is the simulated time; the fire is endless and its
    // first flames are out with the first frame.
    int32_t alive = 0, most = 0;
    for (int32_t frame = 0; frame < 60; ++frame) {
      Frame(display);
      if (manager->FindEffect(-1, id) != fire) continue;
      ++alive;
      most = std::max(most, fire->liveCount);
    }
    EXPECT_EQ(alive, 60) << "endless";
    EXPECT_GT(most, 4) << "the flames emitted";
    manager->StopEffect(-1, id);
    CloseAndShutDown(display);
  }
}

}  // namespace
#endif
