#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effects/FXModule.h"
#include "base/Memory/EHeap.h"
#include "base/System/EBaseLibrary.h"
#include "effects/FXManager.h"
#include "kz/World/KZScene.h"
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
    RegisterEffectsClasses();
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

void AddRecords(TFXAbstractSettingsList& list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    TERef made;
    list.CreateItem(made);
    list.Add(made.Get());
  }
}

// Lists of 1 particle, 2 lightning and 3 trail records: index 1 and 2 take
// an effect without particles, index 3 fits no list.
TEST_F(EffectsManager, AnIndexOnlyInTheLightningOrTrailListTakesAnEffectWithoutParticles) {
  AddParticle(1.0f, 0);
  AddRecords(resource.lightnings, 2);
  AddRecords(resource.trails, 3);
  resource.ResolveLinks();
  const int32_t idle = manager.IdleEffectCount();
  for (int32_t index : {1, 2}) {
    TFXEffect* effect = manager.StartEffect(&resource, index, {1.0f, 2.0f, 3.0f}, 127, 5);
    ASSERT_NE(effect, nullptr) << index;
    EXPECT_EQ(effect->starter, nullptr);
    EXPECT_EQ(effect->position.z, 3.0f);
    EXPECT_EQ(manager.FindEffect(5, effect->id), effect) << "found by its id for its lightning's callers";
  }
  EXPECT_EQ(manager.IdleEffectCount(), idle - 2);
  EXPECT_EQ(manager.StartEffect(&resource, 3, {}, 127, 5), nullptr);
  EXPECT_EQ(manager.StartEffect(&resource, -1, {}, 127, 5), nullptr);
  EXPECT_EQ(manager.IdleEffectCount(), idle - 2);
  Frame();
  EXPECT_TRUE(sink.drawn.empty());
  // Lists of 3, 1 and 2: index 1 starts the second particle record.
  TFXResource mixed;
  AddRecords(mixed.particles, 3);
  AddRecords(mixed.lightnings, 1);
  AddRecords(mixed.trails, 2);
  mixed.ResolveLinks();
  TFXEffect* second = manager.StartEffect(&mixed, 1, {}, 127, 6);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->starter, mixed.ParticleAt(1));
  EXPECT_EQ(manager.FindEffect(6, second->id), second);
  manager.Clear();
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
  // Without a minimum detail the share there is nothing: not even rank 0.
  root->minDetail = 0.0f;
  EXPECT_TRUE(Frame(&camera).empty());
}

