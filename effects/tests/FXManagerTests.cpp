#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/FXManager.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"
#include "render/Scene/REScenePointLight.h"

namespace {

// Records what the particles draw.
struct Drawn {
  TEVector3 at;
  int32_t frame;
  float size[2];
  uint32_t colour;
  char shape;  // 'b' billboard, 'r' rotated, 'o' oriented, 's' sprite, 'l' light
};

struct RecordingSink : IFXParticleSink {
  void BeginBatch(const TEVector3&) override { ++batches; }
  void EndBatch() override {}
  void Billboard(const TEVector3& at, int32_t, int32_t frame, const float size[2], float, uint32_t colour) override {
    drawn.push_back({at, frame, {size[0], size[1]}, colour, 'b'});
  }
  void Rotated(const TEVector3& at, int32_t, int32_t frame, const TEVector3&, const TEMatrix4x4*, const float size[2],
               uint32_t colour) override {
    drawn.push_back({at, frame, {size[0], size[1]}, colour, 'r'});
  }
  void Oriented(const TEVector3& at, int32_t, int32_t frame, const TEVector3&, const TEVector3&,
                uint32_t colour) override {
    drawn.push_back({at, frame, {0.0f, 0.0f}, colour, 'o'});
  }
  void Sprite(const TEVector3& at, int32_t frame, float w, float h, uint32_t colour) override {
    drawn.push_back({at, frame, {w, h}, colour, 's'});
  }
  void PointLight(TFXAdvancedParticle*, const TEVector3& at, float range, uint32_t colour) override {
    drawn.push_back({at, -1, {range, 0.0f}, colour, 'l'});
  }
  void ReleaseLight(const TFXAdvancedParticle*) override { ++lightsReleased; }
  std::vector<Drawn> drawn;
  int32_t batches = 0;
  int32_t lightsReleased = 0;
};

struct EffectsManager : ::testing::Test {
  void SetUp() override {
    RegisterEffectResourceClasses();
    SeedEffectsRandom(0x1234);
    SeedEffectsCountRandom(0x66337654);
    manager.Initialize(1);
  }
  void TearDown() override {
    manager.Clear();
    resource.ReleaseLinks();
  }
  TFXParticleSettings* AddParticle(float time, int32_t image) {
    TERef made;
    resource.particles.CreateItem(made);
    auto* item = made.As<TFXParticleSettings>();
    item->time = time;
    item->imageMin = item->imageMax = image;
    resource.particles.Add(item);
    return item;
  }
  TFXEventSettings* AddEvent(TFXParticleSettings* from, TFXParticleSettings* emits, int32_t type) {
    TERef made;
    from->events.CreateItem(made);
    auto* event = made.As<TFXEventSettings>();
    event->effectId = emits->id;
    event->eventType = type;
    from->events.Add(event);
    return event;
  }
  // One frame of 33 ms; the draws of that frame.
  std::vector<Drawn> Frame(const TRECamera* camera = nullptr) {
    sink.drawn.clear();
    TFXRenderContext context;
    context.frameTime = 33000;
    context.camera = camera;
    context.sink = &sink;
    manager.Render(context);
    return sink.drawn;
  }
  TFXManager manager;
  TFXResource resource;
  RecordingSink sink;
};

TEST_F(EffectsManager, AnIndexOnlyInTheLightningListTakesAnEffectWithoutParticles) {
  AddParticle(1.0f, 0);
  for (int32_t i = 0; i < 2; ++i) {
    TERef made;
    resource.lightnings.CreateItem(made);
    resource.lightnings.Add(made.Get());
  }
  resource.ResolveLinks();
  const int32_t idle = manager.IdleEffectCount();
  TFXEffect* effect = manager.StartEffect(&resource, 1, {1.0f, 2.0f, 3.0f}, 127, 5);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->starter, nullptr);
  EXPECT_EQ(manager.IdleEffectCount(), idle - 1);
  EXPECT_EQ(manager.FindEffect(5, effect->id), nullptr);
  EXPECT_EQ(manager.StartEffect(&resource, 2, {}, 127, 5), nullptr);
  EXPECT_EQ(manager.StartEffect(&resource, -1, {}, 127, 5), nullptr);
  Frame();
  EXPECT_TRUE(sink.drawn.empty());
}

