#include <gtest/gtest.h>

#include "effects/FXManager.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Client/SceneEffects.h"

namespace {

// A scene gets one manager, made on first use; the scene's clock gives its
// frame times.
TEST(SceneEffects, AScenesManagerIsMadeOnceAndRunsOnTheScenesClock) {
  RegisterEffectResourceClasses();
  TScene scene;
  TFXManager* manager = SceneEffectsOf(&scene);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(SceneEffectsOf(&scene), manager);
  EXPECT_EQ(dynamic_cast<TFXManager*>(scene.GetEffects()), manager);
  EXPECT_EQ(manager->GetDetailLevel(), 1);

  TFXResource resource;
  TERef made;
  resource.particles.CreateItem(made);
  made.As<TFXParticleSettings>()->time = 0.1f;
  resource.particles.Add(made.Get());
  resource.ResolveLinks();
  const int32_t idle = manager->IdleEffectCount();
  manager->StartEffect(&resource, 0, {}, 127, 4);
  const int32_t viewport[2] = {0, 0};
  // 60 ms a frame: emitted at the first, done at the third.
  for (int32_t frame = 0; frame < 3; ++frame) {
    scene.currentTime += 60000;
    manager->RenderEffects(nullptr, viewport, nullptr, &scene);
    EXPECT_EQ(manager->IdleEffectCount(), frame < 2 ? idle - 1 : idle) << frame;
  }
  EXPECT_NEAR(manager->frameSeconds, 0.06f, 1e-6f);
  // Without a core the player finds no resource and starts nothing.
  TMultimediaPlayRecord record;
  PlaySceneEffect(&scene, 5, 0, record, 127, -1);
  EXPECT_EQ(manager->IdleEffectCount(), idle);
  resource.ReleaseLinks();
}

}  // namespace
