// Perceptions: intensities, posting within a radius, withdrawal, expiry and
// the entity's own and custom perceptions through the world's set.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Entity/LocalEntity.h"
#include "game/Entity/Perception.h"
#include "kz/World/KZWorld.h"

namespace {

class Listener : public TPerceptionListener {
 public:
  explicit Listener(TEVector3 p) : at(p) {}
  void Perceive(TPerception* p) override { perceived.push_back(p); }
  void PerceptionWithdrawn(TPerception* p) override { withdrawn.push_back(p); }
  void GetListenerPosition(TEVector3* out) override { *out = at; }
  TEVector3 at;
  std::vector<TPerception*> perceived, withdrawn;
};

class Significant : public TLocalEntity {
 public:
  Significant() { worldTransform.position = {0.0f, 0.0f, 0.0f}; }
  int32_t GetSignificance(int32_t* out) override {
    *out = significance;
    return 0;
  }
  TPerceptionSet* GetPerceptionSet() override { return set; }
  int32_t significance = 0;
  TPerceptionSet* set = nullptr;
};

class PerceptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set.AttachToWorld(&world);
    entity.flags |= TKZEntity::kFlagActive;
    entity.set = &set;
    set.AddListener(&inside);
    set.AddListener(&edge);
    set.AddListener(&outside);
  }
  TKZWorld world;
  TPerceptionSet set;
  Significant entity;  // at the origin
  Listener inside{{1.0f, 0.0f, 0.0f}};
  Listener edge{{0.0f, 0.0f, 20.0f}};
  Listener outside{{0.0f, 0.0f, 20.001f}};
};

TEST(PerceptionIntensity, TableAndCombine) {
  const float expected[] = {0.0f, 1.0f / 15.0f, 0.2f, 0.4f, 2.0f / 3.0f, 1.0f};
  for (int32_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(PerceptionIntensity(i), expected[i]);
  EXPECT_EQ(PerceptionIntensity(6), 0.0f);
  EXPECT_FLOAT_EQ(CombinePerceptionIntensity(2, 3), 0.52f);
  EXPECT_EQ(CombinePerceptionIntensity(5, 0), 0.0f);
}

TEST_F(PerceptionTest, EntityPerceptionBySignificanceWithinTheRadius) {
  entity.PostEntityPerception();
  EXPECT_FALSE(entity.entityPerception);  // significance 0 posts nothing
  EXPECT_TRUE(set.active.empty());
  entity.significance = 5;
  entity.PostEntityPerception();
  auto* perception = static_cast<TPerception*>(entity.entityPerception.Get());
  ASSERT_NE(perception, nullptr);
  float intensity = 0.0f;
  perception->GetIntensity(&intensity);
  EXPECT_EQ(intensity, 1.0f);
  EXPECT_EQ(inside.perceived.size(), 1u);
  EXPECT_EQ(edge.perceived.size(), 1u);  // exactly at the radius
  EXPECT_TRUE(outside.perceived.empty());
  entity.WithdrawEntityPerception();
  EXPECT_TRUE(set.active.empty());
  EXPECT_EQ(outside.withdrawn.size(), 1u);  // every listener hears the withdrawal
  EXPECT_EQ(inside.withdrawn.size(), 1u);
}

TEST_F(PerceptionTest, CustomDurationsExpireByTime) {
  const TEVector3 offset = {0.0f, 0.0f, 0.0f};
  entity.SetCustomPerception(0, 1.0f, 5.0f, offset);  // kind 0 cannot be posted
  EXPECT_TRUE(set.active.empty());
  entity.SetCustomPerception(2, 0.0f, 5.0f, offset);
  ASSERT_EQ(set.active.size(), 1u);
  set.ExpirePerceptions(0);  // not later than post time + 0
  EXPECT_EQ(set.active.size(), 1u);
  set.ExpirePerceptions(1);
  EXPECT_TRUE(set.active.empty());
  EXPECT_EQ(inside.withdrawn.size(), 1u);

  Significant other;
  other.flags |= TKZEntity::kFlagActive;
  other.set = &set;
  other.SetCustomPerception(3, -1.0f, 5.0f, offset);
  set.ExpirePerceptions(INT64_MAX);
  EXPECT_EQ(set.active.size(), 1u);  // a negative duration never expires by time
  other.Deactivate();
  EXPECT_TRUE(set.active.empty());
}

TEST_F(PerceptionTest, PerceptionWithoutSourceExpiresAndRangeSearch) {
  TERef ref;
  ref.Adopt(new TEntityPerception());
  auto* p = static_cast<TPerception*>(ref.Get());
  set.Post(p, &entity, 3.0f);
  EXPECT_EQ(set.FindNextPerceptionInRange(0, {0.0f, 0.0f, 3.0f}), 0);
  EXPECT_EQ(set.FindNextPerceptionInRange(0, {0.0f, 0.0f, 3.1f}), 1);
  p->ReleaseSource();
  p->UpdatePosition();
  set.ExpirePerceptions(10);
  EXPECT_TRUE(set.active.empty());
  EXPECT_TRUE(std::isinf(p->position.x));  // no source: nowhere
}

}  // namespace