TEST_F(EffectsManager, StartedAndRemovedInOneFrameNeverEmits) {
  AddParticle(1.0f, 0);
  resource.ResolveLinks();
  Frame();  // the keep-alive effect's root
  const int32_t free = manager.FreeParticleCount();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 9);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(manager.FindEffect(9, effect->id), effect);
  manager.RemoveEffect(9, effect->id);
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(manager.FreeParticleCount(), free);
}

TEST_F(EffectsManager, TheDetailLevelsSizeThePoolsAndTheKeepAliveEffectHoldsOne) {
  // Level 1 after Initialize: 12000 particles less the keep-alive's root once it runs.
  EXPECT_EQ(manager.FreeParticleCount(), 12000);
  EXPECT_EQ(manager.FreeEventCount(), 4000);
  EXPECT_EQ(manager.defaultLimit, 3000);
  TFXManager small;
  small.Initialize(3);
  EXPECT_EQ(small.FreeParticleCount(), 750);
  EXPECT_EQ(small.FreeEventCount(), 250);
  EXPECT_EQ(small.IdleEffectCount(), 49);
  AddParticle(1.0f, 0);
  resource.ResolveLinks();
  for (int32_t i = 0; i < 49; ++i) ASSERT_NE(small.StartEffect(&resource, 0, {}, 127, i), nullptr) << i;
  EXPECT_EQ(small.StartEffect(&resource, 0, {}, 127, 0), nullptr);
  small.SetDetailLevel(2);
  EXPECT_EQ(small.FreeParticleCount(), 6000);
  EXPECT_EQ(small.defaultLimit, 1500);
  EXPECT_EQ(small.IdleEffectCount(), 750);
}

TEST_F(EffectsManager, AGroupGoesInTheRenderItsLastEffectCompletes) {
  AddParticle(0.1f, 0);
  resource.ResolveLinks();
  const int32_t groups = manager.GroupCount();
  const int32_t idle = manager.IdleEffectCount();
  manager.StartEffect(&resource, 0, {}, 127, 77);
  EXPECT_EQ(manager.GroupCount(), groups + 1);
  int32_t frames = 0;
  while (manager.GroupCount() > groups && frames < 100) {
    const std::vector<Drawn> drawn = Frame();
    ++frames;
    if (manager.GroupCount() > groups) { EXPECT_EQ(drawn.size(), 1u) << frames; }
  }
  // Ages 0.033, 0.066 and 0.099 are drawn; the fourth frame completes it.
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(manager.IdleEffectCount(), idle);
  EXPECT_EQ(manager.FreeParticleCount(), 12000 - 1);  // the keep-alive's root
}

TEST_F(EffectsManager, CameraDistanceThinsByRank) {
  TFXParticleSettings* root = AddParticle(-1.0f, -1);
  TFXParticleSettings* spark = AddParticle(5.0f, 0);
  root->minDetail = 0.25f;
  root->nearCullDistance = 20.0f;
  TFXEventSettings* event = AddEvent(root, spark, TFXEventSettings::kPlay);
  event->particles = 400;
  event->delay = 100.0f;
  resource.ResolveLinks();
  manager.StartEffect(&resource, 0, {0.0f, 0.0f, 0.0f}, 127, 1);
  Frame();  // emits
  TRECamera camera;
  camera.SetPosition({0.0f, 0.0f, 20.0f});
  const size_t all = Frame(&camera).size();
  EXPECT_EQ(all, 400u);
  camera.SetPosition({0.0f, 0.0f, 10.0f});  // a quarter of the squared near distance
  // The share is 0.25 x 512: about half the ranks, all but rank 0 fading.
  const size_t drawn = Frame(&camera).size();
  EXPECT_GT(drawn, all * 2 / 5);
  EXPECT_LT(drawn, all * 3 / 5);
  size_t opaque = 0;
  for (const Drawn& d : sink.drawn) opaque += (d.colour >> 24) == 255 ? 1 : 0;
  EXPECT_LT(opaque, drawn / 20);
}