// Positions from the seeded generators over 30 frames: an endless emitter
// fires every 0.5 s (1 to 5 sparks by the count generator); each spark draws
// its life and three numbers from the emission generator, which pair with
// the position, velocity and acceleration deltas per axis. The values were
// worked out from the generators and the motion law outside this code.
TEST_F(EffectsManager, SeededSparksFollowTheirGoldenPaths) {
  TFXParticleSettings* root = AddParticle(-1.0f, -1);
  TFXParticleSettings* spark = AddParticle(2.0f, 0);
  spark->timeDelta = 0.5f;
  spark->position = {1.0f, 0.0f, 0.0f};
  spark->positionDelta = {0.5f, 0.5f, 0.5f};
  spark->velocity = {0.0f, 2.0f, 0.0f};
  spark->velocityDelta = {1.0f, 1.0f, 1.0f};
  spark->acceleration = {0.0f, -1.0f, 0.0f};
  spark->accelerationDelta = {0.5f, 0.5f, 0.5f};
  TFXEventSettings* burst = AddEvent(root, spark, TFXEventSettings::kPlay);
  burst->time = -1.0f;
  burst->particles = 3;
  burst->particlesDelta = 2;
  burst->delay = 0.5f;
  resource.ResolveLinks();
  ASSERT_NE(manager.StartEffect(&resource, 0, {10.0f, 0.0f, -5.0f}, 127, 1), nullptr);
  const std::vector<TEVector3> second = {{11.407818f, -0.354546f, -5.19815f},
                                         {10.896328f, 0.258664f, -4.69582f},
                                         {10.953825f, -0.026912f, -4.827646f},
                                         {11.027071f, 0.542239f, -5.510711f}};
  const std::vector<TEVector3> last = {
      {11.061786f, 0.743725f, -4.406507f}, {11.347073f, 1.149643f, -4.384322f}, {11.333622f, 1.078342f, -4.734355f},
      {10.865428f, 0.668479f, -4.083131f}, {10.740424f, 0.49665f, -5.476685f},  {10.493622f, 1.639432f, -5.341955f},
      {11.397994f, 1.52477f, -4.22194f},   {10.862102f, 1.248143f, -4.547271f}, {11.689065f, 2.143291f, -6.39796f}};
  auto expectAt = [](const std::vector<Drawn>& drawn, const std::vector<TEVector3>& golden, int32_t frame) {
    ASSERT_EQ(drawn.size(), golden.size()) << frame;
    for (size_t i = 0; i < golden.size(); ++i) {
      EXPECT_NEAR(drawn[i].at.x, golden[i].x, 1e-4f) << frame << " " << i;
      EXPECT_NEAR(drawn[i].at.y, golden[i].y, 1e-4f) << frame << " " << i;
      EXPECT_NEAR(drawn[i].at.z, golden[i].z, 1e-4f) << frame << " " << i;
    }
  };
  for (int32_t f = 1; f <= 30; ++f) {
    const std::vector<Drawn> drawn = Frame();
    // Nothing the emission frame, the first burst of 4 until the second
    // of 5 shows at frame 17.
    EXPECT_EQ(drawn.size(), f == 1 ? 0u : (f < 17 ? 4u : 9u)) << f;
    if (f == 2) expectAt(drawn, second, f);
    if (f == 30) expectAt(drawn, last, f);
  }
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
  EXPECT_EQ(effect->stopping, 0);
  manager.StopEffect(3, id);
  EXPECT_EQ(effect->stopping, 1);
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(manager.FindEffect(3, id), nullptr);
  // The pool hands the same object out again, no longer stopping.
  EXPECT_EQ(manager.StartEffect(&resource, 0, {}, 127, 3), effect);
  EXPECT_EQ(effect->stopping, 0);
}

TEST_F(EffectsManager, SuspendedEffectsWaitAndPendingOnesStopAtOnce) {
  AddParticle(-1.0f, 1);
  resource.ResolveLinks();
  TFXEffect* kept = manager.StartEffect(&resource, 0, {}, 127, 6);
  const int32_t id = kept->id;
  EXPECT_EQ(kept->held, 1) << "pending until the next frame";
  EXPECT_EQ(Frame().size(), 1u);
  EXPECT_EQ(kept->held, 0);
  manager.SuspendEffect(6, id);
  EXPECT_EQ(kept->suspended, 1);
  EXPECT_EQ(kept->held, 1);
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(manager.FindEffect(6, id), kept);
  const int32_t free = manager.FreeParticleCount();
  TFXParticle* root = kept->root;
  manager.ResumeEffect(6, id);
  EXPECT_EQ(kept->root, root) << "resuming keeps the particle it has";
  EXPECT_EQ(kept->suspended, 0);
  EXPECT_EQ(kept->held, 0);
  EXPECT_EQ(manager.FreeParticleCount(), free);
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
  float smallest = 1.0f;
  while (!Frame().empty()) {
    ++frames;
    most = std::max(most, sink.drawn.size());
    for (const Drawn& d : sink.drawn) {
      EXPECT_EQ(d.frame, 1);
      // Older copies shrink, both sides alike.
      EXPECT_FLOAT_EQ(d.size[1], d.size[0]);
      smallest = std::min(smallest, d.size[0]);
    }
  }
  // Drawn while the age is below 0.5 + 3 x 0.1.
  EXPECT_EQ(frames, 24);
  EXPECT_EQ(most, 4u);
  EXPECT_LT(smallest, 0.25f);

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
    // The fade range upside down: its modulus is 1, the opacity Fade Min.
    if (d.frame == 5) { EXPECT_EQ(d.colour >> 24, 229u); }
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
    // Within a quarter of the near distance the share is the detail's,
    // every rank for a detail this large.
    const std::vector<Drawn> drawn = Frame(&camera);
    ASSERT_EQ(drawn.size(), 1u) << i;
    EXPECT_GE(drawn[0].frame, 0);
    EXPECT_LE(drawn[0].frame, 40);
  }
}

