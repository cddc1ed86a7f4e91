// Whether a player of the world is near enough to see an entity: the view
// entity's distance against the range of the entity's size class, and the
// sphere against the view frustum.
#include <gtest/gtest.h>

#include <cmath>

#include "game/World/PlayerRange.h"
#include "game/World/tests/GameWorldDoubles.h"
#include "render/Device/REFrustumRecord.h"
#include "render/Geometry/REGeometry.h"

using namespace gameworldtest;

namespace playerrangetest {

class PlayerRangeTest : public GameWorldFixture {};

TEST_F(PlayerRangeTest, TheViewEntitysDistanceAgainstTheSizeClassesRange) {
  Attach(false);
  ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
  ASSERT_EQ(0, map.Activate());
  TERef player = Make<TPlayerE>();
  Add(player);
  TERef view = Make<TCharacterE>(), seen = Make<TCharacterE>();
  As<TCharacterE>(view)->worldTransform.position = {0.0f, 0.0f, 0.0f};
  auto* entity = As<TCharacterE>(seen);
  const int32_t sizeClass = entity->GetSizeClass();
  ASSERT_GE(sizeClass, 0);
  ASSERT_LT(sizeClass, 4);
  float ranges[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  ranges[sizeClass] = 10.0f;
  As<TPlayerE>(player)->SetViewRanges(ranges);
  entity->worldTransform.position = {6.0f, 0.0f, 8.0f};  // 10 m away
  EXPECT_FALSE(IsWithinPlayerRange(&world, entity)) << "no view entity";
  As<TPlayerE>(player)->defaultViewEntity = view;
  EXPECT_FALSE(IsWithinPlayerRange(&world, entity)) << "exactly at the range";
  entity->worldTransform.position = {6.0f, 0.0f, 7.9f};
  EXPECT_TRUE(IsWithinPlayerRange(&world, entity)) << "no frustum sent yet: the range decides";
  ranges[sizeClass] = 1.0f;
  As<TPlayerE>(player)->SetViewRanges(ranges);
  EXPECT_FALSE(IsWithinPlayerRange(&world, entity));
  EXPECT_FALSE(IsWithinPlayerRange(nullptr, entity));
  As<TPlayerE>(player)->defaultViewEntity.ReleaseRef();
  Remove(player);
  map.Deactivate();
}

TEST(FrustumSphere, DepthSidesAndTheRadius) {
  TREFrustumRecord f;
  f.position = {0.0f, 0.0f, 0.0f};
  f.forward = {0.0f, 0.0f, 1.0f};
  f.up = {0.0f, 1.0f, 0.0f};
  f.right = {1.0f, 0.0f, 0.0f};
  f.fieldOfView = 1.5707964f;  // half-height = depth
  f.aspect = 2.0f;             // half-width = 2 x depth
  f.nearDistance = 1.0f;
  f.farDistance = 100.0f;
  FrustumRecordRebuild(&f);
  struct Case {
    Sphere sphere;
    bool touches;
  } cases[] = {
      {{{0.0f, 0.0f, 10.0f}, 0.0f}, true},
      {{{0.0f, 0.0f, -5.0f}, 1.0f}, false},    // behind
      {{{0.0f, 0.0f, 0.5f}, 0.6f}, true},      // reaches past the near plane
      {{{0.0f, 0.0f, 101.0f}, 0.5f}, false},   // beyond the far plane
      {{{0.0f, 0.0f, 100.4f}, 0.5f}, true},
      {{{19.0f, 0.0f, 10.0f}, 0.0f}, true},    // within the half-width 20
      {{{21.0f, 0.0f, 10.0f}, 0.0f}, false},
      {{{21.0f, 0.0f, 10.0f}, 1.0f}, true},    // its radius reaches in
      {{{0.0f, 11.0f, 10.0f}, 0.0f}, false},   // above the half-height 10
      {{{0.0f, 11.0f, 10.0f}, 1.0f}, true},
  };
  // Exactly on the top plane still touches; just above it not.
  const float top = 10.0f * std::tan(f.fieldOfView * 0.5f);
  EXPECT_TRUE(FrustumTouchesSphere(f, {{0.0f, top, 10.0f}, 0.0f}));
  EXPECT_FALSE(FrustumTouchesSphere(f, {{0.0f, top * 1.001f, 10.0f}, 0.0f}));
  for (const Case& c : cases)
    EXPECT_EQ(FrustumTouchesSphere(f, c.sphere), c.touches)
        << c.sphere.centre.x << " " << c.sphere.centre.y << " " << c.sphere.centre.z << " r " << c.sphere.radius;
}

}  // namespace playerrangetest