TEST_F(EffectsManager, AnEndlessParticleLivesUntilAGentleStop) {
  AddParticle(-1.0f, 2);
  resource.ResolveLinks();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {4.0f, 5.0f, 6.0f}, 127, 3);
  const int32_t id = effect->id;
  for (int32_t i = 0; i < 30; ++i) {
    const std::vector<Drawn> drawn = Frame();
    ASSERT_EQ(drawn.size(), 1u) << i;
    EXPECT_EQ(drawn[0].frame, 2);
    EXPECT_EQ(drawn[0].at.x, 4.0f);
  }
  manager.StopEffect(3, id);
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(manager.FindEffect(3, id), nullptr);
}

TEST_F(EffectsManager, SuspendedEffectsWaitAndPendingOnesStopAtOnce) {
  AddParticle(-1.0f, 1);
  resource.ResolveLinks();
  TFXEffect* kept = manager.StartEffect(&resource, 0, {}, 127, 6);
  const int32_t id = kept->id;
  EXPECT_EQ(Frame().size(), 1u);
  manager.SuspendEffect(6, id);
  EXPECT_EQ(kept->suspended, 1);
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(manager.FindEffect(6, id), kept);
  manager.ResumeEffect(6, id);
  EXPECT_EQ(Frame().size(), 1u);
  // A pending effect goes at once; StopAll lets running ones end.
  TFXEffect* waiting = manager.StartEffect(&resource, 0, {}, 127, 6);
  const int32_t waitingId = waiting->id;
  manager.StopEffect(6, waitingId);
  EXPECT_EQ(manager.FindEffect(6, waitingId), nullptr);
  manager.StopAll();
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(manager.FindEffect(6, id), nullptr);
  EXPECT_EQ(manager.FindEffect(-1, 1), nullptr);  // the keep-alive effect too
}

TEST_F(EffectsManager, AnAtDeathEventFiresOnceJustBeforeDeath) {
  TFXParticleSettings* parent = AddParticle(1.0f, -1);
  TFXParticleSettings* child = AddParticle(5.0f, 7);
  AddEvent(parent, child, TFXEventSettings::kPlayAtDeath);
  resource.ResolveLinks();
  manager.StartEffect(&resource, 0, {}, 127, 3);
  int32_t firstFrame = -1;
  for (int32_t i = 0; i < 60; ++i) {
    const std::vector<Drawn> drawn = Frame();
    if (!drawn.empty() && firstFrame < 0) firstFrame = i;
    if (firstFrame >= 0) { EXPECT_EQ(drawn.size(), 1u) << i; }
  }
  // Ages step by 0.033: the 31st frame reaches 1.023 and fires; the spark
  // is drawn from the next.
  EXPECT_EQ(firstFrame, 31);
}

TEST_F(EffectsManager, GhostCopiesOutliveTheParticleAndTypeTwoIsNeverDrawn) {
  TFXParticleSettings* ghost = AddParticle(0.5f, 1);
  ghost->imageMode = TFXParticleSettings::kImageGhosts;
  ghost->imageMax = 3;
  ghost->imageTime = 0.1f;
  resource.ResolveLinks();
  manager.StartEffect(&resource, 0, {}, 127, 3);
  int32_t frames = 0;
  size_t most = 0;
  while (!Frame().empty()) {
    ++frames;
    most = std::max(most, sink.drawn.size());
    for (const Drawn& d : sink.drawn) EXPECT_EQ(d.frame, 1);
  }
  // Drawn while the age is below 0.5 + 3 x 0.1.
  EXPECT_EQ(frames, 24);
  EXPECT_EQ(most, 4u);

  TFXResource hidden;
  TERef made;
  hidden.particles.CreateItem(made);
  auto* root = made.As<TFXParticleSettings>();
  root->time = 1.0f;
  root->imageMin = root->imageMax = 0;
  root->particleType = 2;
  hidden.particles.Add(root);
  hidden.ResolveLinks();
  TFXEffect* effect = manager.StartEffect(&hidden, 0, {}, 127, 4);
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(Frame().empty());
  EXPECT_NE(effect->root, nullptr);
}