// Size and fade laws over the particle's life; each case its own image.
TEST_F(EffectsManager, LifeTimedSizesAndFadesFollowTheAge) {
  struct Case {
    int32_t sizeMode;
    float life, fadeTime, fadeMin, fadeMax;
    int32_t fadeMode;
    float size;  // at age 20 x 0.033
    uint32_t alpha;
  };
  const Case cases[] = {
      {5, 1.0f, 0.0f, 1.0f, 1.0f, TFXParticleSettings::kFadeRandom, 0.66f, 255},  // grows over the life
      {6, 1.0f, 0.0f, 1.0f, 1.0f, TFXParticleSettings::kFadeRandom, 0.34f, 255},  // shrinks over the life
      {7, 1.0f, 0.0f, 1.0f, 1.0f, TFXParticleSettings::kFadeRandom, 0.68f, 255},  // grows, then shrinks from half-way
      {0, 1.0f, 0.0f, 0.2f, 0.8f, TFXParticleSettings::kFadeIn, -1.0f, 255},     // no fade time: opaque
      {0, -1.0f, 1.0f, 0.0f, 1.0f, TFXParticleSettings::kFadeInOut, -1.0f, 255},  // endless: faded in, never out
  };
  int32_t image = 0;
  for (const Case& c : cases) {
    TFXParticleSettings* s = AddParticle(c.life, image++);
    s->sizeMode = c.sizeMode;
    s->sizeXMin = s->sizeYMin = 0.0f;
    s->sizeXMax = s->sizeYMax = c.size < 0.0f ? 0.0f : 1.0f;
    s->fadeTime = c.fadeTime;
    s->fadeMin = c.fadeMin;
    s->fadeMax = c.fadeMax;
    s->fadeMode = c.fadeMode;
  }
  resource.ResolveLinks();
  for (int32_t i = 0; i < image; ++i) ASSERT_NE(manager.StartEffect(&resource, i, {}, 127, 10 + i), nullptr);
  std::vector<Drawn> drawn;
  for (int32_t f = 0; f < 20; ++f) drawn = Frame();
  ASSERT_EQ(drawn.size(), static_cast<size_t>(image));
  for (const Drawn& d : drawn) {
    const Case& c = cases[d.frame];
    if (c.size >= 0.0f) { EXPECT_NEAR(d.size[0], c.size, 0.002f) << d.frame; }
    EXPECT_EQ(d.colour >> 24, c.alpha) << d.frame;
  }
}

// Sizes looped every Size Time: up, down, and up then down mirrored at the
// maximum; ages 20 and 25 frames with a Size Time of 0.5 s.
TEST_F(EffectsManager, LoopedSizesRepeatEverySizeTime) {
  struct Case {
    int32_t mode;
    float at[2];
  };
  const Case cases[] = {{1, {0.32f, 0.65f}}, {2, {0.68f, 0.35f}}, {3, {0.64f, 0.7f}}};
  int32_t image = 0;
  for (const Case& c : cases) {
    TFXParticleSettings* s = AddParticle(5.0f, image++);
    s->sizeMode = c.mode;
    s->sizeTime = 0.5f;
    s->sizeXMin = s->sizeYMin = 0.0f;
    s->sizeXMax = s->sizeYMax = 1.0f;
  }
  resource.ResolveLinks();
  for (int32_t i = 0; i < 3; ++i) ASSERT_NE(manager.StartEffect(&resource, i, {}, 127, 40 + i), nullptr);
  const int32_t ages[2] = {20, 25};
  int32_t frame = 0;
  for (int32_t k = 0; k < 2; ++k) {
    std::vector<Drawn> drawn;
    while (frame < ages[k]) drawn = Frame(), ++frame;
    ASSERT_EQ(drawn.size(), 3u);
    for (const Drawn& d : drawn) {
      EXPECT_NEAR(d.size[0], cases[d.frame].at[k], 0.002f) << cases[d.frame].mode << " " << ages[k];
      EXPECT_NEAR(d.size[1], cases[d.frame].at[k], 0.002f) << cases[d.frame].mode << " " << ages[k];
    }
  }
}

