#include <gtest/gtest.h>

#include <cstring>

#include "effects/FXModule.h"
#include "effects/FXManager.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Client/SceneEffects.h"

namespace {

// A scene gets one manager, made on first use; the scene's clock gives its
// frame times.
TEST(SceneEffects, AScenesManagerIsMadeOnceAndRunsOnTheScenesClock) {
  RegisterEffectsClasses();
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

  // The record's point moved by the description's offset (the FX link's).
  const float point[3] = {2.0f, 20.0f, -4.0f};
  std::memcpy(record.words, point, sizeof(point));
  TFXEffect* effect = StartSceneEffect(&scene, &resource, 0, record);
  ASSERT_NE(effect, nullptr);
  EXPECT_FLOAT_EQ(effect->position.y, 20.0f);
  TMultimediaPlayDescription description;
  description.offset[0] = 0.5f;
  description.offset[1] = 1.5f;
  description.offset[2] = -1.0f;
  record.description = &description;
  effect = StartSceneEffect(&scene, &resource, 0, record);
  ASSERT_NE(effect, nullptr);
  EXPECT_FLOAT_EQ(effect->position.x, 2.5f);
  EXPECT_FLOAT_EQ(effect->position.y, 21.5f);
  EXPECT_FLOAT_EQ(effect->position.z, -5.0f);
  EXPECT_EQ(StartSceneEffect(&scene, &resource, 3, record), nullptr) << "no such index";
  manager->Clear();
  resource.ReleaseLinks();
}

// The detail level's particle detail is the manager's detail scale: taken
// when the manager is made and whenever the scene's detail values change.
TEST(SceneEffects, TheParticleDetailScalesTheScenesEffects) {
  RegisterEffectsClasses();
  TScene scene;
  TSceneDetailValues values;
  values.particleDetail = 0.4f;
  scene.ApplyMapSceneSettings(nullptr, 4, values);
  TFXManager* manager = SceneEffectsOf(&scene);
  ASSERT_NE(manager, nullptr);
  EXPECT_FLOAT_EQ(manager->detailScale, 0.4f);
  values.particleDetail = 0.75f;
  scene.ApplyMapSceneSettings(nullptr, 4, values);
  EXPECT_FLOAT_EQ(manager->detailScale, 0.75f);
}

}  // namespace