TEST_F(EffectsManager, RanksFadeTheLast128OfTheVisibleShare) {
  AddParticle(-1.0f, 0);
  resource.ResolveLinks();
  TFXEffect effect;
  effect.intensity = 1.0f;
  TFXParticle particle;
  particle.kind = TFXRecord::kParticle;
  particle.settings = resource.ParticleAt(0);
  particle.life = -1.0f;
  const uint32_t bits = 0x3F000000u | (200u << 15);
  std::memcpy(&particle.r1, &bits, sizeof(bits));
  struct Case {
    int32_t share;
    uint32_t alpha;
  };
  for (const Case c : {Case{512, 255}, Case{328, 255}, Case{300, 199}, Case{200, 0}}) {
    TFXDrawState state;
    state.manager = &manager;
    state.effect = &effect;
    state.sink = &sink;
    state.share = c.share;
    sink.drawn.clear();
    UpdateParticle(&particle, {0.0f, 0.0f, 0.0f}, state);
    if (c.alpha == 0) {
      EXPECT_TRUE(sink.drawn.empty());
      continue;
    }
    ASSERT_EQ(sink.drawn.size(), 1u) << c.share;
    EXPECT_EQ(sink.drawn[0].colour >> 24, c.alpha) << c.share;
  }
}

// Image Max below Image Min, a loop mode without a time and a fade range
// upside down fall back to the fixed choice; a Delay of 0 fires once a frame.
TEST_F(EffectsManager, UndefinedAnimationsFallBackAndAZeroDelayFiresOnceAFrame) {
  TFXParticleSettings* backwards = AddParticle(-1.0f, 5);
  backwards->imageMax = 2;
  backwards->imageMode = 1;
  backwards->fadeMode = TFXParticleSettings::kFadeRandom;
  backwards->fadeMin = 0.9f;
  backwards->fadeMax = 0.2f;
  backwards->fadeTime = 1.0f;
  TFXParticleSettings* untimed = AddParticle(-1.0f, 3);
  untimed->imageMax = 6;
  untimed->imageMode = 2;
  untimed->imageTime = 0.0f;
  untimed->sizeMode = 1;
  untimed->sizeXMax = untimed->sizeYMax = 2.0f;
  TFXParticleSettings* emitter = AddParticle(-1.0f, -1);
  TFXParticleSettings* spark = AddParticle(5.0f, 0);
  TFXEventSettings* event = AddEvent(emitter, spark, TFXEventSettings::kPlay);
  event->delay = 0.0f;
  resource.ResolveLinks();
  manager.StartEffect(&resource, 0, {}, 127, 1);
  manager.StartEffect(&resource, 1, {}, 127, 2);
  manager.StartEffect(&resource, 2, {}, 127, 3);
  Frame();
  std::vector<Drawn> drawn = Frame();
  int32_t sparks = 0;
  for (const Drawn& d : drawn) {
    if (d.frame == 5) { EXPECT_LT((d.colour >> 24), 256u); }
    if (d.frame >= 3 && d.frame <= 6) { EXPECT_GE(d.size[0], 0.5f); }
    sparks += d.frame == 0 ? 1 : 0;
    EXPECT_TRUE(d.frame == 0 || d.frame == 5 || (d.frame >= 3 && d.frame <= 6)) << d.frame;
  }
  EXPECT_EQ(sparks, 1);  // fired at the first frame, drawn from the second
  for (int32_t i = 0; i < 3; ++i) Frame();
  sparks = 0;
  for (const Drawn& d : Frame()) sparks += d.frame == 0 ? 1 : 0;
  EXPECT_EQ(sparks, 5);
}

// Huge details and rates from data: every conversion to an integer is
// clamped (the sanitizers stop the test otherwise).
TEST_F(EffectsManager, HostileDetailsAndRatesStayInRange) {
  TFXParticleSettings* root = AddParticle(-1.0f, 0);
  root->minDetail = 1e30f;
  root->imageMax = 40;
  root->imageMode = 4;
  root->imageTime = 1e-38f;
  root->fadeMode = TFXParticleSettings::kFadeFlicker;
  root->fadeTime = 1e-38f;
  root->fadeMax = 0.5f;
  resource.ResolveLinks();
  manager.StartEffect(&resource, 0, {0.0f, 0.0f, 0.0f}, 127, 1);
  TRECamera camera;
  camera.SetPosition({0.0f, 0.0f, 1.0f});
  for (int32_t i = 0; i < 3; ++i) {
    for (const Drawn& d : Frame(&camera)) {
      EXPECT_GE(d.frame, 0);
      EXPECT_LE(d.frame, 40);
    }
  }
}

}  // namespace