// Colours from Min 0 to Max 0x0000FF (the lowest channel is the blend) at
// an age of 20 frames (0.66 s): looped every Color Time of 0.5 s, or once
// over a life of 1 s.
TEST_F(EffectsManager, TimedColoursBlendByTheirModes) {
  struct Case {
    int32_t mode;
    uint32_t blend;
  };
  const Case cases[] = {{1, 81}, {2, 174}, {3, 163}, {5, 168}, {6, 87}, {7, 174}};
  int32_t image = 0;
  for (const Case& c : cases) {
    TFXParticleSettings* s = AddParticle(1.0f, image++);
    s->colorMode = c.mode;
    s->colorTime = 0.5f;
    s->colorMin = 0x000000;
    s->colorMax = 0x0000FF;
  }
  resource.ResolveLinks();
  for (int32_t i = 0; i < image; ++i) ASSERT_NE(manager.StartEffect(&resource, i, {}, 127, 60 + i), nullptr);
  std::vector<Drawn> drawn;
  for (int32_t f = 0; f < 20; ++f) drawn = Frame();
  ASSERT_EQ(drawn.size(), static_cast<size_t>(image));
  for (const Drawn& d : drawn) EXPECT_EQ(d.colour & 0xFFFFFFu, cases[d.frame].blend) << cases[d.frame].mode;
}

// Modes without a defined result (an animation time of 0, Image Max below
// Image Min, a life of 0 in the life-timed modes) draw what mode 0 draws for
// the same record. A particle of no life shows only as a ghost copy, drawn
// here at its own size (Image Mode 11).
TEST_F(EffectsManager, UndefinedModesDrawWhatModeZeroDraws) {
  enum Field { kImage, kSize, kColour };
  struct Case {
    Field field;
    int32_t mode;
    float time;      // the field's animation time
    bool backwards;  // Image Max below Image Min
    bool lifeless;
  };
  const Case cases[] = {
      {kImage, 1, 0.0f, false, false},  {kImage, 2, 0.0f, false, false}, {kImage, 3, 0.0f, false, false},
      {kImage, 1, 0.5f, true, false},   {kImage, 2, 0.5f, true, false},  {kImage, 3, 0.5f, true, false},
      {kImage, 5, 0.5f, true, false},   {kImage, 6, 0.5f, true, false},  {kImage, 7, 0.5f, true, false},
      {kSize, 1, 0.0f, false, false},   {kSize, 2, 0.0f, false, false},  {kSize, 3, 0.0f, false, false},
      {kSize, 5, 0.5f, false, true},    {kSize, 6, 0.5f, false, true},   {kSize, 7, 0.5f, false, true},
      {kColour, 1, 0.0f, false, false}, {kColour, 3, 0.0f, false, false}, {kColour, 5, 0.5f, false, true},
      {kColour, 6, 0.5f, false, true},  {kColour, 7, 0.5f, false, true},
  };
  // One update of 0.25 s of a fresh record with a fixed seed; its draws.
  auto draw = [&](TFXParticleSettings& settings, float life) {
    TFXEffect effect;
    TFXParticle particle;
    particle.kind = TFXRecord::kParticle;
    particle.settings = &settings;
    particle.life = life;
    particle.seed = 7;
    TFXDrawState state;
    state.manager = &manager;
    state.effect = &effect;
    state.sink = &sink;
    state.frame = 0.25f;
    sink.drawn.clear();
    UpdateParticle(&particle, {0.0f, 0.0f, 0.0f}, state);
    return sink.drawn;
  };
  for (const Case& c : cases) {
    TFXParticleSettings settings[2];  // the case's mode, then mode 0
    for (int32_t k = 0; k < 2; ++k) {
      TFXParticleSettings& s = settings[k];
      s.imageMin = c.backwards ? 9 : 2;
      s.imageMax = c.backwards ? 2 : 9;
      s.imageTime = s.sizeTime = s.colorTime = 0.5f;
      s.sizeXMin = s.sizeYMin = 0.2f;
      s.sizeXMax = s.sizeYMax = 0.9f;
      s.colorMin = 0x102030;
      s.colorMax = 0x80C0F0;
      if (c.lifeless) {
        // Copies at ages 0.25 and 0: the second is at most the life.
        s.imageMode = TFXParticleSettings::kImageGhostsFixedSize;
        s.imageMin = 0;
        s.imageMax = 2;
        s.imageTime = 0.25f;
      }
      const int32_t mode = k == 0 ? c.mode : 0;
      if (c.field == kImage) s.imageMode = mode, s.imageTime = c.time;
      if (c.field == kSize) s.sizeMode = mode, s.sizeTime = c.time;
      if (c.field == kColour) s.colorMode = mode, s.colorTime = c.time;
      s.PrepareRates();
    }
    const float life = c.lifeless ? 0.0f : 2.0f;
    const std::vector<Drawn> undefined = draw(settings[0], life);
    const std::vector<Drawn> fixed = draw(settings[1], life);
    const std::string name = std::to_string(c.field) + " mode " + std::to_string(c.mode);
    ASSERT_EQ(undefined.size(), 1u) << name;
    ASSERT_EQ(fixed.size(), 1u) << name;
    EXPECT_EQ(undefined[0].frame, fixed[0].frame) << name;
    EXPECT_EQ(undefined[0].size[0], fixed[0].size[0]) << name;
    EXPECT_EQ(undefined[0].size[1], fixed[0].size[1]) << name;
    EXPECT_EQ(undefined[0].colour & 0xFFFFFFu, fixed[0].colour & 0xFFFFFFu) << name;
  }
}

