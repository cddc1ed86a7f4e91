#include <gtest/gtest.h>

#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Objects/MeshDecals.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"
#include "testsupport/MakeObject.h"

namespace {

class DecalWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    model = testsupport::Make<TREModelResource>();
    ASSERT_EQ(resources.RegisterResource(model.As<TEResource>(), "MARK", 1), S_OK);
    info.model.SetTargetByName("MARK");
    info.model.Attach(&info, &resources, nullptr);
  }
  void TearDown() override {
    for (TERef& ref : decals)
      if (ref.As<TMeshDecalOE>()->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(ref.As<TMeshDecalOE>());
    decals.clear();
    info.model.Detach();
    ObjectWorldFixture::TearDown();
  }
  TMeshDecalOE* Lay() {
    TERef ref;
    ref.Adopt(new TMeshDecalOE);
    auto* decal = ref.As<TMeshDecalOE>();
    EXPECT_EQ(decal->Setup(info), 0);
    TKZTransform at;
    at.position = {5.0f, 2.0f, 5.0f};
    at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    decal->SetWorldTransform(at, true);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(decal), 0);
    decals.push_back(ref);
    return decal;
  }
  TEResourceManager resources;
  TERef model;
  TMeshDecalOInfo info;
  std::vector<TERef> decals;
};

// Ticks of 0.1 s; a decal's first update runs in the tick after it was laid,
// with that tick's elapsed time.
TEST_F(DecalWorld, ModesDelaysAndFadesAsOneTable) {
  struct Check {
    int32_t tick;
    bool active;
    float alpha;
    float height;
  };
  const struct {
    int32_t mode;
    int64_t delay, fade;
    float sink;
    std::vector<Check> checks;
  } kCases[] = {
      // Mode 0 with a 2 s delay: there for 2 s, gone at the first update after.
      {0, 2000000, 1000000, 1.0f, {{20, true, 1.0f, 2.0f}, {21, false, 1.0f, 2.0f}}},
      // Mode 1 with a 4 s fade: 1 during the delay, about 0.5 two seconds in.
      {1, 1000000, 4000000, 1.0f, {{10, true, 1.0f, 2.0f}, {30, true, 0.5f, 2.0f}, {49, true, 0.025f, 2.0f},
                                   {50, true, 0.0f, 2.0f}, {51, false, 0.0f, 2.0f}}},
      // Mode 2, 0.5 m over 5 s: 0.1 m a second.
      {2, 0, 5000000, 0.5f, {{10, true, 1.0f, 1.9f}, {50, true, 1.0f, 1.5f}, {51, false, 1.0f, 1.5f}}},
      // No delay: the fade starts at once.
      {1, 0, 1000000, 1.0f, {{1, true, 0.9f, 2.0f}, {11, false, 0.0f, 2.0f}}},
      // A fade time of 0: gone at the first update after the delay.
      {1, 500000, 0, 1.0f, {{5, true, 1.0f, 2.0f}, {6, false, 1.0f, 2.0f}}},
  };
  int64_t now = 100000;
  world.SimulateTick(now);
  for (const auto& c : kCases) {
    info.fadeMode = c.mode;
    info.timeToLive = c.delay;
    info.fadeTime = c.fade;
    info.sinkDistance = c.sink;
    TMeshDecalOE* decal = Lay();
    const int64_t laid = now;
    for (const Check& check : c.checks) {
      while (now < laid + check.tick * 100000) {
        now += 100000;
        world.SimulateTick(now);
      }
      EXPECT_EQ(decal->IsActive(), check.active) << "mode " << c.mode << " tick " << check.tick;
      if (!check.active) continue;
      EXPECT_NEAR(decal->GetAlpha(), check.alpha, 1e-3f) << "mode " << c.mode << " tick " << check.tick;
      EXPECT_NEAR(decal->GetWorldTransform().position.y, check.height, 1e-3f)
          << "mode " << c.mode << " tick " << check.tick;
    }
  }
}

TEST_F(DecalWorld, SettingsWithoutAMeshCreateNoDecal) {
  TMeshDecalOInfo empty;
  TMeshDecalOE decal;
  EXPECT_EQ(decal.Setup(empty), -1);
  EXPECT_EQ(empty.Spawn(&world, TKZTransform{}, TKZNode{}), -1);
  EXPECT_EQ(info.Spawn(&world, TKZTransform{}, TKZNode{}), 0);
  // A named mesh that is not loaded: nothing is laid.
  TMeshDecalOInfo unloaded;
  unloaded.model.SetTargetByName("NOWHERE");
  EXPECT_EQ(unloaded.Spawn(&world, TKZTransform{}, TKZNode{}), -1);
}

TEST(DecalView, ItCopiesOnlyFromADecal) {
  TERef other = testsupport::Make<TObjectE>();
  TMeshDecalOV view;
  view.alpha = 0.25f;
  view.CopyFromEntity(0, other.As<TObjectE>());
  EXPECT_FLOAT_EQ(view.alpha, 0.25f);
  EXPECT_FALSE(view.mesh);
}

}  // namespace