namespace {

// Frames drawn the program's way: no sink of the test's, the renderer's
// lists and the scene's light octree.
struct ProgramSinkFixture : EffectsManager {
  void SetUp() override {
    EffectsManager::SetUp();
    auto* camera = new TRECamera;
    camera->SetPosition({0.0f, 2.0f, -30.0f});  // between the near and far distances: all drawn
    camera->SetDirection({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    camera->UpdateProjection();
    TRESceneSettings settings;
    settings.gridMinimum = {-64.0f, 0.0f, -64.0f};
    settings.gridMaximum = {64.0f, 16.0f, 64.0f};
    settings.camera = camera;
    ASSERT_EQ(scene.Initialize(settings), 0);
    camera->Release();
  }
  void ProgramFrame(int64_t sceneTime) {
    TFXRenderContext context;
    context.frameTime = 33000;
    context.sceneTime = sceneTime;
    context.camera = scene.GetCamera();
    context.renderer = &renderer;
    context.scene = &scene;
    manager.Render(context);
  }
  int32_t VisibleLights() {
    PointLightList().Empty();
    scene.CollectVisibleLights();
    const int32_t n = PointLightList().GetCount();
    PointLightList().Empty();
    return n;
  }
  TREScene scene;
  TRERenderer renderer;
};

TEST_F(ProgramSinkFixture, ALightParticleLightsTheSceneUntilItsRecordGoes) {
  TFXParticleSettings* light = AddParticle(-1.0f, 0);
  light->imageMode = TFXParticleSettings::kImageLight;
  light->sizeXMin = light->sizeXMax = 4.0f;
  light->colorMin = light->colorMax = 0x0000FF;  // red lowest
  resource.ResolveLinks();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {1.0f, 2.0f, 3.0f}, 127, 4);
  ASSERT_NE(effect, nullptr);
  ProgramFrame(1000000);
  ASSERT_NE(effect->root, nullptr);
  ASSERT_EQ(effect->root->kind, TFXRecord::kAdvanced);
  ScenePointLight* made = static_cast<TFXAdvancedParticle*>(effect->root)->light;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->scene, &scene);
  EXPECT_EQ(made->entry.kind, kOctreeEntryEffectLight);
  EXPECT_FLOAT_EQ(made->range, 4.0f);
  EXPECT_FLOAT_EQ(made->quadraticAttenuation, 9.0f / 16.0f);
  EXPECT_FLOAT_EQ(made->position.x, 1.0f);
  EXPECT_FLOAT_EQ(made->position.z, 3.0f);
  EXPECT_FLOAT_EQ(made->colour[0], 1.0f);
  EXPECT_FLOAT_EQ(made->colour[2], 0.0f);
  EXPECT_EQ(VisibleLights(), 1);

  // The same light the next frame, then gone with the effect.
  ProgramFrame(1033000);
  EXPECT_EQ(static_cast<TFXAdvancedParticle*>(effect->root)->light, made);
  manager.RemoveEffect(4, effect->id);
  EXPECT_EQ(VisibleLights(), 0);
}

TEST_F(ProgramSinkFixture, ASpriteParticleJoinsTheRenderersSpriteList) {
  TFXParticleSettings* sprite = AddParticle(1.0f, 3);
  sprite->imageMode = TFXParticleSettings::kImageSprite;
  sprite->sizeXMin = sprite->sizeXMax = 2.0f;
  sprite->sizeYMin = sprite->sizeYMax = 1.0f;
  sprite->angle = {3.0f, 0.0f, 0.0f};  // width times 3, height times 1
  resource.ResolveLinks();
  ASSERT_NE(manager.StartEffect(&resource, 0, {0.0f, 1.0f, 0.0f}, 127, 4), nullptr);
  ProgramFrame(1000000);
  ASSERT_EQ(renderer.spriteCount, 1);
  EXPECT_FLOAT_EQ(renderer.sprites[0].width, 6.0f);
  EXPECT_FLOAT_EQ(renderer.sprites[0].height, 1.0f);
  EXPECT_FLOAT_EQ(renderer.sprites[0].position.y, 1.0f);
  EXPECT_EQ(renderer.sprites[0].frame, 3);
  EXPECT_EQ(VisibleLights(), 0);
}

}  // namespace