// Where one update of 0.5 s draws a particle of a life of 2 s: by Move Mode
// (an angle, a height and a radius; two angles and a radius), drawn toward
// or away from the effect's target, inside or outside its clip box, and by
// Particle Type.
TEST_F(EffectsManager, PlacesFollowTheMoveModeTheTargetAndTheClipBox) {
  constexpr float kQuarter = 1.5707964f;
  struct Case {
    const char* name;
    int32_t moveMode;
    TEVector3 offset;
    int32_t targetMode;
    TEVector3 target;
    bool clipped;
    int32_t particleType;
    bool drawn;
    TEVector3 at;
    char shape;
  };
  const Case cases[] = {
      {"xyz", 0, {1.0f, 2.0f, 3.0f}, 0, {}, false, 0, true, {11.0f, 2.0f, 3.0f}, 'b'},
      {"angle, height, radius", 1, {kQuarter, 1.0f, 2.0f}, 0, {}, false, 0, true, {10.0f, 1.0f, 2.0f}, 'b'},
      {"two angles, radius", 2, {kQuarter, kQuarter, 2.0f}, 0, {}, false, 0, true, {12.0f, 0.0f, 0.0f}, 'b'},
      {"unknown move mode", 5, {1.0f, 2.0f, 3.0f}, 0, {}, false, 0, true, {10.0f, 0.0f, 0.0f}, 'b'},
      // A quarter of the way (speed 1 / life 2 x age 0.5) to the target.
      {"toward", 0, {0.0f, 0.0f, 0.0f}, 1, {14.0f, 0.0f, 0.0f}, false, 0, true, {11.0f, 0.0f, 0.0f}, 'b'},
      // Away from the target by age x speed.
      {"away", 0, {1.0f, 0.0f, 0.0f}, 2, {10.0f, 0.0f, 0.0f}, false, 0, true, {11.5f, 0.0f, 0.0f}, 'b'},
      {"inside the box", 0, {0.5f, 0.0f, 0.0f}, 0, {}, true, 0, true, {10.5f, 0.0f, 0.0f}, 'b'},
      {"outside the box", 0, {2.0f, 0.0f, 0.0f}, 0, {}, true, 0, false, {}, 'b'},
      {"rotated", 0, {0.0f, 0.0f, 0.0f}, 0, {}, false, 1, true, {10.0f, 0.0f, 0.0f}, 'r'},
      {"along the motion", 0, {0.0f, 0.0f, 0.0f}, 0, {}, false, 3, true, {10.0f, 0.0f, 0.0f}, 'o'},
  };
  for (const Case& c : cases) {
    TFXParticleSettings settings;
    settings.imageMin = settings.imageMax = 0;
    settings.moveMode = c.moveMode;
    settings.position = c.offset;
    settings.particleType = c.particleType;
    TFXEffect effect;
    effect.position = {10.0f, 0.0f, 0.0f};
    effect.targetMode = c.targetMode;
    effect.target = c.target;
    effect.targetSpeed = 1.0f;
    effect.clipped = c.clipped ? 1 : 0;
    effect.clipMin = {9.0f, -1.0f, -1.0f};
    effect.clipMax = {11.0f, 1.0f, 1.0f};
    TFXParticle particle;
    particle.kind = TFXRecord::kParticle;
    particle.settings = &settings;
    particle.life = 2.0f;
    TFXDrawState state;
    state.manager = &manager;
    state.effect = &effect;
    state.sink = &sink;
    state.frame = 0.5f;
    sink.drawn.clear();
    UpdateParticle(&particle, {0.0f, 0.0f, 0.0f}, state);
    if (!c.drawn) {
      EXPECT_TRUE(sink.drawn.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(sink.drawn.size(), 1u) << c.name;
    EXPECT_EQ(sink.drawn[0].shape, c.shape) << c.name;
    EXPECT_NEAR(sink.drawn[0].at.x, c.at.x, 1e-5f) << c.name;
    EXPECT_NEAR(sink.drawn[0].at.y, c.at.y, 1e-5f) << c.name;
    EXPECT_NEAR(sink.drawn[0].at.z, c.at.z, 1e-5f) << c.name;
  }
}

// A particle is made only while it would live past its starting age, or
// when it is endless or carries events.
TEST_F(EffectsManager, EmissionMakesOnlyParticlesThatLivePastTheirAge) {
  TFXParticleSettings* brief = AddParticle(0.2f, 0);
  TFXParticleSettings* endless = AddParticle(-1.0f, 0);
  TFXParticleSettings* ghost = AddParticle(0.2f, 0);
  ghost->imageMode = TFXParticleSettings::kImageGhosts;
  ghost->imageMax = 3;
  ghost->imageTime = 0.1f;  // drawn until 0.5
  TFXParticleSettings* emitter = AddParticle(0.2f, 0);
  AddEvent(emitter, brief, TFXEventSettings::kPlay);
  resource.ResolveLinks();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 50);
  ASSERT_NE(effect, nullptr);
  struct Case {
    TFXParticleSettings* settings;
    float age;
    bool made;
  };
  const Case cases[] = {{brief, 0.1f, true},  {brief, 0.2f, false},  {endless, 100.0f, true},
                        {ghost, 0.4f, true},  {ghost, 0.5f, false},  {emitter, 0.5f, true}};
  for (const Case& c : cases) {
    TFXParticle* made = manager.EmitParticle(effect, c.settings, {}, c.age, 0);
    EXPECT_EQ(made != nullptr, c.made) << c.settings->id << " at " << c.age;
    if (made) manager.ReturnRecord(effect, made);
  }
  EXPECT_EQ(effect->liveCount, 0);
}

// Images once over the life: up, down, and up then down, mirrored at the
// highest; ages 10, 20 and 25 frames into a life of one second.
TEST_F(EffectsManager, LifeTimedImagesRunOnceOverTheLife) {
  struct Case {
    int32_t mode;
    int32_t at[3];
  };
  const Case cases[] = {{5, {3, 6, 8}}, {6, {6, 3, 1}}, {7, {6, 7, 4}}};
  for (const Case& c : cases) {
    TFXParticleSettings* s = AddParticle(1.0f, 0);
    s->imageMax = 10;
    s->imageMode = c.mode;
  }
  resource.ResolveLinks();
  for (int32_t i = 0; i < 3; ++i) ASSERT_NE(manager.StartEffect(&resource, i, {}, 127, 20 + i), nullptr);
  const int32_t ages[3] = {10, 20, 25};
  int32_t frame = 0;
  for (int32_t k = 0; k < 3; ++k) {
    std::vector<Drawn> drawn;
    while (frame < ages[k]) drawn = Frame(), ++frame;
    ASSERT_EQ(drawn.size(), 3u);
    // Groups run last first: the third effect draws first.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(drawn[2 - i].frame, cases[i].at[k]) << cases[i].mode << " " << ages[k];
  }
}

// The record limit counts the root, its events and the particles they emit.
TEST_F(EffectsManager, AnEffectsRecordsStopAtItsLimit) {
  TFXParticleSettings* root = AddParticle(-1.0f, -1);
  TFXParticleSettings* spark = AddParticle(5.0f, 0);
  root->maxParticles = 5;
  TFXEventSettings* burst = AddEvent(root, spark, TFXEventSettings::kPlay);
  burst->particles = 10;
  burst->delay = 100.0f;
  resource.ResolveLinks();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 1);
  ASSERT_NE(effect, nullptr);
  Frame();
  EXPECT_EQ(Frame().size(), 3u) << "five records: the root, its event and three sparks";
  EXPECT_EQ(effect->liveCount, 5);
}

// Every operation allocates from the effects heap and hands the calling
// thread its own heap back.
TEST_F(EffectsManager, OperationsRunOnTheEffectsHeapAndRestoreTheCallersHeap) {
  ASSERT_GE(StartupBaseLibrary(), 0);  // the threads' heap slot
  AddParticle(-1.0f, 0);
  resource.ResolveLinks();
  TEHeap* effectsHeap = GetEffectsHeap();
  ASSERT_NE(effectsHeap, nullptr);
  TEHeap* own = GetThreadHeap();
  ASSERT_NE(own, effectsHeap);
  auto* blocks = static_cast<TEDLHeap*>(effectsHeap);  // made as one
  const int32_t live = blocks->GetLiveBlockCount();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 31);  // a new group
  ASSERT_NE(effect, nullptr);
  EXPECT_GT(blocks->GetLiveBlockCount(), live);
  EXPECT_EQ(GetThreadHeap(), own);
  const int32_t id = effect->id;
  Frame();
  EXPECT_EQ(GetThreadHeap(), own);
  manager.SuspendEffect(31, id);
  EXPECT_EQ(GetThreadHeap(), own);
  manager.ResumeEffect(31, id);
  EXPECT_EQ(GetThreadHeap(), own);
  effect->SetBeamEnds({1.0f, 0.0f, 0.0f}, {}, {1.0f, 0.0f, 0.0f});
  effect->SetBladeEnds({2.0f, 0.0f, 0.0f}, {}, 1.0f);
  EXPECT_EQ(GetThreadHeap(), own);
  EXPECT_EQ(effect->position.x, 2.0f);
  manager.StopEffect(31, id);
  manager.RemoveEffect(31, id);
  manager.StopAll();
  manager.Clear();
  EXPECT_EQ(GetThreadHeap(), own);
  manager.SetDetailLevel(2);
  EXPECT_EQ(GetThreadHeap(), own);
  ShutdownBaseLibrary();
}

// A move event moves the effect from the frame its start is reached exactly.
TEST_F(EffectsManager, AMoveEventMovesFromTheFrameItsStartIsReached) {
  TFXParticleSettings* root = AddParticle(10.0f, -1);
  TFXParticleSettings* unused = AddParticle(1.0f, -1);
  TFXEventSettings* move = AddEvent(root, unused, TFXEventSettings::kMove);
  move->start = 0.033f;
  move->time = 5.0f;
  move->velocity = {1.0f, 0.0f, 0.0f};
  resource.ResolveLinks();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 2);
  ASSERT_NE(effect, nullptr);
  for (int32_t f = 0; f < 5; ++f) Frame();
  // The emission frame brings the event's clock to its start exactly: five frames of motion.
  EXPECT_NEAR(effect->position.x, 5 * 0.033f, 1e-5f);
}

// An attached effect lies on its matrix, lifted by its vertical motion.
TEST_F(EffectsManager, AnAttachedEffectIsLiftedByItsVerticalMotion) {
  AddParticle(-1.0f, 0);
  resource.ResolveLinks();
  TFXEffect* effect = manager.StartEffect(&resource, 0, {}, 127, 2);
  ASSERT_NE(effect, nullptr);
  effect->attached = 1;
  effect->matrix = IdentityMatrix();
  effect->attachedPosition = {1.0f, 2.0f, 3.0f};
  effect->verticalOffset = 0.5f;
  effect->verticalVelocity = 1.0f;
  const std::vector<Drawn> drawn = Frame();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_FLOAT_EQ(drawn[0].at.x, 1.0f);
  EXPECT_NEAR(drawn[0].at.y, 2.0f + 0.5f + 0.033f, 1e-5f);
  EXPECT_FLOAT_EQ(drawn[0].at.z, 3.0f);
}

// The scene's clock gives the frame time; a clock that starts at 0 counts.
TEST_F(EffectsManager, TheSceneClockFromZeroGivesTheFrameTime) {
  TKZScene scene;
  scene.currentTime = 0;
  manager.RenderEffects(nullptr, nullptr, nullptr, &scene);
  EXPECT_EQ(manager.frameSeconds, 0.0f) << "no earlier frame";
  scene.currentTime = 33000;
  manager.RenderEffects(nullptr, nullptr, nullptr, &scene);
  EXPECT_FLOAT_EQ(manager.frameSeconds, 0.033f);
  manager.RenderEffects(nullptr, nullptr, nullptr, &scene);
  EXPECT_EQ(manager.frameSeconds, 0.0f) << "the clock stood still";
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
